// The dense kernel's row scans (lsap_scan.h), compiled for the baseline and,
// with GCC on x86-64, once more for AVX2, whose four lanes halve the work
// of every scan; the processor is asked once per solve which to run.

#include "lsap_internal.h"

#include <algorithm>
#include <cstring>

#include "packs.h"

namespace baseline {
typedef pack lanes;
const int LANES = PACK;
#include "lsap_scan.h"
} // namespace baseline

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LSAP_AVX2 1
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
typedef double lanes __attribute__((vector_size(4 * sizeof(double))));
const int LANES = 4;
#include "lsap_scan.h"
} // namespace avx2
#pragma GCC pop_options
#else
#define LSAP_AVX2 0
#endif

bool lsap_wide_lanes() {
#if LSAP_AVX2
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

#if LSAP_AVX2
#define LSAP_DISPATCH(wide, call) ((wide) ? avx2::call : baseline::call)
#else
#define LSAP_DISPATCH(wide, call) baseline::call
#endif

double lsap_scan_row(lsap_state &s, int i, double reached) {
    return LSAP_DISPATCH(s.wide, scan_row(s, i, reached));
}

double lsap_scan_root(lsap_state &s, int root) {
    return LSAP_DISPATCH(s.wide, scan_root(s, root));
}

two_lowest lsap_two_lowest(const lsap_state &s, const double *row) {
    return LSAP_DISPATCH(s.wide, two_lowest_of(row, s.v, s.m));
}

void lsap_take_minima(const lsap_state &s, int i, double *cheapest) {
    LSAP_DISPATCH(s.wide, take_minima(s.row(i), double(i), s.v, cheapest, s.m));
}
