// Entry points are called by name through .C and found by dynamic lookup.
// Registering empty tables says so explicitly and keeps that lookup on.
#define R_NO_REMAP
#include <R.h>
#include <R_ext/Rdynload.h>

extern "C" void R_init_quorvel(DllInfo *dll) {
    R_registerRoutines(dll, nullptr, nullptr, nullptr, nullptr);
    R_useDynamicSymbols(dll, TRUE);
}
