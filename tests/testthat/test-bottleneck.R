# bottleneck_assignment(): the least largest cost, against brute force and
# a threshold search that asks the plain solver whether each threshold is
# feasible.

# The least threshold t at which every row of the shorter side can be
# given a column among the pairs within t (beyond t forbidden).
threshold_reference <- function(x, maximum = FALSE) {
  values <- sort(unique(x[is.finite(x)]), decreasing = maximum)
  feasible <- function(t) {
    y <- x
    y[if (maximum) y < t else y > t] <- if (maximum) -Inf else Inf
    !is.null(tryCatch(solve_assignment(y, maximum = maximum),
                      quorvel_infeasible = function(e) NULL))
  }
  for (t in values) if (feasible(t)) return(t)
  NA_real_
}

brute_bottleneck <- function(x, maximum = FALSE) {
  if (nrow(x) > ncol(x)) x <- t(x)
  maps <- all_assignments(nrow(x), ncol(x))
  worst <- apply(maps, 1, function(p) {
    v <- x[cbind(seq_len(nrow(x)), p)]
    if (maximum) min(v) else max(v)
  })
  worst <- worst[is.finite(worst)]
  if (!length(worst)) NA_real_ else if (maximum) max(worst) else min(worst)
}

test_that("the bottleneck is the least largest cost, dense and sparse, of every shape", {
  for (seed in 1:120) {
    set.seed(seed)
    maximum <- seed %% 2 == 0
    x <- random_costs(5, 0:9, 0.25, maximum)
    nr <- nrow(x)
    nc <- ncol(x)
    expected <- brute_bottleneck(x, maximum)
    expect_identical(threshold_reference(x, maximum), expected)
    inputs <- list(dense = x)
    if (requireNamespace("Matrix", quietly = TRUE)) inputs$sparse <- finite_sparse(x)
    for (kind in names(inputs)) {
      label <- sprintf("%s seed %d", kind, seed)
      if (is.na(expected)) {
        expect_error(bottleneck_assignment(inputs[[kind]], maximum), class = "quorvel_infeasible",
                     label = label)
        next
      }
      a <- bottleneck_assignment(inputs[[kind]], maximum)
      expect_identical(attr(a, "bottleneck"), expected, label = label)
      pair <- attr(a, "pair_cost")
      expect_identical(if (maximum) min(pair, na.rm = TRUE) else max(pair, na.rm = TRUE),
                       expected, label = label)
      expect_identical(sum(!is.na(a)), min(nr, nc), label = label)
      expect_identical(anyDuplicated(na.omit(as.integer(a))), 0L)
      # then_total: the cheapest among those within the bottleneck.
      b <- bottleneck_assignment(inputs[[kind]], maximum, then_total = TRUE)
      y <- x
      y[if (maximum) y < expected else y > expected] <- if (maximum) -Inf else Inf
      expect_identical(attr(b, "cost"), attr(solve_assignment(y, maximum), "cost"), label = label)
      expect_identical(attr(b, "bottleneck"), expected)
    }
  }
})

test_that("a larger problem agrees with the threshold search", {
  set.seed(11)
  x <- matrix(sample(1:400, 60 * 45, TRUE), 60, 45)
  x[sample(length(x), 1500)] <- Inf
  a <- bottleneck_assignment(x)
  expect_identical(attr(a, "bottleneck"), threshold_reference(x))
  expect_identical(names(bottleneck_assignment(
    matrix(1:4, 2, dimnames = list(c("a", "b"), c("A", "B"))))), c("a", "b"))
})

test_that("bad costs and arguments are classed errors", {
  expect_error(bottleneck_assignment(matrix(c(1, NA, 3, 4), 2)), class = "quorvel_invalid_cost")
  expect_error(bottleneck_assignment(matrix(c(1, -Inf, 3, 4), 2)), class = "quorvel_invalid_cost")
  expect_error(bottleneck_assignment(matrix(c(1, Inf, Inf, Inf), 2)), class = "quorvel_infeasible")
  expect_error(bottleneck_assignment(diag(2), then_total = NA), class = "quorvel_invalid_argument")
  expect_error(bottleneck_assignment(), class = "quorvel_missing_argument")
  expect_identical(attr(bottleneck_assignment(matrix(0, 0, 3)), "bottleneck"), NA_real_)
})
