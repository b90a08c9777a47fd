// Rectangular linear assignment by shortest augmenting paths.
#ifndef QUORVEL_LSAP_H
#define QUORVEL_LSAP_H

#include <cstddef>

enum lsap_status { LSAP_SOLVED = 0, LSAP_INFEASIBLE = 1 };

// Scratch for lsap_solve on n rows and m columns; lsap_work_doubles() and
// lsap_work_ints() say how many of each it needs.  The caller owns it, so an
// R jump can never strand memory here.
std::size_t lsap_work_doubles(int n, int m);
std::size_t lsap_work_ints(int n, int m);

// Assigns each of the n rows of `a` (row-major: row i at a + i*m, n <= m)
// a column of its own at minimum total cost and writes it to col4row
// (0-based).  +Inf marks a pair that is never used; every other element must
// be finite and the magnitudes bounded as lsap_range_ok() requires.  Returns
// LSAP_INFEASIBLE when some row cannot be given an allowed column; col4row
// is then unspecified.  A long solve polls for Ctrl-C and time limits on
// the R thread (interrupt.h), with release(release_data) to give back the
// caller's scratch should R jump; should a handler resume, it goes on.
lsap_status lsap_solve(const double *a, int n, int m, int *col4row,
                       double *work_doubles, int *work_ints,
                       void (*release)(void *), void *release_data);

// The optimal potentials that a solved lsap_solve leaves in its scratch:
// u for the n rows and v for the m columns, with a[i][j] - u[i] - v[j] >= 0
// on every allowed pair, 0 on the assigned ones, v <= 0 everywhere and v = 0
// on the columns left unassigned.  They warm-start problems derived from
// this one (the k best assignments).
const double *lsap_row_potentials(const double *work_doubles, int n, int m);
const double *lsap_column_potentials(const double *work_doubles, int n, int m);

// True when the finite costs, lowest to highest, leave the dual potentials
// and path lengths of an n-row problem far from overflow.
bool lsap_range_ok(double lowest, double highest, int n);

#endif
