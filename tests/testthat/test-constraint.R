# Constrained listings: the pruned search must list exactly the columns that
# filtering the whole listing in base R keeps, in the same order.

# The columns of `full` whose value under `fun` passes `keep`.
filtered <- function(full, fun, keep) {
  full[, vapply(seq_len(ncol(full)), function(j) keep(fun(full[, j])), logical(1)),
       drop = FALSE]
}

passes <- function(compare, limit) {
  function(v) {
    all(vapply(seq_along(compare), function(i) isTRUE(do.call(compare[[i]], list(v, limit[[i]]))),
               logical(1)))
  }
}

listing <- function(what, ...) {
  if (what == "combinations") combinations(...) else permutations(...)
}

plain <- function(x) {
  attributes(x) <- list(dim = dim(x))
  x
}

# Items with ties, negatives, zeros and doubles; every family.
cases <- list(
  list(items = c(1, 2, 3, 4, 5, 6, 7), k = 3),
  list(items = c(-3, -1, 0, 0, 2, 2, 5), k = 3),
  list(items = c(4, -2, 0, 7, -2, 1), k = 3),           # unsorted
  list(items = c(0.1, 0.2, 0.3, 0.7, 1.1, 1.3), k = 3),
  list(items = c(2, 0.5, 3, 1.5), k = 2, freq = c(2, 1, 3, 2)),
  list(items = c(-1, 0, 2, 3), k = 3, replace = TRUE)
)
compares <- list("<", "<=", ">", ">=", "==", c(">=", "<"), c("<=", ">"))
funs <- c("sum", "prod", "mean", "min", "max")

test_that("each function and comparison lists what filtering keeps, in order", {
  for (case in cases) for (what in c("combinations", "permutations")) for (fun in funs) {
    base <- list(what, items = case$items, k = case$k, order = "lexicographic")
    if (!is.null(case$freq)) base$freq <- case$freq
    if (isTRUE(case$replace)) base$replace <- TRUE
    full <- do.call(listing, base)
    values <- apply(full, 2, match.fun(fun))
    for (compare in compares) {
      # Limits at values that occur, so ties with the limit are met.
      limit <- sort(unique(values))[ceiling(length(unique(values)) * c(0.3, 0.7))]
      if (length(compare) == 1L) limit <- limit[[2L]]
      if (identical(compare, c("<=", ">"))) limit <- rev(limit)
      got <- do.call(listing, c(base, list(constraint = fun, compare = compare, limit = limit,
                                           values = TRUE)))
      want <- filtered(full, match.fun(fun), passes(compare, limit))
      label <- paste(what, fun, paste(compare, collapse = " "), toString(case$items))
      expect_identical(plain(got), plain(want), label = label)
      expect_identical(attr(got, "values"), as.double(apply(want, 2, match.fun(fun))),
                       label = label)
      count <- if (what == "combinations") count_combinations else count_permutations
      args <- c(base[-1L], list(constraint = fun, compare = compare, limit = limit))
      args$order <- NULL
      expect_identical(do.call(count, args), as.double(ncol(want)), label = label)
    }
  }
})

test_that("doubles near the limit pass as R computes their sum, and == takes a tolerance", {
  items <- c(0.1, 0.2, 0.3, 0.6, 0.7, 0.9)
  full <- combinations(items, 3, order = "lexicographic")
  sums <- colSums(full)
  for (limit in c(1, 1.2, 0.6)) {
    expect_identical(plain(combinations(items, 3, order = "lexicographic", constraint = "sum",
                                        compare = "<=", limit = limit)),
                     full[, sums <= limit, drop = FALSE])
  }
  # Within the default tolerance of a limit just off 1, not within none.
  limit <- 1 + 1e-12
  exact <- combinations(items, 3, order = "lexicographic", constraint = "sum", compare = "==",
                        limit = limit, tolerance = 0)
  near <- combinations(items, 3, order = "lexicographic", constraint = "sum", compare = "==",
                       limit = limit)
  expect_identical(plain(exact), full[, sums == limit, drop = FALSE])
  expect_identical(plain(near),
                   full[, abs(sums - limit) <= sqrt(.Machine$double.eps), drop = FALSE])
  expect_gt(ncol(near), ncol(exact))
})

test_that("a larger search equals filtering: a subset sum over 30 items", {
  full <- combinations(30, 4, order = "lexicographic")
  want <- full[, colSums(full) == 50]
  got <- combinations(30, 4, order = "lexicographic", constraint = "sum", compare = "==",
                      limit = 50)
  expect_identical(got, want)
  expect_identical(count_combinations(30, 4, constraint = "sum", compare = "==", limit = 50),
                   as.double(ncol(want)))
})

test_that("the library's order, rows, slices and threads give the same columns", {
  full <- combinations(12, 4, replace = TRUE, order = "library")
  want <- full[, colSums(full) <= 20]
  args <- list(12, 4, replace = TRUE, order = "library", constraint = "sum", compare = "<=",
               limit = 20)
  expect_identical(do.call(combinations, args), want)
  expect_identical(do.call(combinations, c(args, layout = "rows")), t(want))
  for (threads in 1:2) {
    expect_identical(do.call(combinations, c(args, threads = threads)), want)
    expect_identical(do.call(combinations, c(args, from = 7, to = 300, threads = threads)),
                     want[, 7:300])
  }
  expect_identical(do.call(combinations, c(args, from = ncol(want))), want[, ncol(want), drop = FALSE])
  perms <- permutations(7, 4, order = "lexicographic")
  expect_identical(permutations(7, 4, order = "lexicographic", constraint = "max",
                                compare = "<", limit = 6, threads = 2),
                   perms[, apply(perms, 2, max) < 6])
})

test_that("items give the values; a product of signed items is filtered in compiled code", {
  items <- c(-2, 3, -1, 4, 0.5)
  full <- combinations(items, 3, order = "lexicographic")
  got <- combinations(items, 3, order = "lexicographic", constraint = "prod", compare = ">",
                      limit = 1)
  expect_identical(plain(got), full[, apply(full, 2, prod) > 1])
  expect_error(combinations(letters[1:6], 2, constraint = "sum", compare = "<", limit = 3),
               class = "quorvel_invalid_constraint")
})

test_that("columns of no rows, no passing column, and exact counts", {
  expect_identical(dim(combinations(5, 0, constraint = "sum", compare = "==", limit = 0)),
                   c(0L, 1L))
  expect_identical(dim(combinations(5, 0, constraint = "sum", compare = ">", limit = 0)),
                   c(0L, 0L))
  expect_identical(dim(combinations(5, 3, constraint = "sum", compare = ">", limit = 100)),
                   c(3L, 0L))
  skip_if_not_installed("gmp")
  expect_identical(as.character(count_combinations(40, 5, constraint = "sum", compare = "<=",
                                                   limit = 60, exact = TRUE)),
                   format(count_combinations(40, 5, constraint = "sum", compare = "<=",
                                             limit = 60)))
})

test_that("the chunked apply works through the constrained listing", {
  full <- combinations(20, 5, order = "lexicographic")
  want <- full[, colSums(full) <= 30]
  got <- combinations_apply(20, 5, function(b) b, order = "lexicographic", chunk = 50,
                            combine = cbind, constraint = "sum", compare = "<=", limit = 30)
  expect_identical(got, want)
  skip_if_not_installed("future.apply")
  old <- future::plan(future::multisession, workers = 2)
  on.exit(future::plan(old))
  expect_identical(
    combinations_apply(20, 5, function(b) ncol(b), order = "lexicographic", chunk = 50,
                       combine = `+`, constraint = "sum", compare = "<=", limit = 30),
    ncol(want))
})

test_that("bad constraints are refused with classed errors", {
  bad <- list(
    list(constraint = "median", compare = "<", limit = 3),
    list(constraint = "sum", compare = "<"),
    list(constraint = "sum", compare = "!=", limit = 3),
    list(constraint = "sum", compare = c(">", "<"), limit = c(5, 2)),
    list(constraint = "sum", compare = c(">=", "<"), limit = c(4, 4)),
    list(constraint = "sum", compare = c("<", "<="), limit = c(1, 2)),
    list(constraint = "sum", compare = "==", limit = 3, tolerance = -1),
    list(constraint = "sum", compare = "<", limit = NA),
    list(compare = "<", limit = 3)
  )
  for (b in bad) {
    expect_error(do.call(combinations, c(list(6, 3), b)), class = "quorvel_invalid_argument")
    expect_error(do.call(count_combinations, c(list(6, 3), b)), class = "quorvel_invalid_argument")
  }
  expect_error(combinations(6, 3, constraint = "sum", compare = "<", limit = 9, index = 1),
               class = "quorvel_invalid_argument")
  expect_error(combinations(6, 3, constraint = "sum", compare = "<", limit = 9, from = 30),
               class = "quorvel_invalid_argument")
  expect_error(permutations(6, 3, order = "library", constraint = "sum", compare = "<",
                            limit = 9), class = "quorvel_invalid_argument")
})

test_that("a listing large enough to be shared out is the same on two threads", {
  # 1.25 million elements: the fill takes both threads.
  args <- list(40, 6, constraint = "sum", compare = "<=", limit = 80)
  one <- do.call(combinations, args)
  expect_identical(ncol(one), 208911L)
  expect_identical(do.call(combinations, c(args, threads = 2)), one)
  expect_identical(do.call(combinations, c(args, threads = 2, layout = "rows")), t(one))
  expect_identical(do.call(combinations, c(args, threads = 2, from = 1e5, to = 2e5)),
                   one[, 1e5:2e5])
  perms <- permutations(9, 6, constraint = "max", compare = "<", limit = 9, threads = 2)
  expect_identical(perms, permutations(8, 6))
})
