# The four listings by name: the listing itself, its rank and its sample,
# each as a function of n and k, in the library's order unless told.
lib <- "library"
listings <- list(
  subsets = list(
    list = function(n, k, ..., order = lib) combinations(n, k, FALSE, ..., order = order),
    rank = function(x, n) rank_combinations(x, n, order = lib),
    sample = function(n, k, ..., order = lib) sample_combinations(n, k, ..., order = order),
    count = function(n, k) count_combinations(n, k)),
  multisets = list(
    list = function(n, k, ..., order = lib) combinations(n, k, TRUE, ..., order = order),
    rank = function(x, n) rank_combinations(x, n, replace = TRUE, order = lib),
    sample = function(n, k, ..., order = lib)
      sample_combinations(n, k, replace = TRUE, ..., order = order),
    count = function(n, k) count_combinations(n, k, TRUE)),
  sequences = list(
    list = function(n, k, ..., order = lib) permutations(n, k, TRUE, ..., order = order),
    rank = function(x, n) rank_permutations(x, n, replace = TRUE, order = lib),
    sample = function(n, k, ..., order = lib)
      sample_permutations(n, k, replace = TRUE, ..., order = order),
    count = function(n, k) count_permutations(n, k, TRUE)),
  distinct = list(
    list = function(n, k, ..., order = lib) permutations(n, k, FALSE, ..., order = order),
    rank = function(x, n) rank_permutations(x, n, order = lib),
    sample = function(n, k, ..., order = lib) sample_permutations(n, k, ..., order = order),
    count = function(n, k) count_permutations(n, k))
)

test_that("every column of a small listing ranks to its position", {
  for (name in names(listings)) for (n in 1:6) for (k in 0:5) {
    l <- listings[[name]]
    m <- l$list(n, k)
    if (ncol(m) == 0) next
    expect_identical(l$rank(m, n), as.double(seq_len(ncol(m))),
                     label = sprintf("%s n = %d k = %d", name, n, k))
  }
  # One vector is one column; integer and double columns rank alike.
  expect_identical(rank_combinations(c(1, 2), 4, order = "library"), 6)
  expect_identical(rank_combinations(c(1, 2), 4), 1)
  expect_identical(rank_permutations(3:1, 3), rank_permutations(c(3, 2, 1), 3))
  expect_identical(rank_combinations(matrix(integer(0), 2, 0), 4), numeric(0))
})

test_that("rank of index equals the positions, at the ends and near 2^31 and 2^53", {
  cases <- list(
    list(listings$subsets, 2^27, 2), list(listings$subsets, 645, 7),
    list(listings$subsets, 60, 10), list(listings$multisets, 2^27 - 1, 2),
    list(listings$multisets, 60, 10), list(listings$sequences, 2, 53),
    list(listings$sequences, 46341, 2), list(listings$distinct, 208064, 3),
    list(listings$distinct, 46341, 2), list(listings$distinct, 19, 13)
  )
  for (case in cases) {
    l <- case[[1]]
    n <- case[[2]]
    k <- case[[3]]
    count <- l$count(n, k)
    p <- c(1, 2, 2^31 - 1, 2^31, 2^31 + 1, 2^52, 2^53 - 1, 2^53, count - 1, count)
    p <- unique(p[p >= 1 & p <= min(count, 2^53)])
    expect_identical(l$rank(l$list(n, k, index = p), n), p,
                     label = sprintf("n = %.0f k = %.0f", n, k))
  }
})

test_that("a column of no listing of its kind is refused by class", {
  bad <- list(
    quote(rank_combinations(c(2, 1), 5)), quote(rank_combinations(c(1, 1), 5)),
    quote(rank_combinations(c(1, 6), 5)), quote(rank_combinations(c(0, 2), 5)),
    quote(rank_combinations(c(1.5, 2), 5)), quote(rank_combinations(c(NA, 2), 5)),
    quote(rank_combinations(c(2L, NA), 5)), quote(rank_combinations(c(2, 1), 5, TRUE)),
    quote(rank_permutations(c(1, 1), 5)), quote(rank_permutations(c(3, 2, 3), 5)),
    quote(rank_permutations(c(4, 6), 5, TRUE)), quote(rank_permutations(c(-1, 2), 5, TRUE)),
    quote(rank_permutations(cbind(c(1, 2), c(2, 2)), 3)),
    quote(rank_combinations(1, 0))
  )
  for (call in bad) {
    expect_error(eval(call), class = "quorvel_not_in_listing", label = deparse(call))
  }
})

test_that("bad arguments to rank and sample are refused by class", {
  invalid <- list(
    quote(rank_combinations("1", 3)), quote(rank_combinations(list(1, 2), 3)),
    quote(rank_combinations(data.frame(a = 1:2), 3)), quote(rank_combinations(1, -1)),
    quote(rank_permutations(1, 3, replace = NA)), quote(rank_permutations(1, c(3, 4))),
    quote(sample_combinations(5, 2, size = -1)), quote(sample_combinations(5, 2, size = 1.5)),
    quote(sample_combinations(5, 2, size = NA)), quote(sample_permutations(5, size = "2")),
    quote(sample_combinations(2, 3, size = 1)), quote(sample_permutations(3, 2, 1, replace = 2)),
    quote(sample_combinations(k = 2, size = 1, items = list(1, 2))),
    quote(sample_permutations(3, 2, size = 7)),              # more than there are
    quote(sample_combinations(3e9, 0, size = 2)),            # more than the one empty column
    quote(sample_combinations(5, 2, size = 1, resample = NA))
  )
  for (call in invalid) {
    expect_error(eval(call), class = "quorvel_invalid_argument", label = deparse(call))
  }
  expect_error(rank_combinations(n = 3), class = "quorvel_missing_argument")
  expect_error(rank_permutations(1:2), class = "quorvel_missing_argument")
  expect_error(sample_combinations(5, size = 2), class = "quorvel_missing_argument")
  expect_error(sample_permutations(5, 2), class = "quorvel_missing_argument")
  expect_error(sample_combinations(5, 2, 1, seed = 2), class = "quorvel_unknown_argument")
  too_large <- list(
    quote(sample_combinations(70, 20, 1)),             # more than 2^53 columns
    quote(sample_combinations(3e9, 1, 1)),             # items past integer range
    quote(sample_permutations(2, 31, 2^31, TRUE)),     # more columns than R holds
    quote(rank_combinations(1:30, 200)),               # too many to number
    quote(rank_permutations(1, 3e9))
  )
  for (call in too_large) {
    expect_error(eval(call), class = "quorvel_too_large", label = deparse(call))
  }
  err <- tryCatch(rank_combinations(c(2, 1), 5), error = identity)
  expect_identical(conditionCall(err), quote(rank_combinations(c(2, 1), 5)))
})

test_that("samples are the columns at the positions sample.int() draws", {
  cases <- list(
    list(listings$subsets, 10, 3, 7, FALSE),        # a shuffle of all positions
    list(listings$subsets, 10, 3, 120, FALSE),      # every column once
    list(listings$multisets, 60, 10, 500, FALSE),   # fresh draws in a large listing
    list(listings$sequences, 3, 2, 20, TRUE),       # more than there are: repeats
    list(listings$subsets, 10, 3, 7, TRUE),         # fewer, with replacement
    list(listings$distinct, 2e4, 3, 100, FALSE),
    list(listings$subsets, 80, 15, 50, FALSE)       # past 4.5e15, where sample.int() stops
  )
  for (case in cases) {
    l <- case[[1]]
    n <- case[[2]]
    k <- case[[3]]
    size <- case[[4]]
    resample <- case[[5]]
    count <- l$count(n, k)
    set.seed(42)
    got <- l$sample(n, k, size = size, resample = resample)
    if (count <= 4.5e15) {
      set.seed(42)
      expect_identical(attr(got, "positions"),
                       as.double(sample.int(count, size, replace = resample)))
    }
    p <- attr(got, "positions")
    expect_identical(structure(got, positions = NULL), l$list(n, k, index = p))
    expect_true(resample || !anyDuplicated(p))
    # Reproducible, on any number of threads.
    set.seed(42)
    expect_identical(l$sample(n, k, size = size, threads = 3, resample = resample), got)
  }
  set.seed(1)
  all <- sample_combinations(10, 3, size = 120)
  expect_setequal(attr(all, "positions"), 1:120)
})

test_that("samples take items and keep to the edges of their listings", {
  set.seed(5)
  got <- sample_permutations(k = 2, size = 4, items = c("a", "b", "c"))
  expect_identical(structure(got, positions = NULL),
                   permutations(k = 2, items = c("a", "b", "c"), index = attr(got, "positions")))
  expect_identical(attr(got, "positions"), { set.seed(5); as.double(sample.int(6, 4)) })
  empty <- sample_combinations(3e9, 0, size = 2, resample = TRUE)
  expect_identical(dim(empty), c(0L, 2L))
  expect_identical(attr(empty, "positions"), c(1, 1))
  none <- sample_combinations(5, 2, size = 0)
  expect_identical(dim(none), c(2L, 0L))
  expect_identical(attr(none, "positions"), numeric(0))
  rm(".Random.seed", envir = globalenv())
  sample_combinations(2, 3, size = 0)
  expect_false(exists(".Random.seed", envir = globalenv()))
})

test_that("samples are uniform over the listing", {
  set.seed(2024)
  # With repeats: 12000 draws over the 12 sequences of 2 from 4.
  p <- attr(sample_permutations(4, 2, size = 12000, resample = TRUE), "positions")
  expect_gt(stats::chisq.test(tabulate(p, 12))$p.value, 1e-3)
  # Without: the first two of 3 distinct positions out of C(6, 3) = 20,
  # over 4000 samples, are uniform over the 380 ordered pairs.
  pairs <- vapply(1:4000, function(i) {
    p <- attr(sample_combinations(6, 3, size = 3), "positions")
    (p[1] - 1) * 20 + p[2]
  }, 0)
  counts <- tabulate(pairs, 400)[-(0:19 * 21 + 1)]
  expect_gt(stats::chisq.test(counts)$p.value, 1e-3)
})

test_that("Ctrl-C stops a long draw within a second, R still usable", {
  got <- interrupt_child("", "sample_permutations(2, 1, size = 2e8, resample = TRUE)", after = 0.5)
  expect_lt(got$latency, 1)
  expect_identical(got$after, 55, label = paste(got$output, collapse = "\n"))
})

test_that("direct .Call misuse of rank and draws is refused, not obeyed", {
  rank <- function(...) .Call("R_qv_rank", FALSE, ..., NULL, FALSE, FALSE, PACKAGE = "quorvel")
  expect_error(rank(5, 2, FALSE, c(1, 2, 3), 2))        # not 2 columns of 2
  expect_error(rank(5, 2, FALSE, c("1", "2"), 1))
  expect_error(rank(-1, 2, FALSE, c(1, 2), 1))
  expect_error(rank(200, 30, FALSE, as.double(1:30), 1)) # not numbered
  draw <- function(...) .Call("R_qv_sample_positions", ..., FALSE, PACKAGE = "quorvel")
  expect_error(draw(2^60, 1))
  expect_error(draw(0, 1))
  expect_error(draw(10, -1))
  expect_error(draw(10, 2^31))
})

test_that("rank and sample keep to the order and layout they are given", {
  for (name in names(listings)) for (layout in c("columns", "rows")) {
    for (order in c("library", "lexicographic")) {
      l <- listings[[name]]
      label <- paste(name, layout, order)
      m <- l$list(5, 3, layout = layout, order = order)
      ranks <- switch(name,
        subsets = rank_combinations(m, 5, layout = layout, order = order),
        multisets = rank_combinations(m, 5, TRUE, layout = layout, order = order),
        sequences = rank_permutations(m, 5, TRUE, layout = layout, order = order),
        distinct = rank_permutations(m, 5, layout = layout, order = order))
      expect_identical(ranks, as.double(seq_along(ranks)), label = label)
      expect_length(ranks, l$count(5, 3))
      set.seed(8)
      s <- l$sample(5, 3, size = 4, layout = layout, order = order)
      expect_identical(structure(s, positions = NULL),
                       l$list(5, 3, index = attr(s, "positions"), layout = layout,
                              order = order), label = label)
    }
  }
  # A lexicographic position near 2^53 both ways.
  p <- c(1, 2^53 - 1, 2^53)
  x <- permutations(2^31 - 1, 2, index = p, order = "lexicographic", layout = "rows")
  expect_identical(x[3, ], c(4194305L, 8388609L)) # by hand: 2^53 - 1 = 4194304 (2^31 - 2) + 8388607
  expect_identical(rank_permutations(x, 2^31 - 1, layout = "rows", order = "lex"), p)
  expect_error(rank_permutations(c(2, 2), 3, order = "lexicographic"),
               class = "quorvel_not_in_listing")
  expect_error(rank_permutations(1:3, 2), class = "quorvel_not_in_listing") # crashed R
  expect_error(rank_combinations(1:2, 3, layout = "diagonal"), class = "quorvel_invalid_argument")
})

test_that("rank takes the items as n", {
  x <- combinations(letters[1:6], 3, layout = "rows", order = "lexicographic")
  expect_identical(rank_combinations(x, letters[1:6], layout = "rows", order = "lex"),
                   as.double(seq_len(20)))
  # The exchange order of 2 of 3: (1,2) (1,3) (2,1) (2,3) (3,2) (3,1).
  expect_identical(rank_permutations(c("c", "a"), letters[1:3], order = "library"), 6)
  expect_identical(rank_permutations(factor(c("c", "a")), factor(letters[1:3]),
                                     order = "library"), 6)
  expect_error(rank_combinations(c("a", "z"), letters[1:3]), class = "quorvel_not_in_listing")
  expect_error(rank_combinations(c("a", "b"), c("a", "a", "b")),
               class = "quorvel_invalid_argument")
})
