// The dense kernel's initialisation phases (Jonker and Volgenant, 1987),
// which assign most rows before any shortest path is searched:
//
//   column reduction         v[j] = the smallest cost of column j, each
//                            column given to its cheapest row if that row
//                            has none yet;
//   reduction transfer       a row with one such column moves the slack of
//                            its second best column into that column's v;
//   augmenting row reduction each free row takes its cheapest column
//                            against v, lowering that column's v to the gap
//                            to its second cheapest, and the row it
//                            displaces goes next; two rounds.
//
// Column reduction sets v to the column minima, which a column left unused
// may not keep in a rectangular problem (v must be 0 there), so the first
// two phases run on square problems without `unmatched` only; augmenting
// row reduction starts from v = 0 elsewhere, and only ever lowers the v of
// a column it assigns.  Each phase keeps the potentials feasible and tight
// on its pairs (exactly so within lsap_exact(), else up to rounding).
//
// Where they leave most rows of a large square problem free, auction prices
// (dense_auction.cpp) replace theirs, and augmenting row reduction starts
// again from those.

#include "dense_internal.h"

#include <algorithm>
#include <utility>

namespace {

// A row's private column, through which it stays unassigned.
const int PRIVATE = -2;

// Column reduction: v = column minima, by rows (the layout is row-major);
// `cheapest` gets each column's first cheapest row.
lsap_status column_minima(lsap_state &s, double *cheapest) {
    std::fill(s.v, s.v + s.m, LSAP_INF);
    std::fill(cheapest, cheapest + s.m, -1.0);
    const int step = int(std::max(1LL, LSAP_CELLS_PER_POLL / s.m));
    for (int first = 0; first < s.n; first += step) {
        const int last = std::min(s.n, first + step);
        lsap_take_minima(s, first, last, cheapest);
        if (lsap_poll(s, (long long)(last - first) * s.m))
            return LSAP_INTERRUPTED;
    }
    // A column no row may take leaves a square problem without a solution.
    return std::find(s.v, s.v + s.m, LSAP_INF) == s.v + s.m ? LSAP_SOLVED : LSAP_INFEASIBLE;
}

// Column reduction and, if asked, reduction transfer; the rows left without
// a column become s.free_rows.
lsap_status reduce_columns(lsap_state &s, bool transfer) {
    const int n = s.n, m = s.m;
    double *cheapest = s.pred;
    int *matches = s.settled;
    const lsap_status minima = column_minima(s, cheapest);
    if (minima != LSAP_SOLVED)
        return minima;
    std::fill(matches, matches + n, 0);
    // Backwards, as Jonker and Volgenant do; a row found cheapest for several
    // columns keeps the one with the smallest v.
    for (int j = m - 1; j >= 0; j--) {
        const int i = int(cheapest[j]);
        if (++matches[i] == 1) {
            s.col4row[i] = j;
            s.row4col[j] = i;
        } else if (s.v[j] < s.v[s.col4row[i]]) {
            s.row4col[s.col4row[i]] = -1;
            s.col4row[i] = j;
            s.row4col[j] = i;
        }
    }
    s.nfree = 0;
    for (int i = 0; i < n; i++) {
        if (matches[i] == 0) {
            s.free_rows[s.nfree++] = i;
        } else if (matches[i] == 1 && transfer) {
            // Its column is where its row[j] - v[j] is 0, the smallest:
            // the slack is the smallest of the others.
            const double slack = lsap_two_lowest(s, i).second;
            if (slack < LSAP_INF)
                s.v[s.col4row[i]] -= slack;
            if (lsap_poll(s, m))
                return LSAP_INTERRUPTED;
        }
    }
    return LSAP_SOLVED;
}

// A row's two lowest cost(i, j) - v[j] and the columns of both (-1: not
// known yet).
struct row_look {
    two_lowest t;
    int first, second_at;
    // Takes column j at `cost` in among the two, after any equal to it.
    void offer(double cost, int j) {
        if (cost < t.lowest) {
            t.second = t.lowest;
            second_at = first;
            t.lowest = cost;
            first = j;
        } else if (cost < t.second) {
            t.second = cost;
            second_at = j;
        }
    }
};

// Column-major, through the row's cheapest columns as last counted
// (lsap_state's cheap_cost): v has only fallen since, so every other
// column still costs at least the last of them, the bound.  The two lowest
// of the cheapest, looked up again, are then the row's two lowest if
// neither has risen above the bound; if only the second has, the first is
// still the lowest and the bound lies below the second, which lowering v
// by at most the gap to it keeps feasible (augmenting row reduction lowers
// by no more than that).  Else the row is counted again, by a scan.
row_look look_by_columns(lsap_state &s, int i) {
    const std::size_t n = s.n;
    const double bound = s.cheap_cost[(LSAP_CHEAPEST - 1) * n + i];
    row_look look{{LSAP_INF, LSAP_INF}, -1, -1};
    for (int k = 0; k < LSAP_CHEAPEST && s.cheap_col[k * n + i] >= 0; k++) {
        const int j = int(s.cheap_col[k * n + i]);
        look.offer(s.cost(i, j) - s.v[j], j);
    }
    if (look.t.second <= bound)
        return look;
    if (look.t.lowest < bound)
        return {{look.t.lowest, bound}, look.first, -1};
    lsap_count_cheapest(s, i);
    return {{s.cheap_cost[i], s.cheap_cost[n + i]}, int(s.cheap_col[i]), int(s.cheap_col[n + i])};
}

row_look look_at_row(lsap_state &s, int i) {
    if (s.by_columns)
        return look_by_columns(s, i);
    return {lsap_two_lowest(s, i), -1, -1};
}

// A free column other than `taken` where row i's cost(i, j) - v[j] is its
// lowest, `lowest`, or -1.  Column-major, while `lowest` lies below the
// bound of the row's cheapest, every such column is among them.
int free_at_lowest(lsap_state &s, int i, double lowest, int taken) {
    if (!s.by_columns)
        return lsap_free_at(s, i, lowest, taken + 1); // `taken` is the first at `lowest`
    const std::size_t n = s.n;
    if (!(lowest < s.cheap_cost[(LSAP_CHEAPEST - 1) * n + i]))
        return lsap_free_at(s, i, lowest, 0);
    int found = -1;
    for (int k = 0; k < LSAP_CHEAPEST && s.cheap_col[k * n + i] >= 0; k++) {
        const int j = int(s.cheap_col[k * n + i]);
        if (s.row4col[j] < 0 && s.cost(i, j) - s.v[j] == lowest && (found < 0 || j < found))
            found = j;
    }
    return found;
}

// One round of augmenting row reduction over s.free_rows; the rows still
// free are left there.  It scans each of its free rows once and at most n
// displaced rows besides: longer chains of displacements cost more than
// the shortest paths they save on the benchmark's costs, and the
// potentials move at most 4n times in two rounds (lsap_dense_range_ok()).
// LSAP_INFEASIBLE when a row has no allowed column at all.
lsap_status reduce_rows(lsap_state &s) {
    const double price = s.p->unmatched;
    const int previous = s.nfree;
    const long long most = (long long)(previous) + s.n;
    long long scans = 0;
    int k = 0;
    s.nfree = 0;
    while (k < previous) {
        if (scans++ == most) {
            while (k < previous)
                s.free_rows[s.nfree++] = s.free_rows[k++];
            break;
        }
        if (lsap_poll(s, s.m))
            return LSAP_INTERRUPTED;
        const int i = s.free_rows[k++];
        row_look look = look_at_row(s, i);
        if (s.strided_left < 0)
            return LSAP_NEEDS_ROWS;
        look.offer(price, PRIVATE);
        const double lowest = look.t.lowest, second = look.t.second;
        int j1 = look.first, j2 = look.second_at; // -1: not yet looked up
        if (lowest == LSAP_INF)
            return LSAP_INFEASIBLE;
        if (j1 == -1)
            j1 = lsap_find(s, i, lowest, 0);
        int i0 = j1 == PRIVATE ? -1 : s.row4col[j1];
        const bool lowered = lowest < second && second < LSAP_INF;
        if (j1 != PRIVATE && lowered) {
            s.v[j1] -= second - lowest;
        } else if (i0 >= 0) {
            // Its cheapest column is taken and lowering it would gain nothing:
            // take a free one among the equally cheap, else the second, and
            // if there is none, wait.
            if (second == LSAP_INF) {
                s.free_rows[s.nfree++] = i;
                continue;
            }
            const int free_column = second == lowest ? free_at_lowest(s, i, lowest, j1) : -1;
            if (free_column >= 0)
                j2 = free_column;
            else if (j2 == -1)
                j2 = lsap_find(s, i, second, j1 + 1);
            j1 = j2;
            i0 = j1 == PRIVATE ? -1 : s.row4col[j1];
        }
        if (j1 == PRIVATE) {
            s.u[i] = price; // stays unassigned, for good: nobody else can take that column
            continue;
        }
        s.col4row[i] = j1;
        s.row4col[j1] = i;
        if (i0 >= 0) {
            s.col4row[i0] = -1;
            if (lowered)
                s.free_rows[--k] = i0;
            else
                s.free_rows[s.nfree++] = i0;
        }
    }
    return LSAP_SOLVED;
}

lsap_status reduce_rows_twice(lsap_state &s) {
    for (int round = 0; round < 2 && s.nfree > 0; round++) {
        const lsap_status status = reduce_rows(s);
        if (status != LSAP_SOLVED)
            return status;
    }
    return LSAP_SOLVED;
}

} // namespace

// With the check asked for, every cost is read and judged before any is
// computed with: column-major with augmenting row reduction, in the pass
// down the columns that counts every row's cheapest (which only compares
// them), else in a pass of its own.
lsap_status lsap_initialise(lsap_state &s) {
    const int n = s.n, m = s.m, phases = s.p->phases;
    const bool check = s.p->check_costs;
    const bool cheapest_by_columns = s.by_columns && (phases & LSAP_ROW_REDUCTION);
    cost_range range;
    if (check && !cheapest_by_columns) {
        if (lsap_range_of_costs(s, range))
            return LSAP_INTERRUPTED;
        const lsap_status judged = lsap_judge_range(range, s.p->unmatched, s.n);
        if (judged != LSAP_SOLVED)
            return judged;
    }
    std::fill(s.u, s.u + n, 0.0);
    std::fill(s.col4row, s.col4row + n, -1);
    std::fill(s.v, s.v + m, 0.0);
    std::fill(s.row4col, s.row4col + m, -1);
    const bool square = n == m && s.p->unmatched == LSAP_INF && !s.by_columns;
    if (square && (phases & LSAP_COLUMN_REDUCTION)) {
        const lsap_status reduced = reduce_columns(s, phases & LSAP_REDUCTION_TRANSFER);
        if (reduced != LSAP_SOLVED)
            return reduced;
    } else {
        s.nfree = n;
        for (int i = 0; i < n; i++)
            s.free_rows[i] = i;
        if (cheapest_by_columns) {
            if (lsap_cheapest_by_columns(s, range))
                return LSAP_INTERRUPTED;
            const lsap_status judged =
                check ? lsap_judge_range(range, s.p->unmatched, s.n) : LSAP_SOLVED;
            if (judged != LSAP_SOLVED)
                return judged;
        }
    }
    if (phases & LSAP_ROW_REDUCTION) {
        const lsap_status status = reduce_rows_twice(s);
        if (status != LSAP_SOLVED)
            return status;
    }
    if (square && (phases & LSAP_AUCTION) && lsap_auction_pays(s)) {
        const lsap_status priced = lsap_auction_prices(s);
        if (priced != LSAP_SOLVED)
            return priced;
        s.nfree = n;
        for (int i = 0; i < n; i++)
            s.free_rows[i] = i;
        const lsap_status status = reduce_rows_twice(s);
        if (status != LSAP_SOLVED)
            return status;
    }
    for (int i = 0; i < n; i++) {
        const int j = s.col4row[i];
        if (j >= 0)
            s.u[i] = s.cost(i, j) - s.v[j];
    }
    return LSAP_SOLVED;
}
