// Unranking, see unrank.h.

#include <cstdint>

#include "counts.h"
#include "unrank.h"

using std::uint64_t;

// Column `rank` of the k-subsets of 0 .. n-1 in decreasing colexicographic
// order, of which there are `count`.  Its rank in increasing order is
// count - 1 - rank = sum over rows i of C(row i, i + 1), so each row, from
// the last up, is the largest value whose binomial still fits.  Multisets
// of n items are the k-subsets of n + k - 1 items in the same order, with
// `spread` = 1 taking i off row i.
void unrank_colex(uint64_t n, int k, uint64_t count, uint64_t rank, int spread, int base,
                  int *tuple) {
    uint64_t rest = count - 1 - rank, above = n;
    for (int i = k - 1; i >= 0; i--) {
        const uint64_t j = static_cast<uint64_t>(i) + 1;
        uint64_t lo = static_cast<uint64_t>(i), hi = above - 1; // C(i, i + 1) = 0
        while (lo < hi) {
            const uint64_t mid = lo + (hi - lo + 1) / 2;
            if (choose_capped(mid, j, rest) <= rest)
                lo = mid;
            else
                hi = mid - 1;
        }
        rest -= choose_capped(lo, j, rest);
        tuple[i] = static_cast<int>(lo - static_cast<uint64_t>(spread * i)) + base;
        above = lo;
    }
}

// Column `rank` holds the base-n digits of count - 1 - rank, row 0 least
// significant.
void unrank_sequence(uint64_t n, int k, uint64_t count, uint64_t rank, int base, int *tuple) {
    uint64_t value = count - 1 - rank;
    for (int i = 0; i < k; i++) {
        tuple[i] = static_cast<int>(value % n) + base;
        value /= n;
    }
}

// The exchange makes row d's choice a digit in a mixed radix: each choice at
// depth d heads (n-d-1)! / (n-k)! columns whatever the pool holds, so rank is
// the sum of digit[d] times that block size.
void unrank_exchange(uint64_t n, int k, uint64_t rank, int *digit) {
    uint64_t block = 1;
    for (int d = 1; d < k; d++)
        block *= n - static_cast<uint64_t>(d);
    for (int d = 0; d < k; d++) {
        digit[d] = static_cast<int>(rank / block);
        rank %= block;
        if (d + 1 < k)
            block /= n - static_cast<uint64_t>(d) - 1;
    }
}

