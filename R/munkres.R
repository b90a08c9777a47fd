munkres <- function(cost) {
  if (!is.matrix(cost) || !is.numeric(cost)) {
    quorvel_error(
      "`cost` must be a numeric matrix without NA, NaN or infinite values.",
      "quorvel_invalid_cost"
    )
  }
  # The extremes are NA, NaN or infinite exactly when some cost is; min()
  # and max() find them without copying the matrix, as range() would.
  spread <- if (length(cost) > 0L) c(min(cost), max(cost)) else c(0, 0)
  if (!all(is.finite(spread))) {
    quorvel_error(
      "`cost` must be a numeric matrix without NA, NaN or infinite values.",
      "quorvel_invalid_cost"
    )
  }
  if (!(diff(spread) <= .Machine$double.xmax / 4)) {
    quorvel_error(
      "`cost` spans too wide a range: its largest and smallest values must differ by at most a quarter of the largest double.",
      "quorvel_invalid_cost"
    )
  }
  nr <- nrow(cost)
  nc <- ncol(cost)
  if (nr > nc) {
    row_of_col <- assign_columns(t(cost))
    assigned <- rep(NA_integer_, nr)
    assigned[row_of_col] <- seq_len(nc)
  } else {
    assigned <- assign_columns(cost)
  }
  names(assigned) <- rownames(cost)
  assigned
}

# The column of each row, 1-based, for a finite cost matrix with nrow <= ncol.
assign_columns <- function(cost) {
  .Call("R_qv_munkres_assign", cost, nrow(cost), ncol(cost), PACKAGE = "quorvel")
}
