// The transport solver: plans that move the masses and duals that prove
// them optimal, on dense, sparse, partial, maximised and real problems;
// stopping; the .Call face's work given back when R jumps out of a poll;
// the radix sort and the distance on the line.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "host.h"
#include "transport/radix_sort.h"
#include "transport/solver.h"
#include "transport/transport.h"

namespace {

const double INF = std::numeric_limits<double>::infinity();

using Transport = HostTest;

// cost is filled for every cell even when sparse is set; start, row and values then hold a subset
// of those cells, with start one entry longer than m.
struct case_data {
    int n, m;
    bool sparse, partial, maximum;
    std::vector<double> cost, supply, demand; // cost column-major
    std::vector<int> start, row;              // compressed columns when sparse
    std::vector<double> values;
};

case_data random_case(std::mt19937 &gen, int n, int m, bool sparse, bool partial, bool reals,
                      bool maximum) {
    std::uniform_int_distribution<int> small(0, 9), cost(-5, 20);
    std::uniform_real_distribution<double> unit(0, 1);
    case_data d{n, m, sparse, partial, maximum, std::vector<double>(n * m), {}, {}, {0}, {}, {}};
    for (double &c : d.cost) {
        c = reals ? 10 * unit(gen) - 3 : cost(gen);
        // About one dense cell in ten is forbidden by a cost infinitely bad for the goal, INF or
        // -INF. Sparse cases forbid a cell by not storing it, so they draw nothing here.
        if (!sparse && small(gen) == 0)
            c = maximum ? -INF : INF;
    }
    double supplied = 0, demanded = 0;
    for (int i = 0; i < n; i++)
        supplied += d.supply.emplace_back(reals ? 5 * unit(gen) : small(gen));
    for (int j = 0; j < m; j++)
        demanded += d.demand.emplace_back(reals ? 5 * unit(gen) : small(gen));
    // A balanced case needs equal totals, so the first mass of the shorter side takes the
    // difference: supplies of 7 against demands of 10 add 3 to supply[0].
    if (!partial)
        (supplied > demanded ? d.demand[0] : d.supply[0]) += std::fabs(supplied - demanded);
    // start begins as {0} and gains the running count after each column, so column j lies in
    // start[j] to start[j + 1] - 1, rows ascending, and an empty column repeats the previous
    // count.
    for (int j = 0; sparse && j < m; j++) {
        for (int i = 0; i < n; i++)
            if (unit(gen) < 0.6) {
                d.row.push_back(i);
                d.values.push_back(d.cost[j * n + i]);
            }
        d.start.push_back(int(d.row.size()));
    }
    return d;
}

// The problem borrows d's arrays, so d must outlive its use and its vectors must not be resized
// meanwhile.
transport_problem problem_of(const case_data &d) {
    transport_problem p;
    p.costs = transport_costs();
    p.costs.rows = d.n;
    p.costs.cols = d.m;
    p.costs.sign = d.maximum ? -1 : 1;
    if (d.sparse) {
        p.costs.col_start = d.start.data();
        p.costs.row_index = d.row.data();
        p.costs.values = d.values.data();
    } else {
        p.costs.dense = d.cost.data();
    }
    p.supply = d.supply.data();
    p.demand = d.demand.data();
    p.partial = d.partial;
    return p;
}

// A sparse cell that is not stored is forbidden although d.cost still has a finite number for it,
// so the stored rows decide, not the cost.
bool allowed(const case_data &d, int i, int j) {
    if (!d.sparse)
        return std::isfinite(d.cost[j * d.n + i]);
    for (int k = d.start[j]; k < d.start[j + 1]; k++)
        if (d.row[k] == i)
            return true;
    return false;
}

struct solved {
    transport_status status;
    std::vector<int> from, to;
    std::vector<double> mass, unit, u, v;
    double total;
};

// The vectors are sized by transport_plan_size before the solver gets their pointers and cut to
// plan.count only after it returns. The work is released whatever the status, and u and v keep one
// element beyond n and m.
solved solve(const case_data &d, stop_check stop = {nullptr, nullptr}) {
    const std::size_t size = std::max<std::size_t>(1, transport_plan_size(d.n, d.m));
    solved s{TRANSPORT_SOLVED, std::vector<int>(size), std::vector<int>(size),
             std::vector<double>(size), std::vector<double>(size),
             std::vector<double>(d.n + 1), std::vector<double>(d.m + 1), 0};
    transport_plan plan = {s.from.data(), s.to.data(), s.mass.data(), s.unit.data(), 0,
                           s.u.data(), s.v.data(), 0, 0, 0, 0};
    transport_work work = transport_work();
    s.status = solve_transport_problem(problem_of(d), work, plan, stop);
    transport_release(work);
    s.from.resize(plan.count);
    s.to.resize(plan.count);
    s.mass.resize(plan.count);
    s.unit.resize(plan.count);
    s.total = plan.total;
    return s;
}

TEST_F(Transport, PlansMoveTheMassesAndTheDualsProveThemOptimal) {
    std::mt19937 gen(1);
    int solved_count = 0, infeasible = 0;
    for (int trial = 0; trial < 4000; trial++) {
        // The shapes run through all 42 pairs of n and m while the flags follow other remainders.
        // Trial 8, for one, is 2 by 2, dense, partial, whole-numbered and maximised.
        const int n = 1 + trial % 7, m = 1 + (trial / 7) % 6;
        const case_data d = random_case(gen, n, m, trial % 3 == 0, trial % 2 == 0, trial % 5 == 0,
                                        trial % 4 == 0);
        const solved s = solve(d);
        // Forbidden cells can leave a balanced case without a plan, so this outcome is valid. The
        // counts checked after the loop make sure that both outcomes stay well represented.
        if (s.status == TRANSPORT_INFEASIBLE) {
            infeasible++;
            continue;
        }
        ASSERT_EQ(s.status, TRANSPORT_SOLVED);
        solved_count++;
        std::vector<double> out(n, 0), in(m, 0);
        for (std::size_t k = 0; k < s.mass.size(); k++) {
            ASSERT_GT(s.mass[k], 0);
            ASSERT_TRUE(allowed(d, s.from[k], s.to[k]));
            out[s.from[k]] += s.mass[k];
            in[s.to[k]] += s.mass[k];
            // Complementary slackness: a cell that carries mass has no gap between its unit cost
            // and its two duals.
            ASSERT_NEAR(s.unit[k], s.u[s.from[k]] + s.v[s.to[k]], 1e-9);
        }
        for (int i = 0; i < n; i++)
            ASSERT_LE(out[i], d.supply[i] + 1e-9);
        for (int j = 0; j < m; j++)
            ASSERT_LE(in[j], d.demand[j] + 1e-9);
        // Full rows are enough to check: both totals are equal by construction and no column
        // exceeds its demand, so the columns are full too, within the tolerance.
        if (!d.partial) {
            for (int i = 0; i < n; i++)
                ASSERT_NEAR(out[i], d.supply[i], 1e-9);
        }
        const double sign = d.maximum ? -1 : 1;
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < m; j++) {
                if (allowed(d, i, j)) {
                    // Dual feasibility. With u = 4 and v = 2, a cost of 7 leaves slack 1 when
                    // minimising, and a cost of 5 leaves -1 * (5 - 6) = 1 when maximising.
                    ASSERT_GE(sign * (d.cost[j * n + i] - s.u[i] - s.v[j]), -1e-9);
                }
            }
        }
    }
    EXPECT_GT(solved_count, 2000);
    EXPECT_GT(infeasible, 100);
}

TEST_F(Transport, IntegerMassesGiveAnIntegralPlanAtTheExactTotal) {
    std::mt19937 gen(2);
    const case_data d = random_case(gen, 120, 90, false, false, false, false);
    const solved s = solve(d);
    ASSERT_EQ(s.status, TRANSPORT_SOLVED);
    double total = 0;
    // Masses are whole and costs are whole numbers from -5 to 20, so the sums stay far below 2^53,
    // doubles hold them without rounding, and the comparisons can be exact.
    for (std::size_t k = 0; k < s.mass.size(); k++) {
        EXPECT_EQ(s.mass[k], std::nearbyint(s.mass[k]));
        total += s.mass[k] * s.unit[k];
    }
    double dual = 0;
    for (int i = 0; i < d.n; i++)
        dual += s.u[i] * d.supply[i];
    for (int j = 0; j < d.m; j++)
        dual += s.v[j] * d.demand[j];
    EXPECT_EQ(total, s.total);
    EXPECT_EQ(dual, s.total); // whole numbers: strong duality holds exactly
}

// Counts down the int behind data and asks to stop once it falls below zero: from 0 the first poll
// stops, from 1000000 the first million polls let the solver go on.
bool stop_after(void *data) { return --*static_cast<int *>(data) < 0; }

TEST_F(Transport, StopsWhenAsked) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> unit(0, 1);
    case_data d = random_case(gen, 400, 400, false, false, true, false);
    // Overwriting every cost also removes the forbidden cells, so none can stand in the way of a
    // plan in the second solve.
    for (double &c : d.cost)
        c = unit(gen);
    int polls = 0;
    EXPECT_EQ(solve(d, {stop_after, &polls}).status, TRANSPORT_STOPPED);
    polls = 1000000;
    EXPECT_EQ(solve(d, {stop_after, &polls}).status, TRANSPORT_SOLVED);
    EXPECT_LT(polls, 1000000); // it did poll
}

SEXP reals(const std::vector<double> &x) {
    SEXP v = Rf_allocVector(REALSXP, R_xlen_t(x.size()));
    std::copy(x.begin(), x.end(), REAL(v));
    return v;
}

SEXP dense_matrix(const case_data &d) {
    SEXP x = reals(d.cost);
    SEXP dim = Rf_allocVector(INTSXP, 2);
    INTEGER(dim)[0] = d.n;
    INTEGER(dim)[1] = d.m;
    Rf_setAttrib(x, R_DimSymbol, dim);
    return x;
}

TEST_F(Transport, FaceGivesThePlanAndRefusesMalformedInput) {
    std::mt19937 gen(4);
    const case_data d = random_case(gen, 6, 5, false, false, false, false);
    SEXP res = R_qv_solve_transport(dense_matrix(d), reals(d.supply), reals(d.demand),
                                    Rf_ScalarLogical(false), Rf_ScalarLogical(false),
                                    Rf_ScalarLogical(true));
    ASSERT_EQ(TYPEOF(res), VECSXP);
    // The same problem solved directly is the reference. Entries are compared in order, so both
    // routes must list the plan in the same sequence; the face's indices are 1-based.
    const solved s = solve(d);
    ASSERT_EQ(XLENGTH(VECTOR_ELT(res, 0)), R_xlen_t(s.from.size()));
    for (std::size_t k = 0; k < s.from.size(); k++) {
        EXPECT_EQ(INTEGER(VECTOR_ELT(res, 0))[k], s.from[k] + 1);
        EXPECT_EQ(INTEGER(VECTOR_ELT(res, 1))[k], s.to[k] + 1);
    }
    EXPECT_EQ(REAL(VECTOR_ELT(res, 4))[0], s.total);
    // Masses of the wrong length, and slots that point out of range.
    SEXP bad = R_qv_solve_transport(dense_matrix(d), reals({1}), reals(d.demand),
                                    Rf_ScalarLogical(false), Rf_ScalarLogical(false),
                                    Rf_ScalarLogical(false));
    EXPECT_EQ(INTEGER(bad)[0], -21);
    SEXP slots = Rf_allocVector(VECSXP, 4);
    SEXP p = Rf_allocVector(INTSXP, 2), i = Rf_allocVector(INTSXP, 1), dim = Rf_allocVector(INTSXP, 2);
    // One column with one entry, in row 7 of a 2-row matrix. The masses passed with it have the
    // right lengths, 2 and 1, so the row index is what gets refused.
    INTEGER(p)[0] = 0;
    INTEGER(p)[1] = 1;
    INTEGER(i)[0] = 7; // beyond the rows
    INTEGER(dim)[0] = 2;
    INTEGER(dim)[1] = 1;
    SET_VECTOR_ELT(slots, 0, p);
    SET_VECTOR_ELT(slots, 1, i);
    SET_VECTOR_ELT(slots, 2, R_NilValue);
    SET_VECTOR_ELT(slots, 3, dim);
    bad = R_qv_solve_transport(slots, reals({1, 0}), reals({1}), Rf_ScalarLogical(false),
                               Rf_ScalarLogical(false), Rf_ScalarLogical(false));
    EXPECT_EQ(INTEGER(bad)[0], -20);
}

TEST_F(Transport, FaceGivesItsWorkBackWhenRJumpsOutOfAPoll) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> unit(0, 1);
    case_data d = random_case(gen, 400, 400, false, false, true, false);
    for (double &c : d.cost)
        c = unit(gen);
    // StopsWhenAsked shows that the solver polls at this size, so there is a poll for the
    // interrupt to strike. HostInterrupt takes the place of R's jump.
    host_interrupt_at(0);
    EXPECT_THROW(R_qv_solve_transport(dense_matrix(d), reals(d.supply), reals(d.demand),
                                      Rf_ScalarLogical(false), Rf_ScalarLogical(false),
                                      Rf_ScalarLogical(false)),
                 HostInterrupt);
    EXPECT_EQ(host().interrupts_raised, 1);
    // The work is malloc's: the sanitized build's leak check sees it.
}

TEST_F(Transport, RadixSortOrdersAsStdSort) {
    std::mt19937 gen(6);
    std::normal_distribution<double> normal(0, 1e3);
    std::vector<double> x;
    // Every seventh value is rounded to a small whole number, which makes many ties. The values
    // added after the loop bring both zeros, subnormals, huge numbers and the infinities.
    for (int k = 0; k < 20000; k++)
        x.push_back(k % 7 == 0 ? std::nearbyint(normal(gen) / 1e3) : normal(gen));
    for (double v : {0.0, -0.0, 1e-310, -1e-310, 1e308, -1e308, INF, -INF})
        x.push_back(v);
    std::vector<double> sorted = x, spare(x.size());
    int polls = 1000;
    radix_sort_values(sorted.data(), spare.data(), sorted.size(), {stop_after, &polls});
    EXPECT_LT(polls, 1000); // it asks between passes
    std::vector<double> expected = x;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);

    std::vector<weighted_value> w, wspare(x.size());
    // Each weight is the value's own index in x, so looking x up by weight shows whether the pair
    // moved as one. Tied values may come in any order.
    for (std::size_t k = 0; k < x.size(); k++)
        w.push_back({x[k], double(k)});
    radix_sort_weighted(w.data(), wspare.data(), w.size(), {nullptr, nullptr});
    for (std::size_t k = 0; k < w.size(); k++) {
        EXPECT_EQ(w[k].value, expected[k]);
        EXPECT_EQ(w[k].value, x[std::size_t(w[k].weight)]); // the weight came along
    }
}

TEST_F(Transport, LineDistanceIsTheQuantileFormula) {
    const std::vector<double> x = {3, -1, 2, 0.5}, y = {1, 1, 4, -2};
    // Sorted: -1 0.5 2 3 and -2 1 1 4; |differences| 1, 0.5, 1, 1.
    SEXP d1 = R_qv_wasserstein_line(reals(x), reals(y), R_NilValue, R_NilValue,
                                    Rf_ScalarReal(1));
    EXPECT_DOUBLE_EQ(REAL(d1)[0], 3.5 / 4);
    SEXP d2 = R_qv_wasserstein_line(reals(x), reals(y), R_NilValue, R_NilValue,
                                    Rf_ScalarReal(2));
    EXPECT_DOUBLE_EQ(REAL(d2)[0], std::sqrt(3.25 / 4));
    // Weights: all of x's mass at 0 against y's halves at -1 and 3.
    SEXP dw = R_qv_wasserstein_line(reals({0, 5}), reals({-1, 3}), reals({1, 0}), reals({1, 1}),
                                    Rf_ScalarReal(1));
    // The weights count as shares: 1 and 1 become a half each, so the distance is 0.5 * 1 + 0.5 *
    // 3 = 2, and the point 5 of weight 0 adds nothing.
    EXPECT_DOUBLE_EQ(REAL(dw)[0], 2);
    EXPECT_TRUE(Rf_isNull(R_qv_wasserstein_line(reals({0, NAN}), reals(y), R_NilValue,
                                                R_NilValue, Rf_ScalarReal(1))));
}

} // namespace
