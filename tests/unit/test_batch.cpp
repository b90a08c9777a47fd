// Batches: on any number of threads the same results as solving each
// problem alone, the first failure by index, Ctrl-C polled on R's thread
// only and every worker stopped; the .Call face's results and failures.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "assignment/batch.h"
#include "host.h"

// Checks the batch solver against the same problems solved one at a time, first by calling
// run_batch directly and then through the .Call entry declared here. A problem_set owns the costs
// and the result arrays, and its make() hands a batch raw pointers into them, so the set and the
// two pointer vectors passed to make() must outlive the run. Results are filled with -7 or -1
// beforehand, which lets a test tell a written place from an untouched one. Interrupts are
// scripted by check number in the host record, so the number must be set before the call that is
// to meet it.
extern "C" SEXP R_qv_solve_batch(SEXP problems, SEXP maximum, SEXP unmatched, SEXP threads,
                                 SEXP munkres);

namespace {

const double INF = std::numeric_limits<double>::infinity();

using Batch = HostTest;

// Problems with their storage, and room for every result.
struct problem_set {
    // These two own the costs; `problems` holds only pointers to their elements. Growing the outer
    // vector or moving the set keeps those pointers good, because the inner buffers move along
    // unchanged. A copied set would still point into the original's storage.
    std::vector<std::vector<double>> doubles;
    std::vector<std::vector<int>> ints;
    std::vector<cost_matrix> problems;
    std::vector<std::vector<int>> columns;
    std::vector<std::vector<double>> pair_costs;
    std::vector<double> totals;

    void add(int nr, int nc, std::vector<double> values, bool as_integers) {
        if (as_integers) {
            // Converts each double to int, so integer problems must be given whole numbers or
            // their fractions are lost.
            ints.emplace_back(values.begin(), values.end());
            problems.push_back({ints.back().data(), INTSXP, nr, nc});
        } else {
            doubles.push_back(std::move(values));
            problems.push_back({doubles.back().data(), REALSXP, nr, nc});
        }
    }
    // The batch with its results' places, after every problem is added.
    batch make(batch_solver solver, bool maximise, std::vector<int *> &column_of,
               std::vector<double *> &pair_cost_of, bool sum_totals = false) {
        // Starting every result afresh lets one set be solved again and again: a value left by an
        // earlier run cannot pass for the new run's.
        columns.assign(problems.size(), {});
        pair_costs.assign(problems.size(), {});
        totals.assign(problems.size(), -1.0);
        column_of.clear();
        pair_cost_of.clear();
        for (std::size_t k = 0; k < problems.size(); k++) {
            // One place more than there are rows. The last one must keep its -7, which shows a
            // write past the end, and a problem with no rows still has an element to point to.
            columns[k].assign(problems[k].nr + 1, -7);
            pair_costs[k].assign(problems[k].nr + 1, -7.0);
            column_of.push_back(columns[k].data());
            pair_cost_of.push_back(pair_costs[k].data());
        }
        // The batch borrows everything here. Another make() on the same set refills the arrays, so
        // results that are still wanted must be copied first.
        return {problems.data(), int(problems.size()), solver, maximise, R_PosInf,
                column_of.data(), pair_cost_of.data(), totals.data(), sum_totals};
    }
};

// Many problems of every shape and both element types.
problem_set random_problems(int count, std::mt19937 &rng) {
    problem_set set;
    // Sizes start at 0, so problems without rows or columns occur too.
    std::uniform_int_distribution<int> size(0, 9), digit(0, 5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 0; k < count; k++) {
        // Every third problem is square; the others draw their columns separately and may be wide
        // or tall.
        const int nr = size(rng), nc = k % 3 == 0 ? nr : size(rng);
        const bool as_integers = k % 4 == 1;
        std::vector<double> values(std::size_t(nr) * nc);
        // By k % 4: 1 gives integers from 0 to 5, 2 the same whole numbers stored as doubles, and
        // 0 and 3 fractions in [0, 1). So few distinct values make ties common, and equal results
        // then depend on ties being broken the same way.
        for (double &v : values)
            v = as_integers || k % 4 == 2 ? digit(rng) : unit(rng);
        set.add(nr, nc, std::move(values), as_integers);
    }
    return set;
}

// Each thread's scratch and room for the workers, as the face takes them
// from R_alloc.
batch_outcome run(const batch &b, int threads) {
    // batch_threads settles how many workers there are, and the same count must size the scratch
    // list, the thread storage and the run.
    const int used = batch_threads(b, threads);
    std::vector<void *> scratch;
    for (int t = 0; t < used; t++)
        scratch.push_back(R_alloc(batch_scratch_bytes(b) + sizeof(double), 1));
    return run_batch(b, used, scratch.data(), R_alloc(used, sizeof(std::thread)));
}

// A stop callback that lets a lone solve run to its end.
bool never(void *) { return false; }

TEST_F(Batch, EqualsEachProblemSolvedAloneOnOneAndFourThreads) {
    std::mt19937 rng(5);
    problem_set set = random_problems(600, rng);
    for (batch_solver solver : {BATCH_LSAP, BATCH_MUNKRES})
        for (bool maximise : {false, true}) {
            std::vector<std::vector<int>> alone(set.problems.size());
            for (std::size_t k = 0; k < set.problems.size(); k++) {
                const cost_matrix &x = set.problems[k];
                // Storage in doubles keeps the block aligned for them. The division rounds down
                // and the 1 makes up for it: 20 bytes give 2 + 1 = 3 doubles, or 24 bytes.
                std::vector<double> block((solver == BATCH_LSAP ? dense_problem_bytes(x, maximise)
                                                                : munkres_problem_bytes(x, maximise)) /
                                              sizeof(double) + 1);
                alone[k].assign(x.nr, 0);
                const problem_status status =
                    solver == BATCH_LSAP
                        ? solve_dense_problem(x, maximise, R_PosInf, block.data(), alone[k].data(),
                                              {never, nullptr})
                        : solve_munkres_problem(x, maximise, block.data(), alone[k].data(),
                                                {never, nullptr});
                ASSERT_EQ(status, PROBLEM_SOLVED);
            }
            for (int threads : {1, 4}) {
                std::vector<int *> column_of;
                std::vector<double *> pair_cost_of;
                const batch b = set.make(solver, maximise, column_of, pair_cost_of);
                const batch_outcome outcome = run(b, threads);
                ASSERT_EQ(outcome.failed, -1);
                for (std::size_t k = 0; k < set.problems.size(); k++) {
                    const cost_matrix &x = set.problems[k];
                    // Leaves out the extra last place, which is checked on its own below.
                    ASSERT_EQ(std::vector<int>(set.columns[k].begin(), set.columns[k].end() - 1),
                              alone[k])
                        << "problem " << k << ", " << threads << " threads";
                    EXPECT_EQ(set.columns[k].back(), -7) << "written past the rows";
                    // Added in row order in long double and rounded to double once at the end;
                    // rounding after each addition could differ in the last bit.
                    long double total = 0;
                    for (int i = 0; i < x.nr; i++) {
                        const int j = alone[k][i];
                        // Answers count columns from 1 while cost_at counts from 0. A row left
                        // without a column, as when there are more rows than columns, must have NA
                        // as its pair cost.
                        const double want = j == NA_INTEGER ? NA_REAL : cost_at(x, i, j - 1);
                        // Compares bytes because NA is a NaN and would not equal itself under ==;
                        // this also tells NA from other NaNs.
                        EXPECT_TRUE(std::memcmp(&want, &set.pair_costs[k][i], sizeof want) == 0);
                        if (j != NA_INTEGER)
                            total += want;
                    }
                    EXPECT_EQ(set.totals[k], double(total));
                }
            }
        }
}

// Five pair costs of 7205759403792793 * 2^969 add up to DBL_MAX + 2^969,
// less than half a unit beyond the largest double.
TEST_F(Batch, TotalsAddAsColSumsOrAsSum) {
    const double pair = std::ldexp(7205759403792793.0, 969);
    std::vector<double> cost(25, 1.5 * pair);
    // Index i * 6 is i * 5 + i, the diagonal of a 5 x 5 matrix. Every other cell costs half as
    // much again, so the diagonal is the single best assignment.
    for (int i = 0; i < 5; i++)
        cost[i * 6] = pair;
    problem_set set;
    set.add(5, 5, cost, false);
    std::vector<int *> column_of;
    std::vector<double *> pair_cost_of;
    ASSERT_EQ(run(set.make(BATCH_MUNKRES, false, column_of, pair_cost_of), 1).failed, -1);
    // Doubles next to DBL_MAX lie 2^971 apart, so an excess of 2^969 is below the halfway point of
    // 2^970 and rounds back down.
    EXPECT_EQ(set.totals[0], DBL_MAX); // colSums() rounds the long double sum
    ASSERT_EQ(run(set.make(BATCH_MUNKRES, false, column_of, pair_cost_of, true), 1).failed, -1);
    EXPECT_EQ(set.totals[0], INF); // sum() makes what exceeds DBL_MAX infinite
}

TEST_F(Batch, TheFirstFailureIsNamedWhateverTheThreads) {
    std::mt19937 rng(9);
    for (int threads : {1, 2, 4}) {
        problem_set set = random_problems(500, rng);
        set.add(3, 3, std::vector<double>(9, INF), false);             // problem 500: infeasible
        set.add(2, 2, {1, -INF, 3, 4}, false);                        // 501: invalid
        // Copies only the pointer and shape, so 321 and 410 share the costs of problem 500.
        // Failures now stand at 77, 321, 410, 500 and 501. With several threads a later one may be
        // met first, yet 77 must be reported, with its own status and not that of the infeasible
        // ones.
        set.problems[321] = set.problems[500];
        set.problems[77] = set.problems[501];
        set.problems[410] = set.problems[500];
        std::vector<int *> column_of;
        std::vector<double *> pair_cost_of;
        const batch_outcome outcome = run(set.make(BATCH_LSAP, false, column_of, pair_cost_of), threads);
        EXPECT_EQ(outcome.failed, 77) << threads << " threads";
        EXPECT_EQ(outcome.status, PROBLEM_INVALID_COST);
    }
}

// Problems long enough that every thread is inside one when Ctrl-C comes:
// for the shortest paths cost (i + 1)(j + 1), whose every search crosses
// most of the matching.
problem_set long_problems(batch_solver solver, int count, int n) {
    problem_set set;
    for (int k = 0; k < count; k++) {
        std::vector<double> cost(std::size_t(n) * n);
        // Element c is row c % n, column c / n. For the shortest paths with n = 300 and k = 2, c =
        // 301 is row 1, column 1 and costs 2 * 4 = 8. The other solver gets scattered values in
        // [0, 1), the same on every run.
        for (std::size_t c = 0; c < cost.size(); c++)
            cost[c] = solver == BATCH_LSAP ? double(c % n + 1) * double(c / n + 1 + k)
                                           : double((c * 2654435761u + k) % 1000003) / 1000003.0;
        set.add(n, n, std::move(cost), false);
    }
    return set;
}

// The problems not solved: their first pair cost is still the filler.
int unsolved(const problem_set &set) {
    // Needs at least one row in each problem and no true cost of -7; long_problems gives neither
    // an empty problem nor a negative cost.
    int count = 0;
    for (const std::vector<double> &pair_costs : set.pair_costs)
        count += pair_costs[0] == -7.0;
    return count;
}

// R jumps out of a poll on its thread (the stand-in throws); the release
// stops and joins every worker first, so none is left running.
TEST_F(Batch, CtrlCOrATimeLimitStopsEveryThreadAsRJumps) {
    for (batch_solver solver : {BATCH_MUNKRES, BATCH_LSAP})
        for (int threads : {1, 4})
            for (bool time_limit : {false, true}) {
                // Each round needs its own reset, since check numbers count from the last one and
                // the totals below are for a single run.
                host_reset();
                problem_set set = long_problems(solver, 16, 300);
                std::vector<int *> column_of;
                std::vector<double *> pair_cost_of;
                const batch b = set.make(solver, false, column_of, pair_cost_of);
                if (time_limit) {
                    host_time_limit_at(1);
                    EXPECT_THROW(run(b, threads), HostError);
                } else {
                    host_interrupt_at(1);
                    EXPECT_THROW(run(b, threads), HostInterrupt);
                }
                // Check 0 returns and check 1 jumps. A higher count would mean polling went on
                // after the jump.
                EXPECT_EQ(host().interrupt_checks, 2);
                EXPECT_GT(unsolved(set), 0) << "every problem solved despite the jump";
            }
}

TEST_F(Batch, AResumedInterruptFinishesTheBatch) {
    problem_set set = long_problems(BATCH_MUNKRES, 16, 300);
    std::vector<int *> column_of;
    std::vector<double *> pair_cost_of;
    const batch b = set.make(BATCH_MUNKRES, false, column_of, pair_cost_of);
    ASSERT_EQ(run(b, 4).failed, -1);
    // A copy, because the next make() overwrites the columns.
    const std::vector<std::vector<int>> want = set.columns;
    // Checks are counted on from the first run. If that made 5, numbered 0 to 4, the second run
    // starts at 5 and this picks 6, its second check.
    host_interrupt_at(host().interrupt_checks + 1);
    host().resume_interrupts = true;
    const batch again = set.make(BATCH_MUNKRES, false, column_of, pair_cost_of);
    ASSERT_EQ(run(again, 4).failed, -1);
    // Shows that the second run did reach the scripted check; otherwise equal results would prove
    // nothing about resuming.
    EXPECT_EQ(host().interrupts_raised, 1);
    EXPECT_EQ(set.columns, want);
    EXPECT_EQ(unsolved(set), 0);
}

// The face, on lists the stand-in makes.
SEXP matrix_of(const std::vector<double> &column_major, int nr, int nc) {
    SEXP x = Rf_allocMatrix(REALSXP, nr, nc);
    std::copy(column_major.begin(), column_major.end(), REAL(x));
    return x;
}

SEXP list_of(const std::vector<SEXP> &members) {
    SEXP list = Rf_allocVector(VECSXP, R_xlen_t(members.size()));
    for (std::size_t k = 0; k < members.size(); k++)
        SET_VECTOR_ELT(list, R_xlen_t(k), members[k]);
    return list;
}

SEXP solve_batch(SEXP problems, int threads, bool munkres) {
    return R_qv_solve_batch(problems, Rf_ScalarLogical(FALSE), R_NilValue,
                            Rf_ScalarInteger(threads), Rf_ScalarLogical(munkres));
}

TEST_F(Batch, FaceGivesOneMatrixForEqualShapesAndAListOtherwise) {
    // rows (4, 1, 3), (2, 0, 5), (3, 2, 2): columns 2, 1, 3, total 1 + 2 + 2
    const std::vector<double> cost = {4, 2, 3, 1, 0, 2, 3, 5, 2};
    SEXP same = list_of({matrix_of(cost, 3, 3), matrix_of(cost, 3, 3)});
    for (bool munkres : {false, true}) {
        SEXP res = solve_batch(same, 4, munkres);
        ASSERT_EQ(TYPEOF(res), INTSXP);
        // One column per problem, so the second problem's answer follows the first's three rows.
        EXPECT_EQ(std::vector<int>(INTEGER(res), INTEGER(res) + 6),
                  (std::vector<int>{2, 1, 3, 2, 1, 3}));
        SEXP totals = Rf_getAttrib(res, Rf_install("cost"));
        EXPECT_EQ(std::vector<double>(REAL(totals), REAL(totals) + 2), (std::vector<double>{5, 5}));
        EXPECT_TRUE(OBJECT(res));
        // Checked after each call, as the fixture's check at the end sees only the sum, where an
        // excess in one call could cancel a shortfall in another.
        EXPECT_EQ(host().protect_depth, 0);
    }
    // The second member is a single row (5, 2, 7), whose least cost is 2 in column 2. Its
    // different shape rules out a common matrix.
    SEXP mixed = list_of({matrix_of(cost, 3, 3), matrix_of({5, 2, 7}, 1, 3)});
    SEXP res = solve_batch(mixed, 2, false);
    ASSERT_EQ(TYPEOF(res), VECSXP);
    EXPECT_EQ(INTEGER(VECTOR_ELT(res, 1))[0], 2);
    EXPECT_EQ(REAL(Rf_getAttrib(VECTOR_ELT(res, 1), Rf_install("cost")))[0], 2.0);
    EXPECT_EQ(host().protect_depth, 0);
}

TEST_F(Batch, FaceAnswersAFailureWithItsIndexAndStatus) {
    SEXP problems = list_of({matrix_of({1, 2, 3, 4}, 2, 2), matrix_of({INF, INF, INF, INF}, 2, 2)});
    SEXP res = solve_batch(problems, 2, false);
    ASSERT_EQ(TYPEOF(res), INTSXP);
    // The index counts from 1, so the second member is 2. Reading XLENGTH elements makes a longer
    // answer fail as well.
    EXPECT_EQ(std::vector<int>(INTEGER(res), INTEGER(res) + XLENGTH(res)),
              (std::vector<int>{2, PROBLEM_INFEASIBLE}));
    // A solved batch of equal shapes is an integer vector too; the missing class is what marks
    // this one as a failure.
    EXPECT_FALSE(OBJECT(res));
    EXPECT_EQ(host().protect_depth, 0);
}

TEST_F(Batch, FaceLeavesMembersThatAreNoPlainMatrixToR) {
    SEXP classed = matrix_of({1}, 1, 1);
    Rf_classgets(classed, Rf_mkString("table"));
    // A number without dim and a matrix with a class are both turned down, with 0 in the place of
    // the status.
    for (SEXP member : {Rf_ScalarReal(1), classed}) {
        SEXP res = solve_batch(list_of({matrix_of({1}, 1, 1), member}), 2, false);
        EXPECT_EQ(std::vector<int>(INTEGER(res), INTEGER(res) + XLENGTH(res)),
                  (std::vector<int>{2, 0}));
    }
}

TEST_F(Batch, FaceRefusesWhatIsNoBatch) {
    // A matrix in place of a list, then a thread count of 0.
    EXPECT_THROW(solve_batch(matrix_of({1, 2, 3, 4}, 2, 2), 1, false), HostError);
    EXPECT_THROW(solve_batch(list_of({matrix_of({1}, 1, 1)}), 0, false), HostError);
}

TEST_F(Batch, FaceHandsRTheInterruptOnceEveryThreadIsDone) {
    problem_set set = long_problems(BATCH_MUNKRES, 8, 300);
    std::vector<SEXP> members;
    for (const std::vector<double> &cost : set.doubles)
        members.push_back(matrix_of(cost, 300, 300));
    SEXP problems = list_of(members);
    // The very first check meets the interrupt, and the count below confirms it was raised once
    // and not again on the way out.
    host_interrupt_at(0);
    EXPECT_THROW(solve_batch(problems, 4, true), HostInterrupt);
    EXPECT_EQ(host().interrupts_raised, 1);
}

} // namespace
