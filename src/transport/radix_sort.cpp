// See radix_sort.h.
#include "radix_sort.h"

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

template <class T> void radix_sort(T *x, T *spare, std::size_t n) {
    static_assert(DIGIT_BITS * DIGITS == 64 && DIGITS == 8, "the digits cover the key");
    // Every digit's histogram in one pass, on the stack: 16 KB.
    std::size_t count[DIGITS][BUCKETS];
    std::memset(count, 0, sizeof count);
    for (std::size_t k = 0; k < n; k++) {
        const std::uint64_t key = key_of(value_of(x[k]));
        count[0][digit(key, 0)]++;
        count[1][digit(key, 1)]++;
        count[2][digit(key, 2)]++;
        count[3][digit(key, 3)]++;
        count[4][digit(key, 4)]++;
        count[5][digit(key, 5)]++;
        count[6][digit(key, 6)]++;
        count[7][digit(key, 7)]++;
    }
    T *from = x, *to = spare;
    for (int d = 0; d < DIGITS; d++) {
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
    }
    if (from != x)
        std::memcpy(x, from, n * sizeof(T));
}

} // namespace

void radix_sort_values(double *x, double *spare, std::size_t n) { radix_sort(x, spare, n); }

void radix_sort_weighted(weighted_value *x, weighted_value *spare, std::size_t n) {
    radix_sort(x, spare, n);
}
