# Partitions and compositions against a small recursive reference, the
# known partition numbers, and their own positions.

# Every non-decreasing sequence of k values from `allowed` (ascending)
# summing to n, in lexicographic order, as the columns of a matrix; with
# `distinct` non-zero values rise strictly.  Sequences (`ordered`) take any
# allowed value at each row.
reference <- function(n, k, allowed, distinct = FALSE, ordered = FALSE) {
  walk <- function(prefix, left, rows) {
    if (rows == 0) return(if (left == 0) list(prefix) else list())
    last <- if (length(prefix)) prefix[[length(prefix)]] else -Inf
    out <- list()
    for (v in allowed[allowed <= left]) {
      if (!ordered && (v < last || (distinct && v == last && v > 0))) next
      out <- c(out, walk(c(prefix, v), left - v, rows - 1))
    }
    out
  }
  found <- walk(integer(0), n, k)
  matrix(as.integer(unlist(found)), nrow = k, ncol = length(found))
}

partition_numbers <- c(1, 1, 2, 3, 5, 7, 11, 15, 22, 30, 42, 56, 77, 101, 135, 176, 231, 297,
                       385, 490, 627, 792, 1002, 1255, 1575, 1958, 2436, 3010, 3718, 4565, 5604,
                       6842, 8349, 10143, 12310, 14883, 17977, 21637, 26015, 31185, 37338,
                       44583, 53174, 63261, 75175, 89134, 105558, 124754, 147273, 173525, 204226)

test_that("partitions of every kind equal the reference, and count as they list", {
  cases <- list(
    list(n = 9, k = 3), list(n = 9, k = 4, at_most = TRUE), list(n = 12, k = 3, distinct = TRUE),
    list(n = 12, k = 5, distinct = TRUE, at_most = TRUE), list(n = 7),
    list(n = 15, distinct = TRUE), list(n = 11, parts = c(2, 3, 7)),
    list(n = 11, k = 3, parts = c(1, 3, 4, 5), distinct = TRUE),
    list(n = 12, k = 4, parts = c(2, 3, 5), at_most = TRUE), list(n = 0, k = 2, at_most = TRUE)
  )
  for (case in cases) {
    args <- case
    got <- do.call(partitions, args)
    zeros <- isTRUE(case$at_most) || is.null(case$k)
    allowed <- c(if (zeros) 0L, if (is.null(case$parts)) seq_len(case$n) else case$parts)
    k <- nrow(got)
    want <- reference(case$n, k, allowed, isTRUE(case$distinct))
    label <- deparse1(case)
    expect_identical(got, want, label = label)
    expect_identical(do.call(count_partitions, args), as.double(ncol(want)), label = label)
    rows <- do.call(partitions, c(args, layout = "rows", threads = 2))
    expect_identical(rows, t(want), label = label)
    if (ncol(want) > 0) {
      expect_identical(do.call(rank_partitions, c(list(want),
                                                  case[setdiff(names(case), c("k", "at_most"))],
                                                  at_most = zeros)),
                       as.double(seq_len(ncol(want))), label = label)
    }
  }
})

test_that("compositions of every kind equal the reference", {
  cases <- list(list(n = 7, k = 3), list(n = 5, k = 3, weak = TRUE),
                list(n = 14, k = 4, parts = 1:6), list(n = 10, k = 3, parts = c(1, 4, 6)),
                list(n = 6, k = 3, weak = TRUE, parts = c(2, 3)), list(n = 0, k = 0))
  for (case in cases) {
    got <- do.call(compositions, case)
    allowed <- c(if (isTRUE(case$weak)) 0L, if (is.null(case$parts)) seq_len(case$n) else case$parts)
    want <- reference(case$n, case$k, allowed, ordered = TRUE)
    label <- deparse1(case)
    expect_identical(got, want, label = label)
    expect_identical(do.call(count_compositions, case), as.double(ncol(want)), label = label)
    expect_identical(do.call(compositions, c(case, layout = "rows", threads = 2)), t(want),
                     label = label)
  }
})

test_that("counts are the partition numbers, and exact past 2^53", {
  expect_identical(vapply(0:50, function(n) count_partitions(n), 0), partition_numbers)
  expect_identical(count_partitions(100), 190569292)
  expect_identical(count_compositions(20, 8, weak = TRUE), choose(27, 7))
  skip_if_not_installed("gmp")
  expect_identical(as.character(count_partitions(1000, exact = TRUE)),
                   "24061467864032622473692149727991")
  # Compositions of n into parts of any size number 2^(n-1).
  expect_identical(count_compositions(200, 100, weak = TRUE, exact = TRUE),
                   gmp::chooseZ(299, 99))
  expect_identical(count_partitions(300, 4, distinct = TRUE, exact = TRUE),
                   gmp::as.bigz(count_partitions(300, 4, distinct = TRUE)))
})

test_that("slices, positions, ranks and samples agree at the ends", {
  all <- partitions(40, 6)
  count <- ncol(all)
  expect_identical(partitions(40, 6, from = count - 2), all[, count - 2:0])
  expect_identical(partitions(40, 6, index = c(count, 1, 2, count - 1), threads = 2),
                   all[, c(count, 1, 2, count - 1)])
  expect_identical(rank_partitions(all[, c(1, count)], 40), c(1, count))
  comps <- compositions(12, 4, parts = 1:5)
  last <- ncol(comps)
  expect_identical(compositions(12, 4, parts = 1:5, from = 3, to = last, threads = 2),
                   comps[, 3:last])
  expect_identical(rank_compositions(comps[, c(last, 1)], 12, parts = 1:5), c(last, 1))
  set.seed(4)
  drawn <- sample_partitions(40, 7, k = 6)
  expect_identical(unclass(drawn)[, 1:7], all[, attr(drawn, "positions")])
  set.seed(4)
  expect_identical(attr(drawn, "positions"), as.double(sample.int(count, 7)))
  drawn <- sample_compositions(12, 4, 3, parts = 1:5)
  expect_identical(unclass(drawn)[, 1:3], comps[, attr(drawn, "positions")])
  expect_identical(dim(sample_partitions(10, 0, k = 3)), c(3L, 0L))
})

test_that("the chunked apply works through partitions and compositions", {
  sums <- partitions_apply(30, function(b) colSums(b^2), k = 5, chunk = 17, combine = c)
  expect_identical(sums, colSums(partitions(30, 5)^2))
  expect_identical(compositions_apply(15, 4, ncol, parts = 1:6, chunk = 40, combine = `+`),
                   ncol(compositions(15, 4, parts = 1:6)))
  expect_identical(partitions_apply(14, function(b) as.double(ncol(b)), parts = c(2, 3, 4),
                                    chunk = 3, combine = `+`),
                   count_partitions(14, parts = c(2, 3, 4)))
})

test_that("bad arguments are refused with classed errors", {
  expect_error(partitions(-1), class = "quorvel_invalid_argument")
  expect_error(partitions(10, parts = c(0, 2)), class = "quorvel_invalid_argument")
  expect_error(partitions(10, distinct = NA), class = "quorvel_invalid_argument")
  expect_error(compositions(10), class = "quorvel_missing_argument")
  expect_error(compositions(10, 3, weak = "yes"), class = "quorvel_invalid_argument")
  expect_error(rank_partitions(c(1, 2, 2), 6), class = "quorvel_not_in_listing")
  expect_error(rank_partitions(c(2, 1, 3), 6), class = "quorvel_not_in_listing")
  expect_error(rank_compositions(c(2, 1, 4), 6), class = "quorvel_not_in_listing")
  expect_error(partitions(5000), class = "quorvel_too_large")
  # Counts that would take minutes are refused before they start.
  expect_error(count_partitions(1e5), class = "quorvel_too_large")
  expect_error(count_compositions(1e4, 1e3, parts = 1:500), class = "quorvel_too_large")
  expect_error(partitions(10, 3, from = 9), class = "quorvel_invalid_argument")
  expect_error(partitions(10, 3, frm = 1), class = "quorvel_unknown_argument")
})

test_that("listings of many chunks are the same on two threads", {
  one <- partitions(60, 8, at_most = TRUE)
  expect_identical(ncol(one), 81457L)
  expect_identical(partitions(60, 8, at_most = TRUE, threads = 2), one)
  expect_identical(partitions(60, 8, at_most = TRUE, threads = 2, layout = "rows"), t(one))
  comps <- compositions(40, 5, parts = 1:12)
  expect_identical(compositions(40, 5, parts = 1:12, threads = 2, layout = "rows"), t(comps))
  expect_identical(rank_compositions(comps[, c(1, ncol(comps))], 40, parts = 1:12),
                   c(1, ncol(comps)))
})
