\name{greedy_match}
\alias{greedy_match}
\alias{print.quorvel_matching}
\alias{format.quorvel_matching}
\alias{as.data.frame.quorvel_matching}
\title{Greedy Matching of the Rows and Columns of a Table of Counts}
\description{
  Pairs the rows of a two-way contingency table with its columns, greedily:
  each pass takes the cell with the largest signed chi-square contribution
  in the part of the table that is still unpaired, pairs its row with its
  column and leaves both out of later passes. A table with \eqn{r} rows and
  \eqn{c} columns yields \eqn{\min(r, c)}{min(r, c)} pairs (fewer only
  where what is left holds nothing but zeros).
}
\usage{
greedy_match(tab, ...)

\method{print}{quorvel_matching}(x, ...)
\method{format}{quorvel_matching}(x, width = getOption("width"), max_pairs = 50L, ...)
\method{as.data.frame}{quorvel_matching}(x, row.names = NULL, optional = FALSE, ...)
}
\arguments{
  \item{tab}{a matrix (or two-way \code{\link{table}}) of non-negative whole
    numbers without \code{NA}, none above \code{.Machine$integer.max}.}
  \item{x}{a matching, as \code{greedy_match()} returns it.}
  \item{width}{the width of the lines to break the pairs into.}
  \item{max_pairs}{how many pairs to show before saying how many more
    there are.}
  \item{row.names}{\code{NULL} or the row names of the data frame.}
  \item{optional}{ignored; there for the generic.}
  \item{\dots}{for \code{greedy_match()}, not used: any other argument is an
    error of class \code{quorvel_unknown_argument}. Ignored by the methods.}
}
\details{
  In every pass the row and column totals are recomputed over the unpaired
  rows and columns only, and each cell is rated by
  \eqn{d |d| / E}{d * |d| / E}, where \eqn{d = O - E}{d = O - E} is the
  difference between its count \eqn{O} and its expected count \eqn{E}; a
  cell expected to hold nothing rates 0. With \eqn{m} the smaller of the
  numbers of rows and columns, \eqn{m - 1} passes pair all but one line of
  the shorter side.

  \strong{The last pair.} Then one row (or column) is left, with the
  columns (or rows) that no pass took. In a square table that is a single
  cell, and it forms the last pair by elimination, whatever its count. In
  a rectangular table the line is paired with its best remaining partner:
  within a single line every cell's expected count is its count, so all
  cells rate 0 and tie, and the rules for ties decide: the larger count
  wins, equal largest counts go to a lottery. A line holding only zeros is
  left unpaired.

  \strong{Near-ties.} Cells are scanned row by row. A cell whose rating lies
  within a relative \eqn{10^{-5}}{1e-5} of the best rating so far is a
  near-tie: if its count is larger than that of the cell that set the best
  rating, it takes over; otherwise it enters a lottery, and the \eqn{j}-th
  member of a group of near-ties becomes the choice with probability
  \eqn{1/j}{1/j}, so all members are equally likely to be chosen. Only
  positive ratings have near-ties.

  \strong{Randomness.} The lottery draws one uniform number from R's random
  stream for each entrant, in scan order, pass after pass and for the last
  line, and for nothing else. So \code{\link{set.seed}} before the call
  reproduces the result, the stream is advanced by exactly the draws made,
  and a table without near-ties does not touch the stream at all (a
  missing \code{.Random.seed} stays missing).

  \strong{Blocks of zeros.} When every count still unpaired is 0 no cell
  can be rated, and the passes stop there: the rows and columns of that
  block are paired with nothing.

  The passes take time of the order of \eqn{m^3}{m^3} cell ratings; a long
  call stops at a user interrupt (Ctrl-C) within milliseconds.

  \strong{Greedy or optimal.} Each pass takes the cell that stands out
  most against what its row and column totals lead one to expect, so the
  pairs are not the ones with the largest total count. For those, solve
  the table as an assignment: \code{\link{solve_assignment}(tab, maximum =
  TRUE)} (see the examples).
}
\value{
  A matching: an integer matrix of class \code{"quorvel_matching"} with two
  columns, \code{row} and \code{col}, holding the (1-based) row and column
  numbers of \code{tab}, one line per pair in the order the pairs were
  chosen, the last pair last. Rows and columns that were not paired do not
  appear. It indexes like the plain matrix (\code{m[, "row"]},
  \code{nrow(m)}; a subset is a plain matrix) and carries the count of each
  pair (attribute \code{"count"}) and the names of \code{tab} (attribute
  \code{"table_dimnames"}).

  \code{print()} shows the pairs as \code{row => col}, first chosen first,
  by name where \code{tab} has names, then their number and the sum of
  their counts, as an assignment (\code{\link{quorvel_assignment}}) prints
  its own; \code{format()} gives those lines. \code{as.data.frame()} gives
  one line per pair with columns \code{row} and \code{col} (names where
  \code{tab} has them, numbers otherwise) and \code{count}.
}
\note{
  Earlier versions stopped after the passes, so a rectangular table gave
  only \eqn{m - 1} pairs and its last line was left unpaired; and they
  returned a plain integer matrix, without the names of \code{tab}.
}
\section{Errors}{
  Invalid input raises a condition of class
  \code{c("quorvel_invalid_table", "quorvel_error", "error")}. A data frame
  is refused: convert it with \code{as.matrix()} first. A missing
  \code{tab} raises one of class \code{"quorvel_missing_argument"}. Every
  condition also has class \code{"quorvel_error"}, and its call
  (\code{conditionCall()}) is the call as it was written.
}
\seealso{\code{\link{solve_assignment}}, for the pairing with the
  largest total count.}
\examples{
tab <- matrix(c(10, 2, 0,
                 1, 8, 3,
                 0, 1, 9), nrow = 3, byrow = TRUE)
greedy_match(tab)

# Near-ties are settled at random: set a seed to reproduce the pairing
set.seed(1)
greedy_match(diag(5, 3))

# Names are kept: relabel clusters after the species they hold most of
set.seed(3)
tab <- table(iris$Species, kmeans(iris[, 1:4], 4)$cluster)
m <- greedy_match(tab)
m
as.data.frame(m)
m[, "col"]

# Greedy pairs the most striking cells first; the largest total is
# another pairing
tab <- matrix(c(30, 20,  0,
                 2,  0,  0,
                 0, 30, 18), nrow = 3, byrow = TRUE)
greedy_match(tab)                       # total count 48
solve_assignment(tab, maximum = TRUE)   # total 60
}
\concept{matching}
\keyword{manip}
