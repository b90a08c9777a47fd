# Positions in the listings of combinations() and permutations(), both
# ways: the positions of given columns (rank_*) and columns at random
# positions (sample_*).

rank_combinations <- function(x, n, replace = FALSE, freq = NULL, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(x)) missing_argument("x")
  if (missing(n) && is.null(freq)) missing_argument("n")
  rank_listing("combinations", x, n, missing(n), replace, missing(replace), freq, sys.call())
}

rank_permutations <- function(x, n, replace = FALSE, freq = NULL, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(x)) missing_argument("x")
  if (missing(n) && is.null(freq)) missing_argument("n")
  rank_listing("permutations", x, n, missing(n), replace, missing(replace), freq, sys.call())
}

sample_combinations <- function(n, k, size, replace = FALSE, items = NULL,
                                freq = NULL, threads = 1, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(k)) missing_argument("k")
  if (missing(size)) missing_argument("size")
  call <- sys.call()
  args <- listing_args(items, n, missing(n), k, FALSE, replace, threads, call,
                       freq, missing(replace))
  sample_listing("combinations", args, size, call)
}

sample_permutations <- function(n, k = n, size, replace = FALSE, items = NULL,
                                freq = NULL, threads = 1, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(size)) missing_argument("size")
  call <- sys.call()
  args <- listing_args(items, n, missing(n), k, missing(k), replace, threads, call,
                       freq, missing(replace))
  sample_listing("permutations", args, size, call)
}

# The positions of the columns of `x` (a matrix, or one vector) in the
# listing `what` of items 1..n (or of the multiset of frequencies `freq`)
# with nrow(x) rows.
rank_listing <- function(what, x, n, n_missing, replace, replace_missing, freq, call) {
  x <- column_matrix(x, call)
  k <- as.double(nrow(x))
  args <- count_args(n, n_missing, k, FALSE, replace, replace_missing, freq, call)
  n <- args$n
  replace <- args$replace
  ncols <- as.double(ncol(x))
  if (k == 0) {
    return(rep(1, ncols)) # the one empty column, whatever n
  }
  count <- listing_count(what == "permutations", n, k, replace, args$freq, call)
  listing <- sprintf("`%s(n = %.15g, k = %.15g%s)`", what, n, k,
                     if (replace) ", replace = TRUE" else if (!is.null(args$freq)) ", freq" else "")
  if (n > max_extent || count >= max_numbered) {
    quorvel_error(
      sprintf("%s has %.4g columns%s, too many to be numbered.", listing, count,
              if (n > max_extent) " of items past .Machine$integer.max" else ""),
      "quorvel_too_large", call
    )
  }
  ranks <- .Call("R_qv_rank", what == "permutations", n, k, replace, x, ncols, args$freq,
                 PACKAGE = "quorvel")
  stray <- which(is.na(ranks))
  if (length(stray)) {
    quorvel_error(
      sprintf("column %.15g of `x` (%s) is not a column of %s.", stray[[1L]],
              paste(utils::head(x[, stray[[1L]]], 8L), collapse = ", "), listing),
      c("quorvel_not_in_listing", "quorvel_invalid_argument"), call
    )
  }
  ranks
}

# `x` as a numeric matrix of columns without its class; a vector is one
# column.
column_matrix <- function(x, call) {
  if (is.null(dim(x)) && !is.object(x) && (is.double(x) || is.integer(x))) {
    dim(x) <- c(length(x), 1L)
  }
  matrix_arg(x, "x", "quorvel_invalid_argument", call = call)
}

# `size` columns of the listing `what` at random positions, in the order
# drawn, with the positions as attribute "positions".
sample_listing <- function(what, args, size, call) {
  size <- count_arg(size, "size", call)
  count <- listing_count(what == "permutations", args$n, args$k, args$replace, args$freq,
                         call)
  listing <- sprintf("`%s(n = %.15g, k = %.15g)`", what, args$n, args$k)
  if (count == 0 && size > 0) {
    quorvel_error(sprintf("%s has no column to draw.", listing),
                  "quorvel_invalid_argument", call)
  }
  if (count > max_position) {
    quorvel_error(
      sprintf("%s has %.4g columns, more than the 2^53 that are drawn exactly.",
              listing, count),
      "quorvel_too_large", call
    )
  }
  refuse_too_large(listing, args$n, args$k, size, call)
  positions <- if (size == 0) {
    numeric(0) # no draw, so the stream is left alone
  } else {
    .Call("R_qv_sample_positions", count, size, PACKAGE = "quorvel")
  }
  columns <- list(from = 1, to = 0, index = positions, ncols = size)
  out <- item_matrix(listing_matrix(what, args, columns), args$values)
  attr(out, "positions") <- positions
  out
}
