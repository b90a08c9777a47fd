# The frequencies of a multiset's items, the `freq` of the listings, their
# counts, samples and ranks: checked, or taken from a table given as the
# items (its names are the items, its counts their frequencies).

# The items and frequencies a listing was given, with a one-way table as
# `items` taken apart; refused with `replace` given too (`replace_missing`
# FALSE), which has no meaning for a multiset.
multiset_args <- function(items, freq, replace_missing, call) {
  if (inherits(items, "table")) {
    if (!is.null(freq)) {
      quorvel_error("give the frequencies either as `freq` or as a table of `items`, not both.",
                    "quorvel_invalid_argument", call)
    }
    if (length(dim(items)) != 1L) {
      quorvel_error("a table given as `items` must be one-way: its names are the items.",
                    "quorvel_invalid_argument", call)
    }
    freq <- as.vector(unclass(items))
    items <- names(items)
  }
  if (!is.null(freq) && !replace_missing) {
    quorvel_error(
      "`replace` has no meaning with `freq`, which says how often each item may appear.",
      "quorvel_invalid_argument", call
    )
  }
  list(items = items, freq = freq)
}

# `freq` as doubles, or NULL: n whole numbers from 0 to
# .Machine$integer.max, not all 0 when k > 0.  A table gives its counts.
freq_arg <- function(freq, n, k, call) {
  if (is.null(freq)) {
    return(NULL)
  }
  if (is.object(freq)) freq <- unclass_numbers(freq)
  if (!(is.double(freq) || is.integer(freq)) ||
      !isTRUE(all(freq >= 0 & freq <= max_extent & freq == floor(freq)))) {
    quorvel_error(
      "`freq` must be whole numbers from 0 to .Machine$integer.max, without NA.",
      "quorvel_invalid_argument", call
    )
  }
  if (length(freq) != n) {
    quorvel_error(sprintf("`freq` must give one frequency for each of the %.15g items.", n),
                  "quorvel_invalid_argument", call)
  }
  if (k > 0 && !any(freq > 0)) {
    quorvel_error("`freq` must let some item appear: its frequencies are all 0.",
                  "quorvel_invalid_argument", call)
  }
  attributes(freq) <- NULL
  as.double(freq)
}

# The count of a listing as the library gives it; a multiset's count is NA
# when counting it would take more memory than the library allows.
listing_count <- function(ordered, n, k, replace, freq, call) {
  count <- .Call("R_qv_count", ordered, n, k, replace, freq, PACKAGE = "quorvel")
  if (is.na(count)) refuse_uncountable(ordered, k, call)
  count
}

# A multiset's count as a gmp bigz, from the library's exact wide integers,
# which end at 2^1025 (past the largest double, 2^1024).
exact_multiset_count <- function(ordered, k, freq, call) {
  need_gmp(call)
  digits <- .Call("R_qv_count_exact", ordered, as.double(length(freq)), k, freq,
                  PACKAGE = "quorvel")
  if (is.null(digits)) refuse_uncountable(ordered, k, call)
  if (is.na(digits)) {
    quorvel_error(
      sprintf("the %s of %.15g items of this multiset number 2^1025 or more, too many to be counted exactly.",
              if (ordered) "permutations" else "combinations", k),
      "quorvel_too_large", call
    )
  }
  gmp::as.bigz(digits)
}

refuse_uncountable <- function(ordered, k, call) {
  quorvel_error(
    sprintf("counting the %s of %.15g items of this multiset would take more than 256 MB.",
            if (ordered) "permutations" else "combinations", k),
    "quorvel_too_large", call
  )
}
