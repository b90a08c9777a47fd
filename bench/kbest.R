# Times best_assignments(cost, k) on n x n uniform matrices against the
# naive form of Murty's method written here in R, which solves every
# subproblem afresh with solve_assignment(): the same partitioning and the
# same queue, but a full solve of the reduced matrix per child instead of
# one warm-started shortest path.  Writes bench/kbest.md.  Run from the
# project root: bash bench/run
source(file.path("bench", "common.R"))
library(quorvel)

# Murty's partitioning, naive: each node is a set of held rows (`held`, the
# column of each held row, NA for a free one) and pairs banned from
# assignment; its best assignment is found by solving what is left.  The
# children of a node hold its free rows one by one, in row order, each
# first banning the node's own pair on it.
naive_best <- function(cost, k) {
  n <- nrow(cost)
  m <- ncol(cost)
  solve_node <- function(held, banned) {
    x <- cost
    x[banned] <- Inf
    free <- which(is.na(held))
    cols <- setdiff(seq_len(m), held)
    a <- tryCatch(solve_assignment(x[free, cols, drop = FALSE]),
                  quorvel_infeasible = function(e) NULL)
    if (is.null(a)) return(NULL)
    col <- held
    col[free] <- cols[a]
    list(col = col, total = sum(cost[cbind(seq_len(n), col)]), held = held, banned = banned)
  }
  nodes <- list(solve_node(rep(NA_integer_, n), matrix(integer(0), 0, 2)))
  totals <- nodes[[1]]$total
  out <- list()
  while (length(out) < k && any(is.finite(totals))) {
    best <- which.min(totals)
    node <- nodes[[best]]
    nodes[best] <- list(NULL)
    totals[best] <- Inf
    out[[length(out) + 1L]] <- node$col
    held <- node$held
    for (t in which(is.na(held))) {
      child <- solve_node(held, rbind(node$banned, c(t, node$col[t])))
      if (!is.null(child)) {
        nodes[[length(nodes) + 1L]] <- child
        totals[length(nodes)] <- child$total
      }
      held[t] <- node$col[t]
    }
  }
  vapply(out, function(col) sum(cost[cbind(seq_len(n), col)]), numeric(1))
}

# Median seconds of `f` over a few runs; a single run once one takes long.
seconds <- function(f, runs = 5, long = 3) {
  first <- system.time(f())[["elapsed"]]
  if (first >= long) return(first)
  stats::median(c(first, replicate(runs - 1L, system.time(f())[["elapsed"]])))
}

set.seed(1)
grid <- expand.grid(k = c(10, 100, 1000), n = c(50, 100, 200))
rows <- do.call(rbind, lapply(seq_len(nrow(grid)), function(g) {
  n <- grid$n[g]
  k <- grid$k[g]
  cost <- matrix(runif(n * n), n)
  ours <- attr(best_assignments(cost, k), "cost")
  naive <- naive_best(cost, k)
  if (!isTRUE(all.equal(ours, naive, tolerance = 1e-12))) {
    stop(sprintf("n = %d, k = %d: the totals differ from the naive method's", n, k))
  }
  t_ours <- time_per_call(function() best_assignments(cost, k))
  t_naive <- seconds(function() naive_best(cost, k), runs = 3)
  data.frame(
    n = n, k = k,
    `best_assignments ms` = sprintf("%.3g", t_ours * 1e3),
    `per solution us` = sprintf("%.3g", t_ours / k * 1e6),
    `naive Murty ms` = sprintf("%.4g", t_naive * 1e3),
    `/ naive` = sprintf("%.4f", t_ours / t_naive),
    check.names = FALSE
  )
}))

write_table(rows, file.path("bench", "kbest.md"),
  "The k best assignments: best_assignments() against the naive form of Murty's method",
  c("Median time per call on n x n matrices of uniform costs (for the naive form a single run where one took over 3 s); ratios are best_assignments' time over the naive form's.",
    "naive Murty: bench/kbest.R, the same partitioning in R with solve_assignment() on every subproblem's reduced matrix; both give the same totals, checked in the run.",
    "Goal: k = 100 on 100 x 100 at most 0.1 of the naive form's time.",
    load_note()))
