# Duals of solve_assignment(), reduced costs and the certificate.

# Random small problems of every shape and kind: integer costs with
# forbidden pairs, maximum, unmatched; dense and (with Matrix) sparse.
random_problem <- function(seed) {
  set.seed(seed)
  maximum <- seed %% 3 == 0
  x <- random_costs(6, -5:20, 0.25, maximum)
  unmatched <- if (seed %% 2 == 0) sample(0:15, 1) else NULL
  list(x = x, maximum = maximum, unmatched = unmatched)
}

solved_with_duals <- function(p, x = p$x) {
  tryCatch(solve_assignment(x, maximum = p$maximum, unmatched = p$unmatched, duals = TRUE),
           quorvel_infeasible = function(e) NULL)
}

test_that("the duals prove every optimum exactly, dense and sparse, of every shape", {
  kinds <- list(dense = identity)
  if (requireNamespace("Matrix", quietly = TRUE)) kinds$sparse <- finite_sparse
  for (seed in 1:150) {
    p <- random_problem(seed)
    for (kind in names(kinds)) {
      x <- kinds[[kind]](p$x)
      a <- solved_with_duals(p, x)
      if (is.null(a)) next
      d <- attr(a, "duals")
      ok <- certify_assignment(x, a, maximum = p$maximum, unmatched = p$unmatched)
      expect_true(ok, label = sprintf("%s seed %d", kind, seed))
      expect_identical(attr(ok, "tolerance"), 0)
      # Strong duality: the potentials add up to the total.
      expect_equal(sum(d$u) + sum(d$v), attr(a, "cost"), tolerance = 0)
      expect_identical(as.integer(a), as.integer(solve_assignment(
        x, maximum = p$maximum, unmatched = p$unmatched)), label = sprintf("%s seed %d", kind, seed))
    }
  }
})

test_that("a perturbed assignment or perturbed duals are rejected", {
  x <- matrix(c(4, 2, 3, 1, 0, 2, 3, 5, 2), 3)
  a <- solve_assignment(x, duals = TRUE)
  d <- attr(a, "duals")
  expect_true(certify_assignment(x, a))
  expect_false(certify_assignment(x, c(1L, 2L, 3L), d))
  expect_false(certify_assignment(x, c(1L, 1L, 3L), d))
  expect_false(certify_assignment(x, c(1L, NA, 3L), d))
  bumped <- d
  bumped$u[1] <- bumped$u[1] + 1
  expect_identical(attr(certify_assignment(x, a, bumped), "reason"),
                   "a reduced cost is negative")
  # The duals of one matrix do not prove another.
  y <- x
  y[2, 1] <- -1
  expect_false(certify_assignment(y, a))
})

test_that("the duals of solve_assignment() prove munkres()'s choice among equal totals", {
  x <- matrix(c(1, 1, 2, 1, 1, 2, 2, 2, 1), 3)
  d <- attr(solve_assignment(x, duals = TRUE), "duals")
  expect_true(certify_assignment(x, munkres(x), d))
  tall <- matrix(c(3, 3, 1, 2, 2, 5), 3)
  expect_true(certify_assignment(tall, munkres(tall),
                                 attr(solve_assignment(tall, duals = TRUE), "duals")))
})

test_that("near-ties: doubles are judged by the stated tolerance", {
  set.seed(7)
  x <- matrix(runif(400), 20) + 1e6
  a <- solve_assignment(x, duals = TRUE)
  ok <- certify_assignment(x, a)
  expect_true(ok)
  expect_gt(attr(ok, "tolerance"), 0)
  # Two pairs a hair apart: swapping them is off by more than rounding.
  y <- matrix(c(1, 1 + 1e-9, 1 + 1e-9, 1), 2)
  b <- solve_assignment(y, duals = TRUE)
  expect_true(certify_assignment(y, b))
  expect_false(certify_assignment(y, rev(as.integer(b)), attr(b, "duals")))
})

test_that("reduced costs are zero on the assignment and say what a pair must gain", {
  x <- matrix(c(4, 2, 3, 1, 0, 2, 3, 5, Inf), 3, dimnames = list(letters[1:3], LETTERS[1:3]))
  a <- solve_assignment(x, duals = TRUE)
  r <- reduced_costs(x, a)
  expect_identical(dimnames(r), dimnames(x))
  expect_identical(r[cbind(1:3, as.integer(a))], c(0, 0, 0))
  expect_identical(r[3, 3], Inf)
  # Lowering a pair's cost by less than its reduced cost keeps the total's
  # assignment; by more, the pair enters.
  k <- which(r == max(r[is.finite(r)]), arr.ind = TRUE)[1, ]
  y <- x
  y[k[1], k[2]] <- y[k[1], k[2]] - r[k[1], k[2]] - 1
  expect_identical(solve_assignment(y)[[k[1]]], unname(k[2]))
  skip_if_not_installed("Matrix")
  s <- finite_sparse(x)
  d <- attr(solve_assignment(s, duals = TRUE), "duals")
  rs <- reduced_costs(s, d)
  expect_s4_class(rs, "dgCMatrix")
  expect_identical(as.matrix(rs)[is.finite(x)], (x - d$u - rep(d$v, each = 3))[is.finite(x)])
})

test_that("a tall matrix, unmatched and a batch carry their duals", {
  tall <- matrix(c(3, 1, 4, 1, 5, 9, 2, 6), 4)
  a <- solve_assignment(tall, duals = TRUE)
  expect_true(all(attr(a, "duals")$u <= 0))
  expect_true(certify_assignment(tall, a))
  b <- solve_assignment(tall, unmatched = 2, duals = TRUE)
  expect_true(all(attr(b, "duals")$u <= 2))
  expect_true(certify_assignment(tall, b, unmatched = 2))
  expect_false(certify_assignment(tall, b))
  problems <- list(matrix(1:4, 2), matrix(c(5, 1, 1, 5), 2))
  batch <- solve_assignment(problems, duals = TRUE)
  d <- attr(batch, "duals")
  expect_identical(dim(d$u), c(2L, 2L))
  expect_identical(colSums(d$u) + colSums(d$v), attr(batch, "cost"))
  mixed <- solve_assignment(list(diag(2), matrix(1:6, 2)), duals = TRUE)
  expect_true(certify_assignment(matrix(1:6, 2), mixed[[2]]))
  expect_error(solve_assignment(list(diag(2), matrix(Inf, 2, 2)), duals = TRUE),
               class = "quorvel_infeasible")
})

test_that("bad duals and arguments are classed errors", {
  x <- diag(3)
  a <- solve_assignment(x, duals = TRUE)
  expect_error(certify_assignment(x, a, list(u = 1, v = 1:3)), class = "quorvel_invalid_argument")
  expect_error(certify_assignment(x, a, NULL), class = "quorvel_invalid_argument")
  expect_error(certify_assignment(x, 1:2, attr(a, "duals")), class = "quorvel_invalid_argument")
  expect_error(certify_assignment(x, a, tolerance = -1), class = "quorvel_invalid_tolerance")
  expect_error(reduced_costs(x, list(u = "a", v = 1)), class = "quorvel_invalid_argument")
  expect_error(solve_assignment(x, duals = NA), class = "quorvel_invalid_argument")
  expect_error(certify_assignment(x), class = "quorvel_missing_argument")
})

test_that("a dgeMatrix is read as its values", {
  skip_if_not_installed("Matrix")
  x <- matrix(c(4, 2, 3, 1, 0, 2, 3, 5, 2), 3)
  m <- Matrix::Matrix(x, sparse = FALSE)
  expect_s4_class(m, "dgeMatrix")
  expect_identical(solve_assignment(m), solve_assignment(x))
  expect_identical(munkres(m), munkres(x))
  expect_identical(best_assignments(m, 3), best_assignments(x, 3))
  expect_identical(solve_assignment(list(m, x)), solve_assignment(list(x, x)))
  expect_true(certify_assignment(m, solve_assignment(m, duals = TRUE)))
})
