// The dense kernel's auction start: Bertsekas' auction with
// epsilon-scaling, for the square problems on which Jonker and Volgenant's
// phases (dense_init.cpp) leave most rows free.  Costs with structure do
// that (i * j, costs of low rank, a_i + b_j plus a little noise): every row
// wants the same few columns, and each shortest path then scans nearly
// every row already assigned, n^3 / 2 cells in all.  An auction settles
// such a fight in a few dozen bids per row, each one scan of a row.
//
// It runs for its prices only.  The assignment it reaches is let go, and
// augmenting row reduction from those prices (v = -price) then assigns most
// rows, often all, leaving the exact searches little to do: the answer is
// the searches' and so exactly optimal whatever the prices.  Any v does for
// a square problem, so a round given up leaves prices as good as any.

#include "dense_internal.h"

#include <algorithm>
#include <cmath>

namespace {

// Smaller problems are solved quickly by the searches alone, and this many
// rows keep the prices' floor within the range lsap_dense_range_ok() allows.
const int AUCTION_LEAST_ROWS = 64;
// eps starts at spread / FIRST and shrinks SHRINK-fold each round, until a
// round evicts fewer than n / SETTLED rows: the prices then set the rows
// apart, and a finer eps would change little.
const double AUCTION_FIRST = 32, AUCTION_SHRINK = 4;
const int AUCTION_SETTLED = 16;
// No price falls below -FLOOR * spread: rows fighting over too few columns
// (forbidden pairs) would otherwise bid for ever.
const double AUCTION_FLOOR = 64;
// eps stays above this fraction of the largest |cost - v|, where a bid
// still moves a price.
const double AUCTION_FINEST = 1.0 / (1LL << 40);

// The bids an auction may place in all: a fixed part per row, and a
// fraction of the n^2 / 2 row scans the searches may take.
long long bid_budget(int n) { return (long long)n * std::max(256, n / 4); }

enum round_end { ROUND_DONE, ROUND_GAVE_UP, ROUND_STOPPED };

// One round at `eps`: every row bids, from row 0 on, until each holds a
// column.  A row bids for the column of its lowest cost - v, lowering that
// v past its second lowest by eps, and evicts the holder, who bids next.
// Counts the evictions.
round_end bid_round(lsap_state &s, double eps, double floor, long long &budget, long long &evictions) {
    const int n = s.n;
    std::fill(s.col4row, s.col4row + n, -1);
    std::fill(s.row4col, s.row4col + s.m, -1);
    int top = 0;
    for (int i = n - 1; i >= 0; i--)
        s.free_rows[top++] = i;
    evictions = 0;
    while (top > 0) {
        if (--budget < 0)
            return ROUND_GAVE_UP;
        if (lsap_poll(s, s.m))
            return ROUND_STOPPED;
        const int i = s.free_rows[--top];
        const two_lowest t = lsap_two_lowest(s, i);
        if (t.lowest == LSAP_INF)
            return ROUND_GAVE_UP; // no allowed column: the searches say infeasible
        const int j = lsap_find(s, i, t.lowest, 0);
        const double bid = (t.second == LSAP_INF ? 0.0 : t.second - t.lowest) + eps;
        if (s.v[j] - bid < -floor)
            return ROUND_GAVE_UP;
        s.v[j] -= bid;
        const int evicted = s.row4col[j];
        s.row4col[j] = i;
        s.col4row[i] = j;
        if (evicted >= 0) {
            s.col4row[evicted] = -1;
            s.free_rows[top++] = evicted;
            evictions++;
        }
    }
    return ROUND_DONE;
}

} // namespace

bool lsap_auction_pays(const lsap_state &s) {
    return s.n >= AUCTION_LEAST_ROWS && s.nfree > s.n / 2;
}

lsap_status lsap_auction_prices(lsap_state &s) {
    cost_range range;
    if (lsap_range_of_costs(s, range))
        return LSAP_INTERRUPTED;
    std::fill(s.v, s.v + s.m, 0.0);
    const double spread = range.highest - range.lowest;
    if (range.valid && spread > 0) {
        const double floor = AUCTION_FLOOR * spread;
        const double magnitude = std::fmax(std::fabs(range.lowest), std::fabs(range.highest)) + floor;
        long long budget = bid_budget(s.n), evictions = 0;
        for (double eps = spread / AUCTION_FIRST; eps > magnitude * AUCTION_FINEST;
             eps /= AUCTION_SHRINK) {
            const round_end end = bid_round(s, eps, floor, budget, evictions);
            if (end == ROUND_STOPPED)
                return LSAP_INTERRUPTED;
            if (end == ROUND_GAVE_UP || evictions < s.n / AUCTION_SETTLED)
                break;
        }
    }
    std::fill(s.col4row, s.col4row + s.n, -1);
    std::fill(s.row4col, s.row4col + s.m, -1);
    return LSAP_SOLVED;
}
