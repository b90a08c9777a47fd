// The dense kernel's fast paths against its plain one: the auction start
// on structured and random costs large enough to take it, with the
// potentials checked and the totals equal to those of the phases without
// it; a team of threads, which must give the very same assignment and
// potentials as one thread; and the face's team stopped by a jump out of a
// poll.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "host.h"
#include "assignment/dense.h"
#include "assignment/dense_team.h"

extern "C" SEXP R_qv_solve_assignment(SEXP cost, SEXP maximum, SEXP unmatched, SEXP phases,
                                      SEXP threads);

namespace {

const double INF = std::numeric_limits<double>::infinity();
const int PLAIN = LSAP_DEFAULT_PHASES & ~LSAP_AUCTION;

struct outcome {
    lsap_status status;
    std::vector<int> col;
    std::vector<double> u, v;
    long double total;
};

// The kernel on n x m row-major costs (column-major with by_columns),
// with the team if one is given.
outcome solve(const std::vector<double> &a, int n, int m, int phases, lsap_team *team = nullptr,
              double unmatched = INF, bool by_columns = false, bool check_costs = false) {
    std::vector<double> doubles(lsap_work_doubles(n, m));
    std::vector<int> ints(lsap_work_ints(n, m));
    outcome o{LSAP_SOLVED, std::vector<int>(n), std::vector<double>(n), std::vector<double>(m), 0};
    const lsap_problem p{a.data(), n, m, by_columns, unmatched, phases, nullptr, nullptr,
                         check_costs, team};
    o.status = lsap_solve(p, o.col.data(), o.u.data(), o.v.data(), doubles.data(), ints.data());
    for (int i = 0; i < n && o.status == LSAP_SOLVED; i++)
        o.total += o.col[i] < 0 ? unmatched
                                : (by_columns ? a[i + std::size_t(o.col[i]) * n] : a[std::size_t(i) * m + o.col[i]]);
    return o;
}

outcome solve(const std::vector<double> &a, int n, int phases) { return solve(a, n, n, phases); }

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

// Every family's n x n costs, drawn from `g`, given to `check`.
void for_each_family(int n, std::mt19937_64 &g,
                     const std::function<void(const named_family &, const std::vector<double> &)> &check) {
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
        check(f, a);
    }
}

TEST(DenseFastPaths, TheAuctionStartFindsThePlainOptimumOnStructuredAndRandomCosts) {
    for (int n : {64, 65, 127, 200}) {
        for (int seed = 0; seed < 3; seed++) {
            std::mt19937_64 g(seed * 1000 + n);
            for_each_family(n, g, [&](const named_family &f, const std::vector<double> &a) {
                const std::string label = std::string(f.name) + ", n " + std::to_string(n) +
                                          ", seed " + std::to_string(seed);
                const outcome fast = solve(a, n, LSAP_DEFAULT_PHASES), plain = solve(a, n, PLAIN);
                if (f.integral)
                    expect_optimal(a, n, fast, label);
                ASSERT_EQ(fast.status, LSAP_SOLVED) << label;
                EXPECT_NEAR(double(fast.total), double(plain.total),
                            f.integral ? 0.0 : 1e-12 * std::fabs(double(plain.total))) << label;
            });
        }
    }
}

// The two threads tests may use; every split is exercised, small problems
// included, since the team is handed to the kernel directly (the scans of
// single rows from 8192 columns on).
const int TEAM = 2;

struct team_holder {
    std::vector<char> memory;
    lsap_team *team;
    team_holder() : memory(lsap_team_bytes(TEAM)), team(lsap_team_start(memory.data(), TEAM)) {}
    ~team_holder() { lsap_team_stop(team); }
};

void expect_same(const outcome &one, const outcome &team, const std::string &label) {
    ASSERT_EQ(one.status, team.status) << label;
    EXPECT_EQ(one.col, team.col) << label;
    EXPECT_EQ(one.u, team.u) << label; // bit for bit: the same arithmetic
    EXPECT_EQ(one.v, team.v) << label;
}

TEST(DenseFastPaths, ATeamGivesWhatOneThreadGivesOnEveryShapeAndOption) {
    team_holder held;
    ASSERT_EQ(lsap_team_size(held.team), TEAM);
    std::mt19937_64 g(11);
    std::uniform_real_distribution<double> uniform(0, 1);
    struct shape {
        int n, m;
    };
    // Rows of 8192 columns and more have each of their scans split too.
    const shape shapes[] = {{1, 1},     {3, 5},      {31, 33},    {64, 64},   {65, 200},
                            {150, 150}, {97, 1000},  {5, 8192},   {40, 8200}, {70, 9001}};
    for (const shape &sh : shapes) {
        for (int kind = 0; kind < 4; kind++) {
            const int n = sh.n, m = sh.m;
            std::vector<double> a(std::size_t(n) * m);
            for (int i = 0; i < n; i++)
                for (int j = 0; j < m; j++) {
                    double &x = a[std::size_t(i) * m + j];
                    x = kind == 0   ? uniform(g)
                        : kind == 1 ? double(g() % 10)
                        : kind == 2 ? double(i + 1) * (j + 1) + uniform(g)
                                    : (g() % 7 == 0 ? INF : uniform(g));
                }
            for (double unmatched : {INF, 0.05}) {
                for (int layout = 0; layout < 3; layout++) {
                    const bool by_columns = layout == 1, check = layout == 2;
                    std::vector<double> laid(a);
                    if (by_columns)
                        for (int i = 0; i < n; i++)
                            for (int j = 0; j < m; j++)
                                laid[i + std::size_t(j) * n] = a[std::size_t(i) * m + j];
                    const std::string label = "n " + std::to_string(n) + ", m " + std::to_string(m) +
                                              ", kind " + std::to_string(kind) + ", unmatched " +
                                              std::to_string(unmatched) + ", layout " +
                                              std::to_string(layout);
                    expect_same(solve(laid, n, m, LSAP_DEFAULT_PHASES, nullptr, unmatched, by_columns, check),
                                solve(laid, n, m, LSAP_DEFAULT_PHASES, held.team, unmatched, by_columns, check),
                                label);
                }
            }
        }
    }
}

TEST(DenseFastPaths, ATeamGivesWhatOneThreadGivesWithTheAuctionStart) {
    team_holder held;
    for (int n : {64, 100, 257}) {
        std::mt19937_64 g(n);
        for_each_family(n, g, [&](const named_family &f, const std::vector<double> &a) {
            expect_same(solve(a, n, n, LSAP_DEFAULT_PHASES), solve(a, n, n, LSAP_DEFAULT_PHASES, held.team),
                        std::string(f.name) + ", n " + std::to_string(n));
        });
    }
}

TEST(DenseFastPaths, OnlyProblemsOfThousandsOfColumnsGetThreads) {
    EXPECT_EQ(lsap_threads_worth(500, 8), 1);
    EXPECT_EQ(lsap_threads_worth(3000, 1), 1);
    EXPECT_EQ(lsap_threads_worth(3000, 8), 1);
    EXPECT_EQ(lsap_threads_worth(4096, 8), 2);
    EXPECT_EQ(lsap_threads_worth(8192, 4), 4);
    EXPECT_EQ(lsap_threads_worth(1 << 30, 1000), LSAP_MOST_THREADS);
}

using DenseFace = HostTest;

// Wide enough for the face to start its team: integers, which the face
// copies to rows, where the team works.
const int TEAM_ROWS = 200, TEAM_COLUMNS = 4100;

SEXP integer_costs(bool products) {
    SEXP cost = Rf_allocMatrix(INTSXP, TEAM_ROWS, TEAM_COLUMNS);
    std::mt19937_64 g(5);
    for (int j = 0; j < TEAM_COLUMNS; j++)
        for (int i = 0; i < TEAM_ROWS; i++)
            INTEGER(cost)[i + std::size_t(j) * TEAM_ROWS] = products ? (i + 1) * (j + 1) : int(g() % 1000);
    return cost;
}

SEXP call_face(SEXP cost, SEXP threads) {
    return R_qv_solve_assignment(cost, Rf_ScalarLogical(0), R_NilValue, R_NilValue, threads);
}

// A jump out of a poll stops and joins the team before its memory goes
// (the sanitized build sees a thread or a block left behind).
TEST_F(DenseFace, AJumpOutOfAPollStopsTheTeamAndLeavesNothingHeld) {
    SEXP cost = integer_costs(true);
    host_interrupt_at(1);
    EXPECT_THROW(call_face(cost, Rf_ScalarInteger(TEAM)), HostInterrupt);
    EXPECT_EQ(host().interrupts_raised, 1);
}

TEST_F(DenseFace, TheFaceWithATeamGivesTheOneThreadAnswer) {
    for (bool products : {false, true}) {
        SEXP cost = integer_costs(products);
        SEXP one = call_face(cost, R_NilValue), two = call_face(cost, Rf_ScalarInteger(TEAM));
        ASSERT_EQ(XLENGTH(one), XLENGTH(two));
        for (int i = 0; i < TEAM_ROWS; i++)
            EXPECT_EQ(INTEGER(two)[i], INTEGER(one)[i]) << "row " << i << (products ? ", products" : "");
    }
}

} // namespace
