\name{munkres}
\alias{munkres}
\title{Optimal Assignment by the Munkres (Hungarian) Method}
\description{
  Assigns every row of a cost matrix to a column of its own so that the sum
  of the assigned costs is as small (or, with \code{maximum = TRUE}, as
  large) as possible, by the Munkres (Hungarian) method. Among several
  optimal assignments it always returns the same one for the same matrix,
  so results can be compared across runs, machines and versions. A batch
  of many problems is solved on several threads at once.
}
\usage{
munkres(cost, maximum = FALSE, threads = 1, ...)
}
\arguments{
  \item{cost}{a numeric (double, integer or logical) matrix of finite
    costs. Its largest and smallest values may differ by at most a quarter
    of the largest double (\code{.Machine$double.xmax / 4}). Or a batch of
    problems: a list of such matrices, or a 3-d array whose third index
    runs over the problems.}
  \item{maximum}{\code{TRUE} to maximise the total instead of minimising
    it (for every problem of a batch).}
  \item{threads}{for a batch, the number of threads that solve its
    problems, capped at the machine's cores (two under \command{R CMD
    check}). A single matrix is solved on one thread.}
  \item{\dots}{not used: any other argument is an error of class
    \code{quorvel_unknown_argument}.}
}
\details{
  A matrix with no more rows than columns is solved directly; one with more
  rows than columns is solved on its transpose, and the rows left without a
  column get \code{NA}. A matrix with no rows or no columns is allowed.
  Logical costs count as 0 and 1. A \code{"dist"} object is the square
  matrix of its distances, and a two-way \code{table} the matrix of its
  counts.

  Among several assignments of equal total cost the result is deterministic:
  the same matrix always gives the same assignment, whatever the machine,
  and a later version of the package gives the same one too.
  Maximisation solves the negated costs, so \code{munkres(cost, maximum =
  TRUE)} is always identical to \code{munkres(-cost)} and just as
  reproducible.

  \strong{Which solver to pick.} Use \code{munkres()} when the particular
  assignment matters, not only its total: to reproduce earlier results
  exactly, or when a report or a test must show the same pairs on every
  machine although the costs have ties. Otherwise use \code{\link{solve_assignment}}: it returns an
  assignment of the same, optimal, total, is many times faster from a few
  dozen rows on (at 1000 rows, 50 to 80 times on random costs and 3 times
  on small whole numbers), and also takes forbidden
  pairs (\code{Inf}), sparse matrices and rows that may stay unassigned.
  \code{munkres()} takes time that grows with about the cube of the size:
  a 1000 x 1000 matrix of random costs takes about half a second, a
  2000 x 2000 one several seconds.

  \strong{Duals.} \code{munkres()} returns no potentials: its step machine
  keeps only the reduced matrix, whose row and column offsets it does not
  record. Any optimal potentials prove every optimal assignment, so
  \code{\link{certify_assignment}(cost, munkres(cost),
  attr(solve_assignment(cost, duals = TRUE), "duals"))} proves
  \code{munkres()}'s choice, at the price of one fast solve.
}
\value{
  An assignment: an integer vector of class \code{"quorvel_assignment"}
  with one element per row of \code{cost}, the (1-based) column assigned to
  that row or \code{NA} for a row left unassigned, named by the row names of
  \code{cost}, with the total cost as its attribute \code{"cost"}; see
  \code{\link{quorvel_assignment}}. A batch gives one assignment per
  problem, each the one that problem gives alone, as
  \code{\link{solve_assignment}} describes: one assignment matrix with a
  column per problem when all have the same dimensions, otherwise a list.
}
\section{Errors}{
  Invalid costs raise a condition of class \code{c("quorvel_invalid_cost",
  "quorvel_error", "error")}, an invalid \code{maximum} one of class
  \code{"quorvel_invalid_argument"}. A data frame is refused: convert it
  with \code{as.matrix()} first. A missing \code{cost} raises one of class
  \code{"quorvel_missing_argument"}. Every condition also has class
  \code{"quorvel_error"}, and its call (\code{conditionCall()}) is the call
  as it was written. In a batch, the first problem that cannot be solved
  fails the call, named in the message and in the condition's field
  \code{problem}.
}
\references{
  Kuhn, H. W. (1955). The Hungarian method for the assignment problem.
  \emph{Naval Research Logistics Quarterly} \bold{2}, 83--97.
  \doi{10.1002/nav.3800020109}

  Munkres, J. (1957). Algorithms for the assignment and transportation
  problems. \emph{Journal of the Society for Industrial and Applied
  Mathematics} \bold{5}, 32--38. \doi{10.1137/0105003}
}
\seealso{\code{\link{solve_assignment}}, the faster solver;
  \code{\link{quorvel_assignment}} for what the result holds.}
\examples{
cost <- matrix(c(4, 2, 3,
                 1, 0, 2,
                 3, 5, 2), nrow = 3)
assigned <- munkres(cost)
assigned                 # its pairs and their total
attr(assigned, "cost")

# The largest total instead
munkres(cost, maximum = TRUE)

# More rows than columns: one row is left over
munkres(rbind(c(1, 9), c(9, 1), c(5, 5)))

# A batch of three problems as a 3-d array, a column per problem
munkres(array(c(cost, t(cost), 10 - cost), c(3, 3, 3)), threads = 2)
}
\concept{assignment}
\keyword{optimize}
