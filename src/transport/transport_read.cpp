// See transport_read.h.
#include "transport_read.h"

#include <cstring>

namespace {

// Needs a double matrix with an integer dim of length two; the null dim of a plain vector fails
// the type test before it is read.
bool dense_costs(SEXP cost, transport_costs &c) {
    SEXP dim = Rf_getAttrib(cost, R_DimSymbol);
    if (TYPEOF(cost) != REALSXP || TYPEOF(dim) != INTSXP || XLENGTH(dim) != 2)
        return false;
    c.rows = INTEGER(dim)[0];
    c.cols = INTEGER(dim)[1];
    c.dense = REAL(cost);
    // Multiplied as doubles, since 50000 x 50000 = 2.5e9 would overflow an int.
    return c.rows >= 0 && c.cols >= 0 && double(c.rows) * c.cols == double(XLENGTH(cost));
}

// The slots of a column-compressed matrix, with every row index in range
// and the column starts in order.
bool sparse_costs(SEXP cost, transport_costs &c) {
    if (TYPEOF(cost) != VECSXP || XLENGTH(cost) != 4)
        return false;
    SEXP p = VECTOR_ELT(cost, 0), i = VECTOR_ELT(cost, 1), x = VECTOR_ELT(cost, 2),
         dim = VECTOR_ELT(cost, 3);
    if (TYPEOF(p) != INTSXP || TYPEOF(i) != INTSXP || TYPEOF(dim) != INTSXP ||
        XLENGTH(dim) != 2 || !(Rf_isNull(x) || (TYPEOF(x) == REALSXP && XLENGTH(x) == XLENGTH(i))))
        return false;
    c.rows = INTEGER(dim)[0];
    c.cols = INTEGER(dim)[1];
    // Widened before adding 1, so INT_MAX columns cannot overflow.
    if (c.rows < 0 || c.cols < 0 || XLENGTH(p) != R_xlen_t(c.cols) + 1)
        return false;
    const int *start = INTEGER(p), *row = INTEGER(i);
    // With both ends pinned here and no start below the one before it, each column's range lies
    // inside i and x; starts 0, 3, 2 over two entries pass this test but fail the next.
    if (start[0] != 0 || start[c.cols] != XLENGTH(i))
        return false;
    for (int j = 0; j < c.cols; j++)
        if (start[j + 1] < start[j])
            return false;
    for (R_xlen_t k = 0; k < XLENGTH(i); k++)
        if (row[k] < 0 || row[k] >= c.rows)
            return false;
    c.dense = nullptr;
    c.col_start = start;
    c.row_index = row;
    c.values = Rf_isNull(x) ? nullptr : REAL(x);
    return true;
}

// Hands out a pointer into x itself, so x must stay protected while the problem is in use.
bool masses(SEXP x, int n, const double **out) {
    if (TYPEOF(x) != REALSXP || XLENGTH(x) != n)
        return false;
    const double *m = REAL(x);
    for (int k = 0; k < n; k++)
        if (!(m[k] >= 0 && m[k] < R_PosInf))
            return false;
    *out = m;
    return true;
}

} // namespace

int read_transport_problem(SEXP cost, SEXP supply, SEXP demand, SEXP maximum, SEXP partial,
                           transport_problem &p) {
    transport_costs &c = p.costs;
    // Clears the sparse pointers, which dense_costs() leaves alone.
    c = transport_costs();
    if (!(TYPEOF(cost) == VECSXP ? sparse_costs(cost, c) : dense_costs(cost, c)))
        return READ_BAD_SLOTS;
    c.sign = Rf_asLogical(maximum) == TRUE ? -1.0 : 1.0;
    p.partial = Rf_asLogical(partial) == TRUE;
    // Comes after the costs, whose rows and cols set the lengths required here.
    if (!masses(supply, c.rows, &p.supply) || !masses(demand, c.cols, &p.demand))
        return READ_BAD_MASSES;
    return 0;
}

// The result is unprotected, and count must not exceed x's length.
SEXP first_values(SEXP x, int count) {
    SEXP y = Rf_allocVector(TYPEOF(x), count);
    if (TYPEOF(x) == INTSXP)
        std::memcpy(INTEGER(y), INTEGER(x), count * sizeof(int));
    else
        std::memcpy(REAL(y), REAL(x), count * sizeof(double));
    return y;
}
