munkres <- function(cost) {
  if (!is.matrix(cost) || !is.numeric(cost)) {
    refuse_cost(cost)
  }
  nr <- nrow(cost)
  nc <- ncol(cost)
  if (nr > nc) {
    row_of_col <- assign_columns(t(cost))
    if (is.null(row_of_col)) refuse_cost(cost)
    assigned <- rep(NA_integer_, nr)
    assigned[row_of_col] <- seq_len(nc)
  } else {
    assigned <- assign_columns(cost)
    if (is.null(assigned)) refuse_cost(cost)
  }
  names(assigned) <- rownames(cost)
  assigned
}

# The column of each row, 1-based, for a cost matrix with nrow <= ncol, or
# NULL when the costs cannot be solved: the compiled code checks them in
# the pass that copies them.
assign_columns <- function(cost) {
  .Call("R_qv_munkres_assign", cost, nrow(cost), ncol(cost), PACKAGE = "quorvel")
}

# Says what is wrong with `cost`, naming the caller's call.
refuse_cost <- function(cost) {
  message <- if (is.matrix(cost) && is.numeric(cost) && all(is.finite(cost))) {
    "`cost` spans too wide a range: its largest and smallest values must differ by at most a quarter of the largest double."
  } else {
    "`cost` must be a numeric matrix without NA, NaN or infinite values."
  }
  quorvel_error(message, "quorvel_invalid_cost", call = sys.call(-1))
}
