solve_c <- function(cost, nrow, ncol, assign_row = integer(nrow),
                    assign_col = integer(ncol)) {
  .C("R_qv_munkres",
    cost = as.double(cost), nrow = as.integer(nrow), ncol = as.integer(ncol),
    assign_row = as.integer(assign_row), assign_col = as.integer(assign_col),
    NAOK = TRUE, PACKAGE = "quorvel"
  )
}

# The smallest total over every assignment; Inf when each one uses a
# forbidden (infinite) pair.
best_total <- function(cost) {
  if (nrow(cost) > ncol(cost)) cost <- t(cost)
  maps <- all_assignments(nrow(cost), ncol(cost))
  totals <- vapply(seq_len(nrow(maps)), function(a) {
    sum(cost[cbind(seq_len(nrow(cost)), maps[a, ])])
  }, numeric(1))
  min(totals)
}

# The columns of an assignment as a plain named integer vector.
columns <- function(assigned) {
  out <- as.integer(assigned)
  names(out) <- names(assigned)
  out
}

total_of <- function(cost, assigned) {
  rows <- which(!is.na(assigned))
  sum(cost[cbind(rows, assigned[rows])])
}

test_that("the library's worked examples come back exactly", {
  cases <- list(
    list(cost = c(5, 2, 7), nr = 1, nc = 3,
         out_cost = c(3, 0, 5), out_row = 0L, out_col = c(1L, 1L, 0L)),
    list(cost = c(0, 1, 2, 3), nr = 2, nc = 2,
         out_cost = c(0, 0, 0, 0), out_row = 0:1, out_col = 0:1),
    list(cost = c(3, 3, 0, 0, 3, 3), nr = 2, nc = 3,
         out_cost = NULL, out_row = 0:1, out_col = c(1L, 2L, 1L)),
    list(cost = c(4, 2, 3, 1, 0, 2, 3, 5, 2), nr = 3, nc = 3,
         out_cost = c(1, 0, 0, 0, 0, 1, 1, 4, 0), out_row = 0:2,
         out_col = c(1L, 0L, 2L))
  )
  for (case in cases) {
    res <- expect_silent(solve_c(case$cost, case$nr, case$nc))
    if (!is.null(case$out_cost)) expect_identical(res$cost, case$out_cost)
    expect_identical(res$assign_row, case$out_row)
    expect_identical(res$assign_col, case$out_col)
  }
})

test_that("covers passed in decide among equal-cost assignments", {
  expect_identical(solve_c(c(0, 0, 0, 0), 2, 2)$assign_col, c(0L, 1L))
  expect_identical(solve_c(c(0, 0, 0, 0), 2, 2, assign_row = c(1, 0))$assign_col,
                   c(1L, 0L))
})

test_that("a matrix without rows leaves costs alone and clears the covers", {
  res <- solve_c(c(1, 2), 0, 2, assign_col = c(4, 9))
  expect_identical(res$assign_col, c(0L, 0L))
  expect_identical(res$cost, c(1, 2))
})

solvers <- list(munkres = munkres, solve_assignment = solve_assignment)

# Checks that `assigned` is a valid assignment of `cost` with the best total.
expect_optimal <- function(cost, assigned, label) {
  expect_type(assigned, "integer")
  expect_length(assigned, nrow(cost))
  expect_equal(sum(is.na(assigned)), max(0, nrow(cost) - ncol(cost)), label = label)
  expect_false(anyDuplicated(assigned[!is.na(assigned)]) > 0, label = label)
  expect_equal(total_of(cost, assigned), best_total(cost), tolerance = 1e-12,
               label = label)
}

test_that("both solvers find a minimum-cost assignment of every shape", {
  set.seed(20261222)
  sizes <- list(c(1, 1), c(1, 4), c(2, 2), c(3, 5), c(4, 4), c(5, 3), c(5, 7),
                c(6, 6), c(7, 9), c(9, 7))
  kinds <- list(
    doubles = function(n) runif(n),
    ties = function(n) sample(0:3, n, replace = TRUE),
    negative = function(n) rnorm(n) * 100,
    constant = function(n) rep(2.5, n),
    huge = function(n) runif(n) * 1e300,
    tiny = function(n) runif(n) * 1e-300
  )
  for (size in sizes) for (kind in names(kinds)) {
    cost <- matrix(kinds[[kind]](prod(size)), size[1], size[2])
    for (solver in names(solvers)) {
      expect_optimal(cost, solvers[[solver]](cost),
                     sprintf("%s, %s %d x %d", solver, kind, size[1], size[2]))
    }
  }
})

test_that("solve_assignment() never uses a forbidden pair", {
  set.seed(7)
  sizes <- list(c(2, 2), c(3, 5), c(4, 4), c(5, 3), c(6, 6), c(5, 8), c(8, 5))
  for (size in sizes) for (share in c(0.2, 0.5, 0.7)) for (rep in 1:4) {
    cost <- matrix(sample(c(0:5, runif(3)), prod(size), replace = TRUE), size[1])
    cost[runif(length(cost)) < share] <- Inf
    label <- sprintf("%d x %d, %.0f%% forbidden, #%d", size[1], size[2], 100 * share, rep)
    if (is.finite(best_total(cost))) {
      expect_optimal(cost, solve_assignment(cost), label)
    } else {
      expect_error(solve_assignment(cost), class = "quorvel_infeasible", label = label)
    }
  }
})

test_that("solve_assignment() agrees with munkres() on larger matrices", {
  set.seed(11)
  for (size in list(c(60, 60), c(40, 90), c(90, 40), c(120, 120))) {
    n <- prod(size)
    for (cost in list(matrix(runif(n), size[1]),
                      matrix(sample(0:9, n, TRUE), size[1]),
                      matrix(sample(0:max(size), n, TRUE), size[1]))) {
      fast <- solve_assignment(cost)
      expect_false(anyDuplicated(fast[!is.na(fast)]) > 0)
      expect_equal(total_of(cost, fast), total_of(cost, munkres(cost)),
                   tolerance = 1e-12)
    }
  }
})

test_that("rows or columns that cannot all be served are infeasible", {
  no_way <- list(
    forbidden_row = rbind(c(1, 2, 3), c(Inf, Inf, Inf)),
    # No row is all forbidden, but rows 1 and 2 share their only column.
    hall = rbind(c(1, Inf, Inf), c(2, Inf, Inf), c(3, 4, 5)),
    tall_forbidden_column = cbind(c(1, 2, 3), c(Inf, Inf, Inf)),
    tall_hall = cbind(c(1, Inf, Inf, Inf), c(2, Inf, Inf, Inf), c(3, 4, 5, 6)),
    all_forbidden = matrix(Inf, 3, 3)
  )
  for (name in names(no_way)) {
    expect_error(solve_assignment(no_way[[name]]), class = "quorvel_infeasible",
                 label = name)
    expect_error(solve_assignment(-no_way[[name]], maximum = TRUE),
                 class = "quorvel_infeasible", label = name)
  }
  # Rows left over in a tall matrix may be entirely forbidden.
  expect_identical(columns(solve_assignment(rbind(c(1, 9), c(Inf, Inf), c(9, 1)))), c(1L, NA, 2L))
})

test_that("maximisation is minimisation of the negated costs", {
  set.seed(3)
  for (size in list(c(4, 4), c(3, 6), c(6, 3), c(30, 30), c(20, 35))) {
    cost <- matrix(sample(0:20, prod(size), TRUE), size[1])
    for (solver in names(solvers)) {
      expect_identical(columns(solvers[[solver]](cost, maximum = TRUE)), columns(solvers[[solver]](-cost)),
                       label = solver)
    }
    cost[sample(length(cost), 3)] <- -Inf
    expect_equal(total_of(-cost, solve_assignment(cost, maximum = TRUE)),
                 total_of(-cost, solve_assignment(-cost)))
  }
  expect_identical(columns(solve_assignment(rbind(c(1, 5), c(2, 9)), maximum = TRUE)), c(1L, 2L))
  expect_identical(columns(munkres(rbind(c(1, 5), c(2, 9)), maximum = TRUE)), c(1L, 2L))
})

test_that("both solvers handle empty and tall matrices", {
  for (solver in solvers) {
    expect_identical(columns(solver(matrix(numeric(0), 0, 3))), integer(0))
    expect_identical(columns(solver(matrix(numeric(0), 2, 0))), c(NA_integer_, NA_integer_))
    expect_identical(columns(solver(rbind(c(1, 9), c(9, 1), c(5, 5)))), c(1L, 2L, NA))
    expect_identical(columns(solver(rbind(c(5, 5), c(1, 9), c(9, 1)))), c(NA, 1L, 2L))
  }
})

test_that("integer and logical costs count as numbers; row names are kept", {
  cost <- matrix(c(4L, 2L, 3L, 1L, 0L, 2L, 3L, 5L, 2L), 3,
                 dimnames = list(c("a", "b", "c"), NULL))
  for (solver in solvers) {
    expect_identical(columns(solver(cost)), c(a = 2L, b = 1L, c = 3L))
    expect_identical(columns(solver(cost)), columns(solver(cost + 0)))
    expect_identical(columns(solver(diag(3) == 0)), columns(solver(1 - diag(3))))
  }
})

test_that("sizes come from the data, not from a class's methods", {
  cost <- structure(rbind(c(1, 9, 9), c(9, 1, 9)), class = "lying_matrix")
  registerS3method("dim", "lying_matrix", function(x) c(1L, 1L))
  registerS3method("length", "lying_matrix", function(x) 1L)
  for (solver in solvers) expect_identical(columns(solver(cost)), c(1L, 2L))
})

test_that("the costs reach the compiled code without a copy", {
  skip_if_not(capabilities("profmem"), "R without memory profiling")
  cost <- matrix(as.double(c(4, 2, 3, 1, 0, 2)), 2)
  integers <- matrix(c(4L, 2L, 3L, 1L, 0L, 2L), 2)
  tracemem(cost)
  tracemem(integers)
  copies <- capture.output({
    for (solver in solvers) for (maximum in c(FALSE, TRUE)) {
      solver(cost, maximum)
      solver(integers, maximum)
    }
  })
  untracemem(cost)
  untracemem(integers)
  expect_identical(copies, character(0))
})

test_that("both solvers refuse what they cannot solve, by class", {
  bad <- list(
    not_a_matrix = c(1, 2, 3),
    character = matrix("1", 2, 2),
    complex = matrix(1i, 2, 2),
    list_matrix = matrix(list(1, 2, 3, 4), 2),
    data_frame = data.frame(a = 1:2, b = 3:4),
    na = matrix(c(1, NA, 3, 4), 2),
    na_integer = matrix(c(1L, NA, 3L, 4L), 2),
    nan = matrix(c(1, NaN, 3, 4), 2),
    minus_inf = matrix(c(1, -Inf, 3, 4), 2),
    spread = matrix(c(-1.7e308, 1.7e308, 0, 0), 2),
    # wide ones are checked as the solver first passes down their columns
    wide_na = matrix(c(1, 2, 3, 4, 5, NA), 2),
    wide_minus_inf = matrix(c(1, Inf, 3, -Inf, 5, 6), 2),
    wide_spread = matrix(c(1.7e308, 0, Inf, 0, 0, -1.7e308), 2)
  )
  for (name in names(bad)) for (solver in names(solvers)) {
    expect_error(solvers[[solver]](bad[[name]]), class = "quorvel_invalid_cost",
                 label = paste(solver, name))
  }
  expect_error(munkres(matrix(c(1, Inf, 3, 4), 2)), class = "quorvel_invalid_cost")
  expect_error(solve_assignment(matrix(c(1, Inf, 3, 4), 2), maximum = TRUE),
               class = "quorvel_invalid_cost")
  for (maximum in list(NA, "yes", c(TRUE, FALSE), 1)) for (solver in solvers) {
    expect_error(solver(diag(2), maximum = maximum), class = "quorvel_invalid_argument")
  }
})

test_that("a direct call refuses unsolvable input instead of looping", {
  expect_error(solve_c(c(1, 2), 2, 1), "more rows")
  expect_error(solve_c(numeric(0), 1, 0), "more rows")
  expect_error(solve_c(numeric(0), -1, 0, assign_row = integer(0)), "negative")
  expect_error(solve_c(c(1, 2), 1, -2, assign_col = integer(0)), "negative")
  for (x in list(NA_real_, NaN, Inf, -Inf)) {
    expect_error(solve_c(c(1, x, 3, 4), 2, 2), "finite")
  }
  # Row reduction alone would turn this finite pair into an infinity.
  expect_error(solve_c(c(-1.7e308, -1.7e308, 1.7e308, 1.7e308), 2, 2), "range")
})

test_that("Ctrl-C stops a long solve_assignment() promptly and R carries on", {
  skip_on_os("windows")
  # Seconds of work: the auction's bids on the square matrix, searches that
  # cross most of the matching on the wide one (solved column-major, then
  # copied to rows).
  for (setup in c("x <- outer(1:4000, 1:4000)", "x <- outer(1:2500, 1:2600)")) {
    res <- interrupt_child(setup, "solve_assignment(x)")
    expect_false(is.na(res$latency), label = paste(res$output, collapse = "\n"))
    expect_lt(res$latency, 2)
    expect_identical(res$after, 55)
  }
})

test_that("threads share a large dense solve and give the one-thread assignment", {
  set.seed(12)
  # Kernel rows of 4100 columns: two threads share each scan.
  cases <- list(matrix(runif(4100 * 300), 4100), outer(1:4100, 1:300) + 0,
                matrix(sample(0:9, 4100 * 200, TRUE), 4100))
  for (x in cases) {
    expect_identical(solve_assignment(x, threads = 2), solve_assignment(x))
  }
})

test_that("Ctrl-C stops a solve_assignment() on two threads promptly and R carries on", {
  skip_on_os("windows")
  res <- interrupt_child("x <- outer(1:4000, 1:4000) + 0", "solve_assignment(x, threads = 2)")
  expect_false(is.na(res$latency), label = paste(res$output, collapse = "\n"))
  expect_lt(res$latency, 2)
  expect_identical(res$after, 55)
})

test_that("Ctrl-C stops a long munkres() promptly and R carries on", {
  skip_on_os("windows")
  res <- interrupt_child(
    setup = "set.seed(1); x <- matrix(runif(2000 * 2000), 2000)",
    call = "munkres(x)", after = 1
  )
  expect_false(is.na(res$latency), label = paste(res$output, collapse = "\n"))
  expect_lt(res$latency, 1)
  expect_identical(res$after, 55)
})

test_that("munkres()'s .Call face refuses dimensions that do not account for the costs", {
  assign_c <- function(cost, nr, nc) {
    .Call("R_qv_munkres_assign", cost, nr, nc, FALSE, PACKAGE = "quorvel")
  }
  expect_identical(assign_c(c(5, 2, 7), 1L, 3L), 2L)
  expect_error(assign_c(c(1, 2, 3), 2L, 2L), "dimensions")
  expect_error(assign_c(c(1, 2, 3, 4), 60L, 60L), "dimensions")
  expect_error(assign_c(c(1, 2, 3, 4), NA_integer_, 2L), "dimensions")
  expect_error(assign_c("a", 1L, 1L), "numbers")
})

test_that("an assignment carries its total and each row's cost", {
  cost <- rbind(c(4, Inf, 3), c(2, 0, 5), c(3, 2, Inf), c(1, 1, 1))
  dimnames(cost) <- list(c("a", "b", "c", "d"), c("x", "y", "z"))
  for (solver in list(solve_assignment, function(x) munkres(pmin(x, 99)))) {
    a <- solver(cost)
    expect_s3_class(a, "quorvel_assignment")
    expect_identical(attr(a, "pair_cost")[!is.na(a)],
                     unname(cost[cbind(which(!is.na(a)), a[!is.na(a)])]))
    expect_identical(attr(a, "cost"), sum(attr(a, "pair_cost"), na.rm = TRUE))
    expect_identical(attr(a, "col_names"), c("x", "y", "z"))
  }
  # The user's costs, not the negated ones the solver maximised.
  m <- solve_assignment(matrix(c(1, 2, 4, 3), 2), maximum = TRUE)
  expect_identical(attr(m, "cost"), 6)
  # Long double addition, as sum() does: 1 + 1e-16 + 1e-16 is not 1.
  cost <- matrix(5, 3, 3)
  diag(cost) <- c(1, 1e-16, 1e-16)
  for (solver in solvers) {
    total <- attr(solver(cost), "cost")
    expect_identical(total, sum(c(1, 1e-16, 1e-16)))
    # More than a double's sum, where long doubles are wider (not under valgrind).
    if (sum(c(1, 1e-16, 1e-16)) > 1) expect_gt(total, 1)
  }
})

test_that("indexing and arithmetic give plain integers", {
  a <- solve_assignment(rbind(c(9, 1), c(1, 9)))
  expect_identical(a[2], 1L)
  expect_identical(a + 1L, c(3L, 2L))
  expect_identical(-a, c(-2L, -1L))
  expect_identical(a == 2L, c(TRUE, FALSE))
  expect_identical(sum(a), 3L)
})

test_that("print() shows the pairs by name and the total; as.data.frame() one row per row", {
  cost <- rbind(a = c(x = 4, y = 1), b = c(2, 5), c = c(3, 3))
  a <- solve_assignment(cost)
  expect_identical(format(a), c("a => y, b => x", "total 3, 1 row unassigned"))
  expect_output(print(a), "a => y, b => x")
  expect_identical(
    as.data.frame(a),
    data.frame(row = c("a", "b", "c"), col = c("y", "x", NA), cost = c(1, 2, NA))
  )
  plain <- solve_assignment(unname(cost))
  expect_identical(format(plain)[1], "1 => 2, 2 => 1")
  expect_identical(as.data.frame(plain)$row, 1:3)
  long <- format(solve_assignment(1 - diag(60)), width = 40, max_pairs = 3)
  expect_identical(long, c("1 => 1, 2 => 2, 3 => 3, ... (57 more)", "total 0"))
})

test_that("a dist object and a table are cost matrices", {
  points <- matrix(c(0, 0, 1, 0, 0, 1, 5, 5), ncol = 2, byrow = TRUE,
                   dimnames = list(c("p", "q", "r", "s"), NULL))
  d <- dist(points)
  for (solver in solvers) {
    expect_identical(columns(solver(d)), columns(solver(as.matrix(d))))
    expect_identical(names(solver(d)), c("p", "q", "r", "s"))
  }
  tab <- table(c(1, 1, 2, 2, 2, 3), c("u", "v", "v", "v", "w", "w"))
  a <- solve_assignment(tab, maximum = TRUE)
  expect_identical(columns(a), c("1" = 1L, "2" = 2L, "3" = 3L))
  expect_identical(attr(a, "cost"), 4)
  expect_identical(attr(a, "col_names"), c("u", "v", "w"))
  expect_error(solve_assignment(structure(1:3, Size = 5L, class = "dist")),
               class = "quorvel_invalid_cost")
})

test_that("the wrong infinity is named as the problem", {
  expect_error(solve_assignment(matrix(c(1, Inf, 3, 4), 2), maximum = TRUE),
               "maximum = TRUE`, -Inf marks")
  expect_error(solve_assignment(matrix(c(1, -Inf, 3, 4), 2)), "Inf marks a forbidden pair")
  expect_error(solve_assignment(matrix(c(NA, Inf, 3, 4), 2), maximum = TRUE), "without NA")
})

test_that("every set of initialisation phases finds the optimum on classic cases", {
  face <- getNativeSymbolInfo("R_qv_solve_assignment", "quorvel")
  cases <- list(
    rbind(c(400, 150, 400), c(400, 450, 600), c(300, 225, 300)),
    rbind(c(400, 150, 400, 1), c(400, 450, 600, 2), c(300, 225, 300, 3)),
    rbind(c(10, 10, 8), c(9, 8, 1), c(9, 7, 4)),
    rbind(c(10, 10, 8, 11), c(9, 8, 1, 1), c(9, 7, 4, 10)),
    cbind(c(10, 10, 8, 11), c(9, 8, 1, 1), c(9, 7, 4, 10)),
    rbind(c(Inf, 1), c(1, Inf)),
    rbind(c(1, Inf, 2), c(Inf, 1, Inf), c(2, Inf, 1)),
    matrix(0, 4, 4),
    outer(1:6, 1:6),
    outer(1:5, 1:7, function(i, j) (i - j)^2)
  )
  # Column reduction, reduction transfer, augmenting row reduction (bits).
  for (cost in cases) for (phases in c(0L, 1L, 3L, 4L, 5L, 7L)) {
    a <- .Call(face, cost, FALSE, NULL, phases, NULL)
    expect_optimal(cost, columns(a), sprintf("phases %d on %s", phases, deparse1(cost)))
  }
})

# The padded matrix that solves `unmatched = price` for munkres(): every row
# may take a dummy column at `price`, dummy rows absorb the columns left
# over at 0.  A forbidden pair becomes a cost no optimum can afford.
padded_total <- function(cost, price, maximum = FALSE) {
  sign <- if (maximum) -1 else 1
  x <- sign * cost
  x[!is.finite(x)] <- 1e6
  nr <- nrow(x)
  nc <- ncol(x)
  padded <- rbind(cbind(x, matrix(sign * price, nr, nr)), matrix(0, nc, nc + nr))
  a <- munkres(padded)
  sign * sum(padded[cbind(seq_len(nr), a[seq_len(nr)])])
}

test_that("unmatched rows pay their price: totals equal the padded matrix's", {
  set.seed(20)
  sizes <- list(c(1, 1), c(3, 3), c(3, 6), c(6, 3), c(8, 8), c(12, 20), c(20, 12), c(40, 40))
  for (size in sizes) for (rep in 1:3) for (maximum in c(FALSE, TRUE)) {
    n <- prod(size)
    cost <- matrix(if (rep == 1) runif(n) else sample(0:9, n, TRUE), size[1])
    if (rep == 3) cost[runif(n) < 0.4] <- if (maximum) -Inf else Inf
    price <- if (rep == 1) stats::median(cost) / 2 else 4
    a <- solve_assignment(cost, maximum = maximum, unmatched = price)
    label <- sprintf("%d x %d #%d, maximum %s", size[1], size[2], rep, maximum)
    expect_equal(attr(a, "cost"), padded_total(cost, price, maximum), tolerance = 1e-12,
                 label = label)
    kept <- which(!is.na(a))
    expect_false(anyDuplicated(a[kept]) > 0, label = label)
    expect_true(all(is.finite(cost[cbind(kept, a[kept])])), label = label)
    expect_identical(attr(a, "pair_cost")[is.na(a)], rep(price, sum(is.na(a))))
  }
})

test_that("a row whose pairs all cost more than `unmatched` stays unassigned", {
  cost <- rbind(c(1, 9), c(8, 7), c(2, 6))
  a <- solve_assignment(cost, unmatched = 5)
  expect_identical(columns(a), c(1L, NA, NA))
  expect_identical(attr(a, "pair_cost"), c(1, 5, 5))
  expect_identical(attr(a, "cost"), 11)
  # With no price every column is used.
  expect_identical(columns(solve_assignment(cost)), c(1L, NA, 2L))
  # Forbidden pairs no longer make a problem infeasible.
  expect_identical(columns(solve_assignment(matrix(Inf, 2, 2), unmatched = 0)), c(NA_integer_, NA))
  expect_identical(columns(solve_assignment(rbind(c(3, 1)), maximum = TRUE, unmatched = 2)), 1L)
  expect_identical(columns(solve_assignment(rbind(c(3, 1)), maximum = TRUE, unmatched = 4)), NA_integer_)
  for (bad in list(NA, NA_real_, Inf, -Inf, NaN, "1", c(1, 2), numeric(0), TRUE)) {
    expect_error(solve_assignment(cost, unmatched = bad), class = "quorvel_invalid_argument")
  }
})

test_that("the compiled result is the object new_assignment() builds", {
  named <- matrix(c(4, 2, 3, 1, 0, 2), 2, dimnames = list(c("a", "b"), c("x", "y", "z")))
  cases <- list(
    list(named, NULL), list(unname(named), NULL), list(t(named), NULL),
    list(matrix(c(4L, 2L, 3L, 1L), 2), NULL), list(diag(3) == 0, NULL),
    list(named, 1.5), list(t(named), 0L), list(matrix(numeric(0), 0, 3), NULL),
    list(matrix(numeric(0), 2, 0, dimnames = list(c("p", "q"), NULL)), NULL)
  )
  for (case in cases) {
    a <- solve_assignment(case[[1]], unmatched = case[[2]])
    price <- if (is.null(case[[2]])) NULL else as.double(case[[2]])
    expect_identical(a, quorvel:::assignment_from_matrix(as.integer(a), case[[1]], price))
  }
})

test_that("a wide matrix gives the total of its transpose, in place or copied", {
  set.seed(8)
  # Easy wide costs are solved where they lie; products make every search
  # cross the matching, and the solver copies them to rows first.
  for (x in list(matrix(runif(50 * 400), 50), matrix(sample(0:5, 60 * 90, TRUE), 60),
                 matrix(sample(0:2, 40 * 300, TRUE), 40), outer(1:80, 1:500, function(i, j) (i - j)^2),
                 outer(1:300, 1:310))) {
    expect_identical(attr(solve_assignment(x), "cost"), attr(solve_assignment(t(x)), "cost"))
  }
})

test_that("costs at one huge offset are no range to refuse", {
  expect_identical(attr(solve_assignment(matrix(5e307, 1, 1)), "cost"), 5e307)
  expect_identical(columns(solve_assignment(matrix(c(8e307, 8e307, 8e307, 7.9999e307), 2))),
                   c(1L, 2L))
  expect_error(solve_assignment(matrix(c(-1e308, 1e308), 1)), class = "quorvel_invalid_cost")
})

test_that("integer costs whose spread times n stays far below 2^53 are solved exactly", {
  set.seed(53)
  for (n in c(3, 6, 40)) for (scale in c(2^20, 2^40)) {
    cost <- matrix(sample(0:1000, n * n, TRUE) * scale + 2^45, n)
    exact <- if (n <= 6) best_total(cost) else total_of(cost, munkres(cost))
    expect_identical(total_of(cost, solve_assignment(cost)), exact,
                     label = sprintf("n %d, scale 2^%d", n, log2(scale)))
  }
})

test_that("empty problems touch no memory in proportion to their columns", {
  skip_on_os(c("windows", "mac", "solaris"))
  peak_mb <- function(f) {
    invisible(gc())
    writeLines("5", "/proc/self/clear_refs")
    status <- function(field) {
      as.numeric(gsub("[^0-9]", "", grep(field, readLines("/proc/self/status"), value = TRUE))) / 1024
    }
    before <- status("^VmRSS")
    f()
    status("^VmHWM") - before
  }
  wide <- matrix(0, 0, 4e8)
  for (solver in solvers) {
    expect_lt(peak_mb(function() expect_identical(columns(solver(wide)), integer(0))), 20)
  }
})

test_that("short of memory, solve_assignment() refuses by class and keeps nothing", {
  skip_on_os(c("windows", "mac", "solaris"))
  # A compact 1:N is only materialised when read; reading comes before the
  # scratch, which then does not fit.
  res <- short_of_memory("x <- 1:(12000 * 12000); dim(x) <- c(12000L, 12000L)",
                         "solve_assignment(x)", 1600000)
  expect_identical(res$class, "quorvel_out_of_memory", label = res$output)
  expect_lt(res$kept, 20000)
})

test_that("the solver's visible routines do nothing once a call has returned", {
  # The state still points at the call's vectors, which R may take back:
  # each routine called on its own, as .C can, returns without touching it.
  code <- c(
    "invisible(.C('R_qv_munkres', as.double(1:400), 20L, 20L, integer(20), integer(20)))",
    "invisible(gc())",
    "routines <- c(paste0('step', 1:6), 'clear_covers', 'erase_primes', 'find_smallest',",
    "              'find_star_in_col', 'find_prime_in_row', 'convert_path')",
    "for (routine in routines) invisible(.C(routine, 3L))",
    "cat('dump: [')",
    "invisible(.C('PrintMat', 'x'))",
    "cat(']\\n')"
  )
  res <- run_in_child(code)
  expect_identical(res$status, 0L, label = paste(res$output, collapse = "\n"))
  expect_identical(res$output, "dump: []")
})
