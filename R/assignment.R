munkres <- function(cost, maximum = FALSE, threads = 1, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(cost)) missing_argument("cost")
  if (is.list(cost) || length(attr(cost, "dim")) == 3L) {
    return(solve_batch(cost, maximum, threads, "munkres", sys.call()))
  }
  if (!missing(threads)) threads_arg(threads)
  x <- cost_matrix_arg(cost)
  maximum <- flag_arg(maximum, "maximum")
  nr <- dim(x)[1L]
  nc <- dim(x)[2L]
  if (nr > nc) {
    row_of_col <- munkres_wide(t(x), nc, nr, maximum)
    if (is.null(row_of_col)) refuse_cost(x)
    assigned <- rep(NA_integer_, nr)
    assigned[row_of_col] <- seq_len(nc)
  } else {
    assigned <- munkres_wide(x, nr, nc, maximum)
    if (is.null(assigned)) refuse_cost(x)
  }
  assignment_from_matrix(assigned, x)
}

# The cost matrix of munkres() and solve_assignment(), unclassed by
# matrix_arg(); a "dist" object is the square matrix of its distances.
cost_matrix_arg <- function(cost, call = sys.call(-1)) {
  if (inherits(cost, "dist")) cost <- dist_matrix(cost, call)
  if (is_Matrix(cost)) cost <- dense_Matrix(cost, call)
  matrix_arg(cost, "cost", "quorvel_invalid_cost", logical = TRUE, call = call)
}

# The lower triangle by columns, as stats::dist() stores it, mirrored, with
# its labels as row and column names.
dist_matrix <- function(d, call) {
  size <- attr(d, "Size", exact = TRUE)
  d <- unclass(d)
  if (!is.numeric(d) || length(size) != 1L || !is.numeric(size) || is.na(size) ||
      size < 0 || length(d) != size * (size - 1) / 2) {
    quorvel_error("`cost` is not a valid \"dist\" object.", "quorvel_invalid_cost",
                  call = call)
  }
  m <- matrix(0, size, size)
  m[lower.tri(m)] <- d
  m <- m + t(m)
  labels <- attr(d, "Labels", exact = TRUE)
  if (length(labels) == size) dimnames(m) <- list(labels, labels)
  m
}

# The step machine on the costs of a matrix with nr <= nc: the column of each
# row, 1-based, or NULL when the costs cannot be solved.  The compiled code
# copies them (negated for a maximum) and checks them in the same pass.
munkres_wide <- function(x, nr, nc, maximum) {
  .Call("R_qv_munkres_assign", x, nr, nc, maximum, PACKAGE = "quorvel")
}

# Says what is wrong with the costs munkres() could not solve.
refuse_cost <- function(x) {
  message <- if (all(is.finite(x))) {
    "`cost` spans too wide a range: its largest and smallest values must differ by at most a quarter of the largest double."
  } else {
    "`cost` must be a numeric matrix without NA, NaN or infinite values."
  }
  quorvel_error(message, "quorvel_invalid_cost", call = sys.call(-1))
}

solve_assignment <- function(cost, maximum = FALSE, unmatched = NULL, threads = 1,
                             duals = FALSE, demand = NULL, capacity = NULL, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(cost)) missing_argument("cost")
  if (!missing(threads)) threads <- threads_arg(threads)
  # missing() costs less than is.null() or identical() on the small calls'
  # path.
  if ((!missing(demand) || !missing(capacity)) && !(is.null(demand) && is.null(capacity))) {
    return(solve_capacitated(cost, demand, capacity, maximum, unmatched, duals, sys.call()))
  }
  if (!missing(duals) && flag_arg(duals, "duals")) {
    return(solve_with_duals(cost, maximum, unmatched, sys.call()))
  }
  # Plain arguments are checked, solved and wrapped in one compiled step
  # (NULL: not plain), so that a small problem costs little more than its
  # solve; others are explained or unclassed here first.
  res <- .Call(R_qv_solve_assignment, cost, maximum, unmatched, NULL, threads)
  if (is.null(res)) {
    if (is_sparse_Matrix(cost)) {
      return(solve_sparse(cost, maximum, unmatched, sys.call(), threads = threads))
    }
    if (is.list(cost) || length(attr(cost, "dim")) == 3L) {
      return(solve_batch(cost, maximum, threads, "lsap", sys.call(), unmatched))
    }
    cost <- cost_matrix_arg(cost)
    maximum <- flag_arg(maximum, "maximum")
    unmatched <- unmatched_arg(unmatched)
    res <- .Call(R_qv_solve_assignment, cost, maximum, unmatched, NULL, threads)
  }
  if (is.double(res)) refuse_dense_cost(res, cost, maximum)
  res
}

# The classed error for the code the compiled face answered the plain
# matrix `x` with.
refuse_dense_cost <- function(code, x, maximum, call = sys.call(-1)) {
  forbidden <- if (maximum) "-Inf" else "Inf"
  switch(as.character(code),
    "-1" = quorvel_error(invalid_cost_message(anyNA(x), maximum), "quorvel_invalid_cost",
                         call = call),
    "-2" = quorvel_error(range_message, "quorvel_invalid_cost", call = call),
    "-3" = infeasible_error(sprintf("avoids every forbidden (%s) pair", forbidden),
      .Call("R_qv_assignable", x, nrow(x), ncol(x), maximum, PACKAGE = "quorvel"),
      dim(x), call),
    "-4" = quorvel_error(sprintf(
      "not enough memory to solve `cost`: its %d x %d costs need about %.0f MB of scratch.",
      nrow(x), ncol(x), 8 * length(x) / 2^20), "quorvel_out_of_memory", call = call)
  )
}

# Why solve_assignment() refused the costs it read: a missing value, or the
# infinity that would make a pair infinitely good.
invalid_cost_message <- function(has_na, maximum) {
  if (has_na) {
    "`cost` must be a numeric matrix without NA or NaN."
  } else if (maximum) {
    "`cost` holds +Inf, a pair worth infinitely much: with `maximum = TRUE`, -Inf marks a forbidden pair."
  } else {
    "`cost` holds -Inf, a pair infinitely cheap: Inf marks a forbidden pair (-Inf with `maximum = TRUE`)."
  }
}

range_message <- "`cost` spans too wide a range: the solver's sums of costs could overflow; rescale it."

# The refusal of a problem whose allowed pairs cannot serve every row (or,
# for a matrix with more rows than columns, every column): `assignable` is
# how many can be served at most.
infeasible_error <- function(pairs, assignable, dims, call) {
  side <- if (dims[[1L]] <= dims[[2L]]) {
    sprintf("%d rows can each be given a column", dims[[1L]])
  } else {
    sprintf("%d columns can each be given a row", dims[[2L]])
  }
  quorvel_error(sprintf("`cost` has no assignment that %s: at most %d of its %s of their own.",
                        pairs, assignable, side),
                "quorvel_infeasible", call = call)
}

# `unmatched`: NULL, or the price of leaving a row unassigned, a single
# finite number.
unmatched_arg <- function(x, call = sys.call(-1)) {
  if (is.null(x)) return(NULL)
  if (is.object(x)) x <- unclass_numbers(x)
  if (!(is.double(x) || is.integer(x)) || length(x) != 1L || !is.finite(x)) {
    quorvel_error("`unmatched` must be NULL or a single finite number.",
                  "quorvel_invalid_argument", call = call)
  }
  as.double(x)
}

# solve_assignment() on a matrix of the Matrix package: a stored entry is an
# allowed pair at its cost (an explicit zero too), an absent one forbidden.
# The slots of the general sparse classes of doubles, logicals and patterns
# go to the compiled code as they are; other sparse classes are converted
# to one of them first, which needs Matrix.
solve_sparse <- function(cost, maximum, unmatched, call, duals = FALSE, threads = 1) {
  maximum <- flag_arg(maximum, "maximum", call)
  unmatched <- unmatched_arg(unmatched, call)
  cost <- general_sparse(cost, call)
  kind <- class(cost)
  layout <- match(substr(kind, 3L, 3L), c("C", "R", "T")) - 1L
  outer <- if (layout == 2L) cost@i else cost@p
  inner <- if (layout == 1L) cost@j else if (layout == 0L) cost@i else cost@j
  values <- if (startsWith(kind, "n")) NULL else cost@x
  res <- .Call("R_qv_solve_sparse", layout, outer, inner, values, cost@Dim, maximum,
               unmatched, duals, threads, PACKAGE = "quorvel")
  if (is.list(res)) {
    a <- new_assignment(res[[1L]], res[[2L]], cost@Dimnames[[1L]], cost@Dimnames[[2L]])
    if (duals) {
      attr(a, "duals") <- named_duals(res[[3L]], res[[4L]], cost@Dimnames[[1L]],
                                      cost@Dimnames[[2L]])
    }
    return(a)
  }
  forbidden <- if (maximum) "-Inf" else "Inf"
  switch(as.character(res[[1L]]),
    "-1" = quorvel_error(invalid_cost_message(TRUE, maximum), "quorvel_invalid_cost",
                         call = call),
    "-2" = quorvel_error(range_message, "quorvel_invalid_cost", call = call),
    "-3" = infeasible_error(sprintf("uses only its stored pairs (and no %s)", forbidden),
                            res[[2L]], cost@Dim, call),
    "-4" = quorvel_error(invalid_cost_message(FALSE, maximum), "quorvel_invalid_cost",
                         call = call),
    quorvel_error("`cost` is not a valid sparse matrix: its slots disagree.",
                  "quorvel_invalid_cost", call = call)
  )
}

# Objects of the Matrix package: a sparse one is read by its slots; a dense
# one (a "dgeMatrix", say) is the base matrix of its values.
is_Matrix <- function(x) isS4(x) && identical(attr(class(x), "package"), "Matrix")

is_sparse_Matrix <- function(x) {
  is_Matrix(x) && !grepl("^([dlnz](ge|sy|tr|sp|tp|po|pp)|cor)Matrix$", class(x))
}

dense_Matrix <- function(x, call) {
  if (grepl("^[dln]geMatrix$", class(x))) {
    return(matrix(x@x, x@Dim[[1L]], x@Dim[[2L]], dimnames = x@Dimnames))
  }
  if (!requireNamespace("Matrix", quietly = TRUE) || !methods::is(x, "denseMatrix")) {
    quorvel_error(sprintf(
      "`cost` of class \"%s\" is neither a base matrix nor a sparse matrix of numbers or logicals; try `as.matrix(cost)`.",
      class(x)), "quorvel_invalid_cost", call = call)
  }
  as.matrix(x)
}

# A Matrix object as one of the classes whose slots the compiled code
# reads: general, sparse, of doubles, logicals or patterns, by compressed
# columns, compressed rows or triplets (duplicate triplets are summed, or
# or-ed for logicals, as Matrix does).
general_sparse <- function(cost, call) {
  if (grepl("^[dln]g[CRT]Matrix$", class(cost))) return(cost)
  if (!requireNamespace("Matrix", quietly = TRUE)) {
    quorvel_error(sprintf("a `cost` of class \"%s\" needs the Matrix package to be read.",
                          class(cost)), "quorvel_missing_package", call = call)
  }
  if (methods::is(cost, "sparseMatrix")) {
    cost <- methods::as(methods::as(cost, "CsparseMatrix"), "generalMatrix")
    if (grepl("^[dln]gCMatrix$", class(cost))) return(cost)
  }
  quorvel_error(sprintf(
    "`cost` of class \"%s\" is neither a base matrix nor a sparse matrix of numbers or logicals; try `as.matrix(cost)`.",
    class(cost)), "quorvel_invalid_cost", call = call)
}
