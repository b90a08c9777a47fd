# relabel(): hand-made labelings whose best pairing is plain to see.

strip <- function(x) {
  attr(x, "mapping") <- NULL
  attr(x, "agreement") <- NULL
  attr(x, "agreement_rate") <- NULL
  oldClass(x) <- setdiff(oldClass(x), "quorvel_relabelled")
  x
}

test_that("permuted labels come back as the reference, in the reference's type", {
  reference <- c("b", "a", "c", "c", "a", "b", "b")
  permuted <- unname(c(a = 3, b = 1, c = 2)[reference])
  cases <- list(
    list(x = permuted, reference = reference),
    list(x = as.character(permuted), reference = factor(reference, levels = c("c", "b", "a"))),
    list(x = factor(permuted), reference = match(reference, c("c", "a", "b"))),
    list(x = as.integer(permuted), reference = match(reference, c("c", "a", "b")) / 2)
  )
  for (case in cases) for (method in c("optimal", "greedy")) {
    got <- relabel(case$x, case$reference, method)
    expect_identical(strip(got), case$reference)
    expect_identical(attr(got, "agreement"), 7)
    expect_identical(attr(got, "agreement_rate"), 1)
  }
  expect_identical(attr(relabel(cases[[1]]$x, reference), "mapping"),
                   data.frame(from = c(1, 2, 3), to = c("b", "c", "a"), agree = c(3, 2, 2)))
})

test_that("labels of x left over get labels of their own that collide with none", {
  x <- c(1L, 1L, 2L, 2L, 3L, 4L, 4L)
  cases <- list(
    # the reference's integers: numbers above the largest
    list(reference = c(7L, 7L, 5L, 5L, 5L, 7L, 5L), want = c(7L, 7L, 5L, 5L, 8L, 9L, 9L)),
    list(reference = c(-2, -2, 0, 0, 0, -2, 0), want = c(-2, -2, 0, 0, 1, 2, 2)),
    # text: the label of x itself, made unique against the reference's
    list(reference = c("a", "a", "3", "3", "3", "a", "3"),
         want = c("a", "a", "3", "3", "3.1", "4", "4")),
    list(reference = factor(c("a", "a", "b", "b", "b", "a", "b"), levels = c("b", "a", "z")),
         want = factor(c("a", "a", "b", "b", "3", "4", "4"), levels = c("b", "a", "z", "3", "4")))
  )
  for (case in cases) {
    got <- relabel(x, case$reference)
    expect_identical(strip(got), case$want)
    expect_identical(attr(got, "agreement"), 4)
    expect_identical(attr(got, "mapping")$agree, c(2, 2, 0, 0))
  }
  expect_error(relabel(1:2, c(.Machine$integer.max, NA)), class = "quorvel_invalid_labels")
})

test_that("a reference with more labels lends x only as many; NA never agrees", {
  reference <- factor(c("p", "p", "q", "r", "r", NA, "s"), levels = c("s", "r", "q", "p", "t"))
  x <- c(9, 9, 9, 4, 4, 4, NA)
  got <- relabel(x, reference)
  expect_identical(strip(got), factor(c("p", "p", "p", "r", "r", "r", NA), levels(reference)))
  expect_identical(attr(got, "agreement"), 4)
  expect_identical(attr(got, "agreement_rate"), 4 / 7)
  # A label of x whose objects all lack a reference label pairs with none.
  expect_identical(strip(relabel(c(1, 1, 2), c("a", "a", NA))), c("a", "a", "2"))
  expect_identical(strip(relabel(c(NA_real_, NA), c("a", "b"))), c(NA_character_, NA))
})

test_that("the same text in two encodings is one label", {
  utf8 <- "\u00e9t\u00e9"
  latin1 <- iconv(utf8, "UTF-8", "latin1")
  expect_identical(Encoding(c(utf8, latin1)), c("UTF-8", "latin1"))
  got <- relabel(c(utf8, latin1, "x"), c("a", "a", "b"))
  expect_identical(nrow(attr(got, "mapping")), 2L)
  expect_identical(attr(got, "agreement"), 3)
})

test_that("unused levels of x are no labels; those of the reference stay levels", {
  x <- factor(c("u", "u", "v", "v"), levels = c("w", "v", "u"))
  reference <- factor(c("A", "A", "B", "B"), levels = c("C", "B", "A"))
  got <- relabel(x, reference)
  expect_identical(strip(got), reference)
  expect_identical(attr(got, "mapping"),
                   data.frame(from = factor(c("v", "u"), levels(x)),
                              to = factor(c("B", "A"), levels(reference)), agree = c(2, 2)))
  expect_identical(names(relabel(c(a = 1, b = 2), c(5, 6))), c("a", "b"))
})

test_that("greedy pairing may agree less than the optimal one", {
  # x = 1 falls into A twice and into B ten times; x = 2 once into B.  The
  # chi-square rating prefers the cell (2, B), expected to hold 0.85.
  x <- rep(c(1, 1, 2), c(2, 10, 1))
  reference <- rep(c("A", "B", "B"), c(2, 10, 1))
  optimal <- relabel(x, reference)
  expect_identical(strip(optimal), rep(c("B", "2"), c(12, 1)))
  expect_identical(attr(optimal, "agreement"), 10)
  greedy <- relabel(x, reference, method = "greedy")
  expect_identical(strip(greedy), rep(c("A", "B"), c(12, 1)))
  expect_identical(attr(greedy, "agreement"), 3)
})

test_that("greedy pairing gives every label of the shorter side a partner", {
  # The pair counts are this 3 x 4 table; its last row pairs by the rating too.
  counts <- matrix(c(20, 1, 1, 1, 1, 20, 1, 1, 1, 1, 20, 1), 3, byrow = TRUE)
  cells <- which(counts > 0, arr.ind = TRUE)
  x <- rep(cells[, "row"], counts[cells])
  reference <- rep(c("a", "b", "c", "d")[cells[, "col"]], counts[cells])
  for (method in c("optimal", "greedy")) {
    got <- relabel(x, reference, method = method)
    expect_identical(attr(got, "mapping")$to, c("a", "b", "c"))
    expect_identical(attr(got, "agreement"), 60)
    # and the other way round: the fourth label keeps one of its own
    back <- relabel(reference, x, method = method)
    expect_identical(attr(back, "mapping")$to, 1:4)
  }
})

test_that("only the greedy method draws, and the seed reproduces it", {
  # Two cells rated alike with equal counts: a lottery picks the first pair.
  x <- c(1, 1, 2, 2)
  reference <- c("a", "a", "b", "b")
  if (exists(".Random.seed", envir = globalenv())) rm(".Random.seed", envir = globalenv())
  relabel(x, reference)
  expect_false(exists(".Random.seed", envir = globalenv()))
  runs <- lapply(1:2, function(i) {
    set.seed(4)
    list(labels = relabel(x, reference, method = "greedy"), state = .Random.seed)
  })
  expect_identical(runs[[1]], runs[[2]])
  set.seed(4)
  expect_false(identical(runs[[1]]$state, .Random.seed))
})

test_that("relabel() refuses what it cannot read, by class, in the user's call", {
  refused <- list(
    quorvel_invalid_labels = quote(relabel(1:3, 1:2)),
    quorvel_invalid_labels = quote(relabel(list(1, 2), 1:2)),
    quorvel_invalid_labels = quote(relabel(c(TRUE, FALSE), 1:2)),
    quorvel_invalid_labels = quote(relabel(1:2, c(1, Inf))),
    quorvel_invalid_labels = quote(relabel(structure(c(1L, 2L), levels = "a", class = "factor"), 1:2)),
    quorvel_invalid_argument = quote(relabel(1:2, 1:2, method = "best"))
  )
  for (i in seq_along(refused)) {
    e <- tryCatch(eval(refused[[i]]), error = identity)
    expect_s3_class(e, names(refused)[i])
    expect_identical(conditionCall(e), refused[[i]])
  }
})

# A base-R reading of many-to-one: each label of x to the reference label it
# shares the most objects with, the first among equals.
majority_reference <- function(x, reference) {
  tab <- table(x, reference)
  to <- colnames(tab)[max.col(tab, ties.method = "first")]
  setNames(to, rownames(tab))
}

test_that("many-to-one sends each label to its majority, as mclust::mapClass does", {
  set.seed(3)
  clusters <- kmeans(iris[, 1:4], 4, nstart = 5)$cluster
  got <- relabel(clusters, iris$Species, method = "many-to-one")
  expected <- majority_reference(clusters, iris$Species)
  expect_identical(as.character(strip(got)), unname(expected[as.character(clusters)]))
  expect_identical(levels(got), levels(iris$Species))
  expect_identical(attr(got, "agreement"),
                   as.double(sum(apply(table(clusters, iris$Species), 1, max))))
  # Ties go to the first reference label; a label whose objects all lack a
  # reference label gets one of its own.
  tie <- relabel(c(1, 1, 2, 2, 3), c("b", "a", "a", "a", NA), method = "many-to-one")
  expect_identical(strip(tie), c("a", "a", "a", "a", "3"))
  skip_if_not_installed("mclust")
  mapped <- mclust::mapClass(clusters, as.character(iris$Species))$aTOb
  expect_identical(unlist(mapped)[as.character(clusters)],
                   setNames(as.character(strip(got)), as.character(clusters)))
})

test_that("many labels: only the pairs that occur are counted, and solved sparse", {
  set.seed(5)
  n <- 20000
  x <- sample(3000, n, TRUE)
  reference <- ifelse(runif(n) < 0.6, x, sample(2500, n, TRUE))
  got <- relabel(x, reference)
  # Against the dense solve of the whole table (3000 x 2500 labels).
  tab <- unclass(table(x, reference))
  best <- solve_assignment(tab, maximum = TRUE)
  expect_identical(attr(got, "agreement"), attr(best, "cost"))
  mapping <- attr(got, "mapping")
  shared <- tab[cbind(match(mapping$from, rownames(tab)),
                      match(mapping$to, colnames(tab)))]
  expect_identical(ifelse(is.na(shared), 0, as.double(shared)), mapping$agree)
  expect_identical(anyDuplicated(mapping$to), 0L)
  many <- relabel(x, reference, method = "many-to-one")
  expect_identical(attr(many, "agreement"), as.double(sum(apply(tab, 1, max))))
  # Far more labels than a dense table could hold.
  big <- relabel(seq_len(1e5) + 0.5, rev(seq_len(1e5)))
  expect_identical(attr(big, "agreement"), 1e5)
})

test_that("double labels are coded as factor() codes them", {
  v <- c(2.5, -0, NaN, 0, 1e300, NA, 2.5, -1)
  got <- relabel(v, v)
  expect_identical(strip(got), c(2.5, 0, NA, 0, 1e300, NA, 2.5, -1))
  expect_identical(attr(got, "mapping")$from, c(-1, 0, 2.5, 1e300))
})

test_that("a factor with duplicated levels is refused", {
  forged <- structure(c(1L, 2L, 1L), levels = c("a", "a"), class = "factor")
  expect_error(relabel(forged, c(1, 2, 1)), class = "quorvel_invalid_labels")
  expect_error(relabel(c(1, 2, 1), forged), class = "quorvel_invalid_labels")
})

test_that("Ctrl-C stops relabel() on many double labels within a second", {
  skip_on_os("windows")
  res <- interrupt_child("set.seed(1); x <- runif(5e6); y <- runif(5e6)", "relabel(x, y)")
  report <- paste(res$output, collapse = "\n")
  expect_identical(res$status, 0L, label = report)
  expect_false(is.na(res$latency), label = report)
  expect_lt(res$latency, 1)
  expect_identical(res$after, 55)
})

test_that("the relabelled labels print in a few lines: labels, mapping, agreement", {
  got <- relabel(rep(3:1, c(40, 50, 60)), rep(c("a", "b", "c"), c(40, 50, 60)))
  lines <- capture.output(print(got, width = 60))
  expect_identical(lines, c(
    "relabelled labels of 150 objects:",
    "  a a a a a a a a a a a a a a a a a a a a a a a a a a a a a",
    "  a a a a a a a a a a a b b b b b b b b b b b b b b b b b b",
    "  ... and 92 more",
    "mapping (objects agreeing): 1 => c (60), 2 => b (50),",
    "  3 => a (40)",
    "agreement: 150 of 150 objects (100%)"))
  # Taken apart, the labels are plain: indexing, a data frame, a factor's comparisons.
  expect_identical(got[1:2], c("a", "a"))
  expect_identical(as.data.frame(got)$got, strip(got))
  species <- relabel(as.integer(iris$Species) %% 3 + 1, iris$Species)
  expect_identical(sum(species != iris$Species), 0L)
  expect_identical(capture.output(print(relabel(integer(0), integer(0))))[[4]],
                   "agreement: 0 of 0 objects")
})
