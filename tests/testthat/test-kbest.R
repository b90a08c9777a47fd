# best_assignments(): the k best assignments against all of them, listed.

# Every assignment of `cost` that avoids its forbidden pairs, one per column
# (each row's column, NA for a row left over), in the order promised: by
# total (descending with `maximum`), equal totals lexicographically.
listed <- function(cost, maximum = FALSE) {
  tall <- nrow(cost) > ncol(cost)
  wide <- if (tall) t(cost) else cost
  maps <- all_assignments(nrow(wide), ncol(wide)) # one per row
  count <- nrow(maps)
  totals <- rowSums(matrix(wide[cbind(rep(seq_len(nrow(wide)), each = count), as.vector(maps))],
                           count))
  columns <- if (tall) {
    col <- matrix(NA_integer_, nrow(cost), count)
    col[cbind(as.vector(maps), rep(seq_len(count), ncol(maps)))] <- rep(seq_len(ncol(maps)),
                                                                       each = count)
    col
  } else {
    t(maps)
  }
  storage.mode(columns) <- "integer"
  keep <- is.finite(totals)
  columns <- columns[, keep, drop = FALSE]
  totals <- totals[keep]
  o <- do.call(order, c(list(if (maximum) -totals else totals),
                        lapply(seq_len(nrow(columns)), function(i) columns[i, ])))
  list(columns = columns[, o, drop = FALSE], totals = totals[o])
}

plain <- function(a) {
  out <- unclass(a)
  attributes(out) <- list(dim = dim(a))
  out
}

# What is wrong with best_assignments(cost, k, maximum), or NULL: it must
# give the first k of the listing `want`, except that of the assignments
# tying for the last place any may come, each once, still in lexicographic
# order.  (One verdict per case keeps thousands of cases quick.)
k_best_fault <- function(cost, want, k, maximum) {
  if (length(want$totals) == 0) {
    e <- tryCatch(best_assignments(cost, k, maximum = maximum), error = identity)
    return(if (!inherits(e, "quorvel_infeasible")) "not refused as infeasible")
  }
  got <- best_assignments(cost, k, maximum = maximum)
  s <- min(k, length(want$totals))
  if (!identical(dim(got), as.integer(c(nrow(cost), s)))) return("wrong number of solutions")
  if (!isTRUE(all.equal(attr(got, "cost"), want$totals[seq_len(s)], tolerance = 1e-14))) {
    return("wrong totals")
  }
  first <- want$columns[, seq_len(s), drop = FALSE]
  settled <- want$totals[seq_len(s)] != want$totals[s]
  if (!identical(plain(got)[, settled, drop = FALSE], first[, settled, drop = FALSE])) {
    return("wrong assignments before the last tie")
  }
  key <- function(m) do.call(paste, lapply(seq_len(nrow(m)), function(i) m[i, ]))
  tied <- key(plain(got)[, !settled, drop = FALSE])
  candidates <- key(want$columns[, want$totals == want$totals[s], drop = FALSE])
  if (!all(tied %in% candidates) || anyDuplicated(tied) ||
      !identical(tied, candidates[sort(match(tied, candidates))])) {
    return("wrong assignments in the last tie")
  }
  NULL
}

test_that("the k best are the first k of all assignments, in every shape", {
  set.seed(17)
  sizes <- list(c(1, 1), c(1, 5), c(5, 1), c(3, 3), c(4, 4), c(6, 6), c(7, 7), c(2, 7),
                c(7, 2), c(3, 6), c(6, 3), c(4, 7), c(7, 5))
  kinds <- list(
    doubles = function(n) runif(n),
    ties = function(n) sample(0:2, n, replace = TRUE),
    forbidden = function(n) ifelse(runif(n) < 0.35, Inf, sample(0:5, n, replace = TRUE)),
    constant = function(n) rep(1, n)
  )
  faults <- character()
  for (size in sizes) for (kind in names(kinds)) for (maximum in c(FALSE, TRUE)) {
    cost <- matrix(kinds[[kind]](prod(size)), size[1])
    if (maximum) cost <- -cost
    want <- listed(cost, maximum)
    for (k in c(1, 4, 30, 6000)) {
      fault <- k_best_fault(cost, want, k, maximum)
      if (!is.null(fault)) {
        faults <- c(faults, sprintf("%s %d x %d, k = %d%s: %s", kind, size[1], size[2], k,
                                    if (maximum) ", maximum" else "", fault))
      }
    }
  }
  expect_identical(faults, character())
})

test_that("the best of them is solve_assignment()'s total, larger matrices included", {
  set.seed(5)
  for (size in list(c(30, 30), c(20, 45), c(45, 20))) for (maximum in c(FALSE, TRUE)) {
    cost <- matrix(sample(0:20, prod(size), replace = TRUE), size[1])
    cost[sample(length(cost), 50)] <- if (maximum) -Inf else Inf
    got <- best_assignments(cost, 200, maximum = maximum)
    totals <- attr(got, "cost")
    expect_identical(totals[1], attr(solve_assignment(cost, maximum), "cost"))
    expect_false(is.unsorted(if (maximum) -totals else totals))
    expect_false(anyDuplicated(t(plain(got))) > 0)
    expect_true(all(is.finite(attr(got, "pair_cost")[!is.na(got)])))
  }
})

test_that("the result is an assignment matrix with names, costs and a data frame", {
  cost <- matrix(c(1, 2, 3, 2, 4, 6, 3, 6, 9), 3, dimnames = list(c("a", "b", "c"), c("x", "y", "z")))
  got <- best_assignments(cost, 3)
  expect_s3_class(got, "quorvel_assignment")
  expect_identical(dimnames(got), list(c("a", "b", "c"), NULL))
  expect_identical(attr(got, "col_names"), c("x", "y", "z"))
  expect_identical(attr(got, "cost"), colSums(attr(got, "pair_cost")))
  expect_identical(attr(got, "cost"), c(10, 11, 11))
  expect_identical(plain(got)[, 1], 3:1)
  frame <- as.data.frame(got)
  expect_identical(names(frame), c("solution", "row", "col", "cost"))
  expect_identical(nrow(frame), 9L)
  expect_output(print(got), "[2] a => y, b => z, c => x", fixed = TRUE)
})

test_that("no assignment wanted, or none to make, or only the empty one", {
  expect_identical(dim(best_assignments(diag(3), 0)), c(3L, 0L))
  expect_identical(attr(best_assignments(diag(3), 0), "cost"), numeric(0))
  for (cost in list(matrix(0, 0, 4), matrix(0, 4, 0), matrix(0, 0, 0))) {
    got <- best_assignments(cost, 5)
    expect_identical(dim(got), c(nrow(cost), 1L))
    expect_true(all(is.na(got)))
    expect_identical(attr(got, "cost"), 0)
  }
  expect_identical(ncol(best_assignments(matrix(1:6, 2), 1e9)), 6L)
})

test_that("best_assignments() refuses what it cannot solve, by class, in the user's call", {
  refused <- list(
    quorvel_infeasible = quote(best_assignments(rbind(c(Inf, 1), c(Inf, 2)), 2)),
    quorvel_infeasible = quote(best_assignments(matrix(-Inf, 2, 2), 2, maximum = TRUE)),
    quorvel_invalid_cost = quote(best_assignments(matrix(NA_real_, 2, 2), 2)),
    quorvel_invalid_cost = quote(best_assignments(matrix(Inf, 1, 1), 1, maximum = TRUE)),
    quorvel_invalid_cost = quote(best_assignments(matrix(c(-1.7e308, 1.7e308), 1), 1)),
    quorvel_invalid_cost = quote(best_assignments(letters, 1)),
    quorvel_invalid_argument = quote(best_assignments(diag(2), -1)),
    quorvel_invalid_argument = quote(best_assignments(diag(2), 1.5)),
    quorvel_invalid_argument = quote(best_assignments(diag(2), 2, maximum = NA)),
    quorvel_invalid_argument = quote(best_assignments(diag(100), 2^40))
  )
  for (i in seq_along(refused)) {
    e <- tryCatch(eval(refused[[i]]), error = identity)
    expect_s3_class(e, names(refused)[i])
    expect_identical(conditionCall(e), refused[[i]])
  }
})

test_that("short of memory, best_assignments() refuses by class and keeps nothing", {
  skip_on_os(c("windows", "mac", "solaris"))
  # Two million solutions of a 100 x 100 matrix need about 4 GB of scratch.
  res <- short_of_memory("x <- matrix(runif(100^2), 100)", "best_assignments(x, 2e6)", 1600000)
  expect_identical(res$class, "quorvel_out_of_memory", label = res$output)
  expect_lt(res$kept, 20000)
})

test_that("Ctrl-C stops a long best_assignments() promptly and R carries on", {
  skip_on_os("windows")
  res <- interrupt_child("set.seed(1); x <- matrix(runif(300^2), 300)",
                         "best_assignments(x, 20000)")
  expect_false(is.na(res$latency), label = paste(res$output, collapse = "\n"))
  expect_lt(res$latency, 1)
  expect_identical(res$after, 55)
})

test_that("sparse input and unmatched give what the dense matrix they stand for gives", {
  skip_if_not_installed("Matrix")
  for (seed in 1:30) {
    set.seed(seed)
    x <- random_costs(4, 0:6, 0.25)
    nr <- nrow(x)
    nc <- ncol(x)
    s <- finite_sparse(x)
    dense <- tryCatch(best_assignments(x, 5), quorvel_infeasible = function(e) NULL)
    if (!is.null(dense)) expect_identical(best_assignments(s, 5), dense)
    # unmatched = price: the dense problem with a private column per row.
    price <- sample(0:6, 1)
    private <- matrix(Inf, nr, nr)
    diag(private) <- price
    padded <- best_assignments(cbind(x, private), 6)
    got <- best_assignments(s, 6, unmatched = price)
    expect_identical(attr(got, "cost"), attr(padded, "cost"), label = sprintf("seed %d", seed))
    expect_identical(attr(got, "pair_cost"), attr(padded, "pair_cost"))
    wide <- unclass(padded)
    wide[!is.na(wide) & wide > nc] <- NA
    expect_identical(unclass(got)[, ], wide[, ])
    expect_identical(best_assignments(x, 6, unmatched = price), got)
  }
  expect_error(best_assignments(diag(2), 2, unmatched = NA), class = "quorvel_invalid_argument")
})

test_that("many solutions print as a head and a count; none as a header, with every column", {
  got <- best_assignments(matrix(0, 9, 9), 1e5)
  lines <- format(got)
  expect_identical(lines[[1]], "100,000 assignments of 9 rows, total 0")
  expect_identical(lines[[length(lines)]], sprintf("... and %s more assignments",
                                                   format(1e5 - length(grep("^\\[", lines)),
                                                          big.mark = ",")))
  expect_lte(length(lines), 27)
  frame <- as.data.frame(got)
  expect_identical(dim(frame), c(9e5L, 4L))
  expect_identical(frame$col[9 * 4 + 1:9], as.vector(got[, 5]))
  none <- best_assignments(matrix(1:6, 2, dimnames = list(c("a", "b"), NULL)), 0)
  expect_identical(format(none), "0 assignments of 2 rows")
  expect_identical(as.data.frame(none),
                   data.frame(solution = integer(0), row = character(0), col = integer(0),
                              cost = numeric(0)))
})
