solvers <- list(munkres = munkres, solve_assignment = solve_assignment)

# The result of a batch as solving each problem alone gives it: a list of
# assignments, or for equal shapes one assignment matrix with their columns.
one_by_one <- function(solver, problems, maximum = FALSE) {
  if (!is.list(problems)) {
    dims <- dim(problems)
    problems <- lapply(seq_len(dims[3]), function(k) {
      array(problems[, , k], dims[1:2], dimnames(problems)[1:2])
    })
    if (!length(problems)) {
      return(quorvel:::new_assignment(matrix(integer(0), dims[1], 0),
                                      matrix(numeric(0), dims[1], 0)))
    }
    matrix_form <- TRUE
  } else {
    shapes <- vapply(problems, function(x) paste(dim(x), collapse = " x "), "")
    matrix_form <- length(problems) > 0 && all(shapes == shapes[1])
  }
  singles <- lapply(problems, solver, maximum = maximum)
  if (!matrix_form) return(singles)
  shared <- function(names) if (all(vapply(names, identical, NA, names[[1]]))) names[[1]]
  nr <- nrow(problems[[1]])
  quorvel:::new_assignment(
    matrix(unlist(lapply(singles, as.integer)), nr, length(singles)),
    matrix(unlist(lapply(singles, attr, "pair_cost")), nr, length(singles)),
    shared(lapply(problems, rownames)), shared(lapply(problems, colnames))
  )
}

set.seed(20260301)
named <- function(x) {
  dimnames(x) <- list(paste0("r", seq_len(nrow(x))), paste0("c", seq_len(ncol(x))))
  x
}
ties <- function(nr, nc) matrix(sample(0:2, nr * nc, TRUE), nr)
wrap <- function(x) .Internal(wrap_meta(x, 0L, 0L)) # an ALTREP wrapper
altrep_matrix <- wrap(as.double(1:6))
attr(altrep_matrix, "dim") <- 2:3
batches <- list(
  square = lapply(1:40, function(k) matrix(runif(36), 6)),
  wide = lapply(1:30, function(k) ties(3, 7)),
  tall = lapply(1:30, function(k) matrix(runif(28), 7)),
  mixed = list(matrix(runif(12), 3), matrix(runif(12), 4), ties(5, 5), matrix(1:6, 2),
               matrix(c(TRUE, FALSE, FALSE, TRUE), 2), matrix(0, 0, 3), matrix(0, 2, 0),
               named(matrix(runif(6), 3)), altrep_matrix),
  named = list(a = named(ties(4, 4)), b = named(ties(4, 4))),
  names_differ = list(named(ties(2, 3)), ties(2, 3)),
  one = list(matrix(runif(25), 5)),
  none = list(),
  integers = lapply(1:20, function(k) matrix(sample(-50:50, 16, TRUE), 4)),
  huge_and_tiny = list(matrix(runif(9) * 1e300, 3), matrix(runif(9) * 1e-300, 3)),
  array = array(runif(5 * 5 * 30), c(5, 5, 30)),
  array_wide = array(sample(0:3, 2 * 6 * 25, TRUE), c(2, 6, 25)),
  array_tall = array(runif(6 * 3 * 25), c(6, 3, 25), list(letters[1:6], LETTERS[1:3], NULL)),
  array_altrep = structure(wrap(seq_len(2 * 2 * 4)), dim = c(2L, 2L, 4L)),
  array_no_rows = array(0, c(0, 4, 3)),
  array_empty = array(0, c(3, 3, 0))
)

test_that("a batch equals its problems solved one by one, in every shape, on 1 and 4 threads", {
  for (name in names(batches)) for (solver in names(solvers)) {
    for (maximum in c(FALSE, TRUE)) {
      want <- one_by_one(solvers[[solver]], batches[[name]], maximum)
      for (threads in c(1, 4)) {
        expect_identical(solvers[[solver]](batches[[name]], maximum, threads = threads), want,
                         label = sprintf("%s of %s, maximum %s, %d threads", solver, name,
                                         maximum, threads))
      }
    }
  }
})

test_that("forbidden pairs, and batches larger than a thread's share, as one by one", {
  forbidding <- lapply(1:300, function(k) {
    x <- matrix(sample(1:9, 64, TRUE), 8)
    x[sample(64, 12)] <- Inf
    x
  })
  forbidding <- Filter(function(x) {
    !inherits(tryCatch(solve_assignment(x), error = identity), "error")
  }, forbidding)
  large <- lapply(1:200, function(k) matrix(runif(30 * 30), 30))
  for (batch in list(forbidding, large)) {
    want <- one_by_one(solve_assignment, batch)
    expect_identical(solve_assignment(batch, threads = 4), want)
    expect_identical(solve_assignment(lapply(batch, `-`), maximum = TRUE, threads = 3),
                     one_by_one(solve_assignment, lapply(batch, `-`), TRUE))
  }
  expect_identical(munkres(large, threads = 4), one_by_one(munkres, large))
})

test_that("a batch's members are classed objects too, read as a single matrix is", {
  points <- matrix(runif(10), 5)
  members <- list(dist(points), table(c(1, 2, 2), c(1, 1, 2)), structure(diag(3), class = "odd"))
  plain <- list(unname(as.matrix(dist(points))), unclass(members[[2]]), diag(3))
  for (solver in solvers) {
    expect_identical(solver(members, threads = 2), solver(plain))
  }
  classed_list <- structure(list(diag(2), diag(2)), class = "my_list")
  expect_identical(solve_assignment(classed_list), solve_assignment(unclass(classed_list)))
})

test_that("a batch's costs reach the compiled code without a copy", {
  skip_if_not(capabilities("profmem"), "R without memory profiling")
  members <- list(matrix(runif(16), 4), matrix(1:16, 4))
  array3 <- array(runif(48), c(4, 4, 3))
  for (x in c(members, list(array3))) tracemem(x)
  copies <- capture.output({
    for (solver in solvers) for (maximum in c(FALSE, TRUE)) {
      solver(members, maximum, threads = 2)
      solver(array3, maximum, threads = 2)
    }
  })
  for (x in c(members, list(array3))) untracemem(x)
  expect_identical(copies, character(0))
})

# Batches with one bad problem: what is wrong with it, its index and how it
# is named in the message.
bad_batches <- list(
  list(list(diag(2), "a"), "quorvel_invalid_cost", 2L, "`cost[[2]]` must be"),
  list(list(diag(2), data.frame(a = 1)), "quorvel_invalid_cost", 2L, "`cost[[2]]` is a data frame"),
  list(list(NULL), "quorvel_invalid_cost", 1L, "`cost[[1]]`"),
  list(list(diag(2), diag(2), matrix(c(1, NA, 3, 4), 2)), "quorvel_invalid_cost", 3L,
       "`cost[[3]]` must be a numeric matrix without NA"),
  list(array(c(1, 2, 3, 4, 1, NaN, 3, 4), c(2, 2, 2)), "quorvel_invalid_cost", 2L, "`cost[, , 2]`"),
  list(list(diag(2), matrix(c(-1.7e308, 1.7e308, 0, 0), 2)), "quorvel_invalid_cost", 2L,
       "`cost[[2]]` spans too wide a range")
)
lsap_bad_batches <- list(
  list(list(diag(3), matrix(Inf, 2, 2)), "quorvel_infeasible", 2L, "`cost[[2]]` has no assignment"),
  list(array(c(1, 2, 3, 4, Inf, Inf, 1, 1), c(2, 2, 2)), "quorvel_infeasible", 2L,
       "`cost[, , 2]` has no assignment"),
  list(list(diag(2), matrix(-Inf, 1, 1)), "quorvel_invalid_cost", 2L, "`cost[[2]]` holds -Inf"),
  # Wide members are checked by the kernel, in its pass down their columns.
  list(list(diag(2), matrix(c(1, 2, 3, -Inf, 5, 6), 2)), "quorvel_invalid_cost", 2L,
       "`cost[[2]]` holds -Inf"),
  list(list(diag(2), matrix(c(-1.7e308, 1, 2, 3, 1.7e308, 0), 2)), "quorvel_invalid_cost", 2L,
       "`cost[[2]]` spans too wide a range")
)
munkres_bad_batches <- list(
  list(list(diag(2), matrix(Inf, 1, 1)), "quorvel_invalid_cost", 2L, "`cost[[2]]` must be")
)

test_that("an unsolvable problem fails the batch by its class, naming it", {
  cases <- list(munkres = c(bad_batches, munkres_bad_batches),
                solve_assignment = c(bad_batches, lsap_bad_batches))
  for (solver in names(cases)) for (case in cases[[solver]]) for (threads in c(1, 4)) {
    call <- call(solver, case[[1]], threads = threads)
    e <- tryCatch(eval(call), error = identity)
    label <- paste(solver, case[[4]])
    expect_s3_class(e, case[[2]])
    expect_s3_class(e, "quorvel_error")
    expect_identical(e$problem, case[[3]], label = label)
    expect_true(startsWith(conditionMessage(e), case[[4]]), label = conditionMessage(e))
    expect_identical(conditionCall(e), call, label = label)
  }
})

test_that("the first unsolvable problem is named, however many threads", {
  batch <- lapply(1:400, function(k) matrix(runif(100), 10))
  batch[[300]][1, 1] <- NA
  batch[[97]][] <- Inf
  batch[[350]][2, ] <- -Inf
  for (threads in 1:4) {
    e <- tryCatch(solve_assignment(batch, threads = threads), error = identity)
    expect_s3_class(e, "quorvel_infeasible")
    expect_identical(e$problem, 97L)
  }
})

test_that("a price for unmatched rows holds for every problem, as one by one", {
  unmatched <- lapply(1:60, function(k) matrix(sample(c(1:9, Inf), 20, TRUE), 4))
  for (price in c(2.5, -1, 7L)) for (maximum in c(FALSE, TRUE)) {
    batch <- if (maximum) lapply(unmatched, `-`) else unmatched
    for (threads in c(1, 4)) {
      got <- solve_assignment(batch, maximum, price, threads = threads)
      expect_identical(got, one_by_one(function(x, maximum) {
        solve_assignment(x, maximum, unmatched = price)
      }, batch, maximum))
    }
  }
  expect_error(solve_assignment(list(diag(2)), unmatched = NA), class = "quorvel_invalid_argument")
})

test_that("a batch takes no sparse member", {
  skip_if_not_installed("Matrix")
  sparse <- Matrix::sparseMatrix(i = 1:2, j = 2:1, x = c(1, 2), dims = c(2, 2))
  e <- tryCatch(solve_assignment(list(diag(2), sparse)), error = identity)
  expect_s3_class(e, "quorvel_invalid_cost")
  expect_identical(e$problem, 2L)
})

test_that("the whole batch is refused by class", {
  for (solver in solvers) {
    expect_error(solver(array("1", c(2, 2, 2))), class = "quorvel_invalid_cost")
    expect_error(solver(array(list(1), c(1, 1, 2))), class = "quorvel_invalid_cost")
    expect_error(solver(list(diag(2)), threads = 0), class = "quorvel_invalid_argument")
    expect_error(solver(list(diag(2)), maximum = NA), class = "quorvel_invalid_argument")
    expect_error(solver(diag(2), threads = "a"), class = "quorvel_invalid_argument")
  }
})

test_that("Ctrl-C stops a long batch promptly and R carries on", {
  skip_on_os("windows")
  long <- list(
    many = c("set.seed(1); x <- rep(list(matrix(runif(1e4), 100)), 20000)",
             "munkres(x, threads = 4)"),
    few_large = c("set.seed(1); x <- lapply(1:8, function(k) matrix(runif(4e6), 2000))",
                  "munkres(x, threads = 4)"),
    one_thread = c("x <- rep(list(outer(1:100, 1:100)), 20000)", "solve_assignment(x)")
  )
  for (case in names(long)) {
    res <- interrupt_child(long[[case]][1], long[[case]][2], after = 1)
    expect_false(is.na(res$latency), label = paste(case, paste(res$output, collapse = "\n")))
    expect_lt(res$latency, 1)
    expect_identical(res$after, 55)
  }
})

test_that("each total adds as R does: colSums() for one matrix, sum() for a list", {
  # Five of these pass the largest double by less than half a unit.
  pair <- 7205759403792793 * 2^969
  edge <- matrix(1.5 * pair, 5, 5)
  diag(edge) <- pair
  # R's own sums as the expectations: outside valgrind, which keeps long
  # doubles to a double's precision, these are the largest double and Inf.
  expect_identical(attr(munkres(list(edge, edge)), "cost"),
                   unname(colSums(cbind(diag(edge), diag(edge)))))
  expect_identical(attr(munkres(list(edge, diag(2)))[[1]], "cost"), sum(diag(edge)))
  for (batch in list(list(edge, edge), list(edge, diag(2)))) {
    expect_identical(munkres(batch, threads = 2), one_by_one(munkres, batch))
  }
})

test_that("a batch resumed after Ctrl-C is the one it would have been", {
  skip_on_os("windows")
  # Nothing is caught, so the reported latency is NA.
  res <- suppressWarnings(interrupt_child(
    c("set.seed(1); x <- lapply(1:3000, function(k) matrix(runif(1e4), 100))",
      "want <- munkres(x, threads = 4)"),
    paste("{ got <- withCallingHandlers(munkres(x, threads = 4),",
          "interrupt = function(c) { cat('resumed\\n'); invokeRestart('resume') });",
          "cat('same:', identical(got, want), '\\n') }"),
    after = 0.3
  ))
  expect_true("resumed" %in% res$output, label = paste(res$output, collapse = "\n"))
  expect_true("same: TRUE " %in% res$output, label = paste(res$output, collapse = "\n"))
})

test_that("a long batch prints a header, a screenful and a count; an empty one its header", {
  set.seed(1)
  problems <- replicate(1000, matrix(runif(4), 2), simplify = FALSE)
  batch <- solve_assignment(problems)
  lines <- format(batch)
  totals <- attr(batch, "cost")
  expect_identical(lines[[1]], sprintf("1,000 assignments of 2 rows, totals %s to %s",
                                       format(min(totals), digits = 7),
                                       format(max(totals), digits = 7)))
  expect_identical(lines[2:3], paste(c("[1]", "   "), format(solve_assignment(problems[[1]]))))
  expect_identical(lines[[length(lines)]], "... and 990 more assignments")
  expect_length(lines, 22)
  # Long solutions: fewer of them, but always one.
  wide <- solve_assignment(array(runif(200^2 * 3), c(200, 200, 3)))
  expect_length(grep("^\\[", format(wide)), 2)
  expect_length(grep("^\\[", format(wide, max_lines = 5)), 1)
  two <- format(wide, max_lines = 100, max_solutions = 2)
  expect_length(grep("^\\[", two), 2)
  expect_identical(two[[length(two)]], "... and 1 more assignment")
  empty <- solve_assignment(array(0, c(3, 3, 0)))
  expect_identical(format(empty), "0 assignments of 3 rows")
  expect_output(print(empty), "0 assignments of 3 rows", fixed = TRUE)
  frame <- as.data.frame(empty)
  expect_identical(names(frame), c("solution", "row", "col", "cost"))
  expect_identical(vapply(frame, typeof, ""),
                   c(solution = "integer", row = "integer", col = "integer", cost = "double"))
  unassigned <- solve_assignment(array(c(9, 9, 9, 1), c(2, 1, 2)), unmatched = 5)
  expect_match(format(unassigned)[[1]], "; 2 with rows unassigned$")
})
