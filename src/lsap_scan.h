// The dense kernel's row scans, written once over a vector type `lanes` of
// LANES doubles and compiled twice by lsap_scan.cpp: for the baseline every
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

// Runs block(start, end) over each block of columns, which gives the
// block's smallest dist; keeps those in blockmin and returns the smallest.
template <class F> double over_blocks(lsap_state &s, F block) {
    double lowest = LSAP_INF;
    for (int b = 0; b < s.nblocks; b++) {
        const block_span span = block_of(s, b);
        const double block_lowest = block(span.start, span.end);
        s.blockmin[b] = block_lowest;
        lowest = std::min(lowest, block_lowest);
    }
    return lowest;
}

double scan_row(lsap_state &s, int i, double reached) {
    const double *row = s.row(i), *vscan = s.vscan;
    double *dist = s.dist, *pred = s.pred;
    const double h = reached - s.u[i];
    const lanes hh = splat(h), from = splat(double(i));
    return over_blocks(s, [&](int start, int end) {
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

double scan_root(lsap_state &s, int root) {
    const double *row = s.row(root), *vscan = s.vscan;
    double *dist = s.dist, *pred = s.pred;
    const double h = -s.u[root];
    const lanes hh = splat(h), from = splat(double(root));
    return over_blocks(s, [&](int start, int end) {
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

// Each lane keeps its own two lowest: a new x makes the second
// min(second, max(lowest, x)), whichever of the two it displaces.
two_lowest two_lowest_of(const double *row, const double *v, int m) {
    lanes low0 = splat(LSAP_INF), second0 = low0, low1 = low0, second1 = low0;
    int j = 0;
    for (; j + 2 * LANES <= m; j += 2 * LANES) {
        const lanes x0 = load_lanes(row + j) - load_lanes(v + j);
        const lanes x1 = load_lanes(row + j + LANES) - load_lanes(v + j + LANES);
        second0 = lower(second0, higher(low0, x0));
        second1 = lower(second1, higher(low1, x1));
        low0 = lower(low0, x0);
        low1 = lower(low1, x1);
    }
    two_lowest t{LSAP_INF, LSAP_INF};
    auto take = [&t](double x) {
        t.second = std::min(t.second, std::max(t.lowest, x));
        t.lowest = std::min(t.lowest, x);
    };
    for (int k = 0; k < LANES; k++) {
        take(low0[k]);
        take(second0[k]);
        take(low1[k]);
        take(second1[k]);
    }
    for (; j < m; j++)
        take(row[j] - v[j]);
    return t;
}

// Lowers v[j] to row[j] where that is smaller, noting the row in cheapest.
void take_minima(const double *row, double row_index, double *v, double *cheapest, int m) {
    const lanes from = splat(row_index);
    int j = 0;
    for (; j + LANES <= m; j += LANES) {
        const lanes x = load_lanes(row + j), low = load_lanes(v + j);
        const auto below = x < low;
        store_lanes(v + j, below ? x : low);
        store_lanes(cheapest + j, below ? from : load_lanes(cheapest + j));
    }
    for (; j < m; j++) {
        if (row[j] < v[j]) {
            v[j] = row[j];
            cheapest[j] = row_index;
        }
    }
}

// Column-major costs with v = 0: every row's three lowest costs, and the
// columns of the first two (as doubles; -1 for none), taken further over
// columns [from, to), one column at a time down the rows.
void row_minima_by_columns(const double *a, int n, int from, int to, double *low,
                           double *second, double *third, double *first, double *second_at) {
    for (int j = from; j < to; j++) {
        const double *column = a + std::size_t(j) * n;
        const lanes here = splat(double(j));
        int i = 0;
        for (; i + LANES <= n; i += LANES) {
            const lanes x = load_lanes(column + i), l = load_lanes(low + i);
            const lanes s2 = load_lanes(second + i), f = load_lanes(first + i);
            const auto below = x < l, below_second = x < s2;
            store_lanes(third + i, lower(load_lanes(third + i), higher(s2, x)));
            store_lanes(second + i, below ? l : (below_second ? x : s2));
            store_lanes(second_at + i, below ? f : (below_second ? here : load_lanes(second_at + i)));
            store_lanes(first + i, below ? here : f);
            store_lanes(low + i, below ? x : l);
        }
        for (; i < n; i++) {
            const double x = column[i];
            third[i] = std::min(third[i], std::max(second[i], x));
            if (x < low[i]) {
                second[i] = low[i];
                second_at[i] = first[i];
                low[i] = x;
                first[i] = j;
            } else if (x < second[i]) {
                second[i] = x;
                second_at[i] = j;
            }
        }
    }
}
