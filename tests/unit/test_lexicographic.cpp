// Sequences of distinct items in lexicographic order: the columns that the
// choices name are the lexicographic listing, they rank back to their
// positions, and both kernels (with a pool and without) write them from any
// column on.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "enumeration/counts.h"
#include "enumeration/kernels.h"
#include "host.h"
#include "enumeration/unrank.h"

namespace {

// Column `rank` of the lexicographic listing by unranking, 0-based items.
std::vector<int> unranked(int n, int k, uint64_t rank) {
    std::vector<int> digit(k), column(k), taken(k);
    distinct_digits(n, k, rank, digit.data());
    lexicographic_column(k, digit.data(), 0, column.data(), taken.data());
    return column;
}

// The columns from `rank` on, m of them, by unranking.
std::vector<int> unranked_from(int n, int k, uint64_t rank, uint64_t m) {
    std::vector<int> out;
    for (uint64_t r = rank; r < rank + m; r++) {
        const std::vector<int> column = unranked(n, k, r);
        out.insert(out.end(), column.begin(), column.end());
    }
    return out;
}

std::string where(int n, int k, uint64_t rank, uint64_t m) {
    return "n = " + std::to_string(n) + " k = " + std::to_string(k) + " rank " +
           std::to_string(rank) + " m " + std::to_string(m);
}

} // namespace

class Lexicographic : public HostTest {};

// Unranked columns are distinct sequences of distinct items, each after the
// one before it lexicographically, as many as there are: they are the
// lexicographic listing.  Each ranks back to its position.
TEST_F(Lexicographic, UnrankedColumnsAreTheListingAndRankBack) {
    for (int n = 1; n <= 7; n++)
        for (int k = 1; k <= n; k++) {
            const uint64_t count = listing_count(Family::distinct, n, k);
            std::vector<int> before;
            for (uint64_t r = 0; r < count; r++) {
                const std::vector<int> column = unranked(n, k, r);
                std::vector<int> sorted = column;
                std::sort(sorted.begin(), sorted.end());
                ASSERT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());
                ASSERT_TRUE(sorted.front() >= 0 && sorted.back() < n);
                ASSERT_TRUE(r == 0 || before < column) << where(n, k, r, 1);
                before = column;
                const std::vector<double> values(column.begin(), column.end());
                uint64_t back = count;
                ASSERT_TRUE(rank_lexicographic(n, k, 0, values.data(), &back));
                ASSERT_EQ(back, r) << where(n, k, r, 1);
            }
            ASSERT_EQ(unranked(n, k, 0), [&] {
                std::vector<int> first(k);
                for (int i = 0; i < k; i++)
                    first[i] = i;
                return first;
            }()) << where(n, k, 0, 1);
        }
}

// The pool's kernel and the runs from any column, for any number of
// columns up to the end: the unranked columns, the pool ascending again,
// the runs' choices left at the next column.
TEST_F(Lexicographic, KernelsWriteTheListingFromAnyColumn) {
    for (int n = 1; n <= 7; n++)
        for (int k = 1; k <= n; k++) {
            const uint64_t count = listing_count(Family::distinct, n, k);
            for (uint64_t r = 0; r < count; r++)
                for (uint64_t m : {uint64_t(1), uint64_t(2), uint64_t(n), count - r}) {
                    if (m > count - r)
                        continue;
                    const std::string at = where(n, k, r, m);
                    const std::vector<int> expected = unranked_from(n, k, r, m);
                    std::vector<int> ascending(n), pool(n), prefix(k), start(k);
                    for (int i = 0; i < n; i++)
                        ascending[i] = pool[i] = 3 * i - 4; // any ascending values
                    distinct_digits(n, k, r, start.data());
                    std::vector<int> pooled(m * k + 2, -1);
                    int *end = lexicographic_columns(pool.data(), prefix.data(), n, k,
                                                     start.data(), pooled.data(), m);
                    ASSERT_EQ(end - pooled.data(), static_cast<long>(m * k)) << at;
                    std::vector<int> mapped = expected;
                    for (int &v : mapped)
                        v = ascending[v];
                    ASSERT_EQ(std::vector<int>(pooled.begin(), pooled.begin() + m * k), mapped)
                        << at;
                    ASSERT_EQ(pool, ascending) << at;

                    std::vector<int> digit = start, runs(m * k + 2, -1);
                    end = lexicographic_runs(n, k, digit.data(), 0, runs.data(), m);
                    ASSERT_EQ(end - runs.data(), static_cast<long>(m * k)) << at;
                    ASSERT_EQ(std::vector<int>(runs.begin(), runs.begin() + m * k), expected) << at;
                    if (r + m < count) {
                        std::vector<int> next(k);
                        distinct_digits(n, k, r + m, next.data());
                        ASSERT_EQ(digit, next) << at;
                    }
                }
        }
}

// Long runs: the items taken above the last row are stepped over in order,
// the same with a pool and without.
TEST_F(Lexicographic, RunsOverManyItemsMatchThePool) {
    const int n = 3000, k = 3;
    std::vector<int> pool(n), prefix(k);
    for (int i = 0; i < n; i++)
        pool[i] = i;
    const uint64_t count = listing_count(Family::distinct, n, k);
    for (uint64_t r : {uint64_t(0), uint64_t(2997), count / 3 + 17, count - 9000}) {
        std::vector<int> digit(k);
        distinct_digits(n, k, r, digit.data());
        const std::vector<int> start = digit;
        std::vector<int> runs(9000 * k), pooled(9000 * k);
        lexicographic_runs(n, k, digit.data(), 0, runs.data(), 9000);
        lexicographic_columns(pool.data(), prefix.data(), n, k, start.data(), pooled.data(), 9000);
        ASSERT_EQ(runs, pooled) << r;
        ASSERT_EQ(std::vector<int>(runs.begin(), runs.begin() + 3 * k), unranked_from(n, k, r, 3));
    }
}

// Columns of no listing of distinct items are refused in either order,
// longer ones than there are items among them (they divided by zero).
TEST_F(Lexicographic, ColumnsOfNoListingAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<double>> columns = {
        {1, 1}, {0, 2, 0}, {4, 3, 4}, {5, 0, 1}, {-1, 2}, {0.5, 1}, {nan, 1}, {0, 1, 2, 3, 4, 0},
    };
    for (const std::vector<double> &column : columns) {
        const int k = static_cast<int>(column.size());
        uint64_t rank = 12345;
        EXPECT_FALSE(rank_lexicographic(5, k, 0, column.data(), &rank)) << column[0];
        EXPECT_FALSE(rank_exchange(5, k, 0, column.data(), &rank)) << column[0];
        EXPECT_EQ(rank, 12345u);
    }
    const std::vector<double> longer = {0, 1, 2};
    uint64_t rank = 12345;
    EXPECT_FALSE(rank_lexicographic(2, 3, 0, longer.data(), &rank));
    EXPECT_FALSE(rank_exchange(2, 3, 0, longer.data(), &rank));
    EXPECT_EQ(rank, 12345u);
}
