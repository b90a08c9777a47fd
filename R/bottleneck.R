# Bottleneck assignment: the assignment whose largest cost is least
# (src/assignment/bottleneck.cpp), and on request the cheapest of those.

bottleneck_assignment <- function(cost, maximum = FALSE, then_total = FALSE, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(cost)) missing_argument("cost")
  call <- sys.call()
  maximum <- flag_arg(maximum, "maximum", call)
  then_total <- flag_arg(then_total, "then_total", call)
  sparse <- is_sparse_Matrix(cost)
  if (sparse) {
    cost <- by_columns(cost, call)
    res <- .Call("R_qv_bottleneck_sparse", cost@p, cost@i, cost@x, cost@Dim, maximum,
                 PACKAGE = "quorvel")
    dims <- cost@Dim
  } else {
    x <- cost_matrix_arg(cost, call)
    if (!is.double(x)) storage.mode(x) <- "double"
    res <- .Call("R_qv_bottleneck_dense", x, maximum, PACKAGE = "quorvel")
    dims <- dim(x)
  }
  if (is.double(res)) {
    refuse_bottleneck(res, anyNA(if (sparse) cost@x else x), dims, sparse, maximum, call)
  }
  value <- res[[2L]]
  a <- if (then_total) {
    within_bottleneck(if (sparse) cost else x, value, maximum, call)
  } else {
    names <- if (sparse) cost@Dimnames else dimnames(x)
    new_assignment(res[[1L]], res[[3L]], names[[1L]], names[[2L]])
  }
  attr(a, "bottleneck") <- value
  a
}

# The cheapest assignment that uses no pair beyond the bottleneck `value`:
# the pairs past it forbidden, then the usual solve.
within_bottleneck <- function(cost, value, maximum, call) {
  beyond <- if (maximum) -Inf else Inf
  if (is_sparse_Matrix(cost)) {
    cost <- methods::as(general_sparse(cost, call), "dMatrix")
    cost@x[if (maximum) cost@x < value else cost@x > value] <- beyond
  } else {
    cost[if (maximum) cost < value else cost > value] <- beyond
  }
  solve_assignment(cost, maximum = maximum)
}

# A sparse matrix as a general one by compressed columns of doubles, each
# pair once (repeated triplets summed as Matrix sums them).
by_columns <- function(cost, call) {
  cost <- general_sparse(cost, call)
  if (!methods::is(cost, "CsparseMatrix")) cost <- methods::as(cost, "CsparseMatrix")
  if (!methods::is(cost, "dMatrix")) cost <- methods::as(cost, "dMatrix")
  cost
}

refuse_bottleneck <- function(res, has_na, dims, sparse, maximum, call) {
  if (res[[1L]] == -1) {
    quorvel_error(invalid_cost_message(has_na, maximum), "quorvel_invalid_cost",
                  call = call)
  }
  forbidden <- if (maximum) "-Inf" else "Inf"
  pairs <- if (sparse) sprintf("uses only its stored pairs (and no %s)", forbidden) else
    sprintf("avoids every forbidden (%s) pair", forbidden)
  infeasible_error(pairs, res[[2L]], dims, call)
}
