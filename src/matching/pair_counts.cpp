// The pair counts of two labelings with many labels, for relabel(): only
// the pairs of labels that some object carries, so that time and memory
// follow the objects and those pairs, never the product of the numbers of
// labels that the dense table of pair_table.cpp takes.
//
// The pairs are counted in a hash table keyed by the pair, then sorted by
// the x label and, within it, by the reference label, by two counting
// sorts.  All memory is
// R_alloc's or R's own: a jump out of a poll leaves nothing behind.

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "../host/interrupt.h"
#include "labelings.h"
#include "matching.h"

namespace {

// Objects counted between two polls for Ctrl-C: a few milliseconds.
const R_xlen_t OBJECTS_PER_POLL = R_xlen_t(1) << 22;
const std::uint64_t EMPTY = ~std::uint64_t(0);

// Open addressing: the pair key (i * (ny + 1) + j, 0-based with NA as the
// last label of each side) of each slot, EMPTY if none, and its count.
struct pair_table {
    std::uint64_t *key;
    double *count;
    std::size_t mask; // slots - 1
    std::size_t used;
};

std::size_t home(std::uint64_t key, std::size_t mask) {
    return std::size_t((key * 0x9E3779B97F4A7C15ULL) >> 20) & mask;
}

void allocate(pair_table &t, std::size_t slots) {
    t.key = reinterpret_cast<std::uint64_t *>(R_alloc(slots, sizeof(std::uint64_t)));
    t.count = reinterpret_cast<double *>(R_alloc(slots, sizeof(double)));
    std::fill(t.key, t.key + slots, EMPTY);
    t.mask = slots - 1;
}

// Twice the slots once half are used; the old slots stay R's to reclaim.
void grow(pair_table &t) {
    const pair_table old = t;
    allocate(t, 2 * (old.mask + 1));
    for (std::size_t s = 0; s <= old.mask; s++) {
        if (old.key[s] == EMPTY)
            continue;
        std::size_t h = home(old.key[s], t.mask);
        while (t.key[h] != EMPTY)
            h = (h + 1) & t.mask;
        t.key[h] = old.key[s];
        t.count[h] = old.count[s];
    }
}

void add(pair_table &t, std::uint64_t key) {
    std::size_t h = home(key, t.mask);
    while (t.key[h] != key && t.key[h] != EMPTY)
        h = (h + 1) & t.mask;
    if (t.key[h] == key) {
        t.count[h] += 1.0;
        return;
    }
    t.key[h] = key;
    t.count[h] = 1.0;
    if (2 * ++t.used > t.mask + 1)
        grow(t);
}

// The positions `in` (0..count-1 when null) of `key` stably sorted by
// digit(key), one of `buckets` values: a counting sort that polls.
template <class Digit>
std::size_t *sort_by(const std::uint64_t *key, const std::size_t *in, std::size_t count,
                     std::size_t buckets, Digit digit) {
    std::size_t *next = reinterpret_cast<std::size_t *>(R_alloc(buckets + 1, sizeof(std::size_t)));
    std::size_t *out = reinterpret_cast<std::size_t *>(R_alloc(count ? count : 1, sizeof(std::size_t)));
    std::fill(next, next + buckets + 1, std::size_t(0));
    for (std::size_t p = 0; p < count; p++)
        next[digit(key[p]) + 1]++;
    for (std::size_t b = 0; b < buckets; b++)
        next[b + 1] += next[b];
    poll_interrupt();
    for (std::size_t p = 0; p < count; p++) {
        const std::size_t from = in ? in[p] : p;
        out[next[digit(key[from])]++] = from;
        if ((p + 1) % OBJECTS_PER_POLL == 0)
            poll_interrupt();
    }
    return out;
}

} // namespace

// The pairs of labels that the objects of x and y carry, integer codes
// 1..nx and 1..ny (NA for a missing label) of equal length: list(i, j,
// count), 1-based, NA coded as nx + 1 and ny + 1, sorted by i and then by
// j; counts are doubles, so that none of a long vector can wrap.  A code
// out of its range is answered with the single integer 1 (in x) or 2 (in y).
extern "C" SEXP R_qv_pair_counts(SEXP x, SEXP y, SEXP nx_, SEXP ny_) {
    int nx, ny;
    read_labelings(x, y, nx_, ny_, &nx, &ny);
    const std::uint64_t columns = std::uint64_t(ny) + 1;
    pair_table t{nullptr, nullptr, 0, 0};
    allocate(t, 1024);
    const int *a = INTEGER(x), *b = INTEGER(y);
    const R_xlen_t length = XLENGTH(x);
    for (R_xlen_t start = 0; start < length; start += OBJECTS_PER_POLL) {
        const R_xlen_t end = std::min(length, start + OBJECTS_PER_POLL);
        for (R_xlen_t k = start; k < end; k++) {
            if (const int outside = code_outside(a[k], nx, b[k], ny))
                return Rf_ScalarInteger(outside);
            add(t, std::uint64_t(index_of(a[k], nx)) * columns + index_of(b[k], ny));
        }
        if (end < length)
            poll_interrupt();
    }
    // The used slots, packed, then sorted by key: by i, then j.
    std::size_t used = 0;
    for (std::size_t s = 0; s <= t.mask; s++) {
        if (t.key[s] != EMPTY) {
            t.key[used] = t.key[s];
            t.count[used++] = t.count[s];
        }
    }
    std::size_t *by_j = sort_by(t.key, nullptr, used, ny + 1, [columns](std::uint64_t key) {
        return std::size_t(key % columns);
    });
    std::size_t *order = sort_by(t.key, by_j, used, std::size_t(nx) + 1,
                                 [columns](std::uint64_t key) { return std::size_t(key / columns); });
    const std::uint64_t *key = t.key;
    SEXP result = PROTECT(Rf_allocVector(VECSXP, 3));
    SET_VECTOR_ELT(result, 0, Rf_allocVector(INTSXP, R_xlen_t(used)));
    SET_VECTOR_ELT(result, 1, Rf_allocVector(INTSXP, R_xlen_t(used)));
    SET_VECTOR_ELT(result, 2, Rf_allocVector(REALSXP, R_xlen_t(used)));
    int *is = INTEGER(VECTOR_ELT(result, 0)), *js = INTEGER(VECTOR_ELT(result, 1));
    double *counts = REAL(VECTOR_ELT(result, 2));
    for (std::size_t p = 0; p < used; p++) {
        is[p] = int(key[order[p]] / columns) + 1;
        js[p] = int(key[order[p]] % columns) + 1;
        counts[p] = t.count[order[p]];
    }
    UNPROTECT(1);
    return result;
}
