// Positions in the enumeration's listings, both ways: the column at a given
// position (unranking) and the position of a given column (ranking), in each
// listing's own order, columns numbered from 0, with no column before it
// walked.  Listings are those numbered in 64 bits (counts.h); items carry an
// offset `base` (0 for the .C faces' numbering, 1 for R's).
//
// One small set of functions per family, so that another order or another
// kind of listing can be added beside them.
#ifndef QUORVEL_UNRANK_H
#define QUORVEL_UNRANK_H

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Combinations: the k-subsets of `items` items in decreasing colexicographic
// order, of which there are `count`; with `spread` = 1, the k-multisets of
// items - k + 1 items, which are those subsets with i taken off row i.

// C(m, j) for m < items and 1 <= j <= k, capped at kCountCap + 1, row j - 1
// at table + (j - 1) * items: each row of a column is then found by a
// binary search over loads instead of computed binomials.  Null where the
// table would be too large; binomials are then computed.
struct Binomials {
    const std::uint64_t *table;
    std::uint64_t items;
};

// Elements of the table for `items` and k, 0 when it is not worth keeping.
std::size_t binomial_table_size(std::uint64_t items, int k);
void fill_binomial_table(std::uint64_t items, int k, std::uint64_t *table);

// A column unranked from its last row up, a block of rows at a time.
struct ColexCursor {
    std::uint64_t rest;  // the increasing rank left for rows 0 .. row-1
    std::uint64_t above; // every row left holds less than this
    int row;             // rows 0 .. row-1 are still to fill
};

ColexCursor colex_cursor(std::uint64_t items, int k, std::uint64_t count, std::uint64_t rank);

// Fills rows row - 1 down to row - rows: row i at block[i - (row - rows)],
// so that block holds those rows in their order.
void colex_rows(ColexCursor &cursor, int rows, const Binomials &binomials, int spread, int base,
                int *block);

void unrank_colex(std::uint64_t items, int k, std::uint64_t count, std::uint64_t rank,
                  const Binomials &binomials, int spread, int base, int *tuple);

// The rank of `column` (k values, items offset by base), or false when it
// is no column of this listing: values outside 1 .. n (0-based: 0 .. n-1)
// or rows not strictly increasing (with spread, not non-decreasing).
bool rank_colex(std::uint64_t n, int k, std::uint64_t count, const Binomials &binomials,
                int spread, int base, const double *column, std::uint64_t *rank);

// ---------------------------------------------------------------------------
// Sequences with repeats: column `rank` holds the base-n digits of
// count - 1 - rank, row 0 least significant.

struct SequenceCursor {
    std::uint64_t value; // the digits of rows row .. k-1
    int row;             // the next row to fill
};

SequenceCursor sequence_cursor(std::uint64_t count, std::uint64_t rank);

// Fills rows row up to row + rows - 1: row i at block[i - row].
void sequence_rows(SequenceCursor &cursor, int rows, std::uint64_t n, int base, int *block);

void unrank_sequence(std::uint64_t n, int k, std::uint64_t count, std::uint64_t rank, int base,
                     int *tuple);

bool rank_sequence(std::uint64_t n, int k, std::uint64_t count, int base, const double *column,
                   std::uint64_t *rank);

// ---------------------------------------------------------------------------
// Sequences of distinct items, in either of their orders.  Column `rank` is
// a choice at each depth d, digit[d] below n - d: the digits of the rank in
// a mixed radix, since each choice at depth d heads (n-d-1)! / (n-k)!
// columns whatever was chosen above it.  The orders differ in what a digit
// chooses.

// 21! is past kCountCap: no numbered listing of distinct items has more
// rows.
constexpr int kMaxDistinctRows = 20;

void distinct_digits(std::uint64_t n, int k, std::uint64_t rank, int *digit);

// The choices of the first column of the next run of the last row: the
// last row's choice back to 0 and those above it stepped on.  False after
// the last run.
bool next_prefix(int n, int k, int *digit);

// The exchange order: digit[d] = i - d for pool[i].  No pool of n items is
// built: the pool at depth d differs from 0 .. n-1 in at most d places,
// which are all the state kept.

// The column of the choices `digit`.
void exchange_column(int k, const int *digit, int base, int *column);

// Writes up to `ncols` columns from the one of the choices `digit` on, and
// leaves `digit` at the choices of the next.  Each run of the last row is
// written as stretches of consecutive items, so that a column costs its
// k stores, whatever n.  Returns the end of what it wrote.
int *exchange_runs(int n, int k, int *digit, int base, int *out, std::size_t ncols);

bool rank_exchange(std::uint64_t n, int k, int base, const double *column, std::uint64_t *rank);

// Lexicographic order (the kernels are in lexicographic.cpp): digit[d]
// picks the digit[d]-th smallest item that rows 0 .. d-1 left free.

// The column of the choices `digit`, and its 0-based items in ascending
// order in `taken` (k elements each).
void lexicographic_column(int k, const int *digit, int base, int *column, int *taken);

bool rank_lexicographic(std::uint64_t n, int k, int base, const double *column,
                        std::uint64_t *rank);

// ---------------------------------------------------------------------------
// Random positions, as R's sample.int(count, size, replace) draws them from
// R's stream (the caller holds GetRNGstate): 1-based, in the order drawn,
// distinct unless `replace` (or size > count, where they cannot be).
// `scratch` holds sample_scratch_bytes(count, size, replace) bytes.  Polls for Ctrl-C and time
// limits on the R thread (host/interrupt.h), with release(release_data) to give
// back what the caller holds (the stream, at least) should R jump.

std::size_t sample_scratch_bytes(double count, std::size_t size, bool replace);
void sample_positions(double count, std::size_t size, bool replace, void *scratch, double *out,
                      void (*release)(void *), void *release_data);

#endif
