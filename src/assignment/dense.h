// The dense assignment kernel: rectangular linear assignment by Jonker and
// Volgenant's method (initialisation phases, then shortest augmenting paths).
//
// The kernel never calls R: its scratch comes from the caller and it polls
// for a stop request through the callback it is given, so that it can run
// on any thread.
//
// Input.  `cost` is an n x m matrix with n <= m, stored row-major (row i at
// cost + i*m) or, with `by_columns`, column-major (column j at cost + j*n:
// R's own layout of a wide matrix, solved without a copy while that pays;
// see LSAP_NEEDS_ROWS).  +Inf marks a forbidden pair; every other element
// must be finite, with the range lsap_dense_range_ok() accepts, or the
// caller asks the kernel to check them (`check_costs`): it then reads every
// cost before it computes with any, in its first pass over them where it
// has one, and refuses the others (LSAP_INVALID_COST, LSAP_RANGE_TOO_WIDE).
// `unmatched` is the price of leaving a row unassigned (+Inf: every row
// must be assigned).
//
// Output.  col4row[i] is row i's column, or -1 for a row left unassigned
// (only when `unmatched` is finite).  u (n) and v (m) are the dual
// potentials of the optimum:
//   - (cost[i][j] - v[j]) - u[i] >= 0 for every allowed pair,
//   - = 0 on every pair of the matching,
//   - v[j] <= 0 for every column, and v[j] = 0 on every column left unused
//     (in a square problem without `unmatched`, where every column is
//     used, v may have either sign),
//   - u[i] <= unmatched for every row, = unmatched on a row left unassigned.
// (A row's "stay unassigned" option is a private column of cost `unmatched`
// whose potential is always 0.)  They hold exactly whenever the costs and
// `unmatched` are integers and lsap_exact() holds; otherwise up to the
// rounding of sums of at most 2n costs.
//
// Status.  LSAP_INFEASIBLE: some row cannot be given an allowed column of its
// own (never with `unmatched` finite).  LSAP_INTERRUPTED: stop() said so.
// LSAP_NEEDS_ROWS (only `by_columns`): the solve needed more scans along
// rows, each of which reads one element per cache line there, than the
// one copy to row-major costs; copy and solve again.  Only with
// `check_costs`: LSAP_INVALID_COST, a cost is NaN or -Inf;
// LSAP_RANGE_TOO_WIDE, the finite costs (and `unmatched`, if finite) fail
// lsap_dense_range_ok().  Outputs are unspecified unless LSAP_SOLVED.
#ifndef QUORVEL_LSAP_H
#define QUORVEL_LSAP_H

#include <cstddef>

enum lsap_status {
    LSAP_SOLVED = 0,
    LSAP_INFEASIBLE = 1,
    LSAP_INTERRUPTED = 2,
    LSAP_NEEDS_ROWS = 3,
    LSAP_INVALID_COST = 4,
    LSAP_RANGE_TOO_WIDE = 5
};

// The initialisation phases run before the shortest paths (bits).  Column
// reduction and reduction transfer apply to square row-major problems
// without `unmatched` only; they are skipped elsewhere.
enum {
    LSAP_COLUMN_REDUCTION = 1,
    LSAP_REDUCTION_TRANSFER = 2,
    LSAP_ROW_REDUCTION = 4, // augmenting row reduction, two rounds
    // Where the others leave most rows of a large square row-major problem
    // free: auction prices, then augmenting row reduction again from them.
    LSAP_AUCTION = 8,
    LSAP_DEFAULT_PHASES =
        LSAP_COLUMN_REDUCTION | LSAP_REDUCTION_TRANSFER | LSAP_ROW_REDUCTION | LSAP_AUCTION
};

struct lsap_team; // threads for one solve (dense_team.h)

struct lsap_problem {
    const double *cost;          // n x m, n <= m
    int n, m;
    bool by_columns;             // column-major, else row-major
    double unmatched;            // +Inf: none
    int phases;                  // LSAP_DEFAULT_PHASES unless measuring
    bool (*stop)(void *data);    // polled every few milliseconds; may be null
    void *stop_data;
    bool check_costs = false;    // the kernel checks the costs (see above)
    // Null, or a team whose threads share the row-major scans and passes
    // (the result is the same whatever its size).
    lsap_team *team = nullptr;
};

// How many of `threads` threads pay on a problem of m columns: 1 below a few
// thousand columns, where splitting a scan costs more than it saves.
int lsap_threads_worth(int m, int threads);

// Scratch for lsap_solve on n rows and m columns, owned by the caller.
std::size_t lsap_work_doubles(int n, int m);
std::size_t lsap_work_ints(int n, int m);

// Solves p into col4row (n), u (n) and v (m), using the scratch.
lsap_status lsap_solve(const lsap_problem &p, int *col4row, double *u, double *v,
                       double *work_doubles, int *work_ints);

// What a pass over the costs found: whether every one is finite or +Inf,
// and the range of the finite ones (empty, lowest > highest, when there
// are none).
struct cost_range {
    bool valid;
    double lowest, highest;
};

// LSAP_SOLVED when an n-row lsap_solve() may take costs of that range,
// counting `unmatched` (+Inf: none); else LSAP_INVALID_COST or
// LSAP_RANGE_TOO_WIDE (what check_costs refuses).
lsap_status lsap_judge_range(const cost_range &range, double unmatched, int n);

// True when finite costs from `lowest` to `highest` (include `unmatched`
// if finite) leave every quantity of an n-row lsap_solve() far from
// overflow.  Its potentials absorb the costs' common offset, so the
// magnitude counts once and the spread n times (matrix(5e307, 1, 1) is
// fine).
bool lsap_dense_range_ok(double lowest, double highest, int n);

// The same for a solver whose potentials start at 0 and so carry the
// offset twice (the sparse solver's guard): 2A + 6nS at most half the
// largest double, for the magnitude A and the spread S.
bool lsap_range_ok(double lowest, double highest, int n);

// True when integer costs from `lowest` to `highest` are solved exactly:
// every path length and potential is then an integer below 2^53.
bool lsap_exact(double lowest, double highest, int n);

#endif
