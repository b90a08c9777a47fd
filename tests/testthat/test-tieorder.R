# The uniforms a call sees when it starts from `seed`.
draws <- function(seed, k) {
  set.seed(seed)
  stats::runif(k)
}
no_seed <- function() {
  rm(list = intersect(".Random.seed", ls(globalenv(), all.names = TRUE)), envir = globalenv())
}
has_seed <- function() exists(".Random.seed", envir = globalenv(), inherits = FALSE)

tieorder_c <- function(x) {
  .C("R_qv_tieorder",
    x = as.double(x), index = seq_along(x), n = length(x),
    NAOK = TRUE, PACKAGE = "quorvel"
  )
}

test_that("a run of five stands in the order of its draws", {
  u <- draws(5, 5)
  set.seed(5)
  res <- tieorder_c(rep(2, 5))
  expect_identical(res$index, order(u))
  expect_identical(res$x, rep(2, 5))
  expect_identical(.Random.seed, seed_after_draws(5, 5))
})

test_that("two runs draw run by run in position order", {
  # Seed 2: the first run's draws come out ascending, the second's descending.
  u <- draws(2, 4)
  set.seed(2)
  res <- tieorder_c(c(1, 1, 2, 2, 3))
  expect_identical(res$index, c(order(u[1:2]), 2L + order(u[3:4]), 5L))
  expect_identical(res$index, c(1L, 2L, 4L, 3L, 5L))
  expect_identical(res$x, c(1, 1, 2, 2, 3))
  expect_identical(.Random.seed, seed_after_draws(2, 4))
})

test_that("the tolerance is 0.00001 times the smallest value", {
  # x, the number of draws, the expected result from those draws.
  cases <- list(
    list(c(100000, 100001, 100002.5), 2, function(u) c(order(u), 3L)),
    list(c(1, 1.000008, 1.000016, 2), 3, function(u) c(order(u), 4L)),
    list(c(2, -1, 2), 0, function(u) c(2L, 1L, 3L)),
    list(c(-0, 0, 0), 3, function(u) order(u)),
    list(c(5e-324, 0, 5e-324), 2, function(u) c(2L, c(1L, 3L)[order(u)])),
    list(c(1, 1, -Inf), 0, function(u) c(3L, 1L, 2L)),
    list(c(Inf, 1, Inf), 0, function(u) c(2L, 1L, 3L)),
    list(c(-Inf, -Inf), 0, function(u) 1:2),
    list(c(1, NA, NaN, NA), 0, function(u) 1:4),
    list(rep(NA_real_, 4), 4, function(u) order(u)),
    list(c(-5, NA, NA), 2, function(u) c(1L, 1L + order(u))),
    list(c(3L, NA, 3L, NA), 4, function(u) c(c(1L, 3L)[order(u[1:2])], c(2L, 4L)[order(u[3:4])]))
  )
  for (case in cases) {
    x <- case[[1]]
    k <- case[[2]]
    u <- draws(7, k)
    set.seed(7)
    p <- tie_order(x)
    expect_identical(p, case[[3]](u), label = deparse(x))
    expect_identical(.Random.seed, seed_after_draws(7, k), label = deparse(x))
  }
})

test_that("decreasing = TRUE ties what the ascending order ties, largest first", {
  # x, the tolerance, the number of draws, the expected result from them.
  cases <- list(
    list(c(5, 5, 1), NULL, 2, function(u) c(c(1L, 2L)[order(u)], 3L)),
    list(c(100000, 100001, 100002.5), NULL, 2, function(u) c(3L, c(2L, 1L)[order(u)])),
    list(c(-1, -1, 5, 5), NULL, 0, function(u) c(3L, 4L, 1L, 2L)),
    list(c(-1, -1, 5, 5), 0, 4, function(u) c(c(3L, 4L)[order(u[1:2])], c(1L, 2L)[order(u[3:4])])),
    list(c(NA, 2, 7, NA), NULL, 2, function(u) c(3L, 2L, c(1L, 4L)[order(u)])),
    list(c(Inf, 1, Inf), NULL, 0, function(u) c(1L, 3L, 2L)),
    list(c(Inf, 1, Inf), 0, 2, function(u) c(c(1L, 3L)[order(u)], 2L)),
    list(c(10.75, 10, 10.5, 12), 0.5, 3, function(u) c(4L, c(1L, 3L, 2L)[order(u)])),
    list(c(TRUE, FALSE, TRUE), NULL, 2, function(u) c(c(1L, 3L)[order(u)], 2L))
  )
  for (case in cases) {
    x <- case[[1]]
    k <- case[[3]]
    u <- draws(7, k)
    set.seed(7)
    p <- tie_order(x, case[[2]], decreasing = TRUE)
    expect_identical(p, case[[4]](u), label = deparse(x))
    expect_identical(.Random.seed, seed_after_draws(7, k), label = deparse(x))
  }
  set.seed(3)
  x <- sample(c(sample(1000, 200) + 0.5, NA))
  expect_identical(tie_order(x, decreasing = TRUE), order(x, decreasing = TRUE))
  expect_error(tie_order(1:3, decreasing = NA), class = "quorvel_invalid_argument")
})

test_that("a call without a tie leaves a missing random seed missing", {
  for (x in list(numeric(0), NA_real_, c(3, 1, 2), c(-1, 2, 2), c(1, NA, NaN, NA))) {
    no_seed()
    tie_order(x)
    expect_false(has_seed(), label = deparse(x))
  }
  no_seed()
  tie_order(c(2, 2))
  expect_true(has_seed())
})

test_that("without ties the result is order(x)", {
  set.seed(3)
  x <- sample(c(sample(1000, 200) + 0.5, NA))
  expect_identical(tie_order(x), order(x))
  x <- sample(50L)
  expect_identical(tie_order(x), order(x))
  expect_identical(tie_order(numeric(0)), integer(0))
  expect_identical(tie_order(integer(0)), integer(0))
  expect_identical(tie_order(NaN), 1L)
})

test_that("the same seed gives the same result", {
  x <- rep(c(4, 1, 3, NA), 25)
  set.seed(9)
  a <- tie_order(x)
  set.seed(9)
  expect_identical(tie_order(x), a)
  set.seed(10)
  expect_false(identical(tie_order(x), a))
})

test_that("exact ties take one draw per member and nothing else moves", {
  # Integers below 100000 tie only when equal, so the draws are counted
  # from the data alone: every member of a group of equal values, NA included.
  for (seed in 1:20) {
    set.seed(seed)
    x <- sample(c(1:30, NA), 60, replace = TRUE)
    counts <- table(x, useNA = "ifany")
    k <- sum(counts[counts > 1])
    set.seed(seed + 100)
    p <- tie_order(x)
    expect_identical(.Random.seed, seed_after_draws(seed + 100, k))
    expect_identical(x[p], sort(x, na.last = TRUE))
  }
})

test_that("random vectors with NA, NaN, infinities, signed zeros and long runs run clean", {
  oddities <- c(NA, NaN, Inf, -Inf, 0, -0)
  for (seed in 1:60) {
    set.seed(seed)
    n <- sample(0:400, 1)
    base <- sample(c(1, 1e5, -3, 0), 1)
    pool <- c(base + runif(8) * 1e-5 * abs(base), rep(base, 10), base + 1:5, oddities)
    x <- sample(pool, n, replace = TRUE)
    res <- tieorder_c(x)
    p <- res$index
    expect_identical(sort(p), seq_len(n))
    expect_identical(res$x, x[p])
    missing <- is.na(res$x)
    expect_identical(missing, sort(missing))
    # Numbers only move within their run of near-ties.
    s <- sort(x)
    if (length(s) == 0) next
    tol <- s[1] * 0.00001
    tied <- diff(s) <= tol
    tied[is.na(tied)] <- FALSE # inf - inf
    run <- cumsum(c(TRUE, !tied))
    y <- res$x[!missing]
    expect_identical(unsplit(lapply(split(y, run), sort), run), s)
  }
})

test_that("logical vectors sort as 0 and 1, as in order()", {
  x <- c(TRUE, FALSE, NA, FALSE, TRUE, NA)
  u <- draws(4, 6)
  set.seed(4)
  # The minimum 0 ties only equal values: both FALSE, both TRUE, both NA.
  expect_identical(tie_order(x), c(c(2L, 4L)[order(u[1:2])], c(1L, 5L)[order(u[3:4])],
                                   c(3L, 6L)[order(u[5:6])]))
  expect_identical(.Random.seed, seed_after_draws(4, 6))
  expect_identical(tie_order(NA), 1L)
  expect_identical(tie_order(logical(0)), integer(0))
})

test_that("anything but numbers, logicals, dates and durations is refused by class", {
  bad <- list("a", NULL, factor(1:3), 1i, list(1), as.POSIXlt("2024-01-01"),
              structure("2024-01-01", class = "Date"))
  for (x in bad) {
    expect_error(tie_order(x), class = "quorvel_invalid_x")
  }
  # A compact sequence: too long for 32-bit counts without ever being materialised.
  expect_error(tie_order(seq_len(2^31)), class = "quorvel_invalid_x")
})

test_that("an absolute tolerance ties neighbours within it, and equal values always", {
  # x, tolerance, the number of draws, the expected result from those draws.
  cases <- list(
    # the relative rule ties nothing here; exact ties are shuffled at 0
    list(c(-1, -1, 5, 5, NA), 0, 4, function(u) c(order(u[1:2]), 2L + order(u[3:4]), 5L)),
    list(c(2, -1, 2), 0, 2, function(u) c(2L, c(1L, 3L)[order(u[1:2])])),
    list(c(1, 1 + 2^-52, 1), 0, 2, function(u) c(c(1L, 3L)[order(u)], 2L)),
    # equal infinities tie, as in rank(); -0 equals 0
    list(c(Inf, Inf, -Inf, -Inf, 1), 0, 4,
         function(u) c(c(3L, 4L)[order(u[1:2])], 5L, c(1L, 2L)[order(u[3:4])])),
    list(c(-0, 0, 0), 0, 3, function(u) order(u)),
    # runs chain: outer members may differ by more than the tolerance
    list(c(10.75, 10, 10.5, 12), 0.5, 3, function(u) c(c(2L, 3L, 1L)[order(u)], 4L)),
    list(c(10.75, 10, 10.5, 12), 0.25, 2, function(u) c(2L, c(3L, 1L)[order(u)], 4L)),
    list(c(3, -1e300, 7), Inf, 3, function(u) c(2L, 1L, 3L)[order(u)]),
    # missing values: as under the default rule
    list(c(1, NA, NaN, NA), 0, 0, function(u) 1:4),
    list(c(NA, 4L, NA), 0, 2, function(u) c(2L, c(1L, 3L)[order(u)]))
  )
  for (case in cases) {
    x <- case[[1]]
    k <- case[[3]]
    u <- draws(7, k)
    set.seed(7)
    p <- tie_order(x, tolerance = case[[2]])
    label <- paste(deparse(x), "with tolerance", case[[2]])
    expect_identical(p, case[[4]](u), label = label)
    expect_identical(.Random.seed, seed_after_draws(7, k), label = label)
  }
  no_seed()
  tie_order(c(1, 2, 3), tolerance = 0.5)
  expect_false(has_seed())
})

test_that("tolerance 0 ranks ties at random, as rank(ties.method = \"random\") does", {
  for (seed in 1:10) {
    set.seed(seed)
    x <- sample(c(-3, 0, 2.5, 1e6, Inf, -Inf), 40, replace = TRUE)
    ranks <- integer(length(x))
    ranks[tie_order(x, tolerance = 0)] <- seq_along(x)
    expect_true(all(ranks >= rank(x, ties.method = "min") & ranks <= rank(x, ties.method = "max")))
  }
  set.seed(1)
  x <- rep(1:2, 50)
  expect_false(identical(tie_order(x, 0), tie_order(x, 0)))
})

test_that("a bad tolerance is refused by class", {
  bad <- list(-1, NA, NaN, NA_integer_, c(0, 1), numeric(0), "1", TRUE, list(1),
              as.difftime(1, units = "secs"))
  for (tolerance in bad) {
    expect_error(tie_order(1:3, tolerance = tolerance), class = "quorvel_invalid_tolerance")
  }
  expect_error(tie_order(Sys.Date(), tolerance = -1), class = "quorvel_invalid_tolerance")
})

test_that("dates, date-times and durations sort by their numbers", {
  same <- function(a, b, seed = 1) {
    set.seed(seed)
    first <- a()
    after_first <- .Random.seed
    set.seed(seed)
    expect_identical(first, b())
    expect_identical(.Random.seed, after_first)
  }
  # A point in time has no natural zero: by default only exact ties count,
  # so date-times hours apart are never shuffled.
  day <- as.Date("2024-03-01") + c(2L, 0L, 0L, 1L)
  same(function() tie_order(day), function() tie_order(unclass(day), tolerance = 0))
  at <- as.POSIXct("2024-03-01", tz = "UTC") + c(7200, 0, 3600, 0)
  same(function() tie_order(at), function() tie_order(unclass(at), tolerance = 0))
  set.seed(2)
  expect_identical(sort(tie_order(at)[1:2]), c(2L, 4L))
  expect_identical(tie_order(at)[3:4], c(3L, 1L))
  # A difftime tolerance is taken in the units of x.
  same(function() tie_order(at, tolerance = as.difftime(1, units = "hours")),
       function() tie_order(unclass(at), tolerance = 3600))
  same(function() tie_order(day, tolerance = as.difftime(2, units = "days")),
       function() tie_order(unclass(day), tolerance = 2))
  # A duration has a zero: the default rule stays relative.
  took <- as.difftime(c(100002.5, 100001, 100000), units = "mins")
  same(function() tie_order(took), function() tie_order(unclass(took)))
  same(function() tie_order(took, tolerance = as.difftime(90, units = "secs")),
       function() tie_order(unclass(took), tolerance = 1.5))
})

# tie_order() as it stood while R's Shell sort, rsort_with_index, did both of
# its sorts: the plain reference that the fast sorts must equal, draw for draw.
shell_sort_with_index <- function(x, index) {
  n <- length(x)
  greater <- function(a, b) if (is.na(a)) !is.na(b) else !is.na(b) && a > b
  h <- 1L
  while (h <= n %/% 9L) h <- 3L * h + 1L
  while (h > 0L) {
    for (i in seq_len(max(n - h, 0L)) + h) {
      v <- x[i]
      iv <- index[i]
      j <- i
      while (j > h && greater(x[j - h], v)) {
        x[j] <- x[j - h]
        index[j] <- index[j - h]
        j <- j - h
      }
      x[j] <- v
      index[j] <- iv
    }
    h <- h %/% 3L
  }
  list(x = x, index = index)
}

tie_order_today <- function(x) {
  sorted <- shell_sort_with_index(as.double(x), seq_along(x))
  shuffle_runs(sorted$x, sorted$index, function(x, n) x[-1L] - x[-n] <= x[1L] * 0.00001,
               function(u, at) shell_sort_with_index(u, at)$index)
}

# With a `tolerance` of its own, a call need not replay the host's sort: the
# values in order with equal ones by position (-0 before 0, NA and NaN last),
# then each run in order of one draw per member, drawn in that order, as
# order(x, runif(n)) orders them.  Equal values always tie.
tie_order_absolute <- function(x, tolerance) {
  x <- as.double(x)
  by_value <- order(is.na(x), x, !(x == 0 & 1 / x < 0), method = "radix")
  shuffle_runs(x[by_value], by_value, function(x, n) {
    x[-1L] - x[-n] <= tolerance | x[-1L] == x[-n]
  }, function(u, at) at[order(u, method = "radix")])
}

# Puts the runs of the sorted x (with labels `index`) in random order: `near`
# says which neighbours are near enough, `by_draw` orders a run's positions
# by their draws.  Two NAs always tie.
shuffle_runs <- function(x, index, near, by_draw) {
  n <- length(x)
  if (n < 2L) return(index)
  na <- is.na(x) & !is.nan(x)
  tied <- c(FALSE, (na[-1L] & na[-n]) | near(x, n) %in% TRUE)
  run <- cumsum(!tied)
  members <- which(tabulate(run)[run] >= 2L)
  u <- stats::runif(length(members)) # one draw per member, in position order
  for (r in unique(run[members])) {
    at <- members[run[members] == r]
    ordered <- by_draw(u[members %in% at], at)
    index[at] <- index[ordered]
    x[at] <- x[ordered]
  }
  index
}

test_that("results and draws are the references' on every kind of input", {
  set.seed(31)
  n <- 900
  # Sizes past the point where the fast sorts take over; equal keys, sparse
  # and dense, near-tie runs, one run of every element, missing values,
  # infinities, both zeros, negative minima.
  inputs <- list(
    distinct = rnorm(n),
    runs = 1 + abs(rnorm(n)) * 0.001,
    sparse_equal = sample(c(runif(n - 8) + 1, rep(1.5, 8))),
    giant_run = 1 + sample(n) * 1e-7,
    dense_equal = sample(40, n, replace = TRUE),
    few_missing = sample(c(runif(n - 5) + 5, NA, NaN, NA, NaN, NA)),
    one_nan = sample(c(rnorm(n - 1), NaN)),
    zeros = sample(c(abs(rnorm(n - 3)), 0, -0, 0)),
    one_negative_zero = sample(c(abs(rnorm(n - 1)) + 1, -0)),
    infinities = sample(c(rnorm(n - 4) * 1e300, Inf, -Inf, Inf, -Inf)),
    logical = sample(c(TRUE, FALSE, NA), n, replace = TRUE),
    all_na = rep(NA, 600)
  )
  for (name in names(inputs)) for (tolerance in list(NULL, 0, 1e-3)) {
    x <- inputs[[name]]
    label <- paste(name, "with tolerance", format(tolerance))
    set.seed(8)
    want <- if (is.null(tolerance)) tie_order_today(x) else tie_order_absolute(x, tolerance)
    seed <- .Random.seed
    set.seed(8)
    expect_identical(tie_order(x, tolerance), want, label = label)
    expect_identical(.Random.seed, seed, label = label)
  }
})

test_that("Ctrl-C stops a long tie_order() promptly and R carries on", {
  skip_on_os("windows")
  # About two seconds each: distinct values go by the radix sort, dense
  # equal ones by the host's passes.
  setups <- c("set.seed(1); x <- runif(2e7)", "set.seed(1); x <- round(runif(1e7), 3)")
  for (setup in setups) {
    res <- interrupt_child(setup, "tie_order(x)")
    expect_false(is.na(res$latency), label = paste(res$output, collapse = "\n"))
    expect_lt(res$latency, 1, label = setup)
    expect_identical(res$after, 55)
  }
})

test_that("Ctrl-C stops tie_order() while it reorders a long run", {
  skip_on_os("windows")
  # The sort of 3e7 equal values takes about a second; then come the draws,
  # their sort and the reordering of the one run.
  res <- interrupt_child("x <- rep(1, 3e7)", "tie_order(x)", after = 2)
  expect_false(is.na(res$latency), label = paste(res$output, collapse = "\n"))
  expect_lt(res$latency, 1)
  expect_identical(res$after, 55)
})

test_that("short of memory, tie_order() refuses by class and keeps nothing", {
  skip_on_os(c("windows", "mac", "solaris"))
  # Outcome, then what the call left behind in kB of the child's size.
  probe <- function(setup, check) c(
    'vm <- function() as.numeric(gsub("[^0-9]", "", grep("^VmSize", readLines("/proc/self/status"), value = TRUE)))',
    setup, "invisible(gc()); before <- vm()",
    "res <- tryCatch(tie_order(x), error = function(e) e)",
    sprintf("outcome <- if (inherits(res, 'quorvel_out_of_memory')) 'refused' else if (%s) 'right' else 'wrong'", check),
    "rm(res); invisible(gc())",
    "cat('outcome:', outcome, 'kept:', vm() - before, '\\n')"
  )
  # One tie: its run needs two places, not two vectors of the whole length.
  child_says <- function(code, kb) paste(run_in_child_limited(code, kb)$output, collapse = "\n")
  out <- child_says(probe("x <- c(1, 1, 2:(5e7 - 1))",
                       "is.integer(res) && all(sort(res[1:2]) == 1:2) && all(res[-(1:2)] == seq.int(3L, 5e7))"),
                 1750000)
  found <- regmatches(out, regexec("outcome: (\\w+) kept: (-?[0-9]+)", out))[[1]]
  expect_length(found, 3)
  expect_true(found[2] %in% c("right", "refused"), label = out)
  expect_lt(as.numeric(found[3]), 20000)
  # No room for the sort's scratch: a classed error at once, not the
  # host's sort, which cannot be stopped.
  out <- child_says(probe("x <- runif(5e7)", "FALSE"), 1400000)
  found <- regmatches(out, regexec("outcome: (\\w+) kept: (-?[0-9]+)", out))[[1]]
  expect_identical(found[2], "refused", label = out)
  expect_lt(as.numeric(found[3]), 20000)
})
