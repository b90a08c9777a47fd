// The two host calls the enumeration kernels make, without libR: plain
// calloc and free, so the timings hold the kernels' own work and nothing of
// a recording stand-in.
#define R_NO_REMAP
#include <R.h>

#include <cstdlib>

extern "C" {

void *R_chk_calloc(size_t elements, size_t size) {
    // Like R: a usable block even for zero elements.
    return std::calloc(elements ? elements : 1, size ? size : 1);
}

void R_chk_free(void *block) { std::free(block); }

} // extern "C"
