# munkres() against clue::solve_LSAP on the same matrices, in one run.
# Writes bench/assignment.md.  Run from the project root: bash bench/run
source(file.path("bench", "common.R"))
library(quorvel)
use_peer("clue")

set.seed(1)
cases <- list(
  list(name = "uniform 100 x 100", nr = 100, nc = 100, draw = runif),
  list(name = "uniform 200 x 200", nr = 200, nc = 200, draw = runif),
  list(name = "uniform 400 x 400", nr = 400, nc = 400, draw = runif),
  list(name = "integers 0-9, 100 x 100", nr = 100, nc = 100,
       draw = function(n) sample(0:9, n, replace = TRUE)),
  list(name = "integers 0-9, 200 x 200", nr = 200, nc = 200,
       draw = function(n) sample(0:9, n, replace = TRUE)),
  list(name = "integers 0-9, 400 x 400", nr = 400, nc = 400,
       draw = function(n) sample(0:9, n, replace = TRUE)),
  list(name = "uniform 200 x 400", nr = 200, nc = 400, draw = runif)
)

rows <- do.call(rbind, lapply(cases, function(case) {
  cost <- matrix(as.double(case$draw(case$nr * case$nc)), case$nr, case$nc)
  ours <- munkres(cost)
  theirs <- as.integer(clue::solve_LSAP(cost))
  total <- function(a) sum(cost[cbind(seq_len(case$nr), a)])
  stopifnot(isTRUE(all.equal(total(ours), total(theirs))))
  t_ours <- time_per_call(function() munkres(cost))
  t_clue <- time_per_call(function() clue::solve_LSAP(cost))
  data.frame(
    case = case$name,
    `munkres ms` = sprintf("%.2f", 1000 * t_ours),
    `solve_LSAP ms` = sprintf("%.2f", 1000 * t_clue),
    `ratio munkres / solve_LSAP` = sprintf("%.1f", t_ours / t_clue),
    check.names = FALSE
  )
}))

write_table(rows, file.path("bench", "assignment.md"),
  "Assignment: munkres() against clue::solve_LSAP",
  "Same matrix for both; both totals agree on every case. Ratio above 1: munkres() is slower.")
