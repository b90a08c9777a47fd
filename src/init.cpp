// The .C entry points are called by name and found by dynamic lookup, so
// that lookup stays on; the .Call faces are registered.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>

extern "C" SEXP R_qv_solve_assignment(SEXP cost, SEXP nrow, SEXP ncol, SEXP maximum);

static const R_CallMethodDef call_methods[] = {
    {"R_qv_solve_assignment", (DL_FUNC)&R_qv_solve_assignment, 4},
    {nullptr, nullptr, 0}};

extern "C" void R_init_quorvel(DllInfo *dll) {
    R_registerRoutines(dll, nullptr, call_methods, nullptr, nullptr);
    R_useDynamicSymbols(dll, TRUE);
}
