solve_c <- function(cost, nrow, ncol, assign_row = integer(nrow),
                    assign_col = integer(ncol)) {
  .C("R_qv_munkres",
    cost = as.double(cost), nrow = as.integer(nrow), ncol = as.integer(ncol),
    assign_row = as.integer(assign_row), assign_col = as.integer(assign_col),
    NAOK = TRUE, PACKAGE = "quorvel"
  )
}

# Every injective map of rows to columns, one per row of the result.
all_assignments <- function(nr, nc) {
  if (nr == 0) return(matrix(integer(0), 1, 0))
  rest <- all_assignments(nr - 1, nc)
  do.call(rbind, lapply(seq_len(nc), function(j) {
    keep <- rest[rowSums(rest == j) == 0, , drop = FALSE]
    cbind(keep, rep(j, nrow(keep)))
  }))
}

best_total <- function(cost) {
  if (nrow(cost) > ncol(cost)) cost <- t(cost)
  maps <- all_assignments(nrow(cost), ncol(cost))
  totals <- vapply(seq_len(nrow(maps)), function(a) {
    sum(cost[cbind(seq_len(nrow(cost)), maps[a, ])])
  }, numeric(1))
  min(totals)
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

test_that("munkres() finds a minimum-cost assignment", {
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
    assigned <- munkres(cost)
    label <- sprintf("%s %d x %d", kind, size[1], size[2])
    expect_type(assigned, "integer")
    expect_length(assigned, size[1])
    expect_equal(sum(is.na(assigned)), max(0, size[1] - size[2]), label = label)
    expect_false(anyDuplicated(assigned[!is.na(assigned)]) > 0, label = label)
    expect_equal(total_of(cost, assigned), best_total(cost),
                 tolerance = 1e-12, label = label)
  }
})

test_that("munkres() handles empty and tall matrices", {
  expect_identical(munkres(matrix(numeric(0), 0, 3)), integer(0))
  expect_identical(munkres(matrix(numeric(0), 2, 0)), c(NA_integer_, NA_integer_))
  expect_identical(munkres(rbind(c(1, 9), c(9, 1), c(5, 5))), c(1L, 2L, NA))
  expect_identical(munkres(rbind(c(5, 5), c(1, 9), c(9, 1))), c(NA, 1L, 2L))
})

test_that("munkres() accepts integer costs and keeps row names", {
  cost <- matrix(c(4L, 2L, 3L, 1L, 0L, 2L, 3L, 5L, 2L), 3,
                 dimnames = list(c("a", "b", "c"), NULL))
  expect_identical(munkres(cost), c(a = 2L, b = 1L, c = 3L))
})

test_that("munkres() refuses what it cannot solve, by class", {
  bad <- list(
    not_a_matrix = c(1, 2, 3),
    character = matrix("1", 2, 2),
    logical = matrix(TRUE, 2, 2),
    na = matrix(c(1, NA, 3, 4), 2),
    nan = matrix(c(1, NaN, 3, 4), 2),
    inf = matrix(c(1, Inf, 3, 4), 2),
    spread = matrix(c(-1.7e308, 1.7e308, 0, 0), 2)
  )
  for (cost in bad) expect_error(munkres(cost), class = "quorvel_invalid_cost")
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
