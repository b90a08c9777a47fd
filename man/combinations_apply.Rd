\name{combinations_apply}
\alias{combinations_apply}
\alias{permutations_apply}
\title{Apply a Function to a Listing in Chunks, on Any Future Backend}
\description{
  Cuts the listing of \code{\link{combinations}} or
  \code{\link{permutations}} into chunks of consecutive columns and calls
  \code{FUN} on each, without ever holding the whole listing: each chunk is
  built where it runs, in this R session or on the workers of whatever
  \code{future::plan()} is set (several R sessions, a cluster, a batch
  system) when \pkg{future} is installed.
}
\usage{
combinations_apply(n, k, FUN, ..., replace = FALSE, items = NULL,
                   freq = NULL, layout = c("columns", "rows"),
                   order = c("lexicographic", "library"), chunk = NULL,
                   FUN.VALUE = NULL, combine = NULL, constraint = NULL,
                   compare = NULL, limit = NULL, tolerance = NULL)
permutations_apply(n, k = n, FUN, ..., replace = FALSE, items = NULL,
                   freq = NULL, layout = c("columns", "rows"),
                   order = c("lexicographic", "library"), chunk = NULL,
                   FUN.VALUE = NULL, combine = NULL, constraint = NULL,
                   compare = NULL, limit = NULL, tolerance = NULL)
}
\arguments{
  \item{constraint, compare, limit, tolerance}{a constraint, as for the
    listings (\link{constraints}): the chunks are then those of the columns
    that pass, each found on its worker by the pruned search from its first
    position.}
  \item{n, k, replace, items, freq, layout, order}{the listing, as in
    \code{\link{combinations}} and \code{\link{permutations}}: \code{k} of
    the items \code{1, \dots, n} (or of the elements of \code{items}),
    without or with replacement, or of a multiset whose items may appear
    as often as \code{freq} says; one per column or one per row
    (\code{layout}), in lexicographic order (the default) or the
    library's own (\code{order = "library"}).}
  \item{FUN}{a function, or the name of one (found from the caller as
    \code{\link{match.fun}} finds it, so \code{"sum"} works as in
    \code{lapply()}), called as \code{FUN(block, ...)}, where
    \code{block} is a chunk of the listing, as \code{\link{combinations}}
    would give it with the same \code{layout} and \code{order}: a matrix
    of \code{k} rows and up to \code{chunk} columns (with \code{layout =
    "rows"}, up to \code{chunk} rows and \code{k} columns), holding the
    elements of \code{items} when they are given. It may return anything.}
  \item{\dots}{further arguments for \code{FUN}.}
  \item{chunk}{the number of columns (or rows) per chunk: \code{NULL}, or a single
    positive whole number. \code{NULL} (the default) takes
    \code{floor(2^20 / k)} columns (\code{2^20} when \code{k = 0}), about a
    million elements, 4 MB as integers: small enough that a worker's memory
    stays small, large enough that the cost of a chunk itself (a few tens of
    microseconds) is a few per cent of its work.}
  \item{FUN.VALUE}{\code{NULL}, or a template vector that each chunk's value
    must match, as in \code{\link{vapply}}: the same length, and the same
    type or one that \code{vapply()} promotes to it (logical to integer to
    double to complex). The value comes back as \code{vapply()} would give
    it: a plain vector of the type of \code{FUN.VALUE}, with its names and
    dimensions but no class or other attributes (a factor gives its integer
    codes); a mismatch is an error.}
  \item{combine}{\code{NULL}, or a function of two arguments that reduces
    the chunks' values in listing order, for instance \code{c},
    \code{rbind} or \code{`+`}.}
}
\details{
  The listing's columns \code{1, \dots, count} (numbered in its
  \code{order}; rows with \code{layout = "rows"}) are cut into chunks of
  \code{chunk} consecutive columns: the first holds columns \code{1} to
  \code{chunk}, the next \code{chunk + 1} to \code{2 * chunk}, and so on; the
  last may be shorter. The chunks depend on \code{chunk} alone, never on the
  backend or the number of workers. A chunk is built from its own
  \code{from}/\code{to} slice of the listing where it runs, so nothing but
  first positions travels to a worker, together with \code{FUN}, its
  arguments and the items; a worker holds one chunk at a time.

  When \pkg{future} is installed and the plan set with
  \code{future::plan()} has workers (\code{multisession}, \code{cluster},
  \code{multicore}, ...), the chunks run there; under the default
  sequential plan, or without \pkg{future}, they run one after the other in
  this session. \code{FUN}'s globals and packages are found once and sent
  as \code{future.apply::future_lapply()} sends its own \code{FUN}'s.

  \strong{On workers.} Consecutive chunks go out in batches, one future per
  batch and at most one batch per worker at a time: at first an equal
  share of the chunks for each worker, which a worker runs until done or
  until a time budget has passed; what it did not reach is shared out
  again. The budget is twenty times the round trip of a future measured
  during the call (from 0.2 to 2 seconds), so that the round trips cost
  about 5\% of the work, and a fast worker takes over the chunks of a slow
  one. Each future carries its batch (two chunk numbers, a seed and the
  budget), the listing's arguments (with \code{items}), \code{FUN} with its
  own globals and the arguments in \code{\dots}: about 1 KB beyond
  \code{FUN}'s own, never the chunks' data; a worker finds this package's
  code in its own installation, which must be the same version.

  \strong{When workers pay.} With R's default socket options a future
  takes about 45 ms to reach a \code{multisession} or \code{cluster}
  worker, as the future package sends some 45 KB per future and the
  operating system holds the last piece of such a message until the worker
  acknowledges the first (TCP's Nagle algorithm against delayed
  acknowledgements); \code{options(socketOptions = "no-delay")}, set
  before the workers are started by \code{plan()}, turns that off for the
  connections R opens from then on, and a future then takes about 4 ms. So
  a job of less than about 0.1 s of work (the 3.8 million columns of
  \code{combinations(40, 6)} counted take 0.06 s on a quiet machine) gains
  little or nothing, and workers pay from a few tenths of a second on: on
  4 local workers \code{combinations(50, 6)} (0.2 to 0.4 s here) runs
  about 2.2 times faster with the default sockets and 3.3 times with
  \code{"no-delay"}, and a job of a minute, such as counting the 2.6
  billion columns of \code{combinations(60, 8)}, 6.8 times faster on 8
  workers (measured on a shared machine of 15 cores).

  \strong{Random numbers.} Every chunk draws from its own L'Ecuyer-CMRG
  stream (\code{\link{RNGkind}}), the form of \code{future_lapply()}'s
  \code{future.seed}, and the streams follow from one draw of R's random
  stream in the calling session. A \code{FUN} that draws random numbers
  therefore gives the same values after the same \code{\link{set.seed}()}
  on every backend, with any number of workers, and also without
  \pkg{future}: the plain loop sets the very same streams, so that
  results do not depend on which packages happen to be installed. Each call
  takes that one draw from the calling session's stream, whatever
  \code{FUN} does, and leaves it as it was after that draw.

  \strong{Progress.} When \pkg{progressr} is installed, every finished
  chunk is a step of progress, signalled in this session (one signal per
  chunk here, one per batch from workers, nothing relayed from them): wrap
  the call in \code{progressr::with_progress()}, or set
  \code{progressr::handlers(global = TRUE)}, to see a progress bar.

  \strong{Values.} The values come back in listing order. Without
  \code{combine} the result is a list with one element per chunk. With
  \code{combine} they are reduced in order, as \code{\link{Reduce}(combine,
  values)} does; \code{c}, \code{rbind} and \code{cbind} take all values in
  one call instead (as \code{do.call()} would), which takes linear time and
  gives the same result however many chunks there are.

  A listing of more than \eqn{2^{53}} columns cannot be numbered and is
  refused, as is a \code{chunk} that gives more than
  \code{.Machine$integer.max} chunks or a chunk that no R matrix can hold.
}
\value{
  Without \code{combine}, a list with one element per chunk, in listing
  order: \code{FUN}'s value on that chunk (converted to the type of
  \code{FUN.VALUE} when given). An empty listing gives \code{list()}. With
  \code{combine}, the values reduced in order; \code{NULL} for an empty
  listing.
}
\section{Errors}{
  An error in \code{FUN} stops the call with a condition of class
  \code{c("quorvel_fun_error", "quorvel_chunk_error", "quorvel_error",
  "error")} whose message names the chunk's columns (first and last
  position) and \code{FUN}'s own message; its element \code{position} is
  the chunk's first position and \code{parent} the condition \code{FUN}
  raised. A value that does not match \code{FUN.VALUE} raises one of class
  \code{c("quorvel_value_mismatch", "quorvel_chunk_error", "quorvel_error",
  "error")}, with the same \code{position}. The arguments are checked
  before any chunk runs: the errors of \code{\link{combinations}} for
  \code{n}, \code{k}, \code{replace}, \code{items}, \code{freq},
  \code{layout} and \code{order}, and class
  \code{quorvel_invalid_argument} for a \code{FUN} or \code{combine} that
  is not a function, a \code{FUN.VALUE} that is not a vector, a bad
  \code{chunk}, or an argument for \code{FUN} named \code{X} or
  \code{future.*}; a left-out \code{k} or \code{FUN} gives class
  \code{quorvel_missing_argument}, a listing or chunk too large class
  \code{quorvel_too_large}. The call of every such condition is the call as
  it was written.

  A worker that dies, or whose connection is lost, while it runs a batch
  stops the call with a condition of class \code{c("quorvel_worker_error",
  "quorvel_chunk_error", "quorvel_error", "error")}: its \code{position} is
  the first position of the batch it was running (the message names it),
  its \code{parent} the error of the future package (class
  \code{FutureError}). The plan's other workers live on, but the lost one
  is not replaced: set the plan again as it was set, for instance
  \code{future::plan(future::multisession, workers = 4)}, which stops the
  old workers and starts new ones, and run the call again (or the chunks
  from \code{position} on, with \code{\link{combinations}(from =)} for a
  first look).

  With more than one error, the one reported is always that of the first
  failing chunk in listing order, whatever the number of workers.
}
\section{Stopping a call}{
  An interrupt (Ctrl-C, or Esc in a GUI) or a time limit
  (\code{\link{setTimeLimit}}) stops the call at once in this session,
  with no result. Chunks running here stop with it. On workers, the batch
  each worker holds runs on to its end, \code{FUN}'s side effects
  included: at most one batch per worker, which ends within its time
  budget (at most 2 seconds, about 1 second with R's default socket
  options) plus the chunk it is in; no further batch is handed out. The
  next call on the plan waits for those batches before its own futures
  start. The future package (1.31) has no way to cancel a future that is
  running.
}
\seealso{
  \code{\link{combinations}} and \code{\link{permutations}} for the
  listings and their slices; \code{future::plan()},
  \code{progressr::with_progress()}.
}
\examples{
# The sums of the 2-subsets of 1..5, one chunk of 4 columns at a time
combinations_apply(5, 2, colSums, chunk = 4)
combinations_apply(5, 2, colSums, chunk = 4, combine = c)
identical(combinations_apply(5, 2, colSums, combine = c),
          colSums(combinations(5, 2)))

# How many of the 3.8 million 6-subsets of 1..40 sum to at most 60,
# holding a million elements at a time; FUN.VALUE makes every count a double
combinations_apply(40, 6, function(b, most) sum(colSums(b) <= most), most = 60,
                   FUN.VALUE = numeric(1), combine = `+`)

# One combination per row, as the peers list them
combinations_apply(5, 3, function(b) b[rowSums(b) == 9, , drop = FALSE],
                   layout = "rows", combine = rbind)

# Items, and permutations, also of a multiset
permutations_apply(items = c("a", "b", "c"),
                   FUN = function(b) apply(b, 2, paste, collapse = ""),
                   combine = c)
permutations_apply(items = c("a", "b"), freq = c(2, 1),
                   FUN = function(b) apply(b, 2, paste, collapse = ""),
                   combine = c)

# Random draws are reproduced by set.seed(), on any backend
set.seed(1)
combinations_apply(10, 3, function(b) mean(b + runif(length(b))), chunk = 40,
                   combine = c)

# An error names the chunk it happened in
e <- tryCatch(combinations_apply(6, 3, function(b) if (any(b == 1)) stop("no 1s"),
                                 chunk = 4),
              quorvel_fun_error = identity)
conditionMessage(e)
e$position

# In parallel on two worker R sessions, with a progress bar
if (requireNamespace("future", quietly = TRUE) &&
    requireNamespace("progressr", quietly = TRUE)) {
  old <- future::plan(future::multisession, workers = 2)
  progressr::with_progress(
    at_most <- combinations_apply(30, 6, function(b) sum(colSums(b) <= 60),
                                  FUN.VALUE = numeric(1), combine = `+`)
  )
  future::plan(old)
  at_most
}
}
\concept{enumeration}
\keyword{math}
\keyword{iteration}
