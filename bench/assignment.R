# The assignment solvers side by side on the same matrices, in one run:
# munkres(), solve_assignment(), clue::solve_LSAP, RcppHungarian and scipy's
# linear_sum_assignment (timed inside Python on the same matrices, written
# to disk).  Writes bench/assignment.md.  Run from the project root:
# bash bench/run, or Rscript bench/assignment.R with R_LIBS set to .lib.
#
# Environment:
#   BENCH_CONTESTANTS  comma-separated subset of
#                      munkres,solve_assignment,clue,hungarian,scipy (all)
#   BENCH_MAX_N        leave out cases whose larger side exceeds it (2000)
#   BENCH_CALL_LIMIT   seconds: a call predicted to take longer, from the
#                      contestant's time at the previous size and cubic
#                      growth, is skipped, and so are larger sizes (20)
#   BENCH_OUT          the table's file (bench/assignment.md)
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
max_n <- as.numeric(env_or("BENCH_MAX_N", "2000"))
call_limit <- as.numeric(env_or("BENCH_CALL_LIMIT", "20"))
peers <- intersect(c("clue", "hungarian"), contestants)
if ("clue" %in% contestants) use_peer("clue")
if ("hungarian" %in% contestants) use_peer("RcppHungarian")

python <- "/usr/bin/python3"
if ("scipy" %in% contestants &&
    system2(python, c("-c", shQuote("import scipy.optimize")), stdout = FALSE, stderr = FALSE) != 0) {
  if (system2("apt-get", c("install", "-y", "-q", "python3-scipy"), stdout = FALSE) != 0) {
    system2("apt-get", c("update", "-q"), stdout = FALSE)
    system2("apt-get", c("install", "-y", "-q", "python3-scipy"), stdout = FALSE)
  }
}

# Each R contestant returns the total cost of the assignment it found.
total_of <- function(cost, col) {
  rows <- which(!is.na(col) & col > 0)
  sum(cost[cbind(rows, col[rows])])
}
solvers <- list(
  munkres = function(cost) total_of(cost, munkres(cost)),
  solve_assignment = function(cost) total_of(cost, solve_assignment(cost)),
  clue = function(cost) total_of(cost, as.integer(clue::solve_LSAP(cost))),
  hungarian = function(cost) RcppHungarian::HungarianSolver(cost)$cost
)

kinds <- list(
  "uniform" = function(nr, nc) matrix(runif(nr * nc), nr, nc),
  "integers 0-9" = function(nr, nc) matrix(as.double(sample(0:9, nr * nc, TRUE)), nr, nc),
  "integers 0-n" = function(nr, nc) {
    matrix(as.double(sample(0:max(nr, nc), nr * nc, TRUE)), nr, nc)
  },
  "Euclidean" = function(nr, nc) {
    p <- matrix(runif(2 * nr), nr)
    q <- matrix(runif(2 * nc), nc)
    sqrt(outer(p[, 1], q[, 1], "-")^2 + outer(p[, 2], q[, 2], "-")^2)
  }
)
shapes <- c(lapply(c(50, 100, 200, 400, 800, 1200, 2000), function(n) c(n, n)),
            list(c(200, 400), c(400, 800), c(100, 1000)))
shapes <- Filter(function(s) max(s) <= max_n, shapes)
cases <- do.call(rbind, lapply(names(kinds), function(kind) {
  data.frame(kind = kind, nr = sapply(shapes, `[`, 1), nc = sapply(shapes, `[`, 2))
}))

# Seconds per call, and the call's result.  One call over two seconds is
# timed once; quicker ones by the shared timer.
measure <- function(f) {
  first <- system.time(result <- f())[["elapsed"]]
  list(seconds = if (first >= 2) first else time_per_call(f), result = result)
}

seconds <- matrix(NA_real_, nrow(cases), length(contestants),
                  dimnames = list(NULL, contestants))
notes <- matrix("", nrow(cases), length(contestants), dimnames = dimnames(seconds))
totals <- seconds
last <- list() # contestant/kind -> c(n, seconds) at the last square size measured
for (k in seq_len(nrow(cases))) {
  case <- cases[k, ]
  set.seed(k)
  cost <- kinds[[case$kind]](case$nr, case$nc)
  for (who in setdiff(contestants, "scipy")) {
    key <- paste(who, case$kind)
    if (case$nr == case$nc && !is.null(last[[key]])) {
      predicted <- last[[key]][2] * (case$nr / last[[key]][1])^3
      if (predicted > call_limit) {
        notes[k, who] <- sprintf("skipped (~%.0f s)", predicted)
        last[[key]][2] <- Inf
        next
      }
    }
    m <- measure(function() solvers[[who]](cost))
    seconds[k, who] <- m$seconds
    totals[k, who] <- m$result
    if (case$nr == case$nc) last[[key]] <- c(case$nr, m$seconds)
  }
  # scipy right after the R contestants, so that all see the same machine load.
  if ("scipy" %in% contestants) {
    file <- tempfile("assignment-", fileext = ".bin")
    con <- file(file, "wb")
    writeBin(as.integer(c(case$nr, case$nc)), con, size = 4)
    writeBin(as.double(cost), con)
    close(con)
    fields <- strsplit(system2(python, c(file.path("bench", "scipy_lsap.py"), file),
                               stdout = TRUE), "\t")[[1]]
    seconds[k, "scipy"] <- as.numeric(fields[2])
    totals[k, "scipy"] <- as.numeric(fields[3])
    unlink(file)
  }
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
    sprintf("Contestants: %s. Command: %s", paste(contestants, collapse = ", "),
            "bash bench/run (or Rscript bench/assignment.R with BENCH_CONTESTANTS, BENCH_MAX_N)")))
exp_lines <- c("", "## Growth exponents",
               "", "Slope of log(time) against log(n) on the square sizes from 200 up that ran.", "",
               paste0("| ", paste(names(exponents), collapse = " | "), " |"),
               paste0("|", paste(rep("---", ncol(exponents)), collapse = "|"), "|"),
               apply(exponents, 1, function(r) paste0("| ", paste(r, collapse = " | "), " |")))
cat(exp_lines, sep = "\n", file = path, append = TRUE)
cat(exp_lines, sep = "\n")
