// Two labelings as the pair counts read them (pair_table.cpp for a dense
// table, pair_counts.cpp for the pairs that occur): integer codes 1..nx and
// 1..ny of equal length, NA for a missing label.
#ifndef QUORVEL_LABELINGS_H
#define QUORVEL_LABELINGS_H

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <climits>

// Reads the numbers of labels into *nx and *ny, or raises an R error when
// the labelings or the numbers are not as above.  A label more than each
// side has, for NA, must still be counted.
inline void read_labelings(SEXP x, SEXP y, SEXP nx_, SEXP ny_, int *nx, int *ny) {
    *nx = Rf_asInteger(nx_);
    *ny = Rf_asInteger(ny_);
    if (TYPEOF(x) != INTSXP || TYPEOF(y) != INTSXP || XLENGTH(x) != XLENGTH(y))
        Rf_error("the labelings must be integer codes of equal length");
    if (*nx == NA_INTEGER || *ny == NA_INTEGER || *nx < 0 || *ny < 0 || *nx == INT_MAX ||
        *ny == INT_MAX)
        Rf_error("the numbers of labels must be non-negative and below .Machine$integer.max");
}

// 0 when the codes a of x and b of y lie within their labels (or are NA),
// else 1 (a is out) or 2 (b is), as the faces answer it.
inline int code_outside(int a, int nx, int b, int ny) {
    if (a != NA_INTEGER && (a < 1 || a > nx))
        return 1;
    return b != NA_INTEGER && (b < 1 || b > ny) ? 2 : 0;
}

// A code as a 0-based index, NA as the last one (`count`).
inline int index_of(int code, int count) { return code == NA_INTEGER ? count : code - 1; }

#endif
