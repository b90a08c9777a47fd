# Batches of small assignment problems, in one run on the same problems: an
# R loop over solve_assignment(), an R loop over clue::solve_LSAP(), and the
# batch call on 1 and 4 threads; the same for munkres() beside them.
# Writes bench/batch.md.  Run from the project root: bash bench/run, or
# Rscript bench/batch.R with R_LIBS set to .lib.
#
# Environment:
#   BENCH_ROUNDS  timed rounds per contestant, interleaved (5)
#   BENCH_OUT     the table's file (bench/batch.md)
source(file.path("bench", "common.R"))
library(quorvel)
use_peer("clue")

env_or <- function(name, default) {
  value <- Sys.getenv(name)
  if (nzchar(value)) value else default
}
rounds <- as.integer(env_or("BENCH_ROUNDS", "5"))
load_average <- function() {
  paste(strsplit(readLines("/proc/loadavg"), " ")[[1]][1:3], collapse = " ")
}
load_before <- load_average()

# Each contestant solves the batch as a user would; its result is turned
# into every problem's total afterwards, outside the timing.
loop_totals <- function(result, p) vapply(result, attr, 0, "cost")
batch_totals <- function(result, p) attr(result, "cost")
contestants <- list(
  "R loop, solve_assignment()" = list(function(p) lapply(p, solve_assignment), loop_totals),
  "R loop, clue::solve_LSAP()" = list(function(p) lapply(p, clue::solve_LSAP),
    function(result, p) {
      mapply(function(x, col) sum(x[cbind(seq_len(nrow(x)), col)]), p, result)
    }),
  "batch solve_assignment(), 1 thread" = list(function(p) solve_assignment(p, threads = 1),
                                              batch_totals),
  "batch solve_assignment(), 4 threads" = list(function(p) solve_assignment(p, threads = 4),
                                               batch_totals),
  "3-d array solve_assignment(), 1 thread" = list(
    function(p) solve_assignment(attr(p, "array"), threads = 1), batch_totals),
  "3-d array solve_assignment(), 4 threads" = list(
    function(p) solve_assignment(attr(p, "array"), threads = 4), batch_totals),
  "R loop, munkres()" = list(function(p) lapply(p, munkres), loop_totals),
  "batch munkres(), 1 thread" = list(function(p) munkres(p, threads = 1), batch_totals),
  "batch munkres(), 4 threads" = list(function(p) munkres(p, threads = 4), batch_totals)
)
# Seconds that evaluating `expr` takes, at the clock's resolution (that of
# system.time() is a millisecond, too coarse for the batches), and the CPU
# seconds of all the process's threads meanwhile; a garbage collection
# first, as system.time() does.
elapsed <- function(expr) {
  gc(FALSE)
  cpu <- proc.time()
  start <- Sys.time()
  force(expr)
  wall <- as.double(Sys.time() - start, units = "secs")
  used <- proc.time() - cpu
  c(wall, used[["user.self"]] + used[["sys.self"]])
}

cases <- list(list(n = 20, count = 10000), list(n = 100, count = 1000))

rows <- list()
goals <- character()
for (case in cases) {
  set.seed(case$n)
  problems <- replicate(case$count, matrix(runif(case$n^2), case$n), simplify = FALSE)
  # The same problems as one array, for the array contestants.
  attr(problems, "array") <- array(unlist(problems), c(case$n, case$n, case$count))
  # Rounds interleave the contestants, so that a change in the machine's
  # load reaches all of them alike.
  seconds <- cpu <- matrix(NA_real_, rounds, length(contestants),
                           dimnames = list(NULL, names(contestants)))
  totals <- lapply(contestants, function(f) f[[2]](f[[1]](problems), problems)) # also warms up
  for (r in seq_len(rounds)) for (who in names(contestants)) {
    took <- elapsed(contestants[[who]][[1]](problems))
    seconds[r, who] <- took[1]
    cpu[r, who] <- took[2]
  }
  for (who in names(totals)) {
    if (!isTRUE(all.equal(totals[[who]], totals[[1]], tolerance = 1e-12))) {
      stop(sprintf("%s finds other totals on %d x %d", who, case$n, case$n))
    }
  }
  median_s <- apply(seconds, 2, stats::median)
  median_cpu <- apply(cpu, 2, stats::median)
  one <- median_s[["batch solve_assignment(), 1 thread"]]
  four <- median_s[["batch solve_assignment(), 4 threads"]]
  clue_loop <- median_s[["R loop, clue::solve_LSAP()"]]
  label <- sprintf("%d problems of %d x %d", case$count, case$n, case$n)
  rows[[length(rows) + 1]] <- data.frame(
    problems = label, contestant = names(median_s),
    `ms per batch` = sprintf("%.1f", 1000 * median_s),
    `us per problem` = sprintf("%.2f", 1e6 * median_s / case$count),
    `vs 1-thread batch` = sprintf("%.2f", median_s / one),
    `CPU ms, all threads` = sprintf("%.0f", 1000 * median_cpu),
    check.names = FALSE
  )
  goals <- c(goals, sprintf(
    "- %s: 1-thread batch / 4-thread batch = **%.2f** (goal >= 3); R loop over clue::solve_LSAP() / 1-thread batch = **%.2f** (goal >= 5); as a 3-d array %.2f; munkres(): %.2f and %.2f.",
    label, one / four, clue_loop / one,
    median_s[["3-d array solve_assignment(), 1 thread"]] /
      median_s[["3-d array solve_assignment(), 4 threads"]],
    median_s[["batch munkres(), 1 thread"]] / median_s[["batch munkres(), 4 threads"]],
    clue_loop / median_s[["batch munkres(), 1 thread"]]
  ))
  cat(label, "\n")
  print(round(1000 * median_s, 1))
}

path <- env_or("BENCH_OUT", file.path("bench", "batch.md"))
write_table(do.call(rbind, rows), path, "Batches of small assignment problems",
  c("Median milliseconds for the whole batch, over interleaved rounds, on the same uniform",
    "random problems (a list of matrices, or the same as one 3-d array) for every contestant;",
    "every contestant finds the same totals. The threads are capped at the machine's cores.",
    "CPU ms: user and system time of all the process's threads during the call (median).",
    sprintf("Load average before the run %s, after %s (the machine is shared).",
            load_before, load_average()),
    sprintf("Command: bash bench/run (or Rscript bench/batch.R), %d rounds.", rounds),
    "", "Goals:", "", goals))
