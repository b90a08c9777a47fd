# Inside every long-running function, Ctrl-C and time limits reach the
# caller's handlers as they would around a base-R loop: a time limit is an
# error that tryCatch() catches, and an interrupt is caught by
# tryCatch(interrupt =) before options(error =) is consulted.  Each runs in a
# child R process, which an uncaught interrupt would end.

test_that("a time limit inside a long call is an error the caller catches", {
  skip_on_os("windows")
  # Each call takes several seconds on an idle machine, on inputs of a few
  # hundred MB at most, built before the limit is set.  An error within two
  # seconds can only have come from inside the call.
  code <- c(
    "set.seed(1)",
    "costs <- matrix(runif(2000^2), 2000)",
    "products <- outer(1:4000, 1:4000)",
    "counts <- matrix(sample(0:9, 2500^2, TRUE), 2500)",
    "ten_values <- sample(1:10, 1e7, TRUE) + 0",
    "positions <- rep(c(1, 3), 5e6)", # each unranked on its own: slow
    "ranked <- matrix(runif(300^2), 300)",
    "problems <- rep(list(matrix(runif(1e4), 100)), 20000)",
    deparse(quote({
      calls <- alist(
        munkres = munkres(costs),
        solve_assignment = solve_assignment(products),
        greedy_match = greedy_match(counts),
        tie_order = tie_order(ten_values),
        combinations = combinations(1e5, 4, index = positions, threads = 2),
        best_assignments = best_assignments(ranked, 20000),
        batch = munkres(problems, threads = 2)
      )
      for (case in names(calls)) {
        started <- Sys.time()
        setTimeLimit(elapsed = 0.5)
        got <- tryCatch(eval(calls[[case]]), error = function(e) "err")
        setTimeLimit()
        seconds <- as.numeric(Sys.time() - started, units = "secs")
        message(case, ": ", if (identical(got, "err") && seconds < 2) "err" else "missed",
                " after ", round(seconds, 2), " s")
      }
    }))
  )
  res <- run_in_child(code)
  report <- paste(res$output, collapse = "\n")
  expect_identical(res$status, 0L, label = report)
  for (case in c("munkres", "solve_assignment", "greedy_match", "tie_order", "combinations",
                 "best_assignments", "batch")) {
    expect_true(any(startsWith(res$output, paste0(case, ": err "))), label = report)
  }
})

test_that("Ctrl-C in a threaded listing is caught by tryCatch(), not by options(error)", {
  skip_on_os("windows")
  # Each column is unranked on its own: seconds of work in under 300 MB.
  res <- interrupt_child(
    c("options(error = function() q(status = 3))", "positions <- rep(c(1, 3), 5e6)"),
    "combinations(1e5, 4, index = positions, threads = 4)"
  )
  report <- paste(res$output, collapse = "\n")
  expect_identical(res$status, 0L, label = report)
  expect_false(is.na(res$latency), label = report)
  expect_identical(res$after, 55)
})
