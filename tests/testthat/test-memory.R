# Sizes are checked before memory is taken, and memory that cannot be had
# is one classed error everywhere.  Each case runs in a child R process
# under a limit on its memory, so that a call that asks for too much fails
# there (or is killed) instead of burdening the machine.

test_that("huge claimed sizes give the right result or a classed error, fast", {
  skip_on_os(c("windows", "mac", "solaris"))
  code <- c(
    "suppressMessages(library(Matrix))",
    deparse(quote({
      calls <- alist(
        tall_sparse = solve_assignment(new("dgCMatrix", i = 0:2, p = c(0L, 1L, 2L, 3L),
                                           x = c(1, 2, 3), Dim = c(.Machine$integer.max, 3L))),
        wide_triplets = solve_assignment(new("dgTMatrix", i = 0L, j = 6L, x = 1,
                                             Dim = c(1L, 2000000000L))),
        wide_rows = solve_assignment(new("dgRMatrix", p = c(0L, 1L), j = 6L, x = 1,
                                         Dim = c(1L, 2000000000L))),
        empty_triplets = solve_assignment(new("dgTMatrix", Dim = c(0L, 2000000000L))),
        empty_rows = solve_assignment(new("dgRMatrix", p = 0L, Dim = c(0L, 100000000L))),
        kbest_no_columns = best_assignments(matrix(0, 1e8, 0), 1),
        kbest_one_column = best_assignments(matrix(0, 5e6, 1), 1),
        empty_table = greedy_match(matrix(0L, 0, 2e9)),
        empty_batch = solve_assignment(array(0, c(0, 0, 2e9)))
      )
      for (case in names(calls)) {
        took <- system.time(got <- tryCatch(eval(calls[[case]]), error = identity))[["elapsed"]]
        what <- if (inherits(got, "error")) class(got)[1L] else "result"
        message(case, ": ", what, if (took < 5) " in time" else sprintf(" after %.1f s", took))
        if (case %in% c("wide_triplets", "wide_rows")) message(case, " pairs ", unclass(got)[1L])
        if (case == "kbest_one_column") message(case, " pairs ", which(!is.na(got)))
      }
    }))
  )
  res <- run_in_child_limited(code, 4e6)
  report <- paste(res$output, collapse = "\n")
  expect_identical(res$status, 0L, label = report)
  want <- c(tall_sparse = "quorvel_too_large", wide_triplets = "result", wide_rows = "result",
            empty_triplets = "result", empty_rows = "result", kbest_no_columns = "result",
            kbest_one_column = "result", empty_table = "result",
            empty_batch = "quorvel_too_large")
  for (case in names(want)) {
    expect_true(sprintf("%s: %s in time", case, want[[case]]) %in% res$output, label = report)
  }
  expect_true("wide_triplets pairs 7" %in% res$output, label = report)
  expect_true("wide_rows pairs 7" %in% res$output, label = report)
  expect_true("kbest_one_column pairs 1" %in% res$output, label = report)
})

test_that("memory that cannot be had is quorvel_out_of_memory everywhere, with nothing kept", {
  skip_on_os(c("windows", "mac", "solaris"))
  # Each input fits under the limit and the work it asks for does not.
  cases <- list(
    munkres = c("x <- matrix(0.5, 9000, 9000)", "munkres(x)", 1600000),
    solver_entry = c("x <- matrix(0.5, 7000, 7000)",
                     ".C('R_qv_munkres', x, 7000L, 7000L, integer(7000), integer(7000))", 1200000),
    sparse = c(paste("suppressMessages(library(Matrix));",
                     "x <- new('dgTMatrix', i = rep(0:19999, 1000), j = rep(0:19999, each = 1000),",
                     "x = runif(2e7), Dim = c(20000L, 20000L))"), "solve_assignment(x)", 700000),
    batch = c("x <- list(matrix(0.5, 9000, 9000))", "munkres(x)", 1600000),
    tie_order = c("x <- runif(1e8)", "tie_order(x)", 1600000),
    listing = c("", "combinations(1000, 3)", 1600000),
    sample = c("", "sample_combinations(1e5, 3, size = 1e8)", 1600000),
    greedy_match = c("x <- matrix(1, 12000, 12000)", "greedy_match(x)", 1600000)
  )
  for (case in names(cases)) {
    res <- short_of_memory(cases[[case]][[1L]], cases[[case]][[2L]], as.numeric(cases[[case]][[3L]]))
    expect_identical(res$class, "quorvel_out_of_memory", label = paste(case, res$output))
    expect_lt(res$kept, 20000)
  }
})
