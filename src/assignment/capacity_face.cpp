// The .Call face of solve_assignment(demand =, capacity =): reads a dense
// matrix or a sparse one's compressed columns into the compressed rows of
// allowed pairs that the kernel (capacity.h) takes, negated for a maximum,
// and gives back the pairs it chose.  All scratch is R_alloc's, which R
// takes back when the call returns or jumps out of a poll.

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "../host/interrupt.h"
#include "assignment.h"
#include "capacity.h"
#include "dense.h"

namespace {

const double INF = std::numeric_limits<double>::infinity();
// Why there is no answer, as the R function reads it.
enum { INVALID_COST = -1, RANGE_TOO_WIDE = -2, SHORT = -3 };

template <class T> T *scratch(std::size_t count) {
    return reinterpret_cast<T *>(R_alloc(count ? count : 1, sizeof(T)));
}

bool poll_r(void *) {
    poll_interrupt();
    return false;
}

// The allowed pairs by rows, as the kernel minimises them.
struct pairs_by_row {
    int *start, *column;
    double *cost;
};

// Counts each row's allowed pairs in start[1..n], from f(each) over the
// entries (row, column, value) in any order, then fills them; returns
// INVALID_COST for NaN or the wrong infinity, or 0.
template <class Each> int gather(int n, double sign, Each each, pairs_by_row &out) {
    out.start = scratch<int>(std::size_t(n) + 1);
    std::fill(out.start, out.start + n + 1, 0);
    bool invalid = false;
    each([&](int i, int, double x) {
        const double c = sign * x;
        invalid |= std::isnan(c) || c == -INF;
        out.start[i + 1] += c != INF;
    });
    if (invalid)
        return INVALID_COST;
    for (int i = 0; i < n; i++)
        out.start[i + 1] += out.start[i];
    out.column = scratch<int>(out.start[n]);
    out.cost = scratch<double>(out.start[n]);
    int *next = scratch<int>(n);
    std::copy(out.start, out.start + n, next);
    each([&](int i, int j, double x) {
        const double c = sign * x;
        if (c != INF) {
            out.column[next[i]] = j;
            out.cost[next[i]++] = c;
        }
    });
    return 0;
}

int judge_range(const pairs_by_row &in, int n, int m) {
    double lowest = INF, highest = -INF;
    for (int k = 0; k < in.start[n]; k++) {
        lowest = std::min(lowest, in.cost[k]);
        highest = std::max(highest, in.cost[k]);
    }
    return lowest <= highest && !lsap_range_ok(lowest, highest, n + m) ? RANGE_TOO_WIDE : 0;
}

SEXP failure(int code, double detail) {
    SEXP out = Rf_allocVector(REALSXP, 2);
    REAL(out)[0] = code;
    REAL(out)[1] = detail;
    return out;
}

SEXP solve(const pairs_by_row &in, int n, int m, SEXP demand, SEXP capacity, double sign) {
    const capacity_problem p{n, m, in.start, in.column, in.cost, INTEGER(demand),
                             INTEGER(capacity)};
    const int arcs = in.start[n];
    int *used = scratch<int>(arcs);
    double *work_doubles = scratch<double>(capacity_work_doubles(n, m));
    int *work_ints = scratch<int>(capacity_work_ints(p));
    const long long made = capacity_solve(p, used, work_doubles, work_ints, poll_r, nullptr);
    long long wanted = 0;
    for (int i = 0; i < n; i++)
        wanted += p.demand[i];
    if (made < wanted)
        return failure(SHORT, double(made));
    SEXP result = PROTECT(Rf_allocVector(VECSXP, 3));
    SEXP rows = Rf_allocVector(INTSXP, R_xlen_t(made));
    SET_VECTOR_ELT(result, 0, rows);
    SEXP cols = Rf_allocVector(INTSXP, R_xlen_t(made));
    SET_VECTOR_ELT(result, 1, cols);
    SEXP costs = Rf_allocVector(REALSXP, R_xlen_t(made));
    SET_VECTOR_ELT(result, 2, costs);
    R_xlen_t q = 0;
    for (int i = 0; i < n; i++) {
        for (int k = in.start[i]; k < in.start[i + 1]; k++) {
            if (!used[k])
                continue;
            INTEGER(rows)[q] = i + 1;
            INTEGER(cols)[q] = in.column[k] + 1;
            REAL(costs)[q++] = sign * in.cost[k];
        }
    }
    UNPROTECT(1);
    return result;
}

double sign_of(SEXP maximum) { return Rf_asLogical(maximum) == TRUE ? -1.0 : 1.0; }

} // namespace

// solve_assignment(demand =, capacity =) on an nr x nc double matrix
// whose arguments R has checked (`demand` nr and `capacity` nc
// non-negative integers): list(row, col, cost), the pairs chosen by row
// and then column, 1-based, with their costs; or c(code, pairs) when the
// costs are refused or the demands cannot all be met, `pairs` then the
// most pairs that can be made.
extern "C" SEXP R_qv_solve_capacity(SEXP cost, SEXP demand, SEXP capacity, SEXP maximum) {
    SEXP dim = Rf_getAttrib(cost, R_DimSymbol);
    const int nr = INTEGER(dim)[0], nc = INTEGER(dim)[1];
    const double *x = REAL(cost), sign = sign_of(maximum);
    pairs_by_row in;
    const auto each = [x, nr, nc](auto f) {
        for (int j = 0; j < nc; j++) {
            const double *column = x + std::size_t(j) * nr;
            for (int i = 0; i < nr; i++)
                f(i, j, column[i]);
            if (j % 256 == 255)
                poll_interrupt();
        }
    };
    int why = gather(nr, sign, each, in);
    if (why == 0)
        why = judge_range(in, nr, nc);
    return why ? failure(why, 0) : solve(in, nr, nc, demand, capacity, sign);
}

// The same on a sparse matrix's compressed columns (Matrix's p and i, 0-based,
// and x, doubles): only its stored pairs are allowed.
extern "C" SEXP R_qv_solve_capacity_sparse(SEXP p, SEXP i, SEXP x, SEXP dim, SEXP demand,
                                           SEXP capacity, SEXP maximum) {
    const int nr = INTEGER(dim)[0], nc = INTEGER(dim)[1];
    const int *colstart = INTEGER(p), *row = INTEGER(i);
    const double *value = REAL(x), sign = sign_of(maximum);
    pairs_by_row in;
    const auto each = [colstart, row, value, nc](auto f) {
        for (int j = 0; j < nc; j++)
            for (int k = colstart[j]; k < colstart[j + 1]; k++)
                f(row[k], j, value[k]);
    };
    int why = gather(nr, sign, each, in);
    if (why == 0)
        why = judge_range(in, nr, nc);
    return why ? failure(why, 0) : solve(in, nr, nc, demand, capacity, sign);
}
