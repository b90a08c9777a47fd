# Positions in the listings of combinations() and permutations(), both
# ways: the positions of given columns (rank_*) and columns at random
# positions (sample_*), in either order and layout of the listings.

rank_combinations <- function(x, n, replace = FALSE, freq = NULL,
                              layout = c("columns", "rows"),
                              order = c("lexicographic", "library"), ...) {
  if (...length()) unknown_arguments(...)
  if (missing(x)) missing_argument("x")
  if (missing(n) && is.null(freq)) missing_argument("n")
  rank_listing("combinations", x, n, missing(n), replace, missing(replace), freq, layout,
               order, sys.call())
}

rank_permutations <- function(x, n, replace = FALSE, freq = NULL,
                              layout = c("columns", "rows"),
                              order = c("lexicographic", "library"), ...) {
  if (...length()) unknown_arguments(...)
  if (missing(x)) missing_argument("x")
  if (missing(n) && is.null(freq)) missing_argument("n")
  rank_listing("permutations", x, n, missing(n), replace, missing(replace), freq, layout,
               order, sys.call())
}

sample_combinations <- function(n, k, size, replace = FALSE, items = NULL,
                                freq = NULL, threads = 1, layout = c("columns", "rows"),
                                order = c("lexicographic", "library"), resample = FALSE,
                                ...) {
  if (...length()) unknown_arguments(...)
  if (missing(k)) missing_argument("k")
  if (missing(size)) missing_argument("size")
  call <- sys.call()
  args <- listing_args(items, n, missing(n), k, FALSE, replace, threads, call,
                       freq, missing(replace), layout, order)
  sample_listing("combinations", args, size, resample, call)
}

sample_permutations <- function(n, k = n, size, replace = FALSE, items = NULL,
                                freq = NULL, threads = 1, layout = c("columns", "rows"),
                                order = c("lexicographic", "library"), resample = FALSE,
                                ...) {
  if (...length()) unknown_arguments(...)
  if (missing(size)) missing_argument("size")
  call <- sys.call()
  args <- listing_args(items, n, missing(n), k, missing(k), replace, threads, call,
                       freq, missing(replace), layout, order)
  sample_listing("permutations", args, size, resample, call)
}

# The positions of the columns of `x` (a matrix, or one vector; with
# layout "rows", of its rows) in the listing `what` of items 1..n (or of
# the multiset of frequencies `freq`) with that many rows.  When `n` gives
# the items (or a table of them), `x` holds items.
rank_listing <- function(what, x, n, n_missing, replace, replace_missing, freq, layout,
                         order, call) {
  layout <- choice_arg(layout, c("columns", "rows"), "layout", call)
  order <- choice_arg(order, listing_orders, "order", call)
  rows <- layout == "rows"
  values <- NULL
  if (!n_missing && is_item_vector(n)) {
    multiset <- multiset_args(n, freq, replace_missing, call)
    values <- item_values(multiset$items)
    refuse_missing_items(values, "n", call)
    x <- item_positions(x, values, call)
    n <- as.double(length(values))
    freq <- multiset$freq
  }
  x <- column_matrix(x, rows, call)
  k <- as.double(if (rows) ncol(x) else nrow(x))
  args <- count_args(NULL, n, n_missing, k, FALSE, replace, replace_missing, freq, call)
  n <- args$n
  replace <- args$replace
  ncols <- as.double(if (rows) nrow(x) else ncol(x))
  if (k == 0) {
    return(rep(1, ncols)) # the one empty column, whatever n
  }
  count <- listing_count(what == "permutations", n, k, replace, args$freq, call)
  listing <- sprintf("`%s(n = %.15g, k = %.15g%s%s)`", what, n, k,
                     if (replace) ", replace = TRUE" else if (!is.null(args$freq)) ", freq" else "",
                     if (order == "lexicographic") ", order = \"lexicographic\"" else "")
  if (n > max_extent || count >= max_numbered) {
    quorvel_error(
      sprintf("%s has %.4g columns%s, too many to be numbered.", listing, count,
              if (n > max_extent) " of items past .Machine$integer.max" else ""),
      "quorvel_too_large", call
    )
  }
  ranks <- .Call("R_qv_rank", what == "permutations", n, k, replace, x, ncols, args$freq,
                 order == "lexicographic", rows, PACKAGE = "quorvel")
  stray <- which(is.na(ranks))
  if (length(stray)) {
    column <- if (rows) x[stray[[1L]], ] else x[, stray[[1L]]]
    if (!is.null(values)) column <- values[column]
    quorvel_error(
      sprintf("%s %.15g of `x` (%s) is not a column of %s.", if (rows) "row" else "column",
              stray[[1L]], paste(utils::head(column, 8L), collapse = ", "), listing),
      c("quorvel_not_in_listing", "quorvel_invalid_argument"), call
    )
  }
  ranks
}

# The items of `x` as their positions among the distinct `values` (NA for
# none), keeping the dimensions of `x`.
item_positions <- function(x, values, call) {
  if (anyDuplicated(values)) {
    quorvel_error("the items in `n` must be distinct to tell where a column is.",
                  "quorvel_invalid_argument", call)
  }
  if (!is.atomic(x) || is.null(x)) {
    quorvel_error("`x` must be a matrix or a vector of the items in `n`.",
                  "quorvel_invalid_argument", call)
  }
  dims <- dim(x)
  if (inherits(x, "factor")) x <- as.character(x)
  positions <- match(unclass(x), values)
  if (length(dims) == 2L) dim(positions) <- dims
  positions
}

# `x` as a numeric matrix without its class; a vector is one column (with
# `rows`, one row).
column_matrix <- function(x, rows, call) {
  if (is.null(dim(x)) && !is.object(x) && (is.double(x) || is.integer(x))) {
    dim(x) <- if (rows) c(1L, length(x)) else c(length(x), 1L)
  }
  matrix_arg(x, "x", "quorvel_invalid_argument", call = call)
}

# `size` columns of the listing `what` at random positions, in the order
# drawn, with the positions as attribute "positions": distinct positions,
# or with `resample` independent ones, as sample.int(count, size, replace)
# draws them.
sample_listing <- function(what, args, size, resample, call) {
  size <- count_arg(size, "size", call)
  resample <- flag_arg(resample, "resample", call)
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
  if (size > count && !resample) {
    quorvel_error(
      sprintf("%s has %.15g columns, fewer than `size` = %.15g: give `resample = TRUE` to draw columns more than once.",
              listing, count, size),
      "quorvel_invalid_argument", call
    )
  }
  refuse_too_large(listing, args$n, args$k, size, call)
  positions <- if (size == 0) {
    numeric(0) # no draw, so the stream is left alone
  } else {
    .Call("R_qv_sample_positions", count, size, resample, PACKAGE = "quorvel")
  }
  columns <- list(from = 1, to = 0, index = positions, ncols = size)
  out <- item_matrix(listing_matrix(what, args, columns), args$values)
  attr(out, "positions") <- positions
  out
}
