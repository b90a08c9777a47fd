\name{quorvel-package}
\alias{quorvel-package}
\alias{quorvel}
\docType{package}
\title{Fast Assignment, Table Matching, Tie-Randomised Ordering and Enumeration}
\description{
  Fast, interruptible tools for combinatorial jobs that come up in data
  analysis: pairing the rows of a cost matrix with its columns at the least
  total cost (and the next best ways), naming the clusters of one
  clustering after another's, pairing the rows and columns of a table of
  counts, ordering
  with ties broken at random, and listing, counting, ranking and drawing
  combinations and permutations. Every function checks its input and says
  what is wrong in a classed error. \code{vignette("quorvel")} shows them
  at work, with pictures.
}
\section{Which function}{
  \describe{
    \item{Pair rows with columns at the least (or largest) total cost}{
      \code{\link{solve_assignment}()}: the default choice, fast on dense
      and sparse matrices, with forbidden pairs (\code{Inf}), rows that may
      stay unassigned (\code{unmatched}) and batches of many small
      problems. \code{\link{munkres}()}: the same total, and always the
      same assignment among equally good ones; slower on large matrices.
      Both return an assignment (\code{\link{quorvel_assignment}}) that
      carries its total cost. \code{\link{best_assignments}()}: the
      \code{k} best assignments, best first, to see how the runners-up
      differ.}
    \item{Move masses from rows to columns at the least total cost}{
      \code{\link{solve_transport}()}: the transportation problem, with
      forbidden pairs, sparse matrices, partial plans and batches; its
      plan lists the flows with their total. \code{\link{wasserstein_distance}()}:
      the earth mover's distance between two weighted samples, on the line
      or between point sets.}
    \item{Name one clustering's clusters after another's}{
      \code{\link{relabel}()}: \code{x} in the labels of
      \code{reference}, paired for the largest number of objects that
      agree, with the mapping and the agreement attached.}
    \item{Pair the rows and columns of a table of counts}{
      \code{\link{greedy_match}()}: one pair at a time, the most
      over-represented cell first (what \code{relabel(method =
      "greedy")} uses).}
    \item{Order values with ties in random order}{
      \code{\link{tie_order}()}, a drop-in for \code{order(x)} on one
      numeric vector.}
    \item{List combinations or permutations}{
      \code{\link{combinations}()} and \code{\link{permutations}()} list
      them, whole or a slice (\code{from}, \code{to}, \code{index}) of a
      listing too large to hold, one per column or one per row, in the
      lexicographic order of \code{combn()} and the peers or in their own
      (\code{order = "library"});
      \code{\link{combinations_apply}()} and
      \code{\link{permutations_apply}()} run a function over a listing
      too large to hold, chunk by chunk, on any \pkg{future} backend;
      \code{\link{count_combinations}()} and
      \code{\link{count_permutations}()} count them without listing;
      \code{\link{sample_combinations}()} and
      \code{\link{sample_permutations}()} draw some at random;
      \code{\link{rank_combinations}()} and
      \code{\link{rank_permutations}()} find where given ones are; a
      \link{constraints} on a column's sum, product, mean, minimum or
      maximum lists only the columns that pass, by a pruned search.}
    \item{Split a number into parts}{
      \code{\link{partitions}()} and \code{\link{compositions}()} list
      integer partitions and compositions, with their counts, ranks,
      samples and chunked apply.}
  }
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
    \item{\code{\link{certify_assignment}(cost, assignment)}, \code{\link{reduced_costs}(cost, duals)}}{the
      proof of optimality that \code{solve_assignment(duals = TRUE)} returns,
      checked from the costs alone; how much each pair must gain to enter.}
    \item{\code{\link{bottleneck_assignment}(cost, maximum = FALSE)}}{the
      assignment whose largest cost is least.}
    \item{\code{\link{solve_assignment}(cost, demand = , capacity = )}}{each
      row given several distinct columns, each column room for several
      rows, at the least total.}
    \item{\code{\link{best_assignments}(cost, k, maximum = FALSE)}}{the
      \code{k} assignments with the smallest totals, best first, by Murty's
      method.}
    \item{\code{\link{solve_transport}(cost, supply, demand, maximum = FALSE,
      partial = FALSE, duals = FALSE)}}{the least-cost plan that moves each
      row's supply to the columns' demands, by the network simplex method;
      also sparse, and in batches on \code{threads} threads.}
    \item{\code{\link{wasserstein_distance}(x, y, p = 1, x_weights = NULL,
      y_weights = NULL)}}{the p-Wasserstein distance between two weighted
      samples on the line (by sorting) or two sets of points.}
    \item{\code{\link{relabel}(x, reference, method = c("optimal",
      "greedy", "many-to-one"))}}{the labels of one labeling (a clustering)
      renamed after another's, for the largest agreement, or each after its
      majority.}
    \item{\code{\link{greedy_match}(tab)}}{greedy pairing of the rows and
      columns of a contingency table by signed chi-square contribution,
      near-ties settled by the larger count and then by R's random stream;
      a table gives as many pairs as its shorter side has lines.}
    \item{\code{\link{tie_order}(x, tolerance = NULL, decreasing = FALSE)}}{the
      permutation that sorts \code{x} ascending (or descending) with every
      run of ties in random order, like \code{\link{order}()}, missing
      values last; ties within a relative or an absolute tolerance.}
    \item{\code{\link{combinations}(n, k, replace = FALSE)}}{every
      combination of \code{k} of the items \code{1, \dots, n} (or of the
      items in a vector \code{n}), one per column of an integer matrix.}
    \item{\code{\link{permutations}(n, k = n, replace = FALSE)}}{every
      sequence of \code{k} of the items, one per column. Both also take
      \code{from}, \code{to}, \code{index}, \code{items}, \code{threads}
      and \code{freq}, the frequencies of a multiset's items (a table as
      \code{items} gives them too), and list one per row with
      \code{layout = "rows"}; they come in the peers' (lexicographic)
      order, or in the library's own with \code{order = "library"}.}
    \item{\code{\link{count_combinations}()},
      \code{\link{count_permutations}()}}{the number of columns those
      list, as the nearest double or, with \code{exact = TRUE}, as a
      \pkg{gmp} big integer.}
    \item{\code{\link{combinations_apply}(n, k, FUN, ...)},
      \code{\link{permutations_apply}()}}{\code{FUN} on every chunk of
      such a listing (with the same \code{freq}, \code{layout} and
      \code{order}), built where it runs: in this session or on the
      workers of any \code{future::plan()}, with progress through
      \pkg{progressr}.}
    \item{\code{\link{sample_combinations}()},
      \code{\link{sample_permutations}()}}{columns at random positions of
      those listings, reproducible from \code{set.seed()}.}
    \item{\code{\link{rank_combinations}()},
      \code{\link{rank_permutations}()}}{the positions of given columns in
      them.}
    \item{\code{print()}, \code{format()}, \code{as.data.frame()}}{the
      methods for assignments (\code{\link{quorvel_assignment}}) and
      matchings (\code{\link{greedy_match}}): their pairs, by name where
      the matrix or table has names.}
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
\references{
  Kuhn, H. W. (1955). The Hungarian method for the assignment problem.
  \emph{Naval Research Logistics Quarterly} \bold{2}, 83--97.
  \doi{10.1002/nav.3800020109}

  Munkres, J. (1957). Algorithms for the assignment and transportation
  problems. \emph{Journal of the Society for Industrial and Applied
  Mathematics} \bold{5}, 32--38. \doi{10.1137/0105003}

  Jonker, R. and Volgenant, A. (1987). A shortest augmenting path algorithm
  for dense and sparse linear assignment problems. \emph{Computing}
  \bold{38}, 325--340. \doi{10.1007/BF02278710}

  Crouse, D. F. (2016). On implementing 2D rectangular assignment
  algorithms. \emph{IEEE Transactions on Aerospace and Electronic Systems}
  \bold{52}, 1679--1696. \doi{10.1109/TAES.2016.140952}

  Murty, K. G. (1968). An algorithm for ranking all the assignments in
  order of increasing cost. \emph{Operations Research} \bold{16},
  682--687. \doi{10.1287/opre.16.3.682}
}
\examples{
solve_assignment(matrix(c(4, 2, 3, 1, 0, 2, 3, 5, 2), nrow = 3))
munkres(matrix(c(4, 2, 3, 1, 0, 2, 3, 5, 2), nrow = 3))
combinations(4, 2)
}
\keyword{package}
