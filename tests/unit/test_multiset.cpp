// Combinations and permutations of a multiset through the .Call faces:
// listings, slices, positions and threads against a brute-force reference,
// the reductions to the listings without and with replacement, ranks and
// counts.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include "enumeration/counts.h"
#include "enumeration/enumeration.h"
#include "host.h"
#include "enumeration/wide.h"

namespace {

using Columns = std::vector<std::vector<int>>;

// ---------------------------------------------------------------------------
// The reference: the sequences of k of the items 1..n with repeats, in
// lexicographic order, built recursively (a prefix that already holds too
// many copies of an item leads to none); those within the frequencies are
// the permutations, and those among them with rows non-decreasing, sorted
// from the largest by their last row, then the one before, ..., are the
// combinations.

bool within(const std::vector<int> &column, const std::vector<int> &freq) {
    std::vector<int> used(freq.size() + 1, 0);
    for (int v : column)
        if (++used[v] > freq[v - 1])
            return false;
    return true;
}

void sequences(const std::vector<int> &freq, int k, std::vector<int> &prefix, Columns &out) {
    if (!within(prefix, freq))
        return;
    if (static_cast<int>(prefix.size()) == k) {
        out.push_back(prefix);
        return;
    }
    for (int item = 1; item <= static_cast<int>(freq.size()); item++) {
        prefix.push_back(item);
        sequences(freq, k, prefix, out);
        prefix.pop_back();
    }
}

Columns reference(bool ordered, const std::vector<int> &freq, int k) {
    Columns all, kept;
    std::vector<int> prefix;
    sequences(freq, k, prefix, all);
    for (const std::vector<int> &c : all)
        if (within(c, freq) && (ordered || std::is_sorted(c.begin(), c.end())))
            kept.push_back(c);
    if (!ordered)
        std::sort(kept.begin(), kept.end(), [](const std::vector<int> &a, const std::vector<int> &b) {
            return std::lexicographical_compare(b.rbegin(), b.rend(), a.rbegin(), a.rend());
        });
    return kept;
}

std::vector<int> flat(const Columns &columns) {
    std::vector<int> out;
    for (const std::vector<int> &c : columns)
        out.insert(out.end(), c.begin(), c.end());
    return out;
}

// ---------------------------------------------------------------------------
// The faces.

SEXP number(double x) { return Rf_ScalarReal(x); }

SEXP doubles(const std::vector<double> &v) {
    SEXP x = Rf_allocVector(REALSXP, static_cast<R_xlen_t>(v.size()));
    std::copy(v.begin(), v.end(), REAL(x));
    return x;
}

SEXP frequencies(const std::vector<int> &freq) {
    return doubles(std::vector<double>(freq.begin(), freq.end()));
}

std::vector<int> listed(bool ordered, const std::vector<int> &freq, int k, double from, double to,
                        const std::vector<double> *index = nullptr, int threads = 1,
                        bool lexicographic = false, bool rows = false) {
    SEXP result = R_qv_enumerate(Rf_ScalarLogical(ordered), number(freq.size()), number(k),
                                 Rf_ScalarLogical(0), number(from), number(to),
                                 index ? doubles(*index) : R_NilValue, number(threads),
                                 frequencies(freq), Rf_ScalarLogical(lexicographic),
                                 Rf_ScalarLogical(rows));
    const int *v = INTEGER(result);
    return std::vector<int>(v, v + XLENGTH(result));
}

double counted(bool ordered, const std::vector<int> &freq, double k) {
    return REAL(R_qv_count(Rf_ScalarLogical(ordered), number(freq.size()), number(k),
                           Rf_ScalarLogical(0), frequencies(freq)))[0];
}

std::string exact_count(bool ordered, const std::vector<int> &freq, double k) {
    SEXP digits = R_qv_count_exact(Rf_ScalarLogical(ordered), number(freq.size()), number(k),
                                   frequencies(freq));
    return CHAR(STRING_ELT(digits, 0));
}

std::vector<double> ranked(bool ordered, const std::vector<int> &freq, int k,
                           const std::vector<double> &x, bool lexicographic = false) {
    SEXP ranks = R_qv_rank(Rf_ScalarLogical(ordered), number(freq.size()), number(k),
                           Rf_ScalarLogical(0), doubles(x), number(k ? x.size() / k : 0),
                           frequencies(freq), Rf_ScalarLogical(lexicographic),
                           Rf_ScalarLogical(0));
    return std::vector<double>(REAL(ranks), REAL(ranks) + XLENGTH(ranks));
}

std::string named(bool ordered, const std::vector<int> &freq, int k) {
    std::string s = ordered ? "permutations freq =" : "combinations freq =";
    for (int f : freq)
        s += " " + std::to_string(f);
    return s + ", k = " + std::to_string(k);
}

// Every frequency vector of n items with each frequency at most `most`.
std::vector<std::vector<int>> grid(int n, int most) {
    std::vector<std::vector<int>> all;
    std::vector<int> freq(n, 0);
    for (;;) {
        all.push_back(freq);
        int i = 0;
        while (i < n && freq[i] == most)
            freq[i++] = 0;
        if (i == n)
            return all;
        freq[i]++;
    }
}

int total(const std::vector<int> &freq) {
    int sum = 0;
    for (int f : freq)
        sum += f;
    return sum;
}

} // namespace

class Multiset : public HostTest {
  protected:
    void TearDown() override {
        HostTest::TearDown();
        host_sexp_reset();
    }
};

// Whole listings and counts of every multiset of up to four items with
// frequencies up to 3 (zero included), for every k up to the total.
TEST_F(Multiset, ListingsAndCountsEqualTheReference) {
    for (int n = 1; n <= 4; n++)
        for (const std::vector<int> &freq : grid(n, 3))
            for (int k = 1; k <= total(freq) + 1; k++)
                for (bool ordered : {false, true}) {
                    host_reset();
                    const Columns expected = reference(ordered, freq, k);
                    const double count = static_cast<double>(expected.size());
                    ASSERT_EQ(counted(ordered, freq, k), count) << named(ordered, freq, k);
                    if (count > 0) {
                        ASSERT_EQ(listed(ordered, freq, k, 1, count), flat(expected))
                            << named(ordered, freq, k);
                    }
                }
}

// With every frequency 1 the combinations are those without replacement;
// with every frequency k or more, those with replacement.
TEST_F(Multiset, CombinationsReduceToTheListingsWithoutAndWithReplacement) {
    for (int n = 1; n <= 7; n++)
        for (int k = 1; k <= 6; k++)
            for (bool replace : {false, true}) {
                if (!replace && k > n)
                    continue;
                host_reset();
                const std::vector<int> freq(n, replace ? k + n % 2 : 1);
                int nn = n, kk = k;
                const double count = counted(false, freq, k);
                std::vector<int> expected(static_cast<size_t>(count) * k);
                (replace ? R_qv_combination_replace : R_qv_combination_noreplace)(
                    expected.data(), &nn, &kk);
                for (int &v : expected)
                    v++;
                ASSERT_EQ(listed(false, freq, k, 1, count), expected) << named(false, freq, k);
            }
}

// Every slice and a set of positions of small listings, in exactly sized
// results (the sanitized build catches a write past one), and the rank of
// every column; columns of no such listing rank as NA.
TEST_F(Multiset, SlicesPositionsAndRanks) {
    const std::vector<std::vector<int>> sets = {{1, 2, 0, 2}, {3, 1, 2}, {2, 2, 2}, {0, 4, 1}};
    for (const std::vector<int> &freq : sets)
        for (int k = 1; k <= 5; k++)
            for (bool ordered : {false, true}) {
                host_reset();
                const Columns all = reference(ordered, freq, k);
                const long long count = static_cast<long long>(all.size());
                if (count == 0 || count > 70)
                    continue;
                const std::string where = named(ordered, freq, k);
                for (long long from = 1; from <= count; from++)
                    for (long long to = from - 1; to <= count; to++)
                        ASSERT_EQ(listed(ordered, freq, k, from, to),
                                  flat(Columns(all.begin() + from - 1, all.begin() + to)))
                            << where << " " << from << ".." << to;
                std::vector<double> index, expected_ranks;
                Columns at;
                for (long long p = count; p >= 1; p -= 3) {
                    index.push_back(static_cast<double>(p));
                    at.push_back(all[p - 1]);
                }
                ASSERT_EQ(listed(ordered, freq, k, 1, 0, &index), flat(at)) << where;
                std::vector<double> x;
                for (long long p = 1; p <= count; p++) {
                    x.insert(x.end(), all[p - 1].begin(), all[p - 1].end());
                    expected_ranks.push_back(static_cast<double>(p));
                }
                ASSERT_EQ(ranked(ordered, freq, k, x), expected_ranks) << where;
            }
    // Too many copies, an item of frequency 0, rows out of order (for
    // combinations), an item past the last, and no whole number.
    const std::vector<int> freq = {1, 2, 0, 2};
    const std::vector<double> strays = {1, 1, 3, 4, 2, 3, 4, 2, 5, 1, 2.5, 4};
    for (bool ordered : {false, true}) {
        host_reset();
        const std::vector<double> ranks = ranked(ordered, freq, 2, strays);
        for (std::size_t c = 0; c < ranks.size(); c++)
            EXPECT_EQ(ISNA(ranks[c]), !(ordered && c == 3)) << ordered << " column " << c;
    }
}

// In lexicographic order a multiset's combinations are the reference's
// sorted sequences as they come, and its permutations those of the
// library's order; as columns and as rows, in slices, at positions, on
// threads, and ranked back.
TEST_F(Multiset, LexicographicOrderAndRows) {
    const std::vector<std::vector<int>> sets = {{1, 2, 0, 2}, {3, 1, 2}, {2, 2, 2}, {0, 4, 1}};
    for (const std::vector<int> &freq : sets)
        for (int k = 1; k <= 5; k++)
            for (bool ordered : {false, true}) {
                host_reset();
                Columns all;
                std::vector<int> prefix;
                sequences(freq, k, prefix, all);
                if (!ordered)
                    all.erase(std::remove_if(all.begin(), all.end(),
                                             [](const std::vector<int> &c) {
                                                 return !std::is_sorted(c.begin(), c.end());
                                             }),
                              all.end());
                const double count = static_cast<double>(all.size());
                if (count == 0)
                    continue;
                const std::string where = named(ordered, freq, k);
                std::vector<int> rows(all.size() * k);
                for (std::size_t c = 0; c < all.size(); c++)
                    for (int r = 0; r < k; r++)
                        rows[r * all.size() + c] = all[c][r];
                ASSERT_EQ(listed(ordered, freq, k, 1, count, nullptr, 1, true), flat(all)) << where;
                ASSERT_EQ(listed(ordered, freq, k, 1, count, nullptr, 3, true, true), rows) << where;
                ASSERT_EQ(listed(ordered, freq, k, 2, count, nullptr, 1, true),
                          flat(Columns(all.begin() + 1, all.end())))
                    << where;
                const std::vector<double> index = {count, 1};
                ASSERT_EQ(listed(ordered, freq, k, 1, 0, &index, 1, true),
                          flat(Columns{all.back(), all.front()}))
                    << where;
                const std::vector<int> values = flat(all);
                std::vector<double> positions(all.size());
                for (std::size_t p = 0; p < all.size(); p++)
                    positions[p] = static_cast<double>(p + 1);
                ASSERT_EQ(ranked(ordered, freq, k, std::vector<double>(values.begin(), values.end()),
                                 true),
                          positions)
                    << where;
            }
}

// Many chunks, many threads: identical to one thread, and no host call but
// the result and R_alloc.
TEST_F(Multiset, ThreadsWriteWhatOneThreadWrites) {
    struct Case {
        bool ordered;
        std::vector<int> freq;
        int k;
    };
    const Case cases[] = {{false, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, 9},
                          {false, {1, 0, 5, 2, 4, 1, 3, 2, 2, 1, 3, 4, 2}, 11},
                          {true, {2, 2, 2, 2, 2}, 10},
                          {true, {1, 3, 0, 2, 2, 1, 2}, 9}};
    for (const Case &c : cases) {
        host_reset();
        const double count = counted(c.ordered, c.freq, c.k);
        const std::vector<int> all = listed(c.ordered, c.freq, c.k, 1, count);
        const std::string where = named(c.ordered, c.freq, c.k);
        ASSERT_GT(count * c.k, 1e6) << where; // several chunks for each thread
        for (int threads : {2, 3, 5, 16}) {
            host_reset();
            ASSERT_EQ(listed(c.ordered, c.freq, c.k, 1, count, nullptr, threads), all) << where;
            ASSERT_EQ(listed(c.ordered, c.freq, c.k, 7, count - 3, nullptr, threads),
                      std::vector<int>(all.begin() + 6 * c.k, all.end() - 3 * c.k))
                << where;
            EXPECT_EQ(host().callocs, 0);
        }
    }
}

// Counts past 64 bits, in wide integers rounded once: the multisets of
// frequencies 1 and k count as the listings without and with replacement;
// permutations of frequencies k as sequences with repeats and of
// frequencies 1 as those of distinct items.  Past every double, infinite.
TEST_F(Multiset, WideCountsEqualTheCountsOfTheReductions) {
    struct Case {
        int n, k;
    };
    const Case cases[] = {{70, 30}, {1000, 500}, {300, 40}, {40, 300}, {1, 5}, {900, 898}};
    for (const Case &c : cases) {
        host_reset();
        const double n = c.n, k = c.k;
        EXPECT_EQ(counted(false, std::vector<int>(c.n, 1), k),
                  count_as_double(Family::subsets, n, k)) << c.n << " " << c.k;
        EXPECT_EQ(counted(false, std::vector<int>(c.n, c.k), k),
                  count_as_double(Family::multisets, n, k)) << c.n << " " << c.k;
        EXPECT_EQ(counted(true, std::vector<int>(c.n, c.k + 1), k),
                  count_as_double(Family::sequences, n, k)) << c.n << " " << c.k;
        EXPECT_EQ(counted(true, std::vector<int>(c.n, 1), k),
                  count_as_double(Family::distinct, n, k)) << c.n << " " << c.k;
    }
    host_reset();
    EXPECT_EQ(counted(false, std::vector<int>(1100, 1), 550), R_PosInf);
    EXPECT_EQ(counted(true, {1, 4, 4, 2}, 11), 34650);
    EXPECT_EQ(counted(false, std::vector<int>(20, 3), 10), 16527910);
    EXPECT_EQ(counted(true, std::vector<int>(6, 2), 12), 7484400);
    // Two items of huge frequencies: short rows.
    EXPECT_EQ(counted(false, {2000000000, 1}, 1999999999), 2);
    EXPECT_EQ(counted(true, {2000000000, 1}, 2000000000), 2000000001);
    EXPECT_EQ(counted(false, {5, 5}, 11), 0);
    EXPECT_EQ(counted(true, {0, 0}, 0), 1);
}

// Decimal digits, nine at a time: groups of zeros inside are padded, the
// first is not.
TEST(Wide, DecimalDigits) {
    char text[kWideDecimals + 1];
    const std::pair<std::uint64_t, const char *> cases[] = {
        {0, "0"},
        {7, "7"},
        {999999999, "999999999"},
        {1000000000, "1000000000"},
        {1000000000000000000ull, "1000000000000000000"},
        {18446744073709551615ull, "18446744073709551615"}};
    for (const auto &c : cases) {
        wide_decimal(wide_of_count(c.first), text);
        EXPECT_STREQ(text, c.second);
    }
    const Wide two_to_64 = wide_times(wide_of_count(1ull << 32), wide_of_count(1ull << 32));
    wide_decimal(two_to_64, text);
    EXPECT_STREQ(text, "18446744073709551616");
    wide_decimal(wide_of(0x1p1023), text);
    EXPECT_EQ(std::string(text).size(), 308u);
    EXPECT_EQ(std::string(text).substr(0, 12), "898846567431");
}

// Exact counts as digits: in 64 bits, in wide integers past 2^62 and past
// every double, NA from 2^1025 on.
TEST_F(Multiset, ExactCountsAreDecimalDigits) {
    EXPECT_EQ(exact_count(true, {1, 4, 4, 2}, 11), "34650");
    EXPECT_EQ(exact_count(false, std::vector<int>(20, 3), 10), "16527910");
    EXPECT_EQ(exact_count(false, std::vector<int>(66, 1), 33), "7219428434016265740");
    EXPECT_EQ(exact_count(true, std::vector<int>(25, 1), 25),
              "15511210043330985984000000"); // 25!
    EXPECT_EQ(exact_count(false, {5, 5}, 11), "0");
    EXPECT_EQ(exact_count(true, {0, 0}, 0), "1");
    EXPECT_EQ(exact_count(false, std::vector<int>(1030, 1), 515).size(), 309u);
    SEXP past = R_qv_count_exact(Rf_ScalarLogical(0), number(1032), number(516),
                                 frequencies(std::vector<int>(1032, 1)));
    EXPECT_EQ(STRING_ELT(past, 0), NA_STRING);
    EXPECT_EQ(host().callocs, 0);
}

// Frequencies a direct call should not pass are refused before the result
// is allocated: not doubles, the wrong length, negative, fractional, NaN,
// past INT_MAX.
TEST_F(Multiset, DirectMisuseIsRefusedBeforeAllocating) {
    const std::vector<std::vector<double>> bad = {
        {1, 2}, {1, 2, 3, 4}, {1, -1, 2}, {1, 0.5, 2}, {1, R_NaN, 2}, {1, 2147483648.0, 1}};
    for (bool ordered : {false, true}) {
        for (const std::vector<double> &freq : bad) {
            host_reset();
            SEXP args[] = {Rf_ScalarLogical(ordered), number(3), number(2), Rf_ScalarLogical(0),
                           number(1), number(1), number(1), doubles(freq), Rf_ScalarLogical(0)};
            const int before = host().vectors;
            EXPECT_THROW(R_qv_enumerate(args[0], args[1], args[2], args[3], args[4], args[5],
                                        R_NilValue, args[6], args[7], args[8], args[8]),
                         HostError);
            EXPECT_EQ(host().vectors, before);
        }
        host_reset();
        SEXP ints = Rf_allocVector(INTSXP, 3);
        std::fill(INTEGER(ints), INTEGER(ints) + 3, 1);
        EXPECT_THROW(R_qv_count(Rf_ScalarLogical(ordered), number(3), number(2),
                                Rf_ScalarLogical(0), ints),
                     HostError);
    }
}
