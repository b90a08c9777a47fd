# Runs the R-level tests against the installed package: one line per test
# file and a tally, or with V=1 in the environment a dot per expectation.
# Exits non-zero when any expectation failed or errored.
args <- commandArgs(trailingOnly = TRUE)
library(testthat)
# testthat's progress lines, written once per file when it is done, with no
# blank line between them where the output is not a terminal.
FileLines <- R6::R6Class("FileLines", inherit = ProgressReporter, public = list(
  cr = function() if (self$dynamic) "\r" else ""
))
reporter <- if (identical(Sys.getenv("V"), "1")) {
  "summary"
} else {
  FileLines$new(update_interval = Inf)
}
results <- as.data.frame(test_dir(
  args[[1]], package = "quorvel", load_package = "installed",
  reporter = reporter, stop_on_failure = FALSE
))
failed <- sum(results$failed) + sum(results$error)
if (identical(Sys.getenv("V"), "1")) {
  cat(sprintf("\nR tests: %d passed, %d failed\n", sum(results$passed), failed))
}
quit(status = if (failed > 0) 1 else 0)
