// The checks the enumeration's .Call faces make of their scalar arguments.
// The R functions check every argument and give classed errors; these only
// keep a direct call from reaching memory it should not, and come before
// anything is allocated.
#ifndef QUORVEL_FACE_ARGS_H
#define QUORVEL_FACE_ARGS_H

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

inline bool flag_arg(SEXP x, const char *what) {
    const int v = XLENGTH(x) == 1 ? Rf_asLogical(x) : NA_LOGICAL;
    if (v == NA_LOGICAL)
        Rf_error("`%s` must be TRUE or FALSE", what);
    return v != 0;
}

// A whole number from `least` to INT_MAX.
inline int int_arg(SEXP x, const char *what, int least) {
    const int v = XLENGTH(x) == 1 ? Rf_asInteger(x) : NA_INTEGER;
    if (v == NA_INTEGER || v < least)
        Rf_error("`%s` must be a whole number from %d", what, least);
    return v;
}

#endif
