// Counts of partitions and compositions of any size (partition_counts.cpp):
// the same recurrences run once in long double, for the count as a double
// and the size of its largest term, and then, for the exact count, in
// integers of as many 64-bit words as that size needs.
#ifndef QUORVEL_PARTITION_COUNTS_H
#define QUORVEL_PARTITION_COUNTS_H

#include <cstddef>

// What to count: partitions of n into k parts (at most k with `zeros`,
// any number when k is n and zeros is set) with parts from `part` (the
// allowed positive values, ascending; null for every one) and the non-zero
// parts distinct or not; or compositions of n into k parts from `part`
// (which then holds 0 for weak compositions).
struct FamilyToCount {
    bool compositions;
    int n, k;
    bool zeros, distinct;
    int parts;
    const int *part;
};

// Words of scratch the counts take; past kMaxCountWords they are refused.
constexpr std::size_t kMaxCountWords = std::size_t(1) << 25;
std::size_t count_words(const FamilyToCount &f, std::size_t words_per_value);

// The count as a long double (infinite past its range), and the bits of
// the largest value the recurrence meets.  `scratch` holds
// count_words(f, 1) long doubles.  Polls for Ctrl-C.
long double family_count_estimate(const FamilyToCount &f, void *scratch, int *bits);

// The exact count in `words` 64-bit words (little endian) into `value`;
// `scratch` holds count_words(f, words) words.  Polls for Ctrl-C.
void family_count_exact(const FamilyToCount &f, std::size_t words, unsigned long long *scratch,
                        unsigned long long *value);

// The decimal digits of a `words`-word value, most significant first, into
// `text` (20 * words + 2 chars); the value is destroyed.
void words_decimal(unsigned long long *value, std::size_t words, char *text);

#endif
