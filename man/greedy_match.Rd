\name{greedy_match}
\alias{greedy_match}
\title{Greedy Matching of the Rows and Columns of a Table of Counts}
\description{
  Pairs the rows of a two-way contingency table with its columns, greedily:
  each pass takes the cell with the largest signed chi-square contribution
  in the part of the table that is still unpaired, pairs its row with its
  column and leaves both out of later passes.
}
\usage{
greedy_match(tab, ...)
}
\arguments{
  \item{tab}{a matrix (or two-way \code{\link{table}}) of non-negative whole
    numbers without \code{NA}, none above \code{.Machine$integer.max}.}
  \item{\dots}{not used: any other argument is an error of class
    \code{quorvel_unknown_argument}.}
}
\details{
  In every pass the row and column totals are recomputed over the unpaired
  rows and columns only, and each cell is rated by
  \eqn{d |d| / E}{d * |d| / E}, where \eqn{d = O - E}{d = O - E} is the
  difference between its count \eqn{O} and its expected count \eqn{E}; a
  cell expected to hold nothing rates 0. A table with \eqn{m} = the smaller
  of its numbers of rows and columns takes at most \eqn{m - 1} passes.

  \strong{Near-ties.} Cells are scanned row by row. A cell whose rating lies
  within a relative \eqn{10^{-5}}{1e-5} of the best rating so far is a
  near-tie: if its count is larger than that of the cell that set the best
  rating, it takes over; otherwise it enters a lottery, and the \eqn{j}-th
  member of a group of near-ties becomes the choice with probability
  \eqn{1/j}{1/j}, so all members are equally likely to be chosen. Only
  positive ratings have near-ties.

  \strong{Randomness.} The lottery draws one uniform number from R's random
  stream for each entrant, in scan order, pass after pass, and for nothing
  else. So \code{\link{set.seed}} before the call reproduces the result,
  the stream is advanced by exactly the draws made, and a table without
  near-ties does not touch the stream at all (a missing
  \code{.Random.seed} stays missing).

  \strong{Blocks of zeros.} When every count still unpaired is 0 no cell
  can be rated, and the passes stop there: the rows and columns of that
  block are paired with nothing.

  The passes take time of the order of \eqn{m^3}{m^3} cell ratings; a long
  call stops at a user interrupt (Ctrl-C) within milliseconds.

  A square table whose passes all paired something leaves one row and one
  column over; they form the last pair, by elimination. In a table with more
  rows than columns (or more columns than rows) the rows (columns) that no
  pass took are left unpaired.
}
\value{
  An integer matrix with two columns, \code{row} and \code{col}, holding
  the (1-based) row and column numbers of \code{tab}, one line per pair in
  the order the pairs were chosen, the pair left by elimination last. Rows
  and columns that were not paired do not appear. Names of \code{tab} are
  not kept; index \code{rownames(tab)} and \code{colnames(tab)} with the
  result to get them.
}
\section{Errors}{
  Invalid input raises a condition of class
  \code{c("quorvel_invalid_table", "quorvel_error", "error")}. A data frame
  is refused: convert it with \code{as.matrix()} first. A missing
  \code{tab} raises one of class \code{"quorvel_missing_argument"}. Every
  condition also has class \code{"quorvel_error"}, and its call
  (\code{conditionCall()}) is the call as it was written.
}
\examples{
tab <- matrix(c(10, 2, 0,
                 1, 8, 3,
                 0, 1, 9), nrow = 3, byrow = TRUE)
greedy_match(tab)

# Near-ties are settled at random: set a seed to reproduce the pairing
set.seed(1)
greedy_match(diag(5, 3))

# Names of the rows and columns that were paired
tab <- table(x = c("a", "a", "b", "c", "c"), y = c("u", "u", "v", "w", "v"))
pairs <- greedy_match(tab)
cbind(rownames(tab)[pairs[, "row"]], colnames(tab)[pairs[, "col"]])
}
\keyword{manip}
