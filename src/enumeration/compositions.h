// Compositions of n into k parts as columns of k rows, in lexicographic
// order: every sequence of k parts from a set of allowed values (positive,
// or with 0 for weak compositions, or any given set) summing to n.
//
// The interface, free functions over a column `a` of k ints and the table
// `t` of how many sequences of m parts sum to r (exact up to kCountCap):
//   composition_first(t, a)       the first column, false if none;
//   composition_next(t, a)        its successor in place, false after the
//                                 last;
//   composition_unrank(t, r, a)   the column at 0-based position r;
//   composition_rank(t, a, &r)    the position of a, false if a is not a
//                                 column of the listing.
#ifndef QUORVEL_COMPOSITIONS_H
#define QUORVEL_COMPOSITIONS_H

#include <cstddef>
#include <cstdint>

struct CompositionTable {
    int n, k;
    int parts;              // allowed values, ascending, in part[]
    const int *part;
    const int *index;       // n + 1: the position of each value in part[], or -1
    const std::uint64_t *ways; // (k + 1) x (n + 1): sequences of m parts summing to r
    bool contiguous;        // the parts are a run of whole numbers: no search needed
};

std::size_t composition_table_cells(int n, int k);
// Fills ways[] (composition_table_cells of them) for t's parts.
void fill_composition_table(const CompositionTable &t, std::uint64_t *ways);

std::uint64_t composition_count(const CompositionTable &t);
bool composition_first(const CompositionTable &t, int *a);
bool composition_next(const CompositionTable &t, int *a);
void composition_unrank(const CompositionTable &t, std::uint64_t rank, int *a);
bool composition_rank(const CompositionTable &t, const int *a, std::uint64_t *rank);

#endif
