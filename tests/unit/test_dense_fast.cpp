// The dense kernel's fast paths against its plain one: the auction start
// on structured and random costs large enough to take it, with the
// potentials checked and the totals equal to those of the phases without
// it.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "assignment/dense.h"

namespace {

const double INF = std::numeric_limits<double>::infinity();
const int PLAIN = LSAP_DEFAULT_PHASES & ~LSAP_AUCTION;

struct outcome {
    lsap_status status;
    std::vector<int> col;
    std::vector<double> u, v;
    long double total;
};

outcome solve(const std::vector<double> &a, int n, int phases) {
    std::vector<double> doubles(lsap_work_doubles(n, n));
    std::vector<int> ints(lsap_work_ints(n, n));
    outcome o{LSAP_SOLVED, std::vector<int>(n), std::vector<double>(n), std::vector<double>(n), 0};
    const lsap_problem p{a.data(), n, n, false, INF, phases, nullptr, nullptr, false};
    o.status = lsap_solve(p, o.col.data(), o.u.data(), o.v.data(), doubles.data(), ints.data());
    for (int i = 0; i < n && o.status == LSAP_SOLVED; i++)
        o.total += a[std::size_t(i) * n + o.col[i]];
    return o;
}

// A permutation, tight on its pairs and feasible everywhere else: optimal.
void expect_optimal(const std::vector<double> &a, int n, const outcome &o, const std::string &label) {
    ASSERT_EQ(o.status, LSAP_SOLVED) << label;
    std::vector<int> used(n, 0);
    for (int i = 0; i < n; i++) {
        ASSERT_GE(o.col[i], 0) << label;
        EXPECT_EQ(used[o.col[i]]++, 0) << label;
        const double slack = (a[std::size_t(i) * n + o.col[i]] - o.v[o.col[i]]) - o.u[i];
        EXPECT_EQ(slack, 0.0) << "row " << i << ", " << label;
    }
    double least = INF;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            least = std::min(least, (a[std::size_t(i) * n + j] - o.v[j]) - o.u[i]);
    EXPECT_GE(least, 0.0) << label;
}

typedef std::function<double(int, int, std::mt19937_64 &)> family;

struct named_family {
    const char *name;
    bool integral; // every total exact
    family cost;
};

// Costs with structure, on which the other phases leave most rows free,
// and plain ones, on which the auction does not run.
std::vector<named_family> families(std::vector<double> &x, std::vector<double> &y) {
    return {
        {"i*j", true, [](int i, int j, std::mt19937_64 &) { return double(i + 1) * (j + 1); }},
        {"-i*j", true, [](int i, int j, std::mt19937_64 &) { return -double(i + 1) * (j + 1); }},
        {"i*j + 0..12", true,
         [](int i, int j, std::mt19937_64 &g) { return double(i + 1) * (j + 1) + double(g() % 13); }},
        {"i*j + uniform", false,
         [](int i, int j, std::mt19937_64 &g) {
             return double(i + 1) * (j + 1) + std::uniform_real_distribution<double>(0, 1)(g);
         }},
        {"rank one", false, [&](int i, int j, std::mt19937_64 &) { return x[i] * y[j]; }},
        {"a + b + noise", false,
         [&](int i, int j, std::mt19937_64 &g) {
             return x[i] + y[j] + 1e-6 * std::uniform_real_distribution<double>(0, 1)(g);
         }},
        {"integers 0-3", true, [](int, int, std::mt19937_64 &g) { return double(g() % 4); }},
        {"uniform", false,
         [](int, int, std::mt19937_64 &g) { return std::uniform_real_distribution<double>(0, 1)(g); }},
    };
}

TEST(DenseFastPaths, TheAuctionStartFindsThePlainOptimumOnStructuredAndRandomCosts) {
    for (int n : {64, 65, 127, 200}) {
        for (int seed = 0; seed < 3; seed++) {
            std::mt19937_64 g(seed * 1000 + n);
            std::vector<double> x(n), y(n);
            for (int k = 0; k < n; k++) {
                x[k] = std::uniform_real_distribution<double>(0, 1)(g);
                y[k] = std::uniform_real_distribution<double>(0, 1)(g);
            }
            for (const named_family &f : families(x, y)) {
                std::vector<double> a(std::size_t(n) * n);
                for (int i = 0; i < n; i++)
                    for (int j = 0; j < n; j++)
                        a[std::size_t(i) * n + j] = f.cost(i, j, g);
                const std::string label = std::string(f.name) + ", n " + std::to_string(n) +
                                          ", seed " + std::to_string(seed);
                const outcome fast = solve(a, n, LSAP_DEFAULT_PHASES), plain = solve(a, n, PLAIN);
                if (f.integral)
                    expect_optimal(a, n, fast, label);
                ASSERT_EQ(fast.status, LSAP_SOLVED) << label;
                EXPECT_NEAR(double(fast.total), double(plain.total),
                            f.integral ? 0.0 : 1e-12 * std::fabs(double(plain.total))) << label;
            }
        }
    }
}

} // namespace
