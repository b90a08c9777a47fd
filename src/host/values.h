// Reading an R vector's values without changing the user's object.
#ifndef QUORVEL_VALUES_H
#define QUORVEL_VALUES_H

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <cstddef>

#include "errors.h"

// The values of x, double, integer or logical, where they lie; those of an
// ALTREP vector that keeps none (a compact sequence such as 1:n) are read
// into scratch that R takes back after the call, as REAL() or INTEGER()
// would expand them into the user's object for good.  R's thread only.
inline const void *values_of(SEXP x) {
    const void *data = DATAPTR_OR_NULL(x);
    if (data != nullptr)
        return data;
    const R_xlen_t n = XLENGTH(x);
    const std::size_t size = TYPEOF(x) == REALSXP ? sizeof(double) : sizeof(int);
    need_memory(double(n) * size, "a copy of the values");
    void *copy = R_alloc(std::size_t(n) + 1, int(size));
    if (TYPEOF(x) == REALSXP)
        REAL_GET_REGION(x, 0, n, static_cast<double *>(copy));
    else if (TYPEOF(x) == INTSXP)
        INTEGER_GET_REGION(x, 0, n, static_cast<int *>(copy));
    else
        LOGICAL_GET_REGION(x, 0, n, static_cast<int *>(copy));
    return copy;
}

#endif
