// Wide unsigned integers, see wide.h.

#include <algorithm>
#include <cmath>
#include <cstdint>

#define R_NO_REMAP
#include <R.h>

#include "wide.h"

using std::uint32_t;
using std::uint64_t;

namespace {

// Keeps the form the other routines count on: the top digit in use is non-zero, and zero has used
// = 0. wide_bits looks only at the top digit, so an untrimmed result would give a wrong length.
void wide_trim(Wide &a) {
    while (a.used > 0 && a.d[a.used - 1] == 0)
        a.used--;
}

} // namespace

int wide_bits(const Wide &a) {
    // Zero has no top digit to read.
    if (a.used == 0)
        return 0;
    int bits = 32 * (a.used - 1);
    for (uint32_t top = a.d[a.used - 1]; top; top >>= 1)
        bits++;
    return bits;
}

// Takes a finite x, not negative; below 2^53 any fraction is dropped. For 5, frexp gives 0.625 and
// exponent 3, the mantissa is 5 * 2^50 and shift is -50, which brings it back to 5.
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
    // A shift by 64 is undefined, hence the test of bit. 53 bits moved up by at most 31 span three
    // digits at most.
    const uint64_t low = mantissa << bit, high = bit ? mantissa >> (64 - bit) : 0;
    a.d[digit] = static_cast<uint32_t>(low);
    a.d[digit + 1] = static_cast<uint32_t>(low >> 32);
    a.d[digit + 2] = static_cast<uint32_t>(high);
    a.used = digit + 3;
    wide_trim(a);
    return a;
}

Wide wide_of_count(uint64_t x) {
    Wide a{};
    a.d[0] = static_cast<uint32_t>(x);
    a.d[1] = static_cast<uint32_t>(x >> 32);
    a.used = 2;
    wide_trim(a);
    return a;
}

// The carry may run past a.used, so digits above it must be zero and the sum must fit in d: 2^32 -
// 1 plus 1 becomes digits 0, 1.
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

// Needs a >= s, or the borrow would never be settled and the loop would leave the array.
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

Wide wide_add(const Wide &a, const Wide &b) {
    Wide s{};
    const int used = a.used > b.used ? a.used : b.used;
    uint64_t carry = 0;
    for (int i = 0; i < used; i++) {
        carry += static_cast<uint64_t>(a.d[i]) + b.d[i];
        s.d[i] = static_cast<uint32_t>(carry);
        carry >>= 32;
    }
    // Written even when the carry is 0, so d needs a place above the longer operand.
    s.d[used] = static_cast<uint32_t>(carry);
    s.used = used + 1;
    wide_trim(s);
    return s;
}

// Needs a >= b; a borrow left at the end is dropped.
Wide wide_sub(const Wide &a, const Wide &b) {
    Wide s{};
    uint64_t borrow = 0;
    for (int i = 0; i < a.used; i++) {
        // 64 bits wide, since a full digit plus the borrow reaches 2^32.
        const uint64_t take = static_cast<uint64_t>(b.d[i]) + borrow;
        s.d[i] = static_cast<uint32_t>(a.d[i] - take);
        borrow = a.d[i] < take ? 1 : 0;
    }
    s.used = a.used;
    wide_trim(s);
    return s;
}

Wide wide_times(const Wide &a, const Wide &b) {
    Wide p{};
    for (int i = 0; i < a.used; i++) {
        uint64_t carry = 0;
        for (int j = 0; j < b.used; j++) {
            // Cannot overflow: (2^32 - 1)^2 + 2 * (2^32 - 1) is exactly 2^64 - 1.
            carry += static_cast<uint64_t>(a.d[i]) * b.d[j] + p.d[i + j];
            p.d[i + j] = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
        // Earlier rows stopped one place lower, so this stores rather than adds.
        p.d[i + b.used] = static_cast<uint32_t>(carry);
    }
    p.used = a.used + b.used;
    wide_trim(p);
    return p;
}

Wide wide_over(Wide a, uint32_t s) {
    wide_divide(a, s);
    return a;
}

// Long division from the top digit, leaving the quotient in a and returning the remainder; s must
// not be 0. As rest < s before each step, each quotient digit fits 32 bits.
uint32_t wide_divide(Wide &a, uint32_t s) {
    uint64_t rest = 0;
    for (int i = a.used - 1; i >= 0; i--) {
        rest = (rest << 32) | a.d[i];
        a.d[i] = static_cast<uint32_t>(rest / s);
        rest %= s;
    }
    wide_trim(a);
    return static_cast<uint32_t>(rest);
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
    // For 2^64 + 2^11 + 1 the top 64 bits alone look like a tie and would round down to even; the
    // lost 1 sends it up.
    if (sticky)
        top |= 1;
    return std::ldexp(static_cast<double>(top), std::max(bits - 64, 0));
}

// Nine decimal digits at a time, the least significant first, by division
// by 10^9; then written out from the most significant group, whose leading
// zeros are dropped.
void wide_decimal(Wide a, char *text) {
    constexpr uint32_t kGroup = 1000000000u;
    uint32_t groups[kWideDecimals / 9 + 1];
    int used = 0;
    // Runs once even for zero, which so prints as "0".
    do
        groups[used++] = wide_divide(a, kGroup);
    while (a.used > 0);
    char *at = text;
    for (int g = used - 1; g >= 0; g--) {
        // Lower groups keep their zeros: 1000000005 splits into 5 and 1, written "1" then
        // "000000005".
        const int width = g == used - 1 ? 1 : 9;
        char digits[9];
        int count = 0;
        uint32_t v = groups[g];
        do {
            digits[count++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0 || count < width);
        while (count > 0)
            *at++ = digits[--count];
    }
    *at = '\0';
}
