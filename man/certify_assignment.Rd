\name{certify_assignment}
\alias{certify_assignment}
\alias{reduced_costs}
\title{Prove an Assignment Optimal from its Duals; Reduced Costs}
\description{
  \code{certify_assignment()} checks that an assignment and the
  potentials (duals) that come with it prove it optimal for a cost
  matrix: the assignment is feasible, every reduced cost is non-negative,
  the assigned pairs' are zero and the potentials keep their bounds, so
  the assignment's total equals the dual bound and no assignment costs
  less. It reads only the costs, the assignment and the potentials, never
  the solver. \code{reduced_costs()} gives the reduced cost
  \eqn{c_{ij} - u_i - v_j}{c[i, j] - u[i] - v[j]} of every allowed pair:
  how much that pair's cost must fall before it can enter an optimal
  assignment.
}
\usage{
certify_assignment(cost, assignment, duals = attr(assignment, "duals"),
                   maximum = FALSE, unmatched = NULL, tolerance = NULL, ...)
reduced_costs(cost, duals, ...)
}
\arguments{
  \item{cost}{the cost matrix the assignment was made for: a numeric
    matrix (\code{Inf} forbids a pair, \code{-Inf} with \code{maximum =
    TRUE}), or a matrix of the \pkg{Matrix} package, whose stored entries
    are the allowed pairs.}
  \item{assignment}{the column of each row (\code{NA} for none): an
    assignment from \code{\link{solve_assignment}}, or a plain integer
    vector.}
  \item{duals}{a list of the row potentials \code{u} and the column
    potentials \code{v}, as \code{solve_assignment(duals = TRUE)} attaches
    them; or, for \code{reduced_costs()}, that result itself.}
  \item{maximum, unmatched}{as given to \code{\link{solve_assignment}}:
    they decide which bounds the potentials must keep.}
  \item{tolerance}{\code{NULL}, or how far the conditions may be violated.
    By default 0, an exact check, when every cost, potential and
    \code{unmatched} is a whole number below \eqn{2^{51}}{2^51};
    otherwise \eqn{64 (n + m + 1)} units in the last place of the largest
    magnitude among them (at least 1), the rounding the solver's sums may
    carry.}
  \item{\dots}{not used: any other argument is an error of class
    \code{quorvel_unknown_argument}.}
}
\details{
  For a minimum the conditions are those of linear programming duality:
  \eqn{c_{ij} - u_i - v_j \ge 0}{c[i, j] - u[i] - v[j] >= 0} on every
  allowed pair with equality on the assigned ones; a side whose members may
  stay unused has its potentials bounded (columns of a wide matrix by 0,
  rows of a tall one by 0, rows by \code{unmatched} when it is given),
  with equality on those left unused; a side that must be used entirely
  has no bound and must be. With \code{maximum = TRUE} every inequality is
  reversed. The exact statement for each shape is under \sQuote{Duals} in
  \code{\link{solve_assignment}}.
}
\value{
  \code{certify_assignment()}: \code{TRUE} when the potentials prove the
  assignment optimal, else \code{FALSE}, with attributes
  \code{"violation"} (the largest violation of any condition, 0 when none,
  \code{Inf} for an infeasible assignment), \code{"tolerance"} (the one
  used) and, for \code{FALSE}, \code{"reason"}: the first condition that
  fails.

  \code{reduced_costs()}: a matrix of the reduced costs, with the
  dimensions and names of \code{cost} (a forbidden pair keeps its
  infinity); for a sparse \code{cost}, a \code{"dgCMatrix"} holding the
  reduced costs of its stored pairs.
}
\section{Errors}{
  Invalid costs raise a condition of class \code{"quorvel_invalid_cost"};
  potentials that do not fit the matrix and an assignment that is not one
  one of class \code{"quorvel_invalid_argument"}; an invalid
  \code{tolerance} one of class \code{"quorvel_invalid_tolerance"}. Every condition also has class
  \code{"quorvel_error"}.
}
\seealso{\code{\link{solve_assignment}}, whose \code{duals = TRUE} gives
  the potentials.}
\examples{
cost <- matrix(c(4, 2, 3,
                 1, 0, 2,
                 3, 5, 2), nrow = 3)
a <- solve_assignment(cost, duals = TRUE)
certify_assignment(cost, a)              # TRUE, checked exactly

# Pair 1 => 3 would need its cost to fall by this much to be worth taking
reduced_costs(cost, a)[1, 3]

# Another assignment does not pass with these potentials
certify_assignment(cost, c(1L, 2L, 3L), attr(a, "duals"))
}
\concept{assignment}
\keyword{optimize}
