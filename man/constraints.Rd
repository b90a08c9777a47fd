\name{constraints}
\alias{constraints}
\title{Listings under a constraint}
\description{
  \code{\link{combinations}}, \code{\link{permutations}}, their counts and
  their chunked apply take a constraint on each column's items: only the
  columns whose sum, product, mean, minimum or maximum passes a comparison
  (or lies in a range) are listed, in the order of the whole listing with
  the failing columns left out.
}
\arguments{
  \item{constraint}{\code{NULL} for none, or the function of a column's
    items: \code{"sum"}, \code{"prod"}, \code{"mean"}, \code{"min"} or
    \code{"max"}.  The items must be numbers (\code{1, \dots, n} when none
    are given).  A column's value is the one R gives it: sums, products and
    means are accumulated in long double, as \code{sum()}, \code{prod()} and
    \code{colMeans()} do.}
  \item{compare}{one comparison, \code{"<"}, \code{"<="}, \code{">"},
    \code{">="} or \code{"=="}, or a range: one of \code{">"}, \code{">="}
    and one of \code{"<"}, \code{"<="}, in either order.}
  \item{limit}{one finite number for each comparison; a range's lower limit
    must not be above its upper one.}
  \item{tolerance}{for \code{"=="}: a column passes when its value is within
    \code{tolerance} of \code{limit}.  By default 0 when the items and the
    limit are whole numbers, else \code{sqrt(.Machine$double.eps)} times the
    limit's size (at least 1).}
  \item{values}{\code{TRUE} to have each listed column's value returned as
    the attribute \code{"values"} of the result.}
}
\details{
  The columns are found by a depth-first search that never lists a failing
  column: a partial column whose best possible completion already fails is
  skipped with all its completions, so the time follows the number of
  columns listed, not the size of the whole listing.  With items in
  ascending order the bounds grow with each row's item, so the search also
  stops a row at its first item that is too large, finds the first that is
  not too small by bisection, and counts the last row's passing items
  without visiting them; \code{"=="} on a sum is then a partition search.
  Unsorted items are searched in their own order with the same bounds, each
  item tried.  A product of items some of which are negative has no such
  bounds: its columns are filtered in compiled code, each one visited.

  Results do not depend on \code{threads}: the search is cut into the
  prefixes of its first rows, each prefix's columns are counted, and each
  writes its own at its place.  Memory is the result, at most \eqn{2^{16}}
  prefixes with their counts, and a few values per row and thread.

  The count functions count the passing columns without listing them.  A
  slice \code{from}, \code{to} of a constrained listing is found by counting
  the columns before it; \code{index} is not taken.  In the chunked apply
  each chunk is such a slice, listed where it runs.  Permutations of
  distinct items under a constraint are listed in lexicographic order only.
}
\value{
  As the listing without a constraint, with only the passing columns, and
  with \code{values = TRUE} their values as attribute \code{"values"}.
}
\section{Errors}{
  A constraint that is not one of the five functions, a comparison that is
  not one of the five or not a lower and an upper one, limits that are not
  one finite number per comparison or whose range is empty, a negative
  tolerance, or items that are not numbers: class
  \code{quorvel_invalid_constraint} (and \code{quorvel_invalid_argument}).
}
\seealso{\code{\link{combinations}}, \code{\link{partitions}}}
\examples{
# Subset sum: the 6 of 1:30 that add up to exactly 100.
s <- combinations(30, 6, order = "lexicographic", constraint = "sum",
                  compare = "==", limit = 100)
ncol(s)
count_combinations(30, 6, constraint = "sum", compare = "==", limit = 100)

# A budget: three of these prices between 10 and 12, with their totals.
prices <- c(2.5, 3.2, 4.1, 4.8, 5.5, 6.3)
combinations(prices, 3, order = "lexicographic", constraint = "sum",
             compare = c(">=", "<="), limit = c(10, 12), values = TRUE)

# Two dice whose product is at least 20.
permutations(6, 2, replace = TRUE, order = "lexicographic",
             constraint = "prod", compare = ">=", limit = 20)
}
\concept{enumeration}
