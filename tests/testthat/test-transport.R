# solve_transport() and wasserstein_distance() against references computed
# here: the best vertex of the plans' polytope found by enumeration, the
# assignment solver on unit masses, and the quantile formula on the line.

# The least total of a plan, over every vertex of the polytope of plans
# that use only finite costs: the vertices are the plans whose pairs in use
# are linearly independent columns of the row-and-column incidence matrix.
# With `partial`, a dummy row or column at zero cost takes up the
# difference of the totals.  Inf when there is no plan.
brute_transport <- function(cost, supply, demand, partial = FALSE) {
  if (partial && sum(supply) > sum(demand)) {
    cost <- cbind(cost, 0)
    demand <- c(demand, sum(supply) - sum(demand))
  } else if (partial && sum(demand) > sum(supply)) {
    cost <- rbind(cost, 0)
    supply <- c(supply, sum(demand) - sum(supply))
  }
  n <- nrow(cost)
  m <- ncol(cost)
  cells <- which(is.finite(cost))
  incidence <- rbind(outer(seq_len(n), (cells - 1L) %% n + 1L, "=="),
                     outer(seq_len(m), (cells - 1L) %/% n + 1L, "==")) + 0
  masses <- c(supply, demand)
  best <- if (all(masses == 0)) 0 else Inf
  for (size in seq_len(min(length(cells), n + m - 1L))) {
    for (pick in utils::combn(length(cells), size, simplify = FALSE)) {
      a <- incidence[, pick, drop = FALSE]
      if (qr(a)$rank < size) next
      flow <- qr.coef(qr(a), masses)
      if (any(flow < -1e-9) || max(abs(a %*% flow - masses)) > 1e-9) next
      best <- min(best, sum(flow * cost[cells[pick]]))
    }
  }
  best
}

# Integer masses with equal totals.
balanced_masses <- function(n, m, most = 6) {
  supply <- sample(0:most, n, TRUE)
  demand <- sample(0:most, m, TRUE)
  gap <- sum(supply) - sum(demand)
  if (gap > 0) demand[1] <- demand[1] + gap else supply[1] <- supply[1] - gap
  list(supply = supply, demand = demand)
}

# The plan moves what the masses say: each row at most its supply (exactly,
# unless partial), each column likewise, every flow positive.
expect_plan_moves <- function(plan, supply, demand, partial = FALSE) {
  x <- as.matrix(plan)
  expect_true(all(plan$mass > 0))
  if (partial) {
    expect_true(all(rowSums(x) <= supply + 1e-9) && all(colSums(x) <= demand + 1e-9))
    expect_equal(sum(x), min(sum(supply), sum(demand)))
  } else {
    expect_equal(rowSums(x), supply, ignore_attr = TRUE)
    expect_equal(colSums(x), demand, ignore_attr = TRUE)
  }
}

test_that("tiny problems reach the best vertex: integer, real, forbidden, partial", {
  set.seed(1)
  for (trial in 1:60) {
    n <- sample(1:3, 1)
    m <- sample(1:3, 1)
    integers <- trial %% 2 == 0
    cost <- matrix(if (integers) sample(0:9, n * m, TRUE) else runif(n * m), n)
    if (trial %% 3 == 0) cost[sample(n * m, 1)] <- Inf
    partial <- trial %% 4 == 0
    if (partial) {
      supply <- sample(0:5, n, TRUE)
      demand <- sample(0:5, m, TRUE)
    } else {
      masses <- balanced_masses(n, m)
      supply <- masses$supply
      demand <- masses$demand
      if (!integers) {
        supply <- supply / 7
        demand <- demand / 7
      }
    }
    best <- brute_transport(cost, supply, demand, partial)
    if (is.infinite(best)) {
      expect_error(solve_transport(cost, supply, demand, partial = partial),
                   class = "quorvel_infeasible")
      next
    }
    plan <- solve_transport(cost, supply, demand, partial = partial, duals = TRUE)
    expect_equal(attr(plan, "total"), best, tolerance = 1e-9)
    expect_plan_moves(plan, supply, demand, partial)
  }
})

test_that("the duals prove the plan optimal", {
  set.seed(2)
  for (maximum in c(FALSE, TRUE)) {
    cost <- matrix(sample(0:20, 40 * 30, TRUE), 40)
    cost[sample(length(cost), 100)] <- if (maximum) -Inf else Inf
    masses <- balanced_masses(40, 30, 9)
    plan <- solve_transport(cost, masses$supply, masses$demand, maximum = maximum, duals = TRUE)
    duals <- attr(plan, "duals")
    slack <- cost - outer(duals$u, duals$v, "+")
    if (maximum) slack <- -slack
    expect_true(all(slack[is.finite(cost)] >= 0))
    expect_identical(slack[cbind(plan$from, plan$to)], rep(0, length(plan$mass)))
    expect_equal(sum(duals$u * masses$supply) + sum(duals$v * masses$demand), attr(plan, "total"))
  }
})

test_that("unit masses give the assignment solver's total, through the simplex too", {
  set.seed(3)
  for (n in c(5, 60, 200)) {
    cost <- matrix(runif(n * n), n)
    best <- attr(solve_assignment(cost), "cost")
    ones <- rep(1, n)
    expect_equal(attr(solve_transport(cost, ones, ones), "total"), best)
    # Duals need the simplex, which then meets a degenerate problem.
    expect_equal(attr(solve_transport(cost, ones, ones, duals = TRUE), "total"), best)
    expect_equal(attr(solve_transport(cost, ones * 3, ones * 3), "total"), 3 * best)
  }
  # A partial plan of unit masses on a rectangle is a rectangular assignment.
  cost <- matrix(runif(12 * 30), 12)
  plan <- solve_transport(cost, rep(1, 12), rep(1, 30), partial = TRUE)
  expect_equal(attr(plan, "total"), attr(solve_assignment(cost), "cost"))
  expect_equal(attr(solve_transport(t(cost), rep(1, 30), rep(1, 12), partial = TRUE), "total"),
               attr(plan, "total"))
})

test_that("integer masses give an integral plan; larger problems match the shortlist-free solve", {
  set.seed(4)
  n <- 300
  x <- matrix(runif(2 * n), n)
  y <- matrix(runif(2 * n), n)
  cost <- sqrt(outer(x[, 1], y[, 1], "-")^2 + outer(x[, 2], y[, 2], "-")^2)
  masses <- balanced_masses(n, n, 50)
  plan <- solve_transport(cost, masses$supply, masses$demand, duals = TRUE)
  expect_identical(plan$mass, round(plan$mass))
  expect_plan_moves(plan, masses$supply, masses$demand)
  # Every pair stored in a sparse matrix: the simplex over all of them.
  skip_if_not_installed("Matrix")
  full <- Matrix::Matrix(cost, sparse = TRUE)
  expect_equal(attr(solve_transport(full, masses$supply, masses$demand), "total"),
               attr(plan, "total"))
  slack <- cost - outer(attr(plan, "duals")$u, attr(plan, "duals")$v, "+")
  expect_gt(min(slack), -1e-9)
})

test_that("sparse input allows only its stored pairs, and refuses patterns without a plan", {
  skip_if_not_installed("Matrix")
  set.seed(5)
  for (trial in 1:20) {
    n <- sample(2:3, 1)
    m <- sample(2:3, 1)
    dense <- matrix(sample(1:9, n * m, TRUE), n)
    dense[runif(n * m) < 0.4] <- Inf
    s <- Matrix::sparseMatrix(i = row(dense)[is.finite(dense)], j = col(dense)[is.finite(dense)],
                              x = dense[is.finite(dense)], dims = dim(dense))
    masses <- balanced_masses(n, m, 4)
    best <- brute_transport(dense, masses$supply, masses$demand)
    if (is.infinite(best)) {
      expect_error(solve_transport(s, masses$supply, masses$demand), class = "quorvel_infeasible")
    } else {
      expect_equal(attr(solve_transport(s, masses$supply, masses$demand), "total"), best)
    }
  }
  # Two columns reached from one row only, which cannot serve both.
  s <- Matrix::sparseMatrix(i = c(1, 1, 2), j = c(1, 2, 3), x = c(1, 1, 1), dims = c(2, 3))
  expect_error(solve_transport(s, c(2, 2), c(2, 1, 1)), class = "quorvel_infeasible")
  expect_error(solve_transport(s, c(3, 1), c(2, 1, 1)), NA)
  # Triplets, compressed rows and patterns are read as well.
  expect_equal(attr(solve_transport(methods::as(s, "TsparseMatrix"), c(3, 1), c(2, 1, 1)), "total"), 4)
  expect_equal(attr(solve_transport(methods::as(s, "RsparseMatrix"), c(3, 1), c(2, 1, 1)), "total"), 4)
})

test_that("partial plans move the smaller total; unequal totals are refused otherwise", {
  cost <- matrix(c(1, 5, 4, 2, 3, 9), 2)
  expect_error(solve_transport(cost, c(5, 5), c(2, 2, 2)), class = "quorvel_unbalanced")
  plan <- solve_transport(cost, c(5, 5), c(2, 2, 2), partial = TRUE, duals = TRUE)
  expect_equal(attr(plan, "total"), brute_transport(cost, c(5, 5), c(2, 2, 2), TRUE))
  expect_plan_moves(plan, c(5, 5), c(2, 2, 2), partial = TRUE)
  # A row left with mass has dual 0; others at most 0.
  u <- attr(plan, "duals")$u
  expect_true(all(u <= 0))
  plan <- solve_transport(cost, c(1, 1), c(2, 2, 2), partial = TRUE)
  expect_equal(attr(plan, "total"), 1 + 2)
  # Normalised weights that round differently are equal totals.
  w <- runif(7)
  expect_error(solve_transport(matrix(1, 7, 3), w / sum(w), rep(1 / 3, 3)), NA)
})

test_that("bad masses and costs are refused with classed errors", {
  cost <- matrix(1, 2, 3)
  cases <- list(
    list(c(-1, 4), c(1, 1, 1), "quorvel_invalid_mass"),
    list(c(NA, 3), c(1, 1, 1), "quorvel_invalid_mass"),
    list(c(1, Inf), c(1, 1, 1), "quorvel_invalid_mass"),
    list(c(1, 2, 0), c(1, 1, 1), "quorvel_invalid_mass"),
    list(c(1, 2), c(1, 1), "quorvel_invalid_mass"),
    list(c("1", "2"), c(1, 1, 1), "quorvel_invalid_mass"),
    list(c(1, 2), c(1, 1, 2), "quorvel_unbalanced")
  )
  for (case in cases) {
    expect_error(solve_transport(cost, case[[1]], case[[2]]), class = case[[3]])
  }
  expect_error(solve_transport(matrix(c(1, NA), 1), 1, c(0.5, 0.5)), class = "quorvel_invalid_cost")
  expect_error(solve_transport(matrix(c(1, -Inf), 1), 1, c(0.5, 0.5)), class = "quorvel_invalid_cost")
  expect_error(solve_transport(matrix(Inf, 2, 2), c(1, 1), c(1, 1), duals = TRUE),
               class = "quorvel_infeasible")
  expect_error(solve_transport(cost, c(1, 2)), class = "quorvel_missing_argument")
  expect_error(solve_transport(cost, c(1, 2), c(1, 1, 1), threds = 2),
               class = "quorvel_unknown_argument")
  err <- tryCatch(solve_transport(cost, c(1, 2), c(1, 1)), error = identity)
  expect_identical(deparse(conditionCall(err)), "solve_transport(cost, c(1, 2), c(1, 1))")
})

test_that("the plan prints, converts and keeps names; a dist is its matrix", {
  cost <- matrix(c(4, 1, 3, 2), 2, dimnames = list(c("a", "b"), c("x", "y")))
  plan <- solve_transport(cost, c(a = 3, b = 1), c(2, 2))
  expect_s3_class(plan, "quorvel_transport")
  expect_identical(as.matrix(plan), matrix(c(1, 1, 2, 0), 2, dimnames = dimnames(cost)))
  expect_identical(as.data.frame(plan),
                   data.frame(from = c("a", "a", "b"), to = c("x", "y", "x"),
                              mass = c(1, 2, 1), cost = c(4, 3, 1)))
  expect_output(print(plan), "total cost 11")
  d <- dist(matrix(c(0, 1, 3, 7), 4))
  expect_equal(attr(solve_transport(d, c(1, 1, 0, 0), c(0, 0, 1, 1)), "total"), 9)
})

test_that("batches give what each problem gives alone, and name the one that fails", {
  set.seed(6)
  problems <- replicate(12, matrix(sample(0:9, 8 * 6, TRUE), 8), simplify = FALSE)
  masses <- replicate(12, balanced_masses(8, 6), simplify = FALSE)
  supply <- lapply(masses, `[[`, "supply")
  demand <- lapply(masses, `[[`, "demand")
  plans <- solve_transport(problems, supply, demand, duals = TRUE, threads = 2)
  alone <- lapply(1:12, function(k) solve_transport(problems[[k]], supply[[k]], demand[[k]],
                                                    duals = TRUE))
  expect_identical(plans, alone)
  problems[[5]][] <- Inf
  err <- expect_error(solve_transport(problems, supply, demand, threads = 2),
                      class = "quorvel_infeasible")
  expect_match(conditionMessage(err), "cost[[5]]", fixed = TRUE)
  expect_identical(err$problem, 5L)
  expect_error(solve_transport(problems, supply[-1], demand), class = "quorvel_invalid_mass")
})

# The quantile functions' L^p distance, by the breakpoints of both
# cumulative weights.
line_reference <- function(x, y, p, wx = rep(1, length(x)), wy = rep(1, length(y))) {
  ox <- order(x)
  oy <- order(y)
  fx <- cumsum(wx[ox]) / sum(wx)
  fy <- cumsum(wy[oy]) / sum(wy)
  breaks <- sort(unique(c(0, fx, fy)))
  mid <- (head(breaks, -1) + tail(breaks, -1)) / 2
  qx <- x[ox][pmin(findInterval(mid, fx) + 1, length(x))]
  qy <- y[oy][pmin(findInterval(mid, fy) + 1, length(y))]
  sum(diff(breaks) * abs(qx - qy)^p)^(1 / p)
}

test_that("on the line the distance is the quantile formula, and the solver's", {
  set.seed(7)
  x <- c(rnorm(500), -0, 0, rep(2, 5))
  y <- rexp(300) - 1
  for (p in c(1, 2, 3.5)) {
    expect_equal(wasserstein_distance(x, y, p), line_reference(x, y, p))
    wx <- runif(length(x))
    wy <- rpois(length(y), 2)
    expect_equal(wasserstein_distance(x, y, p, wx, wy), line_reference(x, y, p, wx, wy))
  }
  expect_equal(wasserstein_distance(x[1:300], y, 2), sqrt(mean((sort(x[1:300]) - sort(y))^2)))
  # The same samples as points in one dimension go through the solvers.
  small_x <- x[1:40]
  small_y <- y[1:25]
  for (p in c(1, 2)) {
    expect_equal(wasserstein_distance(matrix(small_x), matrix(small_y), p),
                 wasserstein_distance(small_x, small_y, p))
  }
  expect_equal(wasserstein_distance(matrix(small_x), matrix(y[1:40])),
               wasserstein_distance(small_x, y[1:40]))
  expect_equal(wasserstein_distance(matrix(small_x), matrix(small_y), 1, 1:40, 25:1),
               wasserstein_distance(small_x, small_y, 1, 1:40, 25:1))
})

test_that("point sets: the distance of a shifted cloud, and refusals", {
  set.seed(8)
  x <- matrix(runif(60), 30)
  expect_equal(wasserstein_distance(x, x + 0.25, p = 2), sqrt(2 * 0.25^2))
  expect_equal(wasserstein_distance(x, x), 0)
  expect_error(wasserstein_distance(x, 1:3), class = "quorvel_invalid_argument")
  expect_error(wasserstein_distance(1:3, 1:3, p = 0.5), class = "quorvel_invalid_argument")
  expect_error(wasserstein_distance(c(1, NA), 1:3), class = "quorvel_invalid_argument")
  expect_error(wasserstein_distance(1:3, 1:3, x_weights = c(1, -1, 1)),
               class = "quorvel_invalid_mass")
  expect_error(wasserstein_distance(1:3, 1:3, y_weights = c(0, 0, 0)),
               class = "quorvel_invalid_mass")
})

test_that("Ctrl-C stops a long transport batch, caught by tryCatch()", {
  skip_on_os("windows")
  res <- interrupt_child(
    c("set.seed(1)", "cost <- matrix(runif(1500^2), 1500)",
      "problems <- rep(list(cost), 200)", "masses <- rep(list(rep(1, 1500)), 200)"),
    "solve_transport(problems, masses, masses, duals = TRUE, threads = 2)"
  )
  report <- paste(res$output, collapse = "\n")
  expect_identical(res$status, 0L, label = report)
  expect_false(is.na(res$latency), label = report)
  expect_identical(res$after, 55)
})
