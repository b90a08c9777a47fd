# Times the assignment variants side by side, in one run: duals against the
# plain solve; bottleneck_assignment() against a plain threshold search
# written here (a binary search over the sorted distinct costs, each step a
# maximum matching) and against solve_assignment() on the same matrix;
# capacities against lpSolve::lp.transport() and against scipy's
# linear_sum_assignment on the replicated matrix; and a reviewer
# assignment alone; relabel() on many labels.  Writes bench/variants.md.  Run from the project root:
# bash bench/run, or R_LIBS=.lib Rscript bench/variants.R
source(file.path("bench", "common.R"))
library(quorvel)
suppressPackageStartupMessages(library(Matrix))
python <- "/usr/bin/python3"
has_lpsolve <- !inherits(try(use_peer("lpSolve"), silent = TRUE), "try-error")

# n x n with k candidates per row, one of them a planted partner.
planted_sparse <- function(n, k) {
  sparseMatrix(i = rep(seq_len(n), k), j = c(sample(n), sample(n, (k - 1) * n, TRUE)),
               x = runif(k * n), dims = c(n, n))
}

# Interleaved rounds: each round times every function once (a call that
# takes over 0.2 s alone, a quicker one as a median over a short budget),
# and the table keeps the median over the rounds.
rounds <- function(fs, count = 5) {
  once <- function(f) {
    t <- system.time(f())[["elapsed"]]
    if (t > 0.2) t else time_per_call(f, budget = 0.05)
  }
  times <- replicate(count, vapply(fs, once, 0))
  apply(matrix(times, nrow = length(fs)), 1, stats::median)
}

# The plain threshold search: the least t among the sorted distinct costs
# at which every row of the shorter side can be matched within t, by a
# binary search whose every step is a maximum matching: `matched(t)` says
# how many rows can be.
threshold_search <- function(values, need, matched) {
  lo <- 1L
  hi <- length(values)
  while (lo < hi) {
    mid <- (lo + hi) %/% 2L
    if (matched(values[mid]) >= need) hi <- mid else lo <- mid + 1L
  }
  values[lo]
}

# Dense: Hopcroft-Karp on the pairs within t (the package's count of
# assignable rows, which an infeasible solve reports).
threshold_dense <- function(x) {
  threshold_search(sort(unique(as.vector(x[is.finite(x)]))), min(dim(x)), function(t) {
    y <- x
    y[y > t] <- Inf
    .Call("R_qv_assignable", y, nrow(y), ncol(y), FALSE, PACKAGE = "quorvel")
  })
}

# Sparse: the pairs within t, and a sparse solve as the test.
threshold_sparse <- function(s) {
  columns <- rep(seq_len(ncol(s)), diff(s@p))
  threshold_search(sort(unique(s@x)), min(dim(s)), function(t) {
    keep <- s@x <= t
    y <- sparseMatrix(i = s@i[keep] + 1L, j = columns[keep], x = s@x[keep], dims = dim(s))
    tryCatch({
      solve_assignment(y)
      min(dim(s))
    }, quorvel_infeasible = function(e) 0)
  })
}

ms <- function(t) sprintf("%.3g", t * 1e3)
ratio <- function(a, b) sprintf("%.2f", a / b)
set.seed(1)
rows <- list()
add <- function(...) rows[[length(rows) + 1L]] <<- data.frame(..., check.names = FALSE)

# Duals.
dense <- matrix(runif(2000^2), 2000)
sparse <- planted_sparse(1e5, 10)
for (case in list(list("dense 2000 x 2000", dense), list("sparse 1e5 x 1e5, 10 per row", sparse))) {
  x <- case[[2]]
  stopifnot(certify_assignment(x, solve_assignment(x, duals = TRUE)))
  t <- rounds(list(function() solve_assignment(x), function() solve_assignment(x, duals = TRUE)))
  add(task = "duals", case = case[[1]], `quorvel ms` = ms(t[2]), `reference` = "plain solve",
      `reference ms` = ms(t[1]), ratio = ratio(t[2], t[1]), goal = "<= 1.1")
}

# Bottleneck.
for (case in list(list("dense 500 x 500", matrix(runif(500^2), 500)),
                  list("dense 2000 x 2000", dense),
                  list("sparse 1e5 x 1e5, 10 per row", sparse))) {
  x <- case[[2]]
  plain <- if (is(x, "sparseMatrix")) threshold_sparse else threshold_dense
  stopifnot(attr(bottleneck_assignment(x), "bottleneck") == plain(x))
  t <- rounds(list(function() bottleneck_assignment(x), function() solve_assignment(x),
                   function() plain(x)), count = 3)
  add(task = "bottleneck", case = case[[1]], `quorvel ms` = ms(t[1]),
      reference = "solve_assignment()", `reference ms` = ms(t[2]), ratio = ratio(t[1], t[2]),
      goal = "<= 1.5")
  add(task = "bottleneck", case = case[[1]], `quorvel ms` = ms(t[1]),
      reference = "threshold search", `reference ms` = ms(t[3]), ratio = ratio(t[1], t[3]),
      goal = "")
}

# Capacities against lp.transport: rows take one column each (demand 1),
# columns have room for several; the transport problem is the same.
for (shape in list(c(200, 50), c(500, 100))) {
  n <- shape[1]
  m <- shape[2]
  x <- matrix(runif(n * m), n, m)
  capacity <- rep(ceiling(1.2 * n / m), m)
  ours <- solve_assignment(x, demand = 1, capacity = capacity)
  if (has_lpsolve) {
    lp <- lpSolve::lp.transport(x, "min", rep("=", n), rep(1, n), rep("<=", m), capacity)
    stopifnot(abs(lp$objval - attr(ours, "cost")) < 1e-8)
    t <- rounds(list(function() solve_assignment(x, demand = 1, capacity = capacity),
                     function() lpSolve::lp.transport(x, "min", rep("=", n), rep(1, n),
                                                      rep("<=", m), capacity)), count = 3)
    add(task = "capacities", case = sprintf("%d x %d, capacity %d", n, m, capacity[1]),
        `quorvel ms` = ms(t[1]), reference = "lpSolve::lp.transport()",
        `reference ms` = ms(t[2]), ratio = ratio(t[1], t[2]), goal = "<= 0.1")
  }
}

# Capacities against scipy on the replicated matrix: 2000 rows, 500
# columns of capacity 4, replicated into 2000 x 2000.
x <- matrix(runif(2000 * 500), 2000, 500)
ours <- solve_assignment(x, demand = 1, capacity = 4)
input <- tempfile(fileext = ".bin")
writeBin(as.vector(x[, rep(seq_len(500), each = 4)]), input)
script <- c(
  "import sys, time, numpy as np",
  "from scipy.optimize import linear_sum_assignment",
  "c = np.fromfile(sys.argv[1]).reshape((2000, 2000), order='F')",
  "best = []",
  "for _ in range(5):",
  "    t = time.perf_counter(); r, k = linear_sum_assignment(c); best.append(time.perf_counter() - t)",
  "print(sorted(best)[2], c[r, k].sum())")
py <- tempfile(fileext = ".py")
writeLines(script, py)
scipy <- NA
if (file.exists(python)) {
  out <- as.numeric(strsplit(system2(python, c(py, input), stdout = TRUE), " ")[[1]])
  stopifnot(abs(out[2] - attr(ours, "cost")) < 1e-6)
  scipy <- out[1]
}
t <- rounds(list(function() solve_assignment(x, demand = 1, capacity = 4)), count = 3)
add(task = "capacities", case = "2000 x 500, capacity 4", `quorvel ms` = ms(t[1]),
    reference = "scipy on the replicated 2000 x 2000", `reference ms` = ms(scipy),
    ratio = ratio(t[1], scipy), goal = "<= 0.5")

# The reviewers: 1000 papers, 300 reviewers, 3 reviewers a paper, at most
# 12 papers a reviewer, maximising affinity.
affinity <- matrix(runif(1000 * 300), 1000, 300)
t <- rounds(list(function() solve_assignment(affinity, maximum = TRUE, demand = 3,
                                             capacity = 12)), count = 3)
add(task = "capacities", case = "reviewers: 1000 papers x 300, 3 each, at most 12",
    `quorvel ms` = ms(t[1]), reference = "", `reference ms` = "", ratio = "",
    goal = "< 1000 ms")

# relabel() on many labels: only the pairs that occur are counted and
# solved sparse (15,000 labels a side took 8.8 s and 7.1 GB as a dense
# table; 40,000 failed).
objects <- 1e6
x <- sample(1e5, objects, TRUE)
reference <- ifelse(runif(objects) < 0.7, x, sample(1e5, objects, TRUE))
t <- rounds(list(function() relabel(x, reference),
                 function() relabel(x, reference, method = "many-to-one"),
                 function() relabel(1:15000, 1:15000)), count = 3)
add(task = "relabel", case = "1e6 objects, 1e5 labels a side, optimal", `quorvel ms` = ms(t[1]),
    reference = "", `reference ms` = "", ratio = "", goal = "seconds")
add(task = "relabel", case = "1e6 objects, 1e5 labels a side, many-to-one",
    `quorvel ms` = ms(t[2]), reference = "", `reference ms` = "", ratio = "", goal = "seconds")
add(task = "relabel", case = "relabel(1:15000, 1:15000)", `quorvel ms` = ms(t[3]),
    reference = "", `reference ms` = "", ratio = "", goal = "")

write_table(do.call(rbind, rows), file.path("bench", "variants.md"),
  "Assignment variants: duals, bottleneck, capacities; relabel() on many labels",
  c("Median seconds per call (time_per_call) over interleaved rounds, in one run; ratio = quorvel's time over the reference's.",
    "threshold search: bench/variants.R, a binary search over the sorted distinct costs, each step a maximum matching (Hopcroft-Karp through R_qv_assignable; for sparse input a sparse solve as the feasibility test).",
    "capacities: every row takes one column, columns have room for several; lp.transport solves the same transport problem, scipy the assignment problem on the matrix with each column repeated capacity times (its median of five, in its own process; the matrix is read before timing). Totals are checked equal in the run.",
    "relabel: the issue's report of the dense table, 8.8 s and 7.1 GB for relabel(1:15000, 1:15000), is not re-run here (it needs the old code).",
    load_note()))
