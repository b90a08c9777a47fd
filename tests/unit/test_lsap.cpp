// The shortest-augmenting-path solver: optimal totals against brute force,
// forbidden pairs, infeasibility, Ctrl-C, and its .Call face.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "host.h"
#include "lsap.h"

extern "C" SEXP R_qv_solve_assignment(SEXP cost, SEXP nrow, SEXP ncol, SEXP maximum);

namespace {

// Infinity has two uses here: in the costs it forbids a pair, and as unmatched it means that no
// row may stay unassigned.
const double INF = std::numeric_limits<double>::infinity();

using Lsap = HostTest;

// The kernel on row-major costs; the status, with the columns in *assigned.
lsap_status solve(const std::vector<double> &a, int n, int m, std::vector<int> *assigned) {
    std::vector<double> doubles(lsap_work_doubles(n, m));
    std::vector<int> ints(lsap_work_ints(n, m));
    assigned->assign(n, -1);
    return lsap_solve(a.data(), n, m, assigned->data(), doubles.data(), ints.data(), nullptr,
                      nullptr);
}

// The smallest total over every injective map of rows to columns (Inf when
// each one uses a forbidden pair), by trying every permutation of columns.
double brute_force(const std::vector<double> &a, int n, int m) {
    std::vector<int> perm(m);
    std::iota(perm.begin(), perm.end(), 0);
    double best = INF;
    do {
        double total = 0;
        for (int i = 0; i < n; i++)
            total += a[i * m + perm[i]];
        best = std::min(best, total);
    } while (std::next_permutation(perm.begin(), perm.end()));
    return best;
}

TEST_F(Lsap, MatchesBruteForceAndNeverUsesAForbiddenPair) {
    std::mt19937 gen(42);
    for (int trial = 0; trial < 400; trial++) {
        const int n = 1 + trial % 5, m = n + (trial / 5) % 3;
        const double forbidden_share = (trial % 4) * 0.15;
        std::uniform_int_distribution<int> small(0, 4);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<double> a(n * m);
        for (double &x : a) {
            x = trial % 2 ? small(gen) : unit(gen) * 1e-300;
            if (unit(gen) < forbidden_share)
                x = INF;
        }
        std::vector<int> col;
        const double best = brute_force(a, n, m);
        const lsap_status status = solve(a, n, m, &col);
        if (best == INF) {
            EXPECT_EQ(status, LSAP_INFEASIBLE) << "trial " << trial;
            continue;
        }
        ASSERT_EQ(status, LSAP_SOLVED) << "trial " << trial;
        std::vector<int> used(m, 0);
        double total = 0;
        for (int i = 0; i < n; i++) {
            ASSERT_TRUE(col[i] >= 0 && col[i] < m);
            EXPECT_EQ(used[col[i]]++, 0) << "column given twice, trial " << trial;
            total += a[i * m + col[i]];
        }
        EXPECT_EQ(total, best) << "trial " << trial; // small integers and one scale: exact
    }
}

TEST_F(Lsap, HallViolationWithoutAForbiddenRowIsInfeasible) {
    // Rows 0 and 1 can only take column 0.
    const std::vector<double> a = {1, INF, INF, 2, INF, INF, 3, 4, 5};
    std::vector<int> col;
    EXPECT_EQ(solve(a, 3, 3, &col), LSAP_INFEASIBLE);
}

TEST_F(Lsap, RangeCheckRefusesWhatCouldOverflow) {
    EXPECT_TRUE(lsap_range_ok(-1e300, 1e300, 1000));
    EXPECT_TRUE(lsap_range_ok(5, 5, 1));
    EXPECT_FALSE(lsap_range_ok(-1.7e308, 1.7e308, 2));
    EXPECT_FALSE(lsap_range_ok(0, 1e306, 100000));
}

// The face's arguments: a column-major matrix of `type` and its dimensions.
struct call_args {
    SEXP cost, nrow, ncol, maximum;
};

call_args face_args(SEXPTYPE type, int nr, int nc, const std::vector<double> &column_major,
                    bool maximum = false) {
    call_args args{Rf_allocVector(type, R_xlen_t(nr) * nc), Rf_ScalarInteger(nr),
                   Rf_ScalarInteger(nc), Rf_ScalarLogical(maximum)};
    for (std::size_t k = 0; k < column_major.size(); k++) {
        if (type == REALSXP)
            REAL(args.cost)[k] = column_major[k];
        else
            INTEGER(args.cost)[k] = int(column_major[k]);
    }
    return args;
}

std::vector<int> call_face(const call_args &args) {
    SEXP res = R_qv_solve_assignment(args.cost, args.nrow, args.ncol, args.maximum);
    return std::vector<int>(INTEGER(res), INTEGER(res) + XLENGTH(res));
}

TEST_F(Lsap, FaceGivesEachRowItsColumnForEveryShapeAndType) {
    const int NA = NA_INTEGER;
    struct face_case {
        SEXPTYPE type;
        int nr, nc;
        std::vector<double> cost; // column-major
        bool maximum;
        std::vector<int> expected;
    };
    const std::vector<face_case> cases = {
        // rows (4, 1, 3), (2, 0, 5), (3, 2, 2)
        {REALSXP, 3, 3, {4, 2, 3, 1, 0, 2, 3, 5, 2}, false, {2, 1, 3}},
        {INTSXP, 3, 3, {4, 2, 3, 1, 0, 2, 3, 5, 2}, false, {2, 1, 3}},
        {REALSXP, 3, 3, {4, 2, 3, 1, 0, 2, 3, 5, 2}, true, {1, 3, 2}},
        // wide: rows (9, 1, 9), (1, 9, 9)
        {REALSXP, 2, 3, {9, 1, 1, 9, 9, 9}, false, {2, 1}},
        {LGLSXP, 2, 3, {1, 0, 0, 1, 1, 1}, false, {2, 1}},
        // tall: rows (1, 9), (5, 5), (9, 1): the middle row is left over
        {REALSXP, 3, 2, {1, 5, 9, 9, 5, 1}, false, {1, NA, 2}},
        {REALSXP, 3, 2, {1, 5, 9, 9, 5, 1}, true, {2, NA, 1}},
        // forbidden pairs steer the result away from the cheapest cells
        {REALSXP, 2, 2, {INF, 1, 1, 100}, false, {2, 1}},
        {REALSXP, 2, 2, {-INF, 1, 1, 0}, true, {2, 1}},
        {REALSXP, 0, 3, {}, false, {}},
        {REALSXP, 2, 0, {}, false, {NA, NA}},
    };
    for (const face_case &c : cases) {
        host_reset();
        const call_args args = face_args(c.type, c.nr, c.nc, c.cost, c.maximum);
        EXPECT_EQ(call_face(args), c.expected) << c.nr << " x " << c.nc;
        EXPECT_EQ(host().protect_depth, 0);
    }
}

TEST_F(Lsap, FaceAnswersUnsolvableCostsWithACode) {
    struct code_case {
        std::vector<double> cost;
        bool maximum;
        int code;
    };
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const std::vector<code_case> cases = {
        {{1, NaN, 3, 4}, false, -1},
        {{1, host_na(), 3, 4}, false, -1},
        {{1, -INF, 3, 4}, false, -1},
        {{1, INF, 3, 4}, true, -1},
        {{-1.7e308, 1.7e308, 0, 0}, false, -2},
        {{INF, INF, 1, 1}, false, -3},
        {{-INF, -INF, 1, 1}, true, -3},
    };
    for (const code_case &c : cases)
        EXPECT_EQ(call_face(face_args(REALSXP, 2, 2, c.cost, c.maximum)), std::vector<int>{c.code});
    const call_args na_int = face_args(INTSXP, 1, 2, {1, 2});
    INTEGER(na_int.cost)[1] = NA_INTEGER;
    EXPECT_EQ(call_face(na_int), std::vector<int>{-1});
}

TEST_F(Lsap, FaceRefusesArgumentsThatDoNotDescribeAMatrix) {
    call_args args = face_args(REALSXP, 2, 2, {1, 2, 3, 4});
    args.nrow = Rf_ScalarInteger(3);
    EXPECT_THROW(R_qv_solve_assignment(args.cost, args.nrow, args.ncol, args.maximum), HostError);
    args.nrow = Rf_ScalarInteger(-2);
    args.ncol = Rf_ScalarInteger(-2);
    EXPECT_THROW(R_qv_solve_assignment(args.cost, args.nrow, args.ncol, args.maximum), HostError);
    args = face_args(REALSXP, 2, 2, {1, 2, 3, 4});
    args.maximum = Rf_ScalarLogical(NA_LOGICAL);
    EXPECT_THROW(R_qv_solve_assignment(args.cost, args.nrow, args.ncol, args.maximum), HostError);
    EXPECT_EQ(host().protect_depth, 0);
}

// Cost (i + 1)(j + 1), the same in either layout: every search crosses most
// of the matching, so a solve scans far more cells than one poll interval,
// and the anti-diagonal is the unique optimum.
const int LONG_N = 300;
// With n = 3 the anti-diagonal totals 3 + 4 + 3 = 10 and the diagonal 1 + 4 + 9 = 14: the dearest
// row belongs with the cheapest column.
std::vector<double> long_solve_costs() {
    std::vector<double> cost(LONG_N * LONG_N);
    for (int i = 0; i < LONG_N; i++)
        for (int j = 0; j < LONG_N; j++)
            cost[i * LONG_N + j] = double(i + 1) * (j + 1);
    return cost;
}

// Ctrl-C or a time limit: R jumps out of the poll and the face's scratch
// goes as it does (the fixture fails on a block left behind).
TEST_F(Lsap, AJumpOutOfAPollGivesTheScratchBack) {
    const call_args args = face_args(REALSXP, LONG_N, LONG_N, long_solve_costs());
    host_interrupt_at(0);
    EXPECT_THROW(R_qv_solve_assignment(args.cost, args.nrow, args.ncol, args.maximum),
                 HostInterrupt);
    EXPECT_EQ(host().callocs, 1);
    const std::vector<std::string> &events = host().events;
    // The block is freed last, after the handlers have seen the interrupt.
    EXPECT_EQ(std::find(events.begin(), events.end(), "free"), events.end() - 1);
    EXPECT_LT(std::find(events.begin(), events.end(), "interrupt"), events.end() - 1);
    EXPECT_TRUE(host().live.empty());

    host_reset(); // which takes the arguments back too
    const call_args again = face_args(REALSXP, LONG_N, LONG_N, long_solve_costs());
    host_time_limit_at(0);
    EXPECT_THROW(R_qv_solve_assignment(again.cost, again.nrow, again.ncol, again.maximum),
                 HostError);
    EXPECT_EQ(host().time_limits_raised, 1);
    EXPECT_EQ(host().frees, 1);
}

TEST_F(Lsap, AResumedInterruptFinishesTheSolve) {
    const call_args args = face_args(REALSXP, LONG_N, LONG_N, long_solve_costs());
    host_interrupt_at(0);
    host().resume_interrupts = true;
    const std::vector<int> got = call_face(args);
    EXPECT_EQ(host().interrupts_raised, 1);
    for (int i = 0; i < LONG_N; i++)
        EXPECT_EQ(got[i], LONG_N - i);
}

TEST_F(Lsap, WithoutCtrlCTheLongSolveFinishes) {
    std::vector<int> col;
    ASSERT_EQ(solve(long_solve_costs(), LONG_N, LONG_N, &col), LSAP_SOLVED);
    EXPECT_GT(host().interrupt_checks, 0) << "a solve this long must poll";
    for (int i = 0; i < LONG_N; i++)
        EXPECT_EQ(col[i], LONG_N - 1 - i);
}

} // namespace
