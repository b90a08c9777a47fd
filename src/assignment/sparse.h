// Linear assignment on sparse costs by shortest augmenting paths over the
// stored pairs only, searched with a binary heap.
#ifndef QUORVEL_LSAP_SPARSE_H
#define QUORVEL_LSAP_SPARSE_H

#include <cstddef>

// n rows and m columns in compressed rows: row i's allowed pairs are the
// arcs k in [start[i], start[i + 1]), to column column[k] at cost cost[k].
// Every cost is finite and the range obeys lsap_range_ok(), counting the
// price of staying unmatched when there is one.  Without one, n <= m.
struct sparse_costs {
    int n, m;
    const int *start;
    const int *column;
    const double *cost;
    bool may_stay_unmatched; // every row may stay unmatched, at `unmatched`
    double unmatched;
};

// Scratch for lsap_sparse_solve on n rows, m columns and at most `arcs`
// arcs, owned by the caller.
std::size_t lsap_sparse_work_doubles(int n, int m);
std::size_t lsap_sparse_work_ints(int n, int m, int arcs, bool may_stay_unmatched);

// A row's arc in the result when it stays unmatched.
const int STAYS_UNMATCHED = -1;

enum sparse_status { SPARSE_SOLVED, SPARSE_INFEASIBLE, SPARSE_STOPPED };

// Writes for each row the arc it is assigned (an index into column and
// cost) or STAYS_UNMATCHED, at minimum total cost.  Returns
// SPARSE_INFEASIBLE when not every row can be assigned, and SPARSE_STOPPED
// when stop(stop_data), polled every few milliseconds, said so; arc4row is
// then unspecified.  When solved, work_doubles begins with the optimum's
// potentials: u (n) on the rows, then v (m) on the columns, with
// cost[k] - u[i] - v[column[k]] >= 0 on every arc k of row i and = 0 on
// every assigned one; v <= 0 where n < m or rows may stay unmatched, with
// v = 0 on every column left free; u <= unmatched, with equality on every
// row that stays unmatched.  On R's thread the callback polls R (host/interrupt.h),
// which may jump out of it; on a worker thread it reads a flag.
sparse_status lsap_sparse_solve(const sparse_costs &costs, int *arc4row, double *work_doubles,
                                int *work_ints, bool (*stop)(void *), void *stop_data);

// The same with the components solved on up to `threads` threads at once,
// the result the same whatever their number.  `memory` holds
// lsap_sparse_threads_bytes() of the caller's; stop(stop_data) is polled
// on the caller's thread only, and lsap_sparse_threads_stop(memory) joins
// the workers for a release that runs as that poll jumps out (and does
// nothing once the solve has returned).
std::size_t lsap_sparse_threads_bytes(int n, int m, int threads);
sparse_status lsap_sparse_solve_threads(const sparse_costs &costs, int *arc4row,
                                        double *work_doubles, int *work_ints, int threads,
                                        void *memory, bool (*stop)(void *), void *stop_data);
void lsap_sparse_threads_stop(void *memory);

#endif
