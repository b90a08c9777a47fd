// The transport subsystem's .Call faces, registered by init.cpp: the
// transportation problem alone and in batches, and the Wasserstein
// distance on the line.
#ifndef QUORVEL_TRANSPORT_H
#define QUORVEL_TRANSPORT_H

#define R_NO_REMAP
#include <Rinternals.h>

extern "C" {

SEXP R_qv_solve_transport(SEXP cost, SEXP supply, SEXP demand, SEXP maximum, SEXP partial,
                          SEXP duals);
SEXP R_qv_solve_transport_batch(SEXP problems, SEXP maximum, SEXP partial, SEXP duals,
                                SEXP threads);
SEXP R_qv_wasserstein_line(SEXP x, SEXP y, SEXP x_weights, SEXP y_weights, SEXP p);

} // extern "C"

#endif
