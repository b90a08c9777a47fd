// Sparse linear assignment: the shortest augmenting paths of lsap.cpp over
// the stored arcs only, each search a Dijkstra with a binary heap, so that
// its cost follows the arcs it touches rather than the size of the matrix.
//
// The potentials are those of the dense solver: reduced costs
// cost - u[i] - v[j] stay non-negative and are zero on every assigned arc,
// free columns keep v = 0 and every v stays <= 0, so the matching that
// assigns every row is optimal for a rectangular problem too.  A row that
// may stay unmatched has one more arc, to a private free column of cost
// `unmatched` that no other row reaches; once taken, that row is never on
// a path again.  Costs are compared exactly: no epsilon, no scaling.

#include "lsap_sparse.h"

#include <limits>

namespace {

const double INF = std::numeric_limits<double>::infinity();

// Relaxing about this many arcs takes a few milliseconds: poll that often.
const long long ARCS_PER_POLL = 1LL << 20;

// arc4row of a row that has no arc yet.
const int FREE_ROW = -2;
// slot of a column: its place in the heap, or one of these.
const int UNREACHED = -1, SCANNED = -2;

struct solver {
    sparse_costs c;
    double *u, *v;     // row and column potentials
    double *dist;      // by column: path length found this search, INF if none
    double *rowdist;   // by scan order: the length at which that row was reached
    int *arc4row, *row4col;
    int *predarc, *predrow; // by column: the arc, and its row, the best path enters by
    int *heap;         // the reached, unscanned assigned columns, a min-heap on dist
    int heap_size;
    int *slot;         // by column: its position in the heap, or UNREACHED, SCANNED
    int *touched;      // the columns this search reached, to reset afterwards
    int ntouched;
    int *rows;         // the rows this search scanned, in order
    int nrows;
    long long arcs;    // arcs relaxed since the last poll
    bool (*stop)(void *);
    void *stop_data;
};

void place(solver &s, int column, int position) {
    s.heap[position] = column;
    s.slot[column] = position;
}

void sift_up(solver &s, int position) {
    const int column = s.heap[position];
    const double d = s.dist[column];
    while (position > 0) {
        const int parent = (position - 1) / 2;
        if (!(d < s.dist[s.heap[parent]]))
            break;
        place(s, s.heap[parent], position);
        position = parent;
    }
    place(s, column, position);
}

int pop_min(solver &s) {
    const int top = s.heap[0];
    s.slot[top] = SCANNED;
    const int last = s.heap[--s.heap_size];
    if (s.heap_size == 0)
        return top;
    const double d = s.dist[last];
    int position = 0;
    for (;;) {
        int child = 2 * position + 1;
        if (child >= s.heap_size)
            break;
        if (child + 1 < s.heap_size && s.dist[s.heap[child + 1]] < s.dist[s.heap[child]])
            child++;
        if (!(s.dist[s.heap[child]] < d))
            break;
        place(s, s.heap[child], position);
        position = child;
    }
    place(s, last, position);
    return top;
}

// Where a search ends: the row whose arc reaches a free column first, that
// arc (or STAYS_UNMATCHED for the row's private column) and the length.
struct path_end {
    int row, arc;
    double length;
};

// Relaxes the arcs of row i, reached at path length `reached`.  Free
// columns all have v = 0 and end the search, so for them only the shortest
// length matters: one running minimum in `end`, no labels.
void scan_row(solver &s, int i, double reached, path_end &end) {
    s.rows[s.nrows] = i;
    s.rowdist[s.nrows++] = reached;
    const double h = reached - s.u[i];
    const int first = s.c.start[i], last = s.c.start[i + 1];
    for (int k = first; k < last; k++) {
        const int j = s.c.column[k];
        if (s.slot[j] == SCANNED)
            continue;
        const double r = h + (s.c.cost[k] - s.v[j]);
        if (s.row4col[j] < 0) {
            if (r < end.length)
                end = {i, k, r};
        } else if (r < s.dist[j]) {
            if (s.slot[j] == UNREACHED) {
                s.touched[s.ntouched++] = j;
                place(s, j, s.heap_size++);
            }
            s.dist[j] = r;
            s.predarc[j] = k;
            s.predrow[j] = i;
            sift_up(s, s.slot[j]);
        }
    }
    if (s.c.may_stay_unmatched && h + s.c.unmatched < end.length)
        end = {i, STAYS_UNMATCHED, h + s.c.unmatched};
    s.arcs += last - first;
}

enum search_result { FOUND, NO_PATH, STOPPED };

// Dijkstra from the free row `root` to the nearest free column.  Among
// equal lengths a free column wins, ending the search soonest.
search_result shortest_path(solver &s, int root, path_end &end) {
    s.nrows = 0;
    s.ntouched = 0;
    s.heap_size = 0;
    end = {-1, STAYS_UNMATCHED, INF};
    scan_row(s, root, 0.0, end);
    while (s.heap_size > 0 && end.length > s.dist[s.heap[0]]) {
        const int j = pop_min(s);
        scan_row(s, s.row4col[j], s.dist[j], end);
        if (s.arcs >= ARCS_PER_POLL) {
            s.arcs = 0;
            if (s.stop(s.stop_data))
                return STOPPED;
        }
    }
    return end.length == INF ? NO_PATH : FOUND;
}

// Moves the potentials so that the scanned arcs stay feasible and the path
// becomes tight, flips the path and forgets the search's labels.
void augment(solver &s, const path_end &end) {
    const int root = s.rows[0];
    s.u[root] += end.length;
    for (int k = 1; k < s.nrows; k++)
        s.u[s.rows[k]] += end.length - s.rowdist[k];
    for (int t = 0; t < s.ntouched; t++) {
        const int j = s.touched[t];
        if (s.slot[j] == SCANNED)
            s.v[j] -= end.length - s.dist[j];
        s.dist[j] = INF;
        s.slot[j] = UNREACHED;
    }
    for (int i = end.row, arc = end.arc;;) {
        const int old = s.arc4row[i];
        s.arc4row[i] = arc;
        if (arc >= 0)
            s.row4col[s.c.column[arc]] = i;
        if (i == root)
            break;
        const int j = s.c.column[old];
        arc = s.predarc[j];
        i = s.predrow[j];
    }
}

// With v = 0, each row's potential is its cheapest arc, which it takes
// when that column is still free (among equal costs a free column first):
// every reduced cost is then non-negative and every taken arc tight.
// Most rows of a sparse problem need no search after this.
bool greedy_start(solver &s) {
    const int TAKEN = -3;
    for (int i = 0; i < s.c.n; i++) {
        double lowest = INF;
        int best = FREE_ROW;
        const int first = s.c.start[i], last = s.c.start[i + 1];
        for (int k = first; k < last; k++) {
            const double x = s.c.cost[k];
            const bool free_column = s.row4col[s.c.column[k]] < 0;
            if (x < lowest) {
                lowest = x;
                best = free_column ? k : TAKEN;
            } else if (x == lowest && best == TAKEN && free_column) {
                best = k;
            }
        }
        if (s.c.may_stay_unmatched &&
            (s.c.unmatched < lowest || (s.c.unmatched == lowest && best < 0))) {
            lowest = s.c.unmatched;
            best = STAYS_UNMATCHED;
        }
        s.u[i] = lowest == INF ? 0.0 : lowest;
        if (best >= 0 || best == STAYS_UNMATCHED) {
            s.arc4row[i] = best;
            if (best >= 0)
                s.row4col[s.c.column[best]] = i;
        }
        s.arcs += last - first;
        if (s.arcs >= ARCS_PER_POLL) {
            s.arcs = 0;
            if (s.stop(s.stop_data))
                return false;
        }
    }
    return true;
}

} // namespace

std::size_t lsap_sparse_work_doubles(int n, int m) {
    return 2 * std::size_t(n) + 2 * std::size_t(m);
}
std::size_t lsap_sparse_work_ints(int n, int m) { return std::size_t(n) + 6 * std::size_t(m); }

lsap_status lsap_sparse_solve(const sparse_costs &costs, int *arc4row, double *work_doubles,
                              int *work_ints, bool (*stop)(void *), void *stop_data) {
    const int n = costs.n, m = costs.m;
    solver s;
    s.c = costs;
    s.u = work_doubles;
    s.v = s.u + n;
    s.dist = s.v + m;
    s.rowdist = s.dist + m;
    s.arc4row = arc4row;
    s.row4col = work_ints;
    s.predarc = s.row4col + m;
    s.predrow = s.predarc + m;
    s.heap = s.predrow + m;
    s.slot = s.heap + m;
    s.touched = s.slot + m;
    s.rows = s.touched + m;
    s.heap_size = s.ntouched = s.nrows = 0;
    s.arcs = 0;
    s.stop = stop;
    s.stop_data = stop_data;
    for (int i = 0; i < n; i++)
        s.arc4row[i] = FREE_ROW;
    for (int j = 0; j < m; j++) {
        s.v[j] = 0.0;
        s.dist[j] = INF;
        s.row4col[j] = -1;
        s.slot[j] = UNREACHED;
    }
    if (!greedy_start(s))
        return LSAP_INTERRUPTED;
    for (int root = 0; root < n; root++) {
        if (s.arc4row[root] != FREE_ROW)
            continue;
        path_end end;
        const search_result found = shortest_path(s, root, end);
        if (found == NO_PATH)
            return LSAP_INFEASIBLE;
        if (found == STOPPED)
            return LSAP_INTERRUPTED;
        augment(s, end);
    }
    return LSAP_SOLVED;
}
