// Exact counts of the enumeration's listings, see counts.h.
//
// In 64 bits for listings of items that are ints (n below 2^31, so n + k
// stays below 2^33), capped at kCountCap.  As doubles by exact integer
// arithmetic in wide integers, rounded once at the end.

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "counts.h"
#include "wide.h"

using std::uint32_t;
using std::uint64_t;

// n choose j, exact when it is at most `cap`, otherwise cap + 1.
uint64_t choose_capped(uint64_t n, uint64_t j, uint64_t cap) {
    if (j > n)
        return 0;
    j = std::min(j, n - j);
    uint64_t c = 1; // C(n - j + t, t) after step t, at least 2^t
    for (uint64_t t = 1; t <= j; t++) {
        // c * f / t is exact; split as below it never forms c * f, and with
        // t < 63 (c passes the cap by then) r * f stays far from 2^64.
        const uint64_t f = n - j + t, q = c / t, r = c % t;
        if (q > cap / f)
            return cap + 1;
        c = q * f + r * f / t;
        if (c > cap)
            return cap + 1;
    }
    return c;
}

namespace {

// factor(0) * factor(1) * ... * factor(terms - 1), capped like choose_capped;
// every factor is at least 1, and all but the last at least 2.
template <class Factor>
uint64_t product_capped(uint64_t terms, Factor factor) {
    uint64_t c = 1;
    for (uint64_t i = 0; i < terms; i++) {
        const uint64_t f = factor(i);
        if (c > kCountCap / f)
            return kCountCap + 1;
        c *= f;
    }
    return c;
}

} // namespace

uint64_t listing_count(Family family, uint64_t n, uint64_t k) {
    switch (family) {
    case Family::subsets:
        return choose_capped(n, k, kCountCap);
    case Family::multisets: // the k-subsets of n + k - 1 items
        return k == 0 ? 1 : n == 0 ? 0 : choose_capped(n + k - 1, k, kCountCap);
    case Family::sequences:
        return k == 0 || n == 1 ? 1 : n == 0 ? 0 : product_capped(k, [n](uint64_t) { return n; });
    case Family::distinct:
        return k > n ? 0 : product_capped(k, [n](uint64_t i) { return n - i; });
    case Family::submultisets:
    case Family::multiset_sequences:
        break; // counted from their frequencies, see multiset.h
    }
    return 0;
}

namespace {

// ---------------------------------------------------------------------------
// Counts as doubles.  Every loop below multiplies a growing value by factors
// of the form x + s or x - s (x a whole double, s small), so it stops as soon
// as the value passes 2^kWideStop, beyond the largest double (wide.h).

// value * factor(1) / 1 * factor(2) / 2 ... up to `terms`, each quotient a
// binomial C(m + t, t) that never decreases.
template <class Factor>
double binomial_double(double terms, Factor factor) {
    Wide value = wide_of(1);
    for (uint32_t t = 1; t <= terms && wide_bits(value) < kWideStop; t++)
        value = wide_over(wide_times(value, factor(t)), t);
    return wide_double(value);
}

// factor(0) * factor(1) * ... up to `terms`, every factor at least 1.
template <class Factor>
double product_double(double terms, Factor factor) {
    Wide value = wide_of(1);
    for (uint32_t i = 0; i < terms && wide_bits(value) < kWideStop; i++)
        value = wide_times(value, factor(i));
    return wide_double(value);
}

// C(n, k) from its shorter side j: the product of (n - j + t) / t.  When k
// is the longer side, n - k is exact (k >= n / 2) and n - j + t = k + t.
// Past about a thousand on both sides it is far beyond every double.
double choose_double(double n, double k) {
    if (k > n)
        return 0;
    if (k <= n - k) {
        if (k > kWideStop)
            return R_PosInf;
        const Wide whole = wide_of(n);
        const uint32_t j = static_cast<uint32_t>(k);
        return binomial_double(k, [&](uint32_t t) { return wide_minus(whole, j - t); });
    }
    if (n - k > kWideStop)
        return R_PosInf;
    const Wide longer = wide_of(k);
    return binomial_double(n - k, [&](uint32_t t) { return wide_plus(longer, t); });
}

// C(n + k - 1, k), the k-multisets of n items: the shorter side is k or n - 1.
double multichoose_double(double n, double k) {
    if (k == 0)
        return 1;
    if (n == 0)
        return 0;
    if (k <= n - 1) {
        if (k > kWideStop)
            return R_PosInf;
        const Wide whole = wide_of(n); // n - 1 + t
        return binomial_double(k, [&](uint32_t t) { return wide_plus(whole, t - 1); });
    }
    if (n - 1 > kWideStop)
        return R_PosInf;
    const Wide longer = wide_of(k);
    return binomial_double(n - 1, [&](uint32_t t) { return wide_plus(longer, t); });
}

// n^k, with 0^0 = 1.
double power_double(double n, double k) {
    if (k == 0 || n == 1)
        return 1;
    if (n == 0)
        return 0;
    const Wide base = wide_of(n);
    return product_double(k, [&](uint32_t) { return base; });
}

// n (n - 1) ... (n - k + 1), none when k > n.
double falling_double(double n, double k) {
    if (k > n)
        return 0;
    const Wide whole = wide_of(n);
    return product_double(k, [&](uint32_t i) { return wide_minus(whole, i); });
}


} // namespace

double count_as_double(Family family, double n, double k) {
    switch (family) {
    case Family::subsets: return choose_double(n, k);
    case Family::multisets: return multichoose_double(n, k);
    case Family::sequences: return power_double(n, k);
    case Family::distinct: return falling_double(n, k);
    case Family::submultisets:
    case Family::multiset_sequences: break; // see multiset.h
    }
    return 0;
}
