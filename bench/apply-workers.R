# combinations_apply() on plan(multisession) against plan(sequential), in
# one run: (a) counting the combinations of C(40, 6), C(50, 6) and C(60, 7)
# whose items sum to at most a limit, on 1, 2, 4 and 8 workers, with R's
# default socket options and with options(socketOptions = "no-delay") set
# before the workers start, in interleaved rounds; (b) the large job,
# C(60, 8) summing to at most 200 (2.6 billion combinations), on 1 and 8
# workers; (c) what travels per future, as future counts it.  Writes
# bench/apply-workers.md.  Run from the project root with the package in
# .lib, pinned to 9 cores (8 workers and this session):
#   R_LIBS=.lib taskset -c 6-14 Rscript bench/apply-workers.R
# BENCH_APPLY_ROUNDS sets the rounds of (a) (default 5), BENCH_APPLY_RUNS
# the runs of (b) per setup (default 2).
source(file.path("bench", "common.R"))
library(quorvel)
stopifnot(requireNamespace("future", quietly = TRUE))

load_average <- function() {
  paste(strsplit(readLines("/proc/loadavg"), " ")[[1]][1:3], collapse = ", ")
}
rounds <- as.integer(Sys.getenv("BENCH_APPLY_ROUNDS", "5"))
runs <- as.integer(Sys.getenv("BENCH_APPLY_RUNS", "2"))
cores <- length(parallel::mcaffinity())

jobs <- list(`C(40, 6)` = c(40, 6, 60), `C(50, 6)` = c(50, 6, 100), `C(60, 7)` = c(60, 7, 150))
count_job <- function(job) {
  combinations_apply(job[1], job[2], function(b, most) sum(colSums(b) <= most),
                     most = job[3], FUN.VALUE = numeric(1), combine = `+`)
}
setups <- rbind(data.frame(socket = "default", workers = c(0, 1, 2, 4, 8)),
                data.frame(socket = "no-delay", workers = c(1, 2, 4, 8)))
label <- function(i) {
  if (setups$workers[i] == 0) "sequential" else sprintf("%s, %d", setups$socket[i], setups$workers[i])
}

# Each setup's plan is started once per round (workers warmed by one call
# of each job), then every job is timed on it: rounds interleave the setups.
use_setup <- function(i) {
  options(socketOptions = if (setups$socket[i] == "no-delay") "no-delay")
  if (setups$workers[i] == 0) {
    future::plan("sequential")
  } else {
    future::plan("multisession", workers = I(setups$workers[i]))
  }
  for (job in jobs) count_job(job)
}

load_before <- load_average()
expected <- lapply(jobs, function(job) {
  future::plan("sequential")
  count_job(job)
})
times <- array(NA_real_, c(nrow(setups), length(jobs), rounds))
for (r in seq_len(rounds)) {
  for (i in sample(nrow(setups))) {
    use_setup(i)
    for (j in seq_along(jobs)) {
      times[i, j, r] <- system.time(got <- count_job(jobs[[j]]))[["elapsed"]]
      stopifnot(identical(got, expected[[j]]))
    }
    future::plan("sequential")
  }
  message(sprintf("(a) round %d, load %s", r, load_average()))
}
load_after_a <- load_average()
median_ms <- apply(times, c(1, 2), stats::median) * 1000
speed_up <- sweep(1 / median_ms, 2, median_ms[1, ], `*`)
rows_a <- data.frame(setup = vapply(seq_len(nrow(setups)), label, ""))
for (j in seq_along(jobs)) {
  rows_a[[paste(names(jobs)[j], "ms")]] <- sprintf("%.0f", median_ms[, j])
  rows_a[[paste(names(jobs)[j], "speed-up")]] <- sprintf("%.2f", speed_up[, j])
}
goal_50 <- speed_up[setups$socket == "default" & setups$workers == 4, 2]
worst_40 <- min(speed_up[-1, 1])

## (b) C(60, 8), on 1 and 8 workers

big <- c(60, 8, 200)
big_setups <- data.frame(socket = c("default", "default", "no-delay", "no-delay"),
                         workers = c(1, 8, 1, 8))
rows_b <- list()
for (i in seq_len(nrow(big_setups))) {
  options(socketOptions = if (big_setups$socket[i] == "no-delay") "no-delay")
  future::plan("multisession", workers = I(big_setups$workers[i]))
  count_job(jobs[[1]])
  seconds <- vapply(seq_len(runs), function(r) {
    system.time(got <- count_job(big))[["elapsed"]]
  }, 0)
  future::plan("sequential")
  message(sprintf("(b) %s, %d workers: %s s, load %s", big_setups$socket[i],
                  big_setups$workers[i], toString(round(seconds, 1)), load_average()))
  rows_b[[i]] <- data.frame(sockets = big_setups$socket[i], workers = big_setups$workers[i],
                            s = stats::median(seconds),
                            `s (all runs)` = paste(sprintf("%.1f", seconds), collapse = ", "),
                            `load after` = strsplit(load_average(), ",")[[1]][1],
                            check.names = FALSE)
}
options(socketOptions = NULL)
rows_b <- do.call(rbind, rows_b)
rows_b$`speed-up` <- sprintf("%.2f", rep(rows_b$s[c(1, 3)], each = 2) / rows_b$s)
big_speed_up <- rows_b$s[1] / rows_b$s[2]
rows_b$s <- sprintf("%.1f", rows_b$s)

## (c) What travels per future, and how many futures

at_most <- function(b) sum(colSums(b) <= 200)
own <- attr(future::getGlobalsAndPackages(quote(at_most), globals = TRUE)$globals,
            "total_size")
seen <- new.env()
seen$sizes <- list()
suppressMessages(trace("future", where = asNamespace("future"), print = FALSE,
  exit = substitute(assign("sizes", c(seen$sizes, list(vapply(returnValue()$globals,
    future:::objectSize, 0))), envir = seen), list(seen = seen))))
future::plan("multisession", workers = I(8))
invisible(combinations_apply(60, 7, at_most, FUN.VALUE = numeric(1), combine = `+`))
future::plan("sequential")
untrace("future", where = asNamespace("future"))
sizes <- do.call(rbind, seen$sizes)
per_future <- colMeans(sizes)

lines <- c(
  "# Chunked apply on future workers",
  "",
  sprintf("Measured %s on %s, R %s, %d cores (shared; this run pinned to %d), future %s, parallelly %s.",
          format(Sys.Date()), Sys.info()[["machine"]], getRversion(),
          parallel::detectCores(), cores, utils::packageVersion("future"),
          utils::packageVersion("parallelly")),
  "Command: `R_LIBS=.lib taskset -c 6-14 Rscript bench/apply-workers.R`.",
  "",
  "## (a) Small and middle jobs",
  "",
  paste0("How many combinations sum to at most 60, 100 and 150 (C(40, 6): 3.8 million ",
         "columns, 22 chunks of the default 2^20 elements; C(50, 6): 15.9 million, 91 ",
         "chunks; C(60, 7): 386 million, 2,580 chunks). Median of ", rounds,
         " interleaved rounds of the whole call, the workers started and warmed before; ",
         "speed-up against plan(sequential). \"no-delay\" is ",
         "`options(socketOptions = \"no-delay\")` set before `plan()`. Load average ",
         "before: ", load_before, "; after: ", load_after_a, "."),
  "",
  table_lines(rows_a),
  "",
  sprintf("Goals: C(50, 6) on 4 workers with default sockets >= 3x sequential: %.2f, %s; C(40, 6) never slower than sequential: worst %.2f, %s.",
          goal_50, if (goal_50 >= 3) "met" else "not met", worst_40,
          if (worst_40 >= 1) "met" else "not met"),
  "",
  "## (b) C(60, 8): 2.6 billion combinations, 19,521 chunks",
  "",
  paste0("Counting those that sum to at most 200; median of ", runs, " runs. ",
         "Speed-up against one worker with the same sockets."),
  "",
  table_lines(rows_b),
  "",
  sprintf("Goal: 8 workers >= 6x one worker (default sockets): %.2f, %s.", big_speed_up,
          if (big_speed_up >= 6) "met" else "not met"),
  "",
  "## (c) Globals per future",
  "",
  paste0("As future counts them (its objectSize()), averaged over the ", nrow(sizes),
         " futures of C(60, 7) on 8 workers: `.quorvel_fun` and `future.call.arguments` ",
         "are FUN and its arguments; FUN with its own globals, as future counts them alone: ",
         own, " bytes."),
  "",
  table_lines(data.frame(global = names(per_future), bytes = sprintf("%.0f", per_future))),
  "",
  sprintf("Beyond FUN's own: %.0f bytes; goal <= 2048: %s.",
          sum(per_future) - own, if (sum(per_future) - own <= 2048) "met" else "not met")
)
writeLines(lines, file.path("bench", "apply-workers.md"))
