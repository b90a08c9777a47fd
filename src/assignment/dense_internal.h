// What the dense kernel's parts share: the solver's state over the
// caller's scratch, and the row scans.  dense_paths.cpp holds the shortest
// augmenting paths, dense_init.cpp the initialisation phases, dense_scan.cpp
// the scans, dense_auction.cpp the auction start.
#ifndef QUORVEL_LSAP_INTERNAL_H
#define QUORVEL_LSAP_INTERNAL_H

#include <algorithm>
#include <cstddef>
#include <limits>

#include "dense.h"
#include "dense_team.h"

const double LSAP_INF = std::numeric_limits<double>::infinity();

// Scanning about this many cells takes a few milliseconds: poll that often.
const long long LSAP_CELLS_PER_POLL = 1LL << 22;

// A team splits the scan of each single row from this many columns on;
// passes over many rows at once, wherever it runs.
const int LSAP_SPLIT_ROW_COLUMNS = 8192;

// Scans keep the smallest length of each block of this many columns, so
// that the columns at the smallest are found without another full pass.
const int LSAP_BLOCK = 32;

// Column-major, augmenting row reduction looks at a row through this many
// of its cheapest columns (lsap_state's cheap_cost), so that it seldom has
// to scan along the row, one cache line per column.
const int LSAP_CHEAPEST = 4;

struct lsap_state {
    const lsap_problem *p;
    const double *a;
    int n, m;
    double *u, *v;   // the potentials (the caller's)
    int *col4row;    // the caller's; -1: free, or unassigned once done
    int *row4col;    // -1: free column
    int *free_rows;  // rows still to be assigned, nfree of them
    int nfree;
    long long cells; // cells scanned since the last poll
    // Scratch of the searches (dense_paths.cpp) and of the phases (dense_init.cpp).
    double *dist;    // by column: tentative path length, +Inf once settled
    double *vscan;   // by column: v, or -Inf once settled so no scan updates it
    double *pred;    // by column: the row the best path enters it from
    double *rowdist; // by scanned row: the length at which it was reached
    double *coldist; // by settled column: its final length
    double *blockmin; // by block of columns: the smallest dist after the last scan
    int nblocks;
    bool wide;       // the scans run on four lanes (lsap_wide_lanes())
    // Row-major scans and passes split into `parts` ranges of blocks of
    // columns (rows, for the check of the costs), one per thread of the
    // team; 1: all on the caller's thread, with no team.
    lsap_team *team;
    int parts;
    // Whether the scans of single rows are split too: they wait for the
    // team after every row, which pays only on rows this long.
    bool split_rows;
    double part_lowest[LSAP_MOST_THREADS]; // with a team: each part's smallest in the last scan
    int *rows;       // the rows scanned by the current search, in order
    int *settled;    // the columns settled by the current search, in order
    bool by_columns; // the costs are column-major (lsap_problem)
    long long strided_left; // scans along a row by_columns may still take
    // Column-major, during the initialisation only (over the searches'
    // scratch): row i's LSAP_CHEAPEST lowest cost(i, j) - v[j] when last
    // counted, rising, at cheap_cost[k * n + i] and their columns at
    // cheap_col[k * n + i] (-1: none).  v only falls while they are used,
    // so every other column's stays at least the last of them.
    double *cheap_cost;
    double *cheap_col;
    const double *row(int i) const { return a + std::size_t(i) * m; } // row-major only
    double cost(int i, int j) const {
        return by_columns ? a[i + std::size_t(j) * n] : a[std::size_t(i) * m + j];
    }
};

// The first block of a team's part `part` (of s.parts); part s.parts: the
// end.
inline int lsap_first_block(const lsap_state &s, int part) {
    return int((long long)s.nblocks * part / s.parts);
}

// The columns [start, end) of block b.
struct block_span {
    int start, end;
};
inline block_span block_of(const lsap_state &s, int b) {
    return {b * LSAP_BLOCK, b * LSAP_BLOCK + LSAP_BLOCK < s.m ? b * LSAP_BLOCK + LSAP_BLOCK : s.m};
}

// True when the caller wants the solve stopped; polls about every
// LSAP_CELLS_PER_POLL cells.
inline bool lsap_poll(lsap_state &s, long long cells) {
    s.cells += cells;
    if (s.cells < LSAP_CELLS_PER_POLL)
        return false;
    s.cells = 0;
    return s.p->stop != nullptr && s.p->stop(s.p->stop_data);
}

// Puts cost x of column j among row i's cheapest (lsap_state's cheap_cost)
// if it lies below the last of them; after any equal to it, so that of
// equal costs the column counted first stays first.
inline void lsap_keep_cheapest(double *cheap_cost, double *cheap_col, int n, int i, double x, int j) {
    int k = LSAP_CHEAPEST - 1;
    if (!(x < cheap_cost[std::size_t(k) * n + i]))
        return;
    for (; k > 0 && x < cheap_cost[std::size_t(k - 1) * n + i]; k--) {
        cheap_cost[std::size_t(k) * n + i] = cheap_cost[std::size_t(k - 1) * n + i];
        cheap_col[std::size_t(k) * n + i] = cheap_col[std::size_t(k - 1) * n + i];
    }
    cheap_cost[std::size_t(k) * n + i] = x;
    cheap_col[std::size_t(k) * n + i] = j;
}

// The smallest and second smallest of cost(i, j) - v[j] over a row (the
// second may equal the smallest: it is the smallest of the others).
struct two_lowest {
    double lowest, second;
};

// Takes x into the two lowest so far.
inline void lsap_take_lowest(two_lowest &t, double x) {
    t.second = std::min(t.second, std::max(t.lowest, x));
    t.lowest = std::min(t.lowest, x);
}

// The row scans of dense_scan.cpp, over row i's columns in either layout
// (vectorised on row-major costs).  lsap_scan_row() updates dist and pred
// from row i reached at `reached` and returns the smallest dist left (each
// block's in blockmin); lsap_scan_root() sets them from the root;
// lsap_two_lowest() gives the two lowest cost(i, j) - v[j] (row-major);
// lsap_count_cheapest() counts row i's cheapest columns again
// (column-major); lsap_find() the first column j >= from where it is
// `value`, lsap_free_at() the first free one, or -1.  Each scan of a
// column-major row takes one of s.strided_left, which may go below 0: the
// caller then stops.
double lsap_scan_row(lsap_state &s, int i, double reached);
double lsap_scan_root(lsap_state &s, int root);
two_lowest lsap_two_lowest(lsap_state &s, int i);
void lsap_count_cheapest(lsap_state &s, int i);
int lsap_find(lsap_state &s, int i, double value, int from);
int lsap_free_at(lsap_state &s, int i, double value, int from);

// Row-major column reduction's pass over rows [first, last): lowers v to
// their costs where smaller, noting the row in `cheapest`.
void lsap_take_minima(lsap_state &s, int first, int last, double *cheapest);

// Column-major, v = 0: every row's cheapest columns (cheap_cost) in one
// pass down the columns, which also takes the range of the costs.  True
// when stopped.
bool lsap_cheapest_by_columns(lsap_state &s, cost_range &range);

// The range of the costs in a pass of its own.  True when stopped.
bool lsap_range_of_costs(lsap_state &s, cost_range &range);

// Whether this processor runs the AVX2 scans.
bool lsap_wide_lanes();

// The phases of dense_init.cpp: they leave s.free_rows[0, nfree) with the
// rows still free and the potentials feasible and tight on the pairs they
// made.  LSAP_SOLVED then, or the problem seen infeasible, or stopped.
lsap_status lsap_initialise(lsap_state &s);

// The auction start of dense_auction.cpp, for a square row-major problem:
// whether it pays once the other phases left s.nfree rows free, and the
// prices it leaves in v, with every row and column let go.  LSAP_SOLVED,
// or LSAP_INTERRUPTED when stopped.
bool lsap_auction_pays(const lsap_state &s);
lsap_status lsap_auction_prices(lsap_state &s);

#endif
