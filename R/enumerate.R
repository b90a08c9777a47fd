combinations <- function(n, k, replace = FALSE) {
  check_count_arg(n, "n")
  check_count_arg(k, "k")
  check_flag_arg(replace, "replace")
  count <- if (replace) {
    # Multisets of size k from n items are the k-subsets of n + k - 1.
    if (k == 0) 1 else if (n == 0) 0 else capped_choose(n + k - 1, k)
  } else {
    capped_choose(n, k)
  }
  entry <- if (replace) "R_qv_combination_replace" else "R_qv_combination_noreplace"
  enumeration_matrix(entry, n, k, count, "combinations")
}

permutations <- function(n, k = n, replace = FALSE) {
  check_count_arg(n, "n")
  check_count_arg(k, "k")
  check_flag_arg(replace, "replace")
  count <- if (replace) capped_power(n, k) else capped_falling(n, k)
  entry <- if (replace) "R_qv_permutation_replace" else "R_qv_permutation_noreplace"
  enumeration_matrix(entry, n, k, count, "permutations")
}

# The largest number of elements a vector passed through .C may have.
enumeration_limit <- .Machine$integer.max

# Every count below is built up by exact products of whole numbers and stops
# as soon as it passes the limit: what it returns is either the exact count or
# some number above the limit, never a rounded or wrapped-around size.

# n choose k.  With k the smaller side, the i-th partial count is
# choose(n - k + i, i), a whole number that passes the limit before i reaches
# 17, so every product taken while the count is still within the limit stays
# far below 2^53 and is exact in a double.
capped_choose <- function(n, k) {
  if (k > n) {
    return(0)
  }
  k <- min(k, n - k)
  count <- 1
  for (i in seq_len(k)) {
    count <- count * (n - k + i) / i
    if (count > enumeration_limit) break
  }
  count
}

# n (n - 1) ... (n - k + 1), zero when k > n.
capped_falling <- function(n, k) {
  if (k > n) 0 else capped_product(k, function(i) n - i + 1)
}

# n^k; 0^0 = 1, and n <= 1 is settled without looping over a large k.
capped_power <- function(n, k) {
  if (k == 0 || n == 1) 1 else if (n == 0) 0 else capped_product(k, function(i) n)
}

# factor(1) * ... * factor(k) for whole factors of at least 2 (or k below
# 31), stopped once the product passes the limit.
capped_product <- function(k, factor) {
  count <- 1
  for (i in seq_len(k)) {
    count <- count * factor(i)
    if (count > enumeration_limit) break
  }
  count
}

# The k x count matrix of items 1..n that `entry` lists, refused before any
# allocation when it cannot be an R integer matrix passed through .C.
enumeration_matrix <- function(entry, n, k, count, what) {
  if (k > enumeration_limit || count > enumeration_limit ||
      k * count > enumeration_limit) {
    quorvel_error(
      sprintf(
        "`%s(n = %.15g, k = %.15g)` would have more than %d elements, the most an R integer matrix passed to compiled code can hold.",
        what, as.double(n), as.double(k), enumeration_limit
      ),
      "quorvel_too_large", call = sys.call(-1)
    )
  }
  k <- as.integer(k)
  count <- as.integer(count)
  if (k == 0L || count == 0L) {
    return(matrix(integer(0), nrow = k, ncol = count))
  }
  out <- .C(entry, out = integer(k * count), n = as.integer(n), k = k,
            PACKAGE = "quorvel")$out
  out <- out + 1L
  dim(out) <- c(k, count)
  out
}

check_count_arg <- function(x, name) {
  if (!is.numeric(x) || length(x) != 1L || !is.finite(x) || x < 0 ||
      x != floor(x)) {
    quorvel_error(
      sprintf("`%s` must be a single non-negative whole number.", name),
      "quorvel_invalid_argument", call = sys.call(-1)
    )
  }
}

check_flag_arg <- function(x, name) {
  if (!is.logical(x) || length(x) != 1L || is.na(x)) {
    quorvel_error(
      sprintf("`%s` must be a single TRUE or FALSE.", name),
      "quorvel_invalid_argument", call = sys.call(-1)
    )
  }
}
