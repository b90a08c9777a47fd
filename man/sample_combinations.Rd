\name{sample_combinations}
\alias{sample_combinations}
\alias{sample_permutations}
\title{Random Combinations and Permutations}
\description{
  Columns drawn uniformly at random from the listing of
  \code{\link{combinations}()} or \code{\link{permutations}()}, without
  building it.
}
\usage{
sample_combinations(n, k, size, replace = FALSE, items = NULL,
                    freq = NULL, threads = 1, layout = c("columns", "rows"),
                    order = c("lexicographic", "library"), resample = FALSE,
                    ...)
sample_permutations(n, k = n, size, replace = FALSE, items = NULL,
                    freq = NULL, threads = 1, layout = c("columns", "rows"),
                    order = c("lexicographic", "library"), resample = FALSE,
                    ...)
}
\arguments{
  \item{n, k, replace, items, freq, layout, order}{the listing, as for
    \code{\link{combinations}()} and \code{\link{permutations}()}:
    \code{n} is the number of items or the items themselves,
    \code{replace} says whether an item may occur more than once in a
    combination, \code{freq} (or a table as \code{items}) how often each
    item of a multiset may, \code{layout} whether the result has one per
    column or one per row, and \code{order} in which order the positions
    count.}
  \item{size}{the number of columns to draw: a single non-negative whole
    number, at most the number of columns of the listing unless
    \code{resample = TRUE}.}
  \item{threads}{the number of threads that write the columns, as for
    \code{combinations()}; the draws are the same.}
  \item{resample}{\code{FALSE} (the default) to draw distinct columns, as
    \code{sample()} does without replacement; \code{TRUE} to draw each
    column independently, so that columns may repeat, as
    \code{sample(replace = TRUE)} does. (\code{replace} already says
    whether the items of a column may repeat.)}
  \item{\dots}{not used: any other argument is an error of class
    \code{quorvel_unknown_argument}.}
}
\details{
  The positions are drawn from R's random stream as
  \code{sample.int(count, size, replace = resample)} draws them, where
  \code{count} is the number of columns of the listing, and the columns at
  those positions are returned in the order drawn. So \code{set.seed()}
  reproduces a sample, and by default no column is drawn twice; a
  \code{size} larger than the listing is then an error, as it is for
  \code{sample()}. The
  draws are exact for listings of up to \eqn{2^{53}} columns (also past the
  \eqn{4.5 \times 10^{15}} where \code{sample.int()} itself stops); larger
  listings are refused. A \code{size} of 0 takes no draw.
}
\value{
  A matrix with \code{k} rows and \code{size} columns (with
  \code{layout = "rows"}, \code{size} rows and \code{k} columns), as
  \code{combinations()} or \code{permutations()} would give it for
  \code{index = attr(result, "positions")}, with the attribute
  \code{"positions"}: the positions drawn, doubles, in the order drawn.
}
\section{Errors}{
  Bad arguments raise a condition of class
  \code{"quorvel_invalid_argument"}, among them a positive \code{size} for
  a listing without columns and, without \code{resample = TRUE}, a
  \code{size} larger than the listing; a listing of more than \eqn{2^{53}} columns,
  or a result R cannot hold, one of class \code{"quorvel_too_large"},
  before anything is drawn; a missing \code{size} (or \code{k} for
  combinations) one of class \code{"quorvel_missing_argument"}. Every
  condition's call is the call as it was written.
}
\seealso{
  \code{\link{rank_combinations}}, which gives the positions of given
  columns; \code{\link{sample.int}}.
}
\examples{
set.seed(1)
s <- sample_combinations(60, 10, size = 3)
s
attr(s, "positions")
identical(rank_combinations(s, 60), attr(s, "positions"))

# The same positions as sample.int() draws
set.seed(1)
sample.int(count_combinations(60, 10), 3)

sample_permutations(c("ant", "bee", "cat"), 2, size = 4, layout = "rows")

# Three random arrangements of the letters of MISSISSIPPI
letters_of <- table(strsplit("MISSISSIPPI", "")[[1]])
words <- sample_permutations(items = letters_of, size = 3)
apply(words, 2, paste, collapse = "")

# More than there are: only with resample = TRUE, and columns repeat
sample_combinations(3, 2, size = 5, resample = TRUE)
tryCatch(sample_combinations(3, 2, size = 5), quorvel_invalid_argument = conditionMessage)
}
\concept{enumeration}
\keyword{math}
\keyword{distribution}
