# tie_order() on tied values against order(x, runif(n)), the way R users
# put ties in random order, at 10^6 and 10^7, in interleaved rounds: with
# tolerance = 0 on exact ties, and with the default rule on near-ties.
# Writes bench/tieorder-ties.md.  Run from the project root, pinned to one
# core:
#   R_LIBS=.lib taskset -c 3 Rscript bench/tieorder-ties.R
# BENCH_TIES_ROUNDS sets the rounds (default 5).
source(file.path("bench", "common.R"))
library(quorvel)

set.seed(1)
families <- list(
  list(name = "1000 distinct doubles", tolerance = 0,
       make = function(n) sample(runif(1000), n, replace = TRUE)),
  list(name = "10 distinct integers", tolerance = 0,
       make = function(n) sample(10L, n, replace = TRUE)),
  list(name = "10 distinct doubles", tolerance = 0,
       make = function(n) sample(runif(10), n, replace = TRUE)),
  list(name = "permutation of integers", tolerance = 0, make = function(n) sample(n)),
  list(name = "distinct doubles (rnorm)", tolerance = 0, make = function(n) rnorm(n)),
  list(name = "near-ties, 5% NA", tolerance = NULL, make = function(n) {
    x <- 1 + round(runif(n) * 1000) * 1e-6
    x[sample(n, n %/% 20)] <- NA
    x
  }),
  list(name = "runif(n, 1, 2)", tolerance = NULL, make = function(n) runif(n, 1, 2))
)
sizes <- c(1e6, 1e7)
rounds <- as.integer(Sys.getenv("BENCH_TIES_ROUNDS", "5"))
load_before <- paste(strsplit(readLines("/proc/loadavg"), " ")[[1]][1:3], collapse = ", ")

cases <- expand.grid(family = seq_along(families), n = sizes)
data <- lapply(seq_len(nrow(cases)), function(i) families[[cases$family[i]]]$make(cases$n[i]))
seconds <- function(f) {
  gc(FALSE)
  system.time(f())[["elapsed"]]
}
times <- array(NA_real_, c(nrow(cases), 2, rounds))
for (r in seq_len(rounds)) {
  for (i in sample(nrow(cases))) {
    x <- data[[i]]
    tolerance <- families[[cases$family[i]]]$tolerance
    ours <- function() tie_order(x, tolerance = tolerance)
    theirs <- function() order(x, runif(length(x)))
    if (r %% 2) {
      times[i, 1, r] <- seconds(ours)
      times[i, 2, r] <- seconds(theirs)
    } else {
      times[i, 2, r] <- seconds(theirs)
      times[i, 1, r] <- seconds(ours)
    }
  }
  message(sprintf("round %d done", r))
}
med <- apply(times, c(1, 2), stats::median)
ratio <- med[, 1] / med[, 2]
goal <- vapply(seq_len(nrow(cases)), function(i) {
  if (is.null(families[[cases$family[i]]]$tolerance)) 1.5 else 1.0
}, 0)
rows <- data.frame(
  input = vapply(cases$family, function(f) families[[f]]$name, ""),
  tolerance = vapply(cases$family, function(f) {
    t <- families[[f]]$tolerance
    if (is.null(t)) "default" else format(t)
  }, ""),
  n = format(cases$n, big.mark = ",", scientific = FALSE),
  `tie_order ms` = sprintf("%.0f", 1000 * med[, 1]),
  `order(x, runif(n)) ms` = sprintf("%.0f", 1000 * med[, 2]),
  ratio = sprintf("%.2f", ratio),
  goal = sprintf("<= %.1f: %s", goal, ifelse(ratio <= goal, "met", "not met")),
  check.names = FALSE
)
rows <- rows[order(cases$family, cases$n), ]
load_after <- paste(strsplit(readLines("/proc/loadavg"), " ")[[1]][1:3], collapse = ", ")
write_table(rows, file.path("bench", "tieorder-ties.md"),
            "tie_order() on ties against order(x, runif(n))",
            c(sprintf(paste("Median of %d interleaved rounds, one core (taskset), each call timed",
                            "whole after a gc(); order(x, runif(n)) includes its n draws.",
                            "Load average before: %s; after: %s."),
                      rounds, load_before, load_after),
              sprintf("Command: `R_LIBS=.lib taskset -c %s Rscript bench/tieorder-ties.R`.",
                      paste(parallel::mcaffinity(), collapse = ","))))
