# solve_assignment(demand =, capacity =): against brute force over every
# choice of columns for each row, and against the replicated matrix where
# that is the same problem (every demand 1).

# The least total of choosing demand[i] distinct allowed columns for each
# row i with no column over its capacity (NA when none can).
brute_capacitated <- function(x, demand, capacity, maximum = FALSE) {
  sign <- if (maximum) -1 else 1
  choices <- lapply(seq_len(nrow(x)), function(i) {
    allowed <- which(is.finite(x[i, ]))
    if (demand[i] > length(allowed)) return(list())
    if (demand[i] == 0) return(list(integer(0)))
    combos <- utils::combn(length(allowed), demand[i], simplify = FALSE)
    lapply(combos, function(k) allowed[k])
  })
  best <- Inf
  walk <- function(i, load, total) {
    if (i > nrow(x)) {
      best <<- min(best, total)
      return(invisible())
    }
    for (cols in choices[[i]]) {
      l <- load
      l[cols] <- l[cols] + 1
      if (all(l <= capacity)) walk(i + 1, l, total + sign * sum(x[i, cols]))
    }
  }
  walk(1, rep(0, ncol(x)), 0)
  if (best == Inf) NA_real_ else sign * best
}

test_that("demands and capacities: the least total, against brute force", {
  for (seed in 1:120) {
    set.seed(seed)
    maximum <- seed %% 3 == 0
    x <- random_costs(4, 0:9, 0.2, maximum)
    nr <- nrow(x)
    nc <- ncol(x)
    demand <- sample(0:2, nr, TRUE)
    capacity <- sample(0:3, nc, TRUE)
    expected <- brute_capacitated(x, demand, capacity, maximum)
    inputs <- list(dense = x)
    if (requireNamespace("Matrix", quietly = TRUE)) inputs$sparse <- finite_sparse(x)
    for (kind in names(inputs)) {
      label <- sprintf("%s seed %d", kind, seed)
      if (is.na(expected)) {
        expect_error(solve_assignment(inputs[[kind]], maximum, demand = demand,
                                      capacity = capacity), class = "quorvel_infeasible",
                     label = label)
        next
      }
      got <- solve_assignment(inputs[[kind]], maximum, demand = demand, capacity = capacity)
      expect_identical(attr(got, "cost"), expected, label = label)
      if (all(demand == 1)) {
        expect_s3_class(got, "quorvel_assignment")
        next
      }
      pairs <- as.data.frame(got)
      expect_identical(as.vector(table(factor(pairs$row, levels = seq_len(nr)))),
                       as.integer(demand), label = label)
      expect_true(all(table(factor(pairs$col, levels = seq_len(nc))) <= capacity), label = label)
      expect_identical(anyDuplicated(pairs[c("row", "col")]), 0L, label = label)
      expect_identical(pairs$cost, x[cbind(pairs$row, pairs$col)], label = label)
    }
  }
})

test_that("with every demand 1 it is the replicated assignment problem", {
  set.seed(4)
  x <- matrix(runif(30 * 8), 30, 8)
  capacity <- c(1, 2, 5, 3, 4, 6, 2, 7)
  got <- solve_assignment(x, demand = 1, capacity = capacity)
  expect_s3_class(got, "quorvel_assignment")
  expect_true(all(tabulate(got, 8) <= capacity))
  replicated <- x[, rep(seq_len(8), capacity)]
  expect_equal(attr(got, "cost"), attr(solve_assignment(replicated), "cost"),
               tolerance = 1e-12)
  # Many per row, on the transposed replicated problem: rows with demand
  # r_i against columns of capacity 1 each.
  demand <- c(3, 1, 4, 2, 5, 1, 2, 3)
  many <- solve_assignment(t(x), demand = demand)
  expect_equal(attr(many, "cost"),
               attr(solve_assignment(t(x)[rep(seq_len(8), demand), ]), "cost"),
               tolerance = 1e-12)
})

test_that("the reviewers' problem: papers need three reviewers, each takes at most twelve", {
  set.seed(9)
  papers <- 100
  reviewers <- 30
  affinity <- matrix(runif(papers * reviewers), papers, reviewers)
  affinity[sample(length(affinity), 300)] <- -Inf # conflicts of interest
  got <- solve_assignment(affinity, maximum = TRUE, demand = 3, capacity = 12)
  pairs <- as.data.frame(got)
  expect_identical(nrow(pairs), 300L)
  expect_true(all(table(pairs$row) == 3))
  expect_true(all(table(pairs$col) <= 12))
  expect_true(all(is.finite(pairs$cost)))
  expect_output(print(got), "300 pairs, total")
})

test_that("bad demands and capacities are classed errors; infeasible ones say what can be met", {
  x <- matrix(1:6, 2)
  expect_error(solve_assignment(x, demand = -1), class = "quorvel_invalid_argument")
  expect_error(solve_assignment(x, demand = c(1, 2, 3)), class = "quorvel_invalid_argument")
  expect_error(solve_assignment(x, capacity = 0.5), class = "quorvel_invalid_argument")
  expect_error(solve_assignment(x, demand = Inf), class = "quorvel_invalid_argument")
  expect_error(solve_assignment(x, demand = 1, unmatched = 2), class = "quorvel_invalid_argument")
  err <- expect_error(solve_assignment(x, demand = 3, capacity = 1), class = "quorvel_infeasible")
  expect_match(conditionMessage(err), "ask for 6 pairs.*at most 3")
  expect_error(solve_assignment(matrix(c(1, NA), 1), demand = 1, capacity = 2),
               class = "quorvel_invalid_cost")
  expect_identical(nrow(as.data.frame(solve_assignment(x, demand = 0))), 0L)
})
