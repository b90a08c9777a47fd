\name{combinations}
\alias{combinations}
\title{All Combinations of k Items from n, or from a Multiset}
\description{
  Lists every combination of \code{k} items drawn from the items
  \code{1, \dots, n} (or from the elements of a vector), without or with
  replacement, or of a multiset whose items may each appear a given number
  of times, one combination per column (or per row) of a matrix, in
  lexicographic order as \code{combn()} lists them or in this package's
  own order; or just the combinations at
  given positions of that listing.
}
\usage{
combinations(n, k, replace = FALSE, from = 1, to = count,
             index = NULL, items = NULL, freq = NULL, threads = 1,
             layout = c("columns", "rows"),
             order = c("lexicographic", "library"), constraint = NULL,
             compare = NULL, limit = NULL, tolerance = NULL, values = FALSE, ...)
}
\arguments{
  \item{n}{the number of items, a single non-negative whole number; or the
    items themselves, as \code{\link[utils]{combn}(x, m)} takes them: any
    vector that is not a single number (one of another length than 1, or of
    characters, logicals, a factor, dates, a table, ...), taken as
    \code{items}. It may be left out when \code{items} or \code{freq} is
    given.}
  \item{k}{the number of items in each combination: a single non-negative
    whole number.}
  \item{replace}{\code{FALSE} for combinations without replacement (the
    \code{k}-element subsets), \code{TRUE} for combinations with replacement
    (the \code{k}-element multisets, in which an item may occur more than
    once).}
  \item{from, to}{the positions of the first and the last column to return,
    whole numbers with \code{1 <= from <= to <= count}, where \code{count}
    is the number of columns of the whole listing
    (\code{\link{count_combinations}(n, k, replace)}). By default the whole
    listing.}
  \item{index}{\code{NULL}, or a numeric vector of positions (whole numbers
    from 1 to \code{count}, in any order, repeats allowed): the columns to
    return, in that order. Not together with \code{from} or \code{to}.}
  \item{items}{\code{NULL} for the items \code{1, \dots, n} (or those
    given as \code{n}), or an atomic vector whose elements are the items; a
    number \code{n} given with it must be its length. A one-way
    \code{\link{table}} stands for its names, each as often as its count:
    \code{items = table(x)} is \code{items = names(table(x))} with
    \code{freq = table(x)}.}
  \item{freq}{\code{NULL}, or the combinations of a multiset: a numeric
    vector of length \code{n} (or a one-way table) of whole numbers from 0
    to \code{.Machine$integer.max}, how many times each item may appear in
    a column. \code{n} may then be left out. Not together with
    \code{replace}.}
  \item{threads}{the number of threads that write the result: a single
    positive whole number. More threads than there are blocks of work are
    not started.}
  \item{layout}{\code{"columns"} (the default) for one combination per
    column of the result, \code{"rows"} for one per row, as the peers
    (gtools, arrangements, RcppAlgos) give them. Rows are written as such,
    not transposed from a copy.}
  \item{order}{\code{"lexicographic"} (the default) for the peers'
    order, that of \code{combn()}, or \code{"library"} for this package's
    own order, described below. Positions (\code{from}, \code{to}, \code{index}) count in the
    order asked for; the number of combinations is the same in both.}
  \item{constraint, compare, limit, tolerance, values}{a constraint on each
    column's items: \code{NULL} (the default) for none, or \code{"sum"},
    \code{"prod"}, \code{"mean"}, \code{"min"} or \code{"max"}, with a
    comparison and its limit (or a range), a tolerance for \code{"=="} and
    whether the values come back; see \link{constraints}.}
  \item{\dots}{not used: any other argument is an error of class
    \code{quorvel_unknown_argument}.}
}
\details{
  Each column holds one combination with its items in ascending order from
  the first row down. By default the columns come in lexicographic order,
  that of \code{\link[utils]{combn}} and the peers: ascending when
  compared first by their first item, then by the second, and so on, from
  \code{1, \dots, k} to \code{n - k + 1, \dots, n} (with replacement,
  from \code{1} in every row to \code{n} in every row). So
  \code{combinations(n, k)} is \code{combn(n, k)}.

  With \code{order = "library"} they come in this package's own order,
  that of its \code{.C} kernels: decreasing colexicographic order.
  Comparing two columns first by their last row, then by the row above it,
  and so on, every column is smaller than the one before. The first column
  is therefore the largest combination (\code{n - k + 1, \dots, n}
  without replacement, \code{n} in every row with replacement) and the
  last the smallest (\code{1, \dots, k}, or \code{1} in every row). The
  lexicographic listing is that one read with every item \code{i} as
  \code{n + 1 - i} and the rows reversed, so both are written at the same
  speed.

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

  Columns are numbered \code{1, \dots, count} in the order asked for.
  \code{from}, \code{to} and \code{index} pick columns by number without
  going through the ones before them, so a slice of a listing far too large
  to hold is quick to get (\code{\link{sample_combinations}()} draws
  columns at random positions, \code{\link{rank_combinations}()} gives the
  positions of given columns). Positions are doubles, so they go up to
  \eqn{2^{53}}, the largest whole number whose neighbours a double holds
  exactly; a listing of \eqn{2^{62}} or more columns cannot be numbered.

  With items (a vector \code{n}, or \code{items}), the result holds the
  items at those positions, a matrix of the type of \code{items}; a factor gives its
  labels (a character matrix), and other attributes, classes included, are
  dropped.

  With \code{freq}, the combinations are those of a multiset: item
  \code{i} appears at most \code{freq[i]} times in a column (the distinct
  hands of a deck with repeated ranks, for instance). They come in the
  same order as the other combinations, in either \code{order}, so
  \code{freq = rep(1, n)} gives exactly \code{combinations(n, k)} and
  frequencies of \code{k} or more give exactly
  \code{combinations(n, k, replace = TRUE)}. Their number is
  counted exactly over the frequencies (\code{\link{count_combinations}()}),
  and slices, positions and threads work as for the other listings.
  Frequencies of 0 are allowed, but not all of them when \code{k > 0}.

  With \code{threads > 1} the columns are written in blocks by that many
  threads at once; the result is the same.

  The size of the result is computed exactly before anything is allocated.
  A result R cannot hold is refused: more than \code{.Machine$integer.max}
  rows or columns, or more than \eqn{2^{52}} elements. Items past
  \code{.Machine$integer.max} are refused where the result would hold one;
  a result with no rows or no columns is given for any \code{n}, as its
  count is. Results of more than
  \eqn{2^{31} - 1} elements are long vectors. A long call can be
  interrupted.
}
\value{
  A matrix with \code{k} rows and one column per combination (with
  \code{layout = "rows"}, its transpose: one row per combination): an
  integer matrix of the items \code{1, \dots, n}, or a matrix of the
  items given.
}
\section{Errors}{
  An \code{n} or \code{k} that is not a single non-negative whole number, a
  \code{replace} that is not a single \code{TRUE} or \code{FALSE}, positions
  outside \code{1, \dots, count}, \code{from > to}, fractional or missing
  positions, \code{index} together with \code{from} or \code{to}, a
  \code{threads} that is not a positive whole number, a \code{layout} or
  \code{order} that is none of its choices, \code{items} that are not an
  atomic vector of length \code{n} (or a one-way table; or given both as
  \code{n} and \code{items}), a \code{freq} that is not \code{n} whole
  numbers from 0 to \code{.Machine$integer.max} or lets no item appear, or
  \code{freq} together with \code{replace} or with a table as
  \code{items} raise a condition of class
  \code{c("quorvel_invalid_argument", "quorvel_error", "error")}. A result
  too large to be held, or positions in a listing too large to be numbered,
  raise one of class \code{c("quorvel_too_large", "quorvel_error",
  "error")}, before any memory is taken for the result. A missing \code{k},
  or \code{n} missing without \code{items}, raises one of class
  \code{"quorvel_missing_argument"}. Every condition also has class
  \code{"quorvel_error"}, and its call (\code{conditionCall()}) is the call
  as it was written.
}
\seealso{
  \code{\link{count_combinations}} for the number of columns;
  \code{\link{sample_combinations}} and \code{\link{rank_combinations}} for random
  columns and the positions of given ones;
  \code{\link{permutations}} for ordered selections;
  \code{\link[utils]{combn}} and \code{\link{choose}}.
}
\examples{
# The subsets of six of 1:20 that sum to exactly 60 (see ?constraints).
sixes <- combinations(20, 6, order = "lexicographic", constraint = "sum",
                      compare = "==", limit = 60)
ncol(sixes)

combinations(4, 2)
combinations(4, 2, replace = TRUE)
ncol(combinations(10, 3)) == choose(10, 3)

# combn()'s order, and the peers' layout of one combination per row
identical(combinations(5, 3), utils::combn(5, 3))
combinations(5, 3, layout = "rows")

# The library's own order: the same subsets, the largest first
combinations(4, 2, order = "library")

# Items of any vector, as combn() takes them
combinations(c("ant", "bee", "cat"), 2)
combinations(k = 2, items = c("ant", "bee", "cat"))

# A slice, and columns at given positions, of a listing too large to hold
count_combinations(50, 25)
combinations(50, 25, from = 1, to = 3)
set.seed(1)
combinations(50, 25, index = sample(count_combinations(50, 25), 2))

# Edge cases
dim(combinations(3, 0))     # one empty combination
dim(combinations(2, 3))     # none without replacement
combinations(2, 3, replace = TRUE)

# A multiset: each item at most as often as its frequency
combinations(k = 3, freq = c(2, 1, 3))
combinations(4, 2, freq = rep(1, 4))          # = combinations(4, 2)

# A table of counts as the items: the distinct hands of 3 cards
cards <- table(c("ace", "ace", "king", "queen", "queen", "queen"))
cards
combinations(k = 3, items = cards)

# Refused before anything is allocated
tryCatch(combinations(100, 50), quorvel_too_large = conditionMessage)
}
\concept{enumeration}
\keyword{math}
