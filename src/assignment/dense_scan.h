// The dense kernel's row scans, written once over a vector type `lanes` of
// LANES doubles and compiled twice by dense_scan.cpp: for the baseline every
// 64-bit target has (two lanes) and, on x86-64, for AVX2 (four).  Included
// inside a namespace that defines `lanes` and LANES; no include guard, on
// purpose.  Lane arithmetic is the same IEEE arithmetic as scalar code and
// nothing is contracted into a fused multiply-add, so both give the same
// results.  Loops take two vectors at a time, with two running minima, so
// that no minimum waits on the one before.

inline lanes load_lanes(const double *p) {
    lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store_lanes(double *p, lanes v) { std::memcpy(p, &v, sizeof v); }
inline lanes splat(double x) {
    lanes v;
    for (int k = 0; k < LANES; k++)
        v[k] = x;
    return v;
}
inline lanes lower(lanes a, lanes b) { return a < b ? a : b; }
inline lanes higher(lanes a, lanes b) { return a > b ? a : b; }
inline double smallest(lanes v) {
    double x = v[0];
    for (int k = 1; k < LANES; k++)
        x = v[k] < x ? v[k] : x;
    return x;
}

// One vector of row i's columns [j, j + LANES): the lengths through it,
// kept where shorter, with the row as their predecessor; the shorter
// lengths come back.
inline lanes relax(const double *row, const double *vscan, double *dist, double *pred, int j,
                   lanes h, lanes from) {
    const lanes r = h + (load_lanes(row + j) - load_lanes(vscan + j));
    const lanes d = load_lanes(dist + j);
    const lanes shorter = lower(r, d);
    store_lanes(dist + j, shorter);
    store_lanes(pred + j, r < d ? from : load_lanes(pred + j));
    return shorter;
}

// Runs block(start, end) over each block of columns in [first, last),
// which gives the block's smallest dist; keeps those in blockmin and
// returns the smallest.
template <class F> double over_blocks(lsap_state &s, int first, int last, F block) {
    double lowest = LSAP_INF;
    for (int b = first; b < last; b++) {
        const block_span span = block_of(s, b);
        const double block_lowest = block(span.start, span.end);
        s.blockmin[b] = block_lowest;
        lowest = std::min(lowest, block_lowest);
    }
    return lowest;
}

// Row i's scans over the blocks [first, last) (see lsap_scan_row()).
double scan_row(lsap_state &s, int i, double reached, int first, int last) {
    const double *row = s.row(i), *vscan = s.vscan;
    double *dist = s.dist, *pred = s.pred;
    const double h = reached - s.u[i];
    const lanes hh = splat(h), from = splat(double(i));
    return over_blocks(s, first, last, [&](int start, int end) {
        lanes low0 = splat(LSAP_INF), low1 = low0;
        int j = start;
        for (; j + 2 * LANES <= end; j += 2 * LANES) {
            low0 = lower(relax(row, vscan, dist, pred, j, hh, from), low0);
            low1 = lower(relax(row, vscan, dist, pred, j + LANES, hh, from), low1);
        }
        double lowest = smallest(lower(low0, low1));
        for (; j < end; j++) {
            const double r = h + (row[j] - vscan[j]);
            if (r < dist[j]) {
                dist[j] = r;
                pred[j] = i;
            }
            lowest = std::min(lowest, dist[j]);
        }
        return lowest;
    });
}

double scan_root(lsap_state &s, int root, int first, int last) {
    const double *row = s.row(root), *vscan = s.vscan;
    double *dist = s.dist, *pred = s.pred;
    const double h = -s.u[root];
    const lanes hh = splat(h), from = splat(double(root));
    return over_blocks(s, first, last, [&](int start, int end) {
        lanes low0 = splat(LSAP_INF), low1 = low0;
        int j = start;
        for (; j + 2 * LANES <= end; j += 2 * LANES) {
            const lanes d0 = hh + (load_lanes(row + j) - load_lanes(vscan + j));
            const lanes d1 = hh + (load_lanes(row + j + LANES) - load_lanes(vscan + j + LANES));
            store_lanes(dist + j, d0);
            store_lanes(dist + j + LANES, d1);
            store_lanes(pred + j, from);
            store_lanes(pred + j + LANES, from);
            low0 = lower(d0, low0);
            low1 = lower(d1, low1);
        }
        double lowest = smallest(lower(low0, low1));
        for (; j < end; j++) {
            dist[j] = h + (row[j] - vscan[j]);
            pred[j] = root;
            lowest = std::min(lowest, dist[j]);
        }
        return lowest;
    });
}

// The two lowest over columns [from, to).  Each lane keeps its own: a new x
// makes the second min(second, max(lowest, x)), whichever of the two it
// displaces; the two lowest of several parts are those of the whole.
two_lowest two_lowest_of(const double *row, const double *v, int from, int to) {
    lanes low0 = splat(LSAP_INF), second0 = low0, low1 = low0, second1 = low0;
    int j = from;
    for (; j + 2 * LANES <= to; j += 2 * LANES) {
        const lanes x0 = load_lanes(row + j) - load_lanes(v + j);
        const lanes x1 = load_lanes(row + j + LANES) - load_lanes(v + j + LANES);
        second0 = lower(second0, higher(low0, x0));
        second1 = lower(second1, higher(low1, x1));
        low0 = lower(low0, x0);
        low1 = lower(low1, x1);
    }
    two_lowest t{LSAP_INF, LSAP_INF};
    for (int k = 0; k < LANES; k++) {
        lsap_take_lowest(t, low0[k]);
        lsap_take_lowest(t, second0[k]);
        lsap_take_lowest(t, low1[k]);
        lsap_take_lowest(t, second1[k]);
    }
    for (; j < to; j++)
        lsap_take_lowest(t, row[j] - v[j]);
    return t;
}

// Lowers v[j] to row[j] where that is smaller over columns [first, to),
// noting the row in cheapest.
void take_minima(const double *row, double row_index, double *v, double *cheapest, int first, int to) {
    const lanes from = splat(row_index);
    int j = first;
    for (; j + LANES <= to; j += LANES) {
        const lanes x = load_lanes(row + j), low = load_lanes(v + j);
        const auto below = x < low;
        store_lanes(v + j, below ? x : low);
        store_lanes(cheapest + j, below ? from : load_lanes(cheapest + j));
    }
    for (; j < to; j++) {
        if (row[j] < v[j]) {
            v[j] = row[j];
            cheapest[j] = row_index;
        }
    }
}

// The range of the costs read, lane by lane: the lowest (a NaN never
// replaces it), the highest below +Inf (the forbidding value is no cost),
// and whether every one lies above -Inf (false after a NaN or a -Inf).
typedef decltype(lanes() < lanes()) lane_mask;
struct lane_range {
    lanes lowest, highest;
    lane_mask valid;
    lane_range() : lowest(splat(LSAP_INF)), highest(splat(-LSAP_INF)), valid(lowest == lowest) {}
    void take(lanes x) {
        lowest = x < lowest ? x : lowest;
        highest = (x > highest) & (x < splat(LSAP_INF)) ? x : highest;
        valid &= x > splat(-LSAP_INF);
    }
    void add_to(cost_range &r) const {
        for (int k = 0; k < LANES; k++) {
            r.valid = r.valid && valid[k] != 0;
            r.lowest = std::min(r.lowest, lowest[k]);
            r.highest = std::max(r.highest, highest[k]);
        }
    }
};

inline bool any_lane(lane_mask m) {
    long long bits = 0;
    for (int k = 0; k < LANES; k++)
        bits |= m[k];
    return bits != 0;
}

// The range of a[from, to).
void range_of(const double *a, std::size_t from, std::size_t to, cost_range &r) {
    lane_range range;
    std::size_t k = from;
    for (; k + LANES <= to; k += LANES)
        range.take(load_lanes(a + k));
    for (; k < to; k++)
        range.take(splat(a[k]));
    range.add_to(r);
}

// Column-major costs with v = 0: every row's cheapest columns taken further
// over columns [from, to), one column at a time down the rows (see
// lsap_state's cheap_cost), and the range of the costs read.  Nearly every
// cost lies above the last of its row's cheapest, which one comparison of
// a vector of rows settles.
void cheapest_by_columns(const double *a, int n, int from, int to, double *cheap_cost,
                         double *cheap_col, cost_range &r) {
    const double *bound = cheap_cost + std::size_t(LSAP_CHEAPEST - 1) * n;
    lane_range range;
    for (int j = from; j < to; j++) {
        const double *column = a + std::size_t(j) * n;
        int i = 0;
        for (; i + LANES <= n; i += LANES) {
            const lanes x = load_lanes(column + i);
            range.take(x);
            if (any_lane(x < load_lanes(bound + i)))
                for (int k = 0; k < LANES; k++)
                    lsap_keep_cheapest(cheap_cost, cheap_col, n, i + k, x[k], j);
        }
        for (; i < n; i++) {
            range.take(splat(column[i]));
            lsap_keep_cheapest(cheap_cost, cheap_col, n, i, column[i], j);
        }
    }
    range.add_to(r);
}
