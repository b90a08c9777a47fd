# combinations() and permutations() against the compiled peers arrangements
# (one tuple per column, as here) and RcppAlgos (one tuple per row), serial
# and with 4 threads, and against the floor integer(N), which only allocates
# and zeroes a vector of as many elements; then in the peers' order and
# layout (lexicographic, one tuple per row), the same matrices from all.
# Peers are installed into bench/.lib, never a test dependency.  Reads the
# kernel timings that bench/enumeration.sh wrote and writes the tables to
# bench/enumeration.md.
# Run from the project root: bash bench/enumeration.sh
args <- commandArgs(trailingOnly = TRUE)
kernels_csv <- if (length(args)) args[[1]] else NA_character_

source(file.path("bench", "common.R"))
library(quorvel)
use_peer("arrangements")
use_peer("RcppAlgos")

# The grid; C(30, 15), 2.3e9 elements (9.3 GB), only where twice that is
# free, and without arrangements, which crashes R on it (a segfault in
# arrangements 1.1.10).
cases <- list(
  list(name = "C(40, 6)", n = 40, k = 6, replace = FALSE, comb = TRUE),
  list(name = "C(30, 6) with replacement", n = 30, k = 6, replace = TRUE, comb = TRUE),
  list(name = "P(10)", n = 10, k = 10, replace = FALSE, comb = FALSE),
  list(name = "P(10, 7)", n = 10, k = 7, replace = FALSE, comb = FALSE),
  list(name = "P(8, 7) with replacement", n = 8, k = 7, replace = TRUE, comb = FALSE),
  list(name = "C(30, 15)", n = 30, k = 15, replace = FALSE, comb = TRUE, huge = TRUE,
       no_arrangements = TRUE),
  # Multisets: item i at most freq[i] times.
  list(name = "C(k = 10, freq = rep(3, 20))", n = 20, k = 10, freq = rep(3, 20), comb = TRUE),
  list(name = "P(freq = c(1, 4, 4, 2)), MISSISSIPPI", n = 4, k = 11, freq = c(1, 4, 4, 2),
       comb = FALSE),
  list(name = "P(freq = rep(2, 6))", n = 6, k = 12, freq = rep(2, 6), comb = FALSE)
)

available_memory <- function() {
  info <- tryCatch(readLines("/proc/meminfo"), error = function(e) character())
  line <- grep("^MemAvailable:", info, value = TRUE)
  if (length(line) == 0) 0 else as.numeric(gsub("[^0-9]", "", line)) * 1024
}

# Seconds per call for results too large to repeat many times: the median
# of three single calls.
time_large <- function(f) {
  stats::median(vapply(1:3, function(i) {
    gc()
    system.time(f())[["elapsed"]]
  }, 0))
}

# NA where a peer refuses the case.
timed <- function(f, timer) {
  ok <- tryCatch({
    f()
    TRUE
  }, error = function(e) FALSE)
  if (ok) timer(f) else NA_real_
}

ms <- function(t) if (is.na(t)) "-" else sprintf("%.1f", 1000 * t)
ratio <- function(a, b) if (is.na(a) || is.na(b)) "-" else sprintf("%.2f", a / b)
verdict <- function(r, goal) if (is.na(r)) "-" else if (r <= goal) "met" else "not met"

rows <- list()
for (case in cases) {
  n <- case$n
  k <- case$k
  replace <- isTRUE(case$replace)
  freq <- case$freq
  count <- if (is.null(freq)) {
    if (case$comb) count_combinations(n, k, replace) else count_permutations(n, k, replace)
  } else {
    if (case$comb) count_combinations(n, k, freq = freq) else count_permutations(n, k, freq = freq)
  }
  elements <- k * count
  if (isTRUE(case$huge) && available_memory() < 2 * 4 * elements) next
  timer <- if (isTRUE(case$huge)) time_large else time_per_call
  # A multiset's listings take freq (RcppAlgos: freqs) and no replace.
  ours <- function(threads) {
    if (!is.null(freq)) {
      list_it <- if (case$comb) quorvel::combinations else quorvel::permutations
      function() list_it(n, k, freq = freq, threads = threads, order = "library")
    } else if (case$comb) {
      function() quorvel::combinations(n, k, replace, threads = threads, order = "library")
    } else {
      function() quorvel::permutations(n, k, replace, threads = threads, order = "library")
    }
  }
  algos <- function(threads) {
    if (!is.null(freq)) {
      list_it <- if (case$comb) RcppAlgos::comboGeneral else RcppAlgos::permuteGeneral
      function() list_it(n, k, freqs = freq, nThreads = threads)
    } else if (case$comb) {
      function() RcppAlgos::comboGeneral(n, k, replace, nThreads = threads)
    } else {
      function() RcppAlgos::permuteGeneral(n, k, replace, nThreads = threads)
    }
  }
  arrangements <- if (!is.null(freq)) {
    list_it <- if (case$comb) arrangements::combinations else arrangements::permutations
    function() list_it(n, k, freq = freq, layout = "column")
  } else if (case$comb) {
    function() arrangements::combinations(n, k, replace = replace, layout = "column")
  } else {
    function() arrangements::permutations(n, k, replace = replace, layout = "column")
  }
  result <- ours(1)()
  stopifnot(identical(dim(result), c(as.integer(k), as.integer(count))))
  if (!isTRUE(case$huge)) stopifnot(identical(ours(4)(), result))
  rm(result)
  gc()
  t_ours <- timer(ours(1))
  t_ours4 <- timer(ours(4))
  t_arr <- if (isTRUE(case$no_arrangements)) NA_real_ else timed(arrangements, timer)
  t_algos <- timed(algos(1), timer)
  t_algos4 <- timed(algos(4), timer)
  t_floor <- timer(function() integer(elements))
  serial <- t_ours / min(t_arr, t_algos, na.rm = TRUE)
  goal <- if (elements >= 1e7) 0.5 else 1.0
  rows[[length(rows) + 1]] <- data.frame(
    case = case$name,
    elements = format(elements, big.mark = ",", scientific = FALSE),
    `quorvel ms` = ms(t_ours),
    `arrangements ms` = ms(t_arr),
    `RcppAlgos ms` = ms(t_algos),
    `quorvel / faster peer` = sprintf("%.2f", serial),
    `serial goal` = sprintf("<= %.1f: %s", goal, verdict(serial, goal)),
    `quorvel, 4 threads ms` = ms(t_ours4),
    `RcppAlgos, 4 threads ms` = ms(t_algos4),
    `quorvel / RcppAlgos, 4 threads` = ratio(t_ours4, t_algos4),
    `4-thread goal` = sprintf("<= 1.0: %s", verdict(t_ours4 / t_algos4, 1)),
    `integer(N) ms` = ms(t_floor),
    check.names = FALSE
  )
  gc()
}
r_rows <- do.call(rbind, rows)

# In the peers' terms: lexicographic order, one combination per row as
# RcppAlgos and arrangements give them (and arrangements' columns), the
# same matrices from all, checked before they are timed.
peer_cases <- list(
  list(name = "C(40, 6)", n = 40, k = 6, comb = TRUE),
  list(name = "C(30, 6) with replacement", n = 30, k = 6, replace = TRUE, comb = TRUE),
  list(name = "P(10)", n = 10, k = 10, comb = FALSE),
  list(name = "P(10, 7)", n = 10, k = 7, comb = FALSE),
  list(name = "P(8, 7) with replacement", n = 8, k = 7, replace = TRUE, comb = FALSE),
  list(name = "P(300, 3)", n = 300, k = 3, comb = FALSE),
  list(name = "C(k = 10, freq = rep(3, 20))", n = 20, k = 10, freq = rep(3, 20), comb = TRUE)
)

# A call of `fun` on the case, `replace` or the frequencies under the names
# the package gives them, and `more`.
lister <- function(fun, case, replace_name, freq_name, more = list()) {
  what <- if (is.null(case$freq)) {
    stats::setNames(list(isTRUE(case$replace)), replace_name)
  } else {
    stats::setNames(list(case$freq), freq_name)
  }
  args <- c(list(case$n, case$k), what, more)
  function() do.call(fun, args)
}

peer_rows <- list()
for (case in peer_cases) {
  ours <- function(layout, threads) {
    lister(if (case$comb) quorvel::combinations else quorvel::permutations, case, "replace",
           "freq", list(order = "lexicographic", layout = layout, threads = threads))
  }
  algos <- function(threads) {
    lister(if (case$comb) RcppAlgos::comboGeneral else RcppAlgos::permuteGeneral, case,
           "repetition", "freqs", list(nThreads = threads))
  }
  arrangements_in <- function(layout) {
    lister(if (case$comb) arrangements::combinations else arrangements::permutations, case,
           "replace", "freq", list(layout = layout))
  }
  stopifnot(identical(ours("rows", 1)(), algos(1)()),
            identical(ours("rows", 4)(), arrangements_in("row")()),
            identical(ours("columns", 1)(), arrangements_in("column")()))
  elements <- case$k * nrow(algos(1)())
  gc()
  t_rows <- time_per_call(ours("rows", 1))
  t_rows4 <- time_per_call(ours("rows", 4))
  t_columns <- time_per_call(ours("columns", 1))
  t_algos <- time_per_call(algos(1))
  t_algos4 <- time_per_call(algos(4))
  t_arr_rows <- time_per_call(arrangements_in("row"))
  t_arr_columns <- time_per_call(arrangements_in("column"))
  serial <- t_rows / min(t_algos, t_arr_rows)
  goal <- if (elements >= 1e7) 0.5 else 1.0
  peer_rows[[length(peer_rows) + 1]] <- data.frame(
    case = case$name,
    elements = format(elements, big.mark = ",", scientific = FALSE),
    `quorvel rows ms` = ms(t_rows),
    `RcppAlgos ms` = ms(t_algos),
    `arrangements rows ms` = ms(t_arr_rows),
    `quorvel / faster peer` = sprintf("%.2f", serial),
    `serial goal` = sprintf("<= %.1f: %s", goal, verdict(serial, goal)),
    `quorvel columns ms` = ms(t_columns),
    `arrangements columns ms` = ms(t_arr_columns),
    `quorvel / arrangements, columns` = ratio(t_columns, t_arr_columns),
    `quorvel rows, 4 threads ms` = ms(t_rows4),
    `RcppAlgos, 4 threads ms` = ms(t_algos4),
    `quorvel / RcppAlgos, 4 threads` = ratio(t_rows4, t_algos4),
    `4-thread goal` = sprintf("<= 1.0: %s", verdict(t_rows4 / t_algos4, 1)),
    check.names = FALSE
  )
  gc()
}
peer_rows <- do.call(rbind, peer_rows)

# Google Benchmark's CSV: one median line per kernel and per kind of memory.
kernel_rows <- NULL
if (!is.na(kernels_csv) && file.exists(kernels_csv)) {
  lines <- readLines(kernels_csv)
  csv <- utils::read.csv(text = lines[which(startsWith(lines, "name,"))[1]:length(lines)])
  csv <- csv[endsWith(csv$name, "_median"), ]
  csv$name <- sub("_median$", "", csv$name)
  kinds <- c("reused", "fresh", "fresh_huge", "fill")
  names_of <- unique(sub("^[a-z_]+/", "", csv$name))
  kernel_rows <- do.call(rbind, lapply(names_of, function(case) {
    t <- vapply(kinds, function(kind) csv$real_time[csv$name == paste0(kind, "/", case)], 0) / 1000
    data.frame(
      case = case,
      `reused ms` = sprintf("%.2f", t[["reused"]]),
      `fresh ms` = sprintf("%.2f", t[["fresh"]]),
      `fresh, huge pages ms` = sprintf("%.2f", t[["fresh_huge"]]),
      `fresh / fresh, huge pages` = sprintf("%.2f", t[["fresh"]] / t[["fresh_huge"]]),
      `std::fill, reused ms` = sprintf("%.2f", t[["fill"]]),
      `reused / std::fill` = sprintf("%.2f", t[["reused"]] / t[["fill"]]),
      check.names = FALSE
    )
  }))
}

lines <- c(
  "# Enumeration: combinations() and permutations()",
  "",
  sprintf("Measured %s on %s, R %s, %d cores (shared); median of repeated runs.",
          format(Sys.Date()), Sys.info()[["machine"]], getRversion(),
          parallel::detectCores()),
  "",
  "## R functions",
  "",
  paste("Each time is a whole call as a user makes it, in the library's own",
        "order (`order = \"library\"`): checks, exact count,",
        "allocation and filling of the result. arrangements returns the same",
        "k x count matrix (in another order), RcppAlgos its transpose.",
        "`integer(N)` allocates and zeroes a vector of as many elements: the",
        "cost of fresh memory with ordinary pages. The goals: serially at most",
        "0.5 x the faster peer from 10 million elements on, 1.0 x below; with",
        "4 threads at most 1.0 x RcppAlgos with 4 threads. Multisets (`freq`):",
        "combinations in quorvel's count-down order, permutations in",
        "lexicographic order, as RcppAlgos lists them."),
  "",
  table_lines(r_rows),
  "",
  "## In the peers' order and layout",
  "",
  paste("`order = \"lexicographic\"`, the order of RcppAlgos and arrangements:",
        "with `layout = \"rows\"` quorvel returns the very matrix RcppAlgos and",
        "arrangements (`layout = \"row\"`) return, and in columns the one of",
        "arrangements (`layout = \"column\"`); the script checks that they are",
        "identical before timing them. Combinations and sequences with",
        "replacement are the library's listing mirrored, sequences of distinct",
        "items come from their own lexicographic kernel, rows are stored from",
        "a small tile per thread. The goals are those above: serially at most",
        "0.5 x the faster peer in rows from 10 million elements on, 1.0 x",
        "below; with 4 threads at most 1.0 x RcppAlgos with 4 threads."),
  "",
  table_lines(peer_rows),
  ""
)
if (!is.null(kernel_rows)) {
  lines <- c(lines,
    "## C++ kernels",
    "",
    paste("Google Benchmark, the kernels through their .C entry points (CMake",
          "Release): into a buffer reused from the last run, into a fresh buffer",
          "from malloc (every page faulted in and zeroed on first touch; malloc",
          "and free included), into a fresh buffer advised to use huge pages as",
          "the R functions advise their results (`madvise(MADV_HUGEPAGE)` on the",
          "page-aligned interior), and `std::fill` of a reused buffer."),
    "",
    table_lines(kernel_rows),
    ""
  )
}
writeLines(lines, file.path("bench", "enumeration.md"))
cat(lines, sep = "\n")
