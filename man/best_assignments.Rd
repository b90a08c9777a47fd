\name{best_assignments}
\alias{best_assignments}
\title{The k Best Assignments}
\description{
  Lists the \code{k} assignments of a cost matrix with the smallest totals
  (the largest with \code{maximum = TRUE}), best first: the ranked
  hypotheses a multiple-hypothesis tracker needs, or the runners-up of any
  assignment problem. Pairs with an infinite cost are forbidden, as in
  \code{\link{solve_assignment}}.
}
\usage{
best_assignments(cost, k, maximum = FALSE, unmatched = NULL, ...)
}
\arguments{
  \item{cost}{a numeric (double, integer or logical) matrix, as for
    \code{\link{solve_assignment}}: \code{Inf} marks a pair that must never
    be assigned (\code{-Inf} when \code{maximum = TRUE}); every other cost
    must be finite, and not \code{NA} or \code{NaN}. Or a matrix of the
    \pkg{Matrix} package: a sparse one allows only its stored pairs (it is
    solved as the dense matrix it stands for, every absent pair forbidden,
    up to \eqn{2^{28}}{2^28} cells), a dense one is read as its values.}
  \item{k}{how many assignments to list: a non-negative whole number.}
  \item{maximum}{\code{TRUE} to list the largest totals instead of the
    smallest.}
  \item{unmatched}{\code{NULL}, or the price of leaving a row unassigned,
    as in \code{\link{solve_assignment}}: each row may then stay unassigned
    (\code{NA}) at that price, which its \code{"pair_cost"} shows, and two
    solutions differ in the pairs they make.}
  \item{\dots}{not used: any other argument is an error of class
    \code{quorvel_unknown_argument}.}
}
\details{
  An assignment gives every row its own column, or, for a matrix with more
  rows than columns, every column its own row, the rows left over getting
  \code{NA}; it may not use a forbidden pair. A 3 x 3 matrix has 6 of them,
  a 3 x 5 one 60. When there are fewer than \code{k}, all of them are
  returned.

  \strong{Order.} The assignments come by non-decreasing total
  (non-increasing with \code{maximum = TRUE}), each at most once. Those of
  equal total come in increasing lexicographic order of their columns: by
  the column of row 1, then of row 2, and so on, an unassigned row
  (\code{NA}) after every column. The order holds exactly for the totals
  reported in \code{attr(, "cost")}. When more assignments tie for the last
  places than \code{k} leaves room for, which of them are listed is fixed
  for a given matrix but not otherwise specified. Costs that are whole
  numbers (with sums below \eqn{2^{53}}{2^53}) are ranked exactly; for other
  costs, two totals that differ only by rounding may be ranked either way.

  \strong{Method.} Murty's partitioning: after the best assignment (found
  by \code{\link{solve_assignment}}'s solver) the other assignments are
  split into disjoint subproblems, each of which keeps some pairs of its
  parent and forbids one. Each subproblem starts from its parent's optimal
  dual potentials, so that its best assignment costs one shortest
  augmenting path instead of a full solve, and a subproblem that cannot
  reach the \code{k} best is abandoned early. The work grows about linearly
  in \code{k} and as \eqn{n^2}{n^2} to \eqn{n^3}{n^3} in the size of the
  matrix; memory is about \eqn{8 k (n + m)}{8 * k * (n + m)} bytes for
  \eqn{n} rows and \eqn{m} columns, besides the result. A long call stops at
  a user interrupt (Ctrl-C) within milliseconds.
}
\value{
  An assignment (class \code{"quorvel_assignment"}, see
  \code{\link{quorvel_assignment}}) holding several solutions: an integer
  matrix with one row per row of \code{cost} (named by its row names) and
  one column per assignment, the (1-based) column of each row or \code{NA}.
  Its attribute \code{"cost"} holds the total of each assignment, in the
  cost matrix's own numbers, and \code{"pair_cost"} what each row pays in
  each. \code{as.data.frame()} gives one line per row and solution.
}
\section{Errors}{
  As \code{\link{solve_assignment}}: invalid costs raise a condition of
  class \code{"quorvel_invalid_cost"}, a matrix without any assignment one
  of class \code{"quorvel_infeasible"}. An invalid \code{k} or
  \code{maximum} raises \code{"quorvel_invalid_argument"}, and so does a
  \code{k} beyond what an R matrix can hold; a \code{k} whose search does
  not fit in memory raises \code{"quorvel_out_of_memory"}, with nothing
  kept. Every condition also has class \code{"quorvel_error"}, and its call
  is the call as it was written.
}
\references{
  Murty, K. G. (1968). An algorithm for ranking all the assignments in
  order of increasing cost. \emph{Operations Research}, 16(3), 682--687.
  \doi{10.1287/opre.16.3.682}

  Miller, M. L., Stone, H. S. and Cox, I. J. (1997). Optimizing Murty's
  ranked assignment method. \emph{IEEE Transactions on Aerospace and
  Electronic Systems}, 33(3), 851--862.
}
\seealso{\code{\link{solve_assignment}} for the best assignment alone.}
\examples{
cost <- matrix(c(4, 2, 3,
                 1, 0, 2,
                 3, 5, 2), nrow = 3)
best_assignments(cost, 3)
attr(best_assignments(cost, 10), "cost")   # all 6, best first

# Tracking: three tracks meet four detections in the next frame.  Pairing
# costs the squared distance, and a detection more than 3 units from a
# track is out of its gate.  The tracker keeps the 5 best hypotheses, and
# here there are only 4.
set.seed(7)
tracks <- cbind(x = c(0, 3, 6), y = c(0, 2, 0))
detections <- tracks[c(1, 2, 3, 3), ] + matrix(rnorm(8, sd = 0.8), 4)
distance2 <- outer(1:3, 1:4, function(i, j) {
  rowSums((tracks[i, , drop = FALSE] - detections[j, , drop = FALSE])^2)
})
dimnames(distance2) <- list(paste0("track", 1:3), paste0("det", 1:4))
distance2[distance2 > 9] <- Inf
hypotheses <- best_assignments(distance2, 5)
hypotheses
# their weights, for Gaussian errors
weight <- exp(-attr(hypotheses, "cost") / 2)
round(weight / sum(weight), 3)
head(as.data.frame(hypotheses))

# The largest totals, on a tall matrix: one row is left over each time
profit <- rbind(c(7, 1), c(6, 8), c(2, 9))
best_assignments(profit, 4, maximum = TRUE)

# A track may also go unmatched (a missed detection) at a price of 3
best_assignments(distance2, 3, unmatched = 3)

# Sparse: only the stored pairs
if (requireNamespace("Matrix", quietly = TRUE)) {
  s <- Matrix::sparseMatrix(i = c(1, 1, 2, 2), j = c(1, 2, 1, 2), x = c(1, 2, 2, 5))
  best_assignments(s, 2)
}
}
\concept{assignment}
\keyword{optimize}
