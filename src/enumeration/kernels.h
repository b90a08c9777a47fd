// The enumeration kernels: the loops that the .C entry points run
// (kernels.cpp), shared with the .Call faces (listing_face.cpp), which start
// them anywhere in a listing and stop them after any number of columns.
#ifndef QUORVEL_ENUMERATE_KERNELS_H
#define QUORVEL_ENUMERATE_KERNELS_H

#include <cstddef>

// The listings: k-subsets and k-multisets of n items, sequences of k items
// with and without repeats, and the k-multisets and sequences of k items
// that keep to given frequencies of the items (multiset.h).
enum class Family { subsets, multisets, sequences, distinct, submultisets, multiset_sequences };

// The order of a listing: the library's own (that of the .C faces), or
// lexicographic with row 0 the most significant, as the peers list.
enum class Order { library, lexicographic };

// Writes up to `ncols` columns of a count-down listing (subsets, multisets
// or sequences with repeats) to `out`, the first being `tuple`, whose items carry the
// offset `base` (0 for the .C faces, 1 for R); leaves `tuple` at the next
// column, so that another call goes on from there, and stops early after
// the smallest column.  Returns the end of what it wrote.
int *count_down_columns(Family family, int n, int k, int base, int *tuple, int *out,
                        std::size_t ncols);

// Writes up to `ncols` sequences of distinct items in the exchange order to
// `out`, starting at the column whose choice at each depth d is
// pool[d + start[d]] (start null: the first column).  `pool` holds the n
// items and comes back in its entry order; `prefix` has k rows of scratch.
// Returns the end of what it wrote.
int *exchange_columns(int *pool, int *prefix, int n, int k, const int *start, int *out,
                      std::size_t ncols);

// Writes up to `ncols` sequences of distinct items in lexicographic order
// (lexicographic.cpp) to `out`, starting at the column of the choices
// `start` (null: the first column).  `pool` holds the n items ascending and
// comes back so; `prefix` has k rows of scratch.  Returns the end of what
// it wrote.
int *lexicographic_columns(int *pool, int *prefix, int n, int k, const int *start, int *out,
                           std::size_t ncols);

// The same without a pool, the items being 0 .. n-1 offset by `base`, from
// the column of the choices `digit`, which it leaves at the choices of the
// next column.  Each run of the last row is written as stretches of
// consecutive items, so a column costs its k stores whatever n.
int *lexicographic_runs(int n, int k, int *digit, int base, int *out, std::size_t ncols);

#endif
