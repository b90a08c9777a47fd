// The auction's start of the sparse solver (sparse_paths.cpp): where rows
// fight over (nearly) every column, Bertsekas' auction brings the
// potentials close to optimal ones so that the exact reduction and searches
// that follow have little left to do.  Auction prices may leave a free
// column with v < 0 on a rectangular problem or one whose rows may stay
// unmatched; a last search from each such column, backwards along the arcs
// that enter it, brings its v to 0 or hands its shortfall to a column or
// private column that can take it.  It reads about the whole component, so
// prices are used only where few columns end free (see solve_component).

#include "sparse_internal.h"

namespace lsap_sparse_internal {

namespace {

// In a component of r rows the auction's eps runs from spread / FIRST down
// to spread / (LAST * r), shrinking SHRINK-fold: a search from prices that
// close explores little of the component.  Each round may read BUDGET times
// the component's arcs.
const double AUCTION_FIRST = 32, AUCTION_LAST = 1, AUCTION_SHRINK = 8;
const long long AUCTION_BUDGET = 400;
// Prices far below the spread of the costs mean rows fighting over too few
// columns (an infeasible problem, most likely): the auction stops there.
const double AUCTION_FLOOR = 64;

} // namespace

// A counting sort of the arcs by the column they enter.
void index_entering_arcs(solver &s, int *cursor) {
    const int n = s.c.n, m = s.c.m;
    for (int j = 0; j <= m; j++)
        s.enter_start[j] = 0;
    for (int k = 0; k < s.c.start[n]; k++)
        s.enter_start[s.c.column[k] + 1]++;
    for (int j = 0; j < m; j++) {
        s.enter_start[j + 1] += s.enter_start[j];
        cursor[j] = s.enter_start[j];
    }
    for (int i = 0; i < n; i++) {
        for (int k = s.c.start[i]; k < s.c.start[i + 1]; k++) {
            const int p = cursor[s.c.column[k]]++;
            s.enter_arc[p] = k;
            s.enter_row[p] = i;
        }
    }
    s.entering_indexed = true;
}

namespace {

// Where a search from a free column ends: the column it frees (that free
// column itself when its v can simply rise to 0), or a row that leaves its
// private column by `arc`; and the length.
struct column_path_end {
    int column, row, arc;
    double length;
};

// A free column j0 with v < 0 breaks optimality: some other matching may
// be cheaper by using it.  This is Dijkstra from j0 backwards: from a
// reached column along each arc entering it, at its reduced cost, to the
// column that arc's row holds.  It ends where raising v to 0 costs least:
// j0 itself at -v[j0], a reached column k at dist[k] - v[k] (k is then
// freed and j0 taken), or a row on its private column at the length of its
// arc (it then takes a column, and j0 is taken).  The scanned columns' v
// rise and their rows' u fall by what their distance falls short of that
// length, which keeps every reduced cost non-negative, tight the arcs of the
// path, and v <= 0; no other free column is reached or changed.
search_result settle_free_column(solver &s, int j0) {
    s.ntouched = 0;
    s.heap_size = 0;
    column_path_end end{j0, -1, -1, -s.v[j0]};
    s.dist[j0] = 0;
    s.touched[s.ntouched++] = j0;
    place(s, j0, s.heap_size++);
    while (s.heap_size > 0 && end.length > s.dist[s.heap[0]]) {
        const int j = pop_min(s);
        const double h = s.dist[j] - s.v[j];
        for (int t = s.enter_start[j]; t < s.enter_start[j + 1]; t++) {
            const int i = s.enter_row[t], arc = s.enter_arc[t], held = s.arc4row[i];
            const double r = h + (s.c.cost[arc] - s.u[i]);
            if (held == STAYS_UNMATCHED) {
                if (r < end.length)
                    end = {-1, i, arc, r};
                continue;
            }
            const int k = s.c.column[held];
            if (s.slot[k] == SCANNED || !(r < s.dist[k]))
                continue;
            if (s.slot[k] == UNREACHED) {
                s.touched[s.ntouched++] = k;
                place(s, k, s.heap_size++);
            }
            s.dist[k] = r;
            s.predarc[k] = arc;
            sift_up(s, s.slot[k]);
            if (r - s.v[k] < end.length)
                end = {k, -1, -1, r - s.v[k]};
        }
        if (should_stop(s, s.enter_start[j + 1] - s.enter_start[j]))
            return STOPPED;
    }
    for (int t = 0; t < s.ntouched; t++) {
        const int k = s.touched[t];
        if (s.slot[k] == SCANNED) {
            const double rise = end.length - s.dist[k];
            s.v[k] += rise;
            if (k != j0)
                s.u[s.row4col[k]] -= rise;
        }
    }
    forget_search(s);
    int i, arc;
    if (end.row >= 0) {
        i = end.row;
        arc = end.arc;
    } else if (end.column != j0) {
        i = s.row4col[end.column];
        arc = s.predarc[end.column];
        s.row4col[end.column] = -1;
    } else {
        return FOUND;
    }
    // Each row on the path moves to the column before its own.
    for (;;) {
        const int j = s.c.column[arc], holder = s.row4col[j], next = s.predarc[j];
        s.arc4row[i] = arc;
        s.row4col[j] = i;
        if (j == j0)
            return FOUND;
        i = holder;
        arc = next;
    }
}

} // namespace

// Bertsekas' auction with epsilon-scaling over the rows of one component
// (count of them, `arcs` arcs, costs `spread` apart), run only for the
// prices it leaves: v = -price.  Each free row bids for the column of its
// smallest c - v, lowering that v past its second choice by eps, and evicts
// the holder; a row whose best choice is to stay unmatched takes its
// private column, whose v stays 0 as no other row wants it.  Once every row
// holds a column, eps shrinks and the bidding starts again from the prices
// reached.  The potentials then lie close to optimal ones and the exact
// reduction and searches that follow have little left to do.  It gives up,
// keeping the prices, when a row has no option, a price would pass the
// floor or the bids grow too many, as on an infeasible problem.  Returns
// false when stopped.
bool auction_prices(solver &s, const int *rows, int count, long long arcs, double spread,
                    int *stack) {
    const double floor = AUCTION_FLOOR * spread;
    for (double eps = spread / AUCTION_FIRST; eps >= spread / (AUCTION_LAST * count);
         eps /= AUCTION_SHRINK) {
        let_go(s, rows, count);
        int top = 0;
        for (int q = count - 1; q >= 0; q--)
            stack[top++] = rows[q];
        long long budget = AUCTION_BUDGET * arcs;
        bool gave_up = false;
        while (top > 0 && !gave_up) {
            const int i = stack[--top];
            const int first = s.c.start[i], last = s.c.start[i + 1];
            two_best best = cheapest_two(s, i);
            if (s.c.may_stay_unmatched)
                offer(best, s.c.unmatched, STAYS_UNMATCHED);
            budget -= last - first;
            if (budget < 0 || (best.k1 < 0 && !s.c.may_stay_unmatched)) {
                gave_up = true;
            } else if (best.k1 == STAYS_UNMATCHED) {
                s.arc4row[i] = STAYS_UNMATCHED;
            } else {
                // A row with one option needs only to outbid by eps.
                const int j = s.c.column[best.k1];
                const double bid = (best.u2 == INF ? 0.0 : best.u2 - best.u1) + eps;
                if (s.v[j] - bid < -floor) {
                    gave_up = true;
                    break;
                }
                s.v[j] -= bid;
                const int evicted = s.row4col[j];
                s.row4col[j] = i;
                s.arc4row[i] = best.k1;
                if (evicted >= 0) {
                    s.arc4row[evicted] = FREE_ROW;
                    stack[top++] = evicted;
                }
            }
            if (should_stop(s, last - first))
                return false;
        }
        if (gave_up)
            break;
    }
    let_go(s, rows, count);
    return true;
}

// Brings the v of every free column of the component to 0 (see
// settle_free_column); each search settles one column and leaves the
// others as they were.  The auction never lowers a price, so a column that
// rows bid for at a coarse eps and left at a finer one stays dear: on a
// rectangular problem, or where rows may stay unmatched, prices can leave
// many free columns with v < 0, even rows unmatched that the optimum
// assigns.  Then it starts again from v = 0 with the reduction and
// searches alone, which never leave a free column below 0.
sparse_status settle_free_columns(solver &s, const int *rows, int count, int *queue, int *left,
                                  double spread, long long arcs) {
    const int width = component_columns(s, rows, count, s.columns);
    int unsettled = 0;
    for (int q = 0; q < width; q++)
        unsettled += s.row4col[s.columns[q]] < 0 && s.v[s.columns[q]] < 0;
    if (unsettled == 0)
        return SPARSE_SOLVED;
    if (unsettled > SETTLE_MOST) {
        let_go(s, rows, count);
        for (int q = 0; q < width; q++)
            s.v[s.columns[q]] = 0.0;
        return status_of(reduce_and_search(s, rows, count, arcs, spread, queue, left));
    }
    if (!s.entering_indexed)
        index_entering_arcs(s, s.heap);
    for (int q = 0; q < width; q++) {
        const int j = s.columns[q];
        if (s.row4col[j] < 0 && s.v[j] < 0 && settle_free_column(s, j) == STOPPED)
            return SPARSE_STOPPED;
    }
    return SPARSE_SOLVED;
}

} // namespace lsap_sparse_internal
