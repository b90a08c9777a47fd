// The .Call face of solve_assignment() on the sparse matrices of the Matrix
// package: reads compressed columns, compressed rows or triplets from their
// slots into the compressed rows the sparse solver takes, and returns each
// row's column with what its pair costs.  Compressed slots that already are
// those rows (by columns when the solver's rows are the matrix's columns)
// and hold no forbidden pair are read where they lie, and so are their
// doubles when they are the costs to minimise.
//
// Memory is O(entries + rows + columns): one block for the solver's copy of
// the allowed pairs (where it needs one) and its scratch, taken after the
// result vectors and given back before anything can make R jump, or by the
// solver's polls should R jump out of one.

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "bipartite_matching.h"
#include "cost_range.h"
#include "../host/interrupt.h"
#include "assignment.h"
#include "dense.h"
#include "sparse.h"

namespace {

const double INF = std::numeric_limits<double>::infinity();

// How the matrix stores its entries (Matrix's C, R and T representations).
enum layout { BY_COLUMNS = 0, BY_ROWS = 1, TRIPLETS = 2 };

// Why there is no assignment, returned to R as c(code, detail); the R
// function turns it into a classed error.
enum { MISSING_COST = -1, RANGE_TOO_WIDE = -2, NO_ASSIGNMENT = -3, WRONG_INFINITY = -4,
       BAD_SLOTS = -5 };

// The matrix as its slots give it.  `outer` is the column (or row) pointer
// of a compressed layout, or the row indices of triplets; `inner` the row
// (or column) indices; the values doubles, logicals or nothing (a pattern:
// every entry TRUE), read through plain pointers, as a call into R per
// entry would cost more than the solve of an easy problem.
struct sparse_input {
    int layout;
    int nr, nc;
    const int *outer, *inner;
    int entries;
    const double *reals;  // the doubles, or null
    const int *logicals;  // the logicals, or null
};

// Calls f(row, column, k) for every stored entry k.
template <class F> void for_each_entry(const sparse_input &in, F f) {
    if (in.layout == TRIPLETS) {
        for (int k = 0; k < in.entries; k++)
            f(in.outer[k], in.inner[k], k);
        return;
    }
    const int outer_extent = in.layout == BY_COLUMNS ? in.nc : in.nr;
    for (int o = 0; o < outer_extent; o++) {
        for (int k = in.outer[o]; k < in.outer[o + 1]; k++) {
            if (in.layout == BY_COLUMNS)
                f(in.inner[k], o, k);
            else
                f(o, in.inner[k], k);
        }
    }
}

bool in_range(const int *x, R_xlen_t count, int extent) {
    for (R_xlen_t k = 0; k < count; k++)
        if (x[k] < 0 || x[k] >= extent)
            return false;
    return true;
}

// True when the slots describe a matrix the solver may read without
// stepping outside them, as a valid Matrix object always does.
bool read_slots(SEXP layout_, SEXP outer, SEXP inner, SEXP values, SEXP dim, sparse_input &in) {
    if (TYPEOF(outer) != INTSXP || TYPEOF(inner) != INTSXP || TYPEOF(dim) != INTSXP ||
        XLENGTH(dim) != 2 || XLENGTH(inner) > INT_MAX)
        return false;
    in.layout = Rf_asInteger(layout_);
    in.nr = INTEGER(dim)[0];
    in.nc = INTEGER(dim)[1];
    in.outer = INTEGER(outer);
    in.inner = INTEGER(inner);
    in.entries = int(XLENGTH(inner));
    if (in.nr == NA_INTEGER || in.nc == NA_INTEGER || in.nr < 0 || in.nc < 0)
        return false;
    if (!(Rf_isNull(values) ||
          ((TYPEOF(values) == REALSXP || TYPEOF(values) == LGLSXP) &&
           XLENGTH(values) == in.entries)))
        return false;
    in.reals = TYPEOF(values) == REALSXP ? REAL(values) : nullptr;
    in.logicals = TYPEOF(values) == LGLSXP ? LOGICAL(values) : nullptr;
    if (in.layout == TRIPLETS)
        return XLENGTH(outer) == in.entries && in_range(in.outer, in.entries, in.nr) &&
               in_range(in.inner, in.entries, in.nc);
    if (in.layout != BY_COLUMNS && in.layout != BY_ROWS)
        return false;
    const int outer_extent = in.layout == BY_COLUMNS ? in.nc : in.nr;
    const int inner_extent = in.layout == BY_COLUMNS ? in.nr : in.nc;
    if (XLENGTH(outer) != R_xlen_t(outer_extent) + 1 || in.outer[0] != 0 ||
        in.outer[outer_extent] != in.entries)
        return false;
    for (int o = 0; o < outer_extent; o++)
        if (in.outer[o + 1] < in.outer[o])
            return false;
    return in_range(in.inner, in.entries, inner_extent);
}

// Entry k's value as a double: NA is NaN, a pattern entry is TRUE.
double raw_value(const sparse_input &in, int k) {
    if (in.reals)
        return in.reals[k];
    if (!in.logicals)
        return 1.0;
    const int x = in.logicals[k];
    return x == NA_LOGICAL ? R_NaReal : double(x);
}

// Matrix's rule for a repeated triplet: doubles are summed, logicals and
// patterns or-ed (NA unless some copy is TRUE).
double combine(const sparse_input &in, double a, double b) {
    if (!in.reals)
        return a == 1.0 || b == 1.0 ? 1.0 : (std::isnan(a) || std::isnan(b) ? R_NaReal : 0.0);
    return a + b;
}

// The solver's compressed rows, built in the block.
struct solver_rows {
    int n, m;
    bool transposed; // solver rows are the matrix's columns
    int *start, *column;
    double *cost;
};

// Counting sort of the entries by solver row, keeping their order within
// a row; `next` has n ints of scratch.
void gather(const sparse_input &in, solver_rows &s, int *next) {
    for (int i = 0; i <= s.n; i++)
        s.start[i] = 0;
    for_each_entry(in, [&](int row, int col, int) { s.start[(s.transposed ? col : row) + 1]++; });
    for (int i = 0; i < s.n; i++) {
        s.start[i + 1] += s.start[i];
        next[i] = s.start[i];
    }
    for_each_entry(in, [&](int row, int col, int k) {
        const int p = next[s.transposed ? col : row]++;
        s.column[p] = s.transposed ? row : col;
        s.cost[p] = raw_value(in, k);
    });
}

// True when every stored value, times sign, is an allowed finite cost;
// widens [lowest, highest] to them.  Otherwise the copy that drops the
// forbidden ones, or refuses, is needed.
bool all_allowed(const sparse_input &in, double sign, double &lowest, double &highest) {
    fast_range range;
    int k = 0;
    for (; k + 1 < in.entries; k += 2)
        range.take_pair(sign * raw_value(in, k), sign * raw_value(in, k + 1));
    if (k < in.entries)
        range.take(sign * raw_value(in, k));
    if (!range.finite())
        return false;
    const cost_range found = range.result();
    lowest = std::min(lowest, found.lowest);
    highest = std::max(highest, found.highest);
    return true;
}

// Folds repeated pairs of each row into their first copy; `first` has m
// ints of scratch: the position of a column's copy in the current row.
void merge_repeats(const sparse_input &in, solver_rows &s, int *first) {
    for (int j = 0; j < s.m; j++)
        first[j] = -1;
    int out = 0;
    for (int i = 0; i < s.n; i++) {
        const int begin = s.start[i], end = s.start[i + 1];
        s.start[i] = out;
        const int row_begin = out;
        for (int k = begin; k < end; k++) {
            const int j = s.column[k];
            if (first[j] >= row_begin) {
                s.cost[first[j]] = combine(in, s.cost[first[j]], s.cost[k]);
            } else {
                first[j] = out;
                s.column[out] = j;
                s.cost[out++] = s.cost[k];
            }
        }
    }
    s.start[s.n] = out;
}

// Turns the values into the solver's costs (negated for a maximum), drops
// the forbidden ones (+Inf as the solver sees them) and checks the rest;
// returns 0 or the code of what is wrong.
int to_costs(solver_rows &s, double sign, bool has_unmatched, double unmatched, int n_rows) {
    double lowest = INF, highest = -INF;
    if (has_unmatched)
        lowest = highest = unmatched;
    int out = 0;
    for (int i = 0; i < s.n; i++) {
        const int begin = s.start[i], end = s.start[i + 1];
        s.start[i] = out;
        for (int k = begin; k < end; k++) {
            const double c = sign * s.cost[k];
            if (std::isnan(c))
                return MISSING_COST;
            if (c == -INF)
                return WRONG_INFINITY;
            if (c == INF)
                continue;
            lowest = c < lowest ? c : lowest;
            highest = c > highest ? c : highest;
            s.column[out] = s.column[k];
            s.cost[out++] = c;
        }
    }
    s.start[s.n] = out;
    if (lowest <= highest && !lsap_range_ok(lowest, highest, n_rows))
        return RANGE_TOO_WIDE;
    return 0;
}

// What a solve holds outside R: the block, at whose end lies the memory of
// the threads that solve components (null on one thread), whose workers
// are joined before it goes.
struct sparse_held {
    double *block;
    void *threads;
};

void release_held(void *data) {
    const sparse_held *held = static_cast<const sparse_held *>(data);
    lsap_sparse_threads_stop(held->threads);
    R_chk_free(held->block);
}

// The solver's stop callback on R's thread: polls for Ctrl-C and time
// limits, and should R jump out, what it holds goes first.  It never asks
// the solver to stop: after a handler resumes, the solve goes on.
bool poll_r(void *held) {
    poll_interrupt(release_held, held);
    return false;
}

SEXP failure(int code, int detail) {
    SEXP out = Rf_allocVector(INTSXP, 2);
    INTEGER(out)[0] = code;
    INTEGER(out)[1] = detail;
    return out;
}

} // namespace

// The assignment of a sparse nr x nc matrix given by its slots (see
// sparse_input; `layout` 0, 1 or 2 for compressed columns, compressed rows
// or triplets, indices 0-based): list(columns, pair_cost), the 1-based
// column of each row (NA for none) and what its pair costs in the matrix's
// own numbers (the price of staying unmatched for a row left so).  An absent
// entry is a forbidden pair, and so is a stored +Inf (-Inf when `maximum`).
// `unmatched`, NULL or a finite double, lets every row stay unmatched at
// that price.  Without a solution it returns c(code, detail) (see above;
// the detail of NO_ASSIGNMENT is how many rows, or columns of a tall
// matrix, can be assigned at most).  With `duals` TRUE the list holds the
// potentials of the rows and the columns too, in the matrix's numbers (see
// sparse.h).  `threads` (NULL: one) solve its components at once, to the
// same result.
extern "C" SEXP R_qv_solve_sparse(SEXP layout, SEXP outer, SEXP inner, SEXP values, SEXP dim,
                                  SEXP maximum, SEXP unmatched, SEXP duals, SEXP threads) {
    sparse_input in;
    const int maximise = Rf_asLogical(maximum);
    const bool has_unmatched = !Rf_isNull(unmatched);
    const double price = has_unmatched ? Rf_asReal(unmatched) : 0.0;
    if (!read_slots(layout, outer, inner, values, dim, in))
        return failure(BAD_SLOTS, 0);
    if (maximise == NA_LOGICAL || !std::isfinite(price))
        Rf_error("`maximum` must be TRUE or FALSE and `unmatched` finite");
    const double sign = maximise ? -1.0 : 1.0;

    // Rows that may stay unmatched are always the solver's rows; otherwise
    // the shorter side is, and of a square matrix the side it is compressed
    // by.
    const bool transposed =
        !has_unmatched && (in.nr > in.nc || (in.nr == in.nc && in.layout == BY_COLUMNS));
    const int n = transposed ? in.nc : in.nr, m = transposed ? in.nr : in.nc;
    double lowest = INF, highest = -INF;
    if (has_unmatched)
        lowest = highest = sign * price;
    const bool in_place = in.layout == (transposed ? BY_COLUMNS : BY_ROWS) &&
                          all_allowed(in, sign, lowest, highest);
    const bool costs_in_place = in_place && in.reals && sign > 0;

    SEXP columns = PROTECT(Rf_allocVector(INTSXP, in.nr));
    SEXP pair_cost = PROTECT(Rf_allocVector(REALSXP, in.nr));
    const bool keep_duals = Rf_asLogical(duals) == TRUE;
    SEXP row_duals = PROTECT(Rf_allocVector(REALSXP, keep_duals ? in.nr : 0));
    SEXP col_duals = PROTECT(Rf_allocVector(REALSXP, keep_duals ? in.nc : 0));
    const std::size_t entries = std::size_t(in.entries);
    const std::size_t cost_doubles = costs_in_place ? 0 : entries;
    const std::size_t doubles = cost_doubles + lsap_sparse_work_doubles(n, m);
    std::size_t scratch = lsap_sparse_work_ints(n, m, in.entries, has_unmatched);
    if (matching_work_ints(n, m) > scratch)
        scratch = matching_work_ints(n, m);
    const std::size_t pair_ints = in_place ? 0 : std::size_t(n) + 1 + entries;
    const std::size_t ints = pair_ints + std::size_t(n) + scratch;
    const int asked = Rf_isNull(threads) ? 1 : Rf_asInteger(threads);
    const int team = asked == NA_INTEGER || asked < 1 ? 1 : asked;
    const std::size_t block_doubles = doubles + (ints + 1) / 2 + 1;
    const std::size_t team_doubles =
        team > 1 ? lsap_sparse_threads_bytes(n, m, team) / sizeof(double) + 1 : 0;
    double *block = static_cast<double *>(R_chk_calloc(block_doubles + team_doubles, sizeof(double)));
    sparse_held held{block, team > 1 ? block + block_doubles : nullptr};
    double *work_doubles = block + cost_doubles;
    int *arc4row = reinterpret_cast<int *>(block + doubles) + pair_ints;
    int *work_ints = arc4row + n;
    sparse_costs costs{n, m, in.outer, in.inner, block, has_unmatched, sign * price};
    int why = 0;
    if (in_place) {
        if (costs_in_place)
            costs.cost = in.reals;
        else
            for (int k = 0; k < in.entries; k++)
                block[k] = sign * raw_value(in, k);
        if (lowest <= highest && !lsap_range_ok(lowest, highest, n))
            why = RANGE_TOO_WIDE;
    } else {
        solver_rows s{n, m, transposed, reinterpret_cast<int *>(block + doubles), nullptr, block};
        s.column = s.start + n + 1;
        gather(in, s, work_ints);
        if (in.layout == TRIPLETS)
            merge_repeats(in, s, work_ints);
        why = to_costs(s, sign, has_unmatched, sign * price, n);
        costs.start = s.start;
        costs.column = s.column;
    }
    int assignable = 0;
    if (why == 0 && lsap_sparse_solve_threads(costs, arc4row, work_doubles, work_ints, team,
                                              held.threads, poll_r, &held) == SPARSE_INFEASIBLE) {
        why = NO_ASSIGNMENT;
        assignable = max_matching_sparse(n, m, costs.start, costs.column, work_ints, poll_r, &held);
    }
    if (why == 0) {
        int *column = INTEGER(columns);
        double *paid = REAL(pair_cost);
        for (int r = 0; r < in.nr; r++) {
            column[r] = NA_INTEGER;
            paid[r] = NA_REAL;
        }
        for (int i = 0; i < n; i++) {
            const int arc = arc4row[i];
            if (arc == STAYS_UNMATCHED) {
                paid[i] = price;
            } else if (transposed) {
                column[costs.column[arc]] = i + 1;
                paid[costs.column[arc]] = sign * costs.cost[arc];
            } else {
                column[i] = costs.column[arc] + 1;
                paid[i] = sign * costs.cost[arc];
            }
        }
    }
    if (why == 0 && keep_duals) {
        // The solver's potentials lead its scratch: u on its rows, v on its
        // columns, for the costs as it saw them.
        const double *u = work_doubles, *v = work_doubles + n;
        double *rows = REAL(transposed ? col_duals : row_duals);
        double *cols = REAL(transposed ? row_duals : col_duals);
        for (int i = 0; i < n; i++)
            rows[i] = sign * u[i];
        for (int j = 0; j < m; j++)
            cols[j] = sign * v[j];
    }
    release_held(&held);
    if (why) {
        UNPROTECT(4);
        return failure(why, assignable);
    }
    SEXP result = PROTECT(Rf_allocVector(VECSXP, keep_duals ? 4 : 2));
    SET_VECTOR_ELT(result, 0, columns);
    SET_VECTOR_ELT(result, 1, pair_cost);
    if (keep_duals) {
        SET_VECTOR_ELT(result, 2, row_duals);
        SET_VECTOR_ELT(result, 3, col_duals);
    }
    UNPROTECT(5);
    return result;
}
