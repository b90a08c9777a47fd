# The assignment solvers side by side on the same matrices, in one run:
# munkres(), solve_assignment(), clue::solve_LSAP, RcppHungarian and scipy's
# linear_sum_assignment (timed inside Python on the same matrices, written
# to disk).  Writes bench/assignment.md.  Run from the project root:
# bash bench/run, or Rscript bench/assignment.R with R_LIBS set to .lib.
#
# Environment:
#   BENCH_CONTESTANTS  comma-separated subset of
#                      munkres,solve_assignment,clue,hungarian,scipy (all)
#   BENCH_MAX_N        leave out cases whose larger side exceeds it (8192)
#   BENCH_CALL_LIMIT   seconds: a call predicted to take longer, from the
#                      contestant's time on the previous case and growth
#                      with nr * nc * min(nr, nc) (n^3 on a square one, so
#                      that a wide case predicts no square one of its
#                      longer side), is skipped, and so are larger ones (20)
#   BENCH_OUT          the table's file (bench/assignment.md)
#   BENCH_TIMINGS      the times in long form, which the vignette plots
#                      (inst/extdata/assignment-timings.csv; written only
#                      when every contestant ran)
source(file.path("bench", "common.R"))
library(quorvel)

env_or <- function(name, default) {
  value <- Sys.getenv(name)
  if (nzchar(value)) value else default
}
all_contestants <- c("munkres", "solve_assignment", "clue", "hungarian", "scipy")
contestants <- strsplit(env_or("BENCH_CONTESTANTS", paste(all_contestants, collapse = ",")),
                        ",")[[1]]
stopifnot(all(contestants %in% all_contestants))
max_n <- as.numeric(env_or("BENCH_MAX_N", "8192"))
call_limit <- as.numeric(env_or("BENCH_CALL_LIMIT", "20"))
peers <- intersect(c("clue", "hungarian"), contestants)
if ("clue" %in% contestants) use_peer("clue")
if ("hungarian" %in% contestants) use_peer("RcppHungarian")

if ("scipy" %in% contestants &&
    system2(python, c("-c", shQuote("import scipy.optimize")), stdout = FALSE, stderr = FALSE) != 0) {
  if (system2("apt-get", c("install", "-y", "-q", "python3-scipy"), stdout = FALSE) != 0) {
    system2("apt-get", c("update", "-q"), stdout = FALSE)
    system2("apt-get", c("install", "-y", "-q", "python3-scipy"), stdout = FALSE)
  }
}

# Each R contestant is timed on its bare call; the total of what it found
# is worked out afterwards, untimed.
total_of <- function(cost, col) {
  rows <- which(!is.na(col) & col > 0)
  sum(cost[cbind(rows, col[rows])])
}
solvers <- list(
  munkres = function(cost) munkres(cost),
  solve_assignment = function(cost) solve_assignment(cost),
  clue = function(cost) clue::solve_LSAP(cost),
  hungarian = function(cost) RcppHungarian::HungarianSolver(cost)
)
totals_of <- list(
  munkres = function(cost, res) total_of(cost, res),
  solve_assignment = function(cost, res) total_of(cost, res),
  clue = function(cost, res) total_of(cost, as.integer(res)),
  hungarian = function(cost, res) res$cost
)

source(file.path("bench", "assignment-costs.R"))
kinds <- cost_kinds

shapes <- c(lapply(c(50, 100, 200, 400, 800, 1200, 2000, 4096), function(n) c(n, n)),
            list(c(200, 400), c(400, 800), c(100, 1000), c(1000, 8000)))
shapes <- Filter(function(s) max(s) <= max_n, shapes)
cases <- do.call(rbind, lapply(names(kinds), function(kind) {
  data.frame(kind = kind, nr = sapply(shapes, `[`, 1), nc = sapply(shapes, `[`, 2))
}))
# The largest size for uniform costs only: 512 MB a matrix.
if (max_n >= 8192) cases <- rbind(cases, data.frame(kind = "uniform", nr = 8192, nc = 8192))

# Seconds per call, the call's result and the peak memory (MB) the first
# call added to the process.  One call over two seconds is timed once;
# quicker ones by the shared timer.
measure <- function(f) {
  gc()
  before <- reset_peak_memory()
  first <- system.time(result <- f())[["elapsed"]]
  peak <- peak_memory() - before
  list(seconds = if (first >= 2) first else time_per_call(f), result = result, mb = peak)
}

# Median milliseconds of every case and contestant that ran, in long form,
# under a comment line saying when and where they were measured.
write_timings <- function(cases, seconds, file) {
  ran <- which(!is.na(seconds), arr.ind = TRUE)
  ran <- ran[order(ran[, "row"]), , drop = FALSE]
  frame <- data.frame(costs = cases$kind[ran[, "row"]], rows = cases$nr[ran[, "row"]],
                      cols = cases$nc[ran[, "row"]], solver = colnames(seconds)[ran[, "col"]],
                      ms = signif(1000 * seconds[ran], 4))
  frame$solver[frame$solver == "hungarian"] <- "RcppHungarian"
  dir.create(dirname(file), showWarnings = FALSE, recursive = TRUE)
  writeLines(c(sprintf("# Median ms per call, measured %s on %s, R %s, %d cores, by bench/assignment.R",
                       format(Sys.Date()), Sys.info()[["machine"]], getRversion(),
                       parallel::detectCores()),
               utils::capture.output(utils::write.csv(frame, row.names = FALSE, quote = FALSE))),
             file)
}

seconds <- matrix(NA_real_, nrow(cases), length(contestants),
                  dimnames = list(NULL, contestants))
megabytes <- seconds
notes <- matrix("", nrow(cases), length(contestants), dimnames = dimnames(seconds))
totals <- seconds
last <- list() # contestant/kind -> c(work, seconds) at the last case measured
for (k in seq_len(nrow(cases))) {
  case <- cases[k, ]
  set.seed(k)
  cost <- kinds[[case$kind]](case$nr, case$nc)
  for (who in setdiff(contestants, "scipy")) {
    key <- paste(who, case$kind)
    work <- as.numeric(case$nr) * case$nc * min(case$nr, case$nc)
    if (!is.null(last[[key]]) && work > last[[key]][1]) {
      predicted <- last[[key]][2] * work / last[[key]][1]
      if (predicted > call_limit) {
        notes[k, who] <- sprintf("skipped (~%.0f s)", predicted)
        last[[key]][2] <- Inf
        next
      }
    }
    m <- measure(function() solvers[[who]](cost))
    seconds[k, who] <- m$seconds
    megabytes[k, who] <- m$mb
    totals[k, who] <- totals_of[[who]](cost, m$result)
    last[[key]] <- c(work, m$seconds)
  }
  # scipy right after the R contestants, so that all see the same machine load.
  if ("scipy" %in% contestants) {
    timed <- scipy_times(cost)
    seconds[k, "scipy"] <- timed[1]
    totals[k, "scipy"] <- timed[2]
    megabytes[k, "scipy"] <- timed[3]
  }
  rm(cost)
  cat(sprintf("%-14s %4d x %-4d %s\n", case$kind, case$nr, case$nc,
              paste(sprintf("%s %.4g", contestants, 1000 * seconds[k, ]), collapse = ", ")))
}
# Every contestant that ran found the same optimal total.
for (k in seq_len(nrow(cases))) {
  found <- totals[k, !is.na(totals[k, ])]
  if (length(found) > 1 && !isTRUE(all.equal(min(found), max(found), tolerance = 1e-9))) {
    stop(sprintf("totals differ on case %d: %s", k, paste(format(found, digits = 17), collapse = ", ")))
  }
}

ms <- function(who) {
  ifelse(is.na(seconds[, who]), ifelse(nzchar(notes[, who]), notes[, who], "-"),
         sprintf("%.2f", 1000 * seconds[, who]))
}
ratio <- function(x, y) ifelse(is.na(x) | is.na(y), "-", sprintf("%.3g", x / y))
best_peer <- if (length(peers)) apply(seconds[, peers, drop = FALSE], 1, function(t) {
  if (all(is.na(t))) NA_real_ else min(t, na.rm = TRUE)
}) else rep(NA_real_, nrow(cases))
rows <- data.frame(case = sprintf("%s %d x %d", cases$kind, cases$nr, cases$nc),
                   check.names = FALSE)
for (who in contestants) rows[[paste(who, "ms")]] <- ms(who)
for (who in intersect(c("solve_assignment", "munkres"), contestants)) {
  if (length(peers)) rows[[paste(who, "/ best R peer")]] <- ratio(seconds[, who], best_peer)
  if ("scipy" %in% contestants) rows[[paste(who, "/ scipy")]] <- ratio(seconds[, who], seconds[, "scipy"])
}
# The dense goals: at most 0.5 of scipy's time from n = 1000 up on uniform,
# integer 0..n and Euclidean costs, and at most 1.0 everywhere.
if (all(c("solve_assignment", "scipy") %in% contestants)) {
  against <- seconds[, "solve_assignment"] / seconds[, "scipy"]
  strict <- cases$kind %in% c("uniform", "integers 0-n", "Euclidean") & pmin(cases$nr, cases$nc) >= 1000
  goal <- ifelse(strict, 0.5, 1.0)
  rows[["goal"]] <- sprintf("%.1f", goal)
  rows[["met"]] <- ifelse(is.na(against), "-", ifelse(against <= goal, "yes", "NO"))
}
for (who in contestants) {
  rows[[paste(who, "MB")]] <- ifelse(is.na(megabytes[, who]), "-", sprintf("%.0f", megabytes[, who]))
}

# Growth exponent: the least-squares slope of log(time) on log(n) over the
# square sizes from 200 up that were measured.
square <- cases$nr == cases$nc & cases$nr >= 200
exponents <- data.frame(costs = names(kinds), check.names = FALSE)
for (who in contestants) {
  exponents[[who]] <- sapply(names(kinds), function(kind) {
    pick <- square & cases$kind == kind & !is.na(seconds[, who])
    if (sum(pick) < 2) return("-")
    fit <- stats::lm(log(seconds[pick, who]) ~ log(cases$nr[pick]))
    sprintf("%.2f (n %d-%d)", stats::coef(fit)[[2]], min(cases$nr[pick]), max(cases$nr[pick]))
  })
}

path <- env_or("BENCH_OUT", file.path("bench", "assignment.md"))
write_table(rows, path, "Assignment solvers side by side",
  c("Median milliseconds per call on the same matrix for every contestant (scipy's",
    "linear_sum_assignment timed inside Python on the same matrix read from disk);",
    "every contestant's total agrees. Ratios below 1: ours is faster. Best R peer:",
    "the faster of clue::solve_LSAP and RcppHungarian::HungarianSolver.",
    sprintf("A call predicted to take over %g s is skipped, with its prediction shown.", call_limit),
    "MB: the peak memory one call added to its process (resident set, measured",
    "from the matrix already in memory), so a copy of the costs shows.",
    sprintf("Contestants: %s. Command: %s", paste(contestants, collapse = ", "),
            "bash bench/run (or Rscript bench/assignment.R with BENCH_CONTESTANTS, BENCH_MAX_N)")))
# The times the vignette plots, one line per case and contestant that ran,
# read with read.csv(comment.char = "#").  A partial run leaves the
# package's numbers alone unless BENCH_TIMINGS names another file.
timings <- env_or("BENCH_TIMINGS", if (setequal(contestants, all_contestants)) {
  file.path("inst", "extdata", "assignment-timings.csv")
} else "")
if (nzchar(timings)) write_timings(cases, seconds, timings)
append_table(exponents, path, "Growth exponents",
             "Slope of log(time) against log(n) on the square sizes from 200 up that ran.")

# Small calls: the whole R call against the bare compiled face (the kernel
# with the reading of the costs and the making of the result), and the
# fixed cost of a call on a 1 x 1 matrix.
if ("solve_assignment" %in% contestants) {
  face <- getNativeSymbolInfo("R_qv_solve_assignment", "quorvel")
  small <- do.call(rbind, lapply(c(1, 5, 20), function(n) {
    set.seed(n)
    x <- matrix(runif(n * n), n)
    full <- time_per_call(function() solve_assignment(x), budget = 0.5)
    bare <- time_per_call(function() .Call(face, x, FALSE, NULL, NULL, NULL), budget = 0.5)
    peer <- if ("clue" %in% contestants) {
      time_per_call(function() clue::solve_LSAP(x), budget = 0.5)
    } else NA_real_
    data.frame(size = sprintf("%d x %d", n, n),
               "solve_assignment us" = sprintf("%.2f", 1e6 * full),
               "compiled face us" = sprintf("%.2f", 1e6 * bare),
               "clue us" = ifelse(is.na(peer), "-", sprintf("%.2f", 1e6 * peer)),
               "call / face" = sprintf("%.2f", full / bare),
               "goal" = if (n == 20) "1.5" else "-", check.names = FALSE)
  }))
  append_table(small, path, "Small calls",
    c("Microseconds per call on one uniform matrix: the whole R call, the bare compiled",
      "face it reaches (checks, reading the costs, the solve, the classed result), and",
      "clue::solve_LSAP. A 1 x 1 call is the fixed cost of a call."))
}

# `unmatched = c` on dense costs against scipy on the standard padded
# 2n x 2n matrix (c for every dummy column of a row, 0 for the dummy rows),
# which solves the same problem.  c = 2/n leaves about 30% of the rows of
# uniform costs unassigned.
if (all(c("solve_assignment", "scipy") %in% contestants)) {
  priced <- do.call(rbind, lapply(c(500, 2000), function(n) {
    set.seed(n)
    x <- matrix(runif(n * n), n)
    price <- 2 / n
    ours <- measure(function() solve_assignment(x, unmatched = price))
    padded <- rbind(cbind(x, matrix(price, n, n)), matrix(0, n, 2 * n))
    theirs <- scipy_times(padded)
    if (!isTRUE(all.equal(attr(ours$result, "cost"), theirs[2], tolerance = 1e-9))) {
      stop(sprintf("unmatched totals differ at n = %d: %.17g, %.17g", n,
                   attr(ours$result, "cost"), theirs[2]))
    }
    data.frame(case = sprintf("uniform %d x %d, unmatched = 2/n", n, n),
               "unassigned rows" = sum(is.na(ours$result)),
               "solve_assignment ms" = sprintf("%.2f", 1000 * ours$seconds),
               "scipy padded ms" = sprintf("%.2f", 1000 * theirs[1]),
               "ratio" = sprintf("%.3g", ours$seconds / theirs[1]), "goal" = "0.25",
               "met" = if (ours$seconds / theirs[1] <= 0.25) "yes" else "NO",
               "solve_assignment MB" = sprintf("%.0f", ours$mb),
               "scipy MB" = sprintf("%.0f", theirs[3]), check.names = FALSE)
  }))
  append_table(priced, path, "Rows that may stay unmatched",
    c("solve_assignment(x, unmatched = c) against scipy's linear_sum_assignment on the",
      "padded 2n x 2n matrix rbind(cbind(x, c), 0) that solves the same problem; both",
      "find the same total."))
}
