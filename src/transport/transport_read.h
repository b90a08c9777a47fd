// Reads a transportation problem from the R values that solve_transport()
// and the batches pass: a plain double matrix, or a sparse matrix's
// compressed columns as list(p, i, x or NULL, dim), and the masses, which R
// has checked.  Whatever could make the solver read out of bounds is
// checked here again.  R's thread only.
#ifndef QUORVEL_TRANSPORT_READ_H
#define QUORVEL_TRANSPORT_READ_H

#define R_NO_REMAP
#include <Rinternals.h>

#include "solver.h"

// Why a problem could not be read (the solver's own refusals are the
// negated transport_status values).
enum { READ_BAD_SLOTS = -20, READ_BAD_MASSES = -21 };

// The parts of a result as the faces give it back: list(from, to, mass,
// cost, total, u, v, pivots, rounds).
const int TRANSPORT_RESULT_PARTS = 9;

// The first `count` values of an integer or double vector, in a new one.
SEXP first_values(SEXP x, int count);

// 0 when p now describes the problem, else a READ_ code.
int read_transport_problem(SEXP cost, SEXP supply, SEXP demand, SEXP maximum, SEXP partial,
                           transport_problem &p);

#endif
