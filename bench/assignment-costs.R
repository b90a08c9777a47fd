# The kinds of cost matrix the assignment benchmarks time, by name: each a
# function of the dimensions that draws one from R's random stream.
cost_kinds <- list(
  "uniform" = function(nr, nc) matrix(runif(nr * nc), nr, nc),
  "integers 0-9" = function(nr, nc) matrix(as.double(sample(0:9, nr * nc, TRUE)), nr, nc),
  "integers 0-n" = function(nr, nc) {
    matrix(as.double(sample(0:max(nr, nc), nr * nc, TRUE)), nr, nc)
  },
  "Euclidean" = function(nr, nc) {
    p <- matrix(runif(2 * nr), nr)
    q <- matrix(runif(2 * nc), nc)
    sqrt(outer(p[, 1], q[, 1], "-")^2 + outer(p[, 2], q[, 2], "-")^2)
  }
)

# Costs with structure, on which every row wants the same few columns.
structured_kinds <- list(
  "i*j" = function(nr, nc) outer(as.double(seq_len(nr)), as.double(seq_len(nc))),
  "i*j + uniform(0,1)" = function(nr, nc) {
    outer(as.double(seq_len(nr)), as.double(seq_len(nc))) + runif(nr * nc)
  },
  "rank one" = function(nr, nc) outer(runif(nr), runif(nc)),
  "rank two" = function(nr, nc) outer(runif(nr), runif(nc)) + outer(runif(nr), runif(nc)),
  "a_i + b_j + 1e-6 noise" = function(nr, nc) {
    outer(runif(nr), runif(nc), "+") + 1e-6 * runif(nr * nc)
  }
)
