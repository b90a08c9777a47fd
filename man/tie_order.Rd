\name{tie_order}
\alias{tie_order}
\title{Ascending Order with Near-Ties in Random Order}
\description{
  Returns the permutation that sorts \code{x} ascending, like
  \code{\link{order}}, except that every run of near-equal values comes
  back in random order instead of the order the sort left it in.
}
\usage{
tie_order(x, ...)
}
\arguments{
  \item{x}{a numeric (integer or double) or logical vector. \code{NA},
    \code{NaN} and infinite values are allowed; \code{FALSE} and
    \code{TRUE} sort as 0 and 1, as in \code{\link{order}}. A numeric
    matrix is taken as the vector of its elements. At most
    \code{.Machine$integer.max} elements.}
  \item{\dots}{not used: any other argument is an error of class
    \code{quorvel_unknown_argument}.}
}
\details{
  \code{x} is sorted ascending with missing values (\code{NA} and
  \code{NaN}) after all numbers. Two neighbours of the sorted vector are
  tied when the later one exceeds the earlier one by no more than the
  tolerance \code{0.00001 * min(x, na.rm = TRUE)}; equality counts as
  tied. A run is a maximal stretch of neighbours each tied with the one
  before it, so its outer members may differ by more than the tolerance,
  as in \code{c(1, 1.000008, 1.000016)}.

  The tolerance is relative to the smallest value, not to each value:
  \itemize{
    \item a positive minimum ties values that differ by at most that
      fraction of the minimum;
    \item a zero minimum (of either sign) ties only exactly equal values,
      and \code{-0} equals \code{0};
    \item a negative minimum, or a minimum of \code{-Inf}, ties no two
      numbers at all, not even equal ones;
    \item two equal infinities never tie.
  }

  Missing values: adjacent \code{NA}s always tie, whatever the tolerance;
  a \code{NaN} that is not \code{NA} ties with nothing, nor does an
  \code{NA} next to a number. When \code{x} holds no number at all, only
  adjacent \code{NA}s tie. The order among missing values otherwise is the
  one R's sort leaves.

  Randomness comes from R's random number stream: one uniform draw per
  member of each run, in ascending position order, and none when there is
  no tie (the stream is then left untouched). \code{\link{set.seed}}
  therefore reproduces a result.
}
\value{
  An integer vector of length \code{length(x)}: the (1-based) positions of
  \code{x} in ascending order, runs of near-ties in random order, missing
  values last. \code{x[tie_order(x)]} is ascending from run to run, with
  the values inside each run in random order.
}
\section{Errors}{
  An \code{x} that is neither numeric nor logical (for instance
  character, factor, complex, a date, a list or \code{NULL}), or that is
  longer than \code{.Machine$integer.max}, raises a condition of class
  \code{c("quorvel_invalid_x", "quorvel_error", "error")}. A missing
  \code{x} raises one of class \code{"quorvel_missing_argument"}. Every
  condition also has class \code{"quorvel_error"}, and its call
  (\code{conditionCall()}) is the call as it was written.
}
\seealso{\code{\link{order}}, \code{\link{sort}}}
\examples{
x <- c(3, 1, 2, 1, 2, 5)
set.seed(1)
tie_order(x)  # the two 1s and the two 2s each in random order

# The same seed gives the same order
set.seed(42); a <- tie_order(x)
set.seed(42); b <- tie_order(x)
identical(a, b)

# Near-ties: within 0.00001 * min(x) of the neighbour before
tie_order(c(100002.5, 100001, 100000))

# A negative minimum: no ties, the result is the plain ascending order
tie_order(c(2, -1, 2))

# Missing values come last; adjacent NAs are shuffled among themselves
tie_order(c(NA, 4, NA, NaN, 1))
}
\keyword{manip}
\keyword{distribution}
