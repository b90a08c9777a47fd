# Calls an entry point directly with `out` longer than the k * count
# integers it should write; the tail must come back untouched.  Returns the
# written part as a k-row matrix of 0-based items.
SENTINEL <- -777L
run_entry <- function(entry, n, k, count, spare = 5L) {
  out <- .C(entry, out = rep(SENTINEL, k * count + spare), n = as.integer(n),
            k = as.integer(k), PACKAGE = "quorvel")$out
  expect_identical(out[k * count + seq_len(spare)], rep(SENTINEL, spare))
  matrix(out[seq_len(k * count)], nrow = k)
}

# Columns given as one string each, "(0,1) (0,2)", row 0 first.
cols <- function(text) {
  groups <- regmatches(text, gregexpr("\\(([0-9,]*)\\)", text))[[1]]
  items <- lapply(strsplit(gsub("[()]", "", groups), ","), as.integer)
  do.call(cbind, items)
}

test_that("the documented examples come out in exactly their order", {
  cases <- list(
    list("R_qv_combination_noreplace", 4, 2, "(2,3) (1,3) (0,3) (1,2) (0,2) (0,1)"),
    list("R_qv_combination_replace", 4, 2,
         "(3,3) (2,3) (1,3) (0,3) (2,2) (1,2) (0,2) (1,1) (0,1) (0,0)"),
    list("R_qv_combination_noreplace", 5, 3,
         "(2,3,4) (1,3,4) (0,3,4) (1,2,4) (0,2,4) (0,1,4) (1,2,3) (0,2,3) (0,1,3) (0,1,2)"),
    list("R_qv_combination_noreplace", 4, 4, "(0,1,2,3)"),
    list("R_qv_combination_noreplace", 4, 1, "(3) (2) (1) (0)"),
    list("R_qv_combination_replace", 4, 1, "(3) (2) (1) (0)"),
    list("R_qv_combination_noreplace", 3, 2, "(1,2) (0,2) (0,1)"),
    list("R_qv_combination_replace", 3, 2, "(2,2) (1,2) (0,2) (1,1) (0,1) (0,0)"),
    list("R_qv_combination_replace", 2, 3, "(1,1,1) (0,1,1) (0,0,1) (0,0,0)"),
    list("R_qv_combination_replace", 1, 4, "(0,0,0,0)"),
    list("R_qv_permutation_replace", 3, 2,
         "(2,2) (1,2) (0,2) (2,1) (1,1) (0,1) (2,0) (1,0) (0,0)"),
    list("R_qv_permutation_replace", 1, 3, "(0,0,0)"),
    list("R_qv_permutation_replace", 4, 1, "(3) (2) (1) (0)"),
    list("R_qv_permutation_replace", 2, 3,
         "(1,1,1) (0,1,1) (1,0,1) (0,0,1) (1,1,0) (0,1,0) (1,0,0) (0,0,0)"),
    list("R_qv_permutation_noreplace", 3, 2, "(0,1) (0,2) (1,0) (1,2) (2,1) (2,0)"),
    list("R_qv_permutation_noreplace", 4, 2,
         "(0,1) (0,2) (0,3) (1,0) (1,2) (1,3) (2,1) (2,0) (2,3) (3,1) (3,2) (3,0)"),
    list("R_qv_permutation_noreplace", 3, 3,
         "(0,1,2) (0,2,1) (1,0,2) (1,2,0) (2,1,0) (2,0,1)"),
    list("R_qv_permutation_noreplace", 4, 1, "(0) (1) (2) (3)")
  )
  for (case in cases) {
    expected <- cols(case[[4]])
    got <- run_entry(case[[1]], case[[2]], case[[3]], ncol(expected))
    expect_identical(got, expected, label = sprintf("%s(n = %d, k = %d)",
                                                    case[[1]], case[[2]], case[[3]]))
  }

  # n = k = 4: the first eight columns, and item 2's block opening at column 12.
  got <- run_entry("R_qv_permutation_noreplace", 4, 4, 24)
  expect_identical(got[, 1:8], cols(
    "(0,1,2,3) (0,1,3,2) (0,2,1,3) (0,2,3,1) (0,3,2,1) (0,3,1,2) (1,0,2,3) (1,0,3,2)"))
  expect_identical(got[, 13:15], cols("(2,1,0,3) (2,1,3,0) (2,0,1,3)"))
})

# Every sequence of length k over 1..n, by plain recursion.
all_tuples <- function(n, k) {
  if (k == 0) {
    return(list(integer(0)))
  }
  shorter <- all_tuples(n, k - 1)
  unlist(lapply(seq_len(n), function(first) {
    lapply(shorter, function(rest) c(first, rest))
  }), recursive = FALSE)
}

as_keys <- function(columns) sort(vapply(columns, paste, "", collapse = ","))
matrix_keys <- function(m) as_keys(lapply(seq_len(ncol(m)), function(j) m[, j]))

test_that("every routine lists each selection exactly once on a grid of small n and k", {
  for (n in 0:5) for (k in 0:6) {
    tuples <- all_tuples(n, k)
    keep <- function(ok) as_keys(Filter(ok, tuples))
    label <- sprintf("n = %d, k = %d", n, k)
    expect_identical(matrix_keys(combinations(n, k)),
                     keep(function(t) all(diff(t) > 0)), label = label)
    expect_identical(matrix_keys(combinations(n, k, replace = TRUE)),
                     keep(function(t) all(diff(t) >= 0)), label = label)
    expect_identical(matrix_keys(permutations(n, k)),
                     keep(function(t) !anyDuplicated(t)), label = label)
    expect_identical(matrix_keys(permutations(n, k, replace = TRUE)),
                     as_keys(tuples), label = label)
  }
  # And against utils::combn, a second, unrelated listing of subsets.
  for (n in 1:7) for (k in 1:n) {
    expect_identical(matrix_keys(combinations(n, k)), matrix_keys(utils::combn(n, k)))
  }
})

test_that("combinations come in strictly decreasing colexicographic order", {
  colex_greater <- function(a, b) {
    d <- which(rev(a) != rev(b))[1]
    !is.na(d) && rev(a)[d] > rev(b)[d]
  }
  for (replace in c(FALSE, TRUE)) for (n in 1:6) for (k in 1:4) {
    m <- combinations(n, k, replace)
    if (ncol(m) < 2) next
    ok <- vapply(2:ncol(m), function(j) colex_greater(m[, j - 1], m[, j]), NA)
    expect_true(all(ok), label = sprintf("replace = %s, n = %d, k = %d", replace, n, k))
  }
})

test_that("sequences with replacement count down in base n, row 1 least significant", {
  for (n in 1:4) for (k in 1:4) {
    value <- colSums((permutations(n, k, replace = TRUE) - 1L) * n^(seq_len(k) - 1))
    expect_identical(value, rev(seq_len(n^k) - 1), label = sprintf("n = %d, k = %d", n, k))
  }
})

test_that("counts agree with choose() and falling factorials", {
  falling <- function(n, k) if (k > n) 0 else prod(n - seq_len(k) + 1)
  for (n in c(0:9, 16, 25)) for (k in unique(c(0:5, n - 1, n, n + 1))) {
    if (k < 0) next
    expected <- list(
      list(combinations, FALSE, choose(n, k)),
      list(combinations, TRUE, if (k == 0) 1 else choose(n + k - 1, k)),
      list(permutations, FALSE, falling(n, k)),
      list(permutations, TRUE, n^k)
    )
    for (e in expected) {
      if (e[[3]] * k > 1e6) next
      expect_equal(ncol(e[[1]](n, k, replace = e[[2]])), e[[3]])
    }
  }
})

test_that("counts stay exact up to the .C limit and are never rounded below it", {
  limit <- .Machine$integer.max
  for (n in c(30:40, 60, 100, 1000, 65536, 1e6, 2^31)) for (k in 0:20) {
    exact <- choose(n, k)
    got <- quorvel:::capped_choose(n, k)
    if (exact <= limit) expect_identical(got, exact) else expect_gt(got, limit)
    exact <- if (k > n) 0 else prod(n - seq_len(k) + 1)
    got <- quorvel:::capped_falling(n, k)
    if (exact <= limit) expect_identical(got, exact) else expect_gt(got, limit)
  }
  expect_identical(quorvel:::capped_power(2, 30), 2^30)
  expect_gt(quorvel:::capped_power(2, 31), limit)
  expect_identical(quorvel:::capped_power(1, 1e15), 1)
})

test_that("edge cases have exactly as many columns as the count", {
  cases <- list(
    list(combinations(3, 0), 0L, 1L), list(combinations(0, 0), 0L, 1L),
    list(combinations(2, 3), 3L, 0L), list(combinations(0, 2), 2L, 0L),
    list(combinations(3, 0, TRUE), 0L, 1L), list(combinations(0, 0, TRUE), 0L, 1L),
    list(combinations(0, 2, TRUE), 2L, 0L),
    list(permutations(0), 0L, 1L), list(permutations(3, 0), 0L, 1L),
    list(permutations(2, 3), 3L, 0L), list(permutations(0, 2), 2L, 0L),
    list(permutations(0, 0, TRUE), 0L, 1L), list(permutations(0, 3, TRUE), 3L, 0L),
    list(combinations(5, 1e9), 1000000000L, 0L)
  )
  for (case in cases) expect_identical(case[[1]], matrix(integer(0), case[[2]], case[[3]]))
  expect_identical(dim(combinations(4, 0)), dim(utils::combn(4, 0)))
})

test_that("results are 1-based integer matrices and k defaults to n", {
  expect_identical(combinations(4L, 2L), combinations(4, 2))
  expect_identical(combinations(4, 2)[, 1], c(3L, 4L))
  expect_identical(permutations(4), permutations(4, 4))
  expect_identical(permutations(3)[, 6], c(3L, 1L, 2L))
  expect_identical(combinations(4, 2, replace = TRUE)[, 10], c(1L, 1L))
})

test_that("invalid arguments are refused with a classed error", {
  bad_counts <- list(-1, 2.5, NA, NA_integer_, NaN, Inf, "3", TRUE, c(2, 3),
                     integer(0), NULL, 1i)
  for (bad in bad_counts) {
    expect_error(combinations(bad, 1), class = "quorvel_invalid_argument")
    expect_error(combinations(3, bad), class = "quorvel_invalid_argument")
    expect_error(permutations(bad), class = "quorvel_invalid_argument")
    expect_error(permutations(3, bad, TRUE), class = "quorvel_invalid_argument")
  }
  for (bad in list(NA, "yes", 1, c(TRUE, FALSE), logical(0))) {
    expect_error(combinations(3, 2, bad), class = "quorvel_invalid_argument")
    expect_error(permutations(3, 2, bad), class = "quorvel_invalid_argument")
  }
  expect_error(combinations(-1, 1), class = "quorvel_error")
})

test_that("results too large for .C are refused before anything is allocated", {
  too_large <- list(
    quote(combinations(100, 50)), quote(combinations(1e15, 2)),
    quote(combinations(33, 16)),                 # count fits, 16 * count does not
    quote(combinations(2, 2^31, replace = TRUE)),
    quote(permutations(13)), quote(permutations(2, 31, replace = TRUE)),
    quote(permutations(1, 3e9, replace = TRUE)), # one column, too many rows
    quote(permutations(2^31, 2^31 + 1)),          # no column, too many rows
    quote(permutations(1e300, 2))
  )
  for (call in too_large) {
    expect_error(eval(call), class = "quorvel_too_large", label = deparse(call))
  }
})

test_that("direct calls outside the valid ranges write nothing", {
  cases <- list(
    list("R_qv_combination_noreplace", 3, 0), list("R_qv_combination_noreplace", 3, -1),
    list("R_qv_combination_noreplace", 2, 3), list("R_qv_combination_noreplace", -1, 2),
    list("R_qv_combination_noreplace", 0, 1),
    list("R_qv_combination_replace", 0, 2), list("R_qv_combination_replace", -4, 2),
    list("R_qv_combination_replace", 3, 0), list("R_qv_combination_replace", 3, -2),
    list("R_qv_permutation_replace", 0, 2), list("R_qv_permutation_replace", -1, 2),
    list("R_qv_permutation_replace", 3, 0), list("R_qv_permutation_replace", 3, -5),
    list("R_qv_permutation_noreplace", 3, 0), list("R_qv_permutation_noreplace", 3, -1),
    list("R_qv_permutation_noreplace", -2, 1),
    # valid, but there is nothing to write
    list("R_qv_permutation_noreplace", 2, 3), list("R_qv_permutation_noreplace", 0, 2),
    list("R_qv_permutation_noreplace", 8, 9)
  )
  for (case in cases) {
    out <- .C(case[[1]], out = rep(SENTINEL, 16), n = as.integer(case[[2]]),
              k = as.integer(case[[3]]), PACKAGE = "quorvel")
    expect_identical(out$out, rep(SENTINEL, 16),
                     label = sprintf("%s(n = %d, k = %d)", case[[1]], case[[2]], case[[3]]))
  }
})
