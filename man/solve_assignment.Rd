\name{solve_assignment}
\alias{solve_assignment}
\title{Fast Optimal Assignment, also Sparse, Rectangular and in Batches}
\description{
  Assigns every row of a cost matrix to a column of its own (or, for a
  matrix with more rows than columns, every column to a row of its own) so
  that the sum of the assigned costs is as small, or with \code{maximum =
  TRUE} as large, as possible. Pairs with an infinite cost are forbidden.
  A sparse matrix of the \pkg{Matrix} package allows only the pairs it
  stores, and \code{unmatched} lets rows stay unassigned at a price. A
  batch of many problems is solved on several threads at once.
}
\usage{
solve_assignment(cost, maximum = FALSE, unmatched = NULL, threads = 1,
                 duals = FALSE, demand = NULL, capacity = NULL, ...)
}
\arguments{
  \item{cost}{a numeric (double, integer or logical) matrix. \code{Inf}
    marks a pair that must never be assigned (\code{-Inf} when
    \code{maximum = TRUE}); every other cost must be finite, and not
    \code{NA} or \code{NaN}. Or a sparse matrix of the \pkg{Matrix}
    package (see \sQuote{Sparse matrices}); a dense one (a
    \code{"dgeMatrix"}) is read as the base matrix of its values. Or a batch of problems: a list
    of dense matrices, or a 3-d array whose third index runs over the
    problems (\code{cost[, , k]} is problem \code{k}).}
  \item{maximum}{\code{TRUE} to maximise the total instead of minimising
    it (for every problem of a batch).}
  \item{unmatched}{\code{NULL}, or a single finite number \eqn{c}: the
    price of leaving a row unassigned (with \code{maximum = TRUE}, what
    leaving it unassigned gains). The total minimised (maximised) is then
    the sum of the assigned pairs' costs plus \eqn{c} for every row left
    unassigned, whatever the shape of \code{cost}; columns may stay unused
    as always, and no problem is infeasible. A pair that costs more than
    \eqn{c} is thus never worth making on its own.}
  \item{threads}{the number of threads that share the work: a positive
    whole number, capped at the machine's cores (two under
    \command{R CMD check}). A batch spreads its problems over them; a
    sparse matrix, its independent blocks (connected components); a dense
    matrix of 4096 columns or more (2048 per thread), its passes over all
    rows and, from 8192 columns on, each scan of one row; smaller ones are
    solved on one thread. The result is the same whatever the number.}
  \item{duals}{\code{TRUE} to return the optimum's potentials too, as
    \code{attr(, "duals")} (see \sQuote{Duals}).}
  \item{demand, capacity}{\code{NULL} (1 for every row, every column), or
    whole numbers \eqn{\ge 0}{>= 0}, one for all or one per row (column):
    row \eqn{i} is then given \code{demand[i]} distinct columns, and
    column \eqn{j} serves at most \code{capacity[j]} rows (\code{Inf}: no
    limit); see \sQuote{Demands and capacities}.}
  \item{\dots}{not used: any other argument is an error of class
    \code{quorvel_unknown_argument}.}
}
\details{
  \strong{Which solver to pick.} \code{solve_assignment()} is the one to
  use by default: it returns an optimal assignment, is fast from the
  smallest matrices to the largest, and takes forbidden pairs, sparse
  matrices, rows that may stay unassigned and batches.
  \code{\link{munkres}} finds an assignment of the same total; pick it
  when the particular assignment must be reproducible among several of
  equal cost (it always returns the same one, across machines and
  versions), and the matrix is small enough for its slower method.

  \strong{Speed and memory.} The method is Jonker and Volgenant's
  shortest augmenting paths, in Crouse's form for rectangular matrices. Its
  time grows at most as \eqn{n^2 m}{n^2 * m} for \eqn{n \le m}{n <= m}
  rows and columns, and on typical costs much more slowly: a 1000 x 1000
  matrix of random costs takes a few milliseconds, a 4096 x 4096 one about
  a quarter of a second. A double matrix that is minimised is solved where
  it lies, without a copy; integer or logical costs, \code{maximum = TRUE}
  and some wide matrices take one copy of the costs, as doubles.
  \code{unmatched} adds nothing to the matrix.

  \strong{Precision.} No tolerance and no rescaling is used: the solver
  compares the doubles it forms as they are, and a constant added to every
  cost changes nothing. When every cost (and \code{unmatched}) is a
  whole number and \eqn{A + 16(n + 1)S < 2^{53}}{A + 16 (n + 1) S < 2^53},
  for the largest magnitude \eqn{A} and the spread \eqn{S} (largest minus
  smallest) of the finite costs, every sum the solver forms is exact and
  the assignment is exactly optimal. Otherwise sums of costs are rounded,
  and the assignment is optimal up to that rounding: its total may exceed
  the optimum by about \eqn{2n} units in the last place of the largest
  costs, so costs that mix very different scales (\code{1e300} beside
  \code{1}, or \code{-2^60} beside small integers) may give a total that is
  not the best. Costs of one scale, however large or small, are solved as
  well as any. Costs whose spread is so wide that the potentials could
  overflow (\eqn{A + 16(n + 1)S}{A + 16 (n + 1) S} above half the largest
  double) are refused, and for a sparse matrix those with
  \eqn{2A + 6nS}{2A + 6 n S} above it.

  A matrix with more rows than columns is solved on its transpose, and the
  rows left without a column get \code{NA}. Maximisation negates the costs.
  Logical costs count as 0 and 1. A \code{"dist"} object is the square
  matrix of its distances, and a two-way \code{table} the matrix of its
  counts.

  A batch saves the cost of a call per problem, which on small matrices
  (a 20 x 20 problem solves in microseconds) is most of the time that an R
  loop takes, and spreads the problems over \code{threads} threads. Each
  problem is checked and solved exactly as it would be alone, with the
  same \code{maximum} and \code{unmatched}, so the results are the same,
  whatever the number of threads. Batches take dense matrices only.

  One large dense matrix gains from threads where its searches are long
  (a few times faster on 8192 x 8192 costs at best); they wait for each
  other after every row they scan, so a machine whose cores are busy with
  other work gains little or loses. A sparse matrix made of many blocks
  gains the most.

  Among several optimal assignments any one may come back, and which one
  may change between versions; use \code{\link{munkres}} when it must not.
}
\section{Sparse matrices}{
  A sparse matrix of the \pkg{Matrix} package is a problem in which only
  the pairs it stores are allowed: a stored entry is an allowed pair at
  that cost, an explicitly stored zero is an allowed pair of cost 0, and an
  absent entry is a forbidden pair (so is a stored \code{Inf}, or
  \code{-Inf} with \code{maximum = TRUE}). The classes of doubles,
  logicals (\code{TRUE} costs 1, \code{FALSE} 0) and patterns (every
  stored pair costs 1) compressed by column, by row or as triplets
  (\code{dgCMatrix}, \code{dgRMatrix}, \code{dgTMatrix},
  \code{lgCMatrix}, \code{ngCMatrix}, ...) are read from their slots as
  they are; other sparse classes (symmetric, triangular, diagonal, index
  matrices) are first converted to one of them, which needs \pkg{Matrix}.
  Repeated triplets of a \code{TsparseMatrix} follow \pkg{Matrix}'s own
  rule: they are summed (or-ed for logicals and patterns).

  Memory and time follow the stored entries, never the full size of the
  matrix: a matrix of a million rows with ten candidates each is solved in
  seconds. The result is optimal, as for dense input and with the same
  precision: the same searches run over the stored pairs only, and the
  auction prices they may start from only speed them up.
  When the stored pairs cannot serve every row (every column of a matrix
  with more rows than columns), the error says how many can be served at
  most.
}

\section{Duals}{
  With \code{duals = TRUE} the result carries \code{attr(, "duals")}, a
  list of the row potentials \code{u} and the column potentials \code{v}
  that prove the assignment optimal (the optimum of the dual linear
  programme). For a minimum, the reduced cost \eqn{c_{ij} - u_i - v_j}{c[i, j] - u[i] - v[j]}
  of every allowed pair is \eqn{\ge 0}{>= 0}, and 0 on every assigned pair;
  it says by how much the pair's cost must fall before the pair can enter
  an optimal assignment. \code{\link{reduced_costs}} gives them all, and
  \code{\link{certify_assignment}} checks the proof. The sides bounded:
  \itemize{
    \item fewer rows than columns: \eqn{v_j \le 0}{v[j] <= 0}, and 0 on
      every column left unused; \eqn{u} is free;
    \item more rows than columns: \eqn{u_i \le 0}{u[i] <= 0}, and 0 on every
      row left unassigned; \eqn{v} is free;
    \item a square matrix: both free;
    \item with \code{unmatched = c}: \eqn{u_i \le c}{u[i] <= c}, with equality
      on every row left unassigned, and \eqn{v_j \le 0}{v[j] <= 0}, 0 on
      every unused column, whatever the shape.
  }
  Then \code{sum(u) + sum(v)} equals the total. With \code{maximum = TRUE}
  every inequality is reversed: reduced costs are \eqn{\le 0}{<= 0}, and
  say by how much a pair's value must rise. For integer costs within the
  exact range (see \sQuote{Precision}) the potentials are integers and the
  conditions hold exactly; otherwise up to the rounding stated there. For a
  sparse matrix the pairs are its stored ones; for a batch, \code{u} and
  \code{v} have a column per problem (problems of different shapes give a
  list of results, each with its own), and the problems are solved one by
  one on R's thread. The duals cost little: the solver holds them anyway.
}

\section{Demands and capacities}{
  With \code{demand} or \code{capacity} given, each row \eqn{i} takes
  \code{demand[i]} distinct columns and each column \eqn{j} at most
  \code{capacity[j]} rows, each pair at most once, at the least total cost
  (the largest with \code{maximum = TRUE}); forbidden pairs work as always,
  for dense and sparse matrices alike. Papers that need three reviewers,
  reviewers who take at most twelve papers; schools with places and
  students who each need one. The solver runs successive shortest paths
  over rows and columns with the potentials of the plain solver, from a
  start where each row takes its cheapest columns while they have room;
  no matrix with repeated columns is built, and the answer is exact in
  the sense of \sQuote{Precision}. When every demand is 1 the result is
  an assignment as usual (a column per row); otherwise a set of pairs of
  class \code{"quorvel_pairs"}: an integer matrix with columns \code{row}
  and \code{col}, one line per pair by row and then column, with each
  pair's cost in \code{attr(, "pair_cost")} and their total in
  \code{attr(, "cost")}; it prints each row with its columns, and
  \code{as.data.frame()} gives \code{row}, \code{col} and \code{cost}, by
  name where the matrix has names. Demands that cannot all be met raise
  \code{"quorvel_infeasible"}, whose message says how many pairs can be
  made at most. \code{unmatched} and \code{duals} do not go with them,
  and a batch takes neither.
}

\section{Rows that stay unmatched}{
  With \code{unmatched = c} a pair costing more than \code{c} (less with
  \code{maximum = TRUE}) is worse than leaving its row unassigned, and no
  problem is infeasible any more: a row whose allowed pairs are all taken
  or too dear stays unassigned. Such a row gets \code{NA}, and its
  \code{"pair_cost"} is \code{c}, so that the total counts \code{c} for
  it. This holds for every shape: the rows of a tall matrix that find no
  column pay \code{c} too. No padded matrix is built: staying unmatched is
  one more option in each row's search. Among equally good answers (a pair
  at exactly \code{c}, say) any one may come back.
}

\value{
  An assignment: an integer vector of class \code{"quorvel_assignment"}
  with one element per row of \code{cost}, the (1-based) column assigned to
  that row or \code{NA} for a row left unassigned, named by the row names of
  \code{cost}. Its attribute \code{"pair_cost"} is what each row pays: the
  cost of its pair, \code{NA} for a row without one, or \eqn{c} for a row
  left unassigned under \code{unmatched = c}; \code{"cost"} is their total. It prints as its
  pairs and total, and \code{as.data.frame()} gives one line per row; see
  \code{\link{quorvel_assignment}}.

  For a batch, one assignment per problem: when every problem has the same
  dimensions (always for an array), one assignment matrix with a column
  per problem, whose attribute \code{"cost"} holds each problem's total
  and whose row names are those the problems share; otherwise a list of
  assignments, named as \code{cost} is.
}
\section{Errors}{
  Invalid costs, or a data frame (convert it with \code{as.matrix()} first),
  raise a condition of class \code{"quorvel_invalid_cost"}, and so do a
  sparse matrix that stores \code{NA} or \code{NaN} and one whose slots
  disagree; an invalid \code{maximum} or \code{unmatched} one
  of class \code{"quorvel_invalid_argument"}. When the forbidden pairs
  leave no way to assign every row (or, for a matrix with more rows than
  columns, every column) the condition has class
  \code{"quorvel_infeasible"}, and its message says how many can be
  assigned at most. A sparse class that needs converting when \pkg{Matrix}
  is not installed raises one of class \code{"quorvel_missing_package"},
  and not enough memory for the solver's scratch one of class
  \code{"quorvel_out_of_memory"}. A missing \code{cost} raises one of class
  \code{"quorvel_missing_argument"}. Every condition also has class
  \code{"quorvel_error"}, and its call (\code{conditionCall()}) is the call
  as it was written.

  In a batch, a problem that cannot be solved fails the whole call with
  the condition it would raise alone; its message names the problem (as
  \code{cost[[k]]} or \code{cost[, , k]}) and its field \code{problem}
  holds \code{k}. When several cannot be solved, the first one is named.
  Ctrl-C stops a batch within a fraction of a second.
}
\references{
  Jonker, R. and Volgenant, A. (1987). A shortest augmenting path algorithm
  for dense and sparse linear assignment problems. \emph{Computing}
  \bold{38}, 325--340. \doi{10.1007/BF02278710}

  Crouse, D. F. (2016). On implementing 2D rectangular assignment
  algorithms. \emph{IEEE Transactions on Aerospace and Electronic Systems}
  \bold{52}, 1679--1696. \doi{10.1109/TAES.2016.140952}
}
\seealso{\code{\link{munkres}} for a reproducible choice among equally
  good assignments; \code{\link{quorvel_assignment}} for what the result
  holds; \code{\link{greedy_match}} for pairing the rows and columns of a
  table of counts one at a time.}
\examples{
cost <- matrix(c(4, 2, 3,
                 1, 0, 2,
                 3, 5, 2), nrow = 3)
assigned <- solve_assignment(cost)
assigned
attr(assigned, "cost")
as.data.frame(assigned)

# Row 2 must not take column 2
cost[2, 2] <- Inf
solve_assignment(cost)

# The largest total; -Inf forbids a pair
profit <- rbind(c(7, 1, 3), c(6, -Inf, 8))
solve_assignment(profit, maximum = TRUE)

# Row 2's pairs cost 7 or more, above the price of 5 for staying
# unassigned: it stays unassigned, and the total counts 5 for it
tracks <- rbind(c(1, 9, 9), c(8, 7, 9), c(9, 2, 9))
solve_assignment(tracks)                 # total 12: row 2 pays 9
solve_assignment(tracks, unmatched = 5)  # total 8

# When the forbidden pairs leave no way out
tryCatch(solve_assignment(rbind(c(1, Inf), c(2, Inf))),
         quorvel_infeasible = function(e) conditionMessage(e))

# Large problems are quick
x <- matrix(runif(500 * 500), 500)
system.time(solve_assignment(x))

if (requireNamespace("Matrix", quietly = TRUE)) {
  # Sparse: only the stored pairs are allowed; the explicit zero is one
  s <- Matrix::sparseMatrix(i = c(1, 1, 2, 3, 3), j = c(1, 2, 1, 2, 3),
                            x = c(4, 1, 0, 3, 2), dims = c(3, 3))
  solve_assignment(s)               # 1 => 2, 2 => 1, 3 => 3, total 3

  # A row stays unmatched when its only pair costs more than 2.5
  s2 <- Matrix::sparseMatrix(i = c(1, 2, 3), j = c(1, 2, 2), x = c(1, 2, 4),
                             dims = c(3, 3))
  a <- solve_assignment(s2, unmatched = 2.5)
  a                                 # 1 => 1, 2 => 2, row 3 unassigned
  attr(a, "pair_cost")              # 1 2 2.5, total 5.5

  # Many rows with ten candidates each, one of them planted
  n <- 1e5                          # try 1e6: seconds, not minutes
  big <- Matrix::sparseMatrix(i = rep(seq_len(n), 10),
                              j = c(sample(n), sample(n, 9 * n, TRUE)),
                              x = runif(10 * n), dims = c(n, n))
  system.time(solve_assignment(big))
}

# A batch: 1000 problems of 20 x 20, one column of the result per problem
problems <- replicate(1000, matrix(runif(400), 20), simplify = FALSE)
batch <- solve_assignment(problems, threads = 2)
dim(batch)
head(attr(batch, "cost"))
identical(as.integer(batch[, 7]), as.integer(solve_assignment(problems[[7]])))

# Problems of different shapes give a list
solve_assignment(list(diag(2), matrix(1:6, 2)))

# The problem that fails is named
tryCatch(solve_assignment(list(diag(2), matrix(Inf, 2, 2))),
         quorvel_infeasible = function(e) e$problem)

# Reviewers: each of 8 papers needs 3 of 5 reviewers, who take at most 5
# papers each; maximise the total affinity
set.seed(2)
affinity <- matrix(round(runif(40), 2), 8, 5,
                   dimnames = list(paste0("paper", 1:8), paste0("rev", LETTERS[1:5])))
affinity["paper3", "revB"] <- -Inf            # a conflict of interest
reviews <- solve_assignment(affinity, maximum = TRUE, demand = 3, capacity = 5)
reviews
table(as.data.frame(reviews)$col)             # no reviewer over 5

# Sensitivity: the duals, and how much each pair's cost must fall before
# the pair is worth taking (0 on the assigned pairs)
shifts <- matrix(c(4, 2, 3, 1, 0, 2, 3, 5, 2), nrow = 3)
a <- solve_assignment(shifts, duals = TRUE)
attr(a, "duals")
reduced_costs(shifts, a)
certify_assignment(shifts, a)
}
\concept{assignment}
\keyword{optimize}
