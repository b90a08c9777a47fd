# The matcher through .C, with the identity index vectors.
match_index <- function(tab) {
  tab <- as.matrix(tab)
  res <- .C("R_qv_matchindex",
    tab = as.integer(tab), nr = nrow(tab), nc = ncol(tab),
    row_index = seq_len(nrow(tab)) - 1L, col_index = seq_len(ncol(tab)) - 1L,
    PACKAGE = "quorvel"
  )
  res[c("row_index", "col_index")]
}

forget_seed <- function() {
  if (exists(".Random.seed", envir = globalenv(), inherits = FALSE)) {
    rm(".Random.seed", envir = globalenv())
  }
}

seed_is_missing <- function() {
  !exists(".Random.seed", envir = globalenv(), inherits = FALSE)
}

pairs <- function(...) {
  x <- matrix(as.integer(c(...)), ncol = 2L, byrow = TRUE, dimnames = list(NULL, c("row", "col")))
  storage.mode(x) <- "integer"
  x
}

# The pairs of a matching, as the plain integer matrix they are.
pairs_of <- function(matching) {
  expect_s3_class(matching, "quorvel_matching")
  matching[, , drop = FALSE]
}

test_that("tables without near-ties pair as rated and leave a missing seed missing", {
  cases <- list(
    list(tab = rbind(c(10, 2, 0), c(1, 8, 3), c(0, 1, 9)), rows = c(2L, 1L, 0L), cols = c(2L, 1L, 0L)),
    list(tab = rbind(c(1, 6, 0, 2), c(7, 0, 3, 2)), rows = c(1L, 0L), cols = c(0L, 3L, 2L, 1L)),
    # every contribution is exactly 0, and the band around 0 is empty
    list(tab = matrix(4, 2, 2), rows = c(1L, 0L), cols = c(1L, 0L)),
    # a later near-tie with the larger count wins without a draw
    list(tab = rbind(c(0, 1), c(3, 4), c(2, 2), c(3, 1)), rows = 0:3, cols = c(1L, 0L)),
    # a zero row is expected to hold nothing: its cells rate exactly 0
    list(tab = rbind(c(0, 0), c(2, 2)), rows = c(1L, 0L), cols = c(1L, 0L)),
    # a negative choice has no band: the equal rating after it is no near-tie
    list(tab = rbind(c(0, 0, 4), c(2, 2, 0)), rows = c(1L, 0L), cols = 0:2)
  )
  for (case in cases) {
    forget_seed()
    expect_identical(match_index(case$tab), list(row_index = case$rows, col_index = case$cols))
    expect_true(seed_is_missing())
  }
  expect_identical(pairs_of(greedy_match(cases[[1]]$tab)), pairs(1, 1, 2, 2, 3, 3))
  # the row that no pass took goes with its largest count, 7 in column 1
  expect_identical(pairs_of(greedy_match(cases[[2]]$tab)), pairs(1, 2, 2, 1))
})

test_that("a lottery takes one draw per entrant and follows it", {
  # seed, the draws' outcome, the index vectors that outcome gives
  two_by_two <- rbind(c(5, 0), c(0, 5))
  smaller_later <- rbind(c(3, 1), c(3, 4), c(2, 2), c(0, 1))
  cases <- list(
    list(tab = two_by_two, seed = 1, wins = TRUE, rows = 0:1, cols = 0:1),
    list(tab = two_by_two, seed = 4, wins = FALSE, rows = 1:0, cols = 1:0),
    # the entrant's count is smaller than the choice's, yet it may win
    list(tab = smaller_later, seed = 1, wins = TRUE, rows = 0:3, cols = 0:1),
    list(tab = smaller_later, seed = 4, wins = FALSE, rows = c(3L, 1L, 2L, 0L), cols = 1:0)
  )
  for (case in cases) {
    set.seed(case$seed)
    expect_identical(runif(1) < 1 / 2, case$wins)
    set.seed(case$seed)
    expect_identical(match_index(case$tab), list(row_index = case$rows, col_index = case$cols))
    expect_identical(.Random.seed, seed_after_draws(case$seed, 1))
  }
})

test_that("draws run on across passes: three for a diagonal of three", {
  # entrants have tie counts 2 and 3 in the first pass, 2 in the second
  cases <- list(
    list(seed = 18, wins = c(FALSE, FALSE, FALSE), index = c(1L, 2L, 0L)),
    list(seed = 9, wins = c(TRUE, TRUE, TRUE), index = 0:2),
    list(seed = 1, wins = c(TRUE, FALSE, FALSE), index = c(2L, 0L, 1L)),
    list(seed = 6, wins = c(FALSE, FALSE, TRUE), index = c(2L, 1L, 0L))
  )
  for (case in cases) {
    set.seed(case$seed)
    expect_identical(runif(3) < c(1 / 2, 1 / 3, 1 / 2), case$wins)
    set.seed(case$seed)
    expect_identical(match_index(diag(5, 3)), list(row_index = case$index, col_index = case$index))
    expect_identical(.Random.seed, seed_after_draws(case$seed, 3))
  }
  set.seed(1)
  expect_identical(pairs_of(greedy_match(diag(5, 3))), pairs(2, 2, 1, 1, 3, 3))
})

test_that("the same seed gives the same matching", {
  set.seed(42)
  tab <- matrix(rpois(8 * 6, 1), 8, 6)
  tab[, 2] <- tab[, 1]
  tab[3, ] <- tab[1, ]
  set.seed(7)
  first <- greedy_match(tab)
  after_first <- .Random.seed
  set.seed(7)
  expect_identical(greedy_match(tab), first)
  expect_identical(.Random.seed, after_first)
})

test_that("a block of zeros ends the passes and stays unpaired", {
  forget_seed()
  expect_identical(match_index(matrix(0, 3, 3)), list(row_index = 0:2, col_index = 0:2))
  expect_identical(pairs_of(greedy_match(matrix(0, 3, 3))), pairs())
  expect_identical(pairs_of(greedy_match(matrix(0, 2, 5))), pairs())

  # two passes pair, then rows and columns 3 and 4 hold only zeros
  tab <- rbind(c(4, 1, 0, 0), c(1, 3, 0, 0), 0, 0)
  expect_identical(match_index(tab), list(row_index = c(2L, 3L, 0L, 1L), col_index = c(2L, 3L, 0L, 1L)))
  expect_identical(pairs_of(greedy_match(tab)), pairs(2, 2, 1, 1))
  # once every pass pairs, the square table's last pair comes by elimination
  tab[4, 4] <- 1
  expect_identical(pairs_of(greedy_match(tab)), pairs(4, 4, 2, 2, 1, 1, 3, 3))
  # a rectangular table's last line pairs only where it holds a count
  expect_identical(pairs_of(greedy_match(rbind(c(5, 0, 0), c(0, 0, 0)))), pairs(1, 1))
  expect_true(seed_is_missing())
})

test_that("tables too small for a pass: the entry point leaves them, greedy_match() pairs the line", {
  forget_seed()
  expect_identical(match_index(matrix(1:3, 1)), list(row_index = 0L, col_index = 0:2))
  expect_identical(match_index(matrix(1:3, 3)), list(row_index = 0:2, col_index = 0L))
  expect_identical(pairs_of(greedy_match(matrix(1:3, 1))), pairs(1, 3))
  expect_identical(pairs_of(greedy_match(matrix(c(4L, 9L, 2L), 3))), pairs(2, 1))
  expect_identical(pairs_of(greedy_match(matrix(0L, 1, 1))), pairs(1, 1))
  expect_identical(pairs_of(greedy_match(matrix(0L, 1, 3))), pairs())
  expect_identical(pairs_of(greedy_match(matrix(0L, 0, 3))), pairs())
  expect_identical(pairs_of(greedy_match(matrix(0L, 0, 0))), pairs())
  expect_true(seed_is_missing())
})

test_that("a rectangular table yields a pair for every row of its shorter side", {
  # Both from real sessions: the passes left out setosa (50 flowers), and
  # the cell holding 20 in row 2.
  set.seed(3)
  iris_tab <- table(iris$Species, kmeans(iris[, 1:4], 4)$cluster)
  forget_seed()
  expect_identical(pairs_of(greedy_match(iris_tab)), pairs(3, 2, 2, 4, 1, 1))
  expect_true(seed_is_missing())
  # The diagonal cells tie, so the order of the pairs is drawn; the pairs are not.
  wide <- matrix(c(20, 1, 1, 1, 1, 20, 1, 1, 1, 1, 20, 1), 3, byrow = TRUE)
  for (tab in list(wide, t(wide))) for (seed in 1:5) {
    set.seed(seed)
    got <- pairs_of(greedy_match(tab))
    expect_identical(got[order(got[, "row"]), ], pairs(1, 1, 2, 2, 3, 3))
  }
})

test_that("the last line's equal best counts are drawn for, one draw each", {
  # The pass pairs row 1 with column 1 and moves column 4 into its place:
  # row 2 is left with columns 4, 2 and 3 in that scan order, counts 6, 6, 1.
  tab <- rbind(c(9, 0, 0, 0), c(0, 6, 1, 6))
  expect_identical(match_index(tab), list(row_index = 1:0, col_index = c(3L, 1L, 2L, 0L)))
  for (seed in c(1, 4)) {
    set.seed(seed)
    wins <- runif(1) < 1 / 2
    set.seed(seed)
    expect_identical(pairs_of(greedy_match(tab)), pairs(1, 1, 2, if (wins) 2 else 4))
    expect_identical(.Random.seed, seed_after_draws(seed, 1))
  }
})

test_that("a matching keeps the table's names, counts and plain-matrix access", {
  tab <- table(x = c("a", "a", "b", "c", "c", "c"), y = c("u", "u", "v", "w", "w", "v"))
  m <- greedy_match(tab)
  expect_identical(m[, "row"], 1:3)
  expect_identical(m[, "col"], 1:3)
  expect_identical(nrow(m), 3L)
  expect_identical(attr(m, "count"), c(2L, 1L, 2L))
  expect_identical(
    as.data.frame(m),
    data.frame(row = c("a", "b", "c"), col = c("u", "v", "w"), count = c(2L, 1L, 2L))
  )
  expect_identical(capture.output(print(m)), c("a => u, b => v, c => w", "3 pairs, total count 5"))
  expect_identical(format(m, width = 10), c("a => u,", "b => v,", "c => w", "3 pairs, total count 5"))
  expect_match(format(greedy_match(diag(9)), max_pairs = 2)[1], "^[0-9] => [0-9], [0-9] => [0-9], \\.\\.\\. \\(7 more\\)$")
  # numbers where the table has no names
  unnamed <- greedy_match(matrix(c(0, 3, 2, 0), 2))
  expect_identical(format(unnamed), c("1 => 2, 2 => 1", "2 pairs, total count 5"))
  expect_identical(as.data.frame(unnamed), data.frame(row = 1:2, col = 2:1, count = c(2L, 3L)))
  expect_identical(format(greedy_match(matrix(0, 2, 2))), "no pairs")
  expect_identical(nrow(as.data.frame(greedy_match(matrix(0, 2, 2)))), 0L)
})

test_that("invalid tables are refused by class", {
  bad <- list(
    1:4, list(1, 2), data.frame(a = 1:2, b = 3:4), matrix(letters[1:4], 2),
    matrix(c(TRUE, FALSE, TRUE, TRUE), 2), matrix(c(1, NA, 2, 3), 2),
    matrix(c(1, NaN, 2, 3), 2), matrix(c(1, Inf, 2, 3), 2),
    matrix(c(1, -1, 2, 3), 2), matrix(c(1, 0.5, 2, 3), 2),
    matrix(c(1, 2^31, 2, 3), 2), matrix(1i, 2, 2)
  )
  for (tab in bad) {
    expect_error(greedy_match(tab), class = "quorvel_invalid_table")
  }
  expect_identical(
    greedy_match(matrix(c(1, .Machine$integer.max, 2, 3), 2)),
    greedy_match(matrix(c(1L, .Machine$integer.max, 2L, 3L), 2))
  )
  # ALTREP wrappers whose metadata claim no NA: the counts are read as they are.
  wrapped <- function(x, no_na) {
    x <- .Internal(wrap_meta(x, 1L, no_na))
    dim(x) <- c(2L, 2L)
    x
  }
  expect_error(greedy_match(wrapped(c(5L, NA, 1L, 2L), 1L)), class = "quorvel_invalid_table")
  expect_error(greedy_match(wrapped(c(5, NA, 1, 2), 1L)), class = "quorvel_invalid_table")
  expect_identical(greedy_match(wrapped(c(0L, 1L, 2L, 5L), 1L)), greedy_match(matrix(c(0L, 1L, 2L, 5L), 2)))
  tab <- table(c(1, 1, 2, 3, 3), c("u", "u", "v", "w", "v"))
  set.seed(3)
  from_table <- greedy_match(tab)
  set.seed(3)
  expect_identical(from_table, greedy_match(unclass(tab)))
})

# Signed chi-square contributions of a block of counts.
contributions <- function(block) {
  expected <- outer(rowSums(block), colSums(block) / sum(block))
  d <- block - expected
  ifelse(expected == 0, 0, d * abs(d) / expected)
}

test_that("random tables give greedy matchings", {
  set.seed(2024)
  for (i in 1:300) {
    nr <- sample(0:7, 1)
    nc <- sample(0:7, 1)
    tab <- matrix(rpois(nr * nc, sample(c(0.3, 2, 50), 1)), nr, nc)
    if (nr > 0 && nc > 0 && runif(1) < 0.3) tab[sample(nr, 1), ] <- 0
    if (nr > 0 && nc > 0 && runif(1) < 0.3) tab[, sample(nc, 1)] <- 0
    res <- greedy_match(tab)
    expect_identical(colnames(res), c("row", "col"))
    expect_type(res, "integer")
    expect_false(anyDuplicated(res[, "row"]) > 0 || anyDuplicated(res[, "col"]) > 0)
    expect_true(all(res[, "row"] %in% seq_len(nr) & res[, "col"] %in% seq_len(nc)))

    m <- min(nr, nc)
    expect_lte(nrow(res), m)
    passes <- min(nrow(res), max(m - 1, 0))
    # each pass took a best-rated cell of what was left, up to the tie band
    for (k in seq_len(passes)) {
      rows <- setdiff(seq_len(nr), res[seq_len(k - 1), "row"])
      cols <- setdiff(seq_len(nc), res[seq_len(k - 1), "col"])
      block <- tab[rows, cols, drop = FALSE]
      rating <- contributions(block)
      best <- max(rating)
      chosen <- rating[match(res[k, "row"], rows), match(res[k, "col"], cols)]
      expect_gte(chosen, best - 2.1e-5 * abs(best))
    }
    rest <- tab[setdiff(seq_len(nr), res[, "row"]), setdiff(seq_len(nc), res[, "col"])]
    # a rectangular table's last line goes with a largest count of what it had left
    if (nrow(res) == m && m > 0 && nr != nc) {
      last <- res[m, ]
      line <- if (nr < nc) tab[last[["row"]], c(last[["col"]], setdiff(seq_len(nc), res[, "col"]))]
              else tab[c(last[["row"]], setdiff(seq_len(nr), res[, "row"])), last[["col"]]]
      expect_identical(tab[last[["row"]], last[["col"]]], max(line))
      expect_gt(max(line), 0)
    }
    # pairs stop short only at a block of zeros
    if (nrow(res) < m) expect_equal(sum(rest), 0)
  }
})

# The matcher as it stood while every pass summed its block afresh: the plain
# reference that the kept sums and the compact block must equal, draw for
# draw.  Index vectors as .C leaves them, and how many passes paired.
match_today <- function(tab) {
  nr <- nrow(tab)
  nc <- ncol(tab)
  rows <- seq_len(nr) - 1L
  cols <- seq_len(nc) - 1L
  p <- nr
  q <- nc
  while (p > 1L && q > 1L) {
    block <- tab[rows[seq_len(p)] + 1L, cols[seq_len(q)] + 1L, drop = FALSE]
    expected <- outer(rowSums(block), colSums(block) / sum(block))
    d <- block - expected
    rating <- ifelse(expected == 0, 0, d * abs(d) / expected)
    choice <- NULL
    upper <- lower <- -Inf
    recorded <- ties <- 0
    for (s in seq_len(p)) for (t in seq_len(q)) {
      c <- rating[s, t]
      o <- block[s, t]
      if (is.na(c)) next # 0 / 0: passed over
      if (c > upper || (c > lower && o > recorded)) {
        upper <- c + c * 0.00001
        lower <- c - c * 0.00001
        recorded <- o
        ties <- 1
        choice <- c(s, t)
      } else if (c > lower) {
        ties <- ties + 1
        if (stats::runif(1) < 1 / ties) choice <- c(s, t)
      }
    }
    if (is.null(choice)) break
    rows[c(p, choice[1])] <- rows[c(choice[1], p)]
    cols[c(q, choice[2])] <- cols[c(choice[2], q)]
    p <- p - 1L
    q <- q - 1L
  }
  list(row_index = rows, col_index = cols, passes = min(nr, nc) - min(p, q))
}

# greedy_match() read from the passes above: pair k at the ends of the index
# vectors, then the pair they leave out once all m - 1 passes have paired.
# A square table's last row and column pair by elimination; a rectangular
# one's last line by its largest count, equal largest counts drawn for in
# scan order.
greedy_today <- function(tab) {
  nr <- nrow(tab)
  nc <- ncol(tab)
  m <- min(nr, nc)
  res <- match_today(tab)
  rows <- res$row_index + 1L
  cols <- res$col_index + 1L
  paired <- res$passes
  if (m > 0 && paired == m - 1) {
    p <- nr - m + 1
    q <- nc - m + 1
    line <- if (p == 1) tab[rows[1], cols[seq_len(q)]] else tab[rows[seq_len(p)], cols[1]]
    best <- ties <- 0
    choice <- if (p == 1 && q == 1) 1L
    for (k in seq_along(line)[p + q > 2]) {
      if (line[k] > best) {
        best <- line[k]
        ties <- 1
        choice <- k
      } else if (line[k] == best && best > 0) {
        ties <- ties + 1
        if (stats::runif(1) < 1 / ties) choice <- k
      }
    }
    if (!is.null(choice)) {
      if (p == 1) cols[c(q, choice)] <- cols[c(choice, q)] else rows[c(p, choice)] <- rows[c(choice, p)]
      paired <- paired + 1
    }
  }
  k <- seq_len(paired) - 1L
  pairs(rbind(rows[nr - k], cols[nc - k]))
}

test_that("index vectors, pairs and draws are today's on every kind of table", {
  set.seed(77)
  for (i in 1:60) {
    nr <- sample(0:14, 1)
    nc <- sample(0:14, 1)
    tab <- matrix(switch(i %% 5 + 1,
      rpois(nr * nc, 0.5),              # sparse, blocks of zeros left over
      sample(0:2, nr * nc, TRUE),       # many near-ties
      rpois(nr * nc, 20),
      rep(3L, nr * nc),                 # every rating 0
      as.integer(diag(5, nr, nc))       # equal ratings: lotteries
    ), nr, nc)
    if (nr > 2 && nc > 2 && i %% 3 == 0) {
      tab[sample(nr, 1), ] <- 0
      tab[, sample(nc, 1)] <- 0
    }
    set.seed(i)
    want <- match_today(tab)[c("row_index", "col_index")]
    seed <- .Random.seed
    set.seed(i)
    expect_identical(match_index(tab), want)
    expect_identical(.Random.seed, seed)

    set.seed(i)
    want <- greedy_today(tab)
    seed <- .Random.seed
    set.seed(i)
    expect_identical(pairs_of(greedy_match(tab)), want)
    expect_identical(.Random.seed, seed)
  }
})

test_that("Ctrl-C stops a large matching and leaves R usable", {
  res <- interrupt_child(
    "set.seed(1); tab <- matrix(rpois(1200^2, 3), 1200)",
    "greedy_match(tab)"
  )
  expect_lt(res$latency, 1)
  expect_identical(res$after, 55)
})

test_that("a matching resumed after Ctrl-C is the one it would have been", {
  # Nothing is caught, so the reported latency is NA.
  res <- suppressWarnings(interrupt_child(
    c("set.seed(1); tab <- matrix(rpois(1200^2, 3), 1200)",
      "set.seed(2); want <- greedy_match(tab); set.seed(2)"),
    paste("{ got <- withCallingHandlers(greedy_match(tab),",
          "interrupt = function(c) { cat('resumed\\n'); invokeRestart('resume') });",
          "cat('same:', identical(got, want), identical(.Random.seed, {set.seed(2); greedy_match(tab); .Random.seed}), '\\n') }"),
    after = 0.2
  ))
  expect_true("resumed" %in% res$output)
  expect_true("same: TRUE TRUE " %in% res$output)
})
