\name{count_permutations}
\alias{count_permutations}
\title{The Number of Ordered Selections of k Items from n}
\description{
  The number of columns \code{\link{permutations}(n, k, replace)} lists:
  \code{n! / (n - k)!} without replacement (0 when \code{k > n}),
  \code{n^k} with replacement.
}
\usage{
count_permutations(n, k = n, replace = FALSE, freq = NULL, ...)
}
\arguments{
  \item{n}{the number of items: a single non-negative whole number.}
  \item{k}{the length of each sequence: a single non-negative whole number;
    by default \code{n} (with \code{freq}, \code{sum(freq)}).}
  \item{replace}{\code{FALSE} for sequences of distinct items, \code{TRUE}
    for sequences in which an item may occur more than once.}
  \item{freq}{\code{NULL}, or the frequencies of a multiset, as for
    \code{\link{permutations}()}: \code{n} whole numbers (or a one-way table), how
    many times each item may appear. \code{n} may then be left out. Not
    together with \code{replace}.}
  \item{\dots}{not used: any other argument is an error of class
    \code{quorvel_unknown_argument}.}
}
\details{
  The count is worked out in exact integer arithmetic and rounded once, so
  it is exact whenever it is at most \eqn{2^{53}}, and beyond that it is the
  nearest double (ties to even), \code{Inf} past the largest double.
  \code{k = 0} gives 1, also for \code{n = 0}.

  With \code{freq} the count is that of the multiset's listing, worked out
  by a dynamic programme over the frequencies in the same exact integers
  and rounded once. Its scratch memory grows with \code{min(k, sum(freq) -
  k)}; a count that would need more than 256 MB of it is refused with an
  error of class \code{"quorvel_too_large"}.
}
\value{
  A single double.
}
\section{Errors}{
  An \code{n} or \code{k} that is not a single non-negative whole number, or
  a \code{replace} that is not a single \code{TRUE} or \code{FALSE}, or a
  \code{freq} refused as by \code{\link{permutations}()}, raises
  a condition of class \code{c("quorvel_invalid_argument", "quorvel_error",
  "error")}. A missing \code{n} raises one of class
  \code{"quorvel_missing_argument"}. Every condition also has class
  \code{"quorvel_error"}, and its call (\code{conditionCall()}) is the call
  as it was written.
}
\seealso{
  \code{\link{permutations}}, \code{\link{count_combinations}},
  \code{\link{factorial}}.
}
\examples{
count_permutations(5)
count_permutations(10, 3)
count_permutations(2, 10, replace = TRUE)
count_permutations(3, 34, replace = TRUE) - 3^34   # 3^34 is one unit off here
count_permutations(171)                            # past the largest double
count_permutations(freq = c(1, 4, 4, 2))           # the arrangements of MISSISSIPPI
}
\keyword{math}
