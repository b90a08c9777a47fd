// Partitions of n in lexicographic order (partitions.h).  The successor
// raises the last part that can grow by one and gives the parts after it
// their least values, the last taking what is left; positions count the
// columns that complete a prefix, each a number of partitions into at most
// m parts once the least values are taken off.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "counts.h"
#include "partitions.h"

using std::uint64_t;

namespace {

uint64_t plus_capped(uint64_t a, uint64_t b) {
    const uint64_t sum = a + b;
    return sum > kCountCap ? kCountCap + 1 : sum;
}

uint64_t at_most(const PartitionTable &t, long long m, long long r) {
    if (r < 0)
        return 0;
    return t.at_most[static_cast<std::size_t>(m) * (static_cast<std::size_t>(t.n) + 1) +
                     static_cast<std::size_t>(r)];
}

// m parts from `least` up (rising by one at least when distinct) summing
// to r: with the least values taken off, partitions into at most m parts.
uint64_t count_from(const PartitionTable &t, long long m, long long r, long long least,
                    bool distinct) {
    if (m == 0)
        return r == 0;
    const long long rest = r - m * least - (distinct ? m * (m - 1) / 2 : 0);
    return at_most(t, m, rest);
}

// The least value a part may take after `prev` (-1: the first part), and
// whether it is a zero that other zeros may follow (distinct parts).
int lowest(const PartitionShape &s, int prev) {
    if (!s.distinct)
        return std::max(prev, s.zeros ? 0 : 1);
    if (prev > 0)
        return prev + 1;
    return s.zeros ? 0 : 1;
}

// The columns that fill m parts after `prev` with what is left, r.
uint64_t completions(const PartitionShape &s, const PartitionTable &t, int m, long long r,
                     int prev) {
    if (r < 0)
        return 0;
    const int least = lowest(s, prev);
    if (!s.distinct)
        return count_from(t, m, r, least, false);
    if (least > 0)
        return count_from(t, m, r, least, true);
    uint64_t sum = 0; // distinct parts after any number of zeros
    for (int parts = m; parts >= 0; parts--)
        sum = plus_capped(sum, count_from(t, parts, r, 1, true));
    return sum;
}

// Rows j .. k-1 := the least column of parts after `prev` summing to r;
// false when there is none.
bool fill_least(const PartitionShape &s, int *a, int j, int prev, long long r) {
    const int k = s.k;
    if (j >= k)
        return r == 0;
    const int least = lowest(s, prev);
    if (s.distinct && least == 0) { // zeros, then what is left
        if (r < 0)
            return false;
        for (int i = j; i < k - 1; i++)
            a[i] = 0;
        a[k - 1] = static_cast<int>(r);
        return true;
    }
    const int step = s.distinct ? 1 : 0;
    long long left = r;
    for (int i = j; i < k - 1; i++) {
        a[i] = least + step * (i - j);
        left -= a[i];
    }
    const long long floor = k - 1 > j ? a[k - 2] + step : least;
    if (left < floor)
        return false;
    a[k - 1] = static_cast<int>(left);
    return true;
}

} // namespace

std::size_t partition_table_cells(const PartitionShape &shape) {
    return (static_cast<std::size_t>(shape.k) + 1) * (static_cast<std::size_t>(shape.n) + 1);
}

void fill_partition_table(const PartitionShape &shape, uint64_t *cells) {
    const std::size_t width = static_cast<std::size_t>(shape.n) + 1;
    for (std::size_t r = 0; r < width; r++)
        cells[r] = r == 0;
    for (int m = 1; m <= shape.k; m++) {
        uint64_t *row = cells + static_cast<std::size_t>(m) * width;
        const uint64_t *above = row - width;
        for (std::size_t r = 0; r < width; r++)
            row[r] = plus_capped(above[r], r >= static_cast<std::size_t>(m) ? row[r - m] : 0);
    }
}

uint64_t partition_count(const PartitionShape &shape, const PartitionTable &t) {
    return completions(shape, t, shape.k, shape.n, -1);
}

bool partition_first(const PartitionShape &shape, int *a) {
    return shape.k > 0 && fill_least(shape, a, 0, -1, shape.n);
}

bool partition_next(const PartitionShape &shape, int *a) {
    const int k = shape.k;
    long long tail = a[k - 1];
    for (int i = k - 2; i >= 0; i--) {
        tail += a[i];
        const int raised = a[i] + 1;
        const long long m = k - 1 - i, left = tail - raised;
        const long long least = shape.distinct ? m * raised + m * (m + 1) / 2 : m * raised;
        if (left >= least) {
            a[i] = raised;
            return fill_least(shape, a, i + 1, raised, left);
        }
    }
    return false;
}

void partition_unrank(const PartitionShape &shape, const PartitionTable &t, uint64_t rank,
                      int *a) {
    long long r = shape.n;
    int prev = -1;
    for (int j = 0; j < shape.k; j++) {
        const int m = shape.k - 1 - j;
        int x = lowest(shape, prev);
        for (;; x++) {
            const uint64_t c = completions(shape, t, m, r - x, x);
            if (rank < c)
                break;
            rank -= c;
        }
        a[j] = x;
        r -= x;
        prev = x;
    }
}

bool partition_rank(const PartitionShape &shape, const PartitionTable &t, const int *a,
                    uint64_t *rank) {
    long long r = shape.n;
    int prev = -1;
    uint64_t below = 0;
    for (int j = 0; j < shape.k; j++) {
        const int m = shape.k - 1 - j;
        const int least = lowest(shape, prev);
        if (a[j] < least || a[j] > r)
            return false;
        for (int x = least; x < a[j]; x++)
            below += completions(shape, t, m, r - x, x);
        r -= a[j];
        prev = a[j];
    }
    *rank = below;
    return r == 0;
}
