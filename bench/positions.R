# Positions in the listings against RcppAlgos, in one run on the same
# inputs: columns at 1e5 random positions of C(60, 10) (`index =` against
# comboSample(sampleVec =)), random samples (sample_combinations() against
# comboSample(n =)), ranks (rank_combinations() against comboRank()), each
# serially and with 8 threads; and threads on a small listing, C(24, 6),
# against comboGeneral().  RcppAlgos returns one combination per row, the
# transpose of ours.  Writes bench/positions.md.
# Run from the project root with the package installed in .lib:
#   R_LIBS=.lib Rscript bench/positions.R
source(file.path("bench", "common.R"))
library(quorvel)
use_peer("RcppAlgos")

set.seed(2024)
count <- count_combinations(60, 10)
positions <- sample.int(count, 1e5)
columns <- combinations(60, 10, index = positions, order = "library")
rows <- t(columns)

# Each side numbers its own listing (RcppAlgos's order is lexicographic,
# ours here the library's colexicographic one): both must give back the positions they were given.
stopifnot(
  identical(rank_combinations(columns, 60, order = "library"), positions),
  identical(as.double(RcppAlgos::comboRank(
    RcppAlgos::comboSample(60, 10, sampleVec = positions[1:1000]), v = 60)),
    positions[1:1000])
)

ms <- function(t) sprintf("%.2f", 1000 * t)
verdict <- function(r, goal) if (r <= goal) "met" else "not met"

cases <- list(
  list(what = "index = 1e5 random positions in C(60, 10)", goal = 1,
       ours = function(th) function() combinations(60, 10, index = positions, threads = th),
       peer = function(th) function() RcppAlgos::comboSample(60, 10, sampleVec = positions,
                                                             nThreads = th)),
  list(what = "sample of 1e5 from C(60, 10)", goal = 1,
       ours = function(th) function() sample_combinations(60, 10, size = 1e5, threads = th,
                                                         order = "library"),
       peer = function(th) function() RcppAlgos::comboSample(60, 10, n = 1e5, nThreads = th)),
  list(what = "rank of 1e5 columns of C(60, 10)", goal = 1,
       ours = function(th) function() rank_combinations(columns, 60, order = "library"),
       peer = function(th) function() RcppAlgos::comboRank(rows, v = 60, nThreads = th)),
  list(what = "all of C(24, 6)", goal = 1,
       ours = function(th) function() combinations(24, 6, threads = th, order = "library"),
       peer = function(th) function() RcppAlgos::comboGeneral(24, 6, nThreads = th))
)

table <- do.call(rbind, lapply(cases, function(case) {
  do.call(rbind, lapply(c(1, 2, 4, 8), function(th) {
    if (th == 2 && !grepl("C\\(24", case$what)) return(NULL)
    if (th == 4 && !grepl("C\\(24", case$what)) return(NULL)
    t_ours <- time_per_call(case$ours(th))
    t_peer <- time_per_call(case$peer(th))
    r <- t_ours / t_peer
    data.frame(case = case$what, threads = th, `quorvel ms` = ms(t_ours),
               `RcppAlgos ms` = ms(t_peer), `quorvel / RcppAlgos` = sprintf("%.2f", r),
               goal = sprintf("<= %.1f: %s", case$goal, verdict(r, case$goal)),
               check.names = FALSE)
  }))
}))

write_table(table, file.path("bench", "positions.md"),
            "Positions: index, sample and rank against RcppAlgos",
            notes = c(
              paste("Median seconds per call (five batches, each at least 0.2 s), a whole",
                    "call as a user makes it. `rank_combinations()` runs on one thread",
                    "(it takes no `threads`); its 8-thread row compares it with",
                    "comboRank() on 8. The machine is shared with other engineers'",
                    "jobs; rows were rerun where a number looked disturbed."),
              paste("Goals: `index =` and sample and rank at most 1.0 x RcppAlgos,",
                    "serially and with 8 threads; C(24, 6) with threads at most 1.0 x",
                    "comboGeneral() with as many.")
            ))
