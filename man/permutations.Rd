\name{permutations}
\alias{permutations}
\title{All Ordered Selections of k Items from n}
\description{
  Lists every sequence of \code{k} items drawn from the items
  \code{1, \dots, n} (or from the elements of a vector), of distinct items
  or with repetition allowed, one sequence per column (or per row) of a
  matrix, in lexicographic order as the peers list them or in this
  package's own order; or just the
  sequences at given positions of that listing.
}
\usage{
permutations(n, k = n, replace = FALSE, from = 1, to = count,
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
  \item{k}{the length of each sequence: a single non-negative whole number;
    by default the number of items, giving all their permutations (with
    \code{freq}, \code{sum(freq)}: all arrangements of the multiset).}
  \item{replace}{\code{FALSE} for sequences of distinct items, \code{TRUE}
    for sequences in which an item may occur more than once.}
  \item{from, to}{the positions of the first and the last column to return,
    whole numbers with \code{1 <= from <= to <= count}, where \code{count}
    is the number of columns of the whole listing
    (\code{\link{count_permutations}(n, k, replace)}). By default the whole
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
  \item{freq}{\code{NULL}, or the permutations of a multiset: a numeric
    vector of length \code{n} (or a one-way table) of whole numbers from 0
    to \code{.Machine$integer.max}, how many times each item may appear in
    a column. \code{n} may then be left out. Not together with
    \code{replace}.}
  \item{threads}{the number of threads that write the result: a single
    positive whole number. More threads than there are blocks of work are
    not started.}
  \item{layout}{\code{"columns"} (the default) for one sequence per
    column of the result, \code{"rows"} for one per row, as the peers
    (gtools, arrangements, RcppAlgos) give them. Rows are written as such,
    not transposed from a copy.}
  \item{order}{\code{"lexicographic"} (the default) for the peers'
    order, that of arrangements and RcppAlgos, or \code{"library"} for
    this package's own order, described below. Positions (\code{from}, \code{to}, \code{index}) count in the
    order asked for; the number of sequences is the same in both.}
  \item{constraint, compare, limit, tolerance, values}{a constraint on each
    sequence's items, as for \code{\link{combinations}}; see
    \link{constraints}.}
  \item{\dots}{not used: any other argument is an error of class
    \code{quorvel_unknown_argument}.}
}
\details{
  The first row of a column holds the first item of its sequence. By
  default the sequences come in lexicographic order, as the peers list
  them: ascending when compared first by their first item, then by the
  second, and so on, from \code{1, 2, \dots} to \code{n, n - 1, \dots}.
  For \code{n = 3}: (1,2,3) (1,3,2) (2,1,3) (2,3,1) (3,1,2) (3,2,1).

  With \code{order = "library"} they come in this package's own order,
  that of its \code{.C} kernels. With replacement there are \code{n^k} columns, in the order of a count
  down: read with the first row as the least significant digit, column
  \code{j} holds the \code{n}-ary digits (plus one) of \code{n^k - j}, from
  \code{n} in every row down to \code{1} in every row.

  Without replacement there are \code{n! / (n - k)!} columns when
  \code{k <= n}. They are built by exchanging items: the first row runs
  through \code{1, \dots, n} in ascending order, each item heading a block of
  \code{(n - 1)! / (n - k)!} consecutive columns, and within a block the
  order is that of the exchanges, not lexicographic. For \code{n = 3} the
  columns are (1,2,3) (1,3,2) (2,1,3) (2,3,1) (3,2,1) (3,1,2). With
  replacement the lexicographic listing is the library's one read with
  every item \code{i} as \code{n + 1 - i} and the rows reversed: a count
  up with the first row the most significant digit.

  With \code{freq}, the sequences are those of a multiset: item \code{i}
  appears at most \code{freq[i]} times in a column, and by default every
  copy is placed (\code{k = sum(freq)}), giving the distinct arrangements
  of the multiset, such as those of the letters of MISSISSIPPI. They come
  in lexicographic order, the first row the most significant: the
  exchanges that order the listing without replacement have no form for
  repeated items, so these listings do not reduce to it, while their
  numbering, slices, positions and threads work as for the others. With
  \code{freq = rep(1, n)} they are the permutations without replacement in
  lexicographic order. Their number is counted exactly over the
  frequencies (\code{\link{count_permutations}()}). Frequencies of 0 are
  allowed, but not all of them when \code{k > 0}. Both orders list them
  alike.

  The edge cases follow from the counts:
  \itemize{
    \item \code{k = 0} gives a matrix of 0 rows and 1 column: the one empty
      sequence (also for \code{n = 0}).
    \item Without replacement, \code{k > n} gives a matrix of \code{k} rows
      and 0 columns; it is not an error.
    \item \code{n = 0} with \code{k >= 1} gives 0 columns.
  }

  Columns are numbered \code{1, \dots, count} in the order asked for.
  \code{from}, \code{to} and \code{index} pick columns by number without
  going through the ones before them, so a slice of a listing far too large
  to hold is quick to get (\code{\link{sample_permutations}()} draws
  columns at random positions, \code{\link{rank_permutations}()} gives the
  positions of given columns). Positions are doubles, so they go up to
  \eqn{2^{53}}, the largest whole number whose neighbours a double holds
  exactly; a listing of \eqn{2^{62}} or more columns cannot be numbered.

  With items (a vector \code{n}, or \code{items}), the result holds the
  items at those positions, a matrix of the type of \code{items}; a factor gives its
  labels (a character matrix), and other attributes, classes included, are
  dropped.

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
  A matrix with \code{k} rows and one column per sequence (with
  \code{layout = "rows"}, its transpose: one row per sequence): an integer
  matrix of the items \code{1, \dots, n}, or a matrix of the items given.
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
  "error")}, before any memory is taken for the result. \code{n} missing
  without \code{items} raises one of class
  \code{"quorvel_missing_argument"}. Every condition also has class
  \code{"quorvel_error"}, and its call (\code{conditionCall()}) is the call
  as it was written.
}
\seealso{
  \code{\link{count_permutations}} for the number of columns;
  \code{\link{sample_permutations}} and \code{\link{rank_permutations}} for random
  columns and the positions of given ones;
  \code{\link{combinations}} for unordered selections;
  \code{\link{expand.grid}}.
}
\examples{
permutations(3)
permutations(4, 2)
permutations(3, 2, replace = TRUE)
ncol(permutations(6, 3)) == factorial(6) / factorial(3)

# Items of any vector; k is their number unless given
permutations(c("x", "y", "z"))

# The peers' layout, and the library's own order
permutations(3, layout = "rows")
permutations(c("x", "y"), 3, replace = TRUE, layout = "rows")
permutations(3, order = "library")

# Columns by position, of a listing far too large to hold
permutations(20, from = 1, to = 2)
set.seed(1)
permutations(items = letters[1:12], index = sample(count_permutations(12), 3))

# The arrangements of a multiset, in lexicographic order
permutations(freq = c(2, 1, 1))

# The distinct arrangements of the letters of MISSISSIPPI: a table of
# counts as the items
letters_of <- table(strsplit("MISSISSIPPI", "")[[1]])
letters_of
words <- permutations(items = letters_of)
ncol(words)                 # 11! / (1! 4! 4! 2!) = 34650
apply(words[, c(1:3, 34650)], 2, paste, collapse = "")

# Edge cases
dim(permutations(3, 0))     # one empty sequence
dim(permutations(2, 3))     # none without replacement
permutations(2, 3, replace = TRUE)

# Refused before anything is allocated
tryCatch(permutations(20), quorvel_too_large = conditionMessage)
}
\concept{enumeration}
\keyword{math}
