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
    }
    return 0;
}

namespace {

// ---------------------------------------------------------------------------
// Counts as doubles.  Every loop below multiplies a growing value by factors of the form
// x + s or x - s (x a whole double, s small), so it stops as soon as the
// value passes 2^1025, beyond the largest double; no product then needs
// more than kWideDigits 32-bit digits.

constexpr int kWideDigits = 66;
constexpr int kWideStop = 1026; // bits: the value is then past every double

struct Wide {
    uint32_t d[kWideDigits]; // little endian
    int used;                // digits in use; d[used ..] are zero
};

int wide_bits(const Wide &a) {
    if (a.used == 0)
        return 0;
    int bits = 32 * (a.used - 1);
    for (uint32_t top = a.d[a.used - 1]; top; top >>= 1)
        bits++;
    return bits;
}

void wide_trim(Wide &a) {
    while (a.used > 0 && a.d[a.used - 1] == 0)
        a.used--;
}

// A whole double below 2^1024, exactly.
Wide wide_of(double x) {
    Wide a{};
    int exponent;
    const double fraction = std::frexp(x, &exponent); // x = fraction * 2^exponent
    uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
    int shift = exponent - 53;
    if (shift < 0) { // x < 2^53: the mantissa holds it with spare low zeros
        mantissa >>= -shift;
        shift = 0;
    }
    const int digit = shift / 32, bit = shift % 32;
    const uint64_t low = mantissa << bit, high = bit ? mantissa >> (64 - bit) : 0;
    a.d[digit] = static_cast<uint32_t>(low);
    a.d[digit + 1] = static_cast<uint32_t>(low >> 32);
    a.d[digit + 2] = static_cast<uint32_t>(high);
    a.used = digit + 3;
    wide_trim(a);
    return a;
}

Wide wide_plus(Wide a, uint32_t s) {
    uint64_t carry = s;
    for (int i = 0; carry; i++) {
        carry += a.d[i];
        a.d[i] = static_cast<uint32_t>(carry);
        carry >>= 32;
        a.used = std::max(a.used, i + 1);
    }
    return a;
}

// a - s for a >= s.
Wide wide_minus(Wide a, uint32_t s) {
    uint64_t borrow = s;
    for (int i = 0; borrow; i++) {
        const uint64_t digit = a.d[i];
        a.d[i] = static_cast<uint32_t>(digit - borrow);
        borrow = digit < borrow ? 1 : 0;
    }
    wide_trim(a);
    return a;
}

// a * b; the caller keeps both below 2^kWideStop.
Wide wide_times(const Wide &a, const Wide &b) {
    Wide p{};
    for (int i = 0; i < a.used; i++) {
        uint64_t carry = 0;
        for (int j = 0; j < b.used; j++) {
            carry += static_cast<uint64_t>(a.d[i]) * b.d[j] + p.d[i + j];
            p.d[i + j] = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
        p.d[i + b.used] = static_cast<uint32_t>(carry);
    }
    p.used = a.used + b.used;
    wide_trim(p);
    return p;
}

// a / s for an s that divides a.
Wide wide_over(Wide a, uint32_t s) {
    uint64_t rest = 0;
    for (int i = a.used - 1; i >= 0; i--) {
        rest = (rest << 32) | a.d[i];
        a.d[i] = static_cast<uint32_t>(rest / s);
        rest %= s;
    }
    wide_trim(a);
    return a;
}

// The nearest double, ties to even: the top 64 bits with every lower bit
// folded into the last of them round exactly as the whole number does.
double wide_double(const Wide &a) {
    const int bits = wide_bits(a);
    if (bits >= kWideStop)
        return R_PosInf;
    uint64_t top = 0;
    bool sticky = false;
    for (int i = bits - 1, taken = 0; i >= 0; i--, taken++) {
        const bool bit = (a.d[i / 32] >> (i % 32)) & 1u;
        if (taken < 64)
            top = (top << 1) | bit;
        else
            sticky = sticky || bit;
    }
    if (sticky)
        top |= 1;
    return std::ldexp(static_cast<double>(top), std::max(bits - 64, 0));
}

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
    }
    return 0;
}
