// Unranking: the column at a given position of a listing, in the listing's
// own order, columns numbered from 0.  Listings are those numbered in 64
// bits (counts.h).
#ifndef QUORVEL_UNRANK_H
#define QUORVEL_UNRANK_H

#include <cstdint>

// Column `rank` of the k-subsets of 0 .. n-1 in decreasing colexicographic
// order, of which there are `count`, into `tuple` with items offset by
// `base`.  With `spread` = 1 it gives the k-multisets of n - k + 1 items,
// which are the k-subsets of n items with i taken off row i.
void unrank_colex(std::uint64_t n, int k, std::uint64_t count, std::uint64_t rank, int spread,
                  int base, int *tuple);

// Column `rank` of the n^k = `count` sequences with repeats.
void unrank_sequence(std::uint64_t n, int k, std::uint64_t count, std::uint64_t rank, int base,
                     int *tuple);

// Column `rank` of the sequences of k distinct items from n as the choice
// made at each depth of the exchange: digit[d] = i - d for pool[i].
void unrank_exchange(std::uint64_t n, int k, std::uint64_t rank, int *digit);

#endif
