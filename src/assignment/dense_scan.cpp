// The dense kernel's row scans.  On row-major costs they are those of
// dense_scan.h, compiled for the baseline and, with GCC on x86-64, once
// more for AVX2, whose four lanes halve the work of every scan; the
// processor is asked once per solve which to run.  On column-major costs
// a scan along a row reads one element per column, plainly, and every
// row's cheapest columns come from one pass down the columns, which also
// takes the range of the costs.

#include "dense_internal.h"

#include <algorithm>
#include <cstring>

#include "packs.h"

namespace baseline {
typedef pack lanes;
const int LANES = PACK;
#include "dense_scan.h"
} // namespace baseline

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LSAP_AVX2 1
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
typedef double lanes __attribute__((vector_size(4 * sizeof(double))));
const int LANES = 4;
#include "dense_scan.h"
} // namespace avx2
#pragma GCC pop_options
#else
#define LSAP_AVX2 0
#endif

bool lsap_wide_lanes() {
#if LSAP_AVX2
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

#if LSAP_AVX2
#define LSAP_DISPATCH(wide, call) ((wide) ? avx2::call : baseline::call)
#else
#define LSAP_DISPATCH(wide, call) baseline::call
#endif

// Column-major costs: scans along a row, one element per column's cache
// line, plainly; each takes one of s.strided_left.
namespace {

double strided_scan(lsap_state &s, int i, double reached, bool root) {
    s.strided_left--;
    const double *a = s.a + i;
    const std::size_t step = std::size_t(s.n);
    const double h = reached - s.u[i];
    return baseline::over_blocks(s, [&](int start, int end) {
        double lowest = LSAP_INF;
        for (int j = start; j < end; j++) {
            const double r = h + (a[j * step] - s.vscan[j]);
            if (root || r < s.dist[j]) {
                s.dist[j] = r;
                s.pred[j] = i;
            }
            lowest = std::min(lowest, s.dist[j]);
        }
        return lowest;
    });
}

} // namespace

double lsap_scan_row(lsap_state &s, int i, double reached) {
    if (s.by_columns)
        return strided_scan(s, i, reached, false);
    return LSAP_DISPATCH(s.wide, scan_row(s, i, reached));
}

double lsap_scan_root(lsap_state &s, int root) {
    if (s.by_columns)
        return strided_scan(s, root, 0.0, true);
    return LSAP_DISPATCH(s.wide, scan_root(s, root));
}

two_lowest lsap_two_lowest(lsap_state &s, int i) {
    return LSAP_DISPATCH(s.wide, two_lowest_of(s.row(i), s.v, s.m));
}

void lsap_count_cheapest(lsap_state &s, int i) {
    s.strided_left--;
    const int n = s.n;
    for (int k = 0; k < LSAP_CHEAPEST; k++) {
        s.cheap_cost[std::size_t(k) * n + i] = LSAP_INF;
        s.cheap_col[std::size_t(k) * n + i] = -1;
    }
    const double *a = s.a + i;
    const std::size_t step = std::size_t(n);
    for (int j = 0; j < s.m; j++)
        lsap_keep_cheapest(s.cheap_cost, s.cheap_col, n, i, a[j * step] - s.v[j], j);
}

int lsap_find(lsap_state &s, int i, double value, int from) {
    for (int j = from; j < s.m; j++)
        if (s.cost(i, j) - s.v[j] == value)
            return j;
    return -1;
}

int lsap_free_at(lsap_state &s, int i, double value, int from) {
    for (int j = from; j < s.m; j++)
        if (s.row4col[j] < 0 && s.cost(i, j) - s.v[j] == value)
            return j;
    return -1;
}

void lsap_take_minima(const lsap_state &s, int i, double *cheapest) {
    LSAP_DISPATCH(s.wide, take_minima(s.row(i), double(i), s.v, cheapest, s.m));
}

bool lsap_cheapest_by_columns(lsap_state &s, cost_range &range) {
    const std::size_t cells = std::size_t(LSAP_CHEAPEST) * s.n;
    std::fill(s.cheap_cost, s.cheap_cost + cells, LSAP_INF);
    std::fill(s.cheap_col, s.cheap_col + cells, -1.0);
    range = {true, LSAP_INF, -LSAP_INF};
    const int step = int(std::max(1LL, LSAP_CELLS_PER_POLL / s.n));
    for (int from = 0; from < s.m; from += step) {
        const int to = std::min(s.m, from + step);
        LSAP_DISPATCH(s.wide, cheapest_by_columns(s.a, s.n, from, to, s.cheap_cost, s.cheap_col, range));
        if (lsap_poll(s, (long long)(to - from) * s.n))
            return true;
    }
    return false;
}

bool lsap_range_of_costs(lsap_state &s, cost_range &range) {
    range = {true, LSAP_INF, -LSAP_INF};
    const std::size_t count = std::size_t(s.n) * std::size_t(s.m);
    for (std::size_t from = 0; from < count; from += LSAP_CELLS_PER_POLL) {
        const std::size_t to = std::min(count, from + std::size_t(LSAP_CELLS_PER_POLL));
        LSAP_DISPATCH(s.wide, range_of(s.a, from, to, range));
        if (lsap_poll(s, (long long)(to - from)))
            return true;
    }
    return false;
}
