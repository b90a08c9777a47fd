// The k best assignments: Murty's partitioning over warm-started shortest
// augmenting paths.
#ifndef QUORVEL_KBEST_H
#define QUORVEL_KBEST_H

#include <cstddef>

enum kbest_status { KBEST_DONE = 0, KBEST_INTERRUPTED = 1 };

// Scanning about this many cells takes a few milliseconds: poll that often
// (the kernel's searches).
const long long KBEST_CELLS_PER_POLL = 1LL << 22;

// Scratch for kbest_solve on n rows, m columns and k solutions; the caller
// owns it, so an R jump can never strand memory here.
std::size_t kbest_work_doubles(int n, int m, int k);
std::size_t kbest_work_ints(int n, int m, int k);

// The best assignment of the row-major n x m costs `a` (1 <= n <= m, +Inf a
// pair never used) and its optimal potentials, as lsap_solve leaves them:
// the column of each row, u for the rows and v for the columns.
struct kbest_root {
    const int *col4row;
    const double *u, *v;
};

// Writes up to k >= 1 assignments of `a` with the least totals to
// solutions (n x k, solution s at solutions + s * n, 0-based columns), the
// root first and then the rest in non-decreasing order of their totals up to
// rounding, each assignment at most once, and their number to *found, which
// is below k only when there are no more.  It asks stop(stop_data) every few
// milliseconds and returns KBEST_INTERRUPTED as soon as that says true;
// solutions and *found are then unspecified.
kbest_status kbest_solve(const double *a, int n, int m, int k, kbest_root root,
                         int *solutions, int *found, double *work_doubles,
                         int *work_ints, bool (*stop)(void *), void *stop_data);

#endif
