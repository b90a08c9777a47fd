// Maximum-cardinality bipartite matching (Hopcroft and Karp): how many rows
// of an infeasible assignment problem can be given a column of their own.
#ifndef QUORVEL_BIPARTITE_MATCHING_H
#define QUORVEL_BIPARTITE_MATCHING_H

#include <cstddef>

// Scratch for the functions below, owned by the caller.
std::size_t matching_work_ints(int n, int m);

// The size of a largest matching of n rows and m columns, where row i may
// take the columns column[start[i]] ... column[start[i + 1] - 1].  Returns
// -1 when stop(stop_data), polled every few milliseconds, said so.  The
// matching is left in the scratch: work[i] is row i's column (-1 for none)
// and work[4 * n + j] column j's row (-1 for none).
int max_matching_sparse(int n, int m, const int *start, const int *column, int *work,
                        bool (*stop)(void *), void *stop_data);

// The same for an nr x nc column-major matrix of costs where `forbidden`
// marks the pairs that may not be taken.
int max_matching_dense(int nr, int nc, const double *costs, double forbidden, int *work,
                       bool (*stop)(void *), void *stop_data);

#endif
