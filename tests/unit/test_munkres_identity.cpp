// R_qv_munkres runs the step machine on index arrays; here it must leave,
// bit for bit, what the plain machine leaves: costs, assignment, covers and
// path start, with the same three blocks taken and given back.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host.h"
#include "assignment/munkres.h"
#include "munkres_reference.h"

namespace {

// Distances between random points need many adjustments per augmentation,
// more than the solver defers at a time.
enum Kind { UNIFORM, DIGITS, TIES, CONSTANT, HUGE_SCALE, TINY_SCALE, SUBNORMAL,
            // KINDS must stay last, since it is the count used in trial % KINDS; a new kind goes
            // before it.
            SIGNED_ZEROS, MIXED_SIGNS, DISTANCES, KINDS };
// Indexed by Kind, so the names have to follow the order of the enum.
const char *const kind_names[] = {"uniform", "digits", "ties", "constant", "1e300",
                                  "1e-300", "subnormal", "signed zeros", "mixed signs",
                                  "distances"};

// Each cost comes from the shared generator, so an added or dropped draw changes all later
// problems of a test.
std::vector<double> random_costs(Kind kind, int rn, int cn, std::mt19937_64 &rng) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> digit(0, 9), tie(0, 2);
    std::vector<double> cost(static_cast<std::size_t>(rn) * cn);
    // Handled apart because a distance depends on its row's and its column's point, so cells
    // cannot be drawn one by one.
    if (kind == DISTANCES) {
        std::vector<double> row_x(rn), row_y(rn);
        for (int i = 0; i < rn; i++) {
            row_x[i] = unit(rng);
            row_y[i] = unit(rng);
        }
        for (int j = 0; j < cn; j++) {
            const double x = unit(rng), y = unit(rng);
            for (int i = 0; i < rn; i++)
                cost[i + static_cast<std::size_t>(j) * rn] = std::hypot(row_x[i] - x, row_y[i] - y);
        }
        return cost;
    }
    for (double &x : cost) {
        switch (kind) {
        case UNIFORM: x = unit(rng); break;
        case DIGITS: x = digit(rng); break;
        case TIES: x = tie(rng); break;
        case CONSTANT: x = 2.5; break;
        // Large, but the spread stays below 1e300, so the solver's overflow check does not refuse
        // it.
        case HUGE_SCALE: x = unit(rng) * 1e300; break;
        case TINY_SCALE: x = unit(rng) * 1e-300; break;
        // Magnitudes stay within 5e-311, under the smallest normal double of about 2.2e-308.
        case SUBNORMAL: x = (unit(rng) - 0.5) * 1e-310; break;
        // A third of the cells become -0.0. The others draw again from 0, 1 and 2, so positive
        // zeros occur beside them.
        case SIGNED_ZEROS: x = tie(rng) == 0 ? -0.0 : tie(rng); break;
        // The exponent runs from -5 to 4, so costs of very different size meet in one problem and
        // rounding shows.
        case MIXED_SIGNS: x = (unit(rng) - 0.5) * std::pow(10.0, digit(rng) - 5); break;
        default: break;
        }
    }
    return cost;
}

bool same_bits(const std::vector<double> &a, const std::vector<double> &b) {
    // Comparing bytes tells -0.0 from 0.0, which == would call equal.
    return a.size() == b.size() &&
           std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

class Identity : public HostTest {
  protected:
    // Solves one problem both ways and reports the first difference.
    void expect_identical(Kind kind, int rn, int cn, std::mt19937_64 &rng,
                          bool covers_passed_in) {
        const std::vector<double> cost = random_costs(kind, rn, cn, rng);
        std::vector<int> rows(rn), cols(cn);
        if (covers_passed_in) {
            std::uniform_int_distribution<int> cover(0, 3);
            for (int &v : rows) v = cover(rng) == 0;
            for (int &v : cols) v = cover(rng) == 0 ? cover(rng) : 0;
        }
        const int p0r = path0_row, p0c = path0_col;
        const ReferenceSolve want = reference_munkres(cost, rn, cn, rows, cols, p0r, p0c);

        std::vector<double> got = cost;
        int nr = rn, nc = cn;
        const int callocs = host().callocs, frees = host().frees;
        R_qv_munkres(got.data(), &nr, &nc, rows.data(), cols.data());

        const std::string what = std::string(kind_names[kind]) + " " +
                                 std::to_string(rn) + " x " + std::to_string(cn) +
                                 (covers_passed_in ? " with covers" : "");
        EXPECT_TRUE(same_bits(got, want.cost)) << what << ": reduced costs differ";
        EXPECT_EQ(rows, want.assign_row) << what;
        EXPECT_EQ(cols, want.assign_col) << what;
        EXPECT_EQ(path0_row, want.path0_row) << what;
        EXPECT_EQ(path0_col, want.path0_col) << what;
        EXPECT_EQ(host().callocs - callocs, 3) << what;
        EXPECT_EQ(host().frees - frees, 3) << what;
        EXPECT_TRUE(M == nullptr && path_row == nullptr && path_col == nullptr) << what;
        // Nothing is left pointing at the caller's vectors, which R may take
        // back once the call has returned; the sizes stay the call's.
        EXPECT_TRUE(C == nullptr && R_cov == nullptr && C_cov == nullptr) << what;
        EXPECT_TRUE(::rn == nr && ::cn == nc) << what;
    }
};

TEST_F(Identity, SmallProblemsOfEveryKindAndShape) {
    std::mt19937_64 rng(20261222);
    std::uniform_int_distribution<int> size(1, 60), extra(0, 30), shape(0, 3);
    for (int trial = 0; trial < 3000; trial++) {
        const Kind kind = static_cast<Kind>(trial % KINDS);
        int rn = size(rng), cn = rn;
        // Each shape keeps rn <= cn, as the solver refuses more rows than columns. In the last one
        // 60 rows become 16 against 60 columns.
        switch (shape(rng)) {
        case 0: break;                    // square
        case 1: cn = rn + extra(rng); break; // wide
        case 2: rn = 1; break;            // a single row
        default: rn = 1 + rn / 4; break;  // much wider than tall
        }
        // 7 and the 10 kinds share no factor, so over 70 trials each kind gets its turn with
        // covers.
        expect_identical(kind, rn, cn, rng, trial % 7 == 0);
        if (HasFailure())
            return;
    }
}

TEST_F(Identity, LargerProblems) {
    std::mt19937_64 rng(7);
    // 60000 costs each, against at most 60 rows in the small problems.
    for (Kind kind : {UNIFORM, DIGITS, SIGNED_ZEROS, MIXED_SIGNS, DISTANCES})
        expect_identical(kind, 200, 300, rng, false);
}

// The visible step routines are the plain machine too: driven one by one
// on the library's own state they must give what the reference gives.
TEST_F(Identity, TheVisibleStepsAreThePlainMachine) {
    std::mt19937_64 rng(11);
    for (int trial = 0; trial < 200; trial++) {
        const Kind kind = static_cast<Kind>(trial % KINDS);
        // Between 1 and 12 rows with up to 4 extra columns, so the shape is always solvable.
        const int rn = 1 + trial % 12, cn = rn + trial % 5;
        std::vector<double> cost = random_costs(kind, rn, cn, rng);
        std::vector<int> rows(rn), cols(cn), marks(cost.size()), prow(cost.size() + 1),
            pcol(cost.size() + 1);
        // Runs first, because the steps below work on cost and the covers in place.
        const ReferenceSolve want = reference_munkres(cost, rn, cn, rows, cols,
                                                      path0_row, path0_col);
        C = cost.data();
        M = marks.data();
        R_cov = rows.data();
        C_cov = cols.data();
        path_row = prow.data();
        path_col = pcol.data();
        ::rn = rn;
        ::cn = cn;
        int (*const steps[])(void) = {step1, step2, step3, step4, step5, step6};
        // Each step returns the number of the next one. The loop ends on 7, the finished state,
        // and also on 0, which a step gives when no state is bound.
        for (int step = 1; step >= 1 && step <= 6;)
            step = steps[step - 1]();
        // Done before the vectors of this trial go out of scope, so M and the path pointers never
        // outlive them.
        M = path_row = path_col = nullptr;
        EXPECT_TRUE(same_bits(cost, want.cost)) << kind_names[kind] << " trial " << trial;
        EXPECT_EQ(path0_row, want.path0_row);
        EXPECT_EQ(path0_col, want.path0_col);
    }
}

} // namespace
