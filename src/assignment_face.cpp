// The .Call face of solve_assignment() on a dense matrix: reads and checks
// the costs, lays them out for the kernel (lsap.h), polls R for Ctrl-C on
// the kernel's behalf and gives back each row's column.
//
// The kernel's rows are the matrix's shorter side.  When that is its
// columns (nrow >= ncol), R's column-major storage already holds them
// contiguously: a double matrix that needs no negation is solved where it
// lies.  Otherwise the costs are copied, converted from integer or logical
// or negated on the way, and a wide matrix is transposed in strips that
// stay in cache.
//
// Everything R may fail at (the result, reading an ALTREP matrix's data)
// happens before the scratch is taken, and the scratch is given back
// before anything can make R jump, so an error or an interrupt leaves
// nothing behind.

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "interrupt.h"
#include "lsap.h"

namespace {

const double INF = std::numeric_limits<double>::infinity();

// Why a matrix has no solution, returned to R as a single negative code;
// the R function turns it into a classed error.
enum { INVALID_COST = -1, RANGE_TOO_WIDE = -2, NO_ASSIGNMENT = -3, NO_MEMORY = -4 };

// A cost as the solver sees it: negated for a maximisation, so that the
// forbidding infinity is always +Inf.  NA comes back as NaN.
inline double as_cost(double x, double sign) { return sign * x; }
inline double as_cost(int x, double sign) { return x == NA_INTEGER ? R_NaN : sign * double(x); }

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

// The kernel's stop callback on R's thread: Ctrl-C.
bool interrupted(void *) { return interrupt_requested(); }

// A solve's arguments as the face read them.
struct dense_call {
    int nr, nc;
    double sign;       // -1 for a maximisation
    double unmatched;  // as the solver sees it: +Inf for none
    int phases;
};

// Solves the costs `x` (double, integer or logical elements) into the
// 1-based column of each row; returns 0 or a negative code.
template <class T>
int solve_dense(const T *x, bool in_place, const dense_call &c, int *column,
                lsap_status *status) {
    const bool by_columns = c.nr >= c.nc;
    const int n = by_columns ? c.nc : c.nr, m = by_columns ? c.nr : c.nc;
    const std::size_t copy_doubles = in_place ? 0 : std::size_t(c.nr) * std::size_t(c.nc);
    const std::size_t doubles = copy_doubles + std::size_t(n) + std::size_t(m) +
                                lsap_work_doubles(n, m);
    const std::size_t ints = std::size_t(n) + lsap_work_ints(n, m);
    double *block = static_cast<double *>(std::malloc((doubles + (ints + 1) / 2 + 1) * sizeof(double)));
    if (block == nullptr)
        return NO_MEMORY;
    double *copy = in_place ? nullptr : block;
    double *u = block + copy_doubles, *v = u + n, *work = v + m;
    int *col4row = reinterpret_cast<int *>(block + doubles), *work_ints = col4row + n;

    cost_range range = read_costs(x, c.nr, c.nc, c.sign, copy);
    if (c.unmatched != INF) {
        range.lowest = std::min(range.lowest, c.unmatched);
        range.highest = std::max(range.highest, c.unmatched);
    }
    int why = 0;
    if (!range.valid) {
        why = INVALID_COST;
    } else if (range.lowest <= range.highest && !lsap_range_ok(range.lowest, range.highest, n)) {
        why = RANGE_TOO_WIDE;
    } else {
        const double *a = in_place ? reinterpret_cast<const double *>(x) : copy;
        const lsap_problem p{a, n, m, c.unmatched, c.phases, interrupted, nullptr};
        *status = lsap_solve(p, col4row, u, v, work, work_ints);
        if (*status == LSAP_INFEASIBLE)
            why = NO_ASSIGNMENT;
    }
    if (*status == LSAP_SOLVED && why == 0) {
        if (by_columns) {
            std::fill(column, column + c.nr, NA_INTEGER);
            for (int k = 0; k < n; k++)
                if (col4row[k] >= 0)
                    column[col4row[k]] = k + 1;
        } else {
            for (int i = 0; i < n; i++)
                column[i] = col4row[i] >= 0 ? col4row[i] + 1 : NA_INTEGER;
        }
    }
    std::free(block);
    return why;
}

} // namespace

// The assignment of an nr x nc matrix of doubles, integers or logicals: for
// each row its column (1-based) or NA.  +Inf marks a forbidden pair, or -Inf
// when `maximum` is true, which maximises instead.  `unmatched` is NULL or
// the price of leaving a row unassigned (a gain with `maximum`); `phases`
// NULL, or the kernel's initialisation phases for measuring them.  When
// there is no such assignment it returns a single negative code instead
// (see above).
extern "C" SEXP R_qv_solve_assignment(SEXP cost, SEXP nrow, SEXP ncol, SEXP maximum,
                                      SEXP unmatched, SEXP phases) {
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
    if (unmatched != R_NilValue && (TYPEOF(unmatched) != REALSXP || XLENGTH(unmatched) != 1 ||
                                    !std::isfinite(REAL(unmatched)[0])))
        Rf_error("`unmatched` must be NULL or a single finite double");
    const double sign = maximise ? -1.0 : 1.0;
    const dense_call c{nr, nc, sign,
                       unmatched == R_NilValue ? INF : sign * REAL(unmatched)[0],
                       phases == R_NilValue ? LSAP_DEFAULT_PHASES : Rf_asInteger(phases)};

    SEXP result = PROTECT(Rf_allocVector(INTSXP, nr));
    int *column = INTEGER(result);
    // Nothing to pair: every row unassigned, without reading any cost.
    if (nr == 0 || nc == 0) {
        std::fill(column, column + nr, NA_INTEGER);
        UNPROTECT(1);
        return result;
    }
    const bool in_place = nr >= nc && type == REALSXP && !maximise;
    lsap_status status = LSAP_SOLVED;
    int why;
    if (type == REALSXP)
        why = solve_dense(static_cast<const double *>(REAL(cost)), in_place, c, column, &status);
    else
        why = solve_dense(static_cast<const int *>(type == INTSXP ? INTEGER(cost) : LOGICAL(cost)),
                          false, c, column, &status);
    UNPROTECT(1);
    if (status == LSAP_INTERRUPTED) {
        raise_interrupt();
        // A handler chose to resume, but the scratch is gone: say so rather
        // than return no assignment.
        Rf_error("the assignment was interrupted");
    }
    return why ? Rf_ScalarInteger(why) : result;
}
