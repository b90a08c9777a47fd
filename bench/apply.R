# combinations_apply() in one run: (a) the sums of the combinations of
# C(50, 6), kept where they are at most a threshold, against the in-memory
# listing with colSums() and against RcppAlgos::comboGeneral(FUN =); (b) the
# number of combinations of C(60, 8) whose items sum to at most 200, a
# listing of 82 GB that nothing can hold, with plan(multisession) on 1, 2, 4
# and 8 local workers: time and each worker's peak memory.  Writes
# bench/apply.md.  Run from the project root with the package in .lib:
#   R_LIBS=.lib Rscript bench/apply.R
# BENCH_APPLY_RUNS sets the timed runs per worker count in (b) (default 3).
source(file.path("bench", "common.R"))
library(quorvel)
use_peer("RcppAlgos")
stopifnot(requireNamespace("future", quietly = TRUE))

ms <- function(t) sprintf("%.0f", 1000 * t)
verdict <- function(r, goal, op = `<=`) if (op(r, goal)) "met" else "not met"
load_average <- function() {
  paste(strsplit(readLines("/proc/loadavg"), " ")[[1]][1:3], collapse = ", ")
}

# The peak memory (VmHWM, MB) of a fresh R session that makes one call of
# `f`, a function of `limit` alone.
fresh_session_peak_mb <- function(f) {
  script <- tempfile(fileext = ".R")
  writeLines(c(
    sprintf(".libPaths(c(%s, .libPaths()))", deparse(normalizePath(bench_lib))),
    "library(quorvel)",
    sprintf("limit <- %s", deparse(limit)),
    paste("f <-", paste(deparse(f), collapse = "\n")),
    "invisible(f())",
    "cat(grep('^VmHWM:', readLines('/proc/self/status'), value = TRUE))"
  ), script)
  line <- system2(file.path(R.home("bin"), "Rscript"), script, stdout = TRUE)
  as.numeric(gsub("[^0-9]", "", line)) / 1024
}

# Seconds of one call (median over time_per_call's batches) and the peak
# memory of a fresh session that makes it.
measure <- function(f) {
  list(seconds = time_per_call(f), peak_mb = fresh_session_peak_mb(f))
}

## (a) C(50, 6), sums at most `limit`

limit <- 100
future::plan("sequential")
in_memory <- function() {
  s <- colSums(combinations(50, 6))
  s[s <= limit]
}
by_chunks <- function() {
  combinations_apply(50, 6, function(b) {
    s <- colSums(b)
    s[s <= limit]
  }, combine = c)
}
per_combination <- function() {
  s <- RcppAlgos::comboGeneral(50, 6, FUN = sum, FUN.VALUE = integer(1))
  s[s <= limit]
}
expected <- in_memory()
stopifnot(identical(by_chunks(), expected),
          identical(sort(per_combination()), as.integer(sort(expected))))
load_a <- load_average()
a <- lapply(list(apply = by_chunks, memory = in_memory, peer = per_combination), measure)
session_mb <- fresh_session_peak_mb(function() NULL)
message("(a) done")
ratio_memory <- a$apply$seconds / a$memory$seconds
ratio_peer <- a$apply$seconds / a$peer$seconds
rows_a <- data.frame(
  contestant = c("combinations_apply(), plan(sequential)",
                 "colSums(combinations(50, 6)) in memory",
                 "RcppAlgos::comboGeneral(FUN = sum)"),
  ms = vapply(a, function(x) ms(x$seconds), ""),
  `peak MB of a fresh session` = vapply(a, function(x) sprintf("%.0f", x$peak_mb), ""),
  `combinations_apply() / this` = c("1.00", sprintf("%.2f", ratio_memory),
                                    sprintf("%.3f", ratio_peer)),
  goal = c("", sprintf("<= 1.5: %s", verdict(ratio_memory, 1.5)),
           sprintf("<= 0.1: %s", verdict(ratio_peer, 0.1))),
  check.names = FALSE
)

## (b) C(60, 8), how many sum to at most 200, on 1, 2, 4 and 8 workers

# The count by dynamic programming over the items: ways[j + 1, s + 1] is the
# number of j-subsets of the items seen so far whose sum is s.
subsets_with_sum_at_most <- function(n, k, most) {
  ways <- matrix(0, k + 1, most + 1)
  ways[1, 1] <- 1
  for (item in seq_len(n)) for (j in k:1) {
    if (item > most) break
    shifted <- seq.int(item + 1, most + 1)
    ways[j + 1, shifted] <- ways[j + 1, shifted] + ways[j, shifted - item]
  }
  sum(ways[k + 1, ])
}
sum_at_most_200 <- function(b) sum(colSums(b) <= 200)
chunks <- function(n, k) ceiling(count_combinations(n, k) / floor(2^20 / k))
expected_b <- subsets_with_sum_at_most(60, 8, 200)
stopifnot(inherits(tryCatch(combinations(60, 8), error = identity), "quorvel_too_large"))

# The worker processes of the current plan, each with quorvel loaded: one
# chunk per worker, long enough that each lands on a worker of its own.
worker_pids <- function(workers) {
  pids <- unlist(combinations_apply(workers, 1, function(b) {
    Sys.sleep(1)
    Sys.getpid()
  }, chunk = 1))
  stopifnot(length(unique(pids)) == workers, !Sys.getpid() %in% pids)
  pids
}
peak_mb <- function(pid) {
  status <- readLines(sprintf("/proc/%d/status", pid))
  as.numeric(gsub("[^0-9]", "", grep("^VmHWM:", status, value = TRUE))) / 1024
}

# R 4.2's sockets send without TCP_NODELAY unless asked: then every message
# of more than about 4 KB to a worker waits some 40 ms for the worker's
# delayed acknowledgement, and the future package sends one such message per
# future (its evaluation code, about 45 KB).  "no-delay" is the session's
# option socketOptions = "no-delay", set before the workers start.
setups <- data.frame(socket = c(rep("default", 4), "no-delay"), workers = c(1, 2, 4, 8, 8))
runs <- as.integer(Sys.getenv("BENCH_APPLY_RUNS", "3"))
load_b <- c(before = load_average())
rows_b <- list()
for (setup in seq_len(nrow(setups))) {
  socket <- setups$socket[setup]
  workers <- setups$workers[setup]
  options(socketOptions = if (socket == "no-delay") "no-delay")
  future::plan("multisession", workers = I(workers))  # I(1): a worker, not this session
  pids <- worker_pids(workers)
  idle <- vapply(pids, peak_mb, 0)
  seconds <- numeric(runs)
  for (i in seq_len(runs)) {
    seconds[i] <- system.time(
      got <- combinations_apply(60, 8, sum_at_most_200, FUN.VALUE = numeric(1),
                                combine = `+`)
    )[["elapsed"]]
    stopifnot(got == expected_b)
  }
  message(sprintf("(b) %s, %d workers: %s s, load %s", socket, workers,
                  toString(round(seconds, 1)), load_average()))
  peak <- vapply(pids, peak_mb, 0)
  future::plan("sequential")
  rows_b[[length(rows_b) + 1]] <- data.frame(
    sockets = socket,
    workers = workers,
    `s (median)` = stats::median(seconds),
    `s (all runs)` = paste(sprintf("%.1f", seconds), collapse = ", "),
    `peak MB per worker` = sprintf("%.0f-%.0f", min(peak), max(peak)),
    `idle MB per worker` = sprintf("%.0f-%.0f", min(idle), max(idle)),
    `load after` = strsplit(load_average(), ",")[[1]][1],
    check.names = FALSE
  )
}
options(socketOptions = NULL)

# What a chunk adds to a worker's memory, by chunk size: one fresh worker
# per size over C(45, 8), 215 million combinations.
rows_memory <- do.call(rbind, lapply(c(18, 20, 22, 24), function(bits) {
  future::plan("multisession", workers = I(1))
  pid <- worker_pids(1)
  idle <- peak_mb(pid)
  combinations_apply(45, 8, sum_at_most_200, chunk = 2^bits / 8, FUN.VALUE = numeric(1),
                     combine = `+`)
  peak <- peak_mb(pid)
  future::plan("sequential")
  data.frame(`chunk (elements)` = sprintf("2^%d", bits),
             `chunk MB` = sprintf("%.0f", 2^bits * 4 / 2^20),
             `idle MB` = sprintf("%.0f", idle), `peak MB` = sprintf("%.0f", peak),
             `peak - idle MB` = sprintf("%.0f", peak - idle), check.names = FALSE)
}))
load_b[["after"]] <- load_average()
rows_b <- do.call(rbind, rows_b)
speed_up <- rows_b$`s (median)`[1] / rows_b$`s (median)`
rows_b$`speed-up` <- sprintf("%.2f", speed_up)
rows_b$goal <- ifelse(rows_b$workers == 8,
                      sprintf(">= 5: %s", ifelse(speed_up >= 5, "met", "not met")), "")
rows_b$`s (median)` <- sprintf("%.1f", rows_b$`s (median)`)

lines <- c(
  "# Chunked apply: combinations_apply()",
  "",
  sprintf("Measured %s on %s, R %s, %d cores (shared), future %s.",
          format(Sys.Date()), Sys.info()[["machine"]], getRversion(),
          parallel::detectCores(), utils::packageVersion("future")),
  "",
  "## (a) Sums of C(50, 6) at most 100",
  "",
  paste0("The sum of each of the 15,890,700 combinations, kept where it is at most ",
         limit, ", the same values from each contestant. combinations_apply() runs ",
         "its ", chunks(50, 6), " chunks of 174,762 columns (the default, 2^20 elements) ",
         "on the default (sequential) plan; the in-memory path lists all 95 ",
         "million elements first; comboGeneral() calls `sum` on every combination. ",
         "Median times; the peak memory is that of a fresh R session making one ",
         "call (VmHWM), of which the session with quorvel loaded takes ",
         sprintf("%.0f", session_mb), " MB. ",
         "Load average before: ", load_a, "."),
  "",
  table_lines(rows_a),
  "",
  "## (b) C(60, 8) with a sum of at most 200, on local workers",
  "",
  paste0("2,558,620,845 combinations (82 GB as an integer matrix: ",
         "combinations(60, 8) refuses it, RcppAlgos cannot hold it either), counted ",
         "in ", format(chunks(60, 8), big.mark = ","), " chunks of 131,072 columns with ",
         "`combinations_apply(60, 8, function(b) sum(colSums(b) <= 200), ",
         "FUN.VALUE = numeric(1), combine = `+`)` ",
         "under `plan(multisession, workers = w)`; every run gave ",
         format(expected_b, big.mark = ","), ", the count by dynamic programming. ",
         "The workers are started, with quorvel loaded, before the runs, whose ",
         "time is the whole call. Peak memory ",
         "is each worker's VmHWM (/proc) after the runs, idle memory the same before ",
         "them. Speed-up against 1 worker; \"no-delay\" is the session's option ",
         "`socketOptions = \"no-delay\"`, without which R 4.2 holds every message of ",
         "more than about 4 KB to a worker some 40 ms (three per future). ",
         "The load average (1 minute) after each row counts its own workers. ",
         "Load average before: ",
         load_b[["before"]], "; after: ", load_b[["after"]], "."),
  "",
  table_lines(rows_b),
  "",
  paste("A worker's peak memory by chunk size, one fresh worker each over C(45, 8):",
        "the default chunk (2^20 elements) and chunks up to 16 MB add the same,",
        "what R's heap and the future packages take on a first real run;",
        "beyond that the chunk shows."),
  "",
  table_lines(rows_memory),
  ""
)
writeLines(lines, file.path("bench", "apply.md"))
cat(lines, sep = "\n")
