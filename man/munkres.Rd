\name{munkres}
\alias{munkres}
\title{Optimal Assignment by the Munkres (Hungarian) Method}
\description{
  Assigns every row of a cost matrix to a column of its own so that the sum
  of the assigned costs is as small as possible.
}
\usage{
munkres(cost)
}
\arguments{
  \item{cost}{a numeric matrix of finite costs. Its largest and smallest
    values may differ by at most a quarter of the largest double
    (\code{.Machine$double.xmax / 4}).}
}
\details{
  A matrix with no more rows than columns is solved directly; one with more
  rows than columns is solved on its transpose, and the rows left without a
  column get \code{NA}. A matrix with no rows or no columns is allowed.

  Among several assignments of equal total cost the result is deterministic:
  the same matrix always gives the same assignment.
}
\value{
  An integer vector with one element per row of \code{cost}: the (1-based)
  column assigned to that row, or \code{NA} for a row left unassigned. It is
  named by the row names of \code{cost}, if any.
}
\section{Errors}{
  Invalid input raises a condition of class
  \code{c("quorvel_invalid_cost", "quorvel_error", "error")}.
}
\examples{
cost <- matrix(c(4, 2, 3,
                 1, 0, 2,
                 3, 5, 2), nrow = 3)
assigned <- munkres(cost)
assigned
sum(cost[cbind(seq_len(nrow(cost)), assigned)])

# More rows than columns: one row is left over
munkres(rbind(c(1, 9), c(9, 1), c(5, 5)))
}
\keyword{optimize}
