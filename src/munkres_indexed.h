// The step machine of munkres.cpp run on index arrays instead of full scans.
//
// It is the same machine, step for step: every cell of the cost matrix goes
// through exactly the arithmetic the plain steps apply to it, and every
// choice (which zero is primed, which path is flipped) is the one their
// scans make.  What changes is only how those choices are found.
#ifndef QUORVEL_MUNKRES_INDEXED_H
#define QUORVEL_MUNKRES_INDEXED_H

// Solves the rn x cn problem in `cost` (rn <= cn, finite costs whose spread
// the driver has checked).  `row_cov` and `col_cov` hold the covers the
// caller passed, which step 2 honours.  On return `cost` holds the reduced
// matrix, `row_cov` is all 0, `col_cov` marks the columns that hold a star,
// `star_col` (rn entries) the column starred in each row, and `path0_row`,
// `path0_col` the start of the last path, left alone when there was none.
//
// Long solves poll for Ctrl-C.  On a request it calls `release` (the
// driver's: it frees what the driver holds) and then lets R raise the
// interrupt; should R resume instead, the solve simply carries on.  Its own
// scratch is R_alloc'd, so R's jump loses nothing.
void solve_indexed(double *cost, int rn, int cn, int *row_cov, int *col_cov,
                   int *star_col, int *path0_row, int *path0_col,
                   void (*release)(void));

#endif
