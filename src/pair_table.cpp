// The pair counts of two labelings in one pass, for relabel(): how many
// objects carry each pair of labels, as table(x, y, useNA = "always") has
// them, without building the factors and the combined codes it builds.

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <climits>
#include <cstddef>

#include "interrupt.h"

// Objects counted between two polls for Ctrl-C: a few milliseconds.
static const R_xlen_t OBJECTS_PER_POLL = R_xlen_t(1) << 24;

// The (nx + 1) x (ny + 1) double matrix of counts of the labelings x and y,
// integer codes 1..nx and 1..ny of equal length: row nx + 1 and column
// ny + 1 count the objects whose label is NA.  Doubles, so that no count of
// a long vector can wrap.  A code out of its range is checked here, in the
// same pass, and answered with the single integer 1 (in x) or 2 (in y).
extern "C" SEXP R_qv_pair_table(SEXP x, SEXP y, SEXP nx_, SEXP ny_) {
    const int nx = Rf_asInteger(nx_), ny = Rf_asInteger(ny_);
    if (TYPEOF(x) != INTSXP || TYPEOF(y) != INTSXP || XLENGTH(x) != XLENGTH(y))
        Rf_error("the labelings must be integer codes of equal length");
    // A row and a column more than the labels, for NA, must still be counted.
    if (nx == NA_INTEGER || ny == NA_INTEGER || nx < 0 || ny < 0 || nx == INT_MAX ||
        ny == INT_MAX)
        Rf_error("the numbers of labels must be non-negative and below .Machine$integer.max");
    const int rows = nx + 1;
    SEXP result = PROTECT(Rf_allocMatrix(REALSXP, rows, ny + 1));
    double *count = REAL(result);
    std::fill(count, count + std::size_t(rows) * (ny + 1), 0.0);
    const int *a = INTEGER(x), *b = INTEGER(y);
    const R_xlen_t length = XLENGTH(x);
    for (R_xlen_t start = 0; start < length; start += OBJECTS_PER_POLL) {
        const R_xlen_t end = std::min(length, start + OBJECTS_PER_POLL);
        for (R_xlen_t k = start; k < end; k++) {
            const bool x_out = a[k] != NA_INTEGER && (a[k] < 1 || a[k] > nx);
            if (x_out || (b[k] != NA_INTEGER && (b[k] < 1 || b[k] > ny))) {
                UNPROTECT(1);
                return Rf_ScalarInteger(x_out ? 1 : 2);
            }
            const int i = a[k] == NA_INTEGER ? nx : a[k] - 1;
            const int j = b[k] == NA_INTEGER ? ny : b[k] - 1;
            count[i + std::size_t(rows) * j] += 1.0;
        }
        // The counts are R's: a jump out of the poll leaves nothing behind.
        if (end < length)
            poll_interrupt();
    }
    UNPROTECT(1);
    return result;
}
