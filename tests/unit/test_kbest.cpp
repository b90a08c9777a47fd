// The k best assignments: the kernel against every assignment listed, its
// polls, and its .Call face.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "host.h"
#include "assignment/kbest.h"
#include "assignment/dense.h"

// C linkage carries no argument types, so this declaration has to be kept in step with the
// definition by hand: a mismatch would still link.
extern "C" SEXP R_qv_best_assignments(SEXP cost, SEXP nrow, SEXP ncol, SEXP count,
                                      SEXP maximum);

namespace {

const double INF = std::numeric_limits<double>::infinity();

using Kbest = HostTest;

// A row-major n x m problem, its root solved by lsap_solve.
struct problem {
    int n, m;
    std::vector<double> a;
    // Entry i is the 0-based column given to row i.
    std::vector<int> col4row;
    // One value per row in u and one per column in v; k_best hands both on with col4row as the
    // root that kbest_solve starts from.
    std::vector<double> u, v;
    lsap_status status;
};

// Takes a by value and moves it into the problem, so the solver reads p.a, the copy that later
// calls also use. The LSAP_SOLVED written here is only a placeholder until lsap_solve returns;
// callers must check status before they rely on the root.
problem solved(int n, int m, std::vector<double> a) {
    problem p{n, m, std::move(a), std::vector<int>(n), std::vector<double>(n),
              std::vector<double>(m), LSAP_SOLVED};
    std::vector<double> doubles(lsap_work_doubles(n, m));
    std::vector<int> ints(lsap_work_ints(n, m));
    const lsap_problem root{p.a.data(), n, m, false, INF, LSAP_DEFAULT_PHASES, nullptr, nullptr};
    p.status = lsap_solve(root, p.col4row.data(), p.u.data(), p.v.data(), doubles.data(),
                          ints.data());
    return p;
}

struct outcome {
    kbest_status status;
    // One entry per solution, each holding n 0-based columns; left empty unless status is
    // KBEST_DONE.
    std::vector<std::vector<int>> solutions;
};

bool never(void *) { return false; }

// Sizes the scratch for k and runs the kernel on the root held in p, which must have been solved.
// Solution s lies in columns from s * n up to (s + 1) * n, and only the first found of the k slots
// are read. The default stop ignores its data, so the null pointer is never followed.
outcome k_best(const problem &p, int k, bool (*stop)(void *) = never, void *data = nullptr) {
    std::vector<double> doubles(kbest_work_doubles(p.n, p.m, k));
    std::vector<int> ints(kbest_work_ints(p.n, p.m, k));
    std::vector<int> columns(std::size_t(p.n) * k);
    const kbest_root root{p.col4row.data(), p.u.data(), p.v.data()};
    int found = 0;
    outcome out{kbest_solve(p.a.data(), p.n, p.m, k, root, columns.data(), &found,
                            doubles.data(), ints.data(), stop, data),
                {}};
    for (int s = 0; out.status == KBEST_DONE && s < found; s++)
        out.solutions.emplace_back(columns.begin() + std::size_t(s) * p.n,
                                   columns.begin() + std::size_t(s + 1) * p.n);
    return out;
}

// A forbidden pair adds INF and no cost here is minus infinity, so one such pair makes the whole
// total INF; every_total relies on that to drop the assignment.
double total(const problem &p, const std::vector<int> &col) {
    double sum = 0;
    for (int i = 0; i < p.n; i++)
        sum += p.a[std::size_t(i) * p.m + col[i]];
    return sum;
}

// The totals of every assignment that avoids the forbidden pairs, ascending.
std::vector<double> every_total(const problem &p) {
    std::vector<int> perm(p.m);
    // next_permutation visits every order only when it starts from the ascending one.
    std::iota(perm.begin(), perm.end(), 0);
    std::set<std::vector<int>> seen;
    std::vector<double> totals;
    do {
        std::vector<int> col(perm.begin(), perm.begin() + p.n);
        const double t = total(p, col);
        // Only the first n columns of a permutation matter, so each choice turns up (m - n)! times
        // and the set keeps it once. With n = 1 and m = 3, six permutations give three
        // assignments, each seen twice.
        if (t < INF && seen.insert(col).second)
            totals.push_back(t);
    } while (std::next_permutation(perm.begin(), perm.end()));
    std::sort(totals.begin(), totals.end());
    return totals;
}

// Kind 0 gives reals from 0 to 1, where ties are unlikely; kind 1 gives whole numbers 0 to 3,
// where many totals tie; kind 2 is kind 1 with about three cells in ten forbidden.
std::vector<double> random_costs(std::mt19937 &gen, int cells, int kind) {
    std::uniform_int_distribution<int> small(0, 3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> a(cells);
    for (double &x : a) {
        x = kind == 0 ? unit(gen) : small(gen);
        if (kind == 2 && unit(gen) < 0.3)
            x = INF;
    }
    return a;
}

TEST_F(Kbest, TheKBestAreTheKLeastTotalsEachOnceAndTheirNumberIsCapped) {
    std::mt19937 gen(11);
    for (int trial = 0; trial < 600; trial++) {
        // Shape and kind repeat every 15 trials and k moves on every 15, so each of the 60
        // combinations is drawn ten times. Trial 17 has n = 3, m = 3, kind 2 and k = 3.
        const int n = 1 + trial % 5, m = n + (trial / 5) % 3, kind = trial % 3;
        const problem p = solved(n, m, random_costs(gen, n * m, kind));
        // Forbidden pairs can leave no assignment at all, and then there is no root to start from.
        if (p.status != LSAP_SOLVED)
            continue;
        const std::vector<double> want = every_total(p);
        const int k = std::vector<int>{1, 3, 12, 500}[(trial / 15) % 4];
        const outcome got = k_best(p, k);
        ASSERT_EQ(got.status, KBEST_DONE);
        // Trial 48 is 4 x 4 without forbidden pairs and asks for 500, so it must get exactly 4! =
        // 24.
        ASSERT_EQ(got.solutions.size(), std::min<std::size_t>(k, want.size())) << "trial " << trial;
        std::vector<double> totals;
        std::set<std::vector<int>> distinct;
        for (const std::vector<int> &col : got.solutions) {
            EXPECT_TRUE(distinct.insert(col).second) << "listed twice, trial " << trial;
            std::vector<int> columns = col;
            std::sort(columns.begin(), columns.end());
            EXPECT_TRUE(std::adjacent_find(columns.begin(), columns.end()) == columns.end());
            totals.push_back(total(p, col));
        }
        // The root is itself a best assignment, so it must come back first, even when others tie
        // with it.
        EXPECT_EQ(got.solutions[0], p.col4row);
        if (kind != 0) { // whole numbers: the order is exact
            EXPECT_TRUE(std::is_sorted(totals.begin(), totals.end())) << "trial " << trial;
        }
        // Real costs may round differently along the kernel's way and in total(), so near-equal
        // solutions may be listed in either order. Sorting first compares the totals as a set,
        // within a small tolerance.
        std::sort(totals.begin(), totals.end());
        for (std::size_t s = 0; s < totals.size(); s++)
            EXPECT_NEAR(totals[s], want[s], 1e-12) << "trial " << trial << ", solution " << s;
    }
}

// Cost (i + 1)(j + 1): every search crosses most of the matching.
problem long_search(int n) {
    std::vector<double> a(std::size_t(n) * n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++)
            a[std::size_t(i) * n + j] = double(i + 1) * (j + 1);
    return solved(n, n, a);
}

// Counts before it compares, so the third poll is the first to answer true.
bool count_and_stop_at_third(void *data) { return ++*static_cast<int *>(data) >= 3; }
// The count is never negative, so this only records the polls and lets the search run on.
bool count_polls(void *data) { return ++*static_cast<int *>(data) < 0; }

TEST_F(Kbest, ALongSearchPollsAndStopsWhenAsked) {
    const problem p = long_search(300);
    int polls = 0;
    EXPECT_EQ(k_best(p, 400, count_and_stop_at_third, &polls).status, KBEST_INTERRUPTED);
    // Exactly three: no poll follows the one that asked to stop. The full run below must poll more
    // often, which shows that the stop cut the search short.
    EXPECT_EQ(polls, 3);
    polls = 0;
    const outcome done = k_best(p, 400, count_polls, &polls);
    EXPECT_EQ(done.status, KBEST_DONE);
    EXPECT_EQ(done.solutions.size(), 400u);
    EXPECT_GT(polls, 3);
}

// The face's arguments: a column-major double matrix and its dimensions.
SEXP call_face(int nr, int nc, const std::vector<double> &column_major, int k,
               bool maximum = false) {
    SEXP cost = Rf_allocVector(REALSXP, R_xlen_t(nr) * nc);
    std::copy(column_major.begin(), column_major.end(), REAL(cost));
    return R_qv_best_assignments(cost, Rf_ScalarInteger(nr), Rf_ScalarInteger(nc),
                                 Rf_ScalarInteger(k), Rf_ScalarLogical(maximum));
}

std::vector<int> values(SEXP x) { return std::vector<int>(INTEGER(x), INTEGER(x) + XLENGTH(x)); }

// The face's answer to costs it cannot solve: a single double.
double code(SEXP x) { return TYPEOF(x) == REALSXP && XLENGTH(x) == 1 ? REAL(x)[0] : 0.0; }

TEST_F(Kbest, FaceGivesEachSolutionTheColumnOfEveryRowInEitherOrientation) {
    // Columns are 1-based, with one block of nr entries per solution and NA for a row left over.
    // In the tall case rows 1 and 3 cost 1 + 1 = 2, then rows 2 and 3 cost 5 + 1 = 6, ahead of
    // rows 1 and 2 at 1 + 6 = 7.
    const int NA = NA_INTEGER;
    // rows (1, 9), (5, 6), (9, 1): tall, so the middle row is left over first
    EXPECT_EQ(values(call_face(3, 2, {1, 5, 9, 9, 6, 1}, 2)), (std::vector<int>{1, NA, 2, NA, 1, 2}));
    // its transpose: two rows, three columns
    EXPECT_EQ(values(call_face(2, 3, {1, 9, 5, 6, 9, 1}, 2)), (std::vector<int>{1, 3, 2, 3}));
    // Five are asked for but only two exist; maximising puts the diagonal, total 2, before the
    // other, total 0.
    EXPECT_EQ(values(call_face(2, 2, {1, 0, 0, 1}, 5, true)), (std::vector<int>{1, 2, 2, 1}));
    EXPECT_EQ(values(call_face(0, 3, {}, 4)), std::vector<int>{});
    // Without columns there is one solution, every row left over, whatever the count asked for.
    EXPECT_EQ(values(call_face(2, 0, {}, 4)), (std::vector<int>{NA, NA}));
}

TEST_F(Kbest, FaceAnswersUnsolvableCostsWithACode) {
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(code(call_face(2, 2, {1, NaN, 3, 4}, 2)), -1);
    // Infinity forbids a pair only on the losing side: minus infinity is refused when minimising,
    // and plus infinity when maximising.
    EXPECT_EQ(code(call_face(2, 2, {1, -INF, 3, 4}, 2)), -1);
    EXPECT_EQ(code(call_face(2, 2, {1, INF, 3, 4}, 2, true)), -1);
    // Each cost is finite, but their difference, 3.4e308, is beyond the largest double.
    EXPECT_EQ(code(call_face(1, 2, {-1.7e308, 1.7e308}, 2)), -2);
    // n costs of 5e307 would add up past the largest double
    EXPECT_EQ(code(call_face(4, 4, std::vector<double>(16, 5e307), 2)), -2);
    // Column 1 is forbidden to both rows, so both would need column 2.
    EXPECT_EQ(code(call_face(2, 2, {INF, INF, 1, 1}, 2)), -3);
}

TEST_F(Kbest, FaceRefusesArgumentsThatDoNotDescribeAProblem) {
    SEXP cost = Rf_allocVector(REALSXP, 4);
    std::fill(REAL(cost), REAL(cost) + 4, 1.0);
    SEXP two = Rf_ScalarInteger(2), no = Rf_ScalarLogical(0);
    // Each call spoils one argument and keeps the others valid. Here 3 x 2 cells do not match a
    // cost of length 4.
    EXPECT_THROW(R_qv_best_assignments(cost, Rf_ScalarInteger(3), two, two, no), HostError);
    EXPECT_THROW(R_qv_best_assignments(cost, two, two, Rf_ScalarInteger(0), no), HostError);
    EXPECT_THROW(R_qv_best_assignments(cost, two, two, two, Rf_ScalarLogical(NA_LOGICAL)),
                 HostError);
    EXPECT_THROW(R_qv_best_assignments(Rf_allocVector(INTSXP, 4), two, two, two, no), HostError);
}

TEST_F(Kbest, CtrlCInTheFaceGivesTheScratchBack) {
    const int n = 300;
    std::vector<double> cost(std::size_t(n) * n);
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++)
            cost[std::size_t(j) * n + i] = double(i + 1) * (j + 1);
    call_face(n, n, cost, 400);
    // The undisturbed run tells how many polls there are; the number must be read before
    // host_reset. Checks count from 0, so the last is polls - 1, and more than one poll is needed
    // for first and last to differ.
    const int polls = host().interrupt_checks;
    ASSERT_GT(polls, 1);
    for (int check : {0, polls - 1}) { // the first poll and the last
        host_reset();
        host_interrupt_at(check);
        EXPECT_THROW(call_face(n, n, cost, 400), HostInterrupt);
        EXPECT_EQ(host().interrupts_raised, 1);
    }
}

} // namespace
