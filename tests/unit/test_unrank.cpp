// Positions both ways against the listings that the .C entry points write,
// on grids of small n and k, and random positions drawn as sample.int()
// draws them.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#define R_NO_REMAP
#include <R.h>

#include "enumeration/counts.h"
#include "enumeration/enumeration.h"
#include "enumeration/kernels.h"
#include "host.h"
#include "enumeration/unrank.h"

namespace {

using Entry = void (*)(int *, int *, int *);

struct Listing {
    Family family;
    Entry entry;
};

// The run tests reach the distinct family as kListings[3], so the order of this table matters.
const Listing kListings[] = {
    {Family::subsets, R_qv_combination_noreplace},
    {Family::multisets, R_qv_combination_replace},
    {Family::sequences, R_qv_permutation_replace},
    {Family::distinct, R_qv_permutation_noreplace},
};

// count must be the true number of columns, as the entry point is given no buffer size and writes
// k ints for each. n and k are copied because the .C convention passes pointers.
std::vector<int> whole_listing(const Listing &l, int n, int k, uint64_t count) {
    std::vector<int> out(count * k);
    int nn = n, kk = k;
    l.entry(out.data(), &nn, &kk);
    return out;
}

// A multiset of k out of n items matches a subset of n + k - 1 items once row i is raised by i.
// For n = 3 and k = 2, {2, 2} becomes {2, 3} out of 4 items, and there are 6 of either kind.
uint64_t colex_items(Family f, int n, int k) { return n + (f == Family::multisets ? k - 1 : 0); }
int colex_spread(Family f) { return f == Family::multisets ? 1 : 0; }

// Column `rank` by the family's unranking, 0-based items.
std::vector<int> unranked(Family f, int n, int k, uint64_t count, uint64_t rank,
                          const Binomials &b) {
    std::vector<int> column(k), digit(k);
    switch (f) {
    case Family::subsets:
    case Family::multisets:
        unrank_colex(colex_items(f, n, k), k, count, rank, b, colex_spread(f), 0, column.data());
        break;
    case Family::sequences:
        unrank_sequence(n, k, count, rank, 0, column.data());
        break;
    case Family::distinct:
        // The rank is first split into one choice per row, and the exchange then turns the choices
        // into items.
        distinct_digits(n, k, rank, digit.data());
        exchange_column(k, digit.data(), 0, column.data());
        break;
    case Family::submultisets:
    case Family::multiset_sequences:
        break; // test_multiset.cpp
    }
    return column;
}

// Takes doubles so that fractions and NaN can be tried too, and returns false for a column outside
// the family. For multisets n goes in as it is, whereas unranked() passes the widened item count.
bool ranked(Family f, int n, int k, uint64_t count, const std::vector<double> &column,
            const Binomials &b, uint64_t *rank) {
    switch (f) {
    case Family::subsets:
    case Family::multisets:
        return rank_colex(n, k, count, b, colex_spread(f), 0, column.data(), rank);
    case Family::sequences:
        return rank_sequence(n, k, count, 0, column.data(), rank);
    case Family::distinct:
        return rank_exchange(n, k, 0, column.data(), rank);
    case Family::submultisets:
    case Family::multiset_sequences:
        break; // test_multiset.cpp
    }
    return false;
}

std::string where(const Listing &l, int n, int k, uint64_t rank) {
    return std::to_string(static_cast<int>(l.family)) + " n = " + std::to_string(n) +
           " k = " + std::to_string(k) + " rank " + std::to_string(rank);
}

} // namespace

class Unrank : public HostTest {};

// Every column of every small listing unranks to what the entry point
// wrote there and ranks back, with the binomial table and without.
TEST_F(Unrank, EveryPositionBothWaysOnAGrid) {
    for (const Listing &l : kListings)
        for (int n = 1; n <= 7; n++)
            for (int k = 1; k <= 6; k++) {
                const uint64_t count = listing_count(l.family, n, k);
                if (count == 0)
                    continue;
                // The entry point's own output is the reference, so position r means the column at
                // ints r * k onwards: with k = 2, position 3 is ints 6 and 7.
                const std::vector<int> all = whole_listing(l, n, k, count);
                const uint64_t items = colex_items(l.family, n, k);
                std::vector<uint64_t> table(binomial_table_size(items, k));
                fill_binomial_table(items, k, table.data());
                // The first pass has no table and the second has one covering all the items; both
                // must give the same columns and ranks.
                for (const Binomials &b : {Binomials{nullptr, 0}, Binomials{table.data(), items}}) {
                    for (uint64_t r = 0; r < count; r++) {
                        const std::vector<int> expected(all.begin() + r * k,
                                                        all.begin() + (r + 1) * k);
                        ASSERT_EQ(unranked(l.family, n, k, count, r, b), expected)
                            << where(l, n, k, r);
                        // count is one past the last position, so a ranking that returns true
                        // without writing its result is caught.
                        uint64_t back = count;
                        ASSERT_TRUE(ranked(l.family, n, k, count,
                                           std::vector<double>(expected.begin(), expected.end()),
                                           b, &back))
                            << where(l, n, k, r);
                        ASSERT_EQ(back, r) << where(l, n, k, r);
                    }
                }
            }
}

// Columns that belong to no listing of their kind are refused.
TEST_F(Unrank, ColumnsOfNoListingAreRefused) {
    struct Case {
        Family family;
        int n;
        std::vector<double> column;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Items are 0 to n - 1, so 5 is out of range for n = 5. In {0, 2, 0} or {4, 3, 4} the repeat
    // is not beside its twin, so comparing neighbours would not find it.
    const std::vector<Case> cases = {
        {Family::subsets, 5, {1, 1}},       {Family::subsets, 5, {2, 1}},
        {Family::subsets, 5, {0, 5}},       {Family::subsets, 5, {-1, 2}},
        {Family::subsets, 5, {0.5, 2}},     {Family::subsets, 5, {nan, 2}},
        {Family::multisets, 5, {2, 1}},     {Family::multisets, 5, {5, 5}},
        {Family::sequences, 3, {3, 0}},     {Family::sequences, 3, {0, -1}},
        {Family::sequences, 3, {1.5, 0}},   {Family::distinct, 5, {1, 1}},
        {Family::distinct, 5, {0, 2, 0}},   {Family::distinct, 5, {4, 3, 4}},
        {Family::distinct, 5, {5, 0, 1}},   {Family::distinct, 5, {2, 1, 2}},
        {Family::distinct, 4, {3, 0, 3, 1}},
    };
    for (const Case &c : cases) {
        const int k = static_cast<int>(c.column.size());
        const uint64_t count = listing_count(c.family, c.n, k);
        // No listing here has as many as 12345 columns, so the value shows whether a refused
        // column still writes to rank.
        uint64_t rank = 12345;
        EXPECT_FALSE(ranked(c.family, c.n, k, count, c.column, Binomials{nullptr, 0}, &rank))
            << static_cast<int>(c.family) << " " << c.column[0] << " " << c.column[1];
        EXPECT_EQ(rank, 12345u);
    }
}

// Runs of the last row without a pool write what the pool's exchange
// writes, from any start, across run boundaries and to the end of the
// listing, and leave the choices at the next column.
TEST_F(Unrank, RunsWithoutAPoolEqualThePoolsExchange) {
    for (int n = 1; n <= 7; n++)
        for (int k = 1; k <= n; k++) {
            const uint64_t count = listing_count(Family::distinct, n, k);
            const std::vector<int> all = whole_listing(kListings[3], n, k, count);
            // With the other rows fixed the last row takes n - k + 1 items, so for k above 1 a
            // stretch of n columns crosses a run boundary. The last length reaches the end of the
            // listing.
            for (uint64_t r = 0; r < count; r++)
                for (uint64_t m : {uint64_t(1), uint64_t(2), uint64_t(n), count - r}) {
                    if (m > count - r)
                        continue;
                    std::vector<int> digit(k), pool(n), prefix(k);
                    for (int i = 0; i < n; i++)
                        pool[i] = i;
                    distinct_digits(n, k, r, digit.data());
                    // Two spare cells of -1, which is no item, follow the m * k used, so the
                    // vectors differ if one routine alone writes past its end.
                    std::vector<int> runs(m * k + 2, -1), pooled(m * k + 2, -1);
                    int *end = exchange_runs(n, k, digit.data(), 0, runs.data(), m);
                    // exchange_runs moves digit on as it writes, so the pooled way needs the
                    // choices for r worked out afresh.
                    std::vector<int> start(k);
                    distinct_digits(n, k, r, start.data());
                    exchange_columns(pool.data(), prefix.data(), n, k, start.data(), pooled.data(), m);
                    const std::string at = where(kListings[3], n, k, r) + " m " + std::to_string(m);
                    ASSERT_EQ(end - runs.data(), static_cast<long>(m * k)) << at;
                    ASSERT_EQ(runs, pooled) << at;
                    ASSERT_EQ(std::vector<int>(runs.begin(), runs.begin() + m * k),
                              std::vector<int>(all.begin() + r * k, all.begin() + (r + m) * k))
                        << at;
                    if (r + m < count) {
                        std::vector<int> next(k);
                        distinct_digits(n, k, r + m, next.data());
                        ASSERT_EQ(digit, next) << at;
                    }
                }
        }
}

// Long runs: the places moved from are skipped over in order.
TEST_F(Unrank, RunsOverManyItemsMatchThePool) {
    const int n = 5000, k = 3;
    // All four starts share this pool, so the match also rests on exchange_columns leaving it fit
    // for the next call.
    std::vector<int> pool(n), prefix(k);
    for (int i = 0; i < n; i++)
        pool[i] = i;
    const uint64_t count = listing_count(Family::distinct, n, k);
    // A run is 4998 columns long. From 0, the 9000 columns span two runs; from 4997, the last
    // column of the first run, they span three: 1 + 4998 + 4001. The third start falls inside a
    // run, and the fourth stretch ends with the listing.
    for (uint64_t r : {uint64_t(0), uint64_t(4997), count / 3 + 17, count - 9000}) {
        std::vector<int> digit(k);
        distinct_digits(n, k, r, digit.data());
        const std::vector<int> start = digit;
        std::vector<int> runs(9000 * k), pooled(9000 * k);
        exchange_runs(n, k, digit.data(), 0, runs.data(), 9000);
        exchange_columns(pool.data(), prefix.data(), n, k, start.data(), pooled.data(), 9000);
        ASSERT_EQ(runs, pooled) << r;
    }
}

// A column of many rows unranked by blocks equals it unranked at once.
TEST_F(Unrank, CursorsResumeBetweenBlocks) {
    const uint64_t items = 40;
    const int k = 17;
    const uint64_t count = listing_count(Family::subsets, items, k);
    for (uint64_t rank : {uint64_t(0), uint64_t(1), count / 7, count - 1}) {
        std::vector<int> whole(k), blocks(k);
        unrank_colex(items, k, count, rank, Binomials{nullptr, 0}, 0, 1, whole.data());
        ColexCursor c = colex_cursor(items, k, count, rank);
        // Colex columns are filled from the bottom row up, and c.row counts the rows still to do.
        // The 17 rows go as 5, 5, 5 and 2, at offsets 12, 7, 2 and 0.
        while (c.row > 0) {
            const int rows = std::min(c.row, 5);
            colex_rows(c, rows, Binomials{nullptr, 0}, 0, 1, blocks.data() + (c.row - rows));
        }
        EXPECT_EQ(blocks, whole);
    }
    const uint64_t power = listing_count(Family::sequences, 3, 30);
    std::vector<int> whole(30), blocks(30);
    unrank_sequence(3, 30, power, 123456789, 1, whole.data());
    SequenceCursor s = sequence_cursor(power, 123456789);
    // Sequences are filled from the top row down, so s.row is both the number of rows done and the
    // offset; the blocks are 7, 7, 7, 7 and 2.
    while (s.row < 30)
        sequence_rows(s, std::min(30 - s.row, 7), 3, 1, blocks.data() + s.row);
    EXPECT_EQ(blocks, whole);
}

// Positions drawn as sample.int() draws them, here with the stand-in's
// index draw floor(count * u): a shuffle for small listings, draws again
// on a repeat for large ones, and repeats when more are asked than there
// are.
TEST_F(Unrank, PositionsAreDrawnAsSampleIntDrawsThem) {
    struct Case {
        double count;
        std::vector<double> draws, positions;
    };
    // Positions are 1-based, so index 2 gives position 3. In the shuffle, 0.0 then takes the first
    // of the three items left, position 1. In the last case floor(2 * 0.7) = 1 gives position 2,
    // and 0.1 gives position 1.
    const std::vector<Case> cases = {
        // Shuffle of 0..4: 0.5 -> left[2] = 2, then left[2] = 4, 0.9 of 4 -> 3.
        {5, {0.5, 0.9, 0.0}, {3, 4, 1}},
        // Fresh draws: the second repeats the first and is drawn again.
        {1e8, {0.25, 0.25, 0.5}, {25000001, 50000001}},
        // More than there are: repeats allowed.
        {2, {0.7, 0.7, 0.1}, {2, 2, 1}},
    };
    for (const Case &c : cases) {
        host_reset();
        host_script(c.draws);
        const size_t size = c.positions.size();
        std::vector<unsigned char> scratch(sample_scratch_bytes(c.count, size, false));
        std::vector<double> out(size);
        // R wants its generator's state fetched before any draw and stored again afterwards.
        GetRNGstate();
        sample_positions(c.count, size, false, scratch.data(), out.data(), nullptr, nullptr);
        PutRNGstate();
        EXPECT_EQ(out, c.positions) << c.count;
        // The number of draws is checked as well as the result: the large case spends three on two
        // positions, the rejected repeat included.
        EXPECT_EQ(host().draws, static_cast<int>(c.draws.size())) << c.count;
    }
}
