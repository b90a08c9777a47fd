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

# `values` with the dim attribute `dims` as readRDS() or unserialize() can
# return it, stored as given: dim<- itself would coerce or refuse.
with_stored_dims <- function(values, dims, dimnames = NULL) {
  x <- values
  attr(x, "dum") <- dims
  attr(x, "dumnames") <- dimnames
  text <- rawToChar(serialize(x, NULL, ascii = TRUE))
  text <- gsub("\ndum\n", "\ndim\n", text, fixed = TRUE)
  unserialize(charToRaw(gsub("\ndumnames\n", "\ndimnames\n", text, fixed = TRUE)))
}

test_that("dimensions stored as doubles are read as the counts they are", {
  values <- c(3L, 1L, 2L, 5L, 4L, 0L)
  names <- list(c("a", "b"), NULL)
  plain <- matrix(values, 2, dimnames = names)
  stored <- with_stored_dims(values, c(2, 3), names)
  expect_type(attr(stored, "dim"), "double")
  expect_identical(munkres(stored), munkres(plain))
  expect_identical(solve_assignment(stored), solve_assignment(plain))
  expect_identical(greedy_match(stored), greedy_match(plain))
  expect_identical(greedy_match(with_stored_dims(values, c(3, 2))),
                   greedy_match(matrix(values, 3)))
})

test_that("malformed dimensions are refused by every matrix function", {
  bad <- list(
    with_stored_dims(as.double(1:10), c(2.5, 4)),
    with_stored_dims(as.double(1:6), c(-2, -3)),
    with_stored_dims(as.double(1:6), c(-2L, -3L)),
    with_stored_dims(as.double(1:6), c(NA, 3)),
    with_stored_dims(as.double(1:6), c(2, 3), list(letters[1:3], NULL))
  )
  for (x in bad) {
    expect_error(munkres(x), class = "quorvel_invalid_cost")
    expect_error(solve_assignment(x), class = "quorvel_invalid_cost")
    expect_error(greedy_match(x), class = "quorvel_invalid_table")
  }
})

# Runs in a child R process, so that a crash fails the test and not the run.
# Every exported function is given data whose class has methods that
# misreport it; each must answer as for the plain data (or, where the lie is
# that the data are not numbers, may refuse them by class, or where the
# data are a count `n`, take them as the items, as it takes a date).
lying_objects <- quote({
  liars <- list(
    dim = list(dim = function(x) c(60L, 60L), length = function(x) 3600L),
    length = list(length = function(x) 100000L),
    as.double = list(as.double = function(x, ...) rep(1, 1e5)),
    as.integer = list(as.integer = function(x, ...) rep(1L, 1e5)),
    as.vector = list(as.vector = function(x, mode = "any") rep(1, 1e5)),
    subset = list(`[` = function(x, ...) rep(1, 1e5), `[[` = function(x, ...) 1e5),
    dimnames = list(dimnames = function(x) list(letters, LETTERS)),
    not_numbers = list(is.numeric = function(x) FALSE),
    text = list(is.numeric = function(x) TRUE)
  )
  may_refuse <- "not_numbers"
  # The text liar is set on the data as text.
  as_text <- function(x) {
    y <- as.character(x)
    attributes(y) <- attributes(x)
    y
  }
  set.seed(1)
  cases <- list(
    munkres = list(matrix(runif(400), 20), function(x) munkres(x)),
    munkres_tall = list(matrix(runif(60), 20), function(x) munkres(x)),
    solve_assignment = list(matrix(runif(400), 20), function(x) solve_assignment(x)),
    solve_assignment_int = list(matrix(1:600, 20), function(x) solve_assignment(x, TRUE)),
    munkres_batch_member = list(matrix(runif(60), 20), function(x) munkres(list(x, x), threads = 2)),
    solve_assignment_batch = list(array(runif(1200), c(20, 20, 3)),
                                  function(x) solve_assignment(x, threads = 2)),
    greedy_match = list(matrix(rpois(400, 4), 20), function(x) greedy_match(x)),
    tie_order = list(round(runif(1000), 1), function(x) tie_order(x)),
    combinations_n = list(6, function(x) combinations(x, 2),
                          function(x) combinations(k = 2, items = x)),
    combinations_k = list(2L, function(x) combinations(6, x)),
    combinations_index = list(c(3, 1, 15), function(x) combinations(6, 2, index = x)),
    combinations_items = list(c(1.5, 2, 7), function(x) combinations(k = 2, items = x)),
    combinations_threads = list(2, function(x) combinations(9, 3, threads = x)),
    permutations_n = list(4, function(x) permutations(x), function(x) permutations(items = x)),
    permutations_from = list(2, function(x) permutations(4, from = x, to = 5)),
    permutations_items = list(1:3, function(x) permutations(items = x, replace = TRUE)),
    count_combinations = list(50, function(x) count_combinations(x, 7),
                              function(x) count_combinations(items = x, k = 7)),
    count_permutations = list(10L, function(x) count_permutations(x, 3),
                              function(x) count_permutations(items = x, k = 3)),
    best_assignments = list(matrix(runif(400), 20), function(x) best_assignments(x, 5)),
    best_assignments_k = list(7, function(x) best_assignments(diag(4), x)),
    relabel_x = list(c(1, 1, 2, 3, 3), function(x) relabel(x, c("a", "a", "b", "b", "c"))),
    relabel_reference = list(c(4L, 4L, 2L, 2L, 9L), function(x) relabel(c(1, 1, 2, 3, 3), x)),
    combinations_apply_n = list(7, function(x) combinations_apply(x, 1, colSums, combine = c),
                                function(x) combinations_apply(items = x, k = 1, FUN = colSums,
                                                               combine = c)),
    permutations_apply_chunk = list(5, function(x) permutations_apply(4, FUN = ncol, chunk = x))
  )
  outcome <- function(run, x) {
    set.seed(2)
    tryCatch(run(x), error = function(e) class(e))
  }
  setClass("quorvel_liar_s4", contains = "numeric")
  for (lie in names(liars)) {
    s3 <- paste0("quorvel_liar_", lie)
    for (generic in names(liars[[lie]])) {
      registerS3method(generic, s3, liars[[lie]][[generic]], envir = globalenv())
    }
  }
  # One S4 class tells all the lies that do not stop it being numbers.
  for (lie in c("dim", "length", "as.vector", "subset", "dimnames")) {
    for (generic in names(liars[[lie]])) {
      setMethod(generic, "quorvel_liar_s4", liars[[lie]][[generic]])
    }
  }
  s4_class <- structure("quorvel_liar_s4", package = ".GlobalEnv")
  for (case in names(cases)) {
    plain <- cases[[case]][[1]]
    run <- cases[[case]][[2]]
    for (lie in c(names(liars), "s4")) {
      data <- if (lie == "text") as_text(plain) else plain
      liar <- if (lie == "s4") {
        asS4(structure(data, class = s4_class))
      } else {
        structure(data, class = paste0("quorvel_liar_", lie))
      }
      message(case, " ", lie, ": ", appendLF = FALSE)
      want <- outcome(run, data)
      got <- outcome(run, liar)
      as_items <- if (length(cases[[case]]) > 2) outcome(cases[[case]][[3]], unclass(data))
      ok <- identical(got, want) ||
        (lie %in% may_refuse && is.character(got) && "quorvel_error" %in% got) ||
        (lie %in% may_refuse && !is.null(as_items) && identical(got, as_items))
      message(if (ok) "ok" else paste("got", toString(head(got)), "instead of",
                                      toString(head(want))))
    }
  }
})

test_that("no lying method makes an exported function misread its data", {
  res <- run_in_child(deparse(lying_objects))
  report <- paste(res$output, collapse = "\n")
  expect_identical(res$status, 0L, label = report)
  verdicts <- grep(": ", res$output, value = TRUE)
  expect_gt(length(verdicts), 0)
  expect_identical(grep(": ok$", verdicts, invert = TRUE, value = TRUE), character(0))
})

# Calls that every exported function must refuse by class, naming the call
# the user wrote.
refused_calls <- list(
  quorvel_missing_argument = alist(
    munkres(), solve_assignment(maximum = TRUE), combinations(4), combinations(k = 2),
    permutations(), permutations(k = 2), count_combinations(4), count_combinations(k = 2),
    count_permutations(k = 3), greedy_match(), tie_order(), best_assignments(diag(2)),
    best_assignments(k = 2), relabel(1:2), relabel(reference = 1:2),
    combinations_apply(4, FUN = sum), permutations_apply(4)
  ),
  quorvel_unknown_argument = alist(
    munkres(diag(2), FALSE, 1, 3), solve_assignment(diag(2), max_cost = TRUE),
    combinations(4, 2, replacement = TRUE),
    permutations(4, 2, FALSE, 1, 2, NULL, NULL, NULL, 1, "rows", "library", NULL, NULL, NULL,
                 NULL, FALSE, 9),
    count_combinations(4, 2, FALSE, NULL, NULL, FALSE, NULL, NULL, NULL, NULL, 1, TRUE), count_permutations(4, n = 3, m = 1),
    greedy_match(diag(2), 1), tie_order(1:3, descending = TRUE),
    best_assignments(diag(2), 1, FALSE, NULL, 2), relabel(1:2, 1:2, "optimal", TRUE)
  ),
  quorvel_invalid_cost = alist(
    munkres(data.frame(a = 1:2, b = 3:4)), solve_assignment(data.frame(a = 1)),
    munkres(matrix(NA, 2, 2)), munkres(matrix(c(-1.7e308, 1.7e308, 0, 0), 2)),
    solve_assignment(matrix(NaN, 1, 1)), solve_assignment(matrix(-Inf, 1, 1)),
    solve_assignment(matrix(c(-1.7e308, 1.7e308), 1)), munkres(1:3),
    munkres(list(diag(2), "a")), solve_assignment(list(matrix(NA, 1, 1)), threads = 2),
    munkres(array("1", c(1, 1, 2)))
  ),
  quorvel_infeasible = alist(solve_assignment(matrix(Inf, 2, 2)),
                             solve_assignment(array(Inf, c(2, 2, 3)), threads = 2)),
  quorvel_invalid_table = alist(
    greedy_match(data.frame(a = 1:2)), greedy_match(1:4), greedy_match(matrix(-1, 2, 2)),
    greedy_match(matrix(2^31, 1, 1)), greedy_match(table(1:3, 1:3, 1:3))
  ),
  quorvel_invalid_x = alist(tie_order("a"), tie_order(factor(1)), tie_order(seq_len(2^31))),
  quorvel_invalid_tolerance = alist(tie_order(1:3, -1), tie_order(1:3, tolerance = "0")),
  quorvel_invalid_argument = alist(
    munkres(diag(2), NA), solve_assignment(diag(2), "yes"), munkres(list(diag(2)), threads = 0),
    solve_assignment(list(diag(2)), NA), solve_assignment(diag(2), threads = 1.5),
    combinations(4, 2, from = 0), combinations(4, -1), combinations(items = 1:3, n = 2, k = 1),
    permutations(4, index = 1, to = 2), permutations(4, threads = 0),
    count_combinations(4, 2, NA), count_permutations(-4), combinations(4, 2, layout = "row_major"),
    permutations(4, order = NA), count_combinations(letters, 2, items = letters),
    combinations_apply(4, 2, sum, chunk = 0), permutations_apply(4, FUN = "no_such_function_here")
  ),
  quorvel_too_large = alist(combinations(100, 50), permutations(21, from = 1, to = 2),
                            permutations_apply(2, 60, ncol, replace = TRUE))
)

test_that("every refusal is classed and names the user's call", {
  for (class in names(refused_calls)) for (call in refused_calls[[class]]) {
    e <- caught(eval(call))
    label <- deparse1(call)
    expect_s3_class(e, class)
    expect_s3_class(e, "quorvel_error")
    expect_identical(conditionCall(e), call, label = label)
  }
})

test_that("threads never exceed the machine's cores, nor two under R CMD check", {
  old <- Sys.getenv("_R_CHECK_LIMIT_CORES_", unset = NA)
  on.exit(if (is.na(old)) Sys.unsetenv("_R_CHECK_LIMIT_CORES_") else
    Sys.setenv("_R_CHECK_LIMIT_CORES_" = old))
  cores <- as.double(parallel::detectCores())
  Sys.setenv("_R_CHECK_LIMIT_CORES_" = "false")
  expect_identical(quorvel:::threads_arg(1e6), cores)
  expect_identical(quorvel:::threads_arg(1), 1)
  Sys.setenv("_R_CHECK_LIMIT_CORES_" = "TRUE")
  expect_identical(quorvel:::threads_arg(1e6), min(2, cores))
})
