\name{solve_transport}
\alias{solve_transport}
\alias{print.quorvel_transport}
\alias{format.quorvel_transport}
\alias{as.data.frame.quorvel_transport}
\alias{as.matrix.quorvel_transport}
\title{Optimal Transport: the Least-Cost Plan between Supplies and Demands}
\description{
  Moves the mass that each row supplies to the columns that demand it, so
  that the total cost (mass times the cost of its pair, summed) is as small,
  or with \code{maximum = TRUE} as large, as possible: the transportation
  problem, also known as the earth mover's problem. Pairs with an infinite
  cost are forbidden; a sparse matrix of the \pkg{Matrix} package allows
  only the pairs it stores. Unequal totals are refused unless
  \code{partial = TRUE} asks to move the smaller one. Many problems are
  solved at once on several threads.
}
\usage{
solve_transport(cost, supply, demand, maximum = FALSE, partial = FALSE,
                duals = FALSE, threads = 1, ...)

\method{print}{quorvel_transport}(x, ...)
\method{format}{quorvel_transport}(x, max_flows = 20L, ...)
\method{as.data.frame}{quorvel_transport}(x, row.names = NULL, optional = FALSE, ...)
\method{as.matrix}{quorvel_transport}(x, ...)
}
\arguments{
  \item{cost}{the cost of moving a unit of mass from each row to each
    column: a numeric (double, integer or logical) matrix, a
    \code{"dist"} object (the square matrix of its distances), or a sparse
    matrix of the \pkg{Matrix} package. \code{Inf} marks a forbidden pair
    (\code{-Inf} when \code{maximum = TRUE}); costs must not be \code{NA}
    or \code{NaN}. Or a list of such matrices, a batch.}
  \item{supply}{the mass each row gives: one finite, non-negative number
    per row. For a batch, a list of one vector per problem, or a single
    vector for all of them.}
  \item{demand}{the mass each column takes, likewise per column.}
  \item{maximum}{\code{TRUE} to maximise the total instead.}
  \item{partial}{\code{FALSE}: the totals of \code{supply} and
    \code{demand} must be equal (exactly for whole numbers, to about eight
    significant digits otherwise), else the call fails with an error of
    class \code{quorvel_unbalanced}. \code{TRUE}: the smaller total is
    moved, and the rows (or columns) of the larger side keep what is left
    over, wherever that costs least.}
  \item{duals}{\code{TRUE} to attach the optimal dual values (see
    \sQuote{Value}).}
  \item{threads}{for a batch, how many threads solve its problems: a
    positive whole number, capped at the machine's cores (two under
    \command{R CMD check}).}
  \item{x}{a plan.}
  \item{max_flows}{how many flows \code{format()} and \code{print()} show.}
  \item{row.names, optional}{as for \code{\link{as.data.frame}}.}
  \item{\dots}{not used: any other argument to \code{solve_transport()} is
    an error of class \code{quorvel_unknown_argument}.}
}
\value{
  A plan, of class \code{"quorvel_transport"}: a list of the flows that
  move mass, \code{from} (row), \code{to} (column), \code{mass} and
  \code{cost} (the pair's unit cost), sorted by row and then column, at
  most \eqn{n + m - 1}{n + m - 1} of them for \eqn{n} rows and \eqn{m}
  columns. Its attributes: \code{total}, the total cost; \code{dims}; the
  row and column names of \code{cost}, if any (\code{row_names},
  \code{col_names}), which \code{as.data.frame()} uses for \code{from} and
  \code{to}; and with \code{duals = TRUE}, \code{duals}, a list of
  \code{u} (one per row) and \code{v} (one per column) with
  \eqn{u_i + v_j \le c_{ij}}{u[i] + v[j] <= cost[i, j]} for every allowed
  pair (\eqn{\ge}{>=} when maximising), equality on every pair that moves
  mass, and so \code{sum(u * supply) + sum(v * demand)} equal to the
  total: a proof that the plan is optimal, and each pair's reduced cost
  \eqn{c_{ij} - u_i - v_j}{cost[i, j] - u[i] - v[j]}, what its cost must
  fall by before it is worth using. They are shifted so that the largest
  \code{v} is 0; in a partial plan, so that a row (column) left with mass
  has a dual of 0 and every other at most 0 (at least 0 when
  maximising). \code{as.matrix()} gives the plan as a dense matrix of
  masses, zero where nothing moves. A batch gives a list of plans.
}
\details{
  \strong{Method.} The network simplex method, whose basis is a spanning
  tree of the rows and the columns, with the entering arc found by block
  search and the leaving arc chosen so that the tree stays strongly
  feasible, which rules out cycling. For a dense matrix it first works on
  a shortlist: the few cheapest columns of each row and rows of each
  column, from which a greedy plan (cheapest pair first) gives the first
  tree. Once the shortlisted pairs hold no improvement, one pass over the
  whole matrix adds the pairs that would improve the plan, and the simplex
  goes on; when a pass finds none the plan is optimal over all pairs. This
  touches each cost a few times, where a simplex over every pair scans
  them at every pivot. Square problems whose supplies and demands are all
  the same number are assignments, solved by \code{\link{solve_assignment}}
  (not when \code{duals = TRUE}).

  \strong{Precision.} Whole-number masses whose total is below
  \eqn{2^{53}}{2^53} give a plan of whole numbers, computed exactly. When
  every finite cost is a whole number and
  \eqn{8(n + m + 1)(W + 1) \le 2^{53}}{8 (n + m + 1)(W + 1) <= 2^53}
  for the largest magnitude \eqn{W} of the costs, every sum the solver
  forms is exact and the plan is exactly optimal. Other costs are compared
  with a tolerance of \eqn{(n + m + 1) W 2^{-44}}{(n + m + 1) W 2^-44},
  so the total is optimal to about that times the total mass; masses
  that are not whole numbers are moved to the precision of their doubles,
  as the other solvers do. Costs so wide that the sums could overflow are
  refused.

  \strong{Memory and time.} A dense matrix of doubles that is minimised
  is read where it lies; other dense costs are first copied as doubles.
  Beyond that the solver keeps the shortlist and the pairs it adds, a few
  per row and column, so that its memory is a small multiple of
  \eqn{n + m}{n + m} plus the matrix itself; a sparse matrix needs memory
  for its stored pairs only. On costs between random points in the plane
  with random whole masses a 1000 x 1000 problem takes a few hundredths
  of a second. Long calls stop on Ctrl-C.

  \strong{Sparse matrices.} A stored entry is an allowed pair at that
  cost (an explicitly stored zero too); an absent entry, or one stored as
  \code{Inf} (\code{-Inf} when maximising), is forbidden. Logical entries
  cost 0 and 1, a pattern's every stored pair 1. When the allowed pairs
  cannot move all the mass, the error (class \code{quorvel_infeasible})
  says how much cannot be moved.
}
\references{
  Ahuja, R. K., Magnanti, T. L. and Orlin, J. B. (1993). \emph{Network
  Flows: Theory, Algorithms, and Applications}. Prentice Hall.

  Cunningham, W. H. (1976). A network simplex method. \emph{Mathematical
  Programming} 11, 105--116. \doi{10.1007/BF01580379}

  Gottschlich, C. and Schuhmacher, D. (2014). The shortlist method for
  fast computation of the earth mover's distance and finding optimal
  solutions to transportation problems. \emph{PLoS ONE} 9(10), e110214.
  \doi{10.1371/journal.pone.0110214}

  Kovacs, P. (2015). Minimum-cost flow algorithms: an experimental
  evaluation. \emph{Optimization Methods and Software} 30(1), 94--127.
  \doi{10.1080/10556788.2014.895828}
}
\seealso{
  \code{\link{wasserstein_distance}} for the distance between samples;
  \code{\link{solve_assignment}} for one unit of mass at every row and
  column.
}
\examples{
# Three bakeries supply four shops; the cost is the distance in km.
km <- matrix(c(2, 9, 4,  7, 3, 6,  5, 8, 1,  6, 2, 7), nrow = 3,
             dimnames = list(c("north", "east", "west"),
                             c("shop1", "shop2", "shop3", "shop4")))
plan <- solve_transport(km, supply = c(30, 25, 45), demand = c(20, 30, 25, 25))
plan
attr(plan, "total")                 # km driven for the least
as.matrix(plan)                     # loaves from each bakery to each shop

# Two histograms over the same bins compared: the earth mover's distance.
bins <- 1:10
a <- dbinom(bins - 1, 9, 0.3)
b <- dbinom(bins - 1, 9, 0.6)
moved <- solve_transport(abs(outer(bins, bins, "-")), a / sum(a), b / sum(b))
attr(moved, "total")                # equals wasserstein_distance(bins, bins, 1, a, b)

# More supply than demand: the cheapest partial plan, and its duals.
p <- solve_transport(km, c(40, 40, 40), c(20, 30, 25, 25), partial = TRUE,
                     duals = TRUE)
attr(p, "duals")$u                  # 0 for a bakery with bread left over

# A forbidden route.
km["west", "shop3"] <- Inf
attr(solve_transport(km, c(30, 25, 45), c(20, 30, 25, 25)), "total")
}
\concept{transport}
\keyword{optimize}
