// Wide unsigned integers for exact counts that are rounded to a double once,
// at the end (counts.cpp, multiset_counts.cpp).  Values stay below
// 2^kWideStop, past the largest double: whoever makes them stops or clamps
// there, so no product of two of them needs more than kWideDigits digits.
#ifndef QUORVEL_WIDE_H
#define QUORVEL_WIDE_H

#include <cstdint>

constexpr int kWideDigits = 66;
constexpr int kWideStop = 1026; // bits: the value is then past every double

struct Wide {
    std::uint32_t d[kWideDigits]; // little endian
    int used;                     // digits in use; d[used ..] are zero
};

int wide_bits(const Wide &a);

// A whole double below 2^1024, exactly.
Wide wide_of(double x);
// Any 64-bit count, exactly.
Wide wide_of_count(std::uint64_t x);

Wide wide_plus(Wide a, std::uint32_t s);
// a - s for a >= s.
Wide wide_minus(Wide a, std::uint32_t s);
// a + b and a - b (for a >= b), both below 2^kWideStop.
Wide wide_add(const Wide &a, const Wide &b);
Wide wide_sub(const Wide &a, const Wide &b);
// a * b; the caller keeps both below 2^kWideStop.
Wide wide_times(const Wide &a, const Wide &b);
// a / s for an s that divides a.
Wide wide_over(Wide a, std::uint32_t s);
// a / s rounded down, in place; returns the remainder.  s > 0.
std::uint32_t wide_divide(Wide &a, std::uint32_t s);

// The nearest double, ties to even; infinite from 2^kWideStop on.
double wide_double(const Wide &a);

// The decimal digits of a, most significant first ("0" for zero), ended
// by a NUL: text holds kWideDecimals + 1 chars, enough for any Wide.
constexpr int kWideDecimals = 640; // 2^(32 * kWideDigits) has 636 digits
void wide_decimal(Wide a, char *text);

#endif
