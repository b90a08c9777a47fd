# Times tie_order(x) against R's ways to get the same kind of answer:
# order() with a random secondary key, R's radix order of x alone (the floor
# of a sort with an index), and data.table's frank() with random ties, on one
# thread.  Writes bench/tieorder.md.  Run from the project root: bash bench/run
#
# With QUORVEL_BASELINE set (see bench/baseline.R), the R_qv_tieorder of that
# revision is timed too, called as tie_order() calls ours.
source(file.path("bench", "common.R"))
source(file.path("bench", "baseline.R"))
library(quorvel)
use_peer("data.table")
data.table::setDTthreads(1L)
baseline <- load_baseline()
tie_order_baseline <- function(x) {
  n <- length(x)
  .C("R_qv_tieorder", x = as.double(x), index = seq_len(n), n = n,
     NAOK = TRUE, PACKAGE = "quorvel_baseline")$index
}

set.seed(1)
inputs <- list(
  # Negative minimum: no near-ties; rnorm's draws are all distinct.
  "distinct doubles" = function(n) rnorm(n),
  # On R's 2^-32 grid: exact duplicates from n = 1e5 on, and near-tie runs
  # that grow into one run of nearly all elements from n = 1e6 on.
  "runif(n, 1, 2)" = function(n) runif(n, 1, 2),
  "10 distinct values" = function(n) as.double(sample(10, n, replace = TRUE)),
  "near-ties, 5% NA" = function(n) {
    x <- 1 + round(runif(n) * 1000) * 1e-6
    x[sample(n, n %/% 20)] <- NA
    x
  }
)
sizes <- c(1e3, 1e4, 1e5, 1e6, 1e7)
ms <- function(t) sprintf("%.3g", t * 1e3)

rows <- do.call(rbind, lapply(names(inputs), function(name) {
  do.call(rbind, lapply(sizes, function(n) {
    x <- inputs[[name]](n)
    t_tie <- time_per_call(function() tie_order(x))
    t_order <- time_per_call(function() order(x, runif(length(x))))
    t_radix <- time_per_call(function() sort.list(x, method = "radix"))
    t_frank <- time_per_call(function() data.table::frank(x, ties.method = "random"))
    row <- data.frame(
      input = name, n = format(n, big.mark = ",", scientific = FALSE),
      `tie_order ms` = ms(t_tie),
      `order(x, runif(n)) ms` = ms(t_order),
      `sort.list radix ms` = ms(t_radix),
      `frank random ms` = ms(t_frank),
      `/ order` = sprintf("%.2f", t_tie / t_order),
      `/ radix` = sprintf("%.2f", t_tie / t_radix),
      `/ frank` = sprintf("%.2f", t_tie / t_frank),
      check.names = FALSE
    )
    if (baseline) {
      t_base <- time_per_call(function() tie_order_baseline(x))
      row[["baseline ms"]] <- ms(t_base)
      row[["/ baseline"]] <- sprintf("%.2f", t_tie / t_base)
    }
    row
  }))
}))

write_table(rows, file.path("bench", "tieorder.md"),
  "Tie-randomised ordering: tie_order() against order(), radix order and frank()",
  c("Median time per call; ratios are tie_order's time over the other's (above 1: tie_order is slower).",
    "sort.list(x, method = \"radix\") orders x alone, with no random tie-break: the floor.",
    "frank(x, ties.method = \"random\") from data.table, on one thread, returns ranks.",
    if (baseline) "baseline: R_qv_tieorder of the revision in QUORVEL_BASELINE, called as tie_order() calls it."))
