# The k best assignments of a cost matrix, by Murty's partitioning over the
# shortest-path solver (src/kbest.cpp).

best_assignments <- function(cost, k, maximum = FALSE, unmatched = NULL, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(cost)) missing_argument("cost")
  if (missing(k)) missing_argument("k")
  call <- sys.call()
  maximum <- flag_arg(maximum, "maximum", call)
  unmatched <- unmatched_arg(unmatched, call)
  x <- if (is_sparse_Matrix(cost)) dense_of_sparse(cost, maximum, call) else
    cost_matrix_arg(cost, call)
  k <- count_arg(k, "k", call)
  if (!is.null(unmatched)) {
    return(best_unmatched(x, k, maximum, unmatched, call))
  }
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

# The k best with rows free to stay unassigned at `unmatched`: each row
# gets a private column at that price (forbidden to the others), so that
# an assignment of the widened matrix is one of the original, once, and
# those columns then read as NA.
best_unmatched <- function(x, k, maximum, unmatched, call) {
  nr <- nrow(x)
  nc <- ncol(x)
  if (as.double(nr) * (nc + nr) > dense_cells_limit) {
    quorvel_error(sprintf(
      "a %d x %d `cost` with `unmatched` is solved with %d more columns, too many cells (%.0f) for best_assignments().",
      nr, nc, nr, as.double(nr) * (nc + nr)), "quorvel_too_large", call)
  }
  private <- matrix(if (maximum) -Inf else Inf, nr, nr)
  diag(private) <- unmatched
  if (!is.double(x)) storage.mode(x) <- "double"
  wide <- cbind(unname(x), private)
  best <- best_assignments(wide, k, maximum)
  columns <- unclass(best)
  pair_cost <- attr(best, "pair_cost")
  attributes(columns) <- list(dim = dim(columns))
  columns[!is.na(columns) & columns > nc] <- NA_integer_
  new_assignment(columns, pair_cost, rownames(x), colnames(x))
}

# The most cells of the dense matrix best_assignments() works on when it
# builds one itself (2 GB of doubles).
dense_cells_limit <- 2^28

# A sparse matrix as the dense one it stands for: every absent pair
# forbidden, while it has at most dense_cells_limit cells.
dense_of_sparse <- function(cost, maximum, call) {
  pairs <- stored_pairs(cost, call)
  d <- pairs$dim
  if (as.double(d[[1L]]) * d[[2L]] > dense_cells_limit) {
    quorvel_error(sprintf(
      "`cost` is a %d x %d sparse matrix: best_assignments() works on the dense matrix it stands for, which has too many cells.",
      d[[1L]], d[[2L]]), "quorvel_too_large", call)
  }
  x <- matrix(if (maximum) -Inf else Inf, d[[1L]], d[[2L]], dimnames = pairs$dimnames)
  x[cbind(pairs$i, pairs$j)] <- pairs$x
  x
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
  keys <- c(list(if (maximum) -totals else totals),
            lapply(seq_len(nr), function(i) columns[i, ]))
  o <- do.call(order, keys)
  new_assignment(columns[, o, drop = FALSE], pair_cost[, o, drop = FALSE],
                 rownames(x), colnames(x))
}
