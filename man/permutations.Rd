\name{permutations}
\alias{permutations}
\title{All Ordered Selections of k Items from n}
\description{
  Lists every sequence of \code{k} items drawn from the items
  \code{1, \dots, n}, of distinct items or with repetition allowed, one
  sequence per column of an integer matrix.
}
\usage{
permutations(n, k = n, replace = FALSE)
}
\arguments{
  \item{n}{the number of items: a single non-negative whole number.}
  \item{k}{the length of each sequence: a single non-negative whole number;
    by default \code{n}, giving all permutations of the \code{n} items.}
  \item{replace}{\code{FALSE} for sequences of distinct items, \code{TRUE}
    for sequences in which an item may occur more than once.}
}
\details{
  The first row of a column holds the first item of its sequence.

  With replacement there are \code{n^k} columns, in the order of a count
  down: read with the first row as the least significant digit, column
  \code{j} holds the \code{n}-ary digits (plus one) of \code{n^k - j}, from
  \code{n} in every row down to \code{1} in every row.

  Without replacement there are \code{n! / (n - k)!} columns when
  \code{k <= n}. They are built by exchanging items: the first row runs
  through \code{1, \dots, n} in ascending order, each item heading a block of
  \code{(n - 1)! / (n - k)!} consecutive columns, and within a block the
  order is that of the exchanges, not lexicographic. For \code{n = 3} the
  columns are (1,2,3) (1,3,2) (2,1,3) (2,3,1) (3,2,1) (3,1,2).

  The edge cases follow from the counts:
  \itemize{
    \item \code{k = 0} gives a matrix of 0 rows and 1 column: the one empty
      sequence (also for \code{n = 0}).
    \item Without replacement, \code{k > n} gives a matrix of \code{k} rows
      and 0 columns; it is not an error.
    \item \code{n = 0} with \code{k >= 1} gives 0 columns.
  }

  The count is computed exactly before anything is allocated. A result with
  more than \code{.Machine$integer.max} (\eqn{2^{31} - 1}) elements, the
  most that can pass to compiled code through \code{\link{.C}}, is refused.
}
\value{
  An integer matrix with \code{k} rows and one column per sequence.
}
\section{Errors}{
  An \code{n} or \code{k} that is not a single non-negative whole number, or
  a \code{replace} that is not a single \code{TRUE} or \code{FALSE}, raises
  a condition of class
  \code{c("quorvel_invalid_argument", "quorvel_error", "error")}. A result
  too large to be built raises one of class
  \code{c("quorvel_too_large", "quorvel_error", "error")}, before any
  memory is taken for it.
}
\seealso{
  \code{\link{combinations}} for unordered selections;
  \code{\link{expand.grid}}.
}
\examples{
permutations(3)
permutations(4, 2)
permutations(3, 2, replace = TRUE)
ncol(permutations(6, 3)) == factorial(6) / factorial(3)

# Edge cases
dim(permutations(3, 0))     # one empty sequence
dim(permutations(2, 3))     # none without replacement
permutations(2, 3, replace = TRUE)

# Refused before anything is allocated
tryCatch(permutations(20), quorvel_too_large = conditionMessage)
}
\keyword{math}
