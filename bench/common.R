# Shared by the R benchmarks: a private library for peer packages, a timer
# and a markdown table writer.  Nothing here is used by the tests.
bench_lib <- file.path("bench", ".lib")
dir.create(bench_lib, showWarnings = FALSE, recursive = TRUE)
.libPaths(c(bench_lib, .libPaths()))

use_peer <- function(pkg) {
  if (!requireNamespace(pkg, quietly = TRUE)) {
    install.packages(pkg, lib = bench_lib, quiet = TRUE)
  }
  invisible(loadNamespace(pkg))
}

# Seconds per call: repeat `f` until at least `budget` seconds have passed,
# then take the median of five such batches.
time_per_call <- function(f, budget = 0.2) {
  f()
  calls <- 1L
  repeat {
    t <- system.time(for (i in seq_len(calls)) f())[["elapsed"]]
    if (t >= budget) break
    calls <- calls * 2L
  }
  batches <- replicate(5, system.time(for (i in seq_len(calls)) f())[["elapsed"]])
  stats::median(batches) / calls
}

# The process's peak resident memory (MB) since the last reset, and the
# reset, which gives the resident memory at that point (Linux).
peak_memory <- function() status_mb("VmHWM")
reset_peak_memory <- function() {
  writeLines("5", "/proc/self/clear_refs")
  status_mb("VmRSS")
}
status_mb <- function(field) {
  line <- grep(paste0("^", field, ":"), readLines("/proc/self/status"), value = TRUE)
  as.numeric(sub("^[^0-9]*([0-9]+).*$", "\\1", line)) / 1024
}

write_table <- function(rows, path, title, notes = character()) {
  lines <- c(paste("#", title), "",
             sprintf("Measured %s on %s, R %s, %d cores.", format(Sys.Date()),
                     Sys.info()[["machine"]], getRversion(), parallel::detectCores()),
             "", notes, if (length(notes)) "", table_lines(rows))
  writeLines(lines, path)
  cat(lines, sep = "\n")
}

# The markdown lines of the table `rows`.
table_lines <- function(rows) {
  c(paste0("| ", paste(names(rows), collapse = " | "), " |"),
    paste0("|", paste(rep("---", ncol(rows)), collapse = "|"), "|"),
    apply(rows, 1, function(r) paste0("| ", paste(r, collapse = " | "), " |")))
}

# Appends a section `title` with `notes` and the table `rows` to the file
# at `path` (and the console).
append_table <- function(rows, path, title, notes = character()) {
  lines <- c("", paste("##", title), "", notes, if (length(notes)) "", table_lines(rows))
  cat(lines, sep = "\n", file = path, append = TRUE)
  cat(lines, sep = "\n")
}

# The machine is shared: the load average when the table is written.
load_note <- function() {
  if (!file.exists("/proc/loadavg")) return(character())
  load <- strsplit(readLines("/proc/loadavg"), " ")[[1]][1:3]
  sprintf("Load average at the end of the run (1, 5, 15 min): %s, on a shared machine.",
          paste(load, collapse = ", "))
}

# scipy's linear_sum_assignment timed inside Python on the matrix `cost`,
# written to disk (bench/scipy_lsap.py): seconds per call, total, MB.
python <- "/usr/bin/python3"
scipy_times <- function(cost) {
  file <- tempfile("assignment-", fileext = ".bin")
  con <- file(file, "wb")
  writeBin(as.integer(dim(cost)), con, size = 4)
  writeBin(as.double(cost), con)
  close(con)
  fields <- strsplit(system2(python, c(file.path("bench", "scipy_lsap.py"), file),
                             stdout = TRUE), "\t")[[1]]
  unlink(file)
  as.numeric(fields[2:4])
}
