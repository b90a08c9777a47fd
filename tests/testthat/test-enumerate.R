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
    m <- combinations(n, k, replace, order = "library")
    if (ncol(m) < 2) next
    ok <- vapply(2:ncol(m), function(j) colex_greater(m[, j - 1], m[, j]), NA)
    expect_true(all(ok), label = sprintf("replace = %s, n = %d, k = %d", replace, n, k))
  }
})

test_that("sequences with replacement count down in base n, row 1 least significant", {
  for (n in 1:4) for (k in 1:4) {
    value <- colSums((permutations(n, k, replace = TRUE, order = "library") - 1L) * n^(seq_len(k) - 1))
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

test_that("counts are exact up to 2^53 and the nearest double beyond", {
  falling <- function(n, k) if (k > n) 0 else prod(n - seq_len(k) + 1)
  grid <- expand.grid(n = c(0:12, 30:34, 60, 1000, 65536, 2^31), k = 0:12)
  for (family in list(
    list(count_combinations, FALSE, function(n, k) choose(n, k)),
    list(count_combinations, TRUE, function(n, k) if (k == 0) 1 else choose(n + k - 1, k)),
    list(count_permutations, FALSE, falling),
    list(count_permutations, TRUE, function(n, k) n^k)
  )) {
    exact <- mapply(family[[3]], grid$n, grid$k)
    got <- mapply(family[[1]], grid$n, grid$k, family[[2]])
    expect_identical(got[exact < 2^53], exact[exact < 2^53])
  }
  # Nearest doubles of exact counts (from Python's exact integers), where
  # choose() and ^ are off by ulps; 3^34 is odd, a tie that goes to even.
  cases <- list(
    list(count_combinations(67, 33), 0x1.8add8278972bcp+63),
    list(count_combinations(100, 50), 0x1.45ff5d3b10704p+96),
    list(count_combinations(1000, 500), 0x1.9d4965077dfecp+994),
    list(count_combinations(2^60, 3), 0x1.5555555555555p+177),
    list(count_combinations(2^40, 3, replace = TRUE), 0x1.5555555559555p+117),
    list(count_combinations(2^27, 2), 2^53 - 2^26),
    list(count_combinations(3, 2^20, replace = TRUE), 549757386753),
    list(count_permutations(3, 34, replace = TRUE), 0x1.d9fe779881944p+53),
    list(count_permutations(30), 0x1.a27ec6e1f2d0dp+107),
    list(count_permutations(2^53 + 2, 2), 0x1.0000000000002p+106),
    list(count_permutations(170), 0x1.4ab7864418639p+1019),
    list(count_permutations(171), Inf),
    list(count_combinations(1030, 515), Inf),
    list(count_permutations(1e300, 2), Inf),
    list(count_permutations(2, 1e300, replace = TRUE), Inf),
    list(count_combinations(1e300, 1e300), 1),
    list(count_permutations(0, 0), 1), list(count_permutations(0, 2, TRUE), 0),
    list(count_combinations(0, 0, TRUE), 1), list(count_combinations(0, 3, TRUE), 0),
    list(count_permutations(2, 3), 0), list(count_combinations(2, 3), 0)
  )
  expect_identical(vapply(cases, `[[`, 0, 1), vapply(cases, `[[`, 0, 2))
  expect_identical(count_permutations(5), 120)
  expect_identical(count_permutations(5, replace = TRUE), 3125)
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
  expect_identical(combinations(4, 2, order = "library")[, 1], c(3L, 4L))
  expect_identical(permutations(4), permutations(4, 4))
  expect_identical(permutations(3, order = "library")[, 6], c(3L, 1L, 2L))
  expect_identical(combinations(4, 2, replace = TRUE, order = "library")[, 10], c(1L, 1L))
})

test_that("invalid arguments are refused with a classed error", {
  bad_counts <- list(-1, 2.5, NA, NA_integer_, NaN, Inf, "3", TRUE, c(2, 3),
                     integer(0), NULL, 1i)
  for (bad in bad_counts) {
    expect_error(combinations(3, bad), class = "quorvel_invalid_argument")
    expect_error(permutations(3, bad, TRUE), class = "quorvel_invalid_argument")
  }
  # Any other vector as `n` is the items.
  for (bad in list(-1, 2.5, NA_integer_, NA_real_, NaN, Inf, NULL, list(3), mean)) {
    expect_error(combinations(bad, 1), class = "quorvel_invalid_argument")
    expect_error(permutations(bad), class = "quorvel_invalid_argument")
    expect_error(count_combinations(bad, 1), class = "quorvel_invalid_argument")
  }
  for (bad in list(NA, "yes", 1, c(TRUE, FALSE), logical(0))) {
    expect_error(combinations(3, 2, bad), class = "quorvel_invalid_argument")
    expect_error(permutations(3, 2, bad), class = "quorvel_invalid_argument")
  }
  expect_error(combinations(-1, 1), class = "quorvel_error")
})

test_that("results R cannot hold are refused before anything is allocated", {
  too_large <- list(
    quote(combinations(100, 50)), quote(combinations(1e15, 2)),
    quote(combinations(2, 2^31, replace = TRUE)),
    quote(permutations(13)), quote(permutations(2, 31, replace = TRUE)),
    quote(permutations(1, 3e9, replace = TRUE)),  # one column, too many rows
    quote(permutations(2^31, 2^31 + 1)),          # no column, too many rows
    quote(combinations(2^27 + 1, 2^27)),          # each side fits, 2^54 elements do not
    quote(permutations(1e300, 2)),
    quote(permutations(3e9, 1, from = 1, to = 2)),    # items past integer range
    quote(combinations(200, 20, from = 1, to = 2)),   # too many columns to number
    quote(permutations(13, from = 1, to = 2^31)),
    quote(combinations(2^31, 1, index = 1:3 + 0))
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

# The four listings by name in the library's order, each as a function of
# n, k and the slicing arguments, with its .C entry point.
families <- list(
  subsets = list(f = function(n, k, ...) combinations(n, k, FALSE, order = "library", ...),
                 entry = "R_qv_combination_noreplace"),
  multisets = list(f = function(n, k, ...) combinations(n, k, TRUE, order = "library", ...),
                   entry = "R_qv_combination_replace"),
  sequences = list(f = function(n, k, ...) permutations(n, k, TRUE, order = "library", ...),
                   entry = "R_qv_permutation_replace"),
  distinct = list(f = function(n, k, ...) permutations(n, k, FALSE, order = "library", ...),
                  entry = "R_qv_permutation_noreplace")
)

test_that("the R functions list what the .C entry points list, one higher", {
  for (name in names(families)) for (n in 1:7) for (k in 1:6) {
    m <- families[[name]]$f(n, k)
    if (ncol(m) == 0 || length(m) > 1e5) next
    expect_identical(m, run_entry(families[[name]]$entry, n, k, ncol(m)) + 1L,
                     label = sprintf("%s(n = %d, k = %d)", name, n, k))
  }
})

test_that("every slice from..to is that part of the full listing", {
  for (name in names(families)) {
    f <- families[[name]]$f
    got <- expected <- list()
    for (n in 0:5) for (k in 0:4) {
      full <- f(n, k)
      count <- ncol(full)
      if (count == 0 || count > 40) next
      for (from in seq_len(count)) for (to in from:count) {
        got[[length(got) + 1]] <- f(n, k, from = from, to = to)
        expected[[length(expected) + 1]] <- full[, from:to, drop = FALSE]
      }
      positions <- c(count, 1, sample(count), count, count)
      got <- c(got, list(f(n, k, from = count), f(n, k, to = 1),
                         f(n, k, index = positions), f(n, k, index = integer(0))))
      expected <- c(expected, list(full[, count, drop = FALSE], full[, 1, drop = FALSE],
                                   full[, positions, drop = FALSE], full[, 0, drop = FALSE]))
    }
    expect_identical(got, expected, label = name)
  }
})

# Ranks (1-based positions) of columns of 1-based items, computed from the
# definitions of the orders, independently of the library's unranking.
# Exact in doubles for positions up to 2^53.
colex_position <- function(column, count, multiset = FALSE) {
  c0 <- column - 1 + if (multiset) seq_along(column) - 1 else 0
  count - sum(vapply(seq_along(c0), function(i) choose(c0[i], i), 0))
}
countdown_position <- function(column, n) {
  count <- n^length(column)
  count - sum((column - 1) * n^(seq_along(column) - 1))
}
exchange_position <- function(column, n) {
  pool <- seq_len(n)
  k <- length(column)
  rank <- 0
  for (d in seq_len(k)) {
    i <- match(column[d], pool)
    block <- prod(n - d - seq_len(k - d) + 1)
    rank <- rank + (i - d) * block
    pool[c(d, i)] <- pool[c(i, d)]
  }
  rank + 1
}

test_that("unranking holds at the ends and around 2^31 and 2^53", {
  near <- function(count) {
    p <- c(1, 2, 2^31 - 1, 2^31, 2^31 + 1, 2^52, 2^53 - 1, 2^53, count - 1, count)
    unique(p[p <= min(count, 2^53)])
  }
  cases <- list(
    list(f = function(...) combinations(2^27, 2, order = "library", ...), count = count_combinations(2^27, 2),
         position = function(col, count) colex_position(col, count)),
    list(f = function(...) combinations(65537, 2, order = "library", ...), count = count_combinations(65537, 2),
         position = function(col, count) colex_position(col, count)),
    list(f = function(...) combinations(2^27 - 1, 2, TRUE, order = "library", ...),
         count = count_combinations(2^27 - 1, 2, TRUE),
         position = function(col, count) colex_position(col, count, multiset = TRUE)),
    list(f = function(...) combinations(645, 7, order = "library", ...), count = count_combinations(645, 7),
         position = function(col, count) colex_position(col, count)),
    list(f = function(...) permutations(2, 53, TRUE, order = "library", ...), count = 2^53,
         position = function(col, count) countdown_position(col, 2)),
    list(f = function(...) permutations(46341, 2, TRUE, order = "library", ...), count = 46341^2,
         position = function(col, count) countdown_position(col, 46341)),
    list(f = function(...) permutations(208064, 3, order = "library", ...), count = count_permutations(208064, 3),
         position = function(col, count) exchange_position(col, 208064)),
    list(f = function(...) permutations(46341, 2, order = "library", ...), count = count_permutations(46341, 2),
         position = function(col, count) exchange_position(col, 46341))
  )
  for (case in cases) {
    positions <- near(case$count)
    m <- case$f(index = positions)
    got <- vapply(seq_along(positions), function(j) case$position(m[, j], case$count), 0)
    expect_identical(got, positions)
    # A slice across each position agrees with its single columns.
    for (p in positions[positions < min(case$count, 2^53)]) {
      expect_identical(case$f(from = p, to = p + 1), case$f(index = c(p, p + 1)))
    }
  }
  # A listing past 2^53 still numbers its first 2^53 columns.
  column <- permutations(2, 60, TRUE, index = 2^53, order = "library")
  expect_identical(countdown_position(column, 2), 2^53)
})

test_that("threads write exactly what one thread writes", {
  lib <- "library"
  cases <- list(
    function(threads) combinations(40, 6, threads = threads, order = lib),
    function(threads) combinations(30, 6, TRUE, threads = threads, order = lib),
    function(threads) permutations(10, threads = threads, order = lib),
    function(threads) permutations(8, 7, TRUE, threads = threads, order = lib),
    function(threads) permutations(11, 9, from = 123457, to = 2e6, threads = threads,
                                   order = lib),
    function(threads) combinations(2e6, 3, index = round(seq(1, 1e12, length.out = 1e5)),
                                   threads = threads, order = lib)
  )
  for (case in cases) {
    serial <- case(1)
    for (threads in c(2, 3, 8, 1000)) expect_identical(case(threads), serial)
  }
})

test_that("items of any atomic vector are listed by position, in their type", {
  vectors <- list(
    c(TRUE, FALSE, NA), c(10L, NA, -3L), c(0.5, NaN, -Inf), c(1i, 2 + 0i, NA),
    c("a", NA, "c"), as.raw(c(1, 255, 7))
  )
  index <- combinations(3, 2)
  for (v in vectors) {
    got <- combinations(k = 2, items = v)
    expect_identical(got, matrix(v[index], nrow = 2), label = typeof(v))
    expect_identical(permutations(3, items = v), matrix(v[permutations(3)], nrow = 3))
  }
  f <- factor(c("lo", "hi", "lo", NA), levels = c("lo", "hi"))
  expect_identical(permutations(k = 1, items = f), matrix(c("lo", "hi", "lo", NA), nrow = 1))
  named <- c(x = 1.5, y = 2.5)
  expect_identical(combinations(2, 2, items = named), matrix(c(1.5, 2.5), nrow = 2))
  expect_identical(combinations(k = 1, items = as.Date(0, origin = "1970-01-01")),
                   matrix(0, 1, 1))
  expect_identical(combinations(k = 2, items = character(0)), matrix(character(0), 2, 0))
  expect_identical(combinations(k = 0, items = letters), matrix(character(0), 0, 1))
  expect_identical(permutations(items = letters[1:3], from = 4, to = 4),
                   matrix(c("b", "c", "a"), nrow = 3))
})

test_that("bad positions, threads and items are refused by class", {
  bad <- list(
    quote(combinations(5, 2, from = 0)), quote(combinations(5, 2, to = 11)),
    quote(combinations(5, 2, from = 4, to = 3)), quote(combinations(5, 2, from = 1.5)),
    quote(combinations(5, 2, from = NA)), quote(combinations(5, 2, from = c(1, 2))),
    quote(combinations(5, 2, from = "1")), quote(combinations(5, 2, to = Inf)),
    quote(permutations(4, index = c(1, NA))), quote(permutations(4, index = 25)),
    quote(permutations(4, index = 0)), quote(permutations(4, index = 2.5)),
    quote(permutations(4, index = TRUE)), quote(permutations(4, index = "3")),
    quote(permutations(4, index = 1, from = 1)), quote(permutations(4, index = 1, to = 2)),
    quote(permutations(2, 60, TRUE, index = 2^53 + 2)),
    quote(combinations(2, 3, from = 1)),
    quote(combinations(5, 2, threads = 0)), quote(combinations(5, 2, threads = 1.5)),
    quote(combinations(5, 2, threads = NA)), quote(permutations(5, threads = c(2, 2))),
    quote(permutations(5, threads = Inf)), quote(permutations(5, threads = "2")),
    quote(combinations(3, 2, items = 1:4)), quote(combinations(k = 2, items = list(1, 2))),
    quote(combinations(k = 2, items = mean)), quote(count_permutations(-1)),
    quote(count_permutations(3, 2, NA)),
    # NA as the number of items, or items all NA, are slips, not listings.
    quote(combinations(NA, 2)), quote(permutations(c(NA, NA))),
    quote(combinations(k = 1, items = NA_character_)), quote(count_combinations(NA, 2)),
    quote(rank_permutations(1, NA)), quote(sample_permutations(NA, size = 1)),
    quote(combinations_apply(factor(NA), 1, ncol))
  )
  for (call in bad) {
    expect_error(eval(call), class = "quorvel_invalid_argument", label = deparse(call))
  }
})

test_that("direct .Call misuse is refused, not obeyed", {
  call <- function(...) .Call("R_qv_enumerate", FALSE, ..., NULL, FALSE, FALSE,
                              PACKAGE = "quorvel")
  expect_error(call(5, 2, NA, 1, 10, NULL, 1))
  expect_error(call(-1, 2, FALSE, 1, 1, NULL, 1))
  expect_error(call(5, 2, FALSE, 1, 11, NULL, 1))
  expect_error(call(5, 2, FALSE, 0, 3, NULL, 1))
  expect_error(call(5, 2, FALSE, 1, 3, 1:3, 1))
  expect_error(call(5, 2, FALSE, 1, 3, c(1, 11), 1))
  expect_error(call(5, 2, FALSE, 1, 3, NULL, 0))
  expect_error(call(5, 2e9, FALSE, 1, 0, NULL, 1), NA)
  expect_error(.Call("R_qv_enumerate", TRUE, 13, 13, FALSE, 1, 2^53, NULL, 1, NULL, FALSE,
                     FALSE, PACKAGE = "quorvel"))
  expect_error(.Call("R_qv_enumerate", NA, 5, 2, FALSE, 1, 1, NULL, 1, NULL, FALSE, FALSE,
                     PACKAGE = "quorvel"))
  listed <- function(lexicographic, rows) {
    .Call("R_qv_enumerate", FALSE, 5, 2, FALSE, 1, 1, NULL, 1, NULL, lexicographic, rows,
          PACKAGE = "quorvel")
  }
  expect_error(listed(TRUE, TRUE), NA)
  expect_error(listed(NA, FALSE))
  expect_error(listed(FALSE, c(TRUE, TRUE)))
  expect_error(.Call("R_qv_count", TRUE, 3, NaN, FALSE, NULL, PACKAGE = "quorvel"))
})

# /proc/meminfo's estimate of what can be allocated without swapping, in
# bytes; 0 where it is unknown.
available_memory <- function() {
  info <- tryCatch(readLines("/proc/meminfo"), error = function(e) character())
  line <- grep("^MemAvailable:", info, value = TRUE)
  if (length(line) == 0) 0 else as.numeric(gsub("[^0-9]", "", line)) * 1024
}

test_that("a listing past 2^31 elements comes back as a long vector", {
  # Over 9 GB: only when asked for, and only where the memory is free.
  skip_unless_large_tests()
  skip_if(available_memory() < 16 * 2^30, "less than 16 GB of free memory")
  count <- count_combinations(30, 15)
  m <- combinations(30, 15, threads = 4)
  expect_identical(dim(m), c(15L, as.integer(count)))
  expect_gt(length(m), 2^31)
  set.seed(9)
  positions <- c(1, 2, floor(2^31 / 15), count - 1, count, sample(count, 200))
  got <- vapply(positions, function(p) colex_position(m[, p], count), 0)
  expect_identical(got, positions)
  expect_identical(m[, positions], combinations(30, 15, index = positions))
})

test_that("Ctrl-C stops a long enumeration within a second, R still usable", {
  setup <- "positions <- rep(c(1, 3), 1e7)" # each unranked on its own: slow
  for (threads in c(1, 4)) {
    got <- interrupt_child(setup, sprintf(
      "combinations(1e5, 4, index = positions, threads = %d)", threads))
    expect_lt(got$latency, 1)
    expect_identical(got$after, 55, label = paste(got$output, collapse = "\n"))
  }
})

test_that("Ctrl-C stops a listing of one long column within a second", {
  # 1.6 GB in the child: a column of 4e8 rows took 3.5 s as one piece.
  got <- interrupt_child("", "permutations(1, 4e8, replace = TRUE)", after = 0.3)
  expect_lt(got$latency, 1)
  expect_identical(got$after, 55, label = paste(got$output, collapse = "\n"))
})

test_that("columns of more than 2^20 rows are those of the short listings", {
  expect_identical(permutations(1, 2^21 + 3, TRUE)[c(1, 2^21 + 3), 1], c(1L, 1L))
  expect_identical(combinations(2^21 + 5, 2^21 + 5), matrix(seq_len(2^21 + 5)))
  long <- combinations(2^21 + 2, 2^21 + 1, index = c(2, 2^21 + 2), order = "library")
  expect_identical(long[, 1], seq_len(2^21 + 2)[-2]) # the largest but one lacks item 2
  expect_identical(long[, 2], seq_len(2^21 + 1))
})

test_that("listings of distinct items from many need memory for their columns alone", {
  # The exchange's pool of n items took 4 GB here.
  got <- run_in_child_limited(c("x <- permutations(1e9, 2, to = 3)",
                                "y <- permutations(2e9, 2, index = c(1, 2^53), threads = 2)",
                                "cat(x, y, sep = ',')"), kb = 1e6)
  # Column 2^53 by hand: 2^53 - 1 = 4503599 (2e9 - 1) + 1259244590.
  expect_identical(got$output, "1,2,1,3,1,4,1,2,4503600,1259244592")
})

test_that("runs without a pool follow the exchange from any column", {
  for (n in c(4097, 5000)) {
    count <- count_permutations(n, 2)
    for (from in c(1, n - 3, 2 * (n - 1) - 2, count - 5)) {
      m <- permutations(n, 2, from = from, to = from + 5, order = "library")
      got <- vapply(seq_len(ncol(m)), function(j) exchange_position(m[, j], n), 0)
      expect_identical(got, from + 0:5, label = sprintf("n = %d from %.0f", n, from))
    }
  }
  m <- permutations(5000, 3, from = 4.2e6, to = 4.2e6 + 12000, threads = 3, order = "library")
  expect_identical(m, permutations(5000, 3, index = 4.2e6 + 0:12000, order = "library"))
})

test_that("sizes are checked before the items or positions are read", {
  # Each asked for 4 to 24 GB before it got to its answer or its refusal.
  got <- run_in_child_limited(c(
    "a <- combinations(items = 1:1e9, k = 2, to = 5, order = 'library')",
    "b <- permutations(items = 1:3e9, k = 0)",
    "c <- tryCatch(combinations(40, 10, index = 1:3e9), quorvel_too_large = function(e) 'refused')",
    "cat(a[, 5], dim(b), c, sep = ',')"), kb = 1.5e6)
  expect_identical(got$output, "999999995,1000000000,0,1,refused")
})

test_that("a listing whose result holds no item is returned for any n", {
  cases <- list(
    list(combinations(3e9, 0), 0L, 1L, count_combinations(3e9, 0)),
    list(permutations(2^31, 0), 0L, 1L, count_permutations(2^31, 0)),
    list(combinations(3e9, 0, TRUE), 0L, 1L, count_combinations(3e9, 0, TRUE)),
    list(combinations(3e9, 2, index = numeric(0)), 2L, 0L, 0),
    list(permutations(3e9, 0, from = 1, to = 1), 0L, 1L, 1)
  )
  for (case in cases) {
    expect_identical(case[[1]], matrix(integer(0), case[[2]], case[[3]]))
    expect_identical(ncol(case[[1]]), as.integer(case[[4]]))
  }
  expect_error(combinations(3e9, 1, index = 1), class = "quorvel_too_large")
})

test_that("positions are judged by their values, whatever the vector claims", {
  # Claims sorted with no NA, and holds an NA.
  lying <- .Internal(wrap_meta(c(5, NA, 1, 2), 1L, 1L))
  lying_int <- .Internal(wrap_meta(c(5L, NA, 1L, 2L), 1L, 1L))
  for (index in list(lying, lying_int)) {
    expect_error(combinations(5, 2, index = index), class = "quorvel_invalid_argument")
  }
  honest <- .Internal(wrap_meta(c(5, 3, 1, 2), 0L, 1L))
  expect_identical(combinations(5, 2, index = honest), combinations(5, 2)[, c(5, 3, 1, 2)])
  expect_error(combinations(5, 2, from = .Internal(wrap_meta(NA_real_, 1L, 1L))),
               class = "quorvel_invalid_argument")
})

# The peers' listings from base R, one combination or sequence per row of
# 1-based items in lexicographic order: combn() for subsets, expand.grid()
# for sequences with repeats (its first column varies fastest, so its
# columns reversed count up with the first most significant) and what they
# keep of those for multisets, and a small recursive generator for
# sequences of distinct items.
lexicographic_rows <- function(family, n, k) {
  if (family == "subsets") {
    return(if (k > n) matrix(integer(0), 0, k) else t(utils::combn(n, k)))
  }
  if (family == "distinct") {
    return(distinct_rows(seq_len(n), k))
  }
  grid <- as.matrix(expand.grid(rep(list(seq_len(n)), k)))[, rev(seq_len(k)), drop = FALSE]
  dimnames(grid) <- NULL
  if (family == "multisets") {
    grid <- grid[apply(grid, 1, function(r) all(diff(r) >= 0)), , drop = FALSE]
  }
  grid
}
distinct_rows <- function(items, k) {
  if (k == 0) return(matrix(integer(0), 1, 0))
  if (length(items) < k) return(matrix(integer(0), 0, k))
  do.call(rbind, lapply(seq_along(items), function(i) {
    cbind(items[i], distinct_rows(items[-i], k - 1))
  }))
}

# Whether every row of `m` is a combination or sequence of the family over
# 1..n.
all_members <- function(m, family, n) {
  k <- ncol(m)
  later <- m[, -1, drop = FALSE]
  earlier <- m[, -k, drop = FALSE]
  pairs <- utils::combn(k, 2)
  all(m >= 1 & m <= n) && switch(family,
    subsets = all(later > earlier), multisets = all(later >= earlier), sequences = TRUE,
    distinct = all(apply(pairs, 2, function(p) all(m[, p[[1]]] != m[, p[[2]]]))))
}

listing_count_of <- function(family, n, k) {
  switch(family,
    subsets = count_combinations(n, k), multisets = count_combinations(n, k, TRUE),
    sequences = count_permutations(n, k, TRUE), distinct = count_permutations(n, k))
}

# The four listings by name, in any order and layout.
listing_of <- function(family, n, k, ...) {
  switch(family,
    subsets = combinations(n, k, ...), multisets = combinations(n, k, TRUE, ...),
    sequences = permutations(n, k, TRUE, ...), distinct = permutations(n, k, ...))
}

test_that("each order and layout is the peers' listing, built from base R", {
  for (family in names(families)) for (n in 1:6) for (k in 1:5) {
    if (ncol(listing_of(family, n, k)) > 2000) next
    label <- sprintf("%s n = %d k = %d", family, n, k)
    peers <- lexicographic_rows(family, n, k)
    library_columns <- listing_of(family, n, k, order = "library")
    expect_identical(listing_of(family, n, k, order = "lexicographic", layout = "rows"),
                     peers, label = label)
    expect_identical(listing_of(family, n, k, order = "lexicographic"), t(peers), label = label)
    expect_identical(listing_of(family, n, k, order = "library", layout = "rows"),
                     t(library_columns), label = label)
  }
  # Items and the edges: combn() with a vector, empty and missing listings.
  expect_identical(combinations(letters[1:6], 3, order = "lexicographic"),
                   utils::combn(letters[1:6], 3))
  expect_identical(permutations(c("x", "y", "z"), order = "lex", layout = "rows"),
                   distinct_rows(c("x", "y", "z"), 3))
  expect_identical(combinations(4, 0, layout = "rows"), matrix(integer(0), 1, 0))
  expect_identical(combinations(2, 3, layout = "rows"), matrix(integer(0), 0, 3))
  expect_identical(permutations(0, 2, TRUE, layout = "rows", order = "lexicographic"),
                   matrix(integer(0), 0, 2))
})

test_that("every listing function lists and numbers in lexicographic order by default", {
  for (family in names(families)) for (n in 1:5) for (k in 1:4) {
    expect_identical(listing_of(family, n, k), t(lexicographic_rows(family, n, k)),
                     label = sprintf("%s n = %d k = %d", family, n, k))
  }
  expect_identical(combinations(6, 3), utils::combn(6, 3))
  expect_identical(combinations(k = 2, freq = c(2, 1, 1)), cbind(c(1L, 1L), 1:2, c(1L, 3L), 2:3))
  expect_identical(rank_combinations(utils::combn(6, 3), 6), as.double(1:20))
  expect_identical(rank_permutations(t(distinct_rows(1:4, 2)), 4), as.double(1:12))
  set.seed(3)
  drawn <- sample_permutations(5, 3, size = 4)
  expect_identical(structure(drawn, positions = NULL),
                   t(distinct_rows(1:5, 3))[, attr(drawn, "positions")])
  expect_identical(combinations_apply(6, 3, identity, chunk = 7, combine = cbind),
                   utils::combn(6, 3))
  expect_identical(permutations_apply(4, 2, identity, chunk = 5, combine = cbind),
                   t(distinct_rows(1:4, 2)))
})

test_that("slices, positions and threads keep to lexicographic order", {
  for (family in names(families)) for (layout in c("columns", "rows")) {
    f <- function(...) listing_of(family, 5, 3, order = "lexicographic", layout = layout, ...)
    whole <- f()
    pick <- function(j) if (layout == "rows") whole[j, , drop = FALSE] else whole[, j, drop = FALSE]
    count <- if (layout == "rows") nrow(whole) else ncol(whole)
    got <- list(f(from = 2, to = count - 1), f(from = count), f(index = c(count, 1, 3, 3)),
                f(threads = 3))
    expected <- list(pick(2:(count - 1)), pick(count), pick(c(count, 1, 3, 3)), whole)
    expect_identical(got, expected, label = paste(family, layout))
  }
  # Large enough for many chunks and tiles on several threads, with and
  # without the pool of distinct items: rows of the family, each after the
  # one before it lexicographically, are the lexicographic listing once
  # their number is right.
  in_order <- function(m) {
    step <- m[-1, , drop = FALSE] - m[-nrow(m), , drop = FALSE]
    moved <- step != 0
    first <- cbind(seq_len(nrow(step)), max.col(moved, ties.method = "first"))
    all(rowSums(moved) > 0) && all(step[first] > 0)
  }
  cases <- list(
    list("subsets", 25, 6), list("multisets", 14, 6), list("sequences", 6, 7),
    list("distinct", 9, 9), list("distinct", 30, 4)
  )
  for (case in cases) {
    f <- function(...) listing_of(case[[1]], case[[2]], case[[3]], order = "lexicographic", ...)
    rows <- f(layout = "rows", threads = 4)
    expect_true(in_order(rows), label = case[[1]])
    expect_identical(nrow(rows), as.integer(listing_count_of(case[[1]], case[[2]], case[[3]])))
    expect_true(all_members(rows, case[[1]], case[[2]]), label = case[[1]])
    expect_identical(f(threads = 3), t(rows))
    expect_identical(f(layout = "rows"), rows)
    count <- nrow(rows)
    p <- c(1, 2, count %/% 3, count - 1, count)
    expect_identical(f(index = p, layout = "rows"), rows[p, ])
    expect_identical(f(from = count - 2, to = count), t(rows[count - 2:0, ]))
  }
  expect_identical(combinations(25, 6, order = "lexicographic", layout = "rows"),
                   t(utils::combn(25, 6)))
  # Distinct items from more than the pool holds, across runs of the last row.
  slice <- permutations(5000, 2, from = 4990, to = 3e4, order = "lexicographic",
                        layout = "rows", threads = 4)
  expect_true(in_order(slice))
  expect_identical(slice[c(1, 10, 11, 5009, 5010), ],
                   rbind(c(1L, 4991L), c(1L, 5000L), c(2L, 1L), c(2L, 5000L), c(3L, 1L)))
  expect_identical(slice, t(permutations(5000, 2, index = 4990:3e4, order = "lex")))
  # Columns of more than 2^20 rows, where each is unranked on its own.
  long <- combinations(2^21 + 2, 2^21 + 1, index = c(1, 2), order = "lexicographic",
                       layout = "rows")
  expect_identical(long[1, ], seq_len(2^21 + 1))
  expect_identical(long[2, ], seq_len(2^21 + 2)[-(2^21 + 1)])
})

test_that("a multiset's listings keep to the order and layout too", {
  within <- function(rows, freq) {
    apply(rows, 1, function(r) all(tabulate(r, length(freq)) <= freq))
  }
  for (freq in list(c(2, 1, 3), c(1, 0, 2, 2))) for (k in 1:4) {
    grid <- lexicographic_rows("sequences", length(freq), k)
    perms <- grid[within(grid, freq), , drop = FALSE]
    combs <- perms[apply(perms, 1, function(r) all(diff(r) >= 0)), , drop = FALSE]
    label <- sprintf("freq %s k = %d", toString(freq), k)
    expect_identical(combinations(k = k, freq = freq, order = "lex", layout = "rows"), combs,
                     label = label)
    expect_identical(permutations(k = k, freq = freq, order = "lex", layout = "rows"), perms,
                     label = label)
    expect_identical(permutations(k = k, freq = freq), t(perms), label = label)
    last_first <- rev(seq_len(nrow(combs)))
    expect_identical(combinations(k = k, freq = freq, order = "lex", index = last_first),
                     t(combs[last_first, , drop = FALSE]), label = label)
    expect_identical(rank_combinations(combs, freq = freq, layout = "rows", order = "lex"),
                     as.double(seq_len(nrow(combs))), label = label)
  }
  # A table as n is the items with their counts.
  x <- c("b", "a", "b", "c")
  expect_identical(combinations(table(x), 2, order = "lexicographic", layout = "rows"),
                   rbind(c("a", "b"), c("a", "c"), c("b", "b"), c("b", "c")))
  expect_identical(count_permutations(table(x)), 12)
  # a b b c, a b c b, a c b b, b a b c, b a c b, b b a c, b b c a, b c a b, b c b a
  expect_identical(rank_permutations(c("b", "c", "b", "a"), table(x), order = "lex"), 9)
})

test_that("a vector n is the items, as combn() takes them", {
  expect_identical(combinations(letters[1:4], 2), combinations(k = 2, items = letters[1:4]))
  expect_identical(combinations(c(2, 3), 1), utils::combn(c(2, 3), 1))
  expect_identical(permutations(c(10L, 20L)), matrix(c(10L, 20L, 20L, 10L), 2))
  expect_identical(combinations("3", 1), matrix("3", 1))
  expect_identical(combinations(TRUE, 1), matrix(TRUE, 1))
  expect_identical(combinations(factor(c("lo", "hi")), 2), matrix(c("lo", "hi"), 2))
  expect_identical(combinations(integer(0), 2), matrix(integer(0), 2, 0))
  expect_identical(combinations(as.Date("2024-01-02"), 1), matrix(19724, 1))
  expect_identical(combinations(4, 2), combinations(4L, 2))  # a single number is a count
  expect_identical(count_combinations(letters, 3), choose(26, 3))
  expect_identical(count_permutations(letters[1:5]), 120)
  expect_identical(count_permutations(k = 2, items = 1:5, replace = TRUE), 25)
  set.seed(3)
  s <- sample_permutations(letters[1:5], 2, size = 4)
  expect_identical(unclass(s)[, ], permutations(letters[1:5], 2, index = attr(s, "positions")))
  expect_error(combinations(letters, 2, items = letters), class = "quorvel_invalid_argument")
  expect_error(count_combinations(1:3, 2, items = 1:3), class = "quorvel_invalid_argument")
})

test_that("exact counts are gmp big integers, and need gmp", {
  skip_if_not_installed("gmp")
  # Exact values from Python's integers.
  cases <- list(
    list(count_combinations(100, 50, exact = TRUE), "100891344545564193334812497256"),
    list(count_combinations(2^60, 3, exact = TRUE),
         "255415923477648142395110506632593594535526825092710400"),
    list(count_combinations(40, 30, TRUE, exact = TRUE), "31627280033224861216"),
    list(count_permutations(30, exact = TRUE), "265252859812191058636308480000000"),
    list(count_permutations(3, 34, TRUE, exact = TRUE), "16677181699666569"),
    list(count_permutations(1e6, 3, exact = TRUE), "999997000002000000"),
    list(count_permutations(letters, 20, exact = TRUE), "560127029342507827200000"),
    list(count_combinations(2000, 1000, exact = TRUE) %% 1000003, "311237")
  )
  for (case in cases) expect_identical(as.character(case[[1]]), case[[2]])
  for (n in c(0:6, 20)) for (k in 0:7) for (replace in c(FALSE, TRUE)) {
    expect_identical(as.numeric(count_combinations(n, k, replace, exact = TRUE)),
                     count_combinations(n, k, replace))
    expect_identical(as.numeric(count_permutations(n, k, replace, exact = TRUE)),
                     count_permutations(n, k, replace))
  }
  expect_s3_class(count_combinations(2, 3, exact = TRUE), "bigz")
  expect_error(count_combinations(1e7, 5e6, exact = TRUE), class = "quorvel_too_large")
  expect_error(count_permutations(2, 1e7, TRUE, exact = TRUE), class = "quorvel_too_large")
  expect_error(count_combinations(5, 2, exact = NA), class = "quorvel_invalid_argument")
  expect_s3_class(count_combinations(k = 2, freq = c(1, 2), exact = TRUE), "bigz")
  # Where gmp cannot be loaded, a classed error says so.
  hidden <- Filter(function(lib) !dir.exists(file.path(lib, "gmp")), .libPaths())
  skip_if(!any(dir.exists(file.path(hidden, "quorvel"))), "quorvel shares a library with gmp")
  got <- run_in_child(c(
    "r <- tryCatch(count_combinations(5, 2, exact = TRUE), quorvel_missing_package = function(e) 'refused')",
    "m <- tryCatch(count_permutations(freq = 1:2, exact = TRUE), quorvel_missing_package = function(e) 'refused')",
    "cat(requireNamespace('gmp', quietly = TRUE), r, m, count_combinations(5, 2))"),
    libs = hidden)
  expect_identical(got$output, "FALSE refused refused 10")
})
