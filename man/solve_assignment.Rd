\name{solve_assignment}
\alias{solve_assignment}
\title{Fast Optimal Assignment by Shortest Augmenting Paths}
\description{
  Assigns every row of a cost matrix to a column of its own (or, for a
  matrix with more rows than columns, every column to a row of its own) so
  that the sum of the assigned costs is as small, or with \code{maximum =
  TRUE} as large, as possible. Pairs with an infinite cost are forbidden.
  With \code{unmatched}, a row may instead stay unassigned at a price.
}
\usage{
solve_assignment(cost, maximum = FALSE, unmatched = NULL, ...)
}
\arguments{
  \item{cost}{a numeric (double, integer or logical) matrix. \code{Inf}
    marks a pair that must never be assigned (\code{-Inf} when
    \code{maximum = TRUE}); every other cost must be finite, and not
    \code{NA} or \code{NaN}.}
  \item{maximum}{\code{TRUE} to maximise the total instead of minimising
    it.}
  \item{unmatched}{\code{NULL}, or a single finite number \eqn{c}: the
    price of leaving a row unassigned (with \code{maximum = TRUE}, what
    leaving it unassigned gains). The total minimised (maximised) is then
    the sum of the assigned pairs' costs plus \eqn{c} for every row left
    unassigned, whatever the shape of \code{cost}; columns may stay unused
    as always, and no problem is infeasible. A pair that costs more than
    \eqn{c} is thus never worth making on its own.}
  \item{\dots}{not used: any other argument is an error of class
    \code{quorvel_unknown_argument}.}
}
\details{
  The solver (the method of Jonker and Volgenant, in Crouse's form for
  rectangular matrices) first assigns most rows cheaply, by column
  reduction, reduction transfer and augmenting row reduction on square
  matrices and by augmenting row reduction on others, then joins each row
  still free to the assignment by a shortest augmenting path over costs
  reduced by dual potentials. It takes time of order \eqn{n^2 m}{n^2 * m}
  for \eqn{n \le m}{n <= m} rows and columns, and on typical matrices much
  less. A double matrix with at least as many rows as columns is solved
  where it lies; other matrices are copied once (converted, negated for a
  maximum, or transposed). \code{unmatched} adds no column to the matrix:
  a row's way of staying unassigned is one more choice of its search.

  \emph{Precision.} No tolerance and no rescaling is used: the solver
  compares the doubles it forms as they are, and the potentials absorb any
  common offset of the costs. When every cost (and \code{unmatched}) is a
  whole number and \eqn{A + 16(n + 1)S < 2^{53}}{A + 16 (n + 1) S < 2^53},
  for the largest magnitude \eqn{A} and the spread \eqn{S} (largest minus
  smallest) of the finite costs, every sum the solver forms is exact and
  the assignment is exactly optimal. Otherwise sums of costs are rounded,
  and the assignment is optimal up to that rounding: its total may exceed
  the optimum by about \eqn{2n} units in the last place of the largest
  costs, so costs that mix very different scales (\code{1e300} beside
  \code{1}, or \code{-2^60} beside small integers) may give a total that is
  not the best. Costs of one scale, however large or small, are solved as
  well as any. Costs whose spread is so wide that the potentials could
  overflow (\eqn{A + 16(n + 1)S}{A + 16 (n + 1) S} above half the largest
  double) are refused.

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
\value{
  An assignment: an integer vector of class \code{"quorvel_assignment"}
  with one element per row of \code{cost}, the (1-based) column assigned to
  that row or \code{NA} for a row left unassigned, named by the row names of
  \code{cost}. Its attribute \code{"pair_cost"} is what each row pays: the
  cost of its pair, \code{NA} for a row without one, or \eqn{c} for a row
  left unassigned under \code{unmatched = c}; \code{"cost"} is their total. It prints as its
  pairs and total, and \code{as.data.frame()} gives one line per row; see
  \code{\link{quorvel_assignment}}.
}
\section{Errors}{
  Invalid costs, or a data frame (convert it with \code{as.matrix()} first),
  raise a condition of class \code{"quorvel_invalid_cost"}; an invalid
  \code{maximum} or \code{unmatched} one of class
  \code{"quorvel_invalid_argument"}. When there is not enough memory for the
  solver's scratch the condition has class \code{"quorvel_out_of_memory"}. When the
  forbidden pairs leave no way to assign every row (or, for a matrix with
  more rows than columns, every column) the condition has class
  \code{"quorvel_infeasible"}. A missing \code{cost} raises one of class
  \code{"quorvel_missing_argument"}. Every condition also has class
  \code{"quorvel_error"}, and its call (\code{conditionCall()}) is the call
  as it was written.
}
\references{
  Jonker, R. and Volgenant, A. (1987). A shortest augmenting path algorithm
  for dense and sparse linear assignment problems. \emph{Computing}
  \bold{38}, 325--340.

  Crouse, D. F. (2016). On implementing 2D rectangular assignment
  algorithms. \emph{IEEE Transactions on Aerospace and Electronic Systems}
  \bold{52}, 1679--1696.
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

# Row 2's pairs cost 7 or more, above the price of 5 for staying
# unassigned: it stays unassigned, and the total counts 5 for it
tracks <- rbind(c(1, 9, 9), c(8, 7, 9), c(9, 2, 9))
solve_assignment(tracks)                 # total 12: row 2 pays 9
solve_assignment(tracks, unmatched = 5)  # total 8

# When the forbidden pairs leave no way out
tryCatch(solve_assignment(rbind(c(1, Inf), c(2, Inf))),
         quorvel_infeasible = function(e) conditionMessage(e))

# Large problems are quick
x <- matrix(runif(500 * 500), 500)
system.time(solve_assignment(x))
}
\keyword{optimize}
