// Exact counts of the enumeration's listings: in 64 bits, to number their
// columns, and as the nearest double, for count_combinations() and
// count_permutations().
#ifndef QUORVEL_COUNTS_H
#define QUORVEL_COUNTS_H

#include <cstdint>

#include "kernels.h"

// Listings of more columns than this are not numbered; kCountCap + 1
// stands for any count above it.
constexpr std::uint64_t kCountCap = (std::uint64_t(1) << 62) - 1;

// n choose j, exact when it is at most `cap`, otherwise cap + 1.
std::uint64_t choose_capped(std::uint64_t n, std::uint64_t j, std::uint64_t cap);

// The columns of a listing of items that are ints (n below 2^31), exact up
// to kCountCap, else kCountCap + 1.
std::uint64_t listing_count(Family family, std::uint64_t n, std::uint64_t k);

// The columns of a listing of any whole n and k as the nearest double (ties
// to even), infinite past the largest.
double count_as_double(Family family, double n, double k);

#endif
