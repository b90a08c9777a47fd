\name{quorvel-package}
\alias{quorvel-package}
\alias{quorvel}
\docType{package}
\title{Optimal Assignment, Greedy Table Matching, Tie-Randomised Ordering and Enumeration}
\description{
  Compiled routines for four small combinatorial jobs, each behind a thin R
  function that checks its input and raises classed errors.
}
\section{Functions}{
  \describe{
    \item{\code{\link{munkres}(cost, maximum = FALSE)}}{optimal assignment
      of the rows of a cost matrix to columns by the Munkres (Hungarian)
      method; among assignments of equal cost the same matrix always gives
      the same one.}
    \item{\code{\link{solve_assignment}(cost, maximum = FALSE, unmatched = NULL)}}{any
      optimal assignment, fast on large matrices; \code{Inf} marks a
      forbidden pair, a sparse matrix of \pkg{Matrix} allows only the pairs
      it stores, and \code{unmatched} is the price of leaving a row
      unassigned. Both solvers also take a batch of problems (a list of
      matrices or a 3-d array) and solve it on \code{threads} threads.}
    \item{\code{\link{best_assignments}(cost, k, maximum = FALSE)}}{the
      \code{k} assignments with the smallest totals, best first, by Murty's
      method.}
    \item{\code{\link{relabel}(x, reference, method = c("optimal",
      "greedy"))}}{the labels of one labeling (a clustering) renamed after
      another's, for the largest agreement.}
    \item{\code{\link{greedy_match}(tab)}}{greedy pairing of the rows and
      columns of a contingency table by signed chi-square contribution,
      near-ties settled by the larger count and then by R's random stream;
      a table gives as many pairs as its shorter side has lines.}
    \item{\code{\link{tie_order}(x, tolerance = NULL)}}{the permutation
      that sorts \code{x} ascending with every run of ties in random order,
      like \code{\link{order}()}, missing values last; ties within a
      relative or an absolute tolerance.}
    \item{\code{\link{combinations}(n, k, replace = FALSE)}}{every
      combination of \code{k} of the items \code{1, \dots, n} (or of the
      items in a vector \code{n}), one per column of an integer matrix.}
    \item{\code{\link{permutations}(n, k = n, replace = FALSE)}}{every
      sequence of \code{k} of the items, one per column. Both also take
      \code{from}, \code{to}, \code{index}, \code{items}, \code{threads}
      and \code{freq}, the frequencies of a multiset's items (a table as
      \code{items} gives them too), and list one per row with
      \code{layout = "rows"} and in the peers' (lexicographic) order with
      \code{order = "lexicographic"}.}
    \item{\code{\link{count_combinations}()},
      \code{\link{count_permutations}()}}{the exact number of columns those
      list.}
    \item{\code{\link{combinations_apply}(n, k, FUN, ...)},
      \code{\link{permutations_apply}()}}{\code{FUN} on every chunk of
      such a listing, built where it runs: in this session or on the
      workers of any \code{future::plan()}, with progress through
      \pkg{progressr}.}
    \item{\code{\link{sample_combinations}()},
      \code{\link{sample_permutations}()}}{columns at random positions of
      those listings, reproducible from \code{set.seed()}.}
    \item{\code{\link{rank_combinations}()},
      \code{\link{rank_permutations}()}}{the positions of given columns in
      them.}
  }
}
\section{Random numbers}{
  \code{greedy_match()} (and so \code{relabel(method = "greedy")}) and
  \code{tie_order()} draw from R's random stream only when they meet a
  near-tie, so \code{\link{set.seed}()} reproduces
  their results and a call without near-ties leaves the stream untouched.
  \code{combinations_apply()} and \code{permutations_apply()} take one draw
  per call, which seeds a stream of its own for every chunk, so that a
  \code{FUN} that draws gives the same values on every backend.
}
\section{Errors}{
  Every error the package raises is a condition of class
  \code{quorvel_error}, subclassed by what went wrong (for instance
  \code{quorvel_invalid_cost}), so that code can catch it with
  \code{\link{tryCatch}()} without matching the message. Its call
  (\code{\link{conditionCall}()}) is the call of the package's function as
  it was written. A required argument left out gives class
  \code{quorvel_missing_argument}, an argument a function does not have
  \code{quorvel_unknown_argument}.
}
\section{Interrupts and time limits}{
  Long calls check for a user interrupt (Ctrl-C) and for the limits of
  \code{\link{setTimeLimit}()} as they go, and meet them as R code does:
  an interrupt reaches \code{tryCatch(interrupt = )} and calling handlers,
  a handler that resumes lets the call carry on, and a time limit is an
  ordinary error that \code{tryCatch(error = )} and \code{\link{try}()}
  catch. Memory and threads the call held are given back first.
}
\examples{
munkres(matrix(c(4, 2, 3, 1, 0, 2, 3, 5, 2), nrow = 3))
combinations(4, 2)
}
\keyword{package}
