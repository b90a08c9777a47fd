// Batches of assignment problems, solved on R's thread and worker threads.
//
// A batch names every problem's costs and where its results go; run_batch
// hands the problems out in chunks to R's thread and up to threads - 1
// workers, each solving with its own scratch.  Workers never call R: they
// stop when R's thread, which alone polls for Ctrl-C, sets a flag as R
// jumps.
#ifndef QUORVEL_BATCH_H
#define QUORVEL_BATCH_H

#include <cstddef>

#include "problem.h"

enum batch_solver { BATCH_LSAP, BATCH_MUNKRES };

struct batch {
    const cost_matrix *problems;
    int count;
    batch_solver solver;
    bool maximise;
    double unmatched; // the price of a row left unassigned, +Inf for none (BATCH_LSAP)
    // Problem k's results: the column of each row (1-based, NA_INTEGER for
    // none) to columns[k], what each row pays (for none the price, else
    // NA_REAL) to
    // pair_costs[k], and their total to totals[k], added in long double as
    // colSums() does or, with `sum_totals`, as sum() does (which makes a
    // total beyond the largest double infinite).
    int *const *columns;
    double *const *pair_costs;
    double *totals;
    bool sum_totals;
};

// How a run ended: `failed` is the first problem (by index) that could not
// be solved, with its status, or -1; problems after it may be left
// unsolved.  Every worker has been joined.
struct batch_outcome {
    int failed;
    problem_status status;
};

// The scratch that each thread needs: enough for the batch's largest problem.
std::size_t batch_scratch_bytes(const batch &b);

// How many of `threads` (at least 1) the batch can keep busy.
int batch_threads(const batch &b, int threads);

// Solves the batch on R's thread and threads - 1 workers, threads as
// batch_threads() gives them; thread t works in scratch[t], of
// batch_scratch_bytes(b) bytes aligned for a double, and the workers'
// std::thread objects live in thread_memory, room for `threads` of them,
// which must outlive a jump of R's (R_alloc).  R's thread only.  It polls
// for Ctrl-C and time limits (host/interrupt.h): should R jump out of a poll,
// every worker is stopped and joined first, and the results are unfinished;
// should a handler resume, the batch goes on.
batch_outcome run_batch(const batch &b, int threads, void *const *scratch, void *thread_memory);

#endif
