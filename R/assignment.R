munkres <- function(cost, maximum = FALSE, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(cost)) missing_argument("cost")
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

solve_assignment <- function(cost, maximum = FALSE, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(cost)) missing_argument("cost")
  x <- cost_matrix_arg(cost)
  maximum <- flag_arg(maximum, "maximum")
  res <- .Call("R_qv_solve_assignment", x, dim(x)[1L], dim(x)[2L], maximum,
               PACKAGE = "quorvel")
  if (is_refusal(res)) refuse_solve(res, x, maximum)
  assignment_from_matrix(res, x)
}

# The shortest-path faces answer costs they cannot solve with a single
# negative code instead of the columns.
is_refusal <- function(res) length(res) == 1L && !is.na(res) && res < 0L

# Says why, in the user's call.
refuse_solve <- function(code, x, maximum, call = sys.call(-1)) {
  forbidden <- if (maximum) "-Inf" else "Inf"
  switch(as.character(code),
    "-1" = quorvel_error(invalid_cost_message(x, maximum), "quorvel_invalid_cost", call),
    "-2" = quorvel_error(
      "`cost` spans too wide a range for exact shortest paths: rescale it.",
      "quorvel_invalid_cost", call),
    "-3" = quorvel_error(sprintf(
      "`cost` has no assignment that avoids every forbidden (%s) pair.", forbidden),
      "quorvel_infeasible", call)
  )
}

# Why solve_assignment() refused the costs it read: a missing value, or the
# infinity that would make a pair infinitely good.
invalid_cost_message <- function(x, maximum) {
  if (anyNA(x)) {
    "`cost` must be a numeric matrix without NA or NaN."
  } else if (maximum) {
    "`cost` holds +Inf, a pair worth infinitely much: with `maximum = TRUE`, -Inf marks a forbidden pair."
  } else {
    "`cost` holds -Inf, a pair infinitely cheap: Inf marks a forbidden pair (-Inf with `maximum = TRUE`)."
  }
}
