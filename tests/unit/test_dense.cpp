// The dense assignment kernel: optimal totals against brute force under
// every set of initialisation phases, `unmatched`, the potentials it gives
// back, forbidden pairs, infeasibility, the range guard, Ctrl-C, and its
// .Call face.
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
#include "assignment/dense.h"

// Runs small and mid-sized cost matrices through the kernel directly, and SEXP matrices through
// this entry point, comparing each answer with one obtained another way. Kernel tests write costs
// row-major and go through solve, which can lay them out by columns. For the smallest matrices
// brute_force supplies the optimum and expect_solution then checks the map, the total and the
// potentials together. Larger matrices lean on the row-major result or on a cost whose optimum is
// known in closed form. Face tests build arguments with face_args, and those that arm an interrupt
// or time limit do so after the matrix is built and before the call.
extern "C" SEXP R_qv_solve_assignment(SEXP cost, SEXP maximum, SEXP unmatched, SEXP phases,
                                      SEXP threads);

namespace {

const double INF = std::numeric_limits<double>::infinity();

using Lsap = HostTest;

// Everything one kernel call gives back. The vectors are sized by solve before the call, so they
// exist whatever the status, but the tests read them only after LSAP_SOLVED.
struct solution {
    lsap_status status;
    std::vector<int> col; // by row, -1: unassigned
    std::vector<double> u, v;
};

// The kernel on row-major costs, or on their column-major copy.
solution solve(const std::vector<double> &a, int n, int m, int phases = LSAP_DEFAULT_PHASES,
               double unmatched = INF, bool by_columns = false, bool check_costs = false) {
    std::vector<double> laid(a);
    // Cell (i, j) moves from i * m + j to i + j * n. With n = 2 and m = 3, cell (0, 1) goes from
    // index 1 to index 2.
    if (by_columns)
        for (int i = 0; i < n; i++)
            for (int j = 0; j < m; j++)
                laid[i + j * n] = a[i * m + j];
    // The kernel works in buffers its caller owns, so both must have the sizes these functions
    // give for the same n and m, and must outlive the call.
    std::vector<double> doubles(lsap_work_doubles(n, m));
    std::vector<int> ints(lsap_work_ints(n, m));
    solution s{LSAP_SOLVED, std::vector<int>(n), std::vector<double>(n), std::vector<double>(m)};
    // The two null pointers are the poll callback and its data, so a solve through this helper
    // cannot be stopped early.
    const lsap_problem p{laid.data(), n, m, by_columns, unmatched, phases, nullptr, nullptr, check_costs};
    s.status = lsap_solve(p, s.col.data(), s.u.data(), s.v.data(), doubles.data(), ints.data());
    return s;
}

// The smallest total over every injective map of rows to columns, a row
// also free to stay unassigned at `unmatched` (Inf when every map uses a
// forbidden pair), by trying each row's every choice in turn.
double best_from(const std::vector<double> &a, int n, int m, double unmatched, int i,
                 std::vector<bool> &used) {
    // No rows are left, so nothing more is paid. The cost of each choice is added on the way back
    // up.
    if (i == n)
        return 0;
    // The first candidate leaves row i out. At an unmatched of Inf this sum is Inf, so any finite
    // choice below beats it, and Inf survives only when no complete map exists.
    double best = unmatched + best_from(a, n, m, unmatched, i + 1, used);
    for (int j = 0; j < m; j++) {
        if (used[j] || a[i * m + j] == INF)
            continue;
        // The column is taken only while the later rows are tried and is released afterwards, so
        // each choice of row i starts from the same set. The search is exponential in n, which is
        // why its callers keep n at 5 or less.
        used[j] = true;
        best = std::min(best, a[i * m + j] + best_from(a, n, m, unmatched, i + 1, used));
        used[j] = false;
    }
    return best;
}

double brute_force(const std::vector<double> &a, int n, int m, double unmatched = INF) {
    std::vector<bool> used(m, false);
    return best_from(a, n, m, unmatched, 0, used);
}

// Checks a solution: a valid map, its total, and the potentials assignment/dense.h
// promises (exact here: the costs are small integers).
void expect_solution(const std::vector<double> &a, int n, int m, double unmatched,
                     const solution &s, double best, const std::string &label) {
    // A fatal assertion leaves only this helper, not the test that called it, so a caller looping
    // over trials goes on to the next one.
    ASSERT_EQ(s.status, LSAP_SOLVED) << label;
    std::vector<int> used(m, 0);
    double total = 0;
    for (int i = 0; i < n; i++) {
        const int j = s.col[i];
        // A row may stay out only when there is a finite price for it. Its potential must then
        // equal that price, just as a matched row's potential equals its reduced cost.
        if (j < 0) {
            ASSERT_NE(unmatched, INF) << label;
            total += unmatched;
            EXPECT_EQ(s.u[i], unmatched) << label;
            continue;
        }
        ASSERT_LT(j, m) << label;
        // The comparison sees the count before the increment, so a second row on the same column
        // reads 1 and fails. The counts are used again below to find the unused columns.
        EXPECT_EQ(used[j]++, 0) << "column given twice, " << label;
        total += a[i * m + j];
        // Zero reduced cost on every chosen pair, with none negative elsewhere, is what proves the
        // map optimal. A forbidden pair fails here as well, since Inf minus finite potentials
        // stays Inf.
        EXPECT_EQ((a[i * m + j] - s.v[j]) - s.u[i], 0.0) << "pair not tight, " << label;
    }
    EXPECT_EQ(total, best) << label;
    // When n == m and no row may stay out, every column is taken, so a constant can move between
    // the row and column potentials and the sign of v is free. Otherwise a column can be left
    // over, and the proof needs v <= 0 with 0 on each unused column.
    const bool every_column_used = n == m && unmatched == INF;
    for (int j = 0; j < m; j++) {
        if (!every_column_used) {
            EXPECT_LE(s.v[j], 0.0) << label;
        }
        if (!used[j]) {
            EXPECT_EQ(s.v[j], 0.0) << "unused column " << j << ", " << label;
        }
        for (int i = 0; i < n; i++)
            if (a[i * m + j] != INF) {
                EXPECT_GE((a[i * m + j] - s.v[j]) - s.u[i], 0.0) << label;
            }
    }
    // A potential above the price would mean that the row does better by staying out. With
    // unmatched at Inf this holds for any finite u.
    for (int i = 0; i < n; i++)
        EXPECT_LE(s.u[i], unmatched) << label;
}

// The value 0 asks for no initialisation phase at all. Whatever the phases prepare, the optimal
// total must not change, so every set is held to the same brute-force value.
const int PHASE_SETS[] = {0,
                          LSAP_COLUMN_REDUCTION,
                          LSAP_COLUMN_REDUCTION | LSAP_REDUCTION_TRANSFER,
                          LSAP_ROW_REDUCTION,
                          LSAP_COLUMN_REDUCTION | LSAP_ROW_REDUCTION,
                          LSAP_DEFAULT_PHASES};

TEST_F(Lsap, EveryPhaseSetMatchesBruteForceWithValidPotentials) {
    std::mt19937 gen(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // The settings repeat every 60 trials, with fresh random costs each time. Trial 7, for
    // example, has n = 3, m = 4, a forbidden share of 0.45 and costs from -6 to 6.
    for (int trial = 0; trial < 600; trial++) {
        const int n = 1 + trial % 5, m = n + (trial / 5) % 3;
        const double forbidden_share = (trial % 4) * 0.15;
        const int top = trial % 3 == 0 ? 1 : 6; // 0/1 costs: ties everywhere
        std::uniform_int_distribution<int> small(-top, top);
        std::vector<double> a(n * m);
        for (double &x : a)
            x = unit(gen) < forbidden_share ? INF : small(gen);
        // One brute-force value judges all twelve solves of the trial, two layouts by six phase
        // sets. Inf means that no complete map exists, so the kernel must report infeasibility
        // instead of a total.
        const double best = brute_force(a, n, m);
        for (bool by_columns : {false, true}) {
            for (int phases : PHASE_SETS) {
                const solution s = solve(a, n, m, phases, INF, by_columns);
                const std::string label = "trial " + std::to_string(trial) + ", phases " +
                                          std::to_string(phases) + (by_columns ? ", by columns" : "");
                if (best == INF)
                    EXPECT_EQ(s.status, LSAP_INFEASIBLE) << label;
                else
                    expect_solution(a, n, m, INF, s, best, label);
            }
        }
    }
}

TEST_F(Lsap, AnUnassignedRowPaysItsPriceAndNothingIsInfeasible) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> small(0, 8);
    for (int trial = 0; trial < 300; trial++) {
        const int n = 1 + trial % 4, m = n + (trial / 4) % 3;
        std::vector<double> a(n * m);
        for (double &x : a)
            x = unit(gen) < 0.3 ? INF : small(gen);
        // The price is drawn from the same 0 to 8 as the costs, so staying out is sometimes
        // cheaper and sometimes dearer than a pair. A row whose pairs are all forbidden simply
        // pays it, which keeps best finite.
        const double price = small(gen);
        const double best = brute_force(a, n, m, price);
        for (bool by_columns : {false, true})
            for (int phases : PHASE_SETS)
                expect_solution(a, n, m, price, solve(a, n, m, phases, price, by_columns), best,
                                "trial " + std::to_string(trial));
    }
}

TEST_F(Lsap, ColumnMajorLooksThroughEachRowsCheapestAndFindsTheRowMajorOptimum) {
    // Wide enough that rows are displaced often and their cheapest columns
    // run out, the more so when every row prefers the same columns: ties
    // everywhere (0..2), some (0..n), none (uniform), and forbidden pairs.
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 72; trial++) {
        // The operators run left to right, so n is 8, 24 or 40 and m exceeds it by 1 plus 0, 1, 2
        // or 3 halves of n. Trial 41 gives n = 40 and m = 40 + 1 * 40 / 2 + 1 = 61.
        const int n = 8 + trial % 3 * 16, m = n + (trial / 3) % 4 * n / 2 + 1;
        const int top = trial % 2 == 0 ? 2 : n;
        std::uniform_int_distribution<int> draw(0, top);
        const double forbidden_share = trial / 12 % 3 * 0.2;
        // From trial 36 on, k % m / 8 adds the column number divided by 8, rounded down, to each
        // cost. Column 60 costs 7 more in every row, so all rows compete for the low columns.
        const bool alike = trial >= 36;
        std::vector<double> a(n * m);
        for (int k = 0; k < n * m; k++)
            a[k] = unit(gen) < forbidden_share ? INF
                   : trial % 6 == 5            ? unit(gen) + (alike ? k % m / 8 : 0)
                                               : draw(gen) + (alike ? k % m / 8 : 0);
        // Brute force is out of reach at these sizes, so the row-major solve provides the
        // reference total, and the column-major one must agree with it on infeasibility too.
        const solution by_rows = solve(a, n, m);
        if (by_rows.status == LSAP_INFEASIBLE) {
            EXPECT_EQ(solve(a, n, m, LSAP_DEFAULT_PHASES, INF, true).status, LSAP_INFEASIBLE);
            continue;
        }
        ASSERT_EQ(by_rows.status, LSAP_SOLVED);
        double best = 0;
        for (int i = 0; i < n; i++)
            best += a[i * m + by_rows.col[i]];
        const std::string label = "trial " + std::to_string(trial);
        const solution s = solve(a, n, m, LSAP_DEFAULT_PHASES, INF, true);
        if (s.status == LSAP_NEEDS_ROWS) // the face copies then
            continue;
        if (trial % 6 == 5) { // fractions: totals and potentials up to rounding
            ASSERT_EQ(s.status, LSAP_SOLVED) << label;
            double total = 0;
            for (int i = 0; i < n; i++)
                total += a[i * m + s.col[i]];
            EXPECT_NEAR(total, best, 1e-12) << label;
        } else {
            // Whole-number costs add up without rounding, so here the total and the potentials can
            // be compared exactly.
            expect_solution(a, n, m, INF, s, best, label);
        }
    }
}

TEST_F(Lsap, CheckedCostsAreJudgedBeforeAnyIsComputedWith) {
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    struct check_case {
        std::vector<double> cost; // 3 x 5, row-major
        double unmatched;
        lsap_status expected;
    };
    // Starts from fifteen cells of 1 and overwrites the listed ones. An index is row * 5 + column,
    // so 12 is row 2, column 2.
    auto costs = [](std::initializer_list<std::pair<int, double>> cells) {
        std::vector<double> a(15, 1.0);
        for (const auto &cell : cells)
            a[cell.first] = cell.second;
        return a;
    };
    // Row 2 lies in no vector of rows (the tail), row 0 in the first.
    const std::vector<check_case> cases = {
        {costs({{0, NaN}}), INF, LSAP_INVALID_COST},
        {costs({{14, NaN}}), INF, LSAP_INVALID_COST},
        {costs({{6, INF}, {7, -INF}}), INF, LSAP_INVALID_COST},
        {costs({{3, -1.7e308}, {12, 1.7e308}, {13, NaN}}), INF, LSAP_INVALID_COST},
        {costs({{3, -1.7e308}, {12, 1.7e308}}), INF, LSAP_RANGE_TOO_WIDE},
        {costs({{2, INF}, {11, 1e307}}), INF, LSAP_RANGE_TOO_WIDE},
        {costs({}), 1.7e308, LSAP_RANGE_TOO_WIDE},
        {costs({{2, INF}, {8, INF}}), INF, LSAP_SOLVED},
        {std::vector<double>(15, 5e307), INF, LSAP_SOLVED},
        {std::vector<double>(15, INF), 3.0, LSAP_SOLVED},
    };
    // The verdict must not depend on layout or phases. An invalid cell outranks too wide a range:
    // with -1.7e308 and 1.7e308 present, adding a NaN turns the answer into LSAP_INVALID_COST.
    // Fifteen equal cells of 5e307 are solved, because their spread is 0.
    for (std::size_t k = 0; k < cases.size(); k++)
        for (bool by_columns : {false, true})
            for (int phases : {0, int(LSAP_ROW_REDUCTION), int(LSAP_DEFAULT_PHASES)})
                EXPECT_EQ(solve(cases[k].cost, 3, 5, phases, cases[k].unmatched, by_columns, true).status,
                          cases[k].expected)
                    << "case " << k << ", phases " << phases << (by_columns ? ", by columns" : "");
}

TEST_F(Lsap, HallViolationWithoutAForbiddenRowIsInfeasible) {
    // Rows 0 and 1 can only take column 0; in the second, so can row 2.
    const std::vector<double> a = {1, INF, INF, 2, INF, INF, 3, 4, 5};
    // Column 1 is forbidden to all three rows, so they share columns 0 and 2 and one row must go
    // without, although each has two finite costs.
    const std::vector<double> b = {1, INF, 1, 2, INF, 1, 3, INF, 1};
    for (int phases : PHASE_SETS) {
        EXPECT_EQ(solve(a, 3, 3, phases).status, LSAP_INFEASIBLE);
        EXPECT_EQ(solve(b, 3, 3, phases).status, LSAP_INFEASIBLE);
    }
}

TEST_F(Lsap, RangeGuardCountsTheSpreadNotTheOffset) {
    EXPECT_TRUE(lsap_dense_range_ok(-1e300, 1e300, 1000));
    EXPECT_TRUE(lsap_dense_range_ok(5, 5, 1));
    EXPECT_TRUE(lsap_dense_range_ok(5e307, 5e307, 1));
    // The spacing of doubles near 8e307 is about 1e292, so adding 1e290 changes nothing and the
    // spread is exactly 0, whatever the size.
    EXPECT_TRUE(lsap_dense_range_ok(8e307, 8e307 + 1e290, 100000));
    // The difference is 3.4e308, beyond the largest double of about 1.8e308. In the next case the
    // spread itself fits, but 1e306 times 100000 does not.
    EXPECT_FALSE(lsap_dense_range_ok(-1.7e308, 1.7e308, 2));
    EXPECT_FALSE(lsap_dense_range_ok(0, 1e306, 100000));
    // Potentials from 0 carry the offset twice.
    EXPECT_TRUE(lsap_range_ok(-1e300, 1e300, 1000));
    EXPECT_FALSE(lsap_range_ok(5e307, 5e307, 1));
    EXPECT_FALSE(lsap_range_ok(0, 1e306, 100000));
    // Doubles hold every whole number up to 2^53, about 9e15. Here 1e9 * 4096 is about 4e12, well
    // inside, while the 2^60 tried below is outside.
    EXPECT_TRUE(lsap_exact(0, 1e9, 4096));
    EXPECT_TRUE(lsap_exact(-1e10, -1e10 + 1000, 8192));
    EXPECT_FALSE(lsap_exact(-std::ldexp(1.0, 60), 5, 3));
}

TEST_F(Lsap, CostsAtOneHugeOffsetSolveExactly) {
    // Spread 0 to 6 at an offset of 2^60: the potentials absorb the offset.
    std::mt19937 gen(3);
    std::uniform_int_distribution<int> small(0, 6);
    const double offset = std::ldexp(1.0, 60);
    for (int trial = 0; trial < 100; trial++) {
        // The matrix is square for even n and one column wider for odd n, so both kinds meet the
        // offset.
        const int n = 2 + trial % 4, m = n + trial % 2;
        std::vector<double> a(n * m), shifted(n * m);
        for (int k = 0; k < n * m; k++) {
            shifted[k] = small(gen);
            a[k] = offset + 256 * shifted[k]; // whole multiples of 2^60's spacing
        }
        const solution s = solve(a, n, m);
        ASSERT_EQ(s.status, LSAP_SOLVED);
        // The total is taken over the small costs because sums near 2^60 could round. Every
        // complete map has n pairs and so carries the offset n times, which means both matrices
        // have the same optimal maps.
        double total = 0;
        for (int i = 0; i < n; i++)
            total += shifted[i * m + s.col[i]];
        EXPECT_EQ(256 * total, 256 * brute_force(shifted, n, m)) << "trial " << trial;
    }
}

// The face's arguments: a column-major matrix of `type`, `maximum` and
// `unmatched`.
struct call_args {
    SEXP cost, maximum, unmatched;
};

// An unmatched of R_NilValue sets no price for staying out. The vector must hold nr * nc values,
// since its length alone drives the copy, and for the integer and logical types they must be
// finite, because converting NaN or Inf to int is undefined.
call_args face_args(SEXPTYPE type, int nr, int nc, const std::vector<double> &column_major,
                    bool maximum = false) {
    call_args args{Rf_allocMatrix(type, nr, nc), Rf_ScalarLogical(maximum), R_NilValue};
    for (std::size_t k = 0; k < column_major.size(); k++) {
        if (type == REALSXP)
            REAL(args.cost)[k] = column_major[k];
        else
            INTEGER(args.cost)[k] = int(column_major[k]);
    }
    return args;
}

SEXP call_face(const call_args &args) {
    return R_qv_solve_assignment(args.cost, args.maximum, args.unmatched, R_NilValue, R_NilValue);
}

// Reads integers, so it suits only a solved result. The codes for unsolvable costs come back as a
// double vector.
std::vector<int> columns_of(SEXP res) {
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
        // Each case starts from a fresh host state, so the protect depth checked at the end
        // belongs to this call alone.
        host_reset();
        SEXP res = call_face(face_args(c.type, c.nr, c.nc, c.cost, c.maximum));
        EXPECT_EQ(columns_of(res), c.expected) << c.nr << " x " << c.nc;
        EXPECT_TRUE(OBJECT(res));
        EXPECT_EQ(host().protect_depth, 0);
    }
}

TEST_F(Lsap, FaceCarriesTheTotalAndEachRowsPriceWhenUnmatched) {
    // rows (1, 9), (9, 8): at price 5 row 2 stays unassigned.
    call_args args = face_args(REALSXP, 2, 2, {1, 9, 9, 8});
    args.unmatched = Rf_ScalarReal(5);
    SEXP res = call_face(args);
    EXPECT_EQ(columns_of(res), (std::vector<int>{1, NA_INTEGER}));
    // Row 1 pays 1 for its column and row 2 pays the price of 5. Matching both rows would cost 1 +
    // 8 = 9, and leaving both out 10.
    EXPECT_EQ(REAL(Rf_getAttrib(res, Rf_install("cost")))[0], 6.0);
    SEXP pair_cost = Rf_getAttrib(res, Rf_install("pair_cost"));
    EXPECT_EQ(std::vector<double>(REAL(pair_cost), REAL(pair_cost) + 2), (std::vector<double>{1, 5}));
}

TEST_F(Lsap, FaceAnswersUnsolvableCostsWithACode) {
    struct code_case {
        std::vector<double> cost;
        bool maximum;
        double code;
    };
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    // The forbidden infinity follows the direction: Inf when minimising, -Inf when maximising. The
    // opposite one is an invalid cost and gives -1, as NaN and NA do. Too wide a range gives -2
    // and infeasibility -3.
    const std::vector<code_case> cases = {
        {{1, NaN, 3, 4}, false, -1},
        {{1, host_na(), 3, 4}, false, -1},
        {{1, -INF, 3, 4}, false, -1},
        {{1, INF, 3, 4}, true, -1},
        {{-1.7e308, 1.7e308, 0, 0}, false, -2},
        {{INF, INF, 1, 1}, false, -3},
        {{-INF, -INF, 1, 1}, true, -3},
    };
    // Square, tall and wide: solved in place (checked by the kernel, the
    // wide one as it passes down the columns) or, maximising, copied
    // (checked by the face).  Only the square ones are infeasible.
    const int shapes[][2] = {{2, 2}, {4, 1}, {1, 4}};
    for (const code_case &c : cases) {
        for (const auto &shape : shapes) {
            // In the 2 x 2 matrix both rows can use only the second column. As 4 x 1 or 1 x 4 the
            // same values still leave a finite pair for the one assignment needed.
            if (c.code == -3 && shape[0] != shape[1])
                continue;
            SEXP res = call_face(face_args(REALSXP, shape[0], shape[1], c.cost, c.maximum));
            // A solved result would be an integer vector, so the type has to be settled before
            // REAL reads it.
            ASSERT_EQ(TYPEOF(res), REALSXP);
            EXPECT_EQ(REAL(res)[0], c.code) << shape[0] << " x " << shape[1];
        }
    }
    const call_args na_int = face_args(INTSXP, 1, 2, {1, 2});
    // The missing value is written straight into the matrix, since face_args could not convert a
    // NaN to it.
    INTEGER(na_int.cost)[1] = NA_INTEGER;
    EXPECT_EQ(REAL(call_face(na_int))[0], -1);
}

TEST_F(Lsap, FaceLeavesWhatIsNotPlainToTheRFace) {
    call_args args = face_args(REALSXP, 2, 2, {1, 2, 3, 4});
    // The dims now claim 3 x 2 = 6 cells over a vector of 4. The negative pair that follows
    // multiplies to 4 and matches the length, so comparing the product alone would let it through.
    INTEGER(Rf_getAttrib(args.cost, R_DimSymbol))[0] = 3; // dims that do not fit
    EXPECT_EQ(call_face(args), R_NilValue);
    INTEGER(Rf_getAttrib(args.cost, R_DimSymbol))[0] = -2; // nor negative ones that do
    INTEGER(Rf_getAttrib(args.cost, R_DimSymbol))[1] = -2;
    EXPECT_EQ(call_face(args), R_NilValue);
    args = face_args(REALSXP, 2, 2, {1, 2, 3, 4});
    Rf_setAttrib(args.cost, R_ClassSymbol, Rf_mkString("lying_matrix"));
    EXPECT_EQ(call_face(args), R_NilValue);
    // A new matrix is needed because the class set above would stay on the old one and hide the
    // effect of the NA.
    args = face_args(REALSXP, 2, 2, {1, 2, 3, 4});
    args.maximum = Rf_ScalarLogical(NA_LOGICAL);
    EXPECT_EQ(call_face(args), R_NilValue);
    args.maximum = Rf_ScalarLogical(0);
    args.unmatched = Rf_ScalarReal(INF);
    EXPECT_EQ(call_face(args), R_NilValue);
    EXPECT_EQ(host().protect_depth, 0);
}

// Cost (i + 1)(j + 1), the same in either layout: every search crosses most
// of the matching, so a solve scans far more cells than one poll interval,
// and the anti-diagonal is the unique optimum.
const int LONG_N = 400;
std::vector<double> long_solve_costs() {
    std::vector<double> cost(LONG_N * LONG_N);
    for (int i = 0; i < LONG_N; i++)
        for (int j = 0; j < LONG_N; j++)
            cost[i * LONG_N + j] = double(i + 1) * (j + 1);
    return cost;
}

// Ctrl-C or a time limit: R jumps out of the poll, and the face's scratch
// (malloc'd: the sanitized build's leak check sees a block left behind)
// goes as it does.
TEST_F(Lsap, AJumpOutOfAPollLeavesNothingHeld) {
    const call_args args = face_args(REALSXP, LONG_N, LONG_N, long_solve_costs());
    host_interrupt_at(0);
    EXPECT_THROW(call_face(args), HostInterrupt);
    // Shows that the solve really reached a poll and the throw came from there.
    EXPECT_EQ(host().interrupts_raised, 1);
    host_reset();
    const call_args again = face_args(REALSXP, LONG_N, LONG_N, long_solve_costs());
    host_time_limit_at(0);
    EXPECT_THROW(call_face(again), HostError);
    EXPECT_EQ(host().time_limits_raised, 1);
}

TEST_F(Lsap, AResumedInterruptFinishesTheSolve) {
    const call_args args = face_args(REALSXP, LONG_N, LONG_N, long_solve_costs());
    host_interrupt_at(0);
    // The interrupt is raised but then resumed, so the call returns normally and its answer must
    // be the same as without it.
    host().resume_interrupts = true;
    const std::vector<int> got = columns_of(call_face(args));
    EXPECT_EQ(host().interrupts_raised, 1);
    // The face counts columns from 1, so row 0 gets column 400 and row 399 gets column 1.
    for (int i = 0; i < LONG_N; i++)
        EXPECT_EQ(got[i], LONG_N - i);
}

// Returning true asks the kernel to stop. The count behind data shows how often it was asked.
bool stop_at_once(void *data) {
    ++*static_cast<int *>(data);
    return true;
}

TEST_F(Lsap, TheKernelStopsWhenItsCallbackSaysSo) {
    const std::vector<double> a = long_solve_costs();
    std::vector<double> doubles(lsap_work_doubles(LONG_N, LONG_N)), u(LONG_N), v(LONG_N);
    std::vector<int> ints(lsap_work_ints(LONG_N, LONG_N)), col(LONG_N);
    int polls = 0;
    // The problem is built by hand because solve passes no callback. The members left off the end
    // take their defaults.
    const lsap_problem p{a.data(), LONG_N, LONG_N, false, INF, LSAP_DEFAULT_PHASES, stop_at_once, &polls};
    EXPECT_EQ(lsap_solve(p, col.data(), u.data(), v.data(), doubles.data(), ints.data()),
              LSAP_INTERRUPTED);
    // One poll exactly: after being told to stop, the kernel must return without asking again.
    EXPECT_EQ(polls, 1);
}

TEST_F(Lsap, ColumnMajorAsksForRowsOnceScansAlongThemCostMoreThanACopy) {
    // Wide (i + 1)(j + 1): every search crosses the matching.
    const int n = LONG_N, m = LONG_N + 10;
    std::vector<double> a(n * m);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < m; j++)
            a[i * m + j] = double(i + 1) * (j + 1);
    // This status is a request and not a failure. The same costs laid out by rows are solved on
    // the next line, which is what a caller does on receiving it.
    EXPECT_EQ(solve(a, n, m, LSAP_DEFAULT_PHASES, INF, true).status, LSAP_NEEDS_ROWS);
    EXPECT_EQ(solve(a, n, m).status, LSAP_SOLVED);
}

TEST_F(Lsap, WithoutCtrlCTheLongSolveFinishes) {
    const solution s = solve(long_solve_costs(), LONG_N, LONG_N);
    ASSERT_EQ(s.status, LSAP_SOLVED);
    // The kernel counts columns from 0, so row 0 takes column 399, one less than the face reports
    // for the same costs.
    for (int i = 0; i < LONG_N; i++)
        EXPECT_EQ(s.col[i], LONG_N - 1 - i);
}

} // namespace
