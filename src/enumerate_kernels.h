// The enumeration kernels: the loops that the .C entry points run
// (enumerate.cpp), shared with the .Call faces (listing.cpp), which start
// them anywhere in a listing and stop them after any number of columns.
#ifndef QUORVEL_ENUMERATE_KERNELS_H
#define QUORVEL_ENUMERATE_KERNELS_H

#include <cstddef>

// The listings: k-subsets and k-multisets of n items, sequences of k items
// with and without repeats, and the k-multisets and sequences of k items
// that keep to given frequencies of the items (multiset.h).
enum class Family { subsets, multisets, sequences, distinct, submultisets, multiset_sequences };

// Writes up to `ncols` columns of a count-down listing (every family but
// `distinct`) to `out`, the first being `tuple`, whose items carry the
// offset `base` (0 for the .C faces, 1 for R); steps `tuple` on after each
// and stops early after the smallest column.  Returns the end of what it
// wrote.
int *count_down_columns(Family family, int n, int k, int base, int *tuple, int *out,
                        std::size_t ncols);

// Writes up to `ncols` sequences of distinct items in the exchange order to
// `out`, starting at the column whose choice at each depth d is
// pool[d + start[d]] (start null: the first column).  `pool` holds the n
// items and comes back in its entry order; `prefix` has k rows of scratch.
// Returns the end of what it wrote.
int *exchange_columns(int *pool, int *prefix, int n, int k, const int *start, int *out,
                      std::size_t ncols);

#endif
