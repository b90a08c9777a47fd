// Two labelings of the same objects in compiled passes, for relabel(): each
// coded by its distinct labels, and how many objects carry each pair of
// labels, as table(x, y, useNA = "always") has them, without building the
// factors and the combined codes it builds.

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../host/interrupt.h"
#include "labelings.h"
#include "matching.h"

// Objects counted between two polls for Ctrl-C: a few milliseconds.
static const R_xlen_t OBJECTS_PER_POLL = R_xlen_t(1) << 24;

// The (nx + 1) x (ny + 1) double matrix of counts of the labelings x and y,
// integer codes 1..nx and 1..ny of equal length: row nx + 1 and column
// ny + 1 count the objects whose label is NA.  Doubles, so that no count of
// a long vector can wrap.  A code out of its range is checked here, in the
// same pass, and answered with the single integer 1 (in x) or 2 (in y).
extern "C" SEXP R_qv_pair_table(SEXP x, SEXP y, SEXP nx_, SEXP ny_) {
    int nx, ny;
    read_labelings(x, y, nx_, ny_, &nx, &ny);
    const int rows = nx + 1;
    SEXP result = PROTECT(Rf_allocMatrix(REALSXP, rows, ny + 1));
    double *count = REAL(result);
    std::fill(count, count + std::size_t(rows) * (ny + 1), 0.0);
    const int *a = INTEGER(x), *b = INTEGER(y);
    const R_xlen_t length = XLENGTH(x);
    for (R_xlen_t start = 0; start < length; start += OBJECTS_PER_POLL) {
        const R_xlen_t end = std::min(length, start + OBJECTS_PER_POLL);
        for (R_xlen_t k = start; k < end; k++) {
            if (const int outside = code_outside(a[k], nx, b[k], ny)) {
                UNPROTECT(1);
                return Rf_ScalarInteger(outside);
            }
            const int i = index_of(a[k], nx), j = index_of(b[k], ny);
            count[i + std::size_t(rows) * j] += 1.0;
        }
        // The counts are R's: a jump out of the poll leaves nothing behind.
        if (end < length)
            poll_interrupt();
    }
    UNPROTECT(1);
    return result;
}

namespace {

// The distinct labels met so far, by open addressing: slot -> the label's
// number (-1 for an empty slot), and each number's first object.  All of it
// is R_alloc memory, which R takes back when the call returns or jumps; a
// table that fills up to half is rebuilt twice as large.
struct distinct_labels {
    int *slot;
    R_xlen_t *first;
    unsigned mask; // slots - 1, a power of two less one
    int count, room;
};

// A label as a key: an integer by its value, a string by its address in R's
// cache of strings, where equal strings of one encoding are one object.
template <class T> std::uint64_t key_of(T label);
template <> std::uint64_t key_of(int label) { return std::uint32_t(label); }
template <> std::uint64_t key_of(SEXP label) { return std::uint64_t(std::uintptr_t(label)); }
// A double by its bits, with -0 as 0 (x + 0.0 is +0 for either zero).
template <> std::uint64_t key_of(double label) {
    const double x = label + 0.0;
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits ^ (bits >> 29);
}

// A missing label: NA for integers and strings, NA or NaN for doubles.
template <class T> bool is_missing(T label, T missing) { return label == missing; }
template <> bool is_missing(double label, double) { return std::isnan(label); }

inline unsigned home(std::uint64_t key, unsigned mask) {
    return unsigned((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
}

template <class Read> void grow(distinct_labels &t, Read label) {
    const unsigned slots = 2 * (t.mask + 1);
    t.slot = reinterpret_cast<int *>(R_alloc(slots, sizeof(int)));
    std::fill(t.slot, t.slot + slots, -1);
    t.mask = slots - 1;
    for (int d = 0; d < t.count; d++) {
        unsigned h = home(key_of(label(t.first[d])), t.mask);
        while (t.slot[h] >= 0)
            h = (h + 1) & t.mask;
        t.slot[h] = d;
    }
    R_xlen_t *first = reinterpret_cast<R_xlen_t *>(R_alloc(2 * std::size_t(t.room), sizeof(R_xlen_t)));
    std::copy(t.first, t.first + t.count, first);
    t.first = first;
    t.room *= 2;
}

// Numbers each object's label 1, 2, ... in the order the labels are first
// met (NA for a missing one), into `codes`; returns the table of them.
template <class T, class Read>
distinct_labels number_labels(R_xlen_t length, T missing, Read label, int *codes) {
    distinct_labels t{nullptr, nullptr, 63, 0, 32};
    t.slot = reinterpret_cast<int *>(R_alloc(64, sizeof(int)));
    std::fill(t.slot, t.slot + 64, -1);
    t.first = reinterpret_cast<R_xlen_t *>(R_alloc(std::size_t(t.room), sizeof(R_xlen_t)));
    for (R_xlen_t k = 0; k < length; k++) {
        const T x = label(k);
        if (is_missing(x, missing)) {
            codes[k] = NA_INTEGER;
            continue;
        }
        unsigned h = home(key_of(x), t.mask);
        while (t.slot[h] >= 0 && label(t.first[t.slot[h]]) != x)
            h = (h + 1) & t.mask;
        if (t.slot[h] < 0) {
            if (t.count == t.room) {
                grow(t, label);
                h = home(key_of(x), t.mask);
                while (t.slot[h] >= 0)
                    h = (h + 1) & t.mask;
            }
            t.slot[h] = t.count;
            t.first[t.count++] = k;
        }
        codes[k] = t.slot[h] + 1;
        if ((k + 1) % OBJECTS_PER_POLL == 0)
            poll_interrupt(); // all of it is R's: a jump leaves nothing behind
    }
    return t;
}

} // namespace

// A labeling (an integer or character vector) as codes: a list of the
// integer code of each object's label, 1, 2, ... in the order the labels are
// first met, NA for a missing label, and (1-based, as doubles) the first
// object of each label.  Strings are told apart by their address, so the
// same text in two encodings may count twice; the caller merges them.
extern "C" SEXP R_qv_label_codes(SEXP labels) {
    const SEXPTYPE type = TYPEOF(labels);
    if (type != INTSXP && type != STRSXP)
        Rf_error("the labels must be integers or strings");
    const R_xlen_t length = XLENGTH(labels);
    SEXP codes = PROTECT(Rf_allocVector(INTSXP, length));
    distinct_labels t;
    if (type == INTSXP) {
        const int *x = INTEGER(labels);
        t = number_labels(length, NA_INTEGER, [x](R_xlen_t k) { return x[k]; }, INTEGER(codes));
    } else {
        t = number_labels(length, NA_STRING, [labels](R_xlen_t k) { return STRING_ELT(labels, k); },
                          INTEGER(codes));
    }
    SEXP first = PROTECT(Rf_allocVector(REALSXP, t.count));
    for (int d = 0; d < t.count; d++)
        REAL(first)[d] = double(t.first[d]) + 1;
    SEXP result = PROTECT(Rf_allocVector(VECSXP, 2));
    SET_VECTOR_ELT(result, 0, codes);
    SET_VECTOR_ELT(result, 1, first);
    UNPROTECT(3);
    return result;
}

// The codes `codes` (1..L or NA) mapped through `map` (L integers):
// map[codes], as R's subsetting gives it, in a pass that polls for Ctrl-C.
extern "C" SEXP R_qv_recode(SEXP codes, SEXP map) {
    if (TYPEOF(codes) != INTSXP || TYPEOF(map) != INTSXP)
        Rf_error("the codes and their map must be integers");
    const R_xlen_t length = XLENGTH(codes), labels = XLENGTH(map);
    SEXP out = PROTECT(Rf_allocVector(INTSXP, length));
    const int *from = INTEGER(codes), *to = INTEGER(map);
    int *result = INTEGER(out);
    for (R_xlen_t start = 0; start < length; start += OBJECTS_PER_POLL) {
        const R_xlen_t end = std::min(length, start + OBJECTS_PER_POLL);
        for (R_xlen_t k = start; k < end; k++) {
            const int c = from[k];
            result[k] = c == NA_INTEGER || c < 1 || c > labels ? NA_INTEGER : to[c - 1];
        }
        if (end < length)
            poll_interrupt();
    }
    UNPROTECT(1);
    return out;
}

namespace {

// Sorts the positions 0..count-1 of the distinct numbers `value` by value,
// into `order`, with `buffer` as scratch (count ints each): pieces sorted
// alone, then merged pairwise, polling for Ctrl-C every few milliseconds.
void sort_distinct(const double *value, int *order, int *buffer, int count) {
    const int PIECE = 1 << 16;
    const auto less = [value](int p, int q) { return value[p] < value[q]; };
    for (int p = 0; p < count; p++)
        order[p] = p;
    for (int start = 0; start < count; start += PIECE) {
        std::sort(order + start, order + std::min(count, start + PIECE), less);
        poll_interrupt(); // all of it is R's: a jump leaves nothing behind
    }
    int *from = order, *to = buffer;
    long long since_poll = 0;
    for (long long width = PIECE; width < count; width *= 2) {
        for (long long left = 0; left < count; left += 2 * width) {
            const long long mid = std::min<long long>(count, left + width);
            const long long right = std::min<long long>(count, left + 2 * width);
            long long p = left, q = mid, out = left;
            while (p < mid || q < right) {
                const bool take_left = q >= right || (p < mid && !less(from[q], from[p]));
                to[out++] = take_left ? from[p++] : from[q++];
                if (++since_poll == OBJECTS_PER_POLL) {
                    since_poll = 0;
                    poll_interrupt();
                }
            }
        }
        std::swap(from, to);
    }
    if (from != order)
        std::copy(from, from + count, order);
}

} // namespace

// A labeling of integers or doubles as the codes factor() gives it: list(
// codes, labels), each object's code 1..L in the sorted order of the L
// distinct labels (NA for a missing one; NA and NaN for doubles, and -0 is
// 0), and the labels themselves, of the labeling's type.  Every pass over
// the objects, and the sort of the labels, polls for Ctrl-C.
extern "C" SEXP R_qv_sorted_codes(SEXP labels) {
    const SEXPTYPE type = TYPEOF(labels);
    if (type != INTSXP && type != REALSXP)
        Rf_error("the labels must be integers or doubles");
    const R_xlen_t length = XLENGTH(labels);
    SEXP codes = PROTECT(Rf_allocVector(INTSXP, length));
    int *code = INTEGER(codes);
    distinct_labels t;
    if (type == INTSXP) {
        const int *x = INTEGER(labels);
        t = number_labels(length, NA_INTEGER, [x](R_xlen_t k) { return x[k]; }, code);
    } else {
        const double *x = REAL(labels);
        t = number_labels(length, NA_REAL, [x](R_xlen_t k) { return x[k]; }, code);
    }
    const int count = t.count;
    double *value = reinterpret_cast<double *>(R_alloc(count ? count : 1, sizeof(double)));
    for (int d = 0; d < count; d++)
        value[d] = type == INTSXP ? double(INTEGER(labels)[t.first[d]])
                                  : REAL(labels)[t.first[d]] + 0.0;
    int *order = reinterpret_cast<int *>(R_alloc(count ? count : 1, sizeof(int)));
    int *rank = reinterpret_cast<int *>(R_alloc(count ? count : 1, sizeof(int)));
    sort_distinct(value, order, rank, count);
    SEXP sorted = PROTECT(Rf_allocVector(type, count));
    for (int r = 0; r < count; r++) {
        rank[order[r]] = r + 1;
        if (type == INTSXP)
            INTEGER(sorted)[r] = int(value[order[r]]);
        else
            REAL(sorted)[r] = value[order[r]];
    }
    for (R_xlen_t start = 0; start < length; start += OBJECTS_PER_POLL) {
        const R_xlen_t end = std::min(length, start + OBJECTS_PER_POLL);
        for (R_xlen_t k = start; k < end; k++)
            if (code[k] != NA_INTEGER)
                code[k] = rank[code[k] - 1];
        if (end < length)
            poll_interrupt();
    }
    SEXP result = PROTECT(Rf_allocVector(VECSXP, 2));
    SET_VECTOR_ELT(result, 0, codes);
    SET_VECTOR_ELT(result, 1, sorted);
    UNPROTECT(3);
    return result;
}
