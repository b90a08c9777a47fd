# solve_transport() and wasserstein_distance() against their peers, in one
# run: transport::transport(method = "networkflow") and, at the smallest
# size, lpSolve::lp.transport() on the same matrices in this process; POT's
# ot.emd() timed inside /usr/bin/python3 (bench/pot_emd.py) on the same
# matrix written to disk; transport::wasserstein1d() on the line.  The
# problems: Euclidean costs between random points in the unit square, with
# random whole masses 1..99 of equal totals; a sparse problem of 1e5 rows
# with 10 candidates each (its own column among them, so that a plan
# exists); 1e6 points on the line.  Each call is timed `rounds` times,
# interleaved with the peers', and the median kept.  Writes
# bench/transport.md.  Run from the project root: bash bench/run, or
# Rscript bench/transport.R with R_LIBS set to .lib.
#
# Environment:
#   BENCH_SIZES   comma-separated n x m (200x200,1000x1000,2000x2000,4000x4000,1000x4000)
#   BENCH_ROUNDS  rounds of each call (3)
#   BENCH_OUT     the table's file (bench/transport.md)
source(file.path("bench", "common.R"))
library(quorvel)
use_peer("transport")
use_peer("lpSolve")

env_or <- function(name, default) {
  value <- Sys.getenv(name)
  if (nzchar(value)) value else default
}
sizes <- strsplit(strsplit(env_or("BENCH_SIZES",
  "200x200,1000x1000,2000x2000,4000x4000,1000x4000"), ",")[[1]], "x")
rounds <- as.integer(env_or("BENCH_ROUNDS", "3"))
out <- env_or("BENCH_OUT", file.path("bench", "transport.md"))
python <- "/usr/bin/python3"
data_dir <- tempfile("transport-bench-")
dir.create(data_dir)

seconds <- function(expr) system.time(expr)[["elapsed"]]

problem <- function(n, m, seed) {
  set.seed(seed)
  x <- matrix(runif(2 * n), n)
  y <- matrix(runif(2 * m), m)
  cost <- sqrt(outer(x[, 1], y[, 1], "-")^2 + outer(x[, 2], y[, 2], "-")^2)
  supply <- sample(1:99, n, TRUE)
  demand <- sample(1:99, m, TRUE)
  gap <- sum(supply) - sum(demand)
  # Spread the gap over the smaller side, whole masses of at least 1.
  if (gap > 0) {
    demand <- demand + gap %/% m + (seq_len(m) <= gap %% m)
  } else {
    supply <- supply + (-gap) %/% n + (seq_len(n) <= (-gap) %% n)
  }
  list(cost = cost, supply = supply, demand = demand)
}

write_problem <- function(p, path) {
  con <- file(path, "wb")
  on.exit(close(con))
  writeBin(as.integer(dim(p$cost)), con, size = 4)
  writeBin(c(as.double(p$supply), as.double(p$demand), as.vector(t(p$cost))), con)
}

pot_times <- function(path) {
  line <- system2(python, c(file.path("bench", "pot_emd.py"), 1, path), stdout = TRUE)
  fields <- strsplit(line, " ")[[1]]
  c(time = as.numeric(fields[2]), total = as.numeric(fields[3]))
}

load_note <- sprintf("Load average at the start: %s.",
                     paste(readLines("/proc/loadavg", warn = FALSE), collapse = ""))
rows <- list()
for (size in sizes) {
  n <- as.integer(size[1])
  m <- as.integer(size[2])
  p <- problem(n, m, seed = n + m)
  path <- file.path(data_dir, sprintf("p%dx%d.bin", n, m))
  write_problem(p, path)
  times <- list(ours = numeric(), transport = numeric(), pot = numeric(), lpsolve = numeric())
  totals <- c(ours = NA, transport = NA, pot = NA, lpsolve = NA)
  for (r in seq_len(rounds)) {
    times$ours <- c(times$ours, seconds(plan <- solve_transport(p$cost, p$supply, p$demand)))
    totals[["ours"]] <- attr(plan, "total")
    times$transport <- c(times$transport, seconds(
      peer <- transport::transport(p$supply, p$demand, p$cost, method = "networkflow")))
    totals[["transport"]] <- sum(peer$mass * p$cost[cbind(peer$from, peer$to)])
    pot <- pot_times(path)
    times$pot <- c(times$pot, pot[["time"]])
    totals[["pot"]] <- pot[["total"]]
    if (n * m <= 200^2) {
      times$lpsolve <- c(times$lpsolve, seconds(lp <- lpSolve::lp.transport(
        p$cost, "min", rep("=", n), p$supply, rep("=", m), p$demand)))
      totals[["lpsolve"]] <- lp$objval
    }
  }
  med <- vapply(times, function(t) if (length(t)) stats::median(t) else NA_real_, 0)
  agree <- all(abs(totals[!is.na(totals)] - totals[["ours"]]) <= 1e-9 * totals[["ours"]])
  faster_peer <- min(med[["transport"]], med[["pot"]])
  rows[[length(rows) + 1L]] <- data.frame(
    problem = sprintf("dense %d x %d", n, m),
    quorvel = sprintf("%.4f", med[["ours"]]),
    transport = sprintf("%.4f", med[["transport"]]),
    POT = sprintf("%.4f", med[["pot"]]),
    lpSolve = if (is.na(med[["lpsolve"]])) "-" else sprintf("%.3f", med[["lpsolve"]]),
    ratio = sprintf("%.2f", med[["ours"]] / faster_peer),
    totals_agree = if (agree) "yes" else "NO",
    stringsAsFactors = FALSE)
  cat(paste(unlist(rows[[length(rows)]]), collapse = " | "), "\n")
}

# Sparse: 1e5 rows and columns, each row's own column and 9 others at
# random, random costs; every column takes what its own row supplies, so
# the diagonal is a plan and the optimum moves mass around it.  Timed
# once: no peer takes it, and it takes tens of seconds.
set.seed(5)
n <- 1e5
i <- rep(seq_len(n), each = 10)
j <- as.vector(rbind(seq_len(n), matrix(sample(n, 9 * n, TRUE), 9)))
keep <- !duplicated(cbind(i, j))
s <- Matrix::sparseMatrix(i = i[keep], j = j[keep], x = runif(sum(keep)), dims = c(n, n))
mass <- sample(1:99, n, TRUE)
sparse_times <- seconds(sparse_plan <- solve_transport(s, mass, mass))
rows[[length(rows) + 1L]] <- data.frame(
  problem = sprintf("sparse 1e5 x 1e5, %d pairs", length(s@x)),
  quorvel = sprintf("%.4f", stats::median(sparse_times)), transport = "-", POT = "-",
  lpSolve = "-", ratio = "-", totals_agree = "-", stringsAsFactors = FALSE)

# The line: 1e6 points on each side.
set.seed(6)
u <- rnorm(1e6)
v <- rnorm(1e6, 0.3, 1.2)
for (order in c(1, 2)) {
  ours <- peer <- numeric()
  for (r in seq_len(rounds)) {
    ours <- c(ours, seconds(a <- wasserstein_distance(u, v, p = order)))
    peer <- c(peer, seconds(b <- transport::wasserstein1d(u, v, p = order)))
  }
  rows[[length(rows) + 1L]] <- data.frame(
    problem = sprintf("line, 1e6 points, p = %d", order),
    quorvel = sprintf("%.4f", stats::median(ours)),
    transport = sprintf("%.4f", stats::median(peer)), POT = "-", lpSolve = "-",
    ratio = sprintf("%.2f", stats::median(ours) / stats::median(peer)),
    totals_agree = if (abs(a - b) <= 1e-12 * b) "yes" else "NO", stringsAsFactors = FALSE)
}

table <- do.call(rbind, rows)
write_table(table, out, "solve_transport() and wasserstein_distance() against their peers",
  c(load_note,
    sprintf("Seconds per call, the median of %d interleaved rounds; `ratio` is quorvel's time over the faster of transport and POT (transport alone on the line). POT's ot.emd() is timed inside Python on the same matrix, without the reading of the file. transport::transport(method = \"networkflow\") and POT both run a network simplex over every pair; lpSolve runs only at the smallest size. `totals_agree`: every solver's total within 1e-9 of quorvel's.", rounds)))
unlink(data_dir, recursive = TRUE)
