// Assignment with demands and capacities: row i takes demand[i] distinct
// columns, column j serves at most capacity[j] rows, each pair at most once,
// at least total cost.  Successive shortest paths over rows and columns with
// the potentials of the dense and sparse solvers (u on rows, v on columns),
// not a matrix with rows and columns repeated.  The kernel never calls R
// except through the stop callback, and its scratch is the caller's.
#ifndef QUORVEL_CAPACITY_H
#define QUORVEL_CAPACITY_H

#include <cstddef>

// n rows and m columns in compressed rows: row i's allowed pairs are the
// arcs k in [start[i], start[i + 1]), to column column[k] at cost cost[k],
// each column at most once per row.  Every cost is finite; demand (n) and
// capacity (m) are non-negative.
struct capacity_problem {
    int n, m;
    const int *start, *column;
    const double *cost;
    const int *demand, *capacity;
};

// Scratch for capacity_solve, owned by the caller.
std::size_t capacity_work_doubles(int n, int m);
std::size_t capacity_work_ints(const capacity_problem &p);

// Sets used[k] to 1 on the arcs of a least-cost choice that meets as many
// demands as can be met, 0 elsewhere, and returns how many pairs it makes
// (the sum of the demands when every one is met); -1 when stop(stop_data),
// polled every few milliseconds, said so.  The choice is optimal among
// those that make as many pairs for each row.  work_doubles then begins
// with the potentials u (n) and v (m): for every arc k of row i,
// cost[k] - u[i] - v[column[k]] is >= 0 when unused and <= 0 when used,
// and v <= 0, with v = 0 on every column below its capacity.
long long capacity_solve(const capacity_problem &p, int *used, double *work_doubles,
                         int *work_ints, bool (*stop)(void *), void *stop_data);

#endif
