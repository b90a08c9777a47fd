// Radix sort of the keys of tie-randomised ordering with their original
// positions, for sort.cpp.
//
// Most significant digit first: the first pass takes the keys from x
// straight into their buckets of the highest digit in which they differ,
// then each bucket is sorted on its own against a spare buffer the size of
// the largest bucket, digit by digit, down to small ranges that an insertion
// sort finishes.  Buckets soon fit the cache, so every element crosses main
// memory about twice whatever the number of digits, and the spare is small
// unless the keys are lopsided.  Every pass is stable: equal keys stay in
// order of position.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "sort_internal.h"

namespace tiesort_internal {

// Digits of 11 bits: 2048 counters stay in the first-level cache.
static const int DIGIT_BITS = 11;
static const int BUCKETS = 1 << DIGIT_BITS;

static const std::size_t INSERTION_MAX = 32;

// Keys and positions of a range.
struct Arrays {
    Key *keys;
    Pos *pos;
};

static Arrays at(Arrays a, std::size_t offset) { return Arrays{a.keys + offset, a.pos + offset}; }

static void copy_range(Arrays from, Arrays to, std::size_t n) {
    std::memcpy(to.keys, from.keys, n * sizeof(Key));
    std::memcpy(to.pos, from.pos, n * sizeof(Pos));
}

static void insertion_sort(Arrays a, std::size_t n) {
    for (std::size_t i = 1; i < n; i++) {
        const Key k = a.keys[i];
        const Pos p = a.pos[i];
        std::size_t j = i;
        for (; j > 0 && a.keys[j - 1] > k; j--) {
            a.keys[j] = a.keys[j - 1];
            a.pos[j] = a.pos[j - 1];
        }
        a.keys[j] = k;
        a.pos[j] = p;
    }
}

// Start of every bucket from its count.
static void starts_of(const std::uint32_t *counts, int buckets, std::uint32_t *next) {
    std::uint32_t sum = 0;
    for (int b = 0; b < buckets; b++) {
        next[b] = sum;
        sum += counts[b];
    }
}

// One stable counting pass of n elements from `from` into `to`, on the digit
// of `bits` bits at `shift`, whose histogram is `counts`.
static void scatter(Arrays from, Arrays to, std::size_t n, int shift, int bits,
                    const std::uint32_t *counts, Poll *poll) {
    std::uint32_t next[BUCKETS];
    starts_of(counts, 1 << bits, next);
    const Key mask = (Key(1) << bits) - 1;
    in_chunks(static_cast<int>(n), poll, [&](int start, int end) {
        for (int i = start; i < end; i++) {
            const std::uint32_t dst = next[(from.keys[i] >> shift) & mask]++;
            to.keys[dst] = from.keys[i];
            to.pos[dst] = from.pos[i];
        }
    });
}

// Sorts n elements of `in` by the key bits below `top` (those above are the
// same throughout), using `other` as the second buffer; the result goes to
// `other` when `to_other`, else stays in `in`.
static void sort_range(Arrays in, Arrays other, std::size_t n, int top, bool to_other,
                       Poll *poll) {
    if (n <= INSERTION_MAX || top == 0) {
        insertion_sort(in, n);
        if (to_other)
            copy_range(in, other, n);
        poll_now_and_then(poll, n);
        return;
    }
    // Fewer elements than buckets take a digit with about one bucket per
    // element, whose counters cost less to clear and sum.
    int bits = DIGIT_BITS;
    while (bits > 1 && (std::size_t(1) << bits) > n)
        bits--;
    bits = std::min(top, bits);
    const int shift = top - bits, buckets = 1 << bits;
    const Key mask = Key(buckets - 1);
    std::uint32_t counts[BUCKETS] = {0};
    for (std::size_t i = 0; i < n; i++)
        counts[(in.keys[i] >> shift) & mask]++;
    // A digit that every key shares would only copy them.
    if (counts[(in.keys[0] >> shift) & mask] == n) {
        sort_range(in, other, n, shift, to_other, poll);
        return;
    }
    scatter(in, other, n, shift, bits, counts, poll);
    // The buckets now lie in `other`, with `in` as their second buffer.
    std::size_t offset = 0;
    for (int b = 0; b < buckets; offset += counts[b], b++)
        if (counts[b] > 0)
            sort_range(at(other, offset), at(in, offset), counts[b], shift, !to_other, poll);
}

// The key of an input value: a double's own, an int's that of the same
// number, with R's NA (INT_MIN) among the NaNs.
static inline Key input_key(double v) { return key_of(v); }
static inline Key input_key(int v) {
    return v == std::numeric_limits<int>::min() ? NAN_KEY : key_of(static_cast<double>(v));
}

// Sorts the keys of x with their positions into the scratch.
template <class T> static Outcome radix_sort_of(const T *x, int n, Scratch *s, Poll *poll) {
    Key any = 0, all = ~Key(0);
    in_chunks(n, poll, [&](int start, int end) {
        for (int i = start; i < end; i++) {
            const Key key = input_key(x[i]);
            any |= key;
            all &= key;
        }
    });
    int top = 0; // one above the highest bit in which keys differ
    for (Key varying = any ^ all; varying; varying >>= 1)
        top++;

    const int shift = top > DIGIT_BITS ? top - DIGIT_BITS : 0, bits = top - shift;
    const Key mask = (Key(1) << bits) - 1;
    std::uint32_t counts[BUCKETS] = {0};
    in_chunks(n, poll, [&](int start, int end) {
        for (int i = start; i < end; i++)
            counts[(input_key(x[i]) >> shift) & mask]++;
    });
    const std::uint32_t largest = *std::max_element(counts, counts + (1 << bits));
    void *spare_block = std::malloc(largest * (sizeof(Key) + sizeof(Pos)));
    if (!spare_block)
        return LEFT_TO_HOST;
    poll->extra = spare_block;
    const Arrays sorted = {s->keys, s->pos};
    const Arrays spare = {static_cast<Key *>(spare_block),
                          reinterpret_cast<Pos *>(static_cast<Key *>(spare_block) + largest)};

    std::uint32_t next[BUCKETS];
    starts_of(counts, 1 << bits, next);
    in_chunks(n, poll, [&](int start, int end) {
        for (int i = start; i < end; i++) {
            const Key key = input_key(x[i]);
            const std::uint32_t dst = next[(key >> shift) & mask]++;
            sorted.keys[dst] = key;
            sorted.pos[dst] = static_cast<Pos>(i);
        }
    });
    std::size_t offset = 0;
    for (int b = 0; b < (1 << bits); offset += counts[b], b++)
        sort_range(at(sorted, offset), spare, counts[b], shift, false, poll);
    std::free(spare_block);
    poll->extra = nullptr;
    return SORTED;
}

Outcome radix_sort(const double *x, int n, Scratch *s, Poll *poll) {
    return radix_sort_of(x, n, s, poll);
}

Outcome radix_sort(const int *x, int n, Scratch *s, Poll *poll) {
    return radix_sort_of(x, n, s, poll);
}

} // namespace tiesort_internal
