# Combinations and permutations of a multiset (`freq`, or a table as
# `items`): listings against brute force, the reductions to the listings
# without and with replacement, slices, positions, ranks and draws, counts
# against exact big integers, and refusals.

# Brute force: every sequence of k of the items 1..n with repeats, in
# lexicographic order, by plain recursion; the columns within `freq`, and
# for combinations their unique sorted forms from the largest by the last
# row, then the one above, ...
multiset_reference <- function(ordered, freq, k) {
  n <- length(freq)
  grow <- function(prefix) {
    if (length(prefix) == k) return(list(prefix))
    unlist(lapply(seq_len(n), function(i) grow(c(prefix, i))), recursive = FALSE)
  }
  all <- if (k == 0) list(integer(0)) else grow(integer(0))
  keep <- Filter(function(x) all(tabulate(x, n) <= freq), all)
  if (!ordered) {
    keep <- unique(lapply(keep, sort))
    key <- vapply(keep, function(x) paste(sprintf("%03d", rev(x)), collapse = ""), "")
    keep <- keep[order(key, decreasing = TRUE)]
  }
  matrix(as.integer(unlist(keep)), nrow = k, ncol = length(keep))
}

test_that("each family lists exactly the brute-force columns, in order", {
  sets <- list(c(2, 1, 3), c(1, 0, 2, 2), c(3, 3), c(1, 1, 1, 1), c(0, 4, 1), 5)
  for (freq in sets) for (k in 0:(sum(freq) + 1)) {
    label <- sprintf("freq = c(%s), k = %d", toString(freq), k)
    expected <- multiset_reference(FALSE, freq, k)
    expect_identical(combinations(k = k, freq = freq, order = "library"), expected,
                     label = label)
    expect_identical(count_combinations(k = k, freq = freq), as.double(ncol(expected)),
                     label = label)
    expected <- multiset_reference(TRUE, freq, k)
    expect_identical(permutations(k = k, freq = freq), expected, label = label)
    expect_identical(count_permutations(k = k, freq = freq), as.double(ncol(expected)),
                     label = label)
  }
  expect_identical(permutations(freq = c(2, 1)), cbind(c(1L, 1L, 2L), c(1L, 2L, 1L),
                                                      c(2L, 1L, 1L)))
})

test_that("frequencies 1 and k reduce to the listings without and with replacement", {
  for (n in 1:6) for (k in 0:5) {
    expect_identical(combinations(n, k, freq = rep(1, n)), combinations(n, k))
    expect_identical(combinations(n, k, freq = rep(k + 2, n)),
                     combinations(n, k, replace = TRUE))
  }
  expect_identical(combinations(k = 2, items = letters[1:4], freq = rep(1L, 4)),
                   combinations(k = 2, items = letters[1:4]))
})

test_that("slices, positions, ranks and draws at the ends of the listings", {
  freq <- c(2, 0, 3, 1, 2)
  for (ordered in c(FALSE, TRUE)) {
    list_it <- if (ordered) permutations else combinations
    rank_it <- if (ordered) rank_permutations else rank_combinations
    draw_it <- if (ordered) sample_permutations else sample_combinations
    all <- list_it(k = 4, freq = freq)
    count <- ncol(all)
    ends <- c(1, 2, count - 1, count)
    expect_identical(list_it(k = 4, freq = freq, from = count - 1), all[, count - 1:0])
    expect_identical(list_it(k = 4, freq = freq, to = 2), all[, 1:2])
    expect_identical(list_it(k = 4, freq = freq, index = rev(ends)), all[, rev(ends)])
    expect_identical(list_it(k = 4, freq = freq, threads = 3), all)
    expect_identical(rank_it(all, freq = freq), as.double(seq_len(count)))
    expect_identical(rank_it(all[, count], freq = freq), as.double(count))
    set.seed(7)
    drawn <- draw_it(k = 4, size = 5, freq = freq)
    set.seed(7)
    expect_identical(attr(drawn, "positions"), as.double(sample.int(count, 5)))
    expect_identical(unname(drawn[, 1:5]), unname(all[, attr(drawn, "positions")]))
    expect_error(rank_it(c(1, 1, 1, 3), freq = freq), class = "quorvel_not_in_listing")
    expect_error(rank_it(c(1, 2, 3, 3), freq = freq), class = "quorvel_not_in_listing")
  }
  expect_error(rank_combinations(c(3, 1, 1, 4), freq = freq), class = "quorvel_not_in_listing")
  expect_identical(rank_permutations(c(3, 1, 1, 4), freq = freq),
                   match(list(c(3L, 1L, 1L, 4L)),
                         asplit(permutations(k = 4, freq = freq), 2)) + 0)
})

test_that("a table as items gives its names and counts: the MISSISSIPPI arrangements", {
  letters_of <- table(strsplit("MISSISSIPPI", "")[[1]])
  words <- permutations(items = letters_of)
  expect_identical(dim(words), c(11L, 34650L))
  expect_identical(words, permutations(items = names(letters_of), freq = c(4, 1, 2, 4)))
  expect_identical(paste(words[, 1], collapse = ""), "IIIIMPPSSSS")
  expect_identical(paste(words[, 34650], collapse = ""), "SSSSPPMIIII")
  expect_identical(anyDuplicated(apply(words, 2, paste, collapse = "")), 0L)
  expect_identical(count_permutations(freq = letters_of), 34650)
  hands <- combinations(k = 3, items = table(c("a", "b", "b", "c", "c", "c")),
                        order = "library")
  expect_identical(hands[, 1], c("c", "c", "c"))
  expect_identical(ncol(hands), 6L)
})

test_that("counts are exact big integers rounded once", {
  skip_if_not_installed("gmp")
  nearest <- function(got, exact) {
    if (exact == 0) return(got == 0)
    if (is.infinite(got)) return(exact >= gmp::as.bigz(2)^1024)
    ulp <- gmp::as.bigz(2)^max(floor(log2(got)) - 52, 0)
    abs(gmp::as.bigz(got) - exact) * 2 <= ulp
  }
  # Combinations: the coefficient of x^k in the product of 1 + x + ... + x^f.
  exact_combinations <- function(freq, k) {
    ways <- gmp::as.bigz(c(1, rep(0, k)))
    for (f in freq) {
      sums <- cumsum(ways)
      ahead <- c(rep(gmp::as.bigz(0), f + 1), sums)[seq_along(sums)]
      ways <- sums - ahead
    }
    ways[k + 1]
  }
  # Permutations: sequences of u rows grow by t copies in choose(u, t) ways.
  exact_permutations <- function(freq, k) {
    ways <- gmp::as.bigz(c(1, rep(0, k)))
    for (f in freq) {
      ways <- do.call(c, lapply(0:k, function(u) {
        t <- 0:min(f, u)
        sum(ways[u - t + 1] * gmp::chooseZ(u, t))
      }))
    }
    ways[k + 1]
  }
  cases <- list(list(rep(60, 25), 700), list(c(1, 7, 300, 2, 90), 200), list(rep(3, 40), 60),
                list(c(5, 9, 2, 11, 4, 8, 3), 30))
  for (case in cases) {
    freq <- case[[1]]
    k <- case[[2]]
    label <- sprintf("freq = c(%s), k = %d", toString(freq), k)
    combinations_exact <- exact_combinations(freq, k)
    permutations_exact <- exact_permutations(freq, k)
    expect_true(nearest(count_combinations(k = k, freq = freq), combinations_exact),
                label = label)
    expect_true(nearest(count_permutations(k = k, freq = freq), permutations_exact),
                label = label)
    expect_identical(count_combinations(k = k, freq = freq, exact = TRUE), combinations_exact,
                     label = label)
    if (permutations_exact < gmp::as.bigz(2)^1025) {
      expect_identical(count_permutations(k = k, freq = freq, exact = TRUE),
                       permutations_exact, label = label)
    } else {
      expect_error(count_permutations(k = k, freq = freq, exact = TRUE),
                   class = "quorvel_too_large", label = label)
    }
  }
  whole <- rep(30, 10)
  expect_true(nearest(count_permutations(freq = whole),
                      gmp::factorialZ(300) / gmp::factorialZ(30)^10))
  expect_identical(count_permutations(freq = rep(100, 10)), Inf)
  expect_identical(count_combinations(k = 2e9, freq = c(2e9, 1)), 2)
})

test_that("exact = TRUE gives a multiset's count as a bigz, up to 2^1025", {
  skip_if_not_installed("gmp")
  # Brute force on small multisets, the empty column and no column at all.
  for (freq in list(c(2, 1, 3), c(1, 0, 2, 2), 5)) for (k in 0:(sum(freq) + 1)) {
    label <- sprintf("freq = c(%s), k = %d", toString(freq), k)
    expect_identical(count_combinations(k = k, freq = freq, exact = TRUE),
                     gmp::as.bigz(ncol(multiset_reference(FALSE, freq, k))), label = label)
    expect_identical(count_permutations(k = k, freq = freq, exact = TRUE),
                     gmp::as.bigz(ncol(multiset_reference(TRUE, freq, k))), label = label)
  }
  # Across 2^62, where the 64-bit programme gives way to wide integers;
  # past the largest double (2^1024.67) and at the end of the wide ones.
  for (n in c(62, 66, 1030)) {
    expect_identical(count_combinations(k = n / 2, freq = rep(1, n), exact = TRUE),
                     gmp::chooseZ(n, n / 2), label = sprintf("C(%d, %d)", n, n / 2))
  }
  expect_identical(count_permutations(freq = c(1, 4, 4, 2), exact = TRUE),
                   gmp::factorialZ(11) %/% (gmp::factorialZ(4)^2 * 2))
  expect_identical(count_permutations(items = table(strsplit("MISSISSIPPI", "")[[1]]),
                                      exact = TRUE), gmp::as.bigz(34650))
  too_many <- quote(count_combinations(k = 516, freq = rep(1, 1032), exact = TRUE))
  e <- tryCatch(eval(too_many), error = identity)
  expect_s3_class(e, "quorvel_too_large")
  expect_identical(conditionCall(e), too_many)
  expect_error(count_combinations(k = 1e6, freq = rep(1e6, 40), exact = TRUE),
               class = "quorvel_too_large")
  expect_error(count_combinations(k = 2, freq = c(1, 2), replace = TRUE, exact = TRUE),
               class = "quorvel_invalid_argument")
})

test_that("bad frequencies and replace with freq are refused by class", {
  bad <- list(c(1, -1, 2), c(1, NA, 2), c(1, 1.5, 2), c(1, 2), c(1, 2, 3, 4), c("1", "2", "3"),
              c(1, Inf, 2), c(1, 2^31, 1), list(1, 2, 3), factor(1:3))
  for (freq in bad) {
    expect_error(combinations(3, 2, freq = freq), class = "quorvel_invalid_argument")
    expect_error(count_permutations(3, 2, freq = freq), class = "quorvel_invalid_argument")
  }
  expect_error(combinations(3, 2, freq = c(0, 0, 0)), class = "quorvel_invalid_argument")
  expect_error(sample_permutations(k = 1, size = 1, freq = c(0, 0)),
               class = "quorvel_invalid_argument")
  expect_identical(combinations(3, 0, freq = c(0, 0, 0)), matrix(integer(0), 0, 1))
  expect_identical(combinations(3, 4, freq = c(1, 1, 1)), matrix(integer(0), 4, 0))
  for (replace in c(FALSE, TRUE)) {
    expect_error(combinations(3, 2, replace = replace, freq = c(1, 2, 1)),
                 class = "quorvel_invalid_argument")
    expect_error(rank_permutations(1:2, replace = replace, freq = c(1, 2, 1)),
                 class = "quorvel_invalid_argument")
  }
  two_way <- table(c(1, 2, 2), c(1, 1, 2))
  expect_error(combinations(k = 2, items = two_way), class = "quorvel_invalid_argument")
  expect_error(combinations(k = 2, items = table(c(1, 2, 2)), freq = c(1, 2)),
               class = "quorvel_invalid_argument")
  expect_error(count_combinations(k = 1e6, freq = rep(1e6, 40)), class = "quorvel_too_large")
  expect_error(count_combinations(k = 2), class = "quorvel_missing_argument")
})

test_that("Ctrl-C stops a long multiset listing, R still usable", {
  got <- interrupt_child("positions <- rep(c(1, 5e6), 1e7)",
                         "permutations(freq = rep(2, 10), index = positions)")
  expect_lt(got$latency, 1)
  expect_identical(got$after, 55, label = paste(got$output, collapse = "\n"))
})
