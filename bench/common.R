# Shared by the R benchmarks: a private library for peer packages, a timer
# and markdown table writers.  Nothing here is used by the tests.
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

# The lines of a markdown table of a data frame's rows.
md_table <- function(rows) {
  c(paste0("| ", paste(names(rows), collapse = " | "), " |"),
    paste0("|", paste(rep("---", ncol(rows)), collapse = "|"), "|"),
    apply(rows, 1, function(r) paste0("| ", paste(r, collapse = " | "), " |")))
}

write_table <- function(rows, path, title, notes = character()) {
  lines <- c(paste("#", title), "",
             sprintf("Measured %s on %s, R %s, %d cores.", format(Sys.Date()),
                     Sys.info()[["machine"]], getRversion(), parallel::detectCores()),
             "", notes, if (length(notes)) "", md_table(rows))
  writeLines(lines, path)
  cat(lines, sep = "\n")
}
