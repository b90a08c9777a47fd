#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#define R_NO_REMAP
#include <R.h>

#include "host.h"

extern "C" void R_qv_tieorder(double *x, int *index, int *n);

namespace {

using Events = std::vector<std::string>;

class TieOrder : public HostTest {
  protected:
    std::vector<double> x;
    std::vector<int> index;

    // Labels 1..n unless given: they come back permuted with the values.
    void run(std::vector<double> values, std::vector<int> labels = {}) {
        x = values;
        if (labels.empty())
            for (int k = 1; k <= static_cast<int>(x.size()); k++)
                labels.push_back(k);
        index = labels;
        int n = static_cast<int>(x.size());
        R_qv_tieorder(x.data(), index.data(), &n);
    }
};

TEST_F(TieOrder, RunOfFiveFollowsItsDraws) {
    host_script({0.5, 0.1, 0.9, 0.3, 0.7});
    run({2, 2, 2, 2, 2});
    EXPECT_EQ(index, (std::vector<int>{2, 4, 1, 5, 3}));
    EXPECT_EQ(x, (std::vector<double>{2, 2, 2, 2, 2}));
    EXPECT_EQ(host().events,
              (Events{"sort", "get", "calloc", "calloc", "unif", "unif", "unif", "unif",
                      "unif", "sort", "put", "free", "free"}));
    EXPECT_EQ(host().calloc_elements, (std::vector<std::size_t>{5, 5}));
    EXPECT_EQ(host().calloc_sizes, (std::vector<std::size_t>{sizeof(double), sizeof(int)}));
    EXPECT_EQ(host().freed, (std::vector<int>{0, 1}));
}

// Two runs share one RNG bracket and one pair of buffers; the first run is
// reordered before the second takes its first draw.
TEST_F(TieOrder, TwoRunsDrawRunByRunInOneBracket) {
    host_script({0.1, 0.2, 0.8, 0.7});
    run({1, 1, 2, 2, 3});
    EXPECT_EQ(index, (std::vector<int>{1, 2, 4, 3, 5}));
    EXPECT_EQ(host().events,
              (Events{"sort", "get", "calloc", "calloc", "unif", "unif", "sort", "unif",
                      "unif", "sort", "put", "free", "free"}));
    EXPECT_EQ(host().calloc_elements, (std::vector<std::size_t>{5, 5}));
}

// Runs not at the start of the vector, one at the end, and input that the
// sort has to rearrange first.  Labels are arbitrary integers, never used as
// positions (the sanitized build would catch that).
TEST_F(TieOrder, ValuesMoveWithTheirLabels) {
    host_script({0.9, 0.5, 0.1, 0.2, 0.3, 0.1});
    run({7, 1.000016, 1, 1.000008, 9, 3, 3, 3},
        {INT_MIN, -5, 1000000, 0, 42, INT_MAX, 17, -1});
    // Sorted: 1 (1000000), 1.000008 (0), 1.000016 (-5), 3 (INT_MAX), 3 (17),
    // 3 (-1), 7 (INT_MIN), 9 (42).  Runs: positions 0-2 and 3-5.
    EXPECT_EQ(x, (std::vector<double>{1.000016, 1.000008, 1, 3, 3, 3, 7, 9}));
    EXPECT_EQ(index, (std::vector<int>{-5, 0, 1000000, -1, INT_MAX, 17, INT_MIN, 42}));
    EXPECT_EQ(host().get_state, 1);
    EXPECT_EQ(host().put_state, 1);
    EXPECT_EQ(host().callocs, 2);
}

TEST_F(TieOrder, MissingValuesTieOnlyAsAdjacentNAs) {
    const double na = host_na(), nan = std::nan("");
    // All missing: the tolerance is NaN, yet NA pairs still tie; the NaN
    // splits them into two runs.
    host_script({0.6, 0.4, 0.3, 0.2, 0.1});
    run({na, na, nan, na, na, na});
    EXPECT_EQ(index, (std::vector<int>{2, 1, 3, 6, 5, 4}));
    EXPECT_EQ(host().draws, 5);
    EXPECT_EQ(host().get_state, 1);
    EXPECT_FALSE(R_IsNA(x[2])); // the NaN stayed between the runs
    for (double v : x)
        EXPECT_TRUE(std::isnan(v));
}

// Calls that meet no tie: only the host sort, nothing allocated, the RNG
// state never loaded.
TEST_F(TieOrder, NoTieOnlySorts) {
    const double na = host_na(), nan = std::nan(""), inf = INFINITY;
    const std::vector<std::vector<double>> cases = {
        {},
        {4},
        {3, 1, 2},
        {-1, 2, 2},              // negative minimum: equal numbers do not tie
        {-inf, 1, 1},            // the tolerance is -Inf
        {1, inf, inf},           // inf - inf is NaN
        {-inf, -inf},
        {1, na, nan, na},        // NaN separates the NAs
        {nan, nan},
        {0, 5e-324, 1e-300},     // zero minimum: only exact equality ties
        {100000, 100001.0000001},
    };
    for (const auto &c : cases) {
        host_reset();
        std::vector<double> expected = c;
        std::vector<int> expected_index(c.size());
        for (std::size_t k = 0; k < c.size(); k++)
            expected_index[k] = static_cast<int>(k) + 1;
        rsort_with_index(expected.data(), expected_index.data(), static_cast<int>(c.size()));
        host_reset();
        run(c);
        SCOPED_TRACE(testing::PrintToString(c));
        EXPECT_EQ(host().events, (Events{"sort"}));
        EXPECT_EQ(index, expected_index);
        for (std::size_t k = 0; k < c.size(); k++)
            EXPECT_EQ(std::memcmp(&x[k], &expected[k], sizeof(double)), 0);
    }
}

TEST_F(TieOrder, NegativeLengthOnlySorts) {
    double v[2] = {2, 2};
    int labels[2] = {1, 2}, n = -3;
    R_qv_tieorder(v, labels, &n);
    EXPECT_EQ(host().events, (Events{"sort"}));
    EXPECT_EQ(labels[0], 1);
    EXPECT_EQ(labels[1], 2);
}

} // namespace
