# combinations_apply() and permutations_apply(): chunks against the
# in-memory listing, combine and FUN.VALUE, errors, the same values and
# draws on every backend (real worker processes) and in the plain loop, and
# progress.

# The four listings, each as its apply function and its in-memory listing.
apply_families <- list(
  subsets = list(apply = function(...) combinations_apply(..., replace = FALSE),
                 list = function(...) combinations(..., replace = FALSE)),
  multisets = list(apply = function(...) combinations_apply(..., replace = TRUE),
                   list = function(...) combinations(..., replace = TRUE)),
  distinct = list(apply = function(...) permutations_apply(..., replace = FALSE),
                  list = function(...) permutations(..., replace = FALSE)),
  sequences = list(apply = function(...) permutations_apply(..., replace = TRUE),
                   list = function(...) permutations(..., replace = TRUE))
)

test_that("the chunks are the in-memory listing cut every `chunk` columns", {
  for (name in names(apply_families)) {
    family <- apply_families[[name]]
    for (n in 0:4) for (k in 0:3) for (chunk in list(1, 3, NULL)) {
      full <- family$list(n, k)
      count <- ncol(full)
      size <- if (is.null(chunk)) floor(2^20 / max(k, 1)) else chunk
      starts <- seq_len(ceiling(count / size)) * size - size + 1
      slices <- lapply(starts, function(s) full[, s:min(s + size - 1, count), drop = FALSE])
      expect_identical(family$apply(n, k, FUN = identity, chunk = chunk), slices,
                       label = sprintf("%s(n = %d, k = %d, chunk = %s)", name, n, k,
                                       format(size)))
    }
  }
})

test_that("items reach FUN mapped, in their type", {
  items <- list(letters[1:5], c(2.5, -1, NA, 7, 0),
                factor(c("lo", "hi", "lo", "mid", "hi")), c(TRUE, FALSE, NA, TRUE, TRUE))
  for (name in names(apply_families)) for (v in items) {
    family <- apply_families[[name]]
    got <- family$apply(k = 3, items = v, FUN = identity, chunk = 8, combine = cbind)
    expect_identical(got, family$list(k = 3, items = v), label = name)
  }
  expect_identical(permutations_apply(items = c("x", "y", "z"), FUN = identity,
                                      combine = cbind),
                   permutations(items = c("x", "y", "z")))
})

test_that("multisets are cut into chunks as the other listings are", {
  freq <- c(2, 0, 3, 1)
  for (k in c(2, 4, 6)) for (chunk in c(1, 5)) {
    expect_identical(combinations_apply(k = k, freq = freq, FUN = identity, chunk = chunk,
                                        combine = cbind),
                     combinations(k = k, freq = freq))
    expect_identical(permutations_apply(k = k, freq = freq, FUN = identity, chunk = chunk,
                                        combine = cbind),
                     permutations(k = k, freq = freq))
  }
  expect_identical(permutations_apply(items = c("a", "b"), freq = c(2, 1), FUN = identity),
                   list(permutations(items = c("a", "b"), freq = c(2, 1))))
  expect_identical(combinations_apply(k = 0, freq = freq, FUN = identity),
                   list(combinations(k = 0, freq = freq)))
})

test_that("chunks follow the listing's order and layout, whatever the chunk", {
  listings <- list(
    list(combinations_apply, combinations, list(n = 5, k = 3)),
    list(combinations_apply, combinations, list(n = 4, k = 3, replace = TRUE)),
    list(permutations_apply, permutations, list(n = 4, k = 3)),
    list(permutations_apply, permutations, list(n = 3, replace = TRUE)),
    list(combinations_apply, combinations, list(k = 3, freq = c(2, 0, 3, 1))),
    list(permutations_apply, permutations, list(k = 4, freq = c(2, 0, 3, 1))),
    list(combinations_apply, combinations, list(k = 2, items = letters[1:5]))
  )
  for (case in listings) for (layout in c("columns", "rows")) {
    for (order in c("library", "lexicographic")) for (chunk in list(1, 4, NULL)) {
      shape <- list(layout = layout, order = order)
      full <- do.call(case[[2]], c(case[[3]], shape))
      rows <- layout == "rows"
      count <- if (rows) nrow(full) else ncol(full)
      size <- if (is.null(chunk)) count else chunk
      slices <- lapply(seq(1, count, by = size), function(s) {
        at <- s:min(s + size - 1, count)
        if (rows) full[at, , drop = FALSE] else full[, at, drop = FALSE]
      })
      got <- do.call(case[[1]], c(case[[3]], shape, list(FUN = identity, chunk = chunk)))
      expect_identical(got, slices, label = sprintf("%s, %s, chunk = %s",
                                                    deparse1(case[[3]]), toString(shape),
                                                    format(size)))
    }
  }
})

test_that("combine reduces the chunks' values in listing order", {
  sums <- colSums(combinations(9, 4))
  by_chunk <- function(...) combinations_apply(9, 4, function(b) colSums(b), chunk = 10, ...)
  expect_identical(by_chunk(combine = c), sums)
  expect_identical(by_chunk(combine = function(a, b) c(a, b)), sums)
  expect_identical(combinations_apply(9, 4, function(b) sum(b[1, ]), combine = `+`,
                                      chunk = 13),
                   sum(combinations(9, 4)[1, ]))
  # rbind() and cbind() take every chunk in one call: no labels made up on
  # the way, the same shape however many chunks there are.
  rows <- function(chunk) {
    permutations_apply(4, 2, function(b) t(b), combine = rbind, chunk = chunk)
  }
  expect_identical(rows(5), t(permutations(4, 2)))
  expect_identical(rows(5), rows(1e6))
  expect_identical(combinations_apply(4, 2, function(b) range(b), combine = c, chunk = 100),
                   c(1L, 4L))
  # A combine that is not associative shows the order: ((v1 - v2) - v3) ...
  expect_identical(combinations_apply(6, 1, function(b) b[1, 1], combine = `-`, chunk = 1,
                                      order = "library"),
                   6L - 5L - 4L - 3L - 2L - 1L)
  # No chunk at all: an empty list, or NULL once combined.
  expect_identical(combinations_apply(2, 3, ncol), list())
  expect_null(combinations_apply(2, 3, ncol, combine = c))
})

test_that("FUN.VALUE checks each chunk's value as vapply() does", {
  promoted <- combinations_apply(6, 2, function(b) ncol(b) > 3, chunk = 4,
                                 FUN.VALUE = numeric(1), combine = c)
  expect_identical(promoted, c(1, 1, 1, 0))
  expect_identical(
    permutations_apply(3, FUN = function(b) b[, 1], chunk = 2, FUN.VALUE = c(a = 0, b = 0, c = 0)),
    lapply(c(1, 3, 5), function(j) as.double(permutations(3)[, j]))
  )
  expect_identical(combinations_apply(4, 1, function(b) factor(b[1, ], levels = 1:4),
                                      chunk = 2, FUN.VALUE = c(0, 0), combine = c,
                                      order = "library"),
                   c(4, 3, 2, 1))
  # Plain values, as vapply() gives them: no class, no levels, but names
  # and dimensions.
  expect_identical(combinations_apply(4, 1, function(b) factor(b[1, 1], levels = 1:4),
                                      chunk = 1, FUN.VALUE = integer(1)),
                   list(1L, 2L, 3L, 4L))
  expect_identical(combinations_apply(4, 1, function(b) structure(b, class = "x", note = 1),
                                      chunk = 2, FUN.VALUE = matrix(0L, 1, 2)),
                   list(matrix(1:2, 1), matrix(3:4, 1)))
  expect_identical(combinations_apply(5, 2, function(b) list(ncol(b)), chunk = 5,
                                      FUN.VALUE = list(0)),
                   list(list(5L), list(5L)))
  mismatches <- list(
    quote(combinations_apply(6, 2, function(b) ncol(b), chunk = 4, FUN.VALUE = logical(1))),
    quote(combinations_apply(6, 2, function(b) colSums(b), chunk = 4, FUN.VALUE = numeric(1))),
    quote(combinations_apply(6, 2, function(b) "a", chunk = 4, FUN.VALUE = numeric(1))),
    quote(combinations_apply(6, 2, function(b) NULL, chunk = 4, FUN.VALUE = numeric(1))),
    quote(permutations_apply(3, FUN = function(b) if (b[1, 1] == 3) 1.5 else 1L,
                             chunk = 2, FUN.VALUE = integer(1)))
  )
  positions <- c(1, 1, 1, 1, 5)
  for (i in seq_along(mismatches)) {
    e <- tryCatch(eval(mismatches[[i]]), error = identity)
    expect_s3_class(e, "quorvel_value_mismatch")
    expect_s3_class(e, "quorvel_chunk_error")
    expect_identical(conditionCall(e), mismatches[[i]])
    expect_identical(e$position, positions[i], label = deparse1(mismatches[[i]]))
  }
})

test_that("an error in FUN names the chunk's first position and the user's call", {
  call <- quote(combinations_apply(6, 3, function(b) if (any(b[3, ] < 6)) stop("boom"),
                                   chunk = 4, order = "library"))
  e <- tryCatch(eval(call), error = identity)
  expect_s3_class(e, "quorvel_fun_error")
  expect_s3_class(e, "quorvel_error")
  expect_identical(conditionCall(e), call)
  # The chunk of the first column without item 6.
  first <- which(combinations(6, 3, order = "library")[3, ] < 6)[1]
  start <- 4 * floor((first - 1) / 4) + 1
  expect_gt(start, 1)
  expect_identical(e$position, start)
  expect_match(conditionMessage(e), sprintf("columns %d to %d: boom", start, start + 3),
               fixed = TRUE)
  expect_identical(conditionMessage(e$parent), "boom")
  # The chunks before it ran, the ones after did not.
  seen <- numeric(0)
  try(permutations_apply(4, FUN = function(b) {
    seen <<- c(seen, ncol(b))
    if (length(seen) == 3) stop("third")
  }, chunk = 5), silent = TRUE)
  expect_identical(seen, c(5, 5, 5))
})

test_that("arguments are checked before any chunk runs", {
  ran <- FALSE
  fun <- function(b) ran <<- TRUE
  refused <- list(
    quorvel_missing_argument = alist(
      combinations_apply(4, FUN = fun), combinations_apply(4, 2),
      permutations_apply(4), combinations_apply(k = 2, FUN = fun)
    ),
    quorvel_invalid_argument = alist(
      combinations_apply(4, 2, "no_such_function_anywhere"), combinations_apply(4, 2, 3),
      combinations_apply(4, 2, NA_character_), permutations_apply(4, 2, FUN = NULL),
      combinations_apply(4, 2, fun, chunk = 0), combinations_apply(4, 2, fun, chunk = 1.5),
      combinations_apply(4, 2, fun, chunk = NA), combinations_apply(4, 2, fun, chunk = c(1, 2)),
      combinations_apply(4, 2, fun, chunk = "2"), combinations_apply(4, 2, fun, chunk = Inf),
      combinations_apply(4, 2, fun, combine = "c"),
      combinations_apply(4, 2, fun, FUN.VALUE = mean),
      combinations_apply(4, 2, fun, replace = NA), permutations_apply(-1, FUN = fun),
      combinations_apply(3, 2, fun, items = 1:4), permutations_apply(items = list(1), FUN = fun),
      combinations_apply(k = 2, FUN = fun, freq = c(1, 2), replace = TRUE),
      permutations_apply(k = 2, FUN = fun, freq = c(1, -2)),
      combinations_apply(4, 2, fun, layout = "wide"), permutations_apply(4, FUN = fun, order = NA)
    ),
    quorvel_too_large = alist(
      permutations_apply(2, 60, fun, replace = TRUE),          # past 2^53 columns
      permutations_apply(2, 40, fun, replace = TRUE, chunk = 1), # 2^40 chunks
      combinations_apply(3e9, 1, fun),                         # items past integer range
      combinations_apply(2^16, 3, fun, chunk = 2^31),          # a chunk too wide
      combinations_apply(2, 2^27, fun, replace = TRUE, chunk = 2^26)  # 2^53 elements
    )
  )
  for (class in names(refused)) for (call in refused[[class]]) {
    e <- tryCatch(eval(call), error = identity)
    expect_s3_class(e, class)
    expect_identical(conditionCall(e), call, label = deparse1(call))
  }
  expect_false(ran)
})

test_that("FUN may be a function's name, found from the caller as match.fun() finds it", {
  expect_identical(combinations_apply(5, 2, "sum", combine = c, chunk = 4),
                   combinations_apply(5, 2, sum, combine = c, chunk = 4))
  local({
    width <- function(b) ncol(b)
    expect_identical(combinations_apply(5, 2, "width", chunk = 4, combine = c), c(4L, 4L, 2L))
    expect_identical(combinations_apply(5, 2, quote(width), chunk = 4, combine = c),
                     c(4L, 4L, 2L))
  })
})

test_that("k = 0 gives one empty chunk and permutations_apply() takes k = n", {
  expect_identical(combinations_apply(5, 0, dim), list(c(0L, 1L)))
  expect_identical(permutations_apply(3, FUN = identity, combine = cbind), permutations(3))
  expect_identical(permutations_apply(k = 2, items = 1:3 * 10, FUN = identity, combine = cbind),
                   permutations(k = 2, items = 1:3 * 10))
})

test_that("a FUN that draws is reproduced by set.seed(); a call takes one draw", {
  draw <- function(b) colSums(b) + stats::runif(ncol(b))
  set.seed(11)
  first <- combinations_apply(10, 3, draw, chunk = 25, combine = c)
  after_first <- stats::runif(1)
  set.seed(11)
  again <- combinations_apply(10, 3, draw, chunk = 25, combine = c)
  expect_identical(again, first)
  expect_identical(stats::runif(1), after_first)
  # The call takes one draw of the caller's stream whatever FUN does.
  set.seed(11)
  combinations_apply(10, 3, ncol, chunk = 25)
  expect_identical(stats::runif(1), after_first)
  expect_identical(RNGkind()[1], "Mersenne-Twister")
})

# Runs `code` in a child R process whose libraries hold quorvel alone, so
# that future and progressr are missing there; returns what it saved.
without_future <- function(code) {
  empty <- tempfile("empty-lib-")
  dir.create(empty)
  out <- tempfile(fileext = ".rds")
  script <- child_script(c(
    "stopifnot(!requireNamespace('future', quietly = TRUE))",
    sprintf("saveRDS({%s}, %s)", paste(code, collapse = "\n"), deparse(out))
  ))
  log <- suppressWarnings(system2(rscript(), c("--vanilla", script), stdout = TRUE,
    stderr = TRUE, env = c(sprintf("R_LIBS=%s", dirname(find.package("quorvel"))),
                           sprintf("R_LIBS_SITE=%s", empty), sprintf("R_LIBS_USER=%s", empty))))
  if (!file.exists(out)) stop(paste(log, collapse = "\n"))
  readRDS(out)
}

with_plan <- function(strategy, code, ...) {
  old <- future::plan(strategy, ...)
  on.exit(future::plan(old))
  code
}

test_that("the same values, draws and errors under sequential, multisession and the plain loop", {
  skip_if_not_installed("future")
  run <- quote({
    set.seed(2024)
    # Products, not sums: R sums in long double, which valgrind's emulation
    # (under `make valgrind`, this process only) rounds differently.
    draws <- permutations_apply(6, 4, function(b) b[1, ] * stats::runif(ncol(b)),
                                chunk = 37, combine = c)
    failed <- tryCatch(combinations_apply(12, 5, function(b) if (any(b[5, ] < 9)) stop("no"),
                                          chunk = 50, order = "library"),
                       error = function(e) list(class(e), e$position, conditionMessage(e)))
    list(draws = draws, after = stats::runif(3), failed = failed,
         items = combinations_apply(k = 2, items = c("p", "q", "r"), order = "library",
                                    FUN = function(b) paste(b[1, ], b[2, ]), combine = c))
  })
  sequential <- with_plan("sequential", eval(run))
  # The first chunk holding a column whose largest item is below 9.
  first <- count_combinations(12, 5) - count_combinations(8, 5) + 1
  expect_identical(sequential$failed[[2]], 1 + 50 * floor((first - 1) / 50))
  expect_identical(sequential$items, c("q r", "p r", "p q"))
  # Real worker processes: two R sessions besides this one.
  multisession <- with_plan("multisession", {
    expect_equal(future::nbrOfWorkers(), 2)
    pids <- unlist(combinations_apply(20, 1, function(b) Sys.getpid(), chunk = 1))
    expect_false(Sys.getpid() %in% pids)
    eval(run)
  }, workers = 2)
  expect_identical(multisession, sequential)
  expect_identical(without_future(deparse(run)), sequential)
})

test_that("FUN's globals reach the workers, and little travels but positions and FUN", {
  skip_if_not_installed("future")
  # A FUN written at the top level, as users do, refers to a global variable.
  assign("quorvel_test_limit", 40, envir = globalenv())
  on.exit(rm("quorvel_test_limit", envir = globalenv()))
  at_most <- function(b) sum(colSums(b) <= quorvel_test_limit)
  environment(at_most) <- globalenv()
  expected <- sum(colSums(combinations(30, 6)) <= 40)
  # future refuses to ship more than 1 MB of globals per future: neither the
  # 14 MB listing nor the 40 MB held in the caller's frame may travel.
  caller <- function() {
    held <- stats::runif(5e6)
    combinations_apply(30, 6, at_most, combine = `+`)
  }
  old <- options(future.globals.maxSize = 2^20)
  on.exit(options(old), add = TRUE)
  # What future itself counts for each future it makes, against what it
  # counts for FUN and its own globals.
  own <- attr(future::getGlobalsAndPackages(quote(at_most), globals = TRUE)$globals,
              "total_size")
  seen <- new.env()
  seen$sizes <- numeric(0)
  suppressMessages(trace("future", where = asNamespace("future"), print = FALSE,
    exit = substitute(assign("sizes", c(seen$sizes, attr(returnValue()$globals, "total_size")),
                             envir = seen), list(seen = seen))))
  on.exit(untrace("future", where = asNamespace("future")), add = TRUE)
  expect_identical(with_plan("multisession", caller(), workers = 2), expected)
  expect_gt(length(seen$sizes), 0)
  expect_lte(max(seen$sizes), own + 2048)
  expect_identical(with_plan("sequential", caller()), expected)
})

test_that("each chunk signals progress through progressr, on any plan", {
  skip_if_not_installed("progressr")
  old <- options(progressr.enable = TRUE)
  on.exit(options(old))
  progress <- function() {
    seen <- list()
    withCallingHandlers(
      combinations_apply(10, 3, ncol, chunk = 30),
      progression = function(p) seen[[length(seen) + 1]] <<- p
    )
    types <- vapply(seen, function(p) p$type, "")
    steps <- vapply(seen[types == "update"], function(p) p$amount, 0)
    list(first = types[1], last = types[length(types)], steps = sum(steps))
  }
  # 120 columns in 4 chunks: 4 steps between the start and the end, one per
  # chunk here, one per batch of chunks on workers.
  expected <- list(first = "initiate", last = "finish", steps = 4)
  expect_identical(progress(), expected)
  skip_if_not_installed("future")
  expect_identical(with_plan("multisession", progress(), workers = 2), expected)
})

test_that("a worker that dies gives a classed error naming its first position", {
  skip_if_not_installed("future")
  # 15 columns in chunks of 8 on two workers: one chunk each.  The second
  # kills its own worker.
  die <- function(b) {
    if (ncol(b) < 8) tools::pskill(Sys.getpid(), tools::SIGKILL)
    ncol(b)
  }
  call <- quote(combinations_apply(6, 2, die, chunk = 8))
  old <- future::plan("multisession", workers = 2)
  on.exit(future::plan(old))
  e <- tryCatch(eval(call), error = identity)
  expect_s3_class(e, "quorvel_worker_error")
  expect_s3_class(e, "quorvel_chunk_error")
  expect_identical(conditionCall(e), call)
  expect_identical(e$position, 9)
  expect_match(conditionMessage(e), "from column 9 on", fixed = TRUE)
  expect_s3_class(e$parent, "FutureError")
  # Setting the plan again starts fresh workers, as the help says.
  future::plan("multisession", workers = 2)
  expect_identical(combinations_apply(6, 2, ncol, chunk = 8), list(8L, 7L))
})

test_that("an interrupt leaves at most a batch per worker running", {
  skip_if_not_installed("future")
  skip_on_os("windows")
  log <- tempfile("chunks-")
  setup <- c(
    "future::plan('multisession', workers = 2)",
    # Warm workers: the interrupt must find the chunks running.
    "invisible(combinations_apply(4, 1, ncol, chunk = 1))",
    sprintf("log <- %s", deparse(log)),
    "slow <- function(b) { Sys.sleep(0.25); cat(b[1, 1], '\n', file = log, append = TRUE) }"
  )
  call <- paste(
    "{ tryCatch(combinations_apply(60, 1, slow, chunk = 1), interrupt = function(e) NULL);",
    "at_interrupt <- length(readLines(log)); t <- proc.time()[[3]];",
    "combinations_apply(4, 1, ncol, chunk = 1); waited <- proc.time()[[3]] - t;",
    "Sys.sleep(1); saveRDS(c(at_interrupt, length(readLines(log)), waited),",
    sprintf("%s) }", deparse(paste0(log, ".rds")))
  )
  # The call catches the interrupt itself, so the helper sees none (NA).
  suppressWarnings(interrupt_child(setup, call, after = 2, timeout = 60))
  counts <- readRDS(paste0(log, ".rds"))
  # 60 chunks of 0.25 s would take 7.5 s on two workers; after the
  # interrupt each worker ends its batch: at most its time budget (2 s at
  # most) plus the chunk in hand.
  expect_lt(counts[2], 60)
  expect_lte(counts[2] - counts[1], 2 * (2 / 0.25 + 1))
  expect_lt(counts[3], 3)
})
