// One transportation problem as the faces hand it to the solver, on R's
// thread or on a worker, and what the solver gives back.  Nothing here
// calls R.
#ifndef QUORVEL_TRANSPORT_SOLVER_H
#define QUORVEL_TRANSPORT_SOLVER_H

#include <cstddef>

#include "../assignment/problem.h"
#include "simplex.h"

// The costs of moving a unit from row i to column j, times `sign` (-1 to
// maximise).  Dense: column-major, where +Inf (-Inf when maximising)
// forbids a pair.  Sparse (dense null): compressed columns, whose stored
// pairs alone are allowed (but one stored as +Inf, -Inf when
// maximising); `values` null costs every one of them 1.
struct transport_costs {
    int rows, cols;
    const double *dense;
    const int *col_start, *row_index;
    const double *values;
    double sign;
};

struct transport_problem {
    transport_costs costs;
    const double *supply, *demand; // non-negative, finite
    bool partial;                  // move the smaller total; else the totals are equal
};

enum transport_status {
    TRANSPORT_SOLVED,
    TRANSPORT_INVALID_COST, // NaN, or the infinity that makes a pair infinitely good
    TRANSPORT_TOO_WIDE,     // the costs' range could overflow the arithmetic
    TRANSPORT_INFEASIBLE,   // the allowed pairs cannot move all the mass
    TRANSPORT_STOPPED,
    TRANSPORT_NO_MEMORY
};

// What the solver holds outside R while it works, all from malloc: given
// back by transport_release(), which R's thread calls should R jump out of
// a poll.  Zero-initialise it before the first solve; one work serves any
// number of solves, one after the other.
struct transport_work {
    int *ints;
    double *doubles;
    signed char *bytes;
    std::size_t int_count, double_count, byte_count;
    transport_arc *arcs;
    unsigned char *in_tree;
    int arc_capacity;
};
void transport_release(transport_work &w);

// The plan: its positive flows (from and to 0-based, with their masses
// and the user's unit costs), at most rows + cols - 1 of them, in arrays
// of that size owned by the caller; with `duals`, u (rows) and v (cols)
// such that u[i] + v[j] <= cost (>= when maximising), with equality where
// mass moves.  `unmoved` is the mass the allowed pairs could not move
// (when TRANSPORT_INFEASIBLE).
struct transport_plan {
    int *from, *to;
    double *mass, *unit_cost;
    int count;
    double *u, *v;
    double total, unmoved;
    long long pivots;
    int rounds; // pricing rounds over a dense matrix
};

transport_status solve_transport_problem(const transport_problem &p, transport_work &w,
                                         transport_plan &plan, stop_check stop);

// How many positive flows a plan may have at most.
inline std::size_t transport_plan_size(int rows, int cols) {
    return rows + cols > 0 ? std::size_t(rows) + cols - 1 : 0;
}

#endif
