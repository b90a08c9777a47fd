\name{quorvel_assignment}
\alias{quorvel_assignment}
\alias{print.quorvel_assignment}
\alias{format.quorvel_assignment}
\alias{as.data.frame.quorvel_assignment}
\alias{Ops.quorvel_assignment}
\title{Assignments and What They Cost}
\description{
  \code{\link{solve_assignment}} and \code{\link{munkres}} return an
  assignment: the column of each row together with the total cost, which
  prints as its pairs and converts to a data frame of pairs;
  \code{\link{best_assignments}} returns several at once.
}
\usage{
\method{print}{quorvel_assignment}(x, \dots)
\method{format}{quorvel_assignment}(x, width = getOption("width"), max_pairs = 50L,
       max_solutions = 10L, max_lines = 25L, \dots)
\method{as.data.frame}{quorvel_assignment}(x, row.names = NULL, optional = FALSE, \dots)
}
\arguments{
  \item{x}{an assignment.}
  \item{width}{the width of the lines.}
  \item{max_pairs}{how many pairs of each assignment to show; the rest are
    counted.}
  \item{max_solutions, max_lines}{for several assignments, how many to
    show at most, and in how many lines at most (the first is always
    shown); the rest are counted.}
  \item{row.names}{\code{NULL} or row names for the data frame.}
  \item{optional}{not used.}
  \item{\dots}{passed on to \code{format()} by \code{print()}; otherwise not
    used.}
}
\details{
  An assignment is an integer vector with one element per row of the cost
  matrix: the (1-based) column assigned to that row, or \code{NA} for a row
  left unassigned. It is named by the cost matrix's row names. Several
  assignments of matrices of the same dimensions (a batch) come as an
  integer matrix with one column per assignment. Its attributes are
  \describe{
    \item{\code{cost}}{the total cost of each assignment: the sum of its
      pair costs, added in long double precision as \code{sum()} does, so
      that it equals \code{sum(attr(x, "pair_cost"), na.rm = TRUE)} (for
      several, \code{colSums(attr(x, "pair_cost"), na.rm = TRUE)}). It is
      the cost matrix's own numbers, also when they were maximised.}
    \item{\code{pair_cost}}{what each row pays: the cost of its pair,
      \code{NA} for a row without one, or the price \eqn{c} of staying
      unassigned when \code{\link{solve_assignment}(unmatched = c)} set one
      (so the total counts \eqn{c} for that row).}
    \item{\code{col_names}}{the column names of the cost matrix, if it had
      any.}
  }
  Indexing (\code{x[i]}) and arithmetic or comparisons (\code{x + 1},
  \code{x == 2}) give plain integers, as they would on the bare vector;
  \code{as.integer(x)} drops everything but the columns.

  \code{print()} shows an assignment as \code{row => column} pairs, by
  name where the cost matrix has names, then its total and the number of
  rows left unassigned. Several assignments (a batch, or the k best) print
  as a line that counts them and gives the range of their totals, then the
  first of them, at most a screenful, then how many more there are; only
  those shown are formatted, so printing takes no longer for a million
  solutions than for ten. No assignment at all prints as that one line,
  \code{"0 assignments of 3 rows"}. \code{as.data.frame()} gives one line per row, with
  columns \code{row}, \code{col} (\code{NA} for a row left unassigned) and
  \code{cost}, and for several assignments a first column
  \code{solution} that numbers them, also when there are none.
}
\value{
  \code{print()} returns \code{x} invisibly; \code{format()} a character
  vector of lines; \code{as.data.frame()} a data frame.
}
\seealso{\code{\link{solve_assignment}}, \code{\link{munkres}},
  \code{\link{best_assignments}}}
\examples{
cost <- rbind(ann = c(north = 4, south = 1), bob = c(2, 5), cid = c(3, 3))
a <- solve_assignment(cost)
a
as.data.frame(a)
attr(a, "cost")
a[["bob"]]

# Many at once: a header, the first few and a count
set.seed(1)
batch <- solve_assignment(replicate(500, matrix(runif(9), 3), simplify = FALSE))
batch
best_assignments(cost, 0)
}
\concept{assignment}
\keyword{optimize}
