\name{count_combinations}
\alias{count_combinations}
\title{The Number of Combinations of k Items from n}
\description{
  The number of columns \code{\link{combinations}(n, k, replace)} lists:
  \code{choose(n, k)} without replacement, \code{choose(n + k - 1, k)} with
  replacement. Unlike \code{choose()}, a vector \code{n} of any length but
  1 is read as the items, as \code{combinations()} reads it:
  \code{count_combinations(1:5, 2)} is \code{choose(5, 2)}, 10, the
  number of pairs of those five items, not \code{choose(1:5, 2)}.
}
\usage{
count_combinations(n, k, replace = FALSE, items = NULL, freq = NULL,
                   exact = FALSE, constraint = NULL,
                   compare = NULL, limit = NULL, tolerance = NULL, threads = 1, ...)
}
\arguments{
  \item{n}{the number of items, a single non-negative whole number; or the
    items themselves, any vector that is not a single number, as for
    \code{\link{combinations}()}. It may be left out when \code{items} or
    \code{freq} is given.}
  \item{k}{the number of items in each combination: a single non-negative
    whole number.}
  \item{replace}{\code{FALSE} for combinations without replacement,
    \code{TRUE} for combinations with replacement.}
  \item{items}{\code{NULL}, or the items as an atomic vector, whose length
    is then the number of items.}
  \item{freq}{\code{NULL}, or the frequencies of a multiset, as for
    \code{\link{combinations}()}: \code{n} whole numbers (or a one-way table), how
    many times each item may appear. \code{n} may then be left out. Not
    together with \code{replace}.}
  \item{exact}{\code{FALSE} for the count as a double, \code{TRUE} for the
    exact count as a big integer of the \pkg{gmp} package (class
    \code{"bigz"}), which must then be installed.}
  \item{constraint, compare, limit, tolerance}{a constraint, as for the
    listing: the count is then that of the columns that pass, found by the
    same pruned search without listing them; see \link{constraints}.}
  \item{threads}{the threads that count a constrained listing.}
  \item{\dots}{not used: any other argument is an error of class
    \code{quorvel_unknown_argument}.}
}
\details{
  The count is worked out in exact integer arithmetic and rounded once, so
  it is exact whenever it is at most \eqn{2^{53}}, and beyond that it is the
  nearest double (ties to even), \code{Inf} past the largest double. For
  large arguments \code{\link{choose}} can be off by a few units in the last
  place; this count is not. \code{k > n} without replacement gives 0, and
  \code{k = 0} gives 1.

  With \code{freq} the count is that of the multiset's listing, worked out
  by a dynamic programme over the frequencies in the same exact integers
  and rounded once. Its scratch memory grows with \code{min(k, sum(freq) -
  k)}; a count that would need more than 256 MB of it is refused with an
  error of class \code{"quorvel_too_large"}.

  With \code{exact = TRUE} the count is the exact whole number, a
  \code{"bigz"} of \pkg{gmp}: without \code{freq} from \pkg{gmp}'s
  binomials and factorials, whatever its size up to \eqn{2^{22}} bits
  (about 1.26 million decimal digits), a larger one being refused as
  \pkg{gmp} would take seconds and more and cannot be interrupted; with
  \code{freq} from the same dynamic programme, whose exact integers hold
  every count below \eqn{2^{1025}} (past the largest double, about
  \eqn{2^{1024}}), within the same 256 MB.
}
\value{
  A single double, or with \code{exact = TRUE} a \code{"bigz"} of length 1.
}
\section{Errors}{
  An \code{n} or \code{k} that is not a single non-negative whole number, or
  a \code{replace} or \code{exact} that is not a single \code{TRUE} or
  \code{FALSE}, or a \code{freq} refused as by \code{\link{combinations}()},
  raises a condition of class
  \code{c("quorvel_invalid_argument", "quorvel_error", "error")}. A missing
  \code{n} (without \code{items}) or \code{k} raises one of class
  \code{"quorvel_missing_argument"}. With \code{exact = TRUE}, a count of
  more than \eqn{2^{22}} bits (with \code{freq}, of \eqn{2^{1025}} or more)
  raises one of class \code{"quorvel_too_large"}, and a machine without \pkg{gmp}
  one of class \code{c("quorvel_missing_package", "quorvel_error",
  "error")}. Every condition also has class
  \code{"quorvel_error"}, and its call (\code{conditionCall()}) is the call
  as it was written.
}
\seealso{
  \code{\link{combinations}}, \code{\link{count_permutations}},
  \code{\link{choose}}.
}
\examples{
count_combinations(10, 3)
count_combinations(10, 3, replace = TRUE)
count_combinations(30, 15)          # times 15 rows: past 2^31 - 1 elements
count_combinations(67, 33) - choose(67, 33)   # choose() is a few units off here
count_combinations(2000, 1000)      # past the largest double
count_combinations(k = 10, freq = rep(3, 20))   # at most 3 of each of 20 items
count_combinations(letters, 3)      # the items themselves
count_combinations(1:5, 2)          # 10: five items, unlike choose(1:5, 2)
if (requireNamespace("gmp", quietly = TRUE)) {
  count_combinations(100, 50, exact = TRUE)
  count_combinations(k = 40, freq = rep(2, 60), exact = TRUE)  # 84 bits, past a double
}
}
\concept{enumeration}
\keyword{math}
