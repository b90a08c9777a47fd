# solve_assignment() on sparse matrices against scipy's
# min_weight_full_bipartite_matching (timed inside Python on the same
# compressed rows, written to disk by bench/sparse_data.py) and against
# solve_assignment() on the dense matrix with Inf for the absent pairs,
# where that fits; with `unmatched`, scipy solves the problem padded with a
# private column per row at that price.  Then the peak memory of a
# 1e6 x 10 solve.  Writes bench/sparse.md.  Run from the project root: bash bench/run, or
# Rscript bench/sparse.R with R_LIBS set to .lib.
#
# Environment:
#   BENCH_SIZES       comma-separated n (1e4,1e5,1e6); the geometric family
#                     also runs at 2000 and 5000 to show scipy's growth
#   BENCH_CALL_LIMIT  seconds: a peer's call predicted to take longer, from
#                     its time at the previous size and the growth measured
#                     so far (quadratic at first), is skipped, and one that
#                     runs longer is stopped (120)
#   BENCH_DENSE_MAX   the largest n solved densely too (1e4)
#   BENCH_MEMORY      "false" leaves out the memory measurement
#   BENCH_OUT         the table's file (bench/sparse.md)
source(file.path("bench", "common.R"))
library(quorvel)
suppressPackageStartupMessages(library(Matrix))

env_or <- function(name, default) {
  value <- Sys.getenv(name)
  if (nzchar(value)) value else default
}
sizes <- as.numeric(strsplit(env_or("BENCH_SIZES", "1e4,1e5,1e6"), ",")[[1]])
call_limit <- as.numeric(env_or("BENCH_CALL_LIMIT", "120"))
dense_max <- as.numeric(env_or("BENCH_DENSE_MAX", "1e4"))
python <- "/usr/bin/python3"
data_dir <- tempfile("sparse-bench-")
dir.create(data_dir)
on.exit(unlink(data_dir, recursive = TRUE), add = TRUE)

families <- data.frame(family = c("random", "random", "random", "geometric", "blocks"),
                       k = c(5, 10, 50, 10, 10))
cases <- do.call(rbind, lapply(seq_len(nrow(families)), function(f) {
  n <- sizes
  if (families$family[f] == "geometric") n <- c(2000, 5000, n)
  data.frame(family = families$family[f], k = families$k[f], n = sort(unique(n)),
             unmatched = NA_real_)
}))
# Rows that may stay unmatched: at a price that leaves many so (0.5), a few
# (1, the top of the costs) or none (100).
if (1e5 %in% sizes) {
  cases <- rbind(cases, data.frame(family = "random", k = 10, n = 1e5,
                                   unmatched = c(0.5, 1, 100)))
}

read_csr <- function(path) {
  con <- file(path, "rb")
  on.exit(close(con))
  h <- readBin(con, "integer", 3, size = 4)
  p <- readBin(con, "integer", h[1] + 1, size = 4)
  j <- readBin(con, "integer", h[3], size = 4)
  x <- readBin(con, "double", h[3])
  new("dgRMatrix", p = p, j = j, x = x, Dim = h[1:2])
}

# Seconds per call, and the call's result.  One call over two seconds is
# timed once; quicker ones by the shared timer.
measure <- function(f) {
  first <- system.time(result <- f())[["elapsed"]]
  list(seconds = if (first >= 2) first else time_per_call(f), result = result)
}

# Runs a peer in its own process, stopped after `limit` seconds; the
# fields of its one line of output (path, seconds, total) or NULL.
run_peer <- function(command, args, limit) {
  out <- suppressWarnings(system2("timeout", c(ceiling(limit), command, args),
                                  stdout = TRUE, stderr = FALSE))
  if (!is.null(attr(out, "status")) || !length(out)) return(NULL)
  strsplit(out[length(out)], "\t")[[1]]
}

dense_script <- file.path(data_dir, "dense.R")
writeLines(c(
  "source(file.path('bench', 'common.R')); library(quorvel); library(Matrix)",
  sprintf("read_csr <- %s", paste(deparse(read_csr), collapse = "\n")),
  sprintf("measure <- %s", paste(deparse(measure), collapse = "\n")),
  "path <- commandArgs(TRUE)[1]",
  "s <- read_csr(path); d <- matrix(Inf, s@Dim[1], s@Dim[2])",
  "d[cbind(rep(seq_len(s@Dim[1]), diff(s@p)), s@j + 1L)] <- s@x; rm(s)",
  "m <- measure(function() attr(solve_assignment(d), 'cost'))",
  "cat(sprintf('%s\\t%.9g\\t%.17g\\n', path, m$seconds, m$result))"
), dense_script)

contestants <- c("sparse", "scipy", "dense")
seconds <- matrix(NA_real_, nrow(cases), 3, dimnames = list(NULL, contestants))
notes <- matrix("", nrow(cases), 3, dimnames = dimnames(seconds))
entries <- numeric(nrow(cases))
last <- list() # peer/family -> c(n, seconds) at the last size it ran
for (r in seq_len(nrow(cases))) {
  case <- cases[r, ]
  price <- if (is.na(case$unmatched)) NULL else case$unmatched
  make_data <- function(path, pad = NULL) {
    stopifnot(system2(python, c(file.path("bench", "sparse_data.py"), case$family,
                                format(case$n, scientific = FALSE), case$k, r, path, pad)) == 0)
  }
  path <- file.path(data_dir, sprintf("%s-%d-%g.bin", case$family, case$k, case$n))
  make_data(path)
  # scipy has no price of staying unmatched: it reads the padded problem.
  peer_path <- path
  if (!is.null(price)) {
    peer_path <- file.path(data_dir, sprintf("padded-%d.bin", r))
    make_data(peer_path, format(price))
  }
  cost <- as(read_csr(path), "CsparseMatrix")
  entries[r] <- length(cost@x)
  m <- measure(function() attr(solve_assignment(cost, unmatched = price), "cost"))
  seconds[r, "sparse"] <- m$seconds
  total <- m$result
  rm(cost)
  gc(verbose = FALSE)
  for (peer in c("scipy", "dense")) {
    if (peer == "dense" && (case$n > dense_max || !is.null(price))) next
    key <- paste(peer, case$family, case$k, case$unmatched)
    previous <- last[[key]]
    if (!is.null(previous)) {
      growth <- if (length(previous) == 4) {
        log(previous[4] / previous[2]) / log(previous[3] / previous[1])
      } else 2
      predicted <- previous[length(previous)] * (case$n / previous[length(previous) - 1])^max(growth, 1)
      if (predicted > call_limit) {
        notes[r, peer] <- sprintf("skipped (~%.0f s)", predicted)
        # The next size extrapolates from the prediction.
        last[[key]] <- c(tail(previous, 2), case$n, predicted)
        next
      }
    }
    fields <- if (peer == "scipy") {
      run_peer(python, c(file.path("bench", "scipy_sparse.py"), peer_path), call_limit)
    } else {
      run_peer(file.path(R.home("bin"), "Rscript"), c(dense_script, path), call_limit)
    }
    if (is.null(fields)) {
      notes[r, peer] <- sprintf("> %.0f s", call_limit)
      last[[key]] <- c(tail(previous, 2), case$n, call_limit)
      next
    }
    seconds[r, peer] <- as.numeric(fields[2])
    if (!isTRUE(all.equal(as.numeric(fields[3]), total, tolerance = 1e-9))) {
      stop(sprintf("%s's total %s differs from ours, %s, on %s %d x %d, k %d", peer,
                   fields[3], format(total, digits = 17), case$family, case$n, case$n, case$k))
    }
    last[[key]] <- c(tail(previous, 2), case$n, seconds[r, peer])
  }
  unlink(c(path, peer_path))
  cat(sprintf("%-9s k %2d n %7d%s: %s\n", case$family, case$k, case$n,
              if (is.null(price)) "" else sprintf(" unmatched %g", price),
              paste(sprintf("%s %s", contestants,
                            ifelse(is.na(seconds[r, ]), notes[r, ],
                                   sprintf("%.4g s", seconds[r, ]))), collapse = ", ")))
}

shown <- function(who) {
  ifelse(is.na(seconds[, who]), ifelse(nzchar(notes[, who]), notes[, who], "-"),
         sprintf("%.1f", 1000 * seconds[, who]))
}
ratio <- function(x, y) ifelse(is.na(x) | is.na(y), "-", sprintf("%.3g", x / y))
goal_case <- cases$n >= 1e4
# Where scipy was not run or was stopped, our time over its predicted time
# or over the limit stands in for the ratio.
scipy_stand_in <- ifelse(startsWith(notes[, "scipy"], ">"), call_limit,
                         suppressWarnings(as.numeric(sub("skipped \\(~([0-9.e+]+) s\\)", "\\1",
                                                         notes[, "scipy"]))))
scipy_ratio <- ifelse(!is.na(seconds[, "scipy"]), ratio(seconds[, "sparse"], seconds[, "scipy"]),
                      ifelse(is.finite(scipy_stand_in),
                             sprintf("%s %.3g", ifelse(startsWith(notes[, "scipy"], ">"), "<", "~"),
                                     seconds[, "sparse"] / scipy_stand_in), "-"))
known <- ifelse(!is.na(seconds[, "scipy"]), seconds[, "scipy"], scipy_stand_in)
rows <- data.frame(
  case = sprintf("%s k %d, n %s%s", cases$family, cases$k,
                 format(cases$n, big.mark = ",", scientific = FALSE),
                 ifelse(is.na(cases$unmatched), "", sprintf(", unmatched %g", cases$unmatched))),
  entries = format(entries, big.mark = ",", scientific = FALSE),
  "sparse ms" = shown("sparse"), "scipy ms" = shown("scipy"), "dense ms" = shown("dense"),
  "sparse / scipy" = scipy_ratio,
  "goal <= 0.2" = ifelse(!goal_case, "(growth only)",
                         ifelse(!is.finite(known), "no scipy time",
                                paste0(ifelse(seconds[, "sparse"] / known <= 0.2, "met", "missed"),
                                       ifelse(is.na(seconds[, "scipy"]), " (vs its bound)", "")))),
  "sparse / dense" = ratio(seconds[, "sparse"], seconds[, "dense"]),
  check.names = FALSE
)

# Growth exponent: the least-squares slope of log(time) on log(n) over the
# sizes that ran.
growth <- do.call(rbind, lapply(seq_len(nrow(families)), function(f) {
  pick <- cases$family == families$family[f] & cases$k == families$k[f] &
    is.na(cases$unmatched)
  slope <- function(who) {
    ok <- pick & !is.na(seconds[, who])
    if (sum(ok) < 2) return("-")
    fit <- stats::lm(log(seconds[ok, who]) ~ log(cases$n[ok]))
    sprintf("%.2f (n %s-%s)", stats::coef(fit)[[2]], format(min(cases$n[ok]), scientific = FALSE),
            format(max(cases$n[ok]), scientific = FALSE))
  }
  data.frame(family = sprintf("%s k %d", families$family[f], families$k[f]),
             sparse = slope("sparse"), scipy = slope("scipy"))
}))

# Peak memory of a 1e6 x 10 solve, in a process of its own: the high-water
# mark of its resident memory, reset once the matrix is built, against the
# size of the matrix.
memory_lines <- character()
if (!identical(tolower(env_or("BENCH_MEMORY", "true")), "false")) {
  path <- file.path(data_dir, "memory.bin")
  stopifnot(system2(python, c(file.path("bench", "sparse_data.py"), "random", "1000000",
                              "10", "1", path)) == 0)
  script <- file.path(data_dir, "memory.R")
  writeLines(c(
    "library(quorvel); suppressPackageStartupMessages(library(Matrix))",
    sprintf("read_csr <- %s", paste(deparse(read_csr), collapse = "\n")),
    "cost <- as(read_csr(commandArgs(TRUE)[1]), 'CsparseMatrix'); invisible(gc())",
    "status <- function(field) as.numeric(sub('[^0-9]*([0-9]+).*', '\\\\1', grep(field, readLines('/proc/self/status'), value = TRUE))) * 1024",
    "before <- status('^VmRSS'); writeLines('5', '/proc/self/clear_refs')",
    "seconds <- system.time(a <- solve_assignment(cost))[['elapsed']]",
    "cat(as.numeric(object.size(cost)), before, status('^VmHWM'), seconds, '\\n')"
  ), script)
  fields <- as.numeric(strsplit(system2(file.path(R.home("bin"), "Rscript"),
                                        c(script, path), stdout = TRUE), " ")[[1]])
  unlink(path)
  input <- fields[1]
  extra <- fields[3] - fields[2]
  memory_lines <- c(
    "", "## Peak memory, random k 10, n 1,000,000", "",
    "| input matrix | peak during the solve, above the input | that / input | input + peak / input | seconds | goal |",
    "|---|---|---|---|---|---|",
    sprintf("| %.0f MB | %.0f MB | %.2f | %.2f | %.1f | %s |", input / 2^20, extra / 2^20,
            extra / input, (input + extra) / input, fields[4],
            if ((input + extra) / input <= 4 && fields[4] < 30) "met (< 30 s, <= 4x)" else "missed"))
}

out <- env_or("BENCH_OUT", file.path("bench", "sparse.md"))
write_table(rows, out, "Sparse assignment against scipy and the dense solver",
  c("Milliseconds per call (median as in bench/common.R; a call over 2 s timed once) on the",
    "same problem: solve_assignment() on a dgCMatrix, scipy 1.10's",
    "min_weight_full_bipartite_matching on the same compressed rows read from disk and",
    "timed inside Python, and solve_assignment() on the dense matrix with Inf for the",
    "absent pairs where it fits; every total agrees. Families (bench/sparse_data.py):",
    "random = k candidates per row, one a planted partner, uniform costs; geometric =",
    "the k nearest of n uniform points in the unit square plus a planted partner, at",
    "their distance; blocks = independent blocks of 100 rows with k candidates each.",
    "With unmatched = c every row may stay unmatched at c; scipy, which knows no such",
    "price, solves the problem padded with a private column per row at c (one more entry",
    "per row).",
    sprintf("A peer's call predicted to take over %g s is skipped (the prediction shown), one that",
            call_limit),
    "runs longer stopped; the ratio then uses the prediction (~) or the limit (<).",
    "Command: Rscript bench/sparse.R (R_LIBS=.lib), also part of bash bench/run.",
    load_note()))
lines <- c("", "## Growth exponents", "",
           "Slope of log(time) against log(n) over the sizes that ran.", "",
           "| family | sparse | scipy |", "|---|---|---|",
           apply(growth, 1, function(r) paste0("| ", paste(r, collapse = " | "), " |")),
           memory_lines)
cat(lines, sep = "\n", file = out, append = TRUE)
cat(lines, sep = "\n")
