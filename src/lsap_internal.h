// What the dense kernel's two halves share: the solver's state over the
// caller's scratch, and the vectorised row scans.  lsap.cpp holds the
// shortest augmenting paths, lsap_init.cpp the initialisation phases.
#ifndef QUORVEL_LSAP_INTERNAL_H
#define QUORVEL_LSAP_INTERNAL_H

#include <cstddef>
#include <limits>

#include "lsap.h"

const double LSAP_INF = std::numeric_limits<double>::infinity();

// Scanning about this many cells takes a few milliseconds: poll that often.
const long long LSAP_CELLS_PER_POLL = 1LL << 22;

// Scans keep the smallest length of each block of this many columns, so
// that the columns at the smallest are found without another full pass.
const int LSAP_BLOCK = 32;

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
    // Scratch of the searches (lsap.cpp) and of the phases (lsap_init.cpp).
    double *dist;    // by column: tentative path length, +Inf once settled
    double *vscan;   // by column: v, or -Inf once settled so no scan updates it
    double *pred;    // by column: the row the best path enters it from
    double *rowdist; // by scanned row: the length at which it was reached
    double *coldist; // by settled column: its final length
    double *blockmin; // by block of columns: the smallest dist after the last scan
    int nblocks;
    bool wide;       // the scans run on four lanes (lsap_wide_lanes())
    int *rows;       // the rows scanned by the current search, in order
    int *settled;    // the columns settled by the current search, in order
    const double *row(int i) const { return a + std::size_t(i) * m; }
};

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

// The smallest and second smallest of row[j] - v[j] over j < m (the second
// may equal the smallest: it is the smallest of the others).
struct two_lowest {
    double lowest, second;
};

// The vectorised scans of lsap_scan.cpp.  lsap_scan_row() updates dist
// and pred from row i reached at `reached` and returns the smallest dist
// left (each block's in blockmin); lsap_scan_root() sets them from the
// root; lsap_two_lowest() gives row's two lowest row[j] - v[j];
// lsap_take_minima() lowers v to row i's costs where smaller, noting i in
// `cheapest`.  lsap_wide_lanes(): whether this processor runs the AVX2 ones.
double lsap_scan_row(lsap_state &s, int i, double reached);
double lsap_scan_root(lsap_state &s, int root);
two_lowest lsap_two_lowest(const lsap_state &s, const double *row);
void lsap_take_minima(const lsap_state &s, int i, double *cheapest);
bool lsap_wide_lanes();

// The first column j >= from where row[j] - v[j] is `value`, or -1.
int lsap_find(const double *row, const double *v, int m, double value, int from);

// The phases of lsap_init.cpp: they leave s.free_rows[0, nfree) with the
// rows still free and the potentials feasible and tight on the pairs they
// made.  LSAP_SOLVED then, or the problem seen infeasible, or stopped.
lsap_status lsap_initialise(lsap_state &s);

#endif
