// The .Call face of solve_transport(): reads the costs (a dense matrix of
// doubles, or a sparse one's compressed columns) and the masses that R has
// checked, solves (solver.h) and hands the plan back as a list.
//
// The result is list(from, to, mass, cost, total, u, v, pivots, rounds),
// which R names (transport_result_parts in transport.R).  Its vectors are
// allocated, at the plan's largest size, before
// the solver takes its memory, which it gives back before they are cut to
// length, or in the poll should R jump out of one (Ctrl-C, a time limit);
// so an error or an interrupt leaves nothing behind.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include "../host/interrupt.h"
#include "solver.h"
#include "transport.h"
#include "transport_read.h"

namespace {

void release_work(void *data) { transport_release(*static_cast<transport_work *>(data)); }

bool poll_r(void *work) {
    poll_interrupt(release_work, work);
    return false;
}

} // namespace

extern "C" SEXP R_qv_solve_transport(SEXP cost, SEXP supply, SEXP demand, SEXP maximum,
                                     SEXP partial, SEXP duals) {
    transport_problem p;
    const int why = read_transport_problem(cost, supply, demand, maximum, partial, p);
    if (why != 0)
        return Rf_ScalarInteger(why);
    const transport_costs &c = p.costs;
    const R_xlen_t size = static_cast<R_xlen_t>(transport_plan_size(c.rows, c.cols));
    SEXP from = PROTECT(Rf_allocVector(INTSXP, size));
    SEXP to = PROTECT(Rf_allocVector(INTSXP, size));
    SEXP mass = PROTECT(Rf_allocVector(REALSXP, size));
    SEXP unit = PROTECT(Rf_allocVector(REALSXP, size));
    const bool want_duals = Rf_asLogical(duals) == TRUE;
    SEXP u = PROTECT(Rf_allocVector(REALSXP, want_duals ? c.rows : 0));
    SEXP v = PROTECT(Rf_allocVector(REALSXP, want_duals ? c.cols : 0));

    transport_plan plan = {INTEGER(from), INTEGER(to), REAL(mass), REAL(unit), 0,
                           want_duals ? REAL(u) : nullptr, want_duals ? REAL(v) : nullptr,
                           0, 0, 0, 0};
    transport_work work = transport_work();
    const transport_status status = solve_transport_problem(p, work, plan, {poll_r, &work});
    transport_release(work);
    if (status != TRANSPORT_SOLVED) {
        SEXP res = PROTECT(Rf_allocVector(REALSXP, 2));
        REAL(res)[0] = -double(status);
        REAL(res)[1] = plan.unmoved;
        UNPROTECT(7);
        return res;
    }
    for (int k = 0; k < plan.count; k++) {
        INTEGER(from)[k]++;
        INTEGER(to)[k]++;
    }
    SEXP res = PROTECT(Rf_allocVector(VECSXP, TRANSPORT_RESULT_PARTS));
    SET_VECTOR_ELT(res, 0, first_values(from, plan.count));
    SET_VECTOR_ELT(res, 1, first_values(to, plan.count));
    SET_VECTOR_ELT(res, 2, first_values(mass, plan.count));
    SET_VECTOR_ELT(res, 3, first_values(unit, plan.count));
    SET_VECTOR_ELT(res, 4, Rf_ScalarReal(plan.total));
    SET_VECTOR_ELT(res, 5, want_duals ? u : R_NilValue);
    SET_VECTOR_ELT(res, 6, want_duals ? v : R_NilValue);
    SET_VECTOR_ELT(res, 7, Rf_ScalarReal(double(plan.pivots)));
    SET_VECTOR_ELT(res, 8, Rf_ScalarInteger(plan.rounds));
    UNPROTECT(7);
    return res;
}
