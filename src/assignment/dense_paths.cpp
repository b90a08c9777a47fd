// The dense kernel's shortest augmenting paths (see dense.h), after the
// initialisation phases of dense_init.cpp have assigned most rows.
//
// Each row still free is joined to the matching by a Dijkstra search over
// reduced costs (a[i][j] - v[j]) - u[i], which the potentials keep
// non-negative.  As in Jonker and Volgenant's search, all columns at the
// current shortest length are settled together, and the search ends at
// the first free column among them; the potentials then move so that the
// new pairs are tight, and the path is flipped.  Every scan covers all the
// columns in their own order (dense_scan.cpp): a settled column reads
// v = -Inf, so no scan updates it and it stays at +Inf, out of every
// minimum, and each scan keeps the minimum of every block of columns, so
// the columns at the shortest length are found in the blocks holding it.
//
// A row's option of staying unassigned at price c (lsap_problem's
// `unmatched`) is a private column of cost c that only it reaches: a
// running minimum over the rows scanned, never settled, with potential 0.
//
// Costs are compared as the doubles they are: no epsilon, no scaling.

#include "dense_internal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

// The searches' scratch, over which a column-major initialisation keeps
// every row's cheapest columns.
std::size_t lsap_work_doubles(int n, int m) {
    const std::size_t searches = 3 * std::size_t(m) + 2 * std::size_t(n) + std::size_t(m / LSAP_BLOCK + 1);
    return std::max(searches, 2 * std::size_t(LSAP_CHEAPEST) * std::size_t(n));
}
std::size_t lsap_work_ints(int n, int m) { return std::size_t(m) + 3 * std::size_t(n); }

// Every quantity a solve forms lies within 16(n + 1)S of the costs, for the
// spread S of the finite costs: potentials absorb the costs' offset, and
// path lengths and the moves of the potentials are sums of at most 2n
// differences of costs, plus the initialisation's at most 4n moves of at
// most S each, from auction prices no lower than -64S where it has them
// (on at least 64 rows).  Half the largest double leaves room for the sum
// of two.
static double lsap_extent(double lowest, double highest, int n) {
    const double magnitude = std::fmax(std::fabs(lowest), std::fabs(highest));
    return magnitude + 16.0 * (double(n) + 1.0) * (highest - lowest);
}

bool lsap_dense_range_ok(double lowest, double highest, int n) {
    return lsap_extent(lowest, highest, n) <= DBL_MAX / 2;
}

// Potentials from 0: each is a difference of two alternating path sums of
// at most n steps, so within 2A + 6nS of 0.
bool lsap_range_ok(double lowest, double highest, int n) {
    const double magnitude = std::fmax(std::fabs(lowest), std::fabs(highest));
    return 2.0 * magnitude + 6.0 * double(n) * (highest - lowest) <= DBL_MAX / 2;
}

bool lsap_exact(double lowest, double highest, int n) {
    return lsap_extent(lowest, highest, n) < 9007199254740992.0; // 2^53
}

lsap_status lsap_judge_range(const cost_range &range, double unmatched, int n) {
    if (!range.valid)
        return LSAP_INVALID_COST;
    double lowest = range.lowest, highest = range.highest;
    if (unmatched != LSAP_INF) {
        lowest = std::min(lowest, unmatched);
        highest = std::max(highest, unmatched);
    }
    return lowest > highest || lsap_dense_range_ok(lowest, highest, n) ? LSAP_SOLVED
                                                                        : LSAP_RANGE_TOO_WIDE;
}

namespace {

enum { NO_PATH = -1, STOPPED = -2, UNASSIGNED = -3, NEEDS_ROWS = -4 };

// Where a search ended.
struct path_end {
    int sink;       // the free column reached, or UNASSIGNED (row `last`
                    // stays unassigned), NO_PATH, STOPPED or NEEDS_ROWS
    int last;       // with UNASSIGNED: the row that gives up its column
    int nrows;      // rows[0, nrows) were scanned, reached at rowdist
    int nsettled;   // settled[0, nsettled) were settled, at coldist
    double length;
};

// Settles every unsettled column at `length` and queues it; returns a free
// one among them (which ends the search), or -1.  Called right after a
// scan, so only the blocks whose smallest is `length` need a look.
int settle_blocks(lsap_state &s, double length, int &nsettled, int first, int last) {
    for (int b = first; b < last; b++) {
        if (s.blockmin[b] != length)
            continue;
        const block_span span = block_of(s, b);
        for (int j = span.start; j < span.end; j++) {
            if (s.dist[j] != length)
                continue;
            if (s.row4col[j] < 0)
                return j;
            s.settled[nsettled] = j;
            s.coldist[nsettled++] = length;
            s.dist[j] = LSAP_INF;
            s.vscan[j] = -LSAP_INF;
        }
    }
    return -1;
}

// A team's scan leaves each part's smallest: the blocks of a part whose
// smallest lies above `length`, on other threads' cache lines, need no
// look.
int settle_level(lsap_state &s, double length, int &nsettled) {
    if (!s.split_rows)
        return settle_blocks(s, length, nsettled, 0, s.nblocks);
    for (int part = 0; part < s.parts; part++) {
        if (s.part_lowest[part] != length)
            continue;
        const int first = lsap_first_block(s, part), last = lsap_first_block(s, part + 1);
        const int sink = settle_blocks(s, length, nsettled, first, last);
        if (sink >= 0)
            return sink;
    }
    return -1;
}

// Dijkstra from the free row `root` to the nearest free column (or to its
// cheapest way of staying unassigned).
path_end shortest_path(lsap_state &s, int root) {
    const double price = s.p->unmatched;
    path_end end{NO_PATH, -1, 1, 0, 0.0};
    s.rows[0] = root;
    s.rowdist[0] = 0.0;
    double lowest = lsap_scan_root(s, root);
    double unassigned = price - s.u[root];
    int unassigned_row = root;
    int next = 0; // settled[next, nsettled) are queued: their rows are not yet scanned
    for (;;) {
        if (next == end.nsettled) {
            if (unassigned <= lowest && unassigned != LSAP_INF) {
                end.sink = UNASSIGNED;
                end.last = unassigned_row;
                end.length = unassigned;
                return end;
            }
            if (lowest == LSAP_INF)
                return end;
            const int sink = settle_level(s, lowest, end.nsettled);
            if (sink >= 0) {
                end.sink = sink;
                end.length = lowest;
                return end;
            }
        }
        if (s.strided_left < 0) {
            end.sink = NEEDS_ROWS;
            return end;
        }
        if (lsap_poll(s, s.m)) {
            end.sink = STOPPED;
            return end;
        }
        const double reached = s.coldist[next];
        const int i = s.row4col[s.settled[next++]];
        s.rows[end.nrows] = i;
        s.rowdist[end.nrows++] = reached;
        lowest = lsap_scan_row(s, i, reached);
        const double stay = reached + (price - s.u[i]);
        if (stay < unassigned) {
            unassigned = stay;
            unassigned_row = i;
        }
    }
}

// Moves the potentials so that the scanned edges stay feasible and the path
// becomes tight, flips the path and restores the settled columns' scan.
void augment(lsap_state &s, const path_end &end) {
    const double length = end.length;
    for (int k = 0; k < end.nrows; k++)
        s.u[s.rows[k]] += length - s.rowdist[k];
    for (int k = 0; k < end.nsettled; k++) {
        const int j = s.settled[k];
        s.v[j] -= length - s.coldist[k];
        s.vscan[j] = s.v[j];
    }
    const int root = s.rows[0];
    int j;
    if (end.sink == UNASSIGNED) {
        j = s.col4row[end.last];
        s.col4row[end.last] = -1;
        if (end.last == root)
            return;
    } else {
        j = end.sink;
    }
    for (;;) {
        const int i = int(s.pred[j]);
        s.row4col[j] = i;
        std::swap(s.col4row[i], j);
        if (i == root)
            break;
    }
}

// What a search that ended without a path must undo: the settled columns'
// scan, so that the state stays whole.
void restore_scan(lsap_state &s, const path_end &end) {
    for (int k = 0; k < end.nsettled; k++)
        s.vscan[s.settled[k]] = s.v[s.settled[k]];
}

} // namespace

lsap_status lsap_solve(const lsap_problem &p, int *col4row, double *u, double *v,
                       double *work_doubles, int *work_ints) {
    lsap_state s;
    s.p = &p;
    s.a = p.cost;
    s.n = p.n;
    s.m = p.m;
    s.u = u;
    s.v = v;
    s.col4row = col4row;
    s.dist = work_doubles;
    s.vscan = s.dist + p.m;
    s.pred = s.vscan + p.m;
    s.rowdist = s.pred + p.m;
    s.coldist = s.rowdist + p.n;
    s.blockmin = s.coldist + p.n;
    s.nblocks = (p.m + LSAP_BLOCK - 1) / LSAP_BLOCK;
    s.row4col = work_ints;
    s.free_rows = s.row4col + p.m;
    s.rows = s.free_rows + p.n;
    s.settled = s.rows + p.n;
    s.cheap_cost = work_doubles;
    s.cheap_col = work_doubles + std::size_t(LSAP_CHEAPEST) * p.n;
    s.cells = 0;
    s.wide = lsap_wide_lanes();
    s.by_columns = p.by_columns;
    s.team = p.team;
    s.parts = p.by_columns ? 1 : lsap_team_size(p.team);
    s.split_rows = s.parts > 1 && p.m >= LSAP_SPLIT_ROW_COLUMNS;
    // Past this many scans along column-major rows a copy to row-major costs
    // less (each scan reads a cache line per column; the copy reads the
    // matrix once and writes it once).
    s.strided_left = 32 + p.n / 4;
    if (p.n == 0)
        return LSAP_SOLVED;
    const lsap_status start = lsap_initialise(s);
    if (start != LSAP_SOLVED)
        return start;
    std::copy(s.v, s.v + s.m, s.vscan);
    for (int k = 0; k < s.nfree; k++) {
        const path_end end = shortest_path(s, s.free_rows[k]);
        if (end.sink < 0 && end.sink != UNASSIGNED) {
            restore_scan(s, end);
            return end.sink == NO_PATH    ? LSAP_INFEASIBLE
                   : end.sink == STOPPED ? LSAP_INTERRUPTED
                                         : LSAP_NEEDS_ROWS;
        }
        augment(s, end);
    }
    return LSAP_SOLVED;
}
