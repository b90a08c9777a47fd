munkres <- function(cost) {
  if (!is.matrix(cost) || !is.numeric(cost) || !all(is.finite(cost))) {
    quorvel_error(
      "`cost` must be a numeric matrix without NA, NaN or infinite values.",
      "quorvel_invalid_cost"
    )
  }
  if (length(cost) > 0L && !(diff(range(cost)) <= .Machine$double.xmax / 4)) {
    quorvel_error(
      "`cost` spans too wide a range: its largest and smallest values must differ by at most a quarter of the largest double.",
      "quorvel_invalid_cost"
    )
  }
  nr <- nrow(cost)
  nc <- ncol(cost)
  if (nr > nc) {
    row_of_col <- solve_assignment(t(cost))
    assigned <- rep(NA_integer_, nr)
    assigned[row_of_col] <- seq_len(nc)
  } else {
    assigned <- solve_assignment(cost)
  }
  names(assigned) <- rownames(cost)
  assigned
}

# The column of each row, 1-based, for a finite cost matrix with nrow <= ncol.
solve_assignment <- function(cost) {
  nr <- nrow(cost)
  res <- .C("R_qv_munkres",
    cost = as.double(cost), nrow = nr, ncol = ncol(cost),
    assign_row = integer(nr), assign_col = integer(ncol(cost)),
    PACKAGE = "quorvel"
  )
  res$assign_col[seq_len(nr)] + 1L
}
