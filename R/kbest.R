# The k best assignments of a cost matrix, by Murty's partitioning over the
# shortest-path solver (src/kbest.cpp).

best_assignments <- function(cost, k, maximum = FALSE, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(cost)) missing_argument("cost")
  if (missing(k)) missing_argument("k")
  call <- sys.call()
  x <- cost_matrix_arg(cost, call)
  k <- count_arg(k, "k", call)
  maximum <- flag_arg(maximum, "maximum")
  nr <- dim(x)[1L]
  nc <- dim(x)[2L]
  k <- min(k, assignment_count(nr, nc))
  if (k > .Machine$integer.max || k * (nr + nc + 1) > max_elements) {
    quorvel_error(
      sprintf("`k` = %.15g asks for more assignments of a %d x %d matrix than an R matrix can hold.",
              k, nr, nc),
      "quorvel_invalid_argument", call)
  }
  if (k == 0) {
    none <- matrix(integer(0), nr, 0L)
    return(new_assignment(none, matrix(numeric(0), nr, 0L), rownames(x), colnames(x)))
  }
  costs <- x
  if (!is.double(costs)) storage.mode(costs) <- "double"
  res <- .Call("R_qv_best_assignments", costs, nr, nc, as.integer(k), maximum,
               PACKAGE = "quorvel")
  if (is.double(res)) {
    if (res == -4) {
      quorvel_error(sprintf(
        "not enough memory for the %.0f best assignments of a %d x %d matrix: they need about %.0f MB of scratch.",
        k, nr, nc, 8 * k * (nr + nc + 4) / 2^20), "quorvel_out_of_memory", call = call)
    }
    refuse_dense_cost(res, x, maximum, call)
  }
  in_order(res, x, maximum)
}

# The order of the assignments `columns` by `totals`, equal totals in
# lexicographic order of their columns, row 1's first, NA last.  Only the
# rows where some assignments differ can decide a tie: the others, most of
# them in a tall matrix, are left out of the keys.
assignment_order <- function(columns, totals) {
  if (ncol(columns) < 2L) return(seq_len(ncol(columns)))
  first <- columns[, 1L]
  same <- columns == first | (is.na(columns) & is.na(first))
  deciding <- which(rowSums(is.na(same) | !same) > 0L)
  do.call(order, c(list(totals), lapply(deciding, function(i) columns[i, ])))
}

# How many ways there are to give each row of the shorter side a column
# of its own: m! / (m - n)!, Inf once it passes the largest double.
assignment_count <- function(nr, nc) {
  n <- min(nr, nc)
  prod(as.double(max(nr, nc)) - seq_len(n) + 1)
}

# The assignments `columns` (one per column, as the partitioning took them)
# as a result, by non-decreasing total (non-increasing with `maximum`) and
# equal totals in lexicographic order of their columns, row 1's first, NA
# after every column.  The totals are those the result reports, the sums of
# the user's own pair costs, so the order holds exactly for them.
in_order <- function(columns, x, maximum) {
  nr <- nrow(columns)
  assigned <- which(!is.na(columns))
  pair_cost <- matrix(NA_real_, nr, ncol(columns))
  pair_cost[assigned] <- x[cbind((assigned - 1L) %% nr + 1L, columns[assigned])]
  totals <- colSums(pair_cost, na.rm = TRUE)
  o <- assignment_order(columns, if (maximum) -totals else totals)
  if (is.unsorted(o)) {
    columns <- columns[, o, drop = FALSE]
    pair_cost <- pair_cost[, o, drop = FALSE]
  }
  new_assignment(columns, pair_cost, rownames(x), colnames(x))
}
