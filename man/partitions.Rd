\name{partitions}
\alias{partitions}
\alias{compositions}
\alias{count_partitions}
\alias{count_compositions}
\alias{rank_partitions}
\alias{rank_compositions}
\alias{sample_partitions}
\alias{sample_compositions}
\alias{partitions_apply}
\alias{compositions_apply}
\title{Integer partitions and compositions}
\description{
  The partitions of \code{n} (the ways to write it as a sum of parts, in no
  order) and its compositions (sums of parts in a given order), listed
  whole or in part, counted, ranked, drawn at random, or worked through
  chunk by chunk, with the same faces as \code{\link{combinations}}.
}
\usage{
partitions(n, k = NULL, distinct = FALSE, parts = NULL, at_most = FALSE,
           from = 1, to = count, index = NULL, threads = 1,
           layout = c("columns", "rows"), ...)
compositions(n, k, weak = FALSE, parts = NULL, from = 1, to = count,
             index = NULL, threads = 1, layout = c("columns", "rows"), ...)
count_partitions(n, k = NULL, distinct = FALSE, parts = NULL,
                 at_most = FALSE, exact = FALSE, ...)
count_compositions(n, k, weak = FALSE, parts = NULL, exact = FALSE, ...)
rank_partitions(x, n, distinct = FALSE, parts = NULL, at_most = FALSE,
                layout = c("columns", "rows"), ...)
rank_compositions(x, n, weak = FALSE, parts = NULL,
                  layout = c("columns", "rows"), ...)
sample_partitions(n, size, k = NULL, distinct = FALSE, parts = NULL,
                  at_most = FALSE, threads = 1,
                  layout = c("columns", "rows"), resample = FALSE, ...)
sample_compositions(n, k, size, weak = FALSE, parts = NULL, threads = 1,
                    layout = c("columns", "rows"), resample = FALSE, ...)
partitions_apply(n, FUN, ..., k = NULL, distinct = FALSE, parts = NULL,
                 at_most = FALSE, layout = c("columns", "rows"),
                 chunk = NULL, FUN.VALUE = NULL, combine = NULL)
compositions_apply(n, k, FUN, ..., weak = FALSE, parts = NULL,
                   layout = c("columns", "rows"), chunk = NULL,
                   FUN.VALUE = NULL, combine = NULL)
}
\arguments{
  \item{n}{the number to split: a single non-negative whole number.}
  \item{k}{the number of parts, the rows of each column.  For partitions,
    \code{NULL} (the default) for any number of parts: as many rows as the
    most parts there can be, the unused ones 0.}
  \item{distinct}{\code{TRUE} for partitions into parts that all differ.}
  \item{parts}{\code{NULL} for parts of any size, or the sizes allowed:
    positive whole numbers (those above \code{n} are dropped).  A cap on
    the parts is \code{parts = 1:m}; dice are \code{parts = 1:6}.}
  \item{at_most}{\code{TRUE} for partitions into at most \code{k} parts,
    the column filled with leading zeros.}
  \item{weak}{\code{TRUE} for weak compositions, whose parts may be 0.}
  \item{from, to, index, threads, layout}{a slice or given positions of the
    listing, the threads that write it, and one column per column or per
    row of the result, as for \code{\link{combinations}}.}
  \item{exact}{\code{FALSE} for the count as a double, \code{TRUE} for a
    \pkg{gmp} big integer, exact however large.}
  \item{x}{columns of the listing (with \code{layout = "rows"}, rows), a
    matrix or one vector, whose positions are wanted.}
  \item{size}{how many columns to draw.}
  \item{resample}{\code{FALSE} (the default) for distinct columns, at most
    as many as the listing has; \code{TRUE} for independent draws, as
    \code{sample.int(count, size, replace = TRUE)}.}
  \item{FUN, \dots, chunk, FUN.VALUE, combine}{as for
    \code{\link{combinations_apply}}: \code{FUN} runs on each chunk of
    consecutive columns, on any \pkg{future} plan.  In the other functions
    \code{\dots} takes nothing: any argument there is an error of class
    \code{quorvel_unknown_argument}.}
}
\details{
  A partition is a column of parts in non-decreasing order, and the
  columns come in lexicographic order, as RcppAlgos lists them: the
  partitions of 6 into at most 3 parts are (0, 0, 6), (0, 1, 5), (0, 2, 4),
  (0, 3, 3), (1, 1, 4), (1, 2, 3), (2, 2, 2).  Zeros come first, so a
  column of \code{partitions(n)} is a partition into at most as many parts
  as it has rows; with \code{distinct} only the non-zero parts differ.  A
  composition is a column of parts in the order they are added, and the
  columns come in lexicographic order.

  Partitions with parts of any size and compositions have successors of
  their own: each column is written from the one before by a few changes
  at its end, and positions are found from tables of how many columns
  complete a prefix (\eqn{(k + 1)(n + 1)} counts, at most \eqn{2^{24}}),
  so slices, \code{index}, ranks, samples and the chunks of the apply start
  anywhere without walking what comes before.  Partitions with a set of
  \code{parts} are the combinations of those parts whose sum is \code{n},
  listed by the pruned search of \link{constraints}; their positions are
  found by counting.  Counts come from recurrences over at most a few rows
  of \eqn{n + 1} values, in long double for the double and in integers as
  wide as needed for \code{exact = TRUE}.
}
\value{
  The listings: an integer matrix of \code{k} rows, one column per
  partition or composition (with \code{layout = "rows"}, one row each);
  samples carry their positions as attribute \code{"positions"}.  The
  counts: a double, or a \pkg{gmp} \code{bigz}.  The ranks: the positions
  (doubles) of the columns of \code{x}.  The apply: as
  \code{\link{combinations_apply}}.
}
\section{Errors}{
  Arguments that are not whole numbers, flags or positions: class
  \code{quorvel_invalid_argument}; a column of \code{x} that is not in the
  listing: \code{quorvel_not_in_listing}; a listing whose tables or result
  would be too large, or a count that would take more than \eqn{2^{30}}
  steps of its recurrence: \code{quorvel_too_large}; \code{exact = TRUE} without
  \pkg{gmp}: \code{quorvel_missing_package}.
}
\seealso{\code{\link{constraints}}, \code{\link{combinations}}}
\examples{
# The 7 partitions of 5, and those of 8 into exactly 3 parts.
partitions(5)
partitions(8, 3)
count_partitions(100)                  # 190569292
count_partitions(100, distinct = TRUE) # 444793

# Three dice summing to 10: the compositions of 10 into 3 parts of 1:6.
dice <- compositions(10, 3, parts = 1:6)
ncol(dice)                             # 27 of the 216 throws
count_compositions(30, 10, parts = 1:6) / 6^10  # P(ten dice sum to 30)

# Positions both ways, and a draw.
rank_partitions(c(1, 2, 5), 8)
partitions(8, 3, index = 4)
set.seed(1)
sample_compositions(20, 4, size = 2, weak = TRUE)

# The sums of squares of the parts, chunk by chunk.
partitions_apply(30, function(b) max(colSums(b^2)), k = 4,
                 combine = max)

if (requireNamespace("gmp", quietly = TRUE)) {
  count_partitions(1000, exact = TRUE)
}
}
\concept{enumeration}
