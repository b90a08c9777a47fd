// See radix_sort.h.
#include "radix_sort.h"

#include <algorithm>
#include <cstring>

namespace {

// Eight passes of a byte: 256 buckets' lines fit in the first-level cache,
// where 2048 (11 bits) would not, and the scatter would miss it.
const int DIGIT_BITS = 8, DIGITS = 8, BUCKETS = 1 << DIGIT_BITS;

// The double's bits turned so that unsigned order is numeric order:
// negative numbers have every bit flipped, others only the sign bit.
// Without a branch, which random signs would mispredict half the time.
std::uint64_t key_of(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const std::uint64_t negative = 0 - (bits >> 63);
    return bits ^ (negative | (std::uint64_t(1) << 63));
}

int digit(std::uint64_t key, int d) { return int(key >> (d * DIGIT_BITS)) & (BUCKETS - 1); }

double value_of(double x) { return x; }
double value_of(const weighted_value &x) { return x.value; }

// The passes skip the two lowest bytes: the array comes out ordered by the
// keys' top 48 bits, and runs that share those, rare on measured values,
// are finished by their whole keys, by insertion when short.  Six passes
// and a look at each neighbour instead of eight passes.
const int LOW_DIGITS = 2;
const std::size_t SHORT_RUN = 32;

template <class T> bool key_less(const T &a, const T &b) {
    return key_of(value_of(a)) < key_of(value_of(b));
}

template <class T> void finish_runs(T *x, std::size_t n) {
    const int low_bits = LOW_DIGITS * DIGIT_BITS;
    for (std::size_t start = 0; start < n;) {
        const std::uint64_t top = key_of(value_of(x[start])) >> low_bits;
        std::size_t end = start + 1;
        while (end < n && key_of(value_of(x[end])) >> low_bits == top)
            end++;
        if (end - start > SHORT_RUN) {
            std::sort(x + start, x + end, key_less<T>);
        } else {
            for (std::size_t k = start + 1; k < end; k++) {
                const T v = x[k];
                std::size_t q = k;
                for (; q > start && key_less(v, x[q - 1]); q--)
                    x[q] = x[q - 1];
                x[q] = v;
            }
        }
        start = end;
    }
}

template <class T> void radix_sort(T *x, T *spare, std::size_t n, stop_check stop) {
    static_assert(DIGIT_BITS * DIGITS == 64 && DIGITS == 8, "the digits cover the key");
    // The histograms of the digits sorted on, in one pass, on the stack.
    std::size_t count[DIGITS][BUCKETS];
    std::memset(count, 0, sizeof count);
    for (std::size_t k = 0; k < n; k++) {
        const std::uint64_t key = key_of(value_of(x[k]));
        count[2][digit(key, 2)]++;
        count[3][digit(key, 3)]++;
        count[4][digit(key, 4)]++;
        count[5][digit(key, 5)]++;
        count[6][digit(key, 6)]++;
        count[7][digit(key, 7)]++;
    }
    T *from = x, *to = spare;
    for (int d = LOW_DIGITS; d < DIGITS; d++) {
        std::size_t *c = count[d];
        if (n == 0 || c[digit(key_of(value_of(from[0])), d)] == n)
            continue; // every key shares this digit
        std::size_t place = 0;
        for (int b = 0; b < BUCKETS; b++) {
            const std::size_t here = c[b];
            c[b] = place;
            place += here;
        }
        for (std::size_t k = 0; k < n; k++)
            to[c[digit(key_of(value_of(from[k])), d)]++] = from[k];
        T *swap = from;
        from = to;
        to = swap;
        if (stop.stop)
            stop.stop(stop.data);
    }
    if (from != x)
        std::memcpy(x, from, n * sizeof(T));
    finish_runs(x, n);
}

} // namespace

void radix_sort_values(double *x, double *spare, std::size_t n, stop_check stop) {
    radix_sort(x, spare, n, stop);
}

void radix_sort_weighted(weighted_value *x, weighted_value *spare, std::size_t n,
                         stop_check stop) {
    radix_sort(x, spare, n, stop);
}
