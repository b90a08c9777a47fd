\name{bottleneck_assignment}
\alias{bottleneck_assignment}
\title{Bottleneck Assignment: the Least Largest Cost}
\description{
  Assigns every row of a cost matrix to a column of its own (every column
  to a row, for a matrix with more rows than columns) so that the largest
  cost assigned is as small as possible (with \code{maximum = TRUE}, the
  smallest as large as possible): the fairest schedule, the worst travel
  time made short. Among the assignments that reach it, \code{then_total
  = TRUE} takes one of least total.
}
\usage{
bottleneck_assignment(cost, maximum = FALSE, then_total = FALSE, ...)
}
\arguments{
  \item{cost}{a numeric (double, integer or logical) matrix; \code{Inf}
    forbids a pair (\code{-Inf} with \code{maximum = TRUE}). Or a matrix
    of the \pkg{Matrix} package: a sparse one allows only its stored
    pairs, a dense one is read as its values.}
  \item{maximum}{\code{TRUE} to make the smallest assigned value as large
    as possible instead.}
  \item{then_total}{\code{TRUE} to return, among the assignments that reach
    the bottleneck, one of least total (largest with \code{maximum});
    otherwise any assignment that reaches it.}
  \item{\dots}{not used: any other argument is an error of class
    \code{quorvel_unknown_argument}.}
}
\details{
  No assignment can beat the largest of the rows' cheapest costs (and,
  for a square matrix, of the columns'), so the search starts there, with
  a maximum matching (Hopcroft and Karp) on the pairs within it. Each row
  still free then gets a column along the augmenting path whose largest
  cost is least, and the threshold rises to that cost only when no path
  within it is left. The costs are compared as they are, so the
  bottleneck is exact. On random costs this takes less time than
  \code{\link{solve_assignment}} on the same matrix; \code{then_total}
  adds one such solve, on the pairs within the bottleneck.
}
\value{
  An assignment (see \code{\link{quorvel_assignment}}): the column of
  each row, \code{NA} for a row left unassigned, with the usual
  \code{"cost"} and \code{"pair_cost"}, and \code{"bottleneck"}: the
  largest pair cost assigned (the smallest with \code{maximum = TRUE}),
  \code{NA} when nothing is assigned.
}
\section{Errors}{
  Invalid costs raise a condition of class \code{"quorvel_invalid_cost"};
  forbidden pairs that leave no assignment one of class
  \code{"quorvel_infeasible"}, whose message says how many rows can be
  assigned at most; an invalid \code{maximum} or \code{then_total} one of
  class \code{"quorvel_invalid_argument"}. Every condition also has class
  \code{"quorvel_error"}.
}
\references{
  Gabow, H. N. and Tarjan, R. E. (1988). Algorithms for two bottleneck
  optimization problems. \emph{Journal of Algorithms} \bold{9}, 411--417.
  \doi{10.1016/0196-6774(88)90031-4}
}
\seealso{\code{\link{solve_assignment}} for the least total.}
\examples{
# Hours each of three drivers needs for each of three routes: the day ends
# when the slowest is back
hours <- rbind(c(1, 5, 9),
               c(6, 9, 9),
               c(9, 9, 2))
dimnames(hours) <- list(paste("driver", 1:3), paste("route", 1:3))
schedule <- bottleneck_assignment(hours)
schedule
attr(schedule, "bottleneck")          # everyone back within 6 hours

# The least total (12 hours) keeps driver 2 out for 9
attr(solve_assignment(hours), "pair_cost")

# Among the schedules back within 6 hours, the one of fewest hours
bottleneck_assignment(hours, then_total = TRUE)

# Maximise the weakest link: the smallest value assigned
bottleneck_assignment(hours, maximum = TRUE)

# Sparse: only the stored pairs are allowed
if (requireNamespace("Matrix", quietly = TRUE)) {
  s <- Matrix::sparseMatrix(i = c(1, 1, 2, 3, 3), j = c(1, 2, 1, 2, 3),
                            x = c(4, 1, 7, 3, 2), dims = c(3, 3))
  attr(bottleneck_assignment(s), "bottleneck")   # 7: row 2 has only column 1
}
}
\concept{assignment}
\keyword{optimize}
