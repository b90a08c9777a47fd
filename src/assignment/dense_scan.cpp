// The dense kernel's row scans.  On row-major costs they are those of
// dense_scan.h, compiled for the baseline and, with GCC on x86-64, once
// more for AVX2, whose four lanes halve the work of every scan; the
// processor is asked once per solve which to run.  On column-major costs
// a scan along a row reads one element per column, plainly, and every
// row's cheapest columns come from one pass down the columns, which also
// takes the range of the costs.
//
// With a team (s.parts > 1), each row-major pass over many rows, and on
// long rows (s.split_rows) each scan of one row, is split into ranges of
// blocks of columns, a part per thread (dense_team.h), and the
// parts' minima, two lowest and ranges are merged: each cell is computed
// as on one thread and every merge is exact and order-free, so the solve
// is the same whatever the number of threads.  One part runs the same
// code over all the blocks, as the plain path.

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

namespace {

// The blocks [first, last) of part `part` of `parts`, and their columns.
struct part_span {
    int first, last;
    int start, end;
};
part_span part_of(const lsap_state &s, int part) {
    const int first = lsap_first_block(s, part), last = lsap_first_block(s, part + 1);
    return {first, last, first * LSAP_BLOCK, std::min(s.m, last * LSAP_BLOCK)};
}

// A scan split over the team: the row, or rows, or cells.  Each part
// leaves what it found in its slot of the team (lsap_team_slot()).
struct split_scan {
    lsap_state *s;
    int row;
    double reached;
    double *cheapest;    // take_minima: each column's cheapest row
    int rows_end;        // take_minima: rows [row, rows_end)
    std::size_t from, to; // range_of: cells [from, to) of the matrix
};

void scan_row_part(void *data, int part, int) {
    split_scan &t = *static_cast<split_scan *>(data);
    const part_span p = part_of(*t.s, part);
    lsap_team_slot(t.s->team, part)[0] =
        LSAP_DISPATCH(t.s->wide, scan_row(*t.s, t.row, t.reached, p.first, p.last));
}

void scan_root_part(void *data, int part, int) {
    split_scan &t = *static_cast<split_scan *>(data);
    const part_span p = part_of(*t.s, part);
    lsap_team_slot(t.s->team, part)[0] =
        LSAP_DISPATCH(t.s->wide, scan_root(*t.s, t.row, p.first, p.last));
}

void two_lowest_part(void *data, int part, int) {
    split_scan &t = *static_cast<split_scan *>(data);
    const part_span p = part_of(*t.s, part);
    const two_lowest two =
        LSAP_DISPATCH(t.s->wide, two_lowest_of(t.s->row(t.row), t.s->v, p.start, p.end));
    double *slot = lsap_team_slot(t.s->team, part);
    slot[0] = two.lowest;
    slot[1] = two.second;
}

void take_minima_part(void *data, int part, int) {
    split_scan &t = *static_cast<split_scan *>(data);
    const part_span p = part_of(*t.s, part);
    for (int i = t.row; i < t.rows_end; i++)
        LSAP_DISPATCH(t.s->wide, take_minima(t.s->row(i), double(i), t.s->v, t.cheapest, p.start, p.end));
}

void range_part(void *data, int part, int parts) {
    split_scan &t = *static_cast<split_scan *>(data);
    const std::size_t count = t.to - t.from;
    cost_range range = {true, LSAP_INF, -LSAP_INF};
    LSAP_DISPATCH(t.s->wide, range_of(t.s->a, t.from + count * part / parts,
                                      t.from + count * (part + 1) / parts, range));
    double *slot = lsap_team_slot(t.s->team, part);
    slot[0] = range.valid ? 1.0 : 0.0;
    slot[1] = range.lowest;
    slot[2] = range.highest;
}

// The smallest of the parts' smallest, each kept for settle_level().
double lowest_of_parts(lsap_state &s) {
    double lowest = LSAP_INF;
    for (int part = 0; part < s.parts; part++) {
        s.part_lowest[part] = lsap_team_slot(s.team, part)[0];
        lowest = std::min(lowest, s.part_lowest[part]);
    }
    return lowest;
}

// Column-major costs: scans along a row, one element per column's cache
// line, plainly; each takes one of s.strided_left.

double strided_scan(lsap_state &s, int i, double reached, bool root) {
    s.strided_left--;
    const double *a = s.a + i;
    const std::size_t step = std::size_t(s.n);
    const double h = reached - s.u[i];
    return baseline::over_blocks(s, 0, s.nblocks, [&](int start, int end) {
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
    if (!s.split_rows)
        return LSAP_DISPATCH(s.wide, scan_row(s, i, reached, 0, s.nblocks));
    split_scan t;
    t.s = &s;
    t.row = i;
    t.reached = reached;
    lsap_team_run(s.team, scan_row_part, &t);
    return lowest_of_parts(s);
}

double lsap_scan_root(lsap_state &s, int root) {
    if (s.by_columns)
        return strided_scan(s, root, 0.0, true);
    if (!s.split_rows)
        return LSAP_DISPATCH(s.wide, scan_root(s, root, 0, s.nblocks));
    split_scan t;
    t.s = &s;
    t.row = root;
    lsap_team_run(s.team, scan_root_part, &t);
    return lowest_of_parts(s);
}

two_lowest lsap_two_lowest(lsap_state &s, int i) {
    if (!s.split_rows)
        return LSAP_DISPATCH(s.wide, two_lowest_of(s.row(i), s.v, 0, s.m));
    split_scan t;
    t.s = &s;
    t.row = i;
    lsap_team_run(s.team, two_lowest_part, &t);
    two_lowest two{LSAP_INF, LSAP_INF};
    for (int part = 0; part < s.parts; part++) {
        const double *slot = lsap_team_slot(s.team, part);
        lsap_take_lowest(two, slot[0]);
        lsap_take_lowest(two, slot[1]);
    }
    return two;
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

void lsap_take_minima(lsap_state &s, int first, int last, double *cheapest) {
    if (s.parts == 1) {
        for (int i = first; i < last; i++)
            LSAP_DISPATCH(s.wide, take_minima(s.row(i), double(i), s.v, cheapest, 0, s.m));
        return;
    }
    split_scan t;
    t.s = &s;
    t.row = first;
    t.rows_end = last;
    t.cheapest = cheapest;
    lsap_team_run(s.team, take_minima_part, &t);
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
        if (s.parts == 1) {
            LSAP_DISPATCH(s.wide, range_of(s.a, from, to, range));
        } else {
            split_scan t;
            t.s = &s;
            t.from = from;
            t.to = to;
            lsap_team_run(s.team, range_part, &t);
            for (int part = 0; part < s.parts; part++) {
                const double *slot = lsap_team_slot(s.team, part);
                range.valid = range.valid && slot[0] != 0.0;
                range.lowest = std::min(range.lowest, slot[1]);
                range.highest = std::max(range.highest, slot[2]);
            }
        }
        if (lsap_poll(s, (long long)(to - from)))
            return true;
    }
    return false;
}
