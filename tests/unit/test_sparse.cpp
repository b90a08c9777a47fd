// The sparse solver: optimal totals against brute force and the dense
// solver, rows that stay unmatched, infeasibility and the largest matching,
// stopping, and its .Call face on Matrix's three layouts.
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

#include "assignment/bipartite_matching.h"
#include "host.h"
#include "assignment/dense.h"
#include "assignment/sparse.h"

extern "C" SEXP R_qv_solve_sparse(SEXP layout, SEXP outer, SEXP inner, SEXP values, SEXP dim,
                                  SEXP maximum, SEXP unmatched, SEXP duals,
                                  SEXP threads);
extern "C" SEXP R_qv_assignable(SEXP cost, SEXP nrow, SEXP ncol, SEXP maximum);

namespace {

const double INF = std::numeric_limits<double>::infinity();

using LsapSparse = HostTest;

// A problem in compressed rows, built from a row-major dense matrix whose
// +Inf cells are absent.
struct problem {
    int n, m;
    std::vector<int> start, column;
    std::vector<double> cost;
    bool may_stay_unmatched = false;
    double unmatched = 0;
    sparse_costs costs() const {
        return {n, m, start.data(), column.data(), cost.data(), may_stay_unmatched, unmatched};
    }
};

problem from_dense(const std::vector<double> &a, int n, int m) {
    problem p{n, m, {0}, {}, {}};
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < m; j++) {
            if (a[i * m + j] != INF) {
                p.column.push_back(j);
                p.cost.push_back(a[i * m + j]);
            }
        }
        p.start.push_back(int(p.column.size()));
    }
    return p;
}

bool never_stop(void *) { return false; }

// Stops at the poll numbered *data (counting down).
bool stop_after(void *data) { return --*static_cast<int *>(data) < 0; }

struct outcome {
    sparse_status status;
    std::vector<int> arc4row;
    double total; // pair costs plus the price of each row left unmatched
};

outcome solve(const problem &p, bool (*stop)(void *) = never_stop, void *stop_data = nullptr) {
    std::vector<double> doubles(lsap_sparse_work_doubles(p.n, p.m));
    std::vector<int> ints(lsap_sparse_work_ints(p.n, p.m, p.start[p.n], p.may_stay_unmatched));
    outcome out{SPARSE_SOLVED, std::vector<int>(p.n, -7), 0.0};
    out.status = lsap_sparse_solve(p.costs(), out.arc4row.data(), doubles.data(), ints.data(),
                                   stop, stop_data);
    if (out.status != SPARSE_SOLVED)
        return out;
    std::vector<int> used(p.m, 0);
    for (int i = 0; i < p.n; i++) {
        const int arc = out.arc4row[i];
        if (arc == STAYS_UNMATCHED) {
            EXPECT_TRUE(p.may_stay_unmatched);
            out.total += p.unmatched;
            continue;
        }
        EXPECT_TRUE(arc >= p.start[i] && arc < p.start[i + 1]) << "row " << i;
        EXPECT_EQ(used[p.column[arc]]++, 0) << "column given twice";
        out.total += p.cost[arc];
    }
    return out;
}

// The best total, each row taking a column of its own or (when allowed)
// staying unmatched at its price; Inf when no row-saturating choice exists.
double brute_force(const problem &p) {
    std::vector<char> used(p.m, 0);
    std::function<double(int)> best = [&](int i) {
        if (i == p.n)
            return 0.0;
        double lowest = p.may_stay_unmatched ? p.unmatched + best(i + 1) : INF;
        for (int k = p.start[i]; k < p.start[i + 1]; k++) {
            if (used[p.column[k]])
                continue;
            used[p.column[k]] = 1;
            lowest = std::min(lowest, p.cost[k] + best(i + 1));
            used[p.column[k]] = 0;
        }
        return lowest;
    };
    return best(0);
}

TEST_F(LsapSparse, MatchesBruteForceWithAndWithoutUnmatchedRows) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> small(0, 4);
    for (int trial = 0; trial < 1500; trial++) {
        const bool unmatched = trial % 3 == 0;
        const int n = 1 + trial % 6, m = unmatched ? 1 + (trial / 6) % 6 : n + (trial / 6) % 3;
        std::vector<double> a(n * m);
        for (double &x : a)
            x = unit(gen) < 0.3 + 0.1 * (trial % 5) ? INF : (trial % 2 ? small(gen) : unit(gen));
        problem p = from_dense(a, n, m);
        p.may_stay_unmatched = unmatched;
        p.unmatched = trial % 2 ? small(gen) : unit(gen);
        const double best = brute_force(p);
        const outcome out = solve(p);
        if (best == INF) {
            EXPECT_EQ(out.status, SPARSE_INFEASIBLE) << "trial " << trial;
            continue;
        }
        ASSERT_EQ(out.status, SPARSE_SOLVED) << "trial " << trial;
        if (trial % 2)
            EXPECT_EQ(out.total, best) << "trial " << trial; // small integers: exact
        else
            EXPECT_NEAR(out.total, best, 1e-12) << "trial " << trial;
    }
}

// n rows, m >= n columns: k random candidates per row besides a planted
// partner, in blocks of `block` rows and columns (the last one what is
// left) that share no column, so that the problem falls into components.
problem planted_blocks(int n, int m, int k, int block, std::mt19937 &gen, bool integers) {
    std::vector<int> partner(m);
    for (int j = 0; j < m; j++)
        partner[j] = j;
    std::uniform_int_distribution<int> value(0, 9);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    problem p{n, m, {0}, {}, {}};
    for (int first = 0; first < n; first += block) {
        const int rows = std::min(block, n - first);
        const int width = first + block >= n ? m - first : rows;
        std::shuffle(partner.begin() + first, partner.begin() + first + width, gen);
        std::uniform_int_distribution<int> col(first, first + width - 1);
        for (int i = first; i < first + rows; i++) {
            for (int t = 0; t <= k; t++) {
                p.column.push_back(t == 0 ? partner[i] : col(gen));
                p.cost.push_back(integers ? value(gen) : unit(gen));
            }
            p.start.push_back(int(p.column.size()));
        }
    }
    return p;
}

// n x n with k random candidates per row besides a planted partner
// (repeats kept: the solver takes the cheaper copy).
problem planted(int n, int k, std::mt19937 &gen, bool integers) {
    return planted_blocks(n, n, k, n, gen, integers);
}

// The dense solver's total on the same pairs, absent ones +Inf.
double dense_total(const problem &p) {
    std::vector<double> a(std::size_t(p.n) * p.m, INF);
    for (int i = 0; i < p.n; i++)
        for (int k = p.start[i]; k < p.start[i + 1]; k++)
            a[std::size_t(i) * p.m + p.column[k]] =
                std::min(a[std::size_t(i) * p.m + p.column[k]], p.cost[k]);
    std::vector<double> doubles(lsap_work_doubles(p.n, p.m)), u(p.n), v(p.m);
    std::vector<int> ints(lsap_work_ints(p.n, p.m)), col(p.n);
    const lsap_problem dense{a.data(), p.n, p.m, false, INF, LSAP_DEFAULT_PHASES, nullptr, nullptr};
    EXPECT_EQ(lsap_solve(dense, col.data(), u.data(), v.data(), doubles.data(), ints.data()),
              LSAP_SOLVED);
    double total = 0;
    for (int i = 0; i < p.n; i++)
        total += a[std::size_t(i) * p.m + col[i]];
    return total;
}

TEST_F(LsapSparse, AgreesWithTheDenseSolverOnLargerProblems) {
    std::mt19937 gen(11);
    for (int n : {50, 200, 400}) {
        for (int k : {2, 6}) {
            for (bool integers : {false, true}) {
                const problem p = planted(n, k, gen, integers);
                const outcome out = solve(p);
                ASSERT_EQ(out.status, SPARSE_SOLVED);
                EXPECT_NEAR(out.total, dense_total(p), 1e-9)
                    << n << " x " << n << ", k " << k << ", integers " << integers;
            }
        }
    }
}

// The dense solver's total where every row may stay unmatched at
// p.unmatched: a column of its own at that price for each row.
double padded_dense_total(const problem &p) {
    problem padded = p;
    padded.m = p.m + p.n;
    padded.column.clear();
    padded.cost.clear();
    padded.start = {0};
    for (int i = 0; i < p.n; i++) {
        for (int k = p.start[i]; k < p.start[i + 1]; k++) {
            padded.column.push_back(p.column[k]);
            padded.cost.push_back(p.cost[k]);
        }
        padded.column.push_back(p.m + i);
        padded.cost.push_back(p.unmatched);
        padded.start.push_back(int(padded.column.size()));
    }
    return dense_total(padded);
}

// Square problems start from auction prices; rectangular ones, and those
// whose rows may stay unmatched, start without them and turn to them when
// the searches grow long, mending or dropping the free columns they leave
// dear.  Spare columns, and prices of staying unmatched from below every
// cost to above them all, reach each of those paths.
TEST_F(LsapSparse, AgreesWithTheDenseSolverOnEveryStart) {
    std::mt19937 gen(17);
    for (int n : {120, 400}) {
        for (int spare : {0, 1, 6, 40}) {
            for (int block : {2, 25, n}) {
                for (bool integers : {false, true}) {
                    problem p = planted_blocks(n, n + spare, 5, block, gen, integers);
                    const std::string label = std::to_string(n) + " x " +
                                              std::to_string(n + spare) + ", blocks of " +
                                              std::to_string(block) +
                                              (integers ? ", integers" : "");
                    const outcome out = solve(p);
                    ASSERT_EQ(out.status, SPARSE_SOLVED) << label;
                    EXPECT_NEAR(out.total, dense_total(p), 1e-9) << label;
                    p.may_stay_unmatched = true;
                    for (double price : {0.05, 0.5, 0.9, 3.0, 50.0}) {
                        p.unmatched = integers ? std::round(10 * price) : price;
                        const outcome left = solve(p);
                        ASSERT_EQ(left.status, SPARSE_SOLVED) << label << ", unmatched " << price;
                        EXPECT_NEAR(left.total, padded_dense_total(p), 1e-9)
                            << label << ", unmatched " << price;
                    }
                }
            }
        }
    }
}

// A price of staying unmatched at the top of the costs leaves rows
// unmatched that the plain searches take long to settle: they go on
// without auction prices, which would leave those rows' columns dear.
TEST_F(LsapSparse, AgreesWithThePaddedDenseSolverWhenSearchesGrowLong) {
    std::mt19937 gen(19);
    for (double price : {0.8, 0.95}) {
        problem p = planted(1500, 6, gen, false);
        p.may_stay_unmatched = true;
        p.unmatched = price;
        const outcome out = solve(p);
        ASSERT_EQ(out.status, SPARSE_SOLVED) << price;
        EXPECT_NEAR(out.total, padded_dense_total(p), 1e-9) << price;
    }
}

// Kuhn's augmenting paths, the plain reading of the largest matching.
int kuhn(const problem &p) {
    std::vector<int> row4col(p.m, -1);
    std::vector<char> seen;
    std::function<bool(int)> reach = [&](int i) {
        for (int k = p.start[i]; k < p.start[i + 1]; k++) {
            const int j = p.column[k];
            if (seen[j])
                continue;
            seen[j] = 1;
            if (row4col[j] < 0 || reach(row4col[j])) {
                row4col[j] = i;
                return true;
            }
        }
        return false;
    };
    int size = 0;
    for (int i = 0; i < p.n; i++) {
        seen.assign(p.m, 0);
        size += reach(i);
    }
    return size;
}

TEST_F(LsapSparse, LargestMatchingAgreesWithKuhnOnSparseAndDenseInput) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 300; trial++) {
        const int n = 1 + trial % 9, m = 1 + (trial / 9) % 9;
        std::vector<double> a(n * m), column_major(n * m);
        for (double &x : a)
            x = unit(gen) < 0.2 + 0.002 * trial ? INF : 1.0;
        for (int i = 0; i < n; i++)
            for (int j = 0; j < m; j++)
                column_major[i + j * n] = a[i * m + j];
        const problem p = from_dense(a, n, m);
        std::vector<int> work(matching_work_ints(n, m));
        const int expected = kuhn(p);
        EXPECT_EQ(max_matching_sparse(n, m, p.start.data(), p.column.data(), work.data(),
                                      never_stop, nullptr),
                  expected)
            << "trial " << trial;
        EXPECT_EQ(max_matching_dense(n, m, column_major.data(), INF, work.data(), never_stop,
                                     nullptr),
                  expected)
            << "trial " << trial;
    }
}

TEST_F(LsapSparse, HallViolationWithoutAnEmptyRowIsInfeasible) {
    // Rows 0 and 1 can only take column 0.
    const problem p = from_dense({1, INF, INF, 2, INF, INF, 3, 4, 5}, 3, 3);
    EXPECT_EQ(solve(p).status, SPARSE_INFEASIBLE);
}

TEST_F(LsapSparse, StopsWhenAskedAndPollsOften) {
    std::mt19937 gen(5);
    // Over a million arcs: the first pass over the rows polls.
    const int n = 60000;
    for (bool unmatched : {false, true}) {
        problem p = planted(n, 20, gen, false);
        p.may_stay_unmatched = unmatched;
        p.unmatched = 10;
        int polls = 0;
        EXPECT_EQ(solve(p, stop_after, &polls).status, SPARSE_STOPPED);
    }
    // Every row on every column, twice as many rows: each search after the
    // first reads them all.
    const int rows = 2000, columns = 1000;
    std::vector<double> ones(std::size_t(rows) * columns, 1.0);
    std::vector<int> work(matching_work_ints(rows, columns));
    int polls = 0;
    EXPECT_EQ(max_matching_dense(rows, columns, ones.data(), INF, work.data(), stop_after, &polls),
              -1);
}

// The face's arguments.
SEXP ints(const std::vector<int> &x) {
    SEXP v = Rf_allocVector(INTSXP, R_xlen_t(x.size()));
    std::copy(x.begin(), x.end(), INTEGER(v));
    return v;
}
SEXP reals(const std::vector<double> &x) {
    SEXP v = Rf_allocVector(REALSXP, R_xlen_t(x.size()));
    std::copy(x.begin(), x.end(), REAL(v));
    return v;
}

struct face_result {
    std::vector<int> columns;
    std::vector<double> pair_cost;
    std::vector<int> failure;
};

face_result call_face(int layout, const std::vector<int> &outer, const std::vector<int> &inner,
                      SEXP values, int nr, int nc, bool maximum = false,
                      SEXP unmatched = R_NilValue) {
    SEXP res = R_qv_solve_sparse(Rf_ScalarInteger(layout), ints(outer), ints(inner), values,
                                 ints({nr, nc}), Rf_ScalarLogical(maximum), unmatched,
                                 Rf_ScalarLogical(0), R_NilValue);
    face_result out;
    if (TYPEOF(res) == INTSXP) {
        out.failure.assign(INTEGER(res), INTEGER(res) + XLENGTH(res));
        return out;
    }
    SEXP columns = VECTOR_ELT(res, 0), paid = VECTOR_ELT(res, 1);
    out.columns.assign(INTEGER(columns), INTEGER(columns) + XLENGTH(columns));
    out.pair_cost.assign(REAL(paid), REAL(paid) + XLENGTH(paid));
    return out;
}

TEST_F(LsapSparse, FaceReadsEveryLayoutAndGivesTheMatrixsOwnNumbers) {
    // 3 x 2:  [4 .]  [. 1]  [2 7]: the tall matrix serves both columns.
    const int NA = NA_INTEGER;
    const std::vector<double> by_columns = {4, 2, 1, 7}, by_rows = {4, 1, 2, 7};
    const face_result c = call_face(0, {0, 2, 4}, {0, 2, 1, 2}, reals(by_columns), 3, 2);
    const face_result r = call_face(1, {0, 1, 2, 4}, {0, 1, 0, 1}, reals(by_rows), 3, 2);
    // Triplets in any order, (0, 0) given as 1 + 3.
    const face_result t = call_face(2, {2, 0, 1, 2, 0}, {0, 0, 1, 1, 0},
                                    reals({2, 1, 1, 7, 3}), 3, 2);
    for (const face_result *f : {&c, &r, &t}) {
        EXPECT_EQ(f->columns, (std::vector<int>{NA, 2, 1}));
        EXPECT_TRUE(ISNA(f->pair_cost[0]));
        EXPECT_EQ(f->pair_cost[1], 1);
        EXPECT_EQ(f->pair_cost[2], 2);
    }
    const face_result most = call_face(0, {0, 2, 4}, {0, 2, 1, 2}, reals(by_columns), 3, 2, true);
    EXPECT_EQ(most.columns, (std::vector<int>{1, NA, 2}));
    EXPECT_EQ(most.pair_cost[2], 7);
    // Every row may stay unmatched at 3: only row 1's pair is cheaper.
    const face_result left = call_face(0, {0, 2, 4}, {0, 2, 1, 2}, reals(by_columns), 3, 2,
                                       false, Rf_ScalarReal(3));
    EXPECT_EQ(left.columns, (std::vector<int>{NA, 2, 1}));
    EXPECT_EQ(left.pair_cost, (std::vector<double>{3, 1, 2}));
    // A pattern: every entry TRUE, cost 1.
    const face_result pattern = call_face(0, {0, 2, 4}, {0, 2, 1, 2}, R_NilValue, 3, 2);
    EXPECT_EQ(std::count(pattern.columns.begin(), pattern.columns.end(), NA), 1);
    EXPECT_EQ(std::count(pattern.pair_cost.begin(), pattern.pair_cost.end(), 1.0), 2);
    EXPECT_EQ(host().frees, host().callocs);
}

TEST_F(LsapSparse, FaceRefusesSlotsThatDisagreeBeforeItAllocates) {
    const std::vector<std::vector<int>> bad_outer = {{0, 2, 5}, {1, 2, 4}, {0, 3, 2}};
    for (const auto &outer : bad_outer) {
        EXPECT_EQ(call_face(0, outer, {0, 2, 1, 2}, reals({1, 2, 3, 4}), 3, 2).failure,
                  (std::vector<int>{-5, 0}));
    }
    EXPECT_EQ(call_face(0, {0, 2, 4}, {0, 3, 1, 2}, reals({1, 2, 3, 4}), 3, 2).failure,
              (std::vector<int>{-5, 0}));
    EXPECT_EQ(call_face(2, {0, 5}, {0, 1}, reals({1, 2}), 3, 2).failure,
              (std::vector<int>{-5, 0}));
    EXPECT_EQ(call_face(1, {0, 1, 2, 4}, {0, 1, 0, 1}, reals({1, 2}), 3, 2).failure,
              (std::vector<int>{-5, 0}));
    EXPECT_EQ(host().callocs, 0);
}

TEST_F(LsapSparse, FaceReportsBadCostsAndTheLargestMatching) {
    EXPECT_EQ(call_face(2, {0, 1}, {0, 1}, reals({R_NaReal, 1}), 2, 2).failure,
              (std::vector<int>{-1, 0}));
    EXPECT_EQ(call_face(2, {0, 1}, {0, 1}, reals({-INF, 1}), 2, 2).failure,
              (std::vector<int>{-4, 0}));
    EXPECT_EQ(call_face(2, {0, 1}, {0, 1}, reals({1e307, -1e307}), 2, 2).failure,
              (std::vector<int>{-2, 0}));
    // Rows 0 and 1 share their only column; a stored +Inf is forbidden.
    EXPECT_EQ(call_face(2, {0, 1, 2, 2}, {0, 0, 1, 2}, reals({1, 2, 3, INF}), 3, 3).failure,
              (std::vector<int>{-3, 2}));
    EXPECT_EQ(host().frees, host().callocs);

    SEXP dense = reals({1, 2, 3, INF, INF, 4, INF, INF, 5}); // 3 x 3, column-major
    EXPECT_EQ(INTEGER(R_qv_assignable(dense, Rf_ScalarInteger(3), Rf_ScalarInteger(3),
                                      Rf_ScalarLogical(false)))[0],
              2);
    EXPECT_EQ(INTEGER(R_qv_assignable(dense, Rf_ScalarInteger(3), Rf_ScalarInteger(3),
                                      Rf_ScalarLogical(true)))[0],
              3);
}

TEST_F(LsapSparse, FaceFreesItsScratchWhenRJumpsOutOfAPoll) {
    std::mt19937 gen(9);
    const int n = 60000;
    const problem p = planted(n, 20, gen, false);
    host_interrupt_at(0);
    EXPECT_THROW(call_face(1, p.start, p.column, reals(p.cost), n, n), HostInterrupt);
    EXPECT_EQ(host().interrupts_raised, 1);
    EXPECT_EQ(host().callocs, 1);
    const std::vector<std::string> &events = host().events;
    // The block is freed last, after the handlers have seen the interrupt.
    EXPECT_EQ(std::find(events.begin(), events.end(), "free"), events.end() - 1);
    EXPECT_TRUE(host().live.empty());

    host_reset();
    const problem q = planted(n, 20, gen, false);
    host_time_limit_at(0);
    EXPECT_THROW(call_face(1, q.start, q.column, reals(q.cost), n, n), HostError);
    EXPECT_EQ(host().time_limits_raised, 1);
    EXPECT_EQ(host().frees, 1);
}

TEST_F(LsapSparse, FaceGoesOnAfterAResumedInterrupt) {
    std::mt19937 gen(13);
    const int n = 60000;
    const problem p = planted(n, 20, gen, true);
    const double best = solve(p).total;
    host_interrupt_at(0);
    host().resume_interrupts = true;
    const face_result got = call_face(1, p.start, p.column, reals(p.cost), n, n);
    EXPECT_EQ(host().interrupts_raised, 1);
    ASSERT_EQ(got.pair_cost.size(), std::size_t(n));
    double total = 0;
    for (double x : got.pair_cost)
        total += x;
    EXPECT_EQ(total, best); // small integers: exact
}

} // namespace
