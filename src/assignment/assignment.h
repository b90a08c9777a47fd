// The assignment subsystem's .Call faces, registered by init.cpp: the step
// machine's face for munkres(), the dense, sparse and batch faces of
// solve_assignment(), its duals and the reduced costs, best_assignments(),
// bottleneck_assignment(), demands and capacities, and the count of assignable rows
// that an infeasible problem's error reports.  The .C entry point and the
// step machine's state are declared in munkres.h.
#ifndef QUORVEL_ASSIGNMENT_H
#define QUORVEL_ASSIGNMENT_H

#define R_NO_REMAP
#include <Rinternals.h>

extern "C" {

SEXP R_qv_munkres_assign(SEXP cost, SEXP nrow, SEXP ncol, SEXP maximum);
SEXP R_qv_solve_assignment(SEXP cost, SEXP maximum, SEXP unmatched, SEXP phases, SEXP threads);
SEXP R_qv_solve_sparse(SEXP layout, SEXP outer, SEXP inner, SEXP values, SEXP dim,
                       SEXP maximum, SEXP unmatched, SEXP duals, SEXP threads);
SEXP R_qv_solve_duals(SEXP cost, SEXP maximum, SEXP unmatched);
SEXP R_qv_reduced_costs(SEXP cost, SEXP u, SEXP v);
SEXP R_qv_bottleneck_dense(SEXP cost, SEXP maximum);
SEXP R_qv_bottleneck_sparse(SEXP p, SEXP i, SEXP x, SEXP dim, SEXP maximum);
SEXP R_qv_solve_capacity(SEXP cost, SEXP demand, SEXP capacity, SEXP maximum);
SEXP R_qv_solve_capacity_sparse(SEXP p, SEXP i, SEXP x, SEXP dim, SEXP demand, SEXP capacity,
                                SEXP maximum);
SEXP R_qv_batch_unread(SEXP problems);
SEXP R_qv_solve_batch(SEXP problems, SEXP maximum, SEXP unmatched, SEXP threads,
                      SEXP munkres);
SEXP R_qv_best_assignments(SEXP cost, SEXP nrow, SEXP ncol, SEXP count, SEXP maximum);
SEXP R_qv_assignable(SEXP cost, SEXP nrow, SEXP ncol, SEXP maximum);

} // extern "C"

#endif
