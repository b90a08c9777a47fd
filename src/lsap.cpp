// Rectangular linear assignment by shortest augmenting paths with dual
// potentials: Jonker and Volgenant's method in Crouse's form for n <= m.
//
// Each row in turn is joined to the current matching by a Dijkstra search
// over reduced costs a[i][j] - u[i] - v[j], which the potentials keep
// non-negative; the search ends at the first unassigned column it reaches,
// the potentials are moved so that every edge of the new matching is tight,
// and the path is flipped.  Free columns keep v = 0 and all v stay <= 0, which
// is what makes the final matching optimal for a rectangular matrix.
// Costs are compared exactly: no epsilon, no scaling.

#include "lsap.h"

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>

#include "interrupt.h"

static const double INF = std::numeric_limits<double>::infinity();

// Scanning about this many cells takes a few milliseconds: poll that often.
static const long long CELLS_PER_POLL = 1LL << 22;

std::size_t lsap_work_doubles(int n, int m) { return 2 * std::size_t(n) + 3 * std::size_t(m); }
std::size_t lsap_work_ints(int n, int m) { return std::size_t(n) + 4 * std::size_t(m); }

// Every quantity the search forms is bounded by 2A + 6nS, for the largest
// magnitude A and the spread S of the finite costs: a potential is a
// difference of two alternating path sums of at most n steps each.  Half
// the largest double leaves room for rounding.
bool lsap_range_ok(double lowest, double highest, int n) {
    const double magnitude = std::fmax(std::fabs(lowest), std::fabs(highest));
    const double spread = highest - lowest;
    return 2.0 * magnitude + 6.0 * double(n) * spread <= DBL_MAX / 2;
}

namespace {

struct solver {
    const double *a;
    int m;
    double *u, *v;     // row and column potentials; v = 0 on every free column
    double *dist;      // by position: shortest path length found to that column
    double *vpos;      // by position: v of that column (v is fixed during a search)
    double *rowdist;   // path length at which each scanned row was reached
    int *row4col, *col4row;
    // Position -> column: [0, assigned) the assigned columns, [assigned, m)
    // the free ones.  A search moves each column it scans to the end of the
    // assigned range, so [0, left) are those still unscanned.
    int *cols;
    int assigned;      // number of assigned columns
    int *pred;         // by position: the row the best path enters that column from
    int *predcol;      // by column, once scanned: its final pred
    int *rows;         // the rows scanned by the current search, in order
    long long cells;   // cells scanned since the last poll
    void (*release)(void *); // the caller's, should R jump out of a poll
    void *release_data;
};

inline void swap_positions(solver &s, int p, int q) {
    std::swap(s.cols[p], s.cols[q]);
    std::swap(s.dist[p], s.dist[q]);
    std::swap(s.vpos[p], s.vpos[q]);
    std::swap(s.pred[p], s.pred[q]);
}

enum { NO_PATH = -1 };

// The result of a search: the free column reached and the path length to it.
struct path_end {
    int sink;     // position of the free column, or NO_PATH
    int left;     // the scanned assigned columns are at positions [left, assigned)
    int nrows;    // rows[0, nrows) were scanned
    double length;
};

// Dijkstra from row `root` to the nearest free column.  Free columns all
// have v = 0 and the search ends at the first one it takes, so for them only
// the shortest length over everything scanned matters: one running minimum,
// no labels.  Among equal lengths a free column wins, ending the search soonest.
path_end shortest_path(solver &s, int root) {
    const int m = s.m, assigned = s.assigned;
    path_end end{NO_PATH, assigned, 0, 0.0};
    double lowest = INF, free_lowest = INF; // over the unscanned assigned, the free
    int best = -1, free_best = -1, free_pred = root;

    // The root row is scanned while the columns are laid out in ascending
    // order within each range, so that later scans read rows nearly in
    // sequence; most searches end right here.
    s.rows[0] = root;
    s.rowdist[0] = 0.0;
    end.nrows = 1;
    {
        const double *row = s.a + std::size_t(root) * m;
        const double h = -s.u[root];
        for (int j = 0, a = 0, f = assigned; j < m; j++) {
            const double r = h + (row[j] - s.v[j]);
            if (s.row4col[j] >= 0) {
                s.cols[a] = j;
                s.dist[a] = r;
                s.vpos[a] = s.v[j];
                s.pred[a] = root;
                if (r < lowest) {
                    lowest = r;
                    best = a;
                }
                a++;
            } else {
                s.cols[f] = j;
                if (r < free_lowest) {
                    free_lowest = r;
                    free_best = f;
                }
                f++;
            }
        }
        s.cells += m;
    }
    while (free_lowest > lowest) {
        const int j = s.cols[best];
        s.predcol[j] = s.pred[best];
        swap_positions(s, best, --end.left);
        if (s.cells >= CELLS_PER_POLL) {
            s.cells = 0;
            poll_interrupt(s.release, s.release_data);
        }
        // Scan the row that the column just taken is assigned to.
        const double reached = lowest;
        const int i = s.row4col[j];
        s.rows[end.nrows] = i;
        s.rowdist[end.nrows++] = reached;
        const double *row = s.a + std::size_t(i) * m;
        const double h = reached - s.u[i];
        const int left = end.left;
        lowest = INF;
        best = -1;
        for (int p = 0; p < left; p++) {
            const double r = h + (row[s.cols[p]] - s.vpos[p]);
            if (r < s.dist[p]) {
                s.dist[p] = r;
                s.pred[p] = i;
            }
            if (s.dist[p] < lowest) {
                lowest = s.dist[p];
                best = p;
            }
        }
        double row_lowest = INF;
        int row_best = -1;
        for (int p = assigned; p < m; p++) {
            const double x = row[s.cols[p]];
            if (x < row_lowest) {
                row_lowest = x;
                row_best = p;
            }
        }
        s.cells += m - assigned + left;
        if (h + row_lowest < free_lowest) {
            free_lowest = h + row_lowest;
            free_best = row_best;
            free_pred = i;
        }
    }
    if (free_lowest == INF)
        return end;
    s.predcol[s.cols[free_best]] = free_pred;
    end.sink = free_best;
    end.length = free_lowest;
    return end;
}

// Moves the potentials so that the scanned edges stay feasible and the path
// becomes tight and flips the path.
void augment(solver &s, const path_end &end) {
    const int root = s.rows[0];
    s.u[root] += end.length;
    for (int k = 1; k < end.nrows; k++)
        s.u[s.rows[k]] += end.length - s.rowdist[k];
    for (int p = end.left; p < s.assigned; p++)
        s.v[s.cols[p]] -= end.length - s.dist[p];
    for (int j = s.cols[end.sink];;) {
        const int i = s.predcol[j];
        s.row4col[j] = i;
        std::swap(s.col4row[i], j);
        if (i == root)
            break;
    }
    s.assigned++;
}

} // namespace

lsap_status lsap_solve(const double *a, int n, int m, int *col4row,
                       double *work_doubles, int *work_ints,
                       void (*release)(void *), void *release_data) {
    solver s;
    s.a = a;
    s.m = m;
    s.u = work_doubles;
    s.v = s.u + n;
    s.dist = s.v + m;
    s.vpos = s.dist + m;
    s.rowdist = s.vpos + m;
    s.row4col = work_ints;
    s.cols = s.row4col + m;
    s.pred = s.cols + m;
    s.predcol = s.pred + m;
    s.rows = s.predcol + m;
    s.col4row = col4row;
    s.cells = 0;
    s.release = release;
    s.release_data = release_data;
    for (int i = 0; i < n; i++) {
        s.u[i] = 0.0;
        s.col4row[i] = -1;
    }
    for (int j = 0; j < m; j++) {
        s.v[j] = 0.0;
        s.row4col[j] = -1;
    }
    s.assigned = 0;
    for (int root = 0; root < n; root++) {
        const path_end end = shortest_path(s, root);
        if (end.sink == NO_PATH)
            return LSAP_INFEASIBLE;
        augment(s, end);
    }
    return LSAP_SOLVED;
}

// The potentials sit at the start of the scratch, as lsap_solve lays it out.
const double *lsap_row_potentials(const double *work_doubles, int, int) { return work_doubles; }
const double *lsap_column_potentials(const double *work_doubles, int n, int) {
    return work_doubles + n;
}

// The R face.  Its scratch is one block taken after the result vector and
// given back before anything can make R jump, or by the solver's polls
// should R jump out of one, so an error or an interrupt leaves nothing
// behind.

namespace {

// Why a matrix has no solution, returned to R as a single negative code;
// the R function turns it into a classed error.
enum { INVALID_COST = -1, RANGE_TOO_WIDE = -2, NO_ASSIGNMENT = -3 };

// A cost as the solver sees it: negated for a maximisation, so that the
// forbidding infinity is always +Inf.  NA comes back as NaN.
inline double as_cost(double x, double sign) { return sign * x; }
inline double as_cost(int x, double sign) { return x == NA_INTEGER ? R_NaN : sign * double(x); }

void free_block(void *block) { R_chk_free(block); }

// Calls f with the matrix's elements: double, integer or logical.
template <class F> auto with_elements(SEXP cost, F f) {
    switch (TYPEOF(cost)) {
    case REALSXP:
        return f(static_cast<const double *>(REAL(cost)));
    case INTSXP:
        return f(static_cast<const int *>(INTEGER(cost)));
    default:
        return f(static_cast<const int *>(LOGICAL(cost)));
    }
}

// What reading the costs found: whether every one is finite or +Inf, and
// the range of the finite ones (empty, lowest > highest, when there are none).
struct cost_range {
    bool valid;
    double lowest, highest;
};

// The range of costs read in pairs, with two independent chains so that
// each comparison does not wait on the one before.  `spoilt` turns NaN once
// a cost is not finite (x - x is NaN only then); the costs must then be
// read again with careful_range.
struct fast_range {
    double lowest0 = INF, lowest1 = INF, highest0 = -INF, highest1 = -INF;
    double spoilt0 = 0, spoilt1 = 0;
    void take(double c) {
        spoilt0 += c - c;
        lowest0 = std::min(lowest0, c);
        highest0 = std::max(highest0, c);
    }
    void take_pair(double c, double d) {
        take(c);
        spoilt1 += d - d;
        lowest1 = std::min(lowest1, d);
        highest1 = std::max(highest1, d);
    }
    bool finite() const { return spoilt0 + spoilt1 == 0; }
    cost_range result() const {
        return {true, std::min(lowest0, lowest1), std::max(highest0, highest1)};
    }
};

template <class T>
cost_range careful_range(const T *x, R_xlen_t count, double sign) {
    double lowest = INF, highest = -INF;
    for (R_xlen_t k = 0; k < count; k++) {
        const double c = as_cost(x[k], sign);
        if (std::isnan(c) || c == -INF)
            return {false, lowest, highest};
        if (c != INF) {
            lowest = std::min(lowest, c);
            highest = std::max(highest, c);
        }
    }
    return {true, lowest, highest};
}

// Reads the nr x nc column-major costs as the solver sees them and, unless
// `a` is null, writes them in the solver's layout: its rows are the
// matrix's columns when nr >= nc, and otherwise the matrix's rows,
// transposed in strips of rows that stay in cache.
template <class T>
cost_range read_costs(const T *x, int nr, int nc, double sign, double *a) {
    fast_range range;
    const R_xlen_t count = R_xlen_t(nr) * nc;
    if (a == nullptr || nr >= nc) {
        R_xlen_t k = 0;
        for (; k + 1 < count; k += 2) {
            const double c = as_cost(x[k], sign), d = as_cost(x[k + 1], sign);
            range.take_pair(c, d);
            if (a) {
                a[k] = c;
                a[k + 1] = d;
            }
        }
        if (k < count) {
            range.take(as_cost(x[k], sign));
            if (a)
                a[k] = as_cost(x[k], sign);
        }
    } else {
        const int strip = 16;
        for (int i0 = 0; i0 < nr; i0 += strip) {
            const int i1 = std::min(nr, i0 + strip);
            for (int j = 0; j < nc; j++) {
                const T *column = x + std::size_t(j) * nr;
                int i = i0;
                for (; i + 1 < i1; i += 2) {
                    const double c = as_cost(column[i], sign), d = as_cost(column[i + 1], sign);
                    range.take_pair(c, d);
                    a[std::size_t(i) * nc + j] = c;
                    a[std::size_t(i + 1) * nc + j] = d;
                }
                if (i < i1) {
                    range.take(as_cost(column[i], sign));
                    a[std::size_t(i) * nc + j] = as_cost(column[i], sign);
                }
            }
        }
    }
    return range.finite() ? range.result() : careful_range(x, count, sign);
}

} // namespace

// The assignment of an nr x nc matrix of doubles, integers or logicals: for
// each row its column (1-based) or NA.  +Inf marks a forbidden pair, or -Inf
// when `maximum` is true, which maximises instead.  When there is no such
// assignment it returns a single negative code instead (see above).
extern "C" SEXP R_qv_solve_assignment(SEXP cost, SEXP nrow, SEXP ncol, SEXP maximum) {
    const int nr = Rf_asInteger(nrow), nc = Rf_asInteger(ncol);
    const int maximise = Rf_asLogical(maximum);
    const SEXPTYPE type = TYPEOF(cost);
    if (type != REALSXP && type != INTSXP && type != LGLSXP)
        Rf_error("the costs must be double, integer or logical");
    if (nr == NA_INTEGER || nc == NA_INTEGER || nr < 0 || nc < 0 ||
        XLENGTH(cost) != R_xlen_t(nr) * nc)
        Rf_error("the dimensions do not match the number of costs");
    if (maximise == NA_LOGICAL)
        Rf_error("`maximum` must be TRUE or FALSE");

    // The solver's rows are the shorter side.  A double matrix that already
    // has them contiguous and needs no negation is solved where it lies.
    const bool by_columns = nr >= nc;
    const int n = by_columns ? nc : nr, m = by_columns ? nr : nc;
    const bool in_place = by_columns && type == REALSXP && !maximise;
    const double sign = maximise ? -1.0 : 1.0;

    SEXP result = PROTECT(Rf_allocVector(INTSXP, nr));
    const std::size_t copy_doubles = in_place ? 0 : std::size_t(XLENGTH(cost));
    const std::size_t doubles = copy_doubles + lsap_work_doubles(n, m);
    const std::size_t ints = std::size_t(n) + lsap_work_ints(n, m);
    double *block = static_cast<double *>(
        R_chk_calloc(doubles + (ints + 1) / 2 + 1, sizeof(double)));
    double *copy = in_place ? nullptr : block;
    int *col4row = reinterpret_cast<int *>(block + doubles);

    const cost_range range =
        with_elements(cost, [&](auto x) { return read_costs(x, nr, nc, sign, copy); });
    int why = 0;
    if (!range.valid) {
        why = INVALID_COST;
    } else if (range.lowest <= range.highest && !lsap_range_ok(range.lowest, range.highest, n)) {
        why = RANGE_TOO_WIDE;
    } else if (lsap_solve(in_place ? REAL(cost) : copy, n, m, col4row, block + copy_doubles,
                          col4row + n, free_block, block) == LSAP_INFEASIBLE) {
        why = NO_ASSIGNMENT;
    }
    if (why == 0) {
        int *column = INTEGER(result);
        if (by_columns) {
            std::fill(column, column + nr, NA_INTEGER);
            for (int k = 0; k < n; k++)
                column[col4row[k]] = k + 1;
        } else {
            for (int i = 0; i < n; i++)
                column[i] = col4row[i] + 1;
        }
    }
    R_chk_free(block);
    UNPROTECT(1);
    return why ? Rf_ScalarInteger(why) : result;
}
