# The dense solver on costs with structure (i * j, i * j plus noise, rank one
# and two, a_i + b_j plus 1e-6 of noise) against scipy's
# linear_sum_assignment, timed inside Python on the same matrix; and, on
# every family of bench/assignment.R, the default solve against the same
# solve without the auction start (phases 7: the solver as it was before
# it), so that no family pays for it.  One run, cases in turn; writes
# bench/assignment-structured.md.  Run from the project root, pinned, with
# R_LIBS set to .lib:
#   taskset -c 2 Rscript bench/assignment-structured.R
# Environment: BENCH_MAX_N (4096) leaves out larger sizes; BENCH_OUT names
# the table's file.
source(file.path("bench", "common.R"))
library(quorvel)

env_or <- function(name, default) {
  value <- Sys.getenv(name)
  if (nzchar(value)) value else default
}
max_n <- as.numeric(env_or("BENCH_MAX_N", "4096"))
sizes <- Filter(function(n) n <= max_n, c(1000, 2000, 3000, 4096))
face <- getNativeSymbolInfo("R_qv_solve_assignment", "quorvel")
source(file.path("bench", "assignment-costs.R"))

total_of <- function(cost, col) sum(cost[cbind(seq_along(col), col)])
# Seconds per call: one call over two seconds is timed once.
seconds_of <- function(f) {
  first <- system.time(f())[["elapsed"]]
  if (first >= 2) first else time_per_call(f)
}

structured <- list()
for (kind in names(structured_kinds)) for (n in sizes) {
  set.seed(n)
  x <- structured_kinds[[kind]](n, n)
  ours <- seconds_of(function() solve_assignment(x))
  plain <- seconds_of(function() .Call(face, x, FALSE, NULL, 7L, NULL))
  theirs <- scipy_times(x)
  total <- total_of(x, solve_assignment(x))
  stopifnot(isTRUE(all.equal(total, theirs[2], tolerance = 1e-9)),
            isTRUE(all.equal(total, total_of(x, .Call(face, x, FALSE, NULL, 7L, NULL)), tolerance = 1e-9)))
  structured[[length(structured) + 1L]] <- data.frame(
    case = sprintf("%s %d x %d", kind, n, n), "solve_assignment ms" = sprintf("%.1f", 1000 * ours),
    "without auction ms" = sprintf("%.1f", 1000 * plain), "scipy ms" = sprintf("%.1f", 1000 * theirs[1]),
    "solve_assignment / scipy" = sprintf("%.3f", ours / theirs[1]),
    "without auction / scipy" = sprintf("%.3f", plain / theirs[1]),
    goal = "0.5", met = if (ours / theirs[1] <= 0.5) "yes" else "NO", check.names = FALSE)
  cat(sprintf("%-24s %4d  ours %8.1f ms  without auction %8.1f ms  scipy %8.1f ms\n", kind, n,
              1000 * ours, 1000 * plain, 1000 * theirs[1]))
}

# The other families: the default against phases 7, in alternating rounds.
others <- list()
for (kind in names(cost_kinds)) for (n in c(1000, 2000, 4096)[c(1000, 2000, 4096) <= max_n]) {
  set.seed(n)
  x <- cost_kinds[[kind]](n, n)
  rounds <- replicate(5, c(default = seconds_of(function() solve_assignment(x)),
                           plain = seconds_of(function() .Call(face, x, FALSE, NULL, 7L, NULL))))
  ms <- 1000 * apply(rounds, 1, stats::median)
  others[[length(others) + 1L]] <- data.frame(
    case = sprintf("%s %d x %d", kind, n, n), "default ms" = sprintf("%.2f", ms[["default"]]),
    "without auction ms" = sprintf("%.2f", ms[["plain"]]),
    "default / without" = sprintf("%.3f", ms[["default"]] / ms[["plain"]]), check.names = FALSE)
  cat(sprintf("%-24s %4d  default %8.2f ms  without auction %8.2f ms\n", kind, n,
              ms[["default"]], ms[["plain"]]))
}

path <- env_or("BENCH_OUT", file.path("bench", "assignment-structured.md"))
write_table(do.call(rbind, structured), path, "The dense solver on costs with structure",
  c("Milliseconds per call (median of five batches; once for a call over 2 s) of",
    "solve_assignment(), of its compiled face without the auction start (phases 7,",
    "the solver before it) and of scipy's linear_sum_assignment timed inside Python on",
    "the same matrix; every total agrees. Goal: at most 0.5 of scipy from n = 1000.",
    load_note(), "Command: taskset -c 2 Rscript bench/assignment-structured.R"))
append_table(do.call(rbind, others), path, "The other families, with and without the auction",
  c("Median of five alternating rounds; the auction runs only where the other",
    "phases leave more than half the rows of a square problem free, so these",
    "should stay at 1 within the noise."))
