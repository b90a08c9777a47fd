// The .Call faces of solve_assignment(duals = TRUE) on a dense matrix and of
// reduced_costs(): the same solve as the plain face (solve_dense_problem,
// problem.h), keeping the potentials the kernel computes anyway, and the
// reduced costs c - u - v of every pair in one pass.
//
// The scratch is one malloc'ed block, taken after the result vectors and
// given back before the call returns, or by the poll should R jump out of
// one (Ctrl-C, a time limit).

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <cstdlib>
#include <limits>

#include "../host/interrupt.h"
#include "assignment.h"
#include "problem.h"

namespace {

// Why a matrix has no solution, as the plain face answers it.
enum { INVALID_COST = -1, RANGE_TOO_WIDE = -2, NO_ASSIGNMENT = -3, NO_MEMORY = -4 };

void release_block(void *block) { std::free(*static_cast<void **>(block)); }

bool poll_r(void *block) {
    poll_interrupt(release_block, block);
    return false;
}

int code_of(problem_status status) {
    switch (status) {
    case PROBLEM_INVALID_COST:
        return INVALID_COST;
    case PROBLEM_TOO_WIDE:
        return RANGE_TOO_WIDE;
    case PROBLEM_INFEASIBLE:
        return NO_ASSIGNMENT;
    default:
        return 0;
    }
}

} // namespace

// The dense solve of a matrix that solve_assignment() has checked (a plain
// double, integer or logical matrix; `maximum` TRUE or FALSE; `unmatched`
// NULL or a finite number): list(columns, u, v), the 1-based column of each
// row (NA for none) and the potentials of rows and columns, or a negative
// code as a double, as R_qv_solve_assignment answers.
extern "C" SEXP R_qv_solve_duals(SEXP cost, SEXP maximum, SEXP unmatched) {
    SEXP dim = Rf_getAttrib(cost, R_DimSymbol);
    const int nr = INTEGER(dim)[0], nc = INTEGER(dim)[1];
    const bool maximise = Rf_asLogical(maximum) == TRUE;
    const double price =
        Rf_isNull(unmatched) ? std::numeric_limits<double>::infinity() : Rf_asReal(unmatched);
    SEXP result = PROTECT(Rf_allocVector(VECSXP, 3));
    SET_VECTOR_ELT(result, 0, Rf_allocVector(INTSXP, nr));
    SET_VECTOR_ELT(result, 1, Rf_allocVector(REALSXP, nr));
    SET_VECTOR_ELT(result, 2, Rf_allocVector(REALSXP, nc));
    const cost_matrix x = cost_matrix_of(cost, nr, nc);
    void *block = std::malloc(dense_problem_bytes(x, maximise));
    if (block == nullptr) {
        UNPROTECT(1);
        return Rf_ScalarReal(NO_MEMORY);
    }
    const problem_status status =
        solve_dense_problem(x, maximise, price, block, INTEGER(VECTOR_ELT(result, 0)),
                            stop_check{poll_r, &block}, REAL(VECTOR_ELT(result, 1)),
                            REAL(VECTOR_ELT(result, 2)));
    std::free(block);
    UNPROTECT(1);
    const int why = code_of(status);
    return why ? Rf_ScalarReal(why) : result;
}

// The reduced costs cost[i, j] - u[i] - v[j] of an nr x nc double matrix,
// as a matrix of the same shape (a forbidden pair's infinity stays).
extern "C" SEXP R_qv_reduced_costs(SEXP cost, SEXP u, SEXP v) {
    const int nr = Rf_length(u), nc = Rf_length(v);
    SEXP out = PROTECT(Rf_allocMatrix(REALSXP, nr, nc));
    const double *c = REAL(cost), *row = REAL(u), *col = REAL(v);
    double *r = REAL(out);
    for (int j = 0; j < nc; j++) {
        const std::size_t base = std::size_t(j) * nr;
        for (int i = 0; i < nr; i++)
            r[base + i] = (c[base + i] - row[i]) - col[j];
        if (j % 256 == 255)
            poll_interrupt();
    }
    UNPROTECT(1);
    return out;
}
