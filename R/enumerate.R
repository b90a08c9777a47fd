# combinations() and permutations(): listings of the k-subsets, k-multisets
# and sequences of k items (or of a multiset's items), whole or in part, in
# lexicographic order or the library's, one per column or one per row; and
# their counts, as doubles or exact.

combinations <- function(n, k, replace = FALSE, from = 1, to = count,
                         index = NULL, items = NULL, freq = NULL, threads = 1,
                         layout = c("columns", "rows"),
                         order = c("lexicographic", "library"), constraint = NULL,
                         compare = NULL, limit = NULL, tolerance = NULL, values = FALSE,
                         ...) {
  if (...length()) unknown_arguments(...)
  if (missing(k)) missing_argument("k")
  call <- sys.call()
  args <- listing_args(items, n, missing(n), k, FALSE, replace, threads, call,
                       freq, missing(replace), layout, order)
  args$constraint <- constraint_args(constraint, compare, limit, tolerance, values,
                                     args$values, args$n, call)
  if (!is.null(args$constraint)) {
    return(constrained_columns("combinations", args, from, if (!missing(to)) to, index, call))
  }
  count <- listing_count(FALSE, args$n, args$k, args$replace, args$freq, call)
  list_columns("combinations", args, count, from, to, index, missing(from),
               missing(to), call)
}

permutations <- function(n, k = n, replace = FALSE, from = 1, to = count,
                         index = NULL, items = NULL, freq = NULL, threads = 1,
                         layout = c("columns", "rows"),
                         order = c("lexicographic", "library"), constraint = NULL,
                         compare = NULL, limit = NULL, tolerance = NULL, values = FALSE,
                         ...) {
  if (...length()) unknown_arguments(...)
  call <- sys.call()
  args <- listing_args(items, n, missing(n), k, missing(k), replace, threads, call,
                       freq, missing(replace), layout, order)
  args$constraint <- constraint_args(constraint, compare, limit, tolerance, values,
                                     args$values, args$n, call)
  if (!is.null(args$constraint)) {
    return(constrained_columns("permutations", args, from, if (!missing(to)) to, index, call))
  }
  count <- listing_count(TRUE, args$n, args$k, args$replace, args$freq, call)
  list_columns("permutations", args, count, from, to, index, missing(from),
               missing(to), call)
}

count_combinations <- function(n, k, replace = FALSE, items = NULL, freq = NULL,
                               exact = FALSE, constraint = NULL, compare = NULL,
                               limit = NULL, tolerance = NULL, threads = 1, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(n) && is.null(items) && is.null(freq)) missing_argument("n")
  if (missing(k)) missing_argument("k")
  call <- sys.call()
  if (!is.null(constraint) || !is.null(compare) || !is.null(limit) || !is.null(tolerance)) {
    return(count_constrained("combinations", items, n, missing(n), k, FALSE, replace,
                             missing(replace), freq, exact, constraint, compare, limit,
                             tolerance, threads, call))
  }
  args <- count_args(items, n, missing(n), k, FALSE, replace, missing(replace), freq, call)
  count_value("combinations", args, flag_arg(exact, "exact", call), call)
}

count_permutations <- function(n, k = n, replace = FALSE, items = NULL, freq = NULL,
                               exact = FALSE, constraint = NULL, compare = NULL,
                               limit = NULL, tolerance = NULL, threads = 1, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(n) && is.null(items) && is.null(freq)) missing_argument("n")
  call <- sys.call()
  if (!is.null(constraint) || !is.null(compare) || !is.null(limit) || !is.null(tolerance)) {
    return(count_constrained("permutations", items, n, missing(n), k, missing(k), replace,
                             missing(replace), freq, exact, constraint, compare, limit,
                             tolerance, threads, call))
  }
  args <- count_args(items, n, missing(n), k, missing(k), replace, missing(replace), freq,
                     call)
  count_value("permutations", args, flag_arg(exact, "exact", call), call)
}

# The checked arguments of a count: as those of a listing, with no item
# values.
count_args <- function(items, n, n_missing, k, k_is_n, replace, replace_missing, freq, call) {
  args <- listing_args(items, n, n_missing, k, k_is_n, replace, 1, call, freq,
                       replace_missing)
  args[c("n", "k", "replace", "freq")]
}

# The number of columns of the listing `what` as the nearest double, or
# with `exact` as a gmp big integer.
count_value <- function(what, args, exact, call) {
  if (!exact) {
    return(listing_count(what == "permutations", args$n, args$k, args$replace, args$freq,
                         call))
  }
  if (!is.null(args$freq)) {
    return(exact_multiset_count(what == "permutations", args$k, args$freq, call))
  }
  exact_count(listing_family(what, args$replace), args$n, args$k, call)
}

# The family of a listing, as the exact counts name it.
listing_family <- function(what, replace) {
  if (what == "permutations") {
    if (replace) "sequences" else "distinct"
  } else {
    if (replace) "multisets" else "subsets"
  }
}

# Exact counts past this many bits (1.26 million decimal digits) are
# refused: gmp takes seconds near it, and its work cannot be interrupted.
max_exact_bits <- 2^22

# Refuses `exact = TRUE` on a machine without gmp.
need_gmp <- function(call) {
  if (!has_namespace("gmp")) {
    quorvel_error("`exact = TRUE` needs the gmp package; install it with install.packages(\"gmp\").",
                  "quorvel_missing_package", call)
  }
}

# The count of a listing of the family `family` as a bigz, from gmp's own
# binomials and factorials, after an estimate of its size in bits.
exact_count <- function(family, n, k, call) {
  need_gmp(call)
  log_count <- switch(family,
    subsets = lchoose(n, k),
    multisets = if (k == 0 || n == 0) 0 else lchoose(n + k - 1, k),
    sequences = if (k == 0 || n <= 1) 0 else k * log(n),
    distinct = if (k > n) 0 else lchoose(n, k) + lfactorial(k)
  )
  if (!(log_count / log(2) <= max_exact_bits)) {
    quorvel_error(
      sprintf("the exact count has about %.4g bits, more than the %.0f that are computed exactly.",
              log_count / log(2), max_exact_bits),
      "quorvel_too_large", call
    )
  }
  # Of n - k and k, the shorter side is exact (k >= n / 2 makes n - k so).
  shorter <- function(n, k) min(k, n - k)
  big_n <- gmp::as.bigz(n)
  switch(family,
    subsets = if (k > n) gmp::as.bigz(0) else gmp::chooseZ(big_n, shorter(n, k)),
    multisets = if (k == 0) gmp::as.bigz(1) else if (n == 0) gmp::as.bigz(0) else
      gmp::chooseZ(big_n + k - 1, min(k, n - 1)),
    sequences = if (k == 0) gmp::as.bigz(1) else big_n^k,
    distinct = if (k > n) gmp::as.bigz(0) else
      gmp::chooseZ(big_n, shorter(n, k)) * gmp::factorialZ(k)
  )
}

# Whether a suggested package can be loaded; a function of its own so that
# a test can stand in for a machine without it.
has_namespace <- function(package) requireNamespace(package, quietly = TRUE)

# What R can hold: a matrix has at most .Machine$integer.max rows and
# columns and 2^52 elements, and integer items stop at .Machine$integer.max.
# Columns are numbered by doubles, exact up to 2^53, in listings of fewer
# than 2^62 columns (the library numbers them in 64 bits).
max_extent <- .Machine$integer.max
max_elements <- 2^52
max_position <- 2^53
max_numbered <- 2^62

# The orders of every listing, the default first: the peers' lexicographic
# order, then the library's own, that of the .C kernels.
listing_orders <- c("lexicographic", "library")

# The checked arguments of a listing: n (the number of `items`, or of
# `freq`, when left out), k (when `k_is_n`, n itself, or all the copies of a
# multiset), replace, threads, the item values, the frequencies of a
# multiset (NULL for none), which `items` may give as a table, and the
# listing's layout (one column of the listing per column or per row of the
# result) and order.  The items come as `items`, or as `n` when that is a
# vector but not a single number, as combn(x, m) takes them.
listing_args <- function(items, n, n_missing, k, k_is_n, replace, threads, call,
                         freq = NULL, replace_missing = TRUE, layout = "columns",
                         order = "lexicographic") {
  items_name <- "items"
  if (!n_missing && is_item_vector(n)) {
    if (!is.null(items)) {
      quorvel_error("give the items as `n` or as `items`, not both.",
                    "quorvel_invalid_argument", call)
    }
    items <- n
    items_name <- "n"
    n_missing <- TRUE
  }
  multiset <- multiset_args(items, freq, replace_missing, call)
  if (!is.null(multiset$freq) && is.null(multiset$items) && n_missing) {
    n <- length(multiset$freq)
    n_missing <- FALSE
  }
  items <- enumeration_items(multiset$items, n, n_missing, call, items_name)
  k <- if (k_is_n) NULL else count_arg(k, "k", call)
  freq <- freq_arg(multiset$freq, items$n, if (is.null(k)) 0 else k, call)
  if (is.null(k)) k <- if (is.null(freq)) items$n else sum(freq)
  list(n = items$n, values = items$values, k = k,
       replace = is.null(freq) && flag_arg(replace, "replace", call),
       threads = threads_arg(threads, call), freq = freq,
       layout = choice_arg(layout, c("columns", "rows"), "layout", call),
       order = choice_arg(order, listing_orders, "order", call))
}

# Columns from..to, or at `index`, of the listing `what`: `to` is looked at
# only here, after the caller has set `count`, its default.
list_columns <- function(what, args, count, from, to, index, from_missing,
                         to_missing, call) {
  columns <- enumeration_columns(what, args$n, args$k, count, from, to, index,
                                 from_missing, to_missing, call)
  item_matrix(listing_matrix(what, args, columns), args$values)
}

# The library's matrix of item numbers for checked columns, in the order
# and layout of `args`.  A result that holds no item is the same whatever
# n, so it needs no item numbers and n may be past .Machine$integer.max (as
# count_combinations(3e9, 0) is 1, combinations(3e9, 0) is its one empty
# column).
listing_matrix <- function(what, args, columns) {
  rows <- args$layout == "rows"
  if (args$k == 0 || columns$ncols == 0) {
    dims <- c(args$k, columns$ncols)
    return(matrix(integer(0), dims[[1L + rows]], dims[[2L - rows]]))
  }
  .Call("R_qv_enumerate", what == "permutations", args$n, args$k,
        args$replace, columns$from, columns$to, columns$index, args$threads,
        args$freq, args$order == "lexicographic", rows, PACKAGE = "quorvel")
}

# The columns to list: from/to as doubles, or the positions in `index`
# (then from/to are unused), refused before anything is allocated when the
# result cannot be an R matrix.
enumeration_columns <- function(what, n, k, count, from, to, index, from_missing,
                                to_missing, call) {
  what <- sprintf("`%s(n = %.15g, k = %.15g)`", what, n, k)
  whole_listing <- is.null(index) && from_missing && to_missing
  if (!whole_listing && count >= max_numbered) {
    quorvel_error(
      sprintf("%s has %.4g columns, too many to be numbered: give no `from`, `to` or `index`.",
              what, count),
      "quorvel_too_large", call
    )
  }
  if (!is.null(index)) {
    if (!from_missing || !to_missing) {
      quorvel_error("give either `index` or `from` and `to`, not both.",
                    "quorvel_invalid_argument", call)
    }
    # The size first: checking the values of a vector too long to be the
    # result's columns would take memory in proportion to it.
    refuse_too_large(what, n, k, length(index), call)
    index <- position_arg(index, "index", count, call)
    from <- 1
    to <- 0
    ncols <- length(index)
  } else if (whole_listing) {
    from <- 1
    to <- count
    ncols <- count
  } else {
    from <- position_arg(from, "from", count, call, single = TRUE)
    to <- position_arg(to, "to", count, call, single = TRUE)
    if (from > to) {
      quorvel_error("`from` must not be after `to`.", "quorvel_invalid_argument",
                    call)
    }
    ncols <- to - from + 1
  }
  refuse_too_large(what, n, k, ncols, call)
  list(from = from, to = to, index = index, ncols = ncols)
}

# Refuses `ncols` columns of k rows that an R integer matrix cannot hold,
# and items past .Machine$integer.max where the result would hold one.
# `what` names the listing.
refuse_too_large <- function(what, n, k, ncols, call) {
  if (k > max_extent || ncols > max_extent || k * ncols > max_elements ||
      (n > max_extent && k > 0 && ncols > 0)) {
    quorvel_error(
      sprintf("%s: %.15g columns of %.15g rows%s are more than an R integer matrix can hold.",
              what, ncols, k, if (n > max_extent) " of items past .Machine$integer.max" else ""),
      "quorvel_too_large", call
    )
  }
}

# Whole positions 1 .. count, at most 2^53, as doubles.  Every value is
# compared, so a vector whose metadata claims it has no NA (an ALTREP
# wrapper) is judged by its values.
position_arg <- function(x, name, count, call, single = FALSE) {
  if (is.object(x)) x <- unclass_numbers(x)
  if (!(is.double(x) || is.integer(x)) || (single && length(x) != 1L) ||
      !isTRUE(all(x >= 1 & x <= min(count, max_position) & x == floor(x)))) {
    quorvel_error(
      sprintf("`%s` must be %s from 1 to the number of columns (%.15g) and at most 2^53.",
              name, if (single) "a single whole number" else "whole numbers", count),
      "quorvel_invalid_argument", call
    )
  }
  as.double(x)
}

# The items as a plain vector (a factor gives its labels) and their number,
# or no items (1..n) and n.  `name` is the argument that gave the items.
enumeration_items <- function(items, n, n_missing, call, name = "items") {
  if (is.null(items)) {
    if (n_missing) {
      missing_argument("n", ": give `n`, the number of items, or the items themselves",
                       call)
    }
    return(list(n = count_arg(n, "n", call, hint = " or a vector of items"),
                values = NULL))
  }
  if (!is.atomic(items)) {
    quorvel_error("`items` must be an atomic vector.", "quorvel_invalid_argument", call)
  }
  values <- item_values(items)
  refuse_missing_items(values, name, call)
  if (!n_missing && !identical(count_arg(n, "n", call),
                               as.double(length(values)))) {
    quorvel_error("`n` must be the number of `items`.", "quorvel_invalid_argument", call)
  }
  list(n = as.double(length(values)), values = values)
}

# The items of an atomic vector as a plain one; a factor gives its labels.
# Plain vectors are kept as they are: a compact sequence such as 1:1e9
# stays compact, and only the items a result uses are read.
item_values <- function(items) {
  if (inherits(items, "factor")) {
    as.character(unclass(attr(items, "levels", exact = TRUE)))[unclass(items)]
  } else if (is.object(items)) {
    unclass(items)
  } else {
    items
  }
}

# Items that are all missing are refused: `combinations(NA, 2)` is a slip
# (a count that came out NA), not a listing of one missing item.  A vector
# without NA, or whose first item is not NA, is not read through.
refuse_missing_items <- function(values, name, call) {
  if (length(values) && anyNA(values) && is.na(values[[1L]]) && all(is.na(values))) {
    quorvel_error(
      sprintf("`%s` is %s: give the number of items or the items themselves.", name,
              if (length(values) == 1L) "NA" else "all NA"),
      "quorvel_invalid_argument", call
    )
  }
}

# The library's matrix of item numbers, or the items themselves, without
# the attributes of `values` (a plain vector index: a matrix of item
# numbers would index a matrix of items by its rows).
item_matrix <- function(out, values) {
  if (is.null(values)) {
    return(out)
  }
  dims <- dim(out)
  dim(out) <- NULL
  result <- values[out]
  attributes(result) <- NULL
  dim(result) <- dims
  result
}

# Items given as `n`: a vector that is not a single number (of any length
# but 1, or holding anything but numbers; a factor or a date holds no
# numbers for is.numeric()).  Its length and type are those of its data,
# whatever its class's methods say.
is_item_vector <- function(n) {
  if (!is.atomic(n) || is.null(n)) {
    return(FALSE)
  }
  if (is.object(n)) {
    if (!isTRUE(is.numeric(n))) return(TRUE)
    n <- unclass(n)
  }
  !(length(n) == 1L && (is.double(n) || is.integer(n)))
}
