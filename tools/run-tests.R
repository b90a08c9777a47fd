# Runs the R-level tests against the installed package and ends with a
# one-line tally; exits non-zero when any expectation failed or errored.
args <- commandArgs(trailingOnly = TRUE)
library(testthat)
results <- as.data.frame(test_dir(
  args[[1]], package = "quorvel", load_package = "installed",
  reporter = "summary", stop_on_failure = FALSE
))
failed <- sum(results$failed) + sum(results$error)
cat(sprintf("\nR tests: %d passed, %d failed\n", sum(results$passed), failed))
quit(status = if (failed > 0) 1 else 0)
