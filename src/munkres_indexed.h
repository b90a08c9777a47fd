// The step machine of munkres.cpp run on index arrays instead of full scans.
//
// It is the same machine, step for step: every cell of the cost matrix goes
// through exactly the arithmetic the plain steps apply to it, and every
// choice (which zero is primed, which path is flipped) is the one their
// scans make.  What changes is only how those choices are found.
#ifndef QUORVEL_MUNKRES_INDEXED_H
#define QUORVEL_MUNKRES_INDEXED_H

struct IndexedSolve {
    double *cost;       // rn x cn, column-major, rn <= cn, finite, spread checked
    int rn, cn;
    int *row_cov;       // the covers the caller passed, which step 2 honours;
    int *col_cov;       //   left as the plain machine leaves them
    int *zero_lists;    // rn x cn ints of scratch, no zero fill needed
    int *star_col;      // out: the column starred in each row
    int *path0_row;     // out: the start of the last path, left alone
    int *path0_col;     //   when there was none
    void (*release)(void *); // what the caller gives back should R jump
    void *release_data;      //   out of a poll (or nullptr: nothing)
};

// Solves the problem.  Long solves poll for Ctrl-C and time limits (see
// interrupt.h); should a handler resume, the solve carries on.  Its own
// scratch is R_alloc'd, so R's jump loses nothing.
void solve_indexed(const IndexedSolve &problem);

#endif
