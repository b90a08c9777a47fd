// Tie-randomised ordering: the .C entry point and the .Call face of
// tie_order().
#ifndef QUORVEL_ORDERING_H
#define QUORVEL_ORDERING_H

#define R_NO_REMAP
#include <Rinternals.h>

extern "C" {

void R_qv_tieorder(double *x, int *index, int *n);
SEXP R_qv_tie_order(SEXP x, SEXP tolerance, SEXP decreasing);

} // extern "C"

#endif
