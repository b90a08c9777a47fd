# One large problem on 1, 2, 4 and 8 threads: solve_assignment(x, threads =)
# on dense uniform and Euclidean costs of 4096^2 and 8192^2, and on a sparse
# matrix of 10^5 rows in blocks of 100 (10 candidates per row, a planted
# partner each), in rounds that take the thread counts in turn, so that
# each sees the same load; every result is checked identical to one
# thread's.  Writes bench/assignment-threads.md.  Run from the project root,
# pinned to cores no one else uses, with R_LIBS set to .lib:
#   taskset -c 5-12 Rscript bench/assignment-threads.R
# Environment: BENCH_MAX_N (8192) leaves out larger dense sizes; BENCH_OUT
# names the table's file.
source(file.path("bench", "common.R"))
library(quorvel)
use_peer("Matrix")

env_or <- function(name, default) {
  value <- Sys.getenv(name)
  if (nzchar(value)) value else default
}
max_n <- as.numeric(env_or("BENCH_MAX_N", "8192"))
threads <- c(1, 2, 4, 8)
source(file.path("bench", "assignment-costs.R"))

# Blocks of `size` rows over as many columns of their own, `k` candidates
# and a planted partner per row.
sparse_blocks <- function(nr, size, k) {
  first <- (seq_len(nr) - 1L) %/% size * size
  partner <- first + unlist(lapply(seq_len(nr / size), function(b) sample(size)))
  rows <- c(seq_len(nr), rep(seq_len(nr), k))
  cols <- c(partner, first + 1L + floor(runif(k * nr) * size))
  methods::as(Matrix::sparseMatrix(i = rows, j = cols, x = runif(length(rows)), dims = c(nr, nr),
                                   repr = "T"), "CsparseMatrix")
}

cases <- list()
for (n in c(4096, 8192)[c(4096, 8192) <= max_n]) for (kind in c("uniform", "Euclidean")) {
  cases[[length(cases) + 1L]] <- list(name = sprintf("dense %s %d x %d", kind, n, n), kind = kind,
                                      n = n, rounds = if (n > 4096) 2 else 3)
}
cases[[length(cases) + 1L]] <- list(name = "sparse blocks of 100, 1e5 x 1e5", kind = "blocks",
                                    n = 1e5, rounds = 5)
rows <- list()
for (case in cases) {
  set.seed(1)
  x <- if (case$kind == "blocks") sparse_blocks(case$n, 100, 10) else cost_kinds[[case$kind]](case$n, case$n)
  one <- solve_assignment(x)
  for (t in threads[-1]) stopifnot(identical(solve_assignment(x, threads = t), one))
  times <- replicate(case$rounds, sapply(threads, function(t) {
    system.time(solve_assignment(x, threads = t))[["elapsed"]]
  }))
  ms <- 1000 * apply(matrix(times, length(threads)), 1, stats::median)
  goal <- if (case$kind == "blocks") 0.4 else 0.5
  row <- data.frame(case = case$name, check.names = FALSE)
  for (k in seq_along(threads)) row[[sprintf("%d thread%s ms", threads[k], if (k > 1) "s" else "")]] <- sprintf("%.0f", ms[k])
  for (k in seq_along(threads)[-1]) row[[sprintf("%d / 1", threads[k])]] <- sprintf("%.2f", ms[k] / ms[1])
  row[["goal (4 / 1)"]] <- sprintf("%.1f", goal)
  row[["met"]] <- if (ms[3] / ms[1] <= goal) "yes" else "NO"
  rows[[length(rows) + 1L]] <- row
  cat(sprintf("%-36s %s\n", case$name, paste(sprintf("%d: %.0f ms", threads, ms), collapse = ", ")))
  rm(x, one)
  gc()
}
write_table(do.call(rbind, rows), env_or("BENCH_OUT", file.path("bench", "assignment-threads.md")),
  "One large assignment problem on threads",
  c("Median milliseconds of solve_assignment(x, threads = t) over rounds that take",
    "t = 1, 2, 4, 8 in turn (three rounds; two at 8192); every result identical to one",
    "thread's. Dense: passes over all rows split by columns (2048 or more per thread,",
    "so 4096 columns use at most 2), and each row's scan from 8192 columns on.",
    "Sparse: components solved at once.",
    "Goals: 4 threads at most 0.5 of one on the dense cases, 0.4 on the blocks.",
    load_note(), "Command: taskset -c 5-12 Rscript bench/assignment-threads.R"))
