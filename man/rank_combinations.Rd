\name{rank_combinations}
\alias{rank_combinations}
\alias{rank_permutations}
\title{Positions of Given Combinations and Permutations}
\description{
  The positions of given columns in the listing of
  \code{\link{combinations}()} or \code{\link{permutations}()}: the inverse
  of their \code{index} argument.
}
\usage{
rank_combinations(x, n, replace = FALSE, freq = NULL,
                  layout = c("columns", "rows"),
                  order = c("lexicographic", "library"), ...)
rank_permutations(x, n, replace = FALSE, freq = NULL,
                  layout = c("columns", "rows"),
                  order = c("lexicographic", "library"), ...)
}
\arguments{
  \item{x}{a numeric matrix with one combination (or sequence) per column
    (with \code{layout = "rows"}, per row), of the items
    \code{1, \dots, n}; or one numeric vector, a single combination. When
    \code{n} gives the items, \code{x} holds those items instead.}
  \item{n}{the number of items, a single non-negative whole number; or the
    items themselves, a vector of distinct items that is not a single
    number, as for \code{\link{combinations}()}.}
  \item{replace}{\code{FALSE} or \code{TRUE}, as for
    \code{\link{combinations}()} and \code{\link{permutations}()}.}
  \item{freq}{\code{NULL}, or the frequencies of a multiset, as for
    \code{combinations()} and \code{permutations()}; \code{n} may then be
    left out. Not together with \code{replace}.}
  \item{layout, order}{the layout of \code{x} and the order of the listing,
    as for \code{\link{combinations}()}: \code{layout = "rows"} reads one
    combination per row of \code{x}, and the positions are those of the
    listing in \code{order}.}
  \item{\dots}{not used: any other argument is an error of class
    \code{quorvel_unknown_argument}.}
}
\details{
  Element \code{j} of the result is the position of \code{x[, j]} in
  \code{combinations(n, nrow(x), replace, order = order)} (or
  \code{permutations()}), so that
  \code{combinations(n, k, index = rank_combinations(x, n))} gives
  \code{x} back, and so in each order and layout. Nothing is listed: each position costs a few operations
  per row, whatever the size of the listing.

  A combination without replacement must hold distinct items in
  ascending order, one with replacement items in non-decreasing order, as
  \code{combinations()} writes them; a sequence without replacement must
  hold distinct items. With \code{freq}, no item may appear more often
  than its frequency. Positions are exact up to \eqn{2^{53}}; beyond,
  they are the nearest double. A listing of \eqn{2^{62}} or more columns
  cannot be numbered.

  With no rows (\code{k = 0}) every column is the one empty selection, at
  position 1.
}
\value{
  A double vector with one position per column of \code{x} (with
  \code{layout = "rows"}, per row).
}
\section{Errors}{
  A column that belongs to no listing of that kind (an item outside
  \code{1, \dots, n}, a fraction or \code{NA}, items out of order in a
  combination, a repeat where none is allowed) raises a condition of class
  \code{c("quorvel_not_in_listing", "quorvel_invalid_argument",
  "quorvel_error", "error")} that names the first such column. An
  \code{x} that is not numeric, or a bad \code{n} or \code{replace},
  raises one of class \code{"quorvel_invalid_argument"}; a listing too
  large to be numbered, or items past \code{.Machine$integer.max}, one of
  class \code{"quorvel_too_large"}. Every condition's call is the call as
  it was written.
}
\seealso{
  \code{\link{combinations}} and \code{\link{permutations}}, whose
  \code{index} goes the other way; \code{\link{sample_combinations}}.
}
\examples{
x <- combinations(6, 3)
rank_combinations(x[, c(1, 5, 20)], 6)        # 1 5 20
rank_combinations(c(1, 2, 3), 6)              # the first combination: 1
rank_combinations(c(1, 2, 3), 6, order = "library")   # the last there: 20

# Far into a listing too large to hold
count_combinations(60, 10)
rank_combinations(c(3, 9, 14, 20, 22, 31, 40, 41, 52, 60), 60)
combinations(60, 10, index = 12345678901)
rank_combinations(combinations(60, 10, index = 12345678901), 60)

rank_permutations(permutations(4, 2), 4)
rank_permutations(c(3, 1, 2), 3)                       # 5
rank_permutations(c(3, 1, 2), 3, order = "library")    # 6
x <- combinations(letters[1:5], 2, layout = "rows")
rank_combinations(x[c(2, 9), ], letters[1:5], layout = "rows")   # 2 9
rank_permutations(c(2, 2, 1), 3, replace = TRUE)

# Words among the arrangements of MISSISSIPPI (I, M, P, S)
letters_of <- table(strsplit("MISSISSIPPI", "")[[1]])
word <- strsplit("MISSISSIPPI", "")[[1]]
rank_permutations(match(word, names(letters_of)), freq = letters_of)

# Not a combination: its items are not in ascending order
tryCatch(rank_combinations(c(3, 1), 5),
         quorvel_not_in_listing = conditionMessage)
}
\concept{enumeration}
\keyword{math}
