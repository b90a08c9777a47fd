// The recurrences of partition_counts.h, each written once over a kind of
// number: long doubles, or integers of a fixed number of 64-bit words.
//   partitions into exactly t parts:   P[t][s] = P[t][s-t] + P[t-1][s-1]
//   ... into t distinct parts:         E[t][s] = E[t][s-t] + E[t-1][s-t]
//   ... with parts from a set:         a knapsack over the parts, W[j][s]
//   compositions of m parts:           C[m][s] = sum over parts v of C[m-1][s-v]
// Rows are rolled where the recurrence allows, so the scratch is a few rows
// of n + 1 values (the knapsack keeps k + 1 of them).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "../host/interrupt.h"
#include "partition_counts.h"

using std::size_t;
using u64 = unsigned long long;

namespace {

// Each value is a single long double. The running maximum is what family_count_estimate turns into
// the bit count that sizes the exact pass.
struct Floats {
    using T = long double;
    size_t w = 1;
    long double largest = 0;
    void clear(T *c) const { c[0] = 0; }
    void one(T *c) const { c[0] = 1; }
    // Not const, because it records the largest sum. Every cell other than the seeded 0s and 1s
    // comes out of add, so intermediate cells are covered as well as the answer.
    void add(T *d, const T *s) {
        d[0] += s[0];
        largest = std::max(largest, d[0]);
    }
};

// A value is w words, lowest first. The width never grows and a carry out of the top word is
// dropped, so w has to cover the largest value the recurrence meets.
struct Words {
    using T = u64;
    size_t w;
    void clear(T *c) const { std::memset(c, 0, w * sizeof(T)); }
    void one(T *c) const {
        clear(c);
        c[0] = 1;
    }
    void add(T *d, const T *s) const {
        unsigned carry = 0;
        for (size_t i = 0; i < w; i++) {
            const u64 a = d[i], b = s[i];
            const u64 sum = a + b + carry;
            // With a carry in, sum == a also means a wrap: a = 5, b = 2^64 - 1 and carry 1 give
            // sum 5 and carry 1.
            carry = (sum < a || (carry && sum == a)) ? 1 : 0;
            d[i] = sum;
        }
    }
};

template <class A> typename A::T *cell(A &a, typename A::T *row, long long s) {
    return row + static_cast<size_t>(s) * a.w;
}

template <class A> void clear_row(A &a, typename A::T *row, int n) {
    for (int s = 0; s <= n; s++)
        a.clear(cell(a, row, s));
}

// At step t, prev holds row t-1 and cur is built as row t. For n = 5, k = 2, row 1 is 1 for s = 1
// .. 5, and row 2 ends with P[2][3] + P[1][4] = 1 + 1 = 2, for 4+1 and 3+2.
template <class A> void partitions_any_part(const FamilyToCount &f, A &a, typename A::T *scratch,
                                            typename A::T *total) {
    const int n = f.n;
    typename A::T *prev = scratch, *cur = scratch + (static_cast<size_t>(n) + 1) * a.w;
    clear_row(a, prev, n);
    a.one(cell(a, prev, 0));
    a.clear(total);
    // Row 0 is the empty partition, which counts only for n = 0. With k = 0 the loop below never
    // runs, so it has to be added here.
    if (f.zeros || f.k == 0)
        a.add(total, cell(a, prev, n));
    for (int t = 1; t <= f.k; t++) {
        clear_row(a, cur, n);
        // Sums below t cannot hold t positive parts and stay 0. s must ascend, since cell s - t of
        // this same row has to be finished first.
        for (long long s = t; s <= n; s++) {
            a.add(cell(a, cur, s), cell(a, cur, s - t));
            a.add(cell(a, cur, s), cell(a, prev, f.distinct ? s - t : s - 1));
        }
        if (f.zeros || t == f.k)
            a.add(total, cell(a, cur, n));
        std::swap(prev, cur);
        poll_interrupt();
    }
}

// Row j counts the sums made of j parts from the values seen so far, and every row is kept because
// each part value updates all of them in place.
template <class A> void partitions_of_parts(const FamilyToCount &f, A &a, typename A::T *scratch,
                                            typename A::T *total) {
    const int n = f.n, k = f.k;
    const size_t row = (static_cast<size_t>(n) + 1) * a.w;
    for (int j = 0; j <= k; j++)
        clear_row(a, scratch + j * row, n);
    a.one(scratch);
    for (int p = 0; p < f.parts; p++) {
        const int v = f.part[p];
        for (int step = 0; step < k; step++) {
            // Going down from k, row j-1 has not yet seen v, so v is used at most once; going up,
            // it has, so v can repeat. With v = 2, n = 4, k = 2, only the upward order counts 2+2.
            const int j = f.distinct ? k - step : step + 1;
            for (long long s = v; s <= n; s++)
                a.add(cell(a, scratch + j * row, s), cell(a, scratch + (j - 1) * row, s - v));
        }
        poll_interrupt();
    }
    a.clear(total);
    for (int j = f.zeros ? 0 : k; j <= k; j++)
        a.add(total, cell(a, scratch + j * row, n));
}

// Each step tries every part value for one more position, so order counts: parts 1 and 2 with n =
// 3, k = 2 give 2, for 1+2 and 2+1. The inner loop stops at the first part above s, which relies
// on the parts ascending.
template <class A> void compositions_of_parts(const FamilyToCount &f, A &a,
                                              typename A::T *scratch, typename A::T *total) {
    const int n = f.n;
    typename A::T *prev = scratch, *cur = scratch + (static_cast<size_t>(n) + 1) * a.w;
    clear_row(a, prev, n);
    a.one(cell(a, prev, 0));
    for (int m = 1; m <= f.k; m++) {
        clear_row(a, cur, n);
        for (long long s = 0; s <= n; s++)
            for (int p = 0; p < f.parts && f.part[p] <= s; p++)
                a.add(cell(a, cur, s), cell(a, prev, s - f.part[p]));
        std::swap(prev, cur);
        poll_interrupt();
    }
    // The last swap left the newest row in prev. With k = 0 that is still the seeded row, giving 1
    // for n = 0 and 0 otherwise.
    std::memcpy(total, cell(a, prev, n), a.w * sizeof(typename A::T));
}

template <class A> void count_family(const FamilyToCount &f, A &a, typename A::T *scratch,
                                     typename A::T *total) {
    // Compositions are tested first because they carry a part list too.
    if (f.compositions)
        compositions_of_parts(f, a, scratch, total);
    else if (f.part)
        partitions_of_parts(f, a, scratch, total);
    else
        partitions_any_part(f, a, scratch, total);
}

} // namespace

size_t count_words(const FamilyToCount &f, size_t words_per_value) {
    const size_t row = static_cast<size_t>(f.n) + 1;
    // Must agree with the choice made in count_family: only the knapsack keeps k + 1 rows, the
    // others roll two.
    const size_t rows = !f.compositions && f.part ? static_cast<size_t>(f.k) + 1 : 2;
    return rows * row * words_per_value;
}

long double family_count_estimate(const FamilyToCount &f, void *scratch, int *bits) {
    Floats a;
    long double total = 0;
    count_family(f, a, static_cast<long double *>(scratch), &total);
    // The total is included because a composition count can be copied from a seeded 1 that add
    // never saw. A largest value of 5 gives ilogb 2, so 3 bits.
    const long double largest = std::max(a.largest, total);
    *bits = largest >= 1 ? std::ilogb(largest) + 1 : 1;
    return total;
}

void family_count_exact(const FamilyToCount &f, size_t words, u64 *scratch, u64 *value) {
    Words a{words};
    count_family(f, a, scratch, value);
}

void words_decimal(u64 *value, size_t words, char *text) {
    // Peel off 19 digits at a time, least significant first.
    constexpr u64 kChunk = 10000000000000000000ULL; // 10^19
    // A 64-bit word needs fewer than 20 decimal digits, so filling backwards from here stays
    // inside text.
    char *end = text + 20 * words + 1;
    char *p = end;
    *p = '\0';
    size_t used = words;
    while (used > 0 && value[used - 1] == 0)
        used--;
    // Runs at least once, so that zero still prints a digit.
    do {
        unsigned __int128 rest = 0;
        for (size_t i = used; i-- > 0;) {
            const unsigned __int128 cur = (rest << 64) | value[i];
            // rest is below 10^19, so the quotient fits in one word.
            value[i] = static_cast<u64>(cur / kChunk);
            rest = cur % kChunk;
        }
        while (used > 0 && value[used - 1] == 0)
            used--;
        u64 chunk = static_cast<u64>(rest);
        // While higher words remain, all 19 digits are written, leading zeros included. 10^19 + 5
        // gives the chunk 5, padded to 19 digits, then the chunk 1 as a bare "1".
        for (int d = 0; d < 19 && (used > 0 || chunk > 0 || d == 0); d++) {
            *--p = static_cast<char>('0' + chunk % 10);
            chunk /= 10;
        }
    } while (used > 0);
    // The digits may overlap their destination, hence memmove; the extra char is the terminator.
    std::memmove(text, p, static_cast<size_t>(end - p) + 1);
}
