# Constrained listings, partitions and compositions against RcppAlgos (and
# arrangements and partitions where they have the job), serially and with 4
# threads, in rounds that take each contender in turn; writes
# bench/constraints.md.  Every result is first checked against RcppAlgos's
# (the same matrix: lexicographic, one column per row) or, for the others,
# its size.  Peers are installed into bench/.lib, never a test dependency.
# Run from the project root, pinned to 4 cores:
#   R_LIBS=.lib taskset -c 8-11 Rscript bench/constraints.R
source(file.path("bench", "common.R"))
library(quorvel)
use_peer("RcppAlgos")
use_peer("arrangements")
use_peer("partitions")

RA <- asNamespace("RcppAlgos")
AR <- asNamespace("arrangements")
PA <- asNamespace("partitions")

# Each case: quorvel (given threads), RcppAlgos (given threads), and the
# other peers that have the job (serial).
cases <- list(
  list(name = "C(50, 8), sum <= 100",
       ours = function(t, ...) combinations(50, 8, constraint = "sum", compare = "<=", limit = 100,
                                       layout = "rows", threads = t, ...),
       rcpp = function(t) RA$comboGeneral(50, 8, constraintFun = "sum", comparisonFun = "<=",
                                          limitConstraints = 100, nThreads = t),
       count = function() count_combinations(50, 8, constraint = "sum", compare = "<=",
                                             limit = 100)),
  list(name = "C(100, 6), sum == 200",
       ours = function(t, ...) combinations(100, 6, constraint = "sum", compare = "==", limit = 200,
                                       layout = "rows", threads = t, ...),
       rcpp = function(t) RA$comboGeneral(100, 6, constraintFun = "sum", comparisonFun = "==",
                                          limitConstraints = 200, nThreads = t),
       count = function() count_combinations(100, 6, constraint = "sum", compare = "==",
                                             limit = 200)),
  list(name = "C(30, 6), prod <= 10^5",
       ours = function(t, ...) combinations(30, 6, constraint = "prod", compare = "<=", limit = 1e5,
                                       layout = "rows", threads = t, ...),
       rcpp = function(t) RA$comboGeneral(30, 6, constraintFun = "prod", comparisonFun = "<=",
                                          limitConstraints = 1e5, nThreads = t),
       count = function() count_combinations(30, 6, constraint = "prod", compare = "<=",
                                             limit = 1e5)),
  list(name = "C(40, 7), mean <= 9",
       ours = function(t, ...) combinations(40, 7, constraint = "mean", compare = "<=", limit = 9,
                                       layout = "rows", threads = t, ...),
       rcpp = function(t) RA$comboGeneral(40, 7, constraintFun = "mean", comparisonFun = "<=",
                                          limitConstraints = 9, nThreads = t),
       count = function() count_combinations(40, 7, constraint = "mean", compare = "<=",
                                             limit = 9)),
  list(name = "C(50, 6), 140 <= sum <= 145",
       ours = function(t, ...) combinations(50, 6, constraint = "sum", compare = c(">=", "<="),
                                       limit = c(140, 145), layout = "rows", threads = t, ...),
       rcpp = function(t) RA$comboGeneral(50, 6, constraintFun = "sum",
                                          comparisonFun = c(">=", "<="),
                                          limitConstraints = c(140, 145), nThreads = t),
       count = function() count_combinations(50, 6, constraint = "sum", compare = c(">=", "<="),
                                             limit = c(140, 145))),
  list(name = "C(k = 10, freq = rep(3, 20)), sum <= 60",
       ours = function(t, ...) combinations(20, 10, freq = rep(3, 20), constraint = "sum",
                                       compare = "<=", limit = 60, layout = "rows", threads = t, ...),
       rcpp = function(t) RA$comboGeneral(20, 10, freqs = rep(3, 20), constraintFun = "sum",
                                          comparisonFun = "<=", limitConstraints = 60,
                                          nThreads = t),
       count = function() count_combinations(20, 10, freq = rep(3, 20), constraint = "sum",
                                             compare = "<=", limit = 60)),
  list(name = "partitions of 60, at most 10 parts",
       ours = function(t, ...) partitions(60, 10, at_most = TRUE, layout = "rows", threads = t, ...),
       rcpp = function(t) RA$partitionsGeneral(0:60, 10, TRUE, nThreads = t),
       others = list(partitions = function() PA$restrictedparts(60, 10))),
  list(name = "partitions of 90, at most 10 parts",
       ours = function(t, ...) partitions(90, 10, at_most = TRUE, layout = "rows", threads = t, ...),
       rcpp = function(t) RA$partitionsGeneral(0:90, 10, TRUE, nThreads = t),
       others = list(partitions = function() PA$restrictedparts(90, 10))),
  list(name = "partitions of 100 into distinct parts",
       ours = function(t, ...) partitions(100, distinct = TRUE, layout = "rows", threads = t, ...),
       rcpp = function(t) RA$partitionsGeneral(0:100, 13, freqs = c(13, rep(1, 100)),
                                               nThreads = t),
       others = list(arrangements = function() AR$partitions(100, distinct = TRUE),
                     partitions = function() PA$diffparts(100))),
  list(name = "weak compositions of 20 into 8 parts",
       ours = function(t, ...) compositions(20, 8, weak = TRUE, layout = "rows", threads = t, ...),
       rcpp = function(t) RA$compositionsGeneral(0:20, 8, TRUE, weak = TRUE, nThreads = t),
       others = list(partitions = function() PA$compositions(20, 8))),
  list(name = "10 dice summing to 30: compositions with parts 1:6",
       ours = function(t, ...) compositions(30, 10, parts = 1:6, layout = "rows", threads = t, ...),
       rcpp = function(t) RA$compositionsGeneral(1:6, 10, TRUE, target = 30, nThreads = t))
)

# Seconds per call of each function, the median of `rounds` rounds in
# which each runs in turn for at least `budget` seconds.
interleaved <- function(fs, rounds = 5, budget = 0.3) {
  reps <- vapply(fs, function(f) {
    f()
    t <- system.time(f())[["elapsed"]]
    max(1, ceiling(budget / max(t, 1e-4)))
  }, 0)
  times <- matrix(NA_real_, rounds, length(fs))
  for (r in seq_len(rounds)) {
    for (i in seq_along(fs)) {
      gc()
      times[r, i] <- system.time(for (j in seq_len(reps[[i]])) fs[[i]]())[["elapsed"]] / reps[[i]]
    }
  }
  apply(times, 2, stats::median)
}

ms <- function(t) if (is.na(t)) "-" else sprintf("%.1f", 1000 * t)
ratio <- function(a, b) sprintf("%.2f", a / b)
verdict <- function(r, goal) sprintf("<= %.1f: %s", goal, if (r <= goal) "met" else "not met")

# The peak resident memory of one call beyond the process's before it, as
# a multiple of the result's own size.
memory_ratio <- function(f) {
  gc()
  before <- reset_peak_memory()
  out <- f()
  peak <- peak_memory() - before
  result <- as.numeric(utils::object.size(out)) / 2^20
  rm(out)
  sprintf("%.2f", peak / result)
}

rows <- list()
for (case in cases) {
  ours <- case$ours(1)
  theirs <- case$rcpp(1)
  # The same values (RcppAlgos returns doubles for a mean).
  same <- identical(dim(ours), dim(theirs)) && all(ours == theirs)
  if (!same) stop(sprintf("%s: quorvel and RcppAlgos differ", case$name))
  others <- case$others
  fs <- c(list(function() case$ours(1), function() case$rcpp(1)), unname(others),
          list(function() case$ours(4), function() case$rcpp(4)))
  t <- interleaved(fs)
  n_others <- length(others)
  serial_peers <- t[c(2, 2 + seq_len(n_others))]
  other_ms <- if (n_others) paste(sprintf("%s %s", names(others), vapply(t[2 + seq_len(n_others)], ms, "")),
                                  collapse = "; ") else "-"
  fastest <- min(serial_peers)
  t4 <- t[length(t) - 1]
  r4 <- t[length(t)]
  rows[[length(rows) + 1]] <- data.frame(
    case = case$name, columns = format(nrow(ours), big.mark = ","),
    `quorvel ms` = ms(t[[1]]), `RcppAlgos ms` = ms(t[[2]]), `other peers ms` = other_ms,
    `quorvel / fastest peer` = ratio(t[[1]], fastest), `serial goal` = verdict(t[[1]] / fastest, 0.5),
    `quorvel, 4 threads ms` = ms(t4), `RcppAlgos, 4 threads ms` = ms(r4),
    `quorvel / RcppAlgos, 4 threads` = ratio(t4, r4), `4-thread goal` = verdict(t4 / r4, 1.0),
    `peak memory / result` = memory_ratio(function() case$ours(1)),
    check.names = FALSE)
}
table <- do.call(rbind, rows)

# Where a constrained listing's time goes: the count of every prefix's
# columns (count_*(), the first of its two passes), the listing of a slice
# that ends where the count says (the second pass alone, written into the
# result), and a zero-filled matrix of the result's size (fresh memory).
phases <- list()
for (case in Filter(function(case) !is.null(case$count), cases)) {
  count <- case$count()
  k <- ncol(case$ours(1, from = 1, to = 1))
  t <- interleaved(list(function() case$ours(1), function() case$count(),
                        function() case$ours(1, from = 1, to = count),
                        function() matrix(0L, count, k), function() case$rcpp(1)))
  phases[[length(phases) + 1]] <- data.frame(
    case = case$name, `whole call ms` = ms(t[[1]]), `count_*() ms` = ms(t[[2]]),
    `slice 1 to count ms` = ms(t[[3]]), `matrix(0L) of the result ms` = ms(t[[4]]),
    `RcppAlgos ms` = ms(t[[5]]), check.names = FALSE)
}
write_table(table, file.path("bench", "constraints.md"),
            "Constrained listings, partitions and compositions",
            c("Each time is a whole call as a user makes it, the median of five rounds that take each contender in turn, pinned to four cores. quorvel lists with `layout = \"rows\"`, the very matrix RcppAlgos returns (checked before timing); arrangements and partitions return their own layouts and orders. The goals: serially at most 0.5 x the fastest peer, with 4 threads at most 1.0 x RcppAlgos with 4 threads. `peak memory / result` is the resident memory quorvel's call takes beyond what the process held before it, over the size of the result (0.00: the result fit in memory the process already held).",
              load_note()))
append_table(do.call(rbind, phases), file.path("bench", "constraints.md"),
             "Where a constrained listing's time goes",
             c("Serially. The whole call counts every prefix's columns and then writes them: the count alone is `count_*()`; a slice from 1 to the count is the writing pass alone (it needs no count), into fresh memory that `matrix(0L)` of the same size shows the price of. RcppAlgos in the same rounds.",
               load_note()))
