// Two doubles at a time, in the compiler's vector extension (GCC and clang)
// and at the width every 64-bit target has.  R builds packages with -O2,
// which vectorises no loop of unknown length by itself, so the hot loops
// say it.  Lane arithmetic is the same IEEE arithmetic as scalar code.
#ifndef QUORVEL_PACKS_H
#define QUORVEL_PACKS_H

#include <cstring>

typedef double pack __attribute__((vector_size(2 * sizeof(double))));
const int PACK = 2;

inline pack load(const double *p) {
    pack v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store(double *p, pack v) { std::memcpy(p, &v, sizeof v); }
inline pack broadcast(double x) { return pack{x, x}; }

#endif
