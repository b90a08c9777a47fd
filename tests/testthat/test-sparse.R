skip_if_not_installed("Matrix")
suppressPackageStartupMessages(library(Matrix))

# The dense matrix a sparse one stands for: every absent pair forbidden.
dense_of <- function(s, maximum = FALSE) {
  d <- matrix(if (maximum) -Inf else Inf, nrow(s), ncol(s), dimnames = dimnames(s))
  t <- as(as(s, "generalMatrix"), "TsparseMatrix")
  x <- if (.hasSlot(t, "x")) as.double(t@x) else rep(1, length(t@i))
  d[cbind(t@i + 1L, t@j + 1L)] <- x
  d
}

# The dense matrix of `d` with a private column per row at `price`.
padded <- function(d, price, maximum = FALSE) {
  pad <- matrix(if (maximum) -Inf else Inf, nrow(d), nrow(d))
  diag(pad) <- price
  cbind(d, pad)
}

# A random sparse matrix with about `share` of its pairs stored; integer
# costs (ties, explicit zeros) or doubles.
random_sparse <- function(nr, nc, share, integers) {
  stored <- which(runif(nr * nc) < share)
  x <- if (integers) as.double(sample(0:4, length(stored), TRUE)) else runif(length(stored))
  sparseMatrix(i = (stored - 1L) %% nr + 1L, j = (stored - 1L) %/% nr + 1L, x = x,
               dims = c(nr, nc))
}

# The best total over every injective map of the shorter side into the
# longer one (Inf when each uses a forbidden pair), of a dense matrix.
brute_total <- function(d) {
  if (nrow(d) > ncol(d)) d <- t(d)
  best <- Inf
  walk <- function(i, used, total) {
    if (i > nrow(d)) {
      best <<- min(best, total)
      return(invisible())
    }
    for (j in setdiff(seq_len(ncol(d)), used)) walk(i + 1L, c(used, j), total + d[i, j])
  }
  walk(1L, integer(), 0)
  best
}

# Checks that `a` is a valid assignment of the sparse `s` that uses stored
# pairs only, and returns its total.
checked_total <- function(s, a, label) {
  expect_s3_class(a, "quorvel_assignment")
  expect_length(a, nrow(s))
  cols <- as.vector(unclass(a))
  rows <- which(!is.na(cols))
  expect_false(anyDuplicated(cols[rows]) > 0, label = label)
  d <- dense_of(s)
  expect_true(all(is.finite(d[cbind(rows, cols[rows])])), label = label)
  expect_equal(attr(a, "pair_cost")[rows], d[cbind(rows, cols[rows])], label = label)
  attr(a, "cost")
}

test_that("sparse input agrees with dense input and brute force, every shape and direction", {
  set.seed(2027)
  sizes <- list(c(1, 1), c(3, 3), c(4, 6), c(6, 4), c(5, 5), c(6, 6), c(3, 7), c(7, 3))
  for (size in sizes) for (share in c(0.4, 0.7, 1)) for (integers in c(TRUE, FALSE)) {
    for (maximum in c(FALSE, TRUE)) {
      s <- random_sparse(size[1], size[2], share, integers)
      label <- sprintf("%d x %d, %.0f%% stored, %s, maximum %s", size[1], size[2],
                       100 * share, if (integers) "integers" else "doubles", maximum)
      d <- dense_of(s, maximum)
      best <- if (maximum) -brute_total(-d) else brute_total(d)
      if (is.infinite(best)) {
        expect_error(solve_assignment(s, maximum = maximum), class = "quorvel_infeasible",
                     label = label)
        next
      }
      a <- solve_assignment(s, maximum = maximum)
      expect_equal(checked_total(s, a, label), best, tolerance = 1e-12, label = label)
      expect_equal(attr(a, "cost"), attr(solve_assignment(d, maximum = maximum), "cost"),
                   tolerance = 1e-12, label = label)
    }
  }
})

test_that("sparse input agrees with dense input on larger random patterns", {
  set.seed(31)
  # Square ones start from auction prices, the others do not.
  for (size in list(c(150, 150), c(300, 300), c(120, 200), c(200, 120))) {
    for (k in c(3, 8)) for (maximum in c(FALSE, TRUE)) for (integers in c(FALSE, TRUE)) {
      n <- min(size)
      # A planted pairing keeps most of them feasible.
      rows <- c(seq_len(n), sample(size[1], k * size[1], TRUE))
      cols <- c(sample(size[2], n), sample(size[2], k * size[1], TRUE))
      x <- if (integers) sample(0:20, length(rows), TRUE) else runif(length(rows))
      s <- sparseMatrix(i = rows, j = cols, x = as.double(x), dims = size,
                        repr = "T")
      s <- as(s, "CsparseMatrix") # repeated pairs summed
      label <- sprintf("%d x %d, k %d, maximum %s, integers %s", size[1], size[2], k,
                       maximum, integers)
      dense <- solve_assignment(dense_of(s, maximum), maximum = maximum)
      a <- solve_assignment(s, maximum = maximum)
      expect_equal(checked_total(s, a, label), attr(dense, "cost"), tolerance = 1e-12,
                   label = label)
    }
  }
})

test_that("many components, spare columns and unmatched rows agree with dense input", {
  set.seed(43)
  # Blocks of `size` rows that share no column, k candidates and a planted
  # partner per row; the last block takes the spare columns.
  blocks <- function(nr, nc, size, k) {
    first <- (seq_len(nr) - 1L) %/% size * size
    width <- ifelse(first + size >= nr, nc - first, size)
    partner <- unlist(lapply(split(seq_len(nr), first), function(r) {
      r[1] - 1L + sample(width[r[1]], length(r))
    }))
    rows <- c(seq_len(nr), rep(seq_len(nr), k))
    cols <- c(partner, first + 1L + floor(runif(k * nr) * rep(width, k)))
    as(sparseMatrix(i = rows, j = cols, x = runif(length(rows)), dims = c(nr, nc),
                    repr = "T"), "CsparseMatrix")
  }
  for (case in list(c(300, 300, 30), c(300, 304, 300), c(240, 280, 40))) {
    s <- blocks(case[1], case[2], case[3], 4)
    d <- dense_of(s)
    for (price in list(NULL, 0.4, 0.9, 5)) {
      label <- sprintf("%d x %d, blocks of %d, unmatched %s", case[1], case[2], case[3],
                       format(price))
      a <- solve_assignment(s, unmatched = price)
      dense <- if (is.null(price)) d else padded(d, price)
      expect_equal(attr(a, "cost"), attr(solve_assignment(dense), "cost"), tolerance = 1e-12,
                   label = label)
      # The blocks on two threads: the very same assignment.
      expect_identical(solve_assignment(s, unmatched = price, threads = 2), a, label = label)
    }
  }
})

test_that("every sparse class of Matrix, and its type, is read as the matrix it stands for", {
  s <- sparseMatrix(i = c(1, 2, 2, 3, 3), j = c(2, 1, 3, 1, 3), x = c(4, 0, 2, 3, 4),
                    dims = c(3, 3), dimnames = list(c("a", "b", "c"), c("x", "y", "z")))
  # Row b's explicit zero is an allowed pair of cost 0: b => x, c => z, a => y.
  expected <- c(a = 2L, b = 1L, c = 3L)
  forms <- list(
    dgCMatrix = s,
    dgRMatrix = as(s, "RsparseMatrix"),
    dgTMatrix = as(s, "TsparseMatrix")
  )
  for (form in names(forms)) {
    a <- solve_assignment(forms[[form]])
    expect_identical(as.vector(unclass(a)), unname(expected), label = form)
    expect_identical(names(a), names(expected), label = form)
    expect_identical(attr(a, "col_names"), c("x", "y", "z"), label = form)
    expect_identical(attr(a, "cost"), 8, label = form)
  }
  # Every stored pair TRUE, cost 1, or a pattern, the same.
  logical <- new("lgCMatrix", i = s@i, p = s@p, x = rep(TRUE, 5), Dim = s@Dim)
  pattern <- new("ngCMatrix", i = s@i, p = s@p, Dim = s@Dim)
  for (x in list(logical, as(logical, "RsparseMatrix"), as(logical, "TsparseMatrix"),
                 pattern, as(pattern, "RsparseMatrix"), as(pattern, "TsparseMatrix"))) {
    a <- solve_assignment(x)
    expect_identical(attr(a, "cost"), 3, label = class(x))
    expect_true(all(is.finite(dense_of(s)[cbind(1:3, as.vector(unclass(a)))])),
                label = class(x))
  }
  # A logical FALSE is an allowed pair of cost 0.
  lg <- sparseMatrix(i = c(1, 1, 2), j = c(1, 2, 1), x = c(TRUE, FALSE, TRUE), dims = c(2, 2))
  expect_identical(attr(solve_assignment(lg, maximum = TRUE), "cost"), 1)
  expect_identical(as.vector(unclass(solve_assignment(lg))), c(2L, 1L))
  # Classes that Matrix converts: symmetric, triangular, diagonal, index.
  sym <- forceSymmetric(sparseMatrix(i = c(1, 1, 2), j = c(1, 2, 2), x = c(5, 1, 7)))
  expect_identical(attr(solve_assignment(sym), "cost"), 2)
  tri <- as(sparseMatrix(i = c(1, 1, 2), j = c(1, 2, 2), x = c(5, 1, 7)), "triangularMatrix")
  expect_identical(attr(solve_assignment(tri), "cost"), 12)
  expect_identical(attr(solve_assignment(Diagonal(3, c(2, 3, 4))), "cost"), 9)
  expect_identical(as.vector(unclass(solve_assignment(as(c(2L, 3L, 1L), "indMatrix")))),
                   c(2L, 3L, 1L))
})

test_that("repeated triplets are summed (or-ed for logicals), as Matrix does", {
  t <- new("dgTMatrix", i = c(0L, 0L, 1L, 1L), j = c(0L, 0L, 1L, 0L), x = c(2, 3, 1, 9),
           Dim = c(2L, 2L))
  a <- solve_assignment(t)
  expect_identical(attr(a, "pair_cost"), c(5, 1))
  expect_identical(attr(a, "cost"), attr(solve_assignment(as(t, "CsparseMatrix")), "cost"))
  lt <- new("lgTMatrix", i = c(0L, 0L, 1L), j = c(0L, 0L, 1L), x = c(TRUE, TRUE, FALSE),
            Dim = c(2L, 2L))
  expect_identical(attr(solve_assignment(lt), "pair_cost"), c(1, 0))
})

test_that("empty rows, empty columns and empty matrices", {
  # An empty column is simply not used; an empty row cannot be served.
  s <- sparseMatrix(i = c(1, 2), j = c(1, 3), x = c(1, 2), dims = c(2, 3))
  expect_identical(as.vector(unclass(solve_assignment(s))), c(1L, 3L))
  expect_identical(as.vector(unclass(solve_assignment(Matrix::t(s)))), c(1L, NA, 2L))
  expect_error(solve_assignment(sparseMatrix(i = 1, j = 1, x = 1, dims = c(2, 2))),
               class = "quorvel_infeasible")
  for (dims in list(c(0, 0), c(0, 3), c(3, 0))) {
    a <- solve_assignment(sparseMatrix(i = integer(), j = integer(), x = numeric(),
                                       dims = dims))
    expect_identical(as.vector(unclass(a)), rep(NA_integer_, dims[1]))
    expect_identical(attr(a, "cost"), 0)
  }
})

test_that("unmatched = c equals the dense matrix padded with a private column per row", {
  set.seed(5)
  for (size in list(c(4, 4), c(5, 3), c(3, 6), c(40, 40), c(60, 30), c(30, 60))) {
    for (maximum in c(FALSE, TRUE)) for (price in c(0.3, 0.8)) {
      s <- random_sparse(size[1], size[2], 0.3, FALSE)
      d <- dense_of(s, maximum)
      label <- sprintf("%d x %d, maximum %s, price %g", size[1], size[2], maximum, price)
      a <- solve_assignment(s, maximum = maximum, unmatched = price)
      expect_equal(attr(a, "cost"),
                   attr(solve_assignment(padded(d, price, maximum), maximum = maximum), "cost"),
                   tolerance = 1e-12, label = label)
      left <- is.na(unclass(a))
      expect_identical(attr(a, "pair_cost")[left], rep(price, sum(left)), label = label)
      expect_equal(sum(attr(a, "pair_cost")), attr(a, "cost"), label = label)
    }
  }
  # Row 2's only pair costs more than staying unmatched.
  s <- sparseMatrix(i = c(1, 2), j = c(1, 1), x = c(1, 5), dims = c(2, 2))
  a <- solve_assignment(s, unmatched = 3)
  expect_identical(as.vector(unclass(a)), c(1L, NA))
  expect_identical(attr(a, "cost"), 4)
  expect_identical(attr(a, "pair_cost"), c(1, 3))
  # Nothing is infeasible any more.
  expect_identical(attr(solve_assignment(sparseMatrix(i = 1, j = 1, x = 1, dims = c(3, 2)),
                                         unmatched = 2L), "cost"), 5)
})

test_that("infeasible patterns say how many rows can be served at most", {
  cases <- list(
    # No row is empty, but rows 1 and 2 share their only column.
    hall = list(sparseMatrix(i = c(1, 2, 3, 3), j = c(1, 1, 2, 3), x = 1:4), 2, "3 rows"),
    # Three rows, all on columns 1 and 2, of five.
    crowded = list(sparseMatrix(i = c(1, 1, 2, 3, 4, 5), j = c(1, 2, 1, 2, 3, 4), x = 1:6,
                                dims = c(5, 5)), 4, "5 rows"),
    tall = list(sparseMatrix(i = c(1, 2, 3), j = c(1, 1, 1), x = 1:3, dims = c(3, 2)), 1,
                "2 columns")
  )
  for (name in names(cases)) {
    s <- cases[[name]][[1]]
    err <- expect_error(solve_assignment(s), class = "quorvel_infeasible", label = name)
    expect_match(conditionMessage(err), sprintf("at most %d of its %s", cases[[name]][[2]],
                                                cases[[name]][[3]]), label = name)
    expect_error(solve_assignment(-s, maximum = TRUE), class = "quorvel_infeasible",
                 label = name)
  }
  # A stored Inf forbids its pair like an absent one.
  s <- sparseMatrix(i = c(1, 2, 2), j = c(1, 1, 2), x = c(Inf, 1, 2))
  expect_error(solve_assignment(s), class = "quorvel_infeasible")
  # Dense input counts too.
  err <- expect_error(solve_assignment(rbind(c(1, Inf, Inf), c(2, Inf, Inf), c(3, 4, 5))),
                      class = "quorvel_infeasible")
  expect_match(conditionMessage(err), "at most 2 of its 3 rows")
})

test_that("bad sparse costs and arguments are refused, classed, naming the call", {
  s <- sparseMatrix(i = 1:2, j = 1:2, x = c(1, 2))
  na <- s
  na@x[1] <- NA
  wrong_infinity <- s
  wrong_infinity@x[1] <- -Inf
  broken <- s
  broken@i <- c(0L, 7L)
  cases <- list(
    list(quote(solve_assignment(na)), "quorvel_invalid_cost"),
    list(quote(solve_assignment(wrong_infinity)), "quorvel_invalid_cost"),
    list(quote(solve_assignment(-wrong_infinity, maximum = TRUE)), "quorvel_invalid_cost"),
    list(quote(solve_assignment(broken)), "quorvel_invalid_cost"),
    list(quote(solve_assignment(s * 1e307)), "quorvel_invalid_cost"),
    list(quote(solve_assignment(s, maximum = NA)), "quorvel_invalid_argument"),
    list(quote(solve_assignment(s, unmatched = NA)), "quorvel_invalid_argument"),
    list(quote(solve_assignment(s, unmatched = Inf)), "quorvel_invalid_argument"),
    list(quote(solve_assignment(s, unmatched = c(1, 2))), "quorvel_invalid_argument"),
    list(quote(solve_assignment(s, unmatched = "1")), "quorvel_invalid_argument"),
    list(quote(solve_assignment(matrix(1, 2, 2), unmatched = NaN)), "quorvel_invalid_argument")
  )
  for (case in cases) {
    err <- expect_error(eval(case[[1]]), class = case[[2]], label = deparse(case[[1]]))
    expect_s3_class(err, "quorvel_error")
    expect_identical(conditionCall(err), case[[1]])
  }
})

# A price of staying unmatched at the top of the costs leaves a few rows
# unmatched: auction prices overshoot it, and the plain searches take
# seconds.
slow_sparse_setup <- c(
  "library(Matrix); set.seed(1); n <- 1e5",
  "x <- sparseMatrix(i = rep(seq_len(n), 11), j = c(sample(n), sample(n, 10 * n, TRUE)), x = runif(11 * n), dims = c(n, n))"
)

test_that("Ctrl-C stops a long sparse solve promptly and R carries on", {
  skip_on_os("windows")
  res <- interrupt_child(slow_sparse_setup, "solve_assignment(x, unmatched = 1)", after = 1)
  report <- paste(res$output, collapse = "\n")
  expect_identical(res$status, 0L, label = report)
  expect_false(is.na(res$latency), label = report)
  expect_lt(res$latency, 1)
  expect_identical(res$after, 55)
})

test_that("a time limit inside a long sparse solve is an error the caller catches", {
  skip_on_os("windows")
  res <- run_in_child(c(
    slow_sparse_setup,
    "started <- Sys.time(); setTimeLimit(elapsed = 0.5)",
    "got <- tryCatch(solve_assignment(x, unmatched = 1), error = function(e) 'err')",
    "setTimeLimit()",
    "message(got, ' after ', round(as.numeric(Sys.time() - started, units = 'secs'), 2))"
  ))
  report <- paste(res$output, collapse = "\n")
  expect_identical(res$status, 0L, label = report)
  seconds <- as.numeric(sub("err after ", "", grep("^err after", res$output, value = TRUE)))
  expect_length(seconds, 1)
  expect_lt(seconds, 2)
})
