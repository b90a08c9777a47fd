\name{solve_assignment}
\alias{solve_assignment}
\title{Fast Optimal Assignment by Shortest Augmenting Paths}
\description{
  Assigns every row of a cost matrix to a column of its own (or, for a
  matrix with more rows than columns, every column to a row of its own) so
  that the sum of the assigned costs is as small, or with \code{maximum =
  TRUE} as large, as possible. Pairs with an infinite cost are forbidden.
  A sparse matrix of the \pkg{Matrix} package allows only the pairs it
  stores, and \code{unmatched} lets rows stay unassigned at a price.
}
\usage{
solve_assignment(cost, maximum = FALSE, unmatched = NULL, ...)
}
\arguments{
  \item{cost}{a numeric (double, integer or logical) matrix. \code{Inf}
    marks a pair that must never be assigned (\code{-Inf} when
    \code{maximum = TRUE}); every other cost must be finite, and not
    \code{NA} or \code{NaN}. Or a sparse matrix of the \pkg{Matrix}
    package (see \sQuote{Sparse matrices}).}
  \item{maximum}{\code{TRUE} to maximise the total instead of minimising
    it.}
  \item{unmatched}{\code{NULL}, or the price of leaving a row unassigned:
    a single finite number. Any row may then stay unassigned for that
    price (a gain of that much with \code{maximum = TRUE}), and the total
    to minimise (maximise) is that of the assigned pairs plus the price for
    every row left out. Taken for sparse matrices (see
    \sQuote{Sparse matrices}).}
  \item{\dots}{not used: any other argument is an error of class
    \code{quorvel_unknown_argument}.}
}
\details{
  The solver finds, row after row, a shortest augmenting path over costs
  reduced by dual potentials (the method of Jonker and Volgenant, in
  Crouse's form for rectangular matrices). It takes time of order
  \eqn{n^2 m}{n^2 * m} for \eqn{n \le m}{n <= m} rows and columns, and on
  typical matrices much less. Costs are compared exactly, without any
  tolerance or rescaling, so costs of the order of \code{1e-300} or
  \code{1e300} solve as well as any. Costs whose range is so wide that the
  potentials could overflow (far beyond \code{1e300} times the size of the
  matrix) are refused.

  A matrix with more rows than columns is solved on its transpose, and the
  rows left without a column get \code{NA}. Maximisation negates the costs.
  Logical costs count as 0 and 1. A \code{"dist"} object is the square
  matrix of its distances, and a two-way \code{table} the matrix of its
  counts.

  When to use which: \code{\link{munkres}} runs the exact step machine of
  the Munkres method, whose choice among several optimal assignments is
  fixed by its scan order and reproducible across versions, and which
  exposes its reduced cost matrix at the level of the compiled library.
  \code{solve_assignment()} returns an optimal assignment of the same total
  cost, but not necessarily the same one when there are ties; it is many
  times faster on matrices of more than a few dozen rows, and it accepts
  forbidden pairs.
}
\section{Sparse matrices}{
  A sparse matrix of the \pkg{Matrix} package is a problem in which only
  the pairs it stores are allowed: a stored entry is an allowed pair at
  that cost, an explicitly stored zero is an allowed pair of cost 0, and an
  absent entry is a forbidden pair (so is a stored \code{Inf}, or
  \code{-Inf} with \code{maximum = TRUE}). The classes of doubles,
  logicals (\code{TRUE} costs 1, \code{FALSE} 0) and patterns (every
  stored pair costs 1) compressed by column, by row or as triplets
  (\code{dgCMatrix}, \code{dgRMatrix}, \code{dgTMatrix},
  \code{lgCMatrix}, \code{ngCMatrix}, ...) are read from their slots as
  they are; other sparse classes (symmetric, triangular, diagonal, index
  matrices) are first converted to one of them, which needs \pkg{Matrix}.
  Repeated triplets of a \code{TsparseMatrix} follow \pkg{Matrix}'s own
  rule: they are summed (or-ed for logicals and patterns).

  Memory and time follow the stored entries, never the full size of the
  matrix: a matrix of a million rows with ten candidates each is solved in
  seconds. The solver runs shortest augmenting paths over the stored pairs
  only, each search a Dijkstra with a binary heap, on the same dual
  potentials and exact comparisons as for dense input. Square problems
  start from the prices of an auction with \eqn{\epsilon}{epsilon}-scaling
  and all from Jonker and Volgenant's augmenting row reduction; both only
  prepare the potentials, so the result is optimal whatever they leave.
  When the stored pairs cannot serve every row (every column of a matrix
  with more rows than columns), the error says how many can be served at
  most: the size of a largest matching, by Hopcroft and Karp's method.
}

\section{Rows that stay unmatched}{
  With \code{unmatched = c} a pair costing more than \code{c} (less with
  \code{maximum = TRUE}) is worse than leaving its row unassigned, and no
  problem is infeasible any more: a row whose allowed pairs are all taken
  or too dear stays unassigned. Such a row gets \code{NA}, and its
  \code{"pair_cost"} is \code{c}, so that the total counts \code{c} for
  it. This holds for every shape: the rows of a tall matrix that find no
  column pay \code{c} too. No padded matrix is built: staying unmatched is
  one more option in each row's search. Among equally good answers (a pair
  at exactly \code{c}, say) any one may come back.
}

\value{
  An assignment: an integer vector of class \code{"quorvel_assignment"}
  with one element per row of \code{cost}, the (1-based) column assigned to
  that row or \code{NA} for a row left unassigned, named by the row names of
  \code{cost}. Its attribute \code{"cost"} is the total cost of the assigned
  pairs and \code{"pair_cost"} what each row's pair costs. It prints as its
  pairs and total, and \code{as.data.frame()} gives one line per row; see
  \code{\link{quorvel_assignment}}.
}
\section{Errors}{
  Invalid costs, or a data frame (convert it with \code{as.matrix()} first),
  raise a condition of class \code{"quorvel_invalid_cost"}, and so do a
  sparse matrix that stores \code{NA} or \code{NaN}, one whose slots
  disagree and a \pkg{Matrix} class that is not sparse (convert it with
  \code{as.matrix()}); an invalid \code{maximum} or \code{unmatched} one
  of class \code{"quorvel_invalid_argument"}. When the forbidden pairs
  leave no way to assign every row (or, for a matrix with more rows than
  columns, every column) the condition has class
  \code{"quorvel_infeasible"}, and its message says how many can be
  assigned at most. A sparse class that needs converting when \pkg{Matrix}
  is not installed raises one of class \code{"quorvel_missing_package"}. A missing \code{cost} raises one of class
  \code{"quorvel_missing_argument"}. Every condition also has class
  \code{"quorvel_error"}, and its call (\code{conditionCall()}) is the call
  as it was written.
}
\seealso{\code{\link{munkres}}}
\examples{
cost <- matrix(c(4, 2, 3,
                 1, 0, 2,
                 3, 5, 2), nrow = 3)
assigned <- solve_assignment(cost)
assigned
attr(assigned, "cost")
as.data.frame(assigned)

# Row 2 must not take column 2
cost[2, 2] <- Inf
solve_assignment(cost)

# The largest total; -Inf forbids a pair
profit <- rbind(c(7, 1, 3), c(6, -Inf, 8))
solve_assignment(profit, maximum = TRUE)

# When the forbidden pairs leave no way out
tryCatch(solve_assignment(rbind(c(1, Inf), c(2, Inf))),
         quorvel_infeasible = function(e) conditionMessage(e))

# Large problems are quick
x <- matrix(runif(500 * 500), 500)
system.time(solve_assignment(x))

if (requireNamespace("Matrix", quietly = TRUE)) {
  # Sparse: only the stored pairs are allowed; the explicit zero is one
  s <- Matrix::sparseMatrix(i = c(1, 1, 2, 3, 3), j = c(1, 2, 1, 2, 3),
                            x = c(4, 1, 0, 3, 2), dims = c(3, 3))
  solve_assignment(s)               # 1 => 2, 2 => 1, 3 => 3, total 3

  # A row stays unmatched when its only pair costs more than 2.5
  s2 <- Matrix::sparseMatrix(i = c(1, 2, 3), j = c(1, 2, 2), x = c(1, 2, 4),
                             dims = c(3, 3))
  a <- solve_assignment(s2, unmatched = 2.5)
  a                                 # 1 => 1, 2 => 2, row 3 unassigned
  attr(a, "pair_cost")              # 1 2 2.5, total 5.5

  # Many rows with ten candidates each, one of them planted
  n <- 1e5                          # try 1e6: seconds, not minutes
  big <- Matrix::sparseMatrix(i = rep(seq_len(n), 10),
                              j = c(sample(n), sample(n, 9 * n, TRUE)),
                              x = runif(10 * n), dims = c(n, n))
  system.time(solve_assignment(big))
}
}
\keyword{optimize}
