munkres <- function(cost, maximum = FALSE) {
  x <- cost_matrix(cost)
  values <- as.double(x)
  if (assignment_direction(maximum)) values <- -values
  if (!all(is.finite(values))) {
    quorvel_error(
      "`cost` must be a numeric matrix without NA, NaN or infinite values.",
      "quorvel_invalid_cost"
    )
  }
  if (length(values) > 0L && !(diff(range(values)) <= .Machine$double.xmax / 4)) {
    quorvel_error(
      "`cost` spans too wide a range: its largest and smallest values must differ by at most a quarter of the largest double.",
      "quorvel_invalid_cost"
    )
  }
  nr <- dim(x)[1L]
  nc <- dim(x)[2L]
  if (nr > nc) {
    row_of_col <- munkres_wide(t(matrix(values, nr, nc)), nc, nr)
    assigned <- rep(NA_integer_, nr)
    assigned[row_of_col] <- seq_len(nc)
  } else {
    assigned <- munkres_wide(values, nr, nc)
  }
  names(assigned) <- rownames(x)
  assigned
}

# The step machine on finite column-major costs with nr <= nc: the column of
# each row, 1-based.
munkres_wide <- function(values, nr, nc) {
  res <- .C("R_qv_munkres",
    cost = as.double(values), nrow = as.integer(nr), ncol = as.integer(nc),
    assign_row = integer(nr), assign_col = integer(nc),
    PACKAGE = "quorvel"
  )
  res$assign_col[seq_len(nr)] + 1L
}

solve_assignment <- function(cost, maximum = FALSE) {
  x <- cost_matrix(cost)
  res <- .Call("R_qv_solve_assignment", x, dim(x)[1L], dim(x)[2L],
               assignment_direction(maximum), PACKAGE = "quorvel")
  if (length(res) == 1L && !is.na(res) && res < 0L) {
    forbidden <- if (isTRUE(maximum)) "-Inf" else "Inf"
    switch(as.character(res),
      "-1" = quorvel_error(sprintf(
        "`cost` must be a numeric matrix without NA or NaN; only %s may mark a forbidden pair.",
        forbidden), "quorvel_invalid_cost"),
      "-2" = quorvel_error(
        "`cost` spans too wide a range for exact shortest paths: rescale it.",
        "quorvel_invalid_cost"),
      "-3" = quorvel_error(sprintf(
        "`cost` has no assignment that avoids every forbidden (%s) pair.", forbidden),
        "quorvel_infeasible")
    )
  }
  names(res) <- rownames(x)
  res
}

# The unclassed matrix, so that sizes and values come from the data itself
# and never from methods of a class.
cost_matrix <- function(cost) {
  if (is.data.frame(cost)) {
    quorvel_error(
      "`cost` is a data frame; convert it with as.matrix(cost) first.",
      "quorvel_invalid_cost", call = sys.call(-1)
    )
  }
  x <- unclass(cost)
  if (length(dim(x)) != 2L || !(is.double(x) || is.integer(x) || is.logical(x))) {
    quorvel_error(
      "`cost` must be a numeric (or logical) matrix.",
      "quorvel_invalid_cost", call = sys.call(-1)
    )
  }
  if (length(x) != prod(dim(x))) {
    quorvel_error("`cost` has more or fewer elements than its dimensions say.",
                  "quorvel_invalid_cost", call = sys.call(-1))
  }
  x
}

assignment_direction <- function(maximum) {
  if (!is.logical(maximum) || length(maximum) != 1L || is.na(maximum)) {
    quorvel_error("`maximum` must be TRUE or FALSE.", "quorvel_invalid_argument",
                  call = sys.call(-1))
  }
  maximum
}
