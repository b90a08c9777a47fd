# Chunked maps over listings too large to hold: combinations_apply() and
# permutations_apply() cut a listing, in either order and layout, into
# chunks of consecutive positions and apply FUN to each where it runs, on
# whatever future backend the user set (future.apply) or in a plain loop.
# Only first positions travel to a worker; each chunk is built there from
# its own from/to slice.

combinations_apply <- function(n, k, FUN, ..., replace = FALSE, items = NULL,
                               freq = NULL, layout = c("columns", "rows"),
                               order = c("lexicographic", "library"), chunk = NULL,
                               FUN.VALUE = NULL, combine = NULL, constraint = NULL,
                               compare = NULL, limit = NULL, tolerance = NULL) {
  if (missing(k)) missing_argument("k")
  if (missing(FUN)) missing_argument("FUN")
  call <- sys.call()
  args <- listing_args(items, n, missing(n), k, FALSE, replace, 1, call, freq,
                       missing(replace), layout, order)
  args$constraint <- constraint_args(constraint, compare, limit, tolerance, FALSE,
                                     args$values, args$n, call)
  job <- chunk_job("combinations", args, FUN, chunk, FUN.VALUE, combine, ...names(), call)
  combine_chunks(with_call(run_chunks(job$starts, chunk_runner(job, FUN), ...), call),
                 combine)
}

permutations_apply <- function(n, k = n, FUN, ..., replace = FALSE, items = NULL,
                               freq = NULL, layout = c("columns", "rows"),
                               order = c("lexicographic", "library"), chunk = NULL,
                               FUN.VALUE = NULL, combine = NULL, constraint = NULL,
                               compare = NULL, limit = NULL, tolerance = NULL) {
  if (missing(FUN)) missing_argument("FUN")
  call <- sys.call()
  args <- listing_args(items, n, missing(n), k, missing(k), replace, 1, call, freq,
                       missing(replace), layout, order)
  args$constraint <- constraint_args(constraint, compare, limit, tolerance, FALSE,
                                     args$values, args$n, call)
  job <- chunk_job("permutations", args, FUN, chunk, FUN.VALUE, combine, ...names(), call)
  combine_chunks(with_call(run_chunks(job$starts, chunk_runner(job, FUN), ...), call),
                 combine)
}

# Elements per chunk when `chunk` is not given: a few MB per block, so that
# the cost of a chunk (R calls, progress, a seed) stays a few per cent of its
# work, and a worker's memory stays small whatever the listing.
chunk_elements <- 2^20

# What every chunk needs but FUN, checked in the caller's process: the
# listing (its checked arguments and count), FUN.VALUE, a progressor when
# progressr is installed (finished when `envir`, the caller's frame, exits),
# and the first positions of the chunks, which depend on `chunk` alone.
chunk_job <- function(what, args, FUN, chunk, FUN.VALUE, combine, dot_names, call,
                      envir = parent.frame()) {
  if (!is.function(FUN)) {
    quorvel_error("`FUN` must be a function.", "quorvel_invalid_argument", call)
  }
  if (!is.null(combine) && !is.function(combine)) {
    quorvel_error("`combine` must be NULL or a function.", "quorvel_invalid_argument",
                  call)
  }
  if (!is.null(FUN.VALUE) && !(is.atomic(FUN.VALUE) || is.list(FUN.VALUE))) {
    quorvel_error("`FUN.VALUE` must be NULL or a vector.", "quorvel_invalid_argument",
                  call)
  }
  reserved <- dot_names %in% "X" | startsWith(as.character(dot_names), "future.")
  if (any(reserved)) {
    quorvel_error(
      sprintf("arguments for `FUN` may not be named X or future.*, as in future_lapply(): %s.",
              paste(sprintf("`%s`", dot_names[reserved]), collapse = ", ")),
      "quorvel_invalid_argument", call
    )
  }
  count <- job_count(what, args, call)
  chunk <- if (is.null(chunk)) {
    max(1, floor(chunk_elements / max(args$k, 1)))
  } else {
    count_arg(chunk, "chunk", call, least = 1)
  }
  starts <- chunk_starts(what, args, count, chunk, call)
  list(what = what, args = args, count = count, FUN.VALUE = FUN.VALUE,
       chunk = chunk, starts = starts, progress = chunk_progress(length(starts), envir))
}

# The first position of each chunk, refused before any work when a chunk
# would not fit an R matrix or there would be more chunks than a list holds.
chunk_starts <- function(what, args, count, chunk, call) {
  if (count > max_position) {
    quorvel_error(
      sprintf("`%s_apply()`: the listing has %.4g columns, more than the 2^53 that can be numbered.",
              what, count),
      "quorvel_too_large", call
    )
  }
  chunks <- ceiling(count / chunk)
  if (chunks > max_extent) {
    quorvel_error(
      sprintf("`chunk` = %.15g cuts the %.15g columns into more than .Machine$integer.max chunks; give a larger `chunk`.",
              chunk, count),
      "quorvel_too_large", call
    )
  }
  listing <- sprintf("`%s_apply(n = %.15g, k = %.15g)`, a chunk", what, args$n, args$k)
  refuse_too_large(listing, args$n, args$k, min(chunk, count), call)
  (seq_len(chunks) - 1) * chunk + 1
}

# A progressor of one step per chunk, or NULL without progressr.
chunk_progress <- function(chunks, envir) {
  if (requireNamespace("progressr", quietly = TRUE)) {
    progressr::progressor(steps = chunks, envir = envir)
  }
}

# The function that runs each chunk.  Its environment holds `job` and the
# user's function `fun` alone (no caller's frame), so that only they and the
# positions travel; `fun` is a variable of its own there so that future finds
# its globals and packages as it does for future_lapply()'s own FUN.
chunk_runner <- function(job, fun) {
  job$starts <- NULL  # they travel as X, each to the worker that runs it
  function(X, ...) run_chunk(X, job, function(block) fun(block, ...))
}

# Lists the chunk that starts at `position` from its own from/to slice and
# applies `apply_fun` to it; signals progress when it is done.
run_chunk <- function(position, job, apply_fun) {
  to <- min(position + job$chunk - 1, job$count)
  block <- job_columns(job$what, job$args, job$count, position, to)
  value <- tryCatch(apply_fun(block), error = function(e) {
    chunk_error(sprintf("`FUN` failed on the chunk of columns %.15g to %.15g: %s",
                        position, to, conditionMessage(e)),
                "quorvel_fun_error", position, e)
  })
  if (!is.null(job$FUN.VALUE)) value <- typed_value(value, job$FUN.VALUE, position, to)
  if (!is.null(job$progress)) job$progress()
  value
}

# A chunk's value checked against FUN.VALUE as vapply() checks it: the same
# length, and the same type or one that vapply() promotes to it (logical to
# integer to double to complex); it comes back in FUN.VALUE's type, without
# a class but with its names and dimensions.
typed_value <- function(value, template, from, to) {
  promotes <- c("logical", "integer", "double", "complex")
  got <- typeof(value)
  want <- typeof(template)
  type_ok <- got == want ||
    (got %in% promotes && want %in% promotes && match(got, promotes) < match(want, promotes))
  if (length(value) != length(template) || !type_ok) {
    chunk_error(
      sprintf("the value of `FUN` on the chunk of columns %.15g to %.15g is of type %s and length %.15g, where `FUN.VALUE` has type %s and length %.15g.",
              from, to, got, as.double(length(value)), want, as.double(length(template))),
      "quorvel_value_mismatch", from
    )
  }
  if (got != want) {
    value <- unclass(value)
    storage.mode(value) <- want
  }
  value
}

# The error of a chunk, raised where the chunk runs: it carries the chunk's
# first position (and what FUN raised); with_call() gives it the user's
# call in the caller's process, so that no call travels to a worker.
chunk_error <- function(message, class, position, parent = NULL) {
  stop(structure(
    class = c(class, "quorvel_chunk_error", "quorvel_error", "error", "condition"),
    list(message = message, call = NULL, position = position, parent = parent)
  ))
}

with_call <- function(expr, call) {
  tryCatch(expr, quorvel_chunk_error = function(e) {
    e$call <- call
    stop(e)
  })
}

# One L'Ecuyer-CMRG stream per chunk, in the form future_lapply() takes as
# `future.seed`, so that a FUN that draws gives the same values on every
# backend, with any number of workers, and in the plain loop.  They start
# from one draw of the caller's stream, its only draw in the whole call.
chunk_seeds <- function(chunks) {
  start <- sample.int(.Machine$integer.max, 1L)
  caller <- get(".Random.seed", envir = globalenv())
  on.exit(assign(".Random.seed", caller, envir = globalenv()))
  set.seed(start, kind = "L'Ecuyer-CMRG")
  stream <- get(".Random.seed", envir = globalenv())
  seeds <- vector("list", chunks)
  for (i in seq_len(chunks)) {
    seeds[[i]] <- stream
    stream <- parallel::nextRNGStream(stream)
  }
  seeds
}

# FUN(X[[i]], ...) for every i, each with a seed of its own, in order:
# through future_lapply() on the user's plan when future.apply is installed,
# else in a loop that sets the same seeds.  The caller's random stream is
# left as it was after the seeds were made.
run_chunks <- function(X, FUN, ...) {
  seeds <- chunk_seeds(length(X))
  caller <- get(".Random.seed", envir = globalenv())
  on.exit(assign(".Random.seed", caller, envir = globalenv()))
  if (requireNamespace("future.apply", quietly = TRUE)) {
    return(future.apply::future_lapply(X, FUN, ..., future.seed = seeds))
  }
  values <- vector("list", length(X))
  for (i in seq_along(X)) {
    assign(".Random.seed", seeds[[i]], envir = globalenv())
    values[i] <- list(FUN(X[[i]], ...))
  }
  values
}

# The chunks' values in listing order, or reduced in that order by
# `combine`.  c(), rbind() and cbind() take them all in one call (linear
# time, and the same result however many chunks there are).
combine_chunks <- function(values, combine) {
  if (is.null(combine)) {
    return(values)
  }
  if (identical(combine, c) || identical(combine, rbind) || identical(combine, cbind)) {
    return(do.call(combine, values))
  }
  Reduce(combine, values)
}
