// Sparse linear assignment: the shortest augmenting paths of dense_paths.cpp over
// the stored arcs only, each search a Dijkstra with a binary heap, so that
// its cost follows the arcs it touches rather than the size of the matrix.
//
// The potentials are those of the dense solver: reduced costs
// cost - u[i] - v[j] stay non-negative and are zero on every assigned arc,
// every v stays <= 0, and at the end every free column has v = 0, so the
// matching that assigns every row is optimal for a rectangular problem too.
// A row that may stay unmatched has one more arc, to a private free column
// of cost `unmatched` and v = 0 that no other row reaches; once taken, that
// row is never on a forward path again.  Costs are compared exactly: no
// epsilon in the answer.
//
// Each connected component is solved on its own, while its arcs are in
// cache: Jonker and Volgenant's augmenting row reduction, then a search from
// each row still free, from auction prices with an epsilon sized to the
// component where rows fight over (nearly) every column, else from v = 0;
// auction prices and the settling of the free columns they leave dear are
// in sparse_auction.cpp.

#include "sparse.h"

#include <limits>
#include <utility>

#include "sparse_internal.h"
#include "sparse_components.h"

namespace lsap_sparse_internal {

namespace {

const long long NO_LIMIT = std::numeric_limits<long long>::max();
const int REDUCTION_PASSES = 2;
// Without auction prices the reduction and searches may read this many
// times the component's arcs before the auction takes over.
const long long SEARCH_BUDGET = 4;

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
        if (should_stop(s, 0))
            return STOPPED;
        if (s.arcs > s.search_end) {
            forget_search(s);
            return OVER_BUDGET;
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
    }
    forget_search(s);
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
            if (should_stop(s, last - first))
                return -1;
        }
    }
    return left;
}

// Jonker and Volgenant's reduction over the component's rows (count of
// them, `arcs` arcs, costs `spread` apart), then their u.  Returns false
// when stopped.
bool reduce_component(solver &s, const int *rows, int count, long long arcs, double spread,
                      int *queue, int *left) {
    const double floor = double(s.c.n) * spread;
    const int *pending = rows;
    int still_free = count;
    for (int pass = 0; pass < REDUCTION_PASSES + 1 && still_free > 0; pass++) {
        still_free = reduce_rows(s, pending, still_free, queue, spread, floor, arcs);
        if (still_free < 0)
            return false;
        pending = queue;
        std::swap(queue, left);
    }
    for (int q = 0; q < count; q++) {
        const int i = rows[q], arc = s.arc4row[i];
        if (arc >= 0)
            s.u[i] = s.c.cost[arc] - s.v[s.c.column[arc]];
        else if (arc == STAYS_UNMATCHED)
            s.u[i] = s.c.unmatched;
    }
    return true;
}

// A search from each row of the component still free, each given up once
// the solve has read search_end arcs.
search_result search_free_rows(solver &s, const int *rows, int count) {
    for (int q = 0; q < count; q++) {
        const int root = rows[q];
        if (s.arc4row[root] != FREE_ROW)
            continue;
        path_end end;
        const search_result found = shortest_path(s, root, end);
        if (found != FOUND)
            return found;
        augment(s, end);
    }
    return FOUND;
}

} // namespace

int component_columns(solver &s, const int *rows, int count, int *columns) {
    int width = 0;
    for (int q = 0; q < count; q++) {
        const int i = rows[q];
        for (int k = s.c.start[i]; k < s.c.start[i + 1]; k++) {
            const int j = s.c.column[k];
            if (s.slot[j] == UNREACHED) {
                s.slot[j] = SCANNED;
                columns[width++] = j;
            }
        }
    }
    for (int q = 0; q < width; q++)
        s.slot[columns[q]] = UNREACHED;
    return width;
}

search_result reduce_and_search(solver &s, const int *rows, int count, long long arcs,
                                double spread, int *queue, int *left) {
    if (!reduce_component(s, rows, count, arcs, spread, queue, left))
        return STOPPED;
    return search_free_rows(s, rows, count);
}

// A square problem whose rows cannot stay unmatched has no spare column:
// its rows fight over every one, auction prices pay at once, and they
// leave no column free.
bool auction_first(int n, int m, bool may_stay_unmatched) {
    return n == m && !may_stay_unmatched;
}

// How many of the component's rows stay unmatched so far.
int unmatched_rows(const solver &s, const int *rows, int count) {
    int unmatched = 0;
    for (int q = 0; q < count; q++)
        unmatched += s.arc4row[rows[q]] == STAYS_UNMATCHED;
    return unmatched;
}

// Solves the component made of `rows` (count of them), which no search
// from one of them leaves, from auction prices when priced_first.  Else
// the columns a component leaves free at the end decide: auction prices
// leave them dear, and a search settles each (see settle_free_columns).
// With few, it starts from auction prices and settles them.  With more, it
// runs the reduction and searches alone, which then cost little, as spare
// columns or the price of staying unmatched leave the rows little to fight
// over; where rows may stay unmatched, how many columns end free is not
// known before, so once the reduction and searches read more than
// SEARCH_BUDGET times the component's arcs with few rows unmatched yet, it
// starts again from auction prices.  queue and left have count ints of scratch each.
sparse_status solve_component(solver &s, const int *rows, int count, bool priced_first,
                              int *queue, int *left) {
    long long arcs = 0;
    double lowest = INF, highest = -INF;
    for (int q = 0; q < count; q++) {
        const int i = rows[q];
        for (int k = s.c.start[i]; k < s.c.start[i + 1]; k++) {
            lowest = s.c.cost[k] < lowest ? s.c.cost[k] : lowest;
            highest = s.c.cost[k] > highest ? s.c.cost[k] : highest;
        }
        arcs += s.c.start[i + 1] - s.c.start[i];
    }
    const double spread = lowest < highest ? highest - lowest : 0.0;
    if (!priced_first) {
        const int spare = component_columns(s, rows, count, s.columns) - count;
        if (!s.c.may_stay_unmatched && spare < 0)
            return SPARSE_INFEASIBLE; // more rows to serve than columns
        if (s.c.may_stay_unmatched || spare > SETTLE_MOST) {
            if (s.c.may_stay_unmatched)
                s.search_end = s.arcs + SEARCH_BUDGET * arcs;
            if (!reduce_component(s, rows, count, arcs, spread, queue, left))
                return SPARSE_STOPPED;
            search_result plain = search_free_rows(s, rows, count);
            s.search_end = NO_LIMIT;
            if (plain == OVER_BUDGET && spare + unmatched_rows(s, rows, count) > SETTLE_MOST)
                plain = search_free_rows(s, rows, count);
            if (plain != OVER_BUDGET)
                return status_of(plain);
            let_go(s, rows, count);
        }
    }
    if (spread > 0 && !auction_prices(s, rows, count, arcs, spread, queue))
        return SPARSE_STOPPED;
    const search_result priced = reduce_and_search(s, rows, count, arcs, spread, queue, left);
    if (priced_first || priced != FOUND)
        return status_of(priced);
    return settle_free_columns(s, rows, count, queue, left, spread, arcs);
}

int prepare_solver(solver &s, const sparse_costs &costs, int *arc4row, double *work_doubles,
                   int *work_ints, bool (*stop)(void *), void *stop_data, int **order, int **first) {
    const int n = costs.n, m = costs.m;
    s.c = costs;
    s.u = work_doubles;
    s.v = s.u + n;
    s.dist = s.v + m;
    s.rowdist = s.dist + m;
    s.arc4row = arc4row;
    s.row4col = work_ints;
    s.predarc = s.row4col + m;
    s.predrow = s.predarc + m;
    s.slot = s.predrow + m;
    s.touched = s.slot + m;
    // rows (2n) and heap (m) lie together: the components' scratch.
    s.rows = s.touched + m;
    s.heap = s.rows + 2 * std::size_t(n);
    *order = s.heap + m;
    *first = *order + n;
    s.enter_start = *first + n + 1;
    s.enter_arc = s.enter_start + m + 1;
    s.enter_row = s.enter_arc + costs.start[n];
    s.entering_indexed = false;
    s.columns = s.enter_row + costs.start[n];
    s.heap_size = s.ntouched = s.nrows = 0;
    s.arcs = 0;
    s.next_poll = ARCS_PER_POLL;
    s.search_end = NO_LIMIT;
    s.stop = stop;
    s.stop_data = stop_data;
    const int components = group_components(n, m, costs.start, costs.column, *order, *first, s.rows);
    for (int i = 0; i < n; i++) {
        s.arc4row[i] = FREE_ROW;
        s.u[i] = 0.0;
    }
    for (int j = 0; j < m; j++) {
        s.v[j] = 0.0;
        s.dist[j] = INF;
        s.row4col[j] = -1;
        s.slot[j] = UNREACHED;
    }
    return components;
}

} // namespace lsap_sparse_internal

using namespace lsap_sparse_internal;

std::size_t lsap_sparse_work_doubles(int n, int m) {
    return 2 * std::size_t(n) + 2 * std::size_t(m);
}

std::size_t lsap_sparse_work_ints(int n, int m, int arcs, bool may_stay_unmatched) {
    std::size_t ints = 4 * std::size_t(n) + 1 + 6 * std::size_t(m);
    if (!auction_first(n, m, may_stay_unmatched))
        ints += 2 * std::size_t(m) + 1 + 2 * std::size_t(arcs); // to settle free columns
    return ints;
}

sparse_status lsap_sparse_solve(const sparse_costs &costs, int *arc4row, double *work_doubles,
                                int *work_ints, bool (*stop)(void *), void *stop_data) {
    solver s;
    int *order, *first;
    const int components =
        prepare_solver(s, costs, arc4row, work_doubles, work_ints, stop, stop_data, &order, &first);
    const bool priced_first = auction_first(costs.n, costs.m, costs.may_stay_unmatched);
    for (int c = 0; c < components; c++) {
        const sparse_status status = solve_component(
            s, order + first[c], first[c + 1] - first[c], priced_first, s.rows, s.rows + costs.n);
        if (status != SPARSE_SOLVED)
            return status;
    }
    return SPARSE_SOLVED;
}
