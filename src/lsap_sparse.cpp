// Sparse linear assignment: the shortest augmenting paths of lsap.cpp over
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
// component where rows fight over (nearly) every column, else from v = 0.
// Auction prices may leave a free column with v < 0 on a rectangular
// problem or one whose rows may stay unmatched; a last search from each
// such column, backwards along the arcs that enter it, brings its v to 0 or
// hands its shortfall to a column or private column that can take it.  It
// reads about the whole component, so prices are used only where few
// columns end free (see solve_component).

#include "lsap_sparse.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "sparse_components.h"

namespace {

const double INF = std::numeric_limits<double>::infinity();

// Relaxing about this many arcs takes a few milliseconds: poll that often.
const long long ARCS_PER_POLL = 1LL << 20;
const long long NO_LIMIT = std::numeric_limits<long long>::max();

// arc4row of a row that has no arc yet.
const int FREE_ROW = -2;
// slot of a column: its place in the heap, or one of these.
const int UNREACHED = -1, SCANNED = -2;
const int REDUCTION_PASSES = 2;
// In a component of r rows the auction's eps runs from spread / FIRST down
// to spread / (LAST * r), shrinking SHRINK-fold: a search from prices that
// close explores little of the component.  Each round may read BUDGET times
// the component's arcs.
const double AUCTION_FIRST = 32, AUCTION_LAST = 1, AUCTION_SHRINK = 8;
const long long AUCTION_BUDGET = 400;
// Without auction prices the reduction and searches may read this many
// times the component's arcs before the auction takes over.
const long long SEARCH_BUDGET = 4;
// A search from a free column with v < 0 left by auction prices reads
// about all of its component: prices are for components that leave at most
// this many columns free, and are dropped should they leave more.
const int SETTLE_MOST = 16;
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
    int *heap;         // the reached, unscanned columns, a min-heap on dist
    int heap_size;
    int *slot;         // by column: its position in the heap, or UNREACHED, SCANNED
    int *touched;      // the columns this search reached, to reset afterwards
    int ntouched;
    int *rows;         // the rows this search scanned, in order
    int nrows;
    // The arcs entering column j, by arc and row: [enter_start[j], enter_start[j + 1]).
    int *enter_start, *enter_arc, *enter_row;
    bool entering_indexed;
    int *columns;      // the columns of the component being solved
    long long arcs;       // arcs read so far
    long long next_poll;  // when to poll next, in arcs read
    long long search_end; // a search that has read this many gives up
    bool (*stop)(void *);
    void *stop_data;
};

// Counts `arcs` more arcs read and, every ARCS_PER_POLL, asks whether to
// stop.
bool should_stop(solver &s, long long arcs) {
    s.arcs += arcs;
    if (s.arcs < s.next_poll)
        return false;
    s.next_poll = s.arcs + ARCS_PER_POLL;
    return s.stop(s.stop_data);
}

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

enum search_result { FOUND, NO_PATH, STOPPED, OVER_BUDGET };

// Clears the labels of the columns the search reached.
void forget_search(solver &s) {
    for (int t = 0; t < s.ntouched; t++) {
        s.dist[s.touched[t]] = INF;
        s.slot[s.touched[t]] = UNREACHED;
    }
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

// The same choices as offer() over the row's arcs, made without branches:
// which arc beats the two best so far is a coin toss the processor cannot
// predict, and this loop is most of an auction's time.  The arcs are
// picked by masks, as g++ turns plain selections back into branches.
inline two_best cheapest_two(const solver &s, int i) {
    double u1 = INF, u2 = INF;
    int k1 = -1, k2 = -1;
    const int *column = s.c.column;
    const double *cost = s.c.cost, *v = s.v;
    for (int k = s.c.start[i]; k < s.c.start[i + 1]; k++) {
        const double r = cost[k] - v[column[k]];
        const int first = -int(r < u1), second = -int(r < u2) & ~first;
        k2 = (k1 & first) | (k & second) | (k2 & ~(first | second));
        k1 = (k & first) | (k1 & ~first);
        u2 = std::min(u2, std::max(u1, r));
        u1 = std::min(u1, r);
    }
    return {u1, u2, k1, k2};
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

// Frees the rows of a component and the columns they hold.
void let_go(solver &s, const int *rows, int count) {
    for (int q = 0; q < count; q++) {
        const int i = rows[q];
        if (s.arc4row[i] >= 0)
            s.row4col[s.c.column[s.arc4row[i]]] = -1;
        s.arc4row[i] = FREE_ROW;
    }
}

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

// Lists the arcs entering each column (a counting sort, `cursor` m ints of
// scratch).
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

// The columns of a component, each once, into `columns`; returns how many.
// Between searches every slot is UNREACHED: it marks them meanwhile.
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

search_result reduce_and_search(solver &s, const int *rows, int count, long long arcs,
                                double spread, int *queue, int *left) {
    if (!reduce_component(s, rows, count, arcs, spread, queue, left))
        return STOPPED;
    return search_free_rows(s, rows, count);
}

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

sparse_status status_of(search_result result) {
    return result == FOUND ? SPARSE_SOLVED : result == NO_PATH ? SPARSE_INFEASIBLE : SPARSE_STOPPED;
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

} // namespace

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
    s.slot = s.predrow + m;
    s.touched = s.slot + m;
    // rows (2n) and heap (m) lie together: the components' scratch.
    s.rows = s.touched + m;
    s.heap = s.rows + 2 * std::size_t(n);
    int *order = s.heap + m, *first = order + n;
    s.enter_start = first + n + 1;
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
    const int components =
        group_components(n, m, costs.start, costs.column, order, first, s.rows);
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
    const bool priced_first = auction_first(n, m, costs.may_stay_unmatched);
    for (int c = 0; c < components; c++) {
        const sparse_status status = solve_component(
            s, order + first[c], first[c + 1] - first[c], priced_first, s.rows, s.rows + n);
        if (status != SPARSE_SOLVED)
            return status;
    }
    return SPARSE_SOLVED;
}
