// Combinations and permutations of a multiset: items that may each appear
// up to a given number of times, their frequencies.  Combinations come in
// the library's count-down order (decreasing colexicographic, as those with
// and without replacement, which are the multisets of frequencies k and 1);
// permutations in lexicographic order, row 0 the most significant, since
// the exchange order has no multiset form.
//
// Three parts: the counts and the table that numbers combinations
// (multiset_counts.cpp), the kernels that write columns (multiset.cpp),
// and positions both ways (multiset_unrank.cpp).  Nothing here calls R but
// the counts, which poll for Ctrl-C on R's thread; scratch comes from the
// caller.
#ifndef QUORVEL_MULTISET_H
#define QUORVEL_MULTISET_H

#include <cstddef>
#include <cstdint>

#include "wide.h"

// A multiset as the kernels see it: only the items that may appear, each
// with its frequency capped at k (more copies never fit in a column).
struct Multiset {
    int n;            // items of positive frequency
    int k;            // rows of a column, at most the sum of freq
    const int *freq;  // how often each may appear, 1 .. k
    const int *value; // what each is written as, ascending: its number
                      // among all the items given, plus the offset base
};

// The items of positive frequency among `all` frequencies (whole doubles).
int multiset_items(const double *freq, std::size_t all);
// Their frequencies capped at k and their values, n of each.
void compact_multiset(const double *freq, std::size_t all, int k, int base, int *compact_freq,
                      int *value);

// ---------------------------------------------------------------------------
// Counts (multiset_counts.cpp).  In 64 bits capped at kCountCap + 1, as
// listing_count() (counts.h); as the nearest double of the exact count.

// The ways to choose m rows from items 0 .. j-1, for the m that a column
// can leave to them: row j of the table covers m from low[j] on, the
// ranking and unranking of combinations read nothing else.
struct SubmultisetTable {
    const std::uint64_t *ways; // row j at ways[start[j] .. start[j+1])
    const std::size_t *start;  // n + 1
    const int *low;            // n
};

// Cells of the table, or 0 when it would hold more than kMaxTableCells.
constexpr std::size_t kMaxTableCells = std::size_t(1) << 27;
std::size_t submultiset_table_cells(const Multiset &m);
// Fills the table and returns the columns of the listing (the rows that
// follow a value past the cap are left unset); `sums` holds k + 1 values.
std::uint64_t fill_submultiset_table(const Multiset &m, std::uint64_t *ways, std::size_t *start,
                                     int *low, std::uint64_t *sums);

// The sequences of `length` items from a multiset with `left[i]` copies of
// item i, i < n, in 64 bits; `scratch` holds arrangement_scratch(length).
std::size_t arrangement_scratch(int length);
std::uint64_t arrangement_count(const int *left, int n, int length, std::uint64_t *scratch);

// Combinations (`ordered` false) or permutations of k items of a multiset
// of any frequencies (`all` whole doubles up to 2^31 - 1) and any whole k:
// in 64 bits, capped, and exactly in wide integers, which is false (and
// `count` past every double) from 2^(kWideStop - 1) on.  `scratch` holds
// multiset_count_bytes() bytes for the one or the other (`wide`); callers
// refuse what passes kMaxCountBytes.  Both poll for Ctrl-C and time limits.
std::size_t multiset_count_bytes(bool ordered, const double *freq, std::size_t all, double k,
                                 bool wide);
std::uint64_t multiset_count_capped(bool ordered, const double *freq, std::size_t all, double k,
                                    void *scratch);
bool multiset_count_exact(bool ordered, const double *freq, std::size_t all, double k,
                          void *scratch, Wide *count);
constexpr std::size_t kMaxCountBytes = std::size_t(1) << 28;

// ---------------------------------------------------------------------------
// Kernels (multiset.cpp).  A column is held as item indices into the
// Multiset (`tuple`), with `written` its k values; each kernel writes up to
// `ncols` columns from that one on, leaves the state at the next column
// (so that another call goes on from there) and stops early after the last.
// Returns the end of what it wrote.

// Combinations: rows non-decreasing.  `least` holds the last column's rows
// (least_submultiset), below which no row can go.
void least_submultiset(const Multiset &m, int *least);
int *submultiset_columns(const Multiset &m, const int *least, int *tuple, int *written, int *out,
                         std::size_t ncols);

// Permutations: `left` holds each item's copies not in the column.
int *arrangement_columns(const Multiset &m, int *tuple, int *left, int *written, int *out,
                         std::size_t ncols);

// ---------------------------------------------------------------------------
// Positions (multiset_unrank.cpp), columns numbered from 0 in the listing's
// order.  Ranking reads the column's values (items offset by base) and
// returns false for a column of no such listing.

// Combinations: `written` gets the values, and may be null.
void unrank_submultiset(const Multiset &m, const SubmultisetTable &table, std::uint64_t rank,
                        int *tuple, int *written);
bool rank_submultiset(const Multiset &m, const SubmultisetTable &table, const double *column,
                      int *tuple, std::uint64_t *rank);

// Permutations; `scratch` holds arrangement_scratch(k).
void unrank_arrangement(const Multiset &m, std::uint64_t rank, int *tuple, int *left,
                        int *written, std::uint64_t *scratch);
bool rank_arrangement(const Multiset &m, const double *column, int *left, std::uint64_t *scratch,
                      std::uint64_t *rank);

#endif
