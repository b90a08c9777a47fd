# Times tie_order(x) against base R ways to get the same kind of answer:
# order() with a random secondary key, and sorting with an index alone, the
# floor of what tie_order does before it looks for ties.
# Writes bench/tieorder.md.  Run from the project root: bash bench/run
#
# sort(x, method = "shell", index.return = TRUE) drops NAs and, in current
# R, gets its index from sort.list(), i.e. radix order; sort.list(x, method
# = "shell") is R's Shell sort over an index, the closest R-level relative of
# the rsort_with_index call that tie_order makes.
source(file.path("bench", "common.R"))
library(quorvel)

set.seed(1)
inputs <- list(
  "distinct doubles" = function(n) runif(n, 1, 2),
  "10 values (long tied runs)" = function(n) as.double(sample(10, n, replace = TRUE)),
  "near-ties, 5% NA" = function(n) {
    x <- 1 + round(runif(n) * 1000) * 1e-6
    x[sample(n, n %/% 20)] <- NA
    x
  }
)
sizes <- c(1e3, 1e4, 1e5, 1e6)

rows <- do.call(rbind, lapply(names(inputs), function(name) {
  do.call(rbind, lapply(sizes, function(n) {
    x <- inputs[[name]](n)
    t_tie <- time_per_call(function() tie_order(x))
    t_order <- time_per_call(function() order(x, runif(length(x))))
    t_sort <- time_per_call(function() sort(x, method = "shell", index.return = TRUE))
    t_shell <- time_per_call(function() sort.list(x, method = "shell"))
    data.frame(
      input = name, n = format(n, big.mark = ",", scientific = FALSE),
      `tie_order ms` = sprintf("%.3g", t_tie * 1e3),
      `/ order(x, runif(n))` = sprintf("%.2f", t_tie / t_order),
      `/ sort(x, method = "shell", index.return = TRUE)` = sprintf("%.2f", t_tie / t_sort),
      `/ sort.list(x, method = "shell")` = sprintf("%.2f", t_tie / t_shell),
      check.names = FALSE
    )
  }))
}))

write_table(rows, file.path("bench", "tieorder.md"),
  "Tie-randomised ordering: tie_order() against order() and the shell sort",
  "Median time per call; ratios are tie_order's time over the other's (above 1: tie_order is slower).")
