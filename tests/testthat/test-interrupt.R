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

test_that("a handler that calls again mid-call and resumes leaves each call its own result", {
  skip_on_os("windows")
  # Ctrl-C every 50 ms; a calling handler re-enters the same service on a
  # small problem and resumes.  Each outer call is retried until some
  # interrupt reached it.  The .C solver serves one call at a time, so its
  # second call is refused (quorvel_busy) with nothing touched; every other
  # service keeps nothing between calls and simply runs again.  Draws are
  # one stream: a handler's come after the call's draws so far, and the
  # call's go on after them, none drawn twice.
  code <- c(
    "suppressMessages(library(Matrix))",
    "set.seed(1)",
    "n <- 500L; p <- runif(n); q <- runif(n); sq <- outer(p, q, function(a, b) (a - b)^2)",
    "prod <- outer(1:1000, 1:1000) + 0",
    "sp <- as(Matrix(prod[1:800, 1:800], sparse = TRUE), 'CsparseMatrix')",
    "problems <- rep(list(matrix(runif(1e4), 100)), 3000)",
    "ranked <- matrix(runif(100^2), 100)",
    "positions <- rep(c(1, 3), 5e5)",
    "values <- sample(1:10, 2e6, TRUE) + 0", # every value ties: one draw each
    "counts <- matrix(sample(0:9, 800^2, TRUE), 800)",
    "small <- matrix(c(4, 2, 3, 1, 0, 2, 3, 5, 2), 3)",
    deparse(quote({
      solver <- function(x) .C("R_qv_munkres", cost = x + 0, nrow(x), ncol(x),
                                integer(nrow(x)), col = integer(ncol(x)))
      calls <- list(
        dotC = list(quote(solver(sq)), quote(solver(small))),
        munkres = list(quote(munkres(sq)), quote(munkres(small))),
        dense = list(quote(solve_assignment(prod)), quote(solve_assignment(small))),
        sparse = list(quote(solve_assignment(sp)),
                      quote(solve_assignment(as(Matrix(small, sparse = TRUE), "CsparseMatrix")))),
        batch = list(quote(munkres(problems, threads = 2)), quote(munkres(list(small, small)))),
        kbest = list(quote(best_assignments(ranked, 3000)), quote(best_assignments(small, 2))),
        listing = list(quote(combinations(1e5, 4, index = positions, threads = 2)),
                       quote(combinations(5, 2, threads = 2))),
        greedy = list(quote({set.seed(2); greedy_match(counts)}),
                      quote(greedy_match(matrix(1:4, 2)))),
        tie_order = list(quote({set.seed(2); tie_order(values)}), quote(tie_order(c(1, 1, 2)))),
        tie_order_absolute = list(quote({set.seed(2); tie_order(values, tolerance = 0)}),
                                  quote(tie_order(c(1, 1, 2))))
      )
      signals <- system(sprintf(
        "(while kill -INT %d 2>/dev/null; do sleep 0.05; done) > /dev/null 2>&1 & echo $!",
        Sys.getpid()), intern = TRUE)
      withCallingHandlers(interrupt = function(c) invokeRestart("resume"), {
        for (case in names(calls)) {
          outer <- calls[[case]][[1L]]
          inner <- calls[[case]][[2L]]
          want <- eval(outer)
          want_inner <- eval(inner)
          for (try in 1:20) {
            got_inner <- list()
            got <- withCallingHandlers(eval(outer), interrupt = function(c) {
              got_inner[[length(got_inner) + 1L]] <<- tryCatch(eval(inner), error = identity)
              invokeRestart("resume")
            })
            if (length(got_inner) > 0L) break
          }
          ok <- if (case == "dotC") {
            identical(got, want) &&
              all(vapply(got_inner, inherits, logical(1), "quorvel_busy"))
          } else if (startsWith(case, "tie_order")) {
            # The handler drew 2 numbers each time, in the stream between
            # the call's: all told, the call's and the handlers' draws.
            seed <- .Random.seed
            set.seed(2)
            invisible(runif(length(values) + 2 * length(got_inner)))
            identical(seed, .Random.seed) && identical(values[got], sort(values))
          } else {
            identical(got, want) && all(vapply(got_inner, identical, logical(1), want_inner))
          }
          message(case, ": ", if (length(got_inner) > 0L && ok) "same" else "differs")
        }
        # Stop the signals while a handler still resumes any in flight.
        tools::pskill(as.integer(signals))
        Sys.sleep(0.3)
      })
    }))
  )
  res <- run_in_child(code)
  report <- paste(res$output, collapse = "\n")
  expect_identical(res$status, 0L, label = report)
  for (case in c("dotC", "munkres", "dense", "sparse", "batch", "kbest", "listing", "greedy",
                 "tie_order", "tie_order_absolute")) {
    expect_true(paste0(case, ": same") %in% res$output, label = report)
  }
})

test_that("Ctrl-C stops a large sample or a long index within a second", {
  skip_on_os("windows")
  # The sample's table of drawn positions is filled, and the index checked,
  # between polls: each used to run for seconds without one.
  cases <- list(
    sample = c("x <- 1", "sample_combinations(1e5, 3, size = 5e7)"),
    index = c("set.seed(1); positions <- floor(runif(6e7, 1, 7.5e7))",
              "combinations(100, 5, index = positions)")
  )
  for (case in names(cases)) {
    res <- interrupt_child(cases[[case]][[1L]], cases[[case]][[2L]], after = 0.2)
    report <- paste(case, paste(res$output, collapse = "\n"))
    expect_identical(res$status, 0L, label = report)
    expect_lt(res$latency, 1)
    expect_identical(res$after, 55)
  }
})
