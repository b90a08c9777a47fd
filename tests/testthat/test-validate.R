# The shared argument checks, through stand-ins for exported functions, and
# what every exported function must do with bad or deceitful arguments.
unknown_arguments <- quorvel:::unknown_arguments
missing_argument <- quorvel:::missing_argument
matrix_arg <- quorvel:::matrix_arg

listing <- function(n, k, replace = FALSE, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(n)) missing_argument("n")
  if (missing(k)) missing_argument("k")
  "ran"
}

solver <- function(cost, logical = FALSE) {
  matrix_arg(cost, "cost", "quorvel_invalid_cost", logical = logical)
}

caught <- function(expr) tryCatch(expr, error = identity)

test_that("a missing argument is refused by name, with the user's call", {
  calls <- list(quote(listing(4)), quote(listing(k = 2)), quote(listing(4, , TRUE)))
  for (call in calls) {
    e <- caught(eval(call))
    expect_s3_class(e, "quorvel_missing_argument")
    expect_s3_class(e, "quorvel_error")
    expect_identical(conditionCall(e), call)
  }
  # Missing in the user's own function, passed on: still named and caught.
  wrapper <- function(k) listing(4, k)
  expect_s3_class(caught(wrapper()), "quorvel_missing_argument")
  expect_identical(listing(k = 2, n = 4), "ran")
})

test_that("unknown arguments are refused, unevaluated, with the user's call", {
  calls <- list(
    quote(listing(4, 2, replce = TRUE)),
    quote(listing(4, 2, TRUE, 7)),
    quote(listing(4, 2, oops = stop("evaluated"), 8))
  )
  for (call in calls) {
    e <- caught(eval(call))
    expect_s3_class(e, "quorvel_unknown_argument")
    expect_s3_class(e, "quorvel_error")
    expect_identical(conditionCall(e), call)
  }
  # Partial matching of the real arguments still works.
  expect_identical(listing(4, 2, rep = TRUE), "ran")
})

test_that("a data frame is refused with a hint to as.matrix()", {
  e <- caught(solver(data.frame(a = 1:2, b = 3:4)))
  expect_s3_class(e, "quorvel_invalid_cost")
  expect_identical(conditionCall(e), quote(solver(data.frame(a = 1:2, b = 3:4))))
  expect_true(grepl("as.matrix(cost)", conditionMessage(e), fixed = TRUE))
})

test_that("only matrices of numbers pass, unchanged, logical ones when asked for", {
  bad <- list(
    1:4, array(1, c(2, 2, 2)), matrix("a", 2, 2), matrix(list(1), 1, 1),
    new.env(), NULL, matrix(TRUE, 2, 2),
    structure(factor(1:4), dim = c(2L, 2L)),
    structure(Sys.Date() + 0:3, dim = c(2L, 2L))
  )
  for (cost in bad) {
    expect_error(solver(cost), class = "quorvel_invalid_cost")
  }
  good <- list(matrix(c(TRUE, FALSE), 1, 2), matrix(1:6, 2, dimnames = list(c("a", "b"), NULL)),
               matrix(0, 0, 3))
  for (cost in good) expect_identical(solver(cost, logical = TRUE), cost)
})

test_that("dimensions and values come from the data, whatever the class says", {
  liar <- structure(as.double(1:4), dim = c(2L, 2L), class = "quorvel_liar")
  lie_about <- function(generic, method) {
    registerS3method(generic, "quorvel_liar", method, envir = globalenv())
  }
  lie_about("dim", function(x) c(60L, 60L))
  lie_about("length", function(x) 3600L)
  lie_about("dimnames", function(x) list(letters, letters))
  expect_identical(dim(liar), c(60L, 60L))
  expect_identical(solver(liar), matrix(as.double(1:4), 2))
  # A lying is.numeric() may let a matrix in or keep it out, never in as text.
  lie_about("is.numeric", function(x) TRUE)
  text <- structure(c("1", "2"), dim = c(1L, 2L), class = "quorvel_liar")
  expect_error(solver(text), class = "quorvel_invalid_cost")
})
