// Sorting doubles by the bits of their keys, least significant digit
// first: passes of a byte over keys that order as the doubles do, each
// skipped where every key shares its digit, and a last look at runs that
// share all but the lowest bytes.  Linear time on measured values (a run
// that long is rare; it is sorted by comparisons), and several times faster
// than a comparison sort on a million numbers.
#ifndef QUORVEL_TRANSPORT_RADIX_SORT_H
#define QUORVEL_TRANSPORT_RADIX_SORT_H

#include <cstddef>
#include <cstdint>

#include "../assignment/problem.h"

// A value and its weight, sorted together.
struct weighted_value {
    double value, weight;
};

// Sorts x[0, n) ascending, in place, with `spare` (room for n) for
// scratch, asking `stop` between passes (a pass over 10^8 values takes a
// few tenths of a second), whose answer it ignores: on R's thread R may
// jump out of it.  No NaN; -0 sorts before +0.
void radix_sort_values(double *x, double *spare, std::size_t n, stop_check stop);

// The same for values with weights, by value.
void radix_sort_weighted(weighted_value *x, weighted_value *spare, std::size_t n,
                         stop_check stop);

#endif
