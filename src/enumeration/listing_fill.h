// The engine that fills a listing's result (listing_fill.cpp), and what
// the enumeration's .Call faces (listing_face.cpp) share with it: the listing a
// face names, a multiset's items, the scratch of unranking and ranking, and
// the helpers both sides use.
#ifndef QUORVEL_LISTING_FILL_H
#define QUORVEL_LISTING_FILL_H

#include <cstddef>
#include <cstdint>

#include "kernels.h"
#include "multiset.h"
#include "unrank.h"

// Positions given one by one are each unranked, so their chunks are
// shorter: at most this many columns, which is also how often a ranking
// polls.
constexpr std::size_t kIndexChunkColumns = std::size_t(1) << 14;

// A thread's scratch for writing columns, and a ranking's.
struct ListingScratch {
    int *tuple;  // the current column; the kernels' prefix
    int *pool;   // the items 1 .. n of a kernel of distinct items that keeps them
    int *digits; // the choices of distinct items at each depth
    int *written;          // a multiset's current column as written
    int *left;             // the copies of each of its items not in the column
    std::uint64_t *counts; // the programme that counts its sequences
    int *tile;             // columns on their way to the result, when not written there
};

// A multiset's listing: its items and, for combinations, the table that
// numbers them and the last column.
struct MultisetJob {
    Multiset set;
    SubmultisetTable table;
    const int *least;
};

inline int colex_spread(Family family) { return family == Family::multisets ? 1 : 0; }

// How a family's lexicographic listing comes from the kernels: as the
// library's listing mirrored, items i as n + 1 - i and rows reversed (the
// count-downs, whose library order is decreasing colexicographic or a
// count-down with row 0 least significant; a multiset's combinations
// mirror those of its frequencies reversed); from a kernel of its own
// (distinct items); or as the library's listing, which is lexicographic
// (a multiset's permutations).
enum class LexicographicBy { mirror, kernel, itself };

inline LexicographicBy lexicographic_by(Family family) {
    switch (family) {
    case Family::distinct: return LexicographicBy::kernel;
    case Family::multiset_sequences: return LexicographicBy::itself;
    default: return LexicographicBy::mirror;
    }
}

inline bool mirrored(Family family, Order order) {
    return order == Order::lexicographic && lexicographic_by(family) == LexicographicBy::mirror;
}

// What a face lists: a family of n items in columns of k rows in one of
// its orders, as the columns or the rows of the result; its count, and for
// a multiset its items (for a mirrored listing, those of its frequencies
// reversed).
struct Listing {
    Family family;
    Order order;
    bool rows;
    int n, k;
    std::uint64_t count;
    const MultisetJob *multiset;
};

// R_alloc'd room for `count` ints.
int *r_alloc_ints(std::size_t count);

// Asks for huge pages behind a fresh, large result (advice only).
void advise_huge_pages(int *data, std::size_t elements);

// The binomial table of combinations for `positions` columns unranked or
// ranked one by one, or none when it does not pay.
Binomials binomials_for(Family family, int n, int k, std::size_t positions);

// Writes ncols columns of the listing into `out`, the result's matrix
// (columns, or rows with l.rows): those from position `first` (0-based)
// on, or at the 1-based positions `index` when it is not null, on up to
// `threads` threads.  Polls R for Ctrl-C on R's thread; every worker is
// joined when it returns and when R jumps out of a poll.
void fill_listing(const Listing &l, std::uint64_t first, const double *index, int *out,
                  std::size_t ncols, double threads);

#endif
