// See candidates.h.  R stores a matrix by columns, so both passes run down
// the columns, contiguous in memory, each keeping its few best rows in a
// small array on the stack.
#include "candidates.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const double INF = std::numeric_limits<double>::infinity();

// The `most` smallest keys seen so far (most <= MOST_CANDIDATES), and the
// bar a new key must pass: the largest kept once the list is full.
struct smallest_keys {
    double key[MOST_CANDIDATES];
    int row[MOST_CANDIDATES];
    int most, kept, largest_at;
    double bar;

    void reset(int k, double first_bar) {
        most = k;
        kept = 0;
        largest_at = 0;
        bar = first_bar;
    }
    void offer(double k, int i) {
        if (kept < most) {
            key[kept] = k;
            row[kept++] = i;
            if (kept == most)
                find_largest();
        } else {
            key[largest_at] = k;
            row[largest_at] = i;
            find_largest();
        }
    }
    void find_largest() {
        largest_at = 0;
        for (int t = 1; t < kept; t++)
            if (key[t] > key[largest_at])
                largest_at = t;
        bar = key[largest_at];
    }
};

// Keeps in `list` (kept of k in use) the cheapest arcs offered, with `bar`
// the dearest of them once the list is full.
void offer_to_row(transport_arc *list, int k, int &kept, double &bar, transport_arc arc) {
    if (kept < k) {
        list[kept++] = arc;
        if (kept < k)
            return;
    } else {
        int dearest = 0;
        for (int t = 1; t < k; t++)
            if (list[t].cost > list[dearest].cost)
                dearest = t;
        list[dearest] = arc;
    }
    bar = list[0].cost;
    for (int t = 1; t < k; t++)
        bar = std::max(bar, list[t].cost);
}

} // namespace

int shortlist_size(int count, int others) {
    // A plan uses at most rows + cols - 1 pairs, about 1 + others / count
    // for each; a few times that, and a few more, leave few to add later.
    const double each = 1.0 + double(others) / std::max(1, count);
    const int k = static_cast<int>(std::ceil(2 * each)) + 4;
    return std::max(1, std::min({k, others, MOST_CANDIDATES}));
}

int dense_shortlist(const transport_costs &c, int k, transport_arc *out) {
    smallest_keys best;
    int count = 0;
    for (int j = 0; j < c.cols; j++) {
        const double *column = c.dense + std::size_t(j) * c.rows;
        best.reset(k, INF);
        for (int i = 0; i < c.rows; i++) {
            const double cost = c.sign * column[i];
            if (cost < best.bar)
                best.offer(cost, i);
        }
        for (int t = 0; t < best.kept; t++)
            out[count++] = {best.row[t], j, best.key[t]};
    }
    return count;
}

int dense_row_shortlist(const transport_costs &c, int k, transport_arc *out, double *bar,
                        int *kept) {
    // Row i's list is out[i * k, (i + 1) * k) until the lists are packed.
    for (int i = 0; i < c.rows; i++) {
        bar[i] = INF;
        kept[i] = 0;
    }
    for (int j = 0; j < c.cols; j++) {
        const double *column = c.dense + std::size_t(j) * c.rows;
        for (int i = 0; i < c.rows; i++) {
            const double cost = c.sign * column[i];
            if (cost < bar[i])
                offer_to_row(out + std::size_t(i) * k, k, kept[i], bar[i], {i, j, cost});
        }
    }
    int count = 0;
    for (int i = 0; i < c.rows; i++)
        for (int t = 0; t < kept[i]; t++)
            out[count++] = out[std::size_t(i) * k + t];
    return count;
}

int dense_leftover_arcs(const transport_costs &c, const double *left, int first_col, int k,
                        transport_arc *out, int *rows_left, int *cols_left) {
    int nr = 0, nc = 0;
    for (int i = 0; i < c.rows; i++)
        if (left[i] > 0)
            rows_left[nr++] = i;
    for (int j = 0; j < c.cols; j++)
        if (left[first_col + j] > 0)
            cols_left[nc++] = j;
    if (nr == 0 || nc == 0)
        return 0;
    const int per = std::min(k, std::min(nr, nc));
    smallest_keys best;
    int count = 0;
    for (int t = 0; t < nc; t++) {
        const int j = cols_left[t];
        const double *column = c.dense + std::size_t(j) * c.rows;
        best.reset(per, INF);
        for (int q = 0; q < nr; q++) {
            const double cost = c.sign * column[rows_left[q]];
            if (cost < best.bar)
                best.offer(cost, rows_left[q]);
        }
        for (int q = 0; q < best.kept; q++)
            out[count++] = {best.row[q], j, best.key[q]};
    }
    for (int q = 0; q < nr; q++) {
        const int i = rows_left[q];
        best.reset(per, INF);
        for (int t = 0; t < nc; t++) {
            const double cost = c.sign * c.dense[std::size_t(cols_left[t]) * c.rows + i];
            if (cost < best.bar)
                best.offer(cost, cols_left[t]);
        }
        for (int t = 0; t < best.kept; t++)
            out[count++] = {i, best.row[t], best.key[t]};
    }
    return count;
}

int dense_violations(const transport_costs &c, const double *row_potential,
                     const double *col_potential, double tolerance, int most,
                     transport_arc *out) {
    smallest_keys best;
    int count = 0;
    for (int j = 0; j < c.cols; j++) {
        const double *column = c.dense + std::size_t(j) * c.rows;
        const double pj = col_potential[j];
        best.reset(most, -tolerance);
        for (int i = 0; i < c.rows; i++) {
            const double reduced = c.sign * column[i] + row_potential[i] - pj;
            if (reduced < best.bar)
                best.offer(reduced, i);
        }
        for (int t = 0; t < best.kept; t++) {
            const int i = best.row[t];
            out[count++] = {i, j, c.sign * column[i]};
        }
    }
    return count;
}
