# Times tie_order(x) against base R ways to get the same kind of answer:
# order() with a random secondary key, and sorting with an index alone, the
# floor of what tie_order does before it looks for ties.  Base R timing only.
#   R_LIBS=.lib Rscript bench/tieorder.R   (writes bench/tieorder.md)
#
# sort(x, method = "shell", index.return = TRUE) drops NAs and, in current
# R, gets its index from sort.list(), i.e. radix order; sort.list(x, method
# = "shell") is R's Shell sort over an index, the closest R-level relative of
# the rsort_with_index call that tie_order makes.
library(quorvel)

# Median seconds per call; calls are batched so one timing spans >= 50 ms.
per_call <- function(f, rounds = 7) {
  batch <- 1
  repeat {
    t <- system.time(for (i in seq_len(batch)) f())[["elapsed"]]
    if (t >= 0.05 || batch >= 1024) break
    batch <- batch * 2
  }
  stats::median(vapply(seq_len(rounds), function(r) {
    system.time(for (i in seq_len(batch)) f())[["elapsed"]] / batch
  }, 0))
}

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

rows <- character()
for (name in names(inputs)) {
  for (n in sizes) {
    x <- inputs[[name]](n)
    t_tie <- per_call(function() tie_order(x))
    t_order <- per_call(function() order(x, runif(length(x))))
    t_sort <- per_call(function() sort(x, method = "shell", index.return = TRUE))
    t_shell <- per_call(function() sort.list(x, method = "shell"))
    rows <- c(rows, sprintf(
      "| %s | %s | %.3g | %.2f | %.2f | %.2f |", name,
      format(n, big.mark = ",", scientific = FALSE),
      t_tie * 1e3, t_tie / t_order, t_tie / t_sort, t_tie / t_shell
    ))
  }
}

out <- c(
  "# tie_order benchmark",
  "",
  sprintf("R %s on %s. Median time per call; ratios are tie_order's time over the other's (above 1: tie_order is slower).",
          getRversion(), R.version$platform),
  "",
  "| input | n | tie_order (ms) | / order(x, runif(n)) | / sort(x, method = \"shell\", index.return = TRUE) | / sort.list(x, method = \"shell\") |",
  "|---|---:|---:|---:|---:|---:|",
  rows
)
dir <- if (dir.exists("bench")) "bench" else "."
writeLines(out, file.path(dir, "tieorder.md"))
writeLines(out)
