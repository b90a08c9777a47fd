// The step machine of munkres.cpp run on index arrays instead of full scans.
//
// It is the same machine, step for step: every cell of the cost matrix goes
// through exactly the arithmetic the plain steps apply to it, and every
// choice (which zero is primed, which path is flipped) is the one their
// scans make.  What changes is only how those choices are found.
#ifndef QUORVEL_MUNKRES_INDEXED_H
#define QUORVEL_MUNKRES_INDEXED_H

#include <cstddef>

#include "problem.h"

struct IndexedSolve {
    double *cost;       // rn x cn, column-major, rn <= cn, finite, spread checked
    int rn, cn;
    int *row_cov;       // the covers the caller passed, which step 2 honours;
    int *col_cov;       //   left as the plain machine leaves them
    int *zero_lists;    // rn x cn ints of scratch, no zero fill needed
    int *star_col;      // out: the column starred in each row
    int *path0_row;     // out: the start of the last path, left alone
    int *path0_col;     //   when there was none
    void *work;         // indexed_work_bytes(rn, cn) bytes, aligned for a double
    stop_check stop;    // asked about every millisecond of work
};

// The scratch that solve_indexed carves its index arrays from, in bytes.
std::size_t indexed_work_bytes(int rn, int cn);

// Solves the problem; false when `stop` said so, which leaves the costs and
// the stars unfinished.  Nothing here calls R, so it runs on any thread.
bool solve_indexed(const IndexedSolve &problem);

#endif
