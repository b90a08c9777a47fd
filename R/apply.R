# Chunked maps over listings too large to hold: combinations_apply() and
# permutations_apply() cut a listing, in either order and layout, into
# chunks of consecutive positions and apply FUN to each where it runs: in
# this session, or on the workers of the user's future plan (see
# apply_workers.R).  A chunk is built where it runs from its own from/to
# slice, so that only positions travel.

combinations_apply <- function(n, k, FUN, ..., replace = FALSE, items = NULL,
                               freq = NULL, layout = c("columns", "rows"),
                               order = c("lexicographic", "library"), chunk = NULL,
                               FUN.VALUE = NULL, combine = NULL, constraint = NULL,
                               compare = NULL, limit = NULL, tolerance = NULL) {
  if (missing(k)) missing_argument("k")
  if (missing(FUN)) missing_argument("FUN")
  call <- sys.call()
  FUN <- chunk_fun(FUN, parent.frame(), call)
  args <- listing_args(items, n, missing(n), k, FALSE, replace, 1, call, freq,
                       missing(replace), layout, order)
  args$constraint <- constraint_args(constraint, compare, limit, tolerance, FALSE,
                                     args$values, args$n, call)
  apply_listing("combinations", args, FUN, ..., chunk = chunk, FUN.VALUE = FUN.VALUE,
                combine = combine, call = call)
}

permutations_apply <- function(n, k = n, FUN, ..., replace = FALSE, items = NULL,
                               freq = NULL, layout = c("columns", "rows"),
                               order = c("lexicographic", "library"), chunk = NULL,
                               FUN.VALUE = NULL, combine = NULL, constraint = NULL,
                               compare = NULL, limit = NULL, tolerance = NULL) {
  if (missing(FUN)) missing_argument("FUN")
  call <- sys.call()
  FUN <- chunk_fun(FUN, parent.frame(), call)
  args <- listing_args(items, n, missing(n), k, missing(k), replace, 1, call, freq,
                       missing(replace), layout, order)
  args$constraint <- constraint_args(constraint, compare, limit, tolerance, FALSE,
                                     args$values, args$n, call)
  apply_listing("permutations", args, FUN, ..., chunk = chunk, FUN.VALUE = FUN.VALUE,
                combine = combine, call = call)
}

# The apply of any listing `what` that job_columns() builds from checked
# `args`: a new family needs only its own front function, as above.  The
# progressor (when progressr is installed) finishes when `envir`, the
# front function's frame, exits.
apply_listing <- function(what, args, FUN, ..., chunk, FUN.VALUE, combine, call,
                          envir = parent.frame()) {
  job <- chunk_job(what, args, chunk, FUN.VALUE, combine, call, envir)
  values <- with_call(run_chunks(job, FUN, ...), call)
  combine_chunks(values, combine)
}

# FUN as a function: a function itself, or its name looked up from the
# caller's frame as match.fun() does (so "sum" works as in lapply()).
chunk_fun <- function(FUN, envir, call) {
  if (is.function(FUN)) {
    return(FUN)
  }
  named <- (is.character(FUN) && length(FUN) == 1L && !is.na(FUN)) || is.name(FUN)
  found <- if (named) get0(as.character(FUN), envir = envir, mode = "function")
  if (is.null(found)) {
    quorvel_error(
      if (named) sprintf("`FUN` = \"%s\" names no function that can be found.", FUN)
      else "`FUN` must be a function or the name of one.",
      "quorvel_invalid_argument", call
    )
  }
  found
}

# Elements per chunk when `chunk` is not given: a few MB per block, so that
# the cost of a chunk (R calls, a seed) stays a few per cent of its work,
# and a worker's memory stays small whatever the listing.
chunk_elements <- 2^20

# What every chunk needs but FUN, checked in the caller's process: the
# listing (its checked arguments and count), the chunk's width and the
# number of chunks, FUN.VALUE, and a progressor when progressr is installed.
chunk_job <- function(what, args, chunk, FUN.VALUE, combine, call, envir) {
  if (!is.null(combine) && !is.function(combine)) {
    quorvel_error("`combine` must be NULL or a function.", "quorvel_invalid_argument",
                  call)
  }
  if (!is.null(FUN.VALUE) && !(is.atomic(FUN.VALUE) || is.list(FUN.VALUE))) {
    quorvel_error("`FUN.VALUE` must be NULL or a vector.", "quorvel_invalid_argument",
                  call)
  }
  count <- job_count(what, args, call)
  chunk <- if (is.null(chunk)) {
    max(1, floor(chunk_elements / max(args$k, 1)))
  } else {
    count_arg(chunk, "chunk", call, least = 1)
  }
  chunks <- chunk_count(what, args, count, chunk, call)
  list(what = what, args = args, count = count, FUN.VALUE = FUN.VALUE,
       chunk = chunk, chunks = chunks, progress = chunk_progress(chunks, envir))
}

# The number of chunks, refused before any work when a chunk would not fit
# an R matrix or there would be more chunks than a list holds.
chunk_count <- function(what, args, count, chunk, call) {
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
  chunks
}

# A progressor of one step per chunk, or NULL without progressr.
chunk_progress <- function(chunks, envir) {
  if (requireNamespace("progressr", quietly = TRUE)) {
    progressr::progressor(steps = chunks, envir = envir)
  }
}

# The chunks' values, in listing order: on the plan's workers when the
# plan has any, else one after the other here.  Chunk i draws from the
# L'Ecuyer-CMRG stream `first_seed` advanced i - 1 times, so that a FUN
# that draws gives the same values everywhere; the caller's stream is left
# as it was after the one draw that made the first seed.
run_chunks <- function(job, FUN, ...) {
  seed <- first_seed()
  caller <- get(".Random.seed", envir = globalenv())
  on.exit(assign(".Random.seed", caller, envir = globalenv()))
  if (job$chunks > 0 && on_workers()) {
    return(run_on_workers(job, seed, FUN, ...))
  }
  run_batch(list(first = 1, last = job$chunks, seed = seed, seconds = Inf), job, FUN, ...,
            progress = job$progress)$values
}

# The stream of the first chunk, from one draw of the caller's stream, in
# the form future_lapply() takes as `future.seed`.
first_seed <- function() {
  start <- sample.int(.Machine$integer.max, 1L)
  caller <- get(".Random.seed", envir = globalenv())
  on.exit(assign(".Random.seed", caller, envir = globalenv()))
  set.seed(start, kind = "L'Ecuyer-CMRG")
  get(".Random.seed", envir = globalenv())
}

# Runs the chunks `batch$first` to `batch$last` in order, the first with
# the stream `batch$seed`, and stops early once `batch$seconds` have passed
# (this is what a worker runs).  Gives the values of the chunks it ran, the
# seconds they took and the stream of the next chunk; `progress` (if any)
# steps once per chunk.
run_batch <- function(batch, job, FUN, ..., progress = NULL) {
  started <- proc.time()[["elapsed"]]
  seed <- batch$seed
  values <- vector("list", batch$last - batch$first + 1)
  ran <- 0
  while (ran < length(values) && proc.time()[["elapsed"]] - started < batch$seconds) {
    assign(".Random.seed", seed, envir = globalenv())
    ran <- ran + 1
    values[ran] <- list(run_chunk((batch$first + ran - 2) * job$chunk + 1, job, FUN, ...))
    seed <- parallel::nextRNGStream(seed)
    if (!is.null(progress)) progress()
  }
  list(values = values[seq_len(ran)], seconds = proc.time()[["elapsed"]] - started,
       seed = seed)
}

# Lists the chunk that starts at `position` from its own from/to slice and
# applies FUN to it.
run_chunk <- function(position, job, FUN, ...) {
  to <- min(position + job$chunk - 1, job$count)
  block <- job_columns(job$what, job$args, job$count, position, to)
  value <- tryCatch(FUN(block, ...), error = function(e) {
    chunk_error(sprintf("`FUN` failed on the chunk of columns %.15g to %.15g: %s",
                        position, to, conditionMessage(e)),
                "quorvel_fun_error", position, e)
  })
  if (!is.null(job$FUN.VALUE)) value <- typed_value(value, job$FUN.VALUE, position, to)
  value
}

# A chunk's value checked against FUN.VALUE as vapply() checks it: the same
# length, and the same type or one that vapply() promotes to it (logical to
# integer to double to complex).  It comes back as vapply() gives it: a
# plain vector of FUN.VALUE's type (no class, levels or other attributes)
# that keeps its names and dimensions.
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
  kept <- attributes(value)[c("names", "dim", "dimnames")]
  attributes(value) <- kept[!vapply(kept, is.null, logical(1))]
  storage.mode(value) <- want
  value
}

# The error of a chunk, raised where the chunk runs: it carries the chunk's
# first position (and the condition behind it); with_call() gives it the
# user's call in the caller's process, so that no call travels to a worker.
chunk_error <- function(message, class, position, parent = NULL) {
  stop(chunk_condition(message, class, position, parent))
}

chunk_condition <- function(message, class, position, parent = NULL) {
  structure(
    class = c(class, "quorvel_chunk_error", "quorvel_error", "error", "condition"),
    list(message = message, call = NULL, position = position, parent = parent)
  )
}

with_call <- function(expr, call) {
  tryCatch(expr, quorvel_chunk_error = function(e) {
    e$call <- call
    stop(e)
  })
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
