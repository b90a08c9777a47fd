// The .C entry points are called by name and found by dynamic lookup, so
// that lookup stays on; the .Call faces are registered.
#define R_NO_REMAP
#include <R.h>
#include <R_ext/Rdynload.h>

#include "enumerate.h"

static const R_CallMethodDef call_methods[] = {
    {"R_qv_enumerate", (DL_FUNC) &R_qv_enumerate, 8},
    {"R_qv_count", (DL_FUNC) &R_qv_count, 4},
    {nullptr, nullptr, 0},
};

extern "C" void R_init_quorvel(DllInfo *dll) {
    R_registerRoutines(dll, nullptr, call_methods, nullptr, nullptr);
    R_useDynamicSymbols(dll, TRUE);
}
