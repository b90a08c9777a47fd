\name{combinations}
\alias{combinations}
\title{All Combinations of k Items from n}
\description{
  Lists every combination of \code{k} items drawn from the items
  \code{1, \dots, n}, without or with replacement, one combination per
  column of an integer matrix.
}
\usage{
combinations(n, k, replace = FALSE)
}
\arguments{
  \item{n}{the number of items: a single non-negative whole number.}
  \item{k}{the number of items in each combination: a single non-negative
    whole number.}
  \item{replace}{\code{FALSE} for combinations without replacement (the
    \code{k}-element subsets), \code{TRUE} for combinations with replacement
    (the \code{k}-element multisets, in which an item may occur more than
    once).}
}
\details{
  Each column holds one combination with its items in ascending order from
  the first row down. The columns come in decreasing colexicographic order:
  comparing two columns first by their last row, then by the row above it,
  and so on, every column is smaller than the one before. The first column is
  therefore the largest combination (\code{n - k + 1, \dots, n} without
  replacement, \code{n} in every row with replacement) and the last the
  smallest (\code{1, \dots, k}, or \code{1} in every row). This is not the
  order of \code{\link[utils]{combn}}, which lists the same combinations
  lexicographically.

  The number of columns is \code{choose(n, k)} without replacement and
  \code{choose(n + k - 1, k)} with replacement. The edge cases follow from
  these counts:
  \itemize{
    \item \code{k = 0} gives a matrix of 0 rows and 1 column: the one empty
      combination, as \code{combn(n, 0)} does.
    \item Without replacement, \code{k > n} gives a matrix of \code{k} rows
      and 0 columns; it is not an error.
    \item With replacement, \code{k} may exceed \code{n}; \code{n = 0} with
      \code{k >= 1} gives 0 columns.
  }

  The count is computed exactly before anything is allocated. A result with
  more than \code{.Machine$integer.max} (\eqn{2^{31} - 1}) elements, the
  most that can pass to compiled code through \code{\link{.C}}, is refused.
}
\value{
  An integer matrix with \code{k} rows and one column per combination.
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
  \code{\link{permutations}} for ordered selections;
  \code{\link[utils]{combn}} and \code{\link{choose}}.
}
\examples{
combinations(4, 2)
combinations(4, 2, replace = TRUE)
ncol(combinations(10, 3)) == choose(10, 3)

# The same subsets as combn(), in another order
all(sort(apply(combinations(5, 3), 2, paste, collapse = " ")) ==
    sort(apply(utils::combn(5, 3), 2, paste, collapse = " ")))

# Edge cases
dim(combinations(3, 0))     # one empty combination
dim(combinations(2, 3))     # none without replacement
combinations(2, 3, replace = TRUE)

# Refused before anything is allocated
tryCatch(combinations(100, 50), quorvel_too_large = conditionMessage)
}
\keyword{math}
