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
#include <utility>

namespace {

const double INF = std::numeric_limits<double>::infinity();

// Relaxing about this many arcs takes a few milliseconds: poll that often.
const long long ARCS_PER_POLL = 1LL << 20;

// arc4row of a row that has no arc yet.
const int FREE_ROW = -2;
// slot of a column: its place in the heap, or one of these.
const int UNREACHED = -1, SCANNED = -2;
const int REDUCTION_PASSES = 2;
// The auction's eps runs from spread / FIRST down to spread / (LAST * n),
// shrinking SHRINK-fold; each round may read BUDGET times the arcs.
const double AUCTION_FIRST = 8, AUCTION_LAST = 8, AUCTION_SHRINK = 6;
const long long AUCTION_BUDGET = 400;
// Prices far below the spread of the costs mean rows fighting over too few
// columns (an infeasible problem, most likely): the auction stops there.
const double AUCTION_FLOOR = 64;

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

// A row's two cheapest options by c - v: their arcs (or STAYS_UNMATCHED)
// and values, -1 and INF where there are fewer.
struct two_best {
    double u1, u2;
    int k1, k2;
};

inline void offer(two_best &b, double r, int k) {
    if (r < b.u2) {
        if (r < b.u1) {
            b.u2 = b.u1;
            b.k2 = b.k1;
            b.u1 = r;
            b.k1 = k;
        } else {
            b.u2 = r;
            b.k2 = k;
        }
    }
}

two_best cheapest_two(const solver &s, int i) {
    two_best b{INF, INF, -1, -1};
    for (int k = s.c.start[i]; k < s.c.start[i + 1]; k++)
        offer(b, s.c.cost[k] - s.v[s.c.column[k]], k);
    return b;
}

// The spread of the costs, highest less lowest.
double spread(const solver &s) {
    double lowest = INF, highest = -INF;
    for (int k = 0; k < s.c.start[s.c.n]; k++) {
        lowest = s.c.cost[k] < lowest ? s.c.cost[k] : lowest;
        highest = s.c.cost[k] > highest ? s.c.cost[k] : highest;
    }
    return lowest < highest ? highest - lowest : 0.0;
}

// Jonker and Volgenant's augmenting row reduction, over the free rows in
// `queue` (count of them): a free row takes the column of its smallest
// c - v, and that column's v drops until the row's second choice is as
// good, so that the row it evicts looks elsewhere first.  v only drops, on
// columns that then stay assigned, and each assigned row's arc stays its
// smallest c - v: the state stays one that the searches can start from,
// once u is set.  No v drops below -floor, which keeps the potentials as far
// from overflow as the searches' own; `budget` bounds the arcs it reads.
// Writes the rows still free to `left` and returns their count, or -1 when
// stopped.
int reduce_rows(solver &s, const int *queue, int count, int *left_rows, double spread,
                double floor, long long budget) {
    int left = 0;
    for (int q = 0; q < count; q++) {
        int i = queue[q];
        while (i >= 0) {
            const int first = s.c.start[i], last = s.c.start[i + 1];
            if (budget <= 0 || first == last) {
                left_rows[left++] = i;
                break;
            }
            budget -= last - first;
            two_best best = cheapest_two(s, i);
            if (s.c.may_stay_unmatched)
                offer(best, s.c.unmatched, STAYS_UNMATCHED);
            const double u1 = best.u1, u2 = best.u2;
            int k1 = best.k1;
            const int k2 = best.k2;
            if (k1 == STAYS_UNMATCHED) {
                s.arc4row[i] = STAYS_UNMATCHED;
                break;
            }
            int j = s.c.column[k1];
            double drop = u2 == INF ? spread : u2 - u1;
            if (drop > s.v[j] + floor)
                drop = s.v[j] + floor;
            int evicted = s.row4col[j];
            if (drop > 0) {
                s.v[j] -= drop;
            } else if (evicted >= 0 && k2 != -1 && u2 == u1) {
                // A tie: take the second choice, free or not, rather than
                // fight over the first.
                if (k2 == STAYS_UNMATCHED) {
                    s.arc4row[i] = STAYS_UNMATCHED;
                    break;
                }
                k1 = k2;
                j = s.c.column[k1];
                evicted = s.row4col[j];
            }
            s.arc4row[i] = k1;
            s.row4col[j] = i;
            if (evicted >= 0)
                s.arc4row[evicted] = FREE_ROW;
            // The evicted row looks again at once when its column grew
            // dearer for it, else in the next pass.
            if (evicted >= 0 && !(drop > 0)) {
                left_rows[left++] = evicted;
                evicted = -1;
            }
            i = evicted;
            if (s.arcs += last - first, s.arcs >= ARCS_PER_POLL) {
                s.arcs = 0;
                if (s.stop(s.stop_data))
                    return -1;
            }
        }
    }
    return left;
}

// Bertsekas' auction with epsilon-scaling, run only for the prices it
// leaves: v = -price.  Each free row bids for the column of its smallest
// c - v, lowering that v past its second choice by eps, and evicts the
// holder; once every row holds a column, eps shrinks and the bidding starts
// again from the prices reached.  The potentials then lie close to optimal
// ones and the exact reduction and searches that follow have little left to
// do.  It gives up, keeping the prices, when a row has no arc, a price
// would pass the floor or the bids grow too many, as on an infeasible
// problem.  Returns false when stopped.
bool auction_prices(solver &s, double spread, double floor, int *stack) {
    const int n = s.c.n;
    const long long arcs = s.c.start[n];
    for (double eps = spread / AUCTION_FIRST; eps >= spread / (AUCTION_LAST * n);
         eps /= AUCTION_SHRINK) {
        for (int j = 0; j < s.c.m; j++)
            s.row4col[j] = -1;
        int top = 0;
        for (int i = n - 1; i >= 0; i--)
            stack[top++] = i;
        long long budget = AUCTION_BUDGET * arcs;
        bool gave_up = false;
        while (top > 0) {
            const int i = stack[--top];
            const int first = s.c.start[i], last = s.c.start[i + 1];
            const two_best best = cheapest_two(s, i);
            const double u1 = best.u1, u2 = best.u2;
            const int k1 = best.k1;
            budget -= last - first;
            if (k1 < 0 || budget < 0) {
                gave_up = true;
                break;
            }
            // A row with one arc needs only to outbid by eps.
            const int j = s.c.column[k1];
            const double bid = (u2 == INF ? 0.0 : u2 - u1) + eps;
            if (s.v[j] - bid < -floor) {
                gave_up = true;
                break;
            }
            s.v[j] -= bid;
            const int evicted = s.row4col[j];
            s.row4col[j] = i;
            if (evicted >= 0)
                stack[top++] = evicted;
            if (s.arcs += last - first, s.arcs >= ARCS_PER_POLL) {
                s.arcs = 0;
                if (s.stop(s.stop_data))
                    return false;
            }
        }
        if (gave_up)
            break;
    }
    for (int j = 0; j < s.c.m; j++)
        s.row4col[j] = -1;
    return true;
}

} // namespace

std::size_t lsap_sparse_work_doubles(int n, int m) {
    return 2 * std::size_t(n) + 2 * std::size_t(m);
}
std::size_t lsap_sparse_work_ints(int n, int m) { return 2 * std::size_t(n) + 6 * std::size_t(m); }

sparse_status lsap_sparse_solve(const sparse_costs &costs, int *arc4row, double *work_doubles,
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
    int *queue = s.rows, *left = s.rows + n;
    const double cost_spread = spread(s), floor = double(n) * cost_spread;
    if (n == m && !s.c.may_stay_unmatched && cost_spread > 0 &&
        !auction_prices(s, cost_spread, AUCTION_FLOOR * cost_spread, queue))
        return SPARSE_STOPPED;
    int count = 0;
    for (int i = 0; i < n; i++)
        queue[count++] = i;
    for (int pass = 0; pass < REDUCTION_PASSES + 1 && count > 0; pass++) {
        count = reduce_rows(s, queue, count, left, cost_spread, floor, s.c.start[n]);
        if (count < 0)
            return SPARSE_STOPPED;
        std::swap(queue, left);
    }
    for (int i = 0; i < n; i++) {
        const int arc = s.arc4row[i];
        if (arc >= 0)
            s.u[i] = s.c.cost[arc] - s.v[s.c.column[arc]];
    }
    for (int root = 0; root < n; root++) {
        if (s.arc4row[root] != FREE_ROW)
            continue;
        path_end end;
        const search_result found = shortest_path(s, root, end);
        if (found == NO_PATH)
            return SPARSE_INFEASIBLE;
        if (found == STOPPED)
            return SPARSE_STOPPED;
        augment(s, end);
    }
    return SPARSE_SOLVED;
}
