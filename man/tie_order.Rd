\name{tie_order}
\alias{tie_order}
\title{Ascending Order with Ties in Random Order}
\description{
  Returns the permutation that sorts \code{x} ascending (or descending),
  like \code{\link{order}}, except that every run of tied values comes back
  in random order instead of the order the sort left it in. Which values tie
  is set by \code{tolerance}: by default values within \code{1e-5} times
  the smallest value; with \code{tolerance = 0} exactly equal values only,
  as \code{\link{rank}(x, ties.method = "random")} breaks ties.
}
\usage{
tie_order(x, tolerance = NULL, decreasing = FALSE, ...)
}
\arguments{
  \item{x}{a numeric (integer or double), logical, \code{Date},
    \code{POSIXct} or \code{difftime} vector. \code{NA}, \code{NaN} and
    infinite values are allowed; \code{FALSE} and \code{TRUE} sort as 0 and
    1, as in \code{\link{order}}, and dates, date-times and durations by
    their numbers. A numeric matrix is taken as the vector of its elements.
    At most \code{.Machine$integer.max} elements.}
  \item{tolerance}{\code{NULL} (the default) for the relative rule below,
    or a single number \eqn{\ge 0}{>= 0} (\code{Inf} included): the absolute
    tolerance, in the units of the numbers of \code{x} (days for a
    \code{Date}, seconds for a \code{POSIXct}, the units of a
    \code{difftime}). For those classes it may also be a \code{difftime},
    which is converted to those units.}
  \item{decreasing}{\code{FALSE} (the default) for ascending order,
    \code{TRUE} for descending, as in \code{\link{order}}; missing values
    come last either way, and the same values tie (see
    \sQuote{Decreasing order}).}
  \item{\dots}{not used: any other argument is an error of class
    \code{quorvel_unknown_argument}.}
}
\details{
  \code{x} is sorted ascending with missing values (\code{NA} and
  \code{NaN}) after all numbers. Two neighbours of the sorted vector are
  tied when the later one exceeds the earlier one by no more than the
  tolerance; equality counts as tied. A run is a maximal stretch of
  neighbours each tied with the one before it, so its outer members may
  differ by more than the tolerance, as in \code{c(1, 1.000008, 1.000016)}.

  \strong{The two rules.}
  \describe{
    \item{\code{tolerance = NULL}, relative (the default)}{the tolerance is
      \code{0.00001 * min(x, na.rm = TRUE)}, relative to the smallest value,
      not to each value:
      \itemize{
        \item a positive minimum ties values that differ by at most that
          fraction of the minimum;
        \item a zero minimum (of either sign) ties only exactly equal
          values, and \code{-0} equals \code{0};
        \item a negative minimum, or a minimum of \code{-Inf}, ties no two
          numbers at all, not even equal ones: \code{tie_order(c(-1, -1, 5,
          5))} shuffles nothing;
        \item two equal infinities never tie.
      }
      For \code{Date} and \code{POSIXct} values, points in time whose zero
      is an arbitrary origin, the default is \code{tolerance = 0} instead, so
      that date-times hours apart are never taken for ties.}
    \item{\code{tolerance = t}, absolute}{neighbours tie when they differ
      by at most \code{t}, whatever their sign or size, and equal values
      always tie, infinities included. \code{tolerance = 0} ties exactly
      equal values only.}
  }

  \strong{Decreasing order.} With \code{decreasing = TRUE}, \code{x} is
  sorted descending, missing values still last, and the same neighbours
  tie as in the ascending order: the tolerance, the default rule's
  included, is read from the values of \code{x} as they are given
  (\code{0.00001 * min(x, na.rm = TRUE)} by default), never from their
  negatives. So \code{tie_order(x, decreasing = TRUE)} has the runs of
  \code{tie_order(x)} in the reverse order, each shuffled, while
  \code{tie_order(-x)}, whose smallest value is negative for a positive
  \code{x}, would break no tie at all. A negative minimum of \code{x}
  itself still ties nothing under the default rule, in either direction.

  \strong{Equal values that do not tie.} Like \code{order()}, except in
  one respect: equal values that do not tie (under the default rule when
  the minimum is negative, for instance) come in the order R's sort
  (\code{rsort_with_index}, which is not stable) leaves them, not in
  \code{order()}'s, which keeps them in the order of their positions. In
  \code{c(-1, 0, 2, 1, 1, 0, 0, 0, 0)} nothing ties, and the zeros come as
  positions 2, 7, 8, 9, 6: \code{tie_order()} gives
  \code{1 2 7 8 9 6 4 5 3} where \code{order()} gives
  \code{1 2 6 7 8 9 4 5 3}. Values that tie come in random order anyway.

  Missing values, under either rule: adjacent \code{NA}s always tie; a
  \code{NaN} that is not \code{NA} ties with nothing, nor does an \code{NA}
  next to a number. The order among missing values otherwise is the one R's
  sort leaves under the default rule, and the order they came in under a
  tolerance you give.

  Randomness comes from R's random number stream: one uniform draw per
  member of each run, in ascending position order of the sorted vector
  (ascending or descending), and none when there is no tie (the stream is
  then left untouched). \code{\link{set.seed}}
  therefore reproduces a result. Each run stands in the order of its
  members' draws. Under the default rule an ascending order's draws and result are
  those of the library's \code{.C} entry point \code{R_qv_tieorder}, which
  arranges equal values as R's own sort (\code{rsort_with_index}) leaves
  them before it draws. Under a tolerance you give nothing depends on R's
  sort: the values are sorted by a stable radix sort (equal values, and
  \code{-0} before \code{0}, in the order they came) and each run is then
  put in the order of its draws, as \code{order(x, runif(n))} orders ties,
  which is the fastest way (about half the time of that call on 10^7 values
  with 1000 distinct ones).

  A long call stops at a user interrupt (Ctrl-C) within a fraction of a
  second. Besides the result the work needs scratch of about 12 bytes per
  element for the sort (8 under a tolerance you give, for a double, integer
  or logical vector), and 12 bytes per member of the longest run (8 to 20
  under a tolerance you give).
}
\value{
  An integer vector of length \code{length(x)}: the (1-based) positions of
  \code{x} in ascending order, runs of ties in random order, missing values
  last. \code{x[tie_order(x)]} is ascending from run to run, with the
  values inside each run in random order.
}
\section{Errors}{
  An \code{x} of any other kind (for instance character, factor, complex,
  \code{POSIXlt}, a list or \code{NULL}), or that is longer than
  \code{.Machine$integer.max}, raises a condition of class
  \code{c("quorvel_invalid_x", "quorvel_error", "error")}; a bad
  \code{tolerance} one of class \code{"quorvel_invalid_tolerance"}. When
  there is no memory for the scratch the call stops with class
  \code{"quorvel_out_of_memory"}, holding nothing. A missing \code{x}
  raises one of class \code{"quorvel_missing_argument"}. Every condition
  also has class \code{"quorvel_error"}, and its call
  (\code{conditionCall()}) is the call as it was written.
}
\seealso{\code{\link{order}}, \code{\link{sort}},
  \code{\link{rank}(ties.method = "random")}}
\examples{
x <- c(3, 1, 2, 1, 2, 5)
set.seed(1)
tie_order(x)  # the two 1s and the two 2s each in random order

# The same seed gives the same order
set.seed(42); a <- tie_order(x)
set.seed(42); b <- tie_order(x)
identical(a, b)

# The default rule: within 0.00001 * min(x) of the neighbour before
tie_order(c(100002.5, 100001, 100000))  # 100000 and 100001 tie

# ... relative to the minimum, so a negative minimum ties nothing
tie_order(c(-1, -1, 5, 5))              # always 1 2 3 4
tie_order(c(-1, -1, 5, 5), tolerance = 0)  # exact ties shuffled

# Descending: the same ties, largest first; negating x would lose them
tie_order(c(100002.5, 100001, 100000), decreasing = TRUE)  # 1, then 2 and 3 in random order
tie_order(-c(100002.5, 100001, 100000))                    # always 1 2 3

# Equal values that do not tie come as R's sort leaves them, not as order()
x <- c(-1, 0, 2, 1, 1, 0, 0, 0, 0)
tie_order(x)   # 1 2 7 8 9 6 4 5 3
order(x)       # 1 2 6 7 8 9 4 5 3

# An absolute tolerance: neighbours at most 0.5 apart form one run
tie_order(c(10.75, 10, 10.5, 12), tolerance = 0.5)

# Date-times tie only when equal, or within a tolerance you give
at <- as.POSIXct("2024-03-01", tz = "UTC") + c(7200, 0, 3600, 0)
tie_order(at)
tie_order(at, tolerance = as.difftime(1, units = "hours"))

# Missing values come last; adjacent NAs are shuffled among themselves
tie_order(c(NA, 4, NA, NaN, 1))
}
\concept{ordering}
\keyword{manip}
\keyword{distribution}
