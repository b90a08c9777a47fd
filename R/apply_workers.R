# The chunked apply on the workers of a future plan.  The chunks still to
# run are kept as ranges of consecutive chunks; a free worker gets the
# first range, cut to an equal share of what is left, as one future, and
# runs it until it is done or a time budget has passed; what it did not
# reach goes back to the ranges.  So at most one future per worker runs at
# a time, and stopping the call (an interrupt, a time limit, an error)
# leaves at most one budget's work (plus the chunk in hand) per worker.
# The budget is twenty times a future's own cost, measured as the calls go
# (the round trip to a worker: about 45 ms with R's default socket options,
# 4 ms with "no-delay"), so that this cost stays about 5% of the work.
#
# What travels per future: the range (two chunk numbers, a seed and the
# budget), the job (the listing's checked arguments), FUN with its own
# globals, and a call that finds this package's code by namespace.

# Seconds of work per future: twenty round trips, within these bounds.
budget_bounds <- c(0.2, 2)

# Seconds between looks at the running futures while none has finished:
# from the first bound, doubling up to the second, so that a short wait
# ends soon and a long one costs this session little of a core that a
# worker may need.
poll_bounds <- c(0.001, 0.02)

# TRUE when the user's plan has workers other than this session.
on_workers <- function() {
  requireNamespace("future", quietly = TRUE) &&
    !inherits(future::plan("next"), "uniprocess")
}

run_on_workers <- function(job, seed, FUN, ...) {
  shared <- batch_globals(job, FUN, ...)
  workers <- min(future::nbrOfWorkers(), job$chunks)
  s <- list(values = vector("list", job$chunks), running = list(), failure = NULL,
            pending = list(list(first = 1, last = job$chunks, seed = seed)),
            round_trip = 0.05, collected = 0)
  wait <- poll_bounds[1]
  while (length(s$running) > 0 || length(s$pending) > 0) {
    while (length(s$running) < workers && length(s$pending) > 0) {
      s <- launch_next(s, job, shared, workers)
    }
    done <- vapply(s$running, batch_finished, logical(1))
    if (!any(done)) {
      Sys.sleep(wait)
      wait <- min(2 * wait, poll_bounds[2])
      next
    }
    wait <- poll_bounds[1]
    finished <- s$running[done]
    s$running <- s$running[!done]
    for (r in finished) s <- collect_batch(s, r, job)
  }
  if (!is.null(s$failure)) {
    s$failure$chunk_number <- NULL
    stop(s$failure)
  }
  s$values
}

# The future expression of every batch, with FUN's globals and packages
# and the arguments in `...`, found once as future_lapply() finds them for
# its own FUN; each batch then sets its own `.quorvel_batch`.
batch_globals <- function(job, FUN, ...) {
  .quorvel_fun <- FUN
  .quorvel_batch <- NULL
  .quorvel_job <- job[c("what", "args", "count", "chunk", "FUN.VALUE")]
  found <- future::getGlobalsAndPackages(
    quote(asNamespace("quorvel")$run_batch(.quorvel_batch, .quorvel_job, .quorvel_fun, ...)),
    envir = environment(), globals = TRUE
  )
  found$packages <- unique(c(found$packages, "quorvel"))
  found
}

# Hands the first pending range, cut to an equal share of the pending
# chunks, to a future on the next free worker: a share for each free
# worker at the start, then for each worker (one who is busy now gets its
# share when it comes back).  future itself measures the
# globals against `future.globals.maxSize`.
launch_next <- function(s, job, shared, workers) {
  range <- s$pending[[1]]
  left <- sum(vapply(s$pending, function(p) p$last - p$first + 1, numeric(1)))
  sharing <- if (s$collected == 0) workers - length(s$running) else workers
  last <- min(range$last, range$first + ceiling(left / sharing) - 1)
  if (last < range$last) {
    s$pending[[1]] <- list(first = last + 1, last = range$last,
                           seed = advance_seed(range$seed, last - range$first + 1))
  } else {
    s$pending[[1]] <- NULL
  }
  batch <- list(first = range$first, last = last, seed = range$seed,
                seconds = min(max(20 * s$round_trip, budget_bounds[1]), budget_bounds[2]))
  globals <- shared$globals
  globals[[".quorvel_batch"]] <- batch
  attr(globals, "total_size") <- NULL
  launched <- proc.time()[["elapsed"]]
  f <- future::future(shared$expr, substitute = FALSE, globals = globals,
                      packages = shared$packages, seed = NULL)
  s$running[[length(s$running) + 1L]] <- list(future = f, batch = batch, launched = launched)
  s
}

advance_seed <- function(seed, times) {
  for (i in seq_len(times)) seed <- parallel::nextRNGStream(seed)
  seed
}

# resolved() of a batch's future; a worker lost while it runs counts as
# finished, and batch_result() then reports it.
batch_finished <- function(running) {
  tryCatch(future::resolved(running$future), error = function(e) TRUE)
}

# Takes in a finished batch: its values, the chunks it did not reach back
# to the pending ranges, its progress, and the round trip it measured.  A
# failure keeps only what comes before it in listing order, so that the
# first failing chunk is the one reported, whatever the number of workers;
# batches after it are left to finish on their own.
collect_batch <- function(s, running, job) {
  batch <- running$batch
  if (!is.null(s$failure) && batch$first >= s$failure$chunk_number) {
    return(s)
  }
  result <- batch_result(running, job)
  if (inherits(result, "condition")) {
    if (is.null(s$failure) || result$chunk_number < s$failure$chunk_number) {
      s$failure <- result
    }
    before <- function(r) r$first < s$failure$chunk_number
    s$pending <- lapply(Filter(before, s$pending), function(p) {
      p$last <- min(p$last, s$failure$chunk_number - 1)
      p
    })
    s$running <- Filter(function(r) before(r$batch), s$running)
    return(s)
  }
  ran <- length(result$values)
  s$values[batch$first + seq_len(ran) - 1] <- result$values
  if (batch$first + ran <= batch$last) {
    rest <- list(first = batch$first + ran, last = batch$last, seed = result$seed)
    at <- sum(vapply(s$pending, function(p) p$first < rest$first, logical(1)))
    s$pending <- append(s$pending, list(rest), at)
  }
  wall <- proc.time()[["elapsed"]] - running$launched
  s$round_trip <- (s$round_trip + max(wall - result$seconds, 0)) / 2
  s$collected <- s$collected + 1
  if (!is.null(job$progress)) job$progress(amount = ran)
  s
}

# A batch's result, or the condition that stopped it: the chunk's own error
# from FUN or FUN.VALUE, or the future's error (a worker that died, a lost
# connection) wrapped in one that names the batch's first position.
# Either carries the number of its chunk as `chunk_number`.
batch_result <- function(running, job) {
  result <- tryCatch(future::value(running$future), error = identity)
  if (!inherits(result, "error")) {
    return(result)
  }
  if (inherits(result, "quorvel_chunk_error")) {
    result$chunk_number <- (result$position - 1) %/% job$chunk + 1
    return(result)
  }
  from <- (running$batch$first - 1) * job$chunk + 1
  failure <- chunk_condition(
    sprintf("a worker of the future plan failed while it ran the chunks from column %.15g on: %s",
            from, conditionMessage(result)),
    "quorvel_worker_error", from, result
  )
  failure$chunk_number <- running$batch$first
  failure
}
