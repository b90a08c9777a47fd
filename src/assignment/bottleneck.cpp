// Bottleneck assignment: the assignment whose largest cost is least, and
// the .Call faces of bottleneck_assignment() on dense and sparse costs.
//
// No assignment can do better than the largest of the rows' cheapest
// costs (and, for a square matrix, of the columns'), so the search starts
// there: a maximum matching (Hopcroft and Karp, bipartite_matching.h) on
// the pairs that cost at most that much, which on most costs assigns
// nearly every row.  Each row still free is then given a column by an
// augmenting path whose largest cost is least, found by a Dijkstra-like
// search from every free row at once where a path's length is its largest
// cost; the threshold rises to it only when no path within it is left, so
// that the final threshold is the least at which every row can be
// assigned.  The costs are compared as they are: the answer is exact.
//
// The kernel's rows are the matrix's shorter side.  Scratch is R_alloc's,
// which R takes back when the call returns or jumps out of a poll.

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "../host/interrupt.h"
#include "assignment.h"
#include "bipartite_matching.h"
#include "index_heap.h"

namespace {

const double INF = std::numeric_limits<double>::infinity();
// Why there is no assignment, as the R function reads the answer.
enum { INVALID_COST = -1, NO_ASSIGNMENT = -3 };
const long long ARCS_PER_POLL = 1LL << 20;

template <class T> T *scratch(std::size_t count) {
    return reinterpret_cast<T *>(R_alloc(count ? count : 1, sizeof(T)));
}

bool no_stop(void *) {
    poll_interrupt();
    return false;
}

// Kernel row r's costs in a dense column-major nr x nc matrix of doubles,
// negated for a maximum: the matrix's columns when it is tall, else its
// rows.
struct dense_rows {
    const double *x;
    int nr, nc;
    bool tall;
    double sign;
    template <class F> void each(int r, F f) const {
        if (tall) {
            const double *column = x + std::size_t(r) * nr;
            for (int i = 0; i < nr; i++)
                if (sign * column[i] != INF)
                    f(i, sign * column[i]);
        } else {
            for (int j = 0; j < nc; j++) {
                const double c = sign * x[r + std::size_t(j) * nr];
                if (c != INF)
                    f(j, c);
            }
        }
    }
    double cost_of(int r, int j) const {
        return sign * (tall ? x[j + std::size_t(r) * nr] : x[r + std::size_t(j) * nr]);
    }
    // Every allowed cell as f(kernel row, kernel column, cost), in the
    // order the matrix stores them; `done` after each of its columns.
    template <class F, class D> void each_cell(F f, D done) const {
        for (int j = 0; j < nc; j++) {
            const double *column = x + std::size_t(j) * nr;
            for (int i = 0; i < nr; i++) {
                const double c = sign * column[i];
                if (c != INF) {
                    if (tall)
                        f(j, i, c);
                    else
                        f(i, j, c);
                }
            }
            done(j);
        }
    }
};

// Kernel row r's arcs in compressed rows, negated for a maximum.
struct sparse_rows {
    const int *start, *column;
    const double *cost;
    int n;
    double sign;
    double cost_of(int r, int j) const {
        for (int k = start[r];; k++)
            if (column[k] == j)
                return sign * cost[k];
    }
    template <class F> void each(int r, F f) const {
        for (int k = start[r]; k < start[r + 1]; k++)
            f(column[k], sign * cost[k]);
    }
    template <class F, class D> void each_cell(F f, D done) const {
        for (int r = 0; r < n; r++) {
            for (int k = start[r]; k < start[r + 1]; k++)
                f(r, column[k], sign * cost[k]);
            done(r);
        }
    }
};

struct search_state {
    int n, m;
    int *col4row, *row4col;
    double *label;  // by column: the least largest cost of a path to it
    int *pred;      // by column: the row the best path enters it from
    index_heap queue; // of columns, by label
    int *touched, ntouched;
    long long arcs, next_poll;
};

// Relaxes the arcs of row r, reached with largest cost `reached`.  Free
// columns end a search, so for them only the best length matters: one
// running best in *end and *end_length, no heap.  True when a free column
// is reached within `threshold`, which no path can beat.
template <class Rows>
bool scan(search_state &s, const Rows &rows, int r, double reached, double threshold, int *end,
          double *end_length) {
    const double floor = std::max(reached, threshold);
    rows.each(r, [&](int j, double c) {
        s.arcs++;
        if (s.queue.slot[j] == HEAP_SCANNED)
            return;
        const double length = std::max(floor, c);
        if (s.row4col[j] < 0) {
            if (length < *end_length) {
                *end_length = length;
                *end = j;
                s.pred[j] = r;
            }
            return;
        }
        if (!(length < s.label[j]))
            return;
        s.label[j] = length;
        s.pred[j] = r;
        if (heap_update(s.queue, j))
            s.touched[s.ntouched++] = j;
    });
    if (s.arcs >= s.next_poll) {
        s.next_poll = s.arcs + ARCS_PER_POLL;
        poll_interrupt();
    }
    return *end_length <= threshold;
}

// The augmenting path from the free rows whose largest cost is least:
// augments along it and raises *threshold to that cost.  False when no
// free row can reach a free column: the matching is then a largest one.
template <class Rows> bool augment_least(search_state &s, const Rows &rows, double *threshold) {
    s.queue.size = s.ntouched = 0;
    int end = -1;
    double end_length = INF;
    bool done = false;
    for (int r = 0; r < s.n && !done; r++)
        if (s.col4row[r] < 0)
            done = scan(s, rows, r, -INF, *threshold, &end, &end_length);
    while (!done && s.queue.size > 0 && s.label[s.queue.heap[0]] < end_length) {
        const int j = heap_pop(s.queue);
        done = scan(s, rows, s.row4col[j], s.label[j], *threshold, &end, &end_length);
    }
    if (end >= 0) {
        *threshold = std::max(*threshold, end_length);
        for (int j = end; j >= 0;) {
            const int r = s.pred[j], next = s.col4row[r];
            s.col4row[r] = j;
            s.row4col[j] = r;
            j = next;
        }
    }
    for (int t = 0; t < s.ntouched; t++) {
        s.label[s.touched[t]] = INF;
        s.queue.slot[s.touched[t]] = HEAP_UNREACHED;
    }
    return end >= 0;
}

// Solves the bottleneck problem of n kernel rows and m columns whose
// cheapest costs give the threshold `start`, from a largest matching on
// the arcs within it (compressed rows `cheap`).  Writes each row's column
// to col4row and returns the number of rows assigned (n when solved), the
// threshold in *threshold.
template <class Rows>
int solve(const Rows &rows, int n, int m, const int *cheap_start, const int *cheap_column,
          int *col4row, double *threshold) {
    int *work = scratch<int>(matching_work_ints(n, m));
    int size = max_matching_sparse(n, m, cheap_start, cheap_column, work, no_stop, nullptr);
    search_state s;
    s.n = n;
    s.m = m;
    s.col4row = col4row;
    std::copy(work, work + n, col4row); // the matching: col4row, then row4col at 4n
    s.row4col = scratch<int>(m);
    std::copy(work + 4 * std::size_t(n), work + 4 * std::size_t(n) + m, s.row4col);
    s.label = scratch<double>(m);
    s.pred = scratch<int>(m);
    s.queue = {s.label, scratch<int>(m), scratch<int>(m), 0};
    s.touched = scratch<int>(m);
    std::fill(s.label, s.label + m, INF);
    std::fill(s.queue.slot, s.queue.slot + m, HEAP_UNREACHED);
    s.arcs = 0;
    s.next_poll = ARCS_PER_POLL;
    while (size < n && augment_least(s, rows, threshold))
        size++;
    return size;
}

// Polls after every 256 columns (or rows) of a pass over the cells.
void every_so_often(int k) {
    if (k % 256 == 255)
        poll_interrupt();
}

// The threshold no assignment can beat: the largest of the kernel rows'
// cheapest costs, and of the columns' when every column must be used.
// Returns INVALID_COST, NO_ASSIGNMENT (a row with no allowed pair) or 0.
template <class Rows> int lower_bound(const Rows &rows, int n, int m, double *bound) {
    double *row_min = scratch<double>(n), *col_min = scratch<double>(m);
    std::fill(row_min, row_min + n, INF);
    std::fill(col_min, col_min + m, INF);
    bool invalid = false;
    rows.each_cell(
        [&](int r, int j, double c) {
            invalid |= std::isnan(c) || c == -INF;
            row_min[r] = std::min(row_min[r], c);
            col_min[j] = std::min(col_min[j], c);
        },
        every_so_often);
    if (invalid)
        return INVALID_COST;
    *bound = -INF;
    for (int r = 0; r < n; r++) {
        if (row_min[r] == INF)
            return NO_ASSIGNMENT;
        *bound = std::max(*bound, row_min[r]);
    }
    if (n == m)
        for (int j = 0; j < m; j++)
            *bound = std::max(*bound, col_min[j]);
    return 0;
}

// The arcs of cost at most `bound` as compressed rows.
template <class Rows> void cheap_arcs(const Rows &rows, int n, double bound, int **start, int **column) {
    int *first = scratch<int>(std::size_t(n) + 1);
    std::fill(first, first + n + 1, 0);
    rows.each_cell([&](int r, int, double c) { first[r + 1] += c <= bound; }, every_so_often);
    for (int r = 0; r < n; r++)
        first[r + 1] += first[r];
    int *next = scratch<int>(n), *to = scratch<int>(first[n]);
    std::copy(first, first + n, next);
    rows.each_cell(
        [&](int r, int j, double c) {
            if (c <= bound)
                to[next[r]++] = j;
        },
        every_so_often);
    *start = first;
    *column = to;
}

template <class Rows> SEXP bottleneck(const Rows &rows, int nr, int nc, bool tall, double sign) {
    const int n = tall ? nc : nr, m = tall ? nr : nc;
    SEXP columns = PROTECT(Rf_allocVector(INTSXP, nr));
    double bound;
    const int why = n == 0 ? 0 : lower_bound(rows, n, m, &bound);
    int *col4row = scratch<int>(n);
    int assigned = n;
    if (why == 0 && n > 0) {
        int *start, *column;
        cheap_arcs(rows, n, bound, &start, &column);
        assigned = solve(rows, n, m, start, column, col4row, &bound);
    }
    if (why != 0 || assigned < n) {
        SEXP out = Rf_allocVector(REALSXP, 2);
        REAL(out)[0] = why != 0 ? why : NO_ASSIGNMENT;
        REAL(out)[1] = why != 0 ? 0 : assigned;
        UNPROTECT(1);
        return out;
    }
    SEXP pair_cost = PROTECT(Rf_allocVector(REALSXP, nr));
    int *column = INTEGER(columns);
    double *paid = REAL(pair_cost);
    std::fill(column, column + nr, NA_INTEGER);
    std::fill(paid, paid + nr, NA_REAL);
    for (int r = 0; r < n; r++) {
        const int row = tall ? col4row[r] : r;
        column[row] = tall ? r + 1 : col4row[r] + 1;
        paid[row] = sign * rows.cost_of(r, col4row[r]);
    }
    SEXP result = PROTECT(Rf_allocVector(VECSXP, 3));
    SET_VECTOR_ELT(result, 0, columns);
    SET_VECTOR_ELT(result, 1, Rf_ScalarReal(n == 0 ? NA_REAL : sign * bound));
    SET_VECTOR_ELT(result, 2, pair_cost);
    UNPROTECT(3);
    return result;
}

} // namespace

// bottleneck_assignment() on an nr x nc double matrix: list(columns,
// value, pair_cost), the 1-based column of each row (NA for none), the
// largest cost assigned (the smallest with `maximum`, which maximises it;
// NA for an empty problem) and what each row's pair costs, or c(code, assignable) when the costs are refused or
// no assignment uses only allowed pairs (+Inf, -Inf with `maximum`, forbid
// a pair).
extern "C" SEXP R_qv_bottleneck_dense(SEXP cost, SEXP maximum) {
    SEXP dim = Rf_getAttrib(cost, R_DimSymbol);
    const int nr = INTEGER(dim)[0], nc = INTEGER(dim)[1];
    const double sign = Rf_asLogical(maximum) == TRUE ? -1.0 : 1.0;
    const bool tall = nr >= nc; // a square matrix's columns lie contiguously
    return bottleneck(dense_rows{REAL(cost), nr, nc, tall, sign}, nr, nc, tall, sign);
}

// The same on a sparse matrix by compressed columns (Matrix's p, i and x
// slots, x doubles): only its stored pairs are allowed.  The columns of a
// tall (or square) matrix are the kernel's rows as they lie; a wide one's
// rows are gathered.
extern "C" SEXP R_qv_bottleneck_sparse(SEXP p, SEXP i, SEXP x, SEXP dim, SEXP maximum) {
    const int nr = INTEGER(dim)[0], nc = INTEGER(dim)[1];
    const double sign = Rf_asLogical(maximum) == TRUE ? -1.0 : 1.0;
    const bool tall = nr >= nc;
    const int *colstart = INTEGER(p), *row = INTEGER(i);
    const double *value = REAL(x);
    if (tall)
        return bottleneck(sparse_rows{colstart, row, value, nc, sign}, nr, nc, tall, sign);
    const int count = colstart[nc];
    int *start = scratch<int>(std::size_t(nr) + 1), *column = scratch<int>(count);
    double *costs = scratch<double>(count);
    std::fill(start, start + nr + 1, 0);
    for (int k = 0; k < count; k++)
        start[row[k] + 1]++;
    for (int r = 0; r < nr; r++)
        start[r + 1] += start[r];
    int *next = scratch<int>(nr);
    std::copy(start, start + nr, next);
    for (int j = 0; j < nc; j++) {
        for (int k = colstart[j]; k < colstart[j + 1]; k++) {
            const int q = next[row[k]]++;
            column[q] = j;
            costs[q] = value[k];
        }
    }
    return bottleneck(sparse_rows{start, column, costs, nr, sign}, nr, nc, tall, sign);
}
