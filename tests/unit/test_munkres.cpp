// The assignment solver's steps on hand-set state, its dump, and the host
// calls a whole solve makes.
#include <cmath>
#include <string>
#include <vector>

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include "host.h"
#include "assignment/munkres.h"
#include "munkres_reference.h"

// Binds the solver state to buffers owned by the test, so single steps can
// run on a state written out by hand.  Matrices are given column-major.
class SolverState : public HostTest {
  protected:
    std::vector<double> cost;
    std::vector<int> marks, rows, cols, prow, pcol;
    // R's vectors and the driver's blocks are never null, not even empty.
    double no_cost = 0;
    int no_marks = 0, no_rows = 0, no_cols = 0;

    void bind(int nrow, int ncol, std::vector<double> c, std::vector<int> m = {},
              std::vector<int> rcov = {}, std::vector<int> ccov = {}) {
        const std::size_t cells = static_cast<std::size_t>(nrow) * ncol;
        cost = c;
        marks = m.empty() ? std::vector<int>(cells, 0) : m;
        rows = rcov.empty() ? std::vector<int>(nrow, 0) : rcov;
        cols = ccov.empty() ? std::vector<int>(ncol, 0) : ccov;
        prow.assign(cells + 1, 0);
        pcol.assign(cells + 1, 0);
        rn = nrow;
        cn = ncol;
        C = cost.empty() ? &no_cost : cost.data();
        M = marks.empty() ? &no_marks : marks.data();
        R_cov = rows.empty() ? &no_rows : rows.data();
        C_cov = cols.empty() ? &no_cols : cols.data();
        path_row = prow.data();
        path_col = pcol.data();
    }
    void TearDown() override {
        C = nullptr;
        M = R_cov = C_cov = nullptr;
        path_row = path_col = nullptr;
        HostTest::TearDown();
    }
};

TEST_F(SolverState, Step4PrimesTheLastUncoveredZeroOfARow) {
    // All zeros, star at (0, 0), its column covered as step 3 leaves it.
    bind(2, 2, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 0}, {1, 0});
    // Starts away from the expected (1, 1), so the checks below can only pass if step 4 writes the
    // path start.
    path0_row = path0_col = 0;
    EXPECT_EQ(step4(), 5);
    // (0, 1) primed, row 0 covered, column 0 uncovered; then (1, 1), not (1, 0).
    EXPECT_EQ(marks, (std::vector<int>{1, 0, 2, 2}));
    // Row 0 holds a star, so its cover replaces that of the star's column; this frees column 0 and
    // makes both zeros of row 1 eligible.
    EXPECT_EQ(rows, (std::vector<int>{1, 0}));
    EXPECT_EQ(cols, (std::vector<int>{0, 0}));
    EXPECT_EQ(path0_row, 1);
    EXPECT_EQ(path0_col, 1);
    // Column 1 has no star, so the path is the single prime at (1, 1). It becomes a star, and the
    // unused prime at (0, 1) is erased.
    EXPECT_EQ(step5(), 3);
    EXPECT_EQ(marks, (std::vector<int>{1, 0, 0, 1}));
}

TEST_F(SolverState, Step4AsksForAnAdjustmentWhenNoZeroIsUncovered) {
    // The only zero, (0, 0), lies in the covered column; the uncovered cells hold 2 and 3. Step 4
    // must ask for step 6 without having primed anything.
    bind(2, 2, {0, 1, 2, 3}, {1, 0, 0, 0}, {0, 0}, {1, 0});
    EXPECT_EQ(step4(), 6);
    EXPECT_EQ(marks, (std::vector<int>{1, 0, 0, 0}));
}

TEST_F(SolverState, Step2HonoursCoversPassedIn) {
    bind(2, 2, {0, 0, 0, 0});
    // Starring (0, 0) rules out the rest of row 0 and column 0, which leaves (1, 1) as the next
    // independent zero.
    EXPECT_EQ(step2(), 3);
    EXPECT_EQ(marks, (std::vector<int>{1, 0, 0, 1}));

    // With row 0 covered from the start, its zeros are passed over and row 1 takes its first zero,
    // (1, 0).
    bind(2, 2, {0, 0, 0, 0}, {}, {1, 0});
    step2();
    EXPECT_EQ(marks, (std::vector<int>{0, 1, 0, 0}));
    // The cover passed in is cleared too, not just those that step 2 set for itself.
    EXPECT_EQ(rows, (std::vector<int>{0, 0}));
    EXPECT_EQ(cols, (std::vector<int>{0, 0}));
}

TEST_F(SolverState, Step3WithoutColumnsCompletesOnlyWithoutRows) {
    // With no columns nothing can be assigned: zero rows are already complete, which gives 7,
    // while one row still lacks a column and goes on to step 4.
    bind(0, 0, {});
    EXPECT_EQ(step3(), 7);
    bind(1, 0, {});
    EXPECT_EQ(step3(), 4);
}

TEST_F(SolverState, Step6StoresTheSumBeforeSubtracting) {
    // Row 0 covered, column 1 covered: (1, 0) = 0.2 is the only uncovered
    // element, and (0, 0) = 0.1 sits in a covered row and uncovered column.
    bind(2, 2, {0.1, 0.2, 5, 7}, {}, {1, 0}, {0, 1});
    // Exact comparisons are intended throughout this test: a tolerance would hide the rounding it
    // is about.
    EXPECT_EQ(find_smallest(), 0.2);
    EXPECT_EQ(step6(), 4);
    // 0.1 + 0.2 rounds to 0.30000000000000004, and taking 0.2 off leaves 0.10000000000000003.
    // Cancelling the two changes, or keeping the sum in wider precision, would give another last
    // digit.
    EXPECT_EQ(cost[0], 0.10000000000000003);
    EXPECT_EQ(cost[1], 0.0);
    // Covered both ways, so the 0.2 is only added; (1, 1) below has an uncovered row and a covered
    // column and stays as it was.
    EXPECT_EQ(cost[2], 5.2);
    EXPECT_EQ(cost[3], 7.0);
}

TEST_F(SolverState, FindSmallestWithEverythingCoveredIsInfinite) {
    // Covering all rows, or all columns, is enough to leave no candidate; the minimum of nothing
    // is infinity.
    bind(2, 2, {1, 2, 3, 4}, {}, {1, 1}, {0, 0});
    EXPECT_EQ(find_smallest(), INFINITY);
    bind(2, 2, {1, 2, 3, 4}, {}, {0, 0}, {1, 1});
    EXPECT_EQ(find_smallest(), INFINITY);
}

TEST_F(SolverState, FindSmallestSkipsNaN) {
    // The NaN comes first on purpose. A search that took the first element as its starting minimum
    // would keep it, as no number compares less than NaN.
    bind(1, 3, {NAN, 2, 1});
    EXPECT_EQ(find_smallest(), 1.0);
}

TEST_F(SolverState, MarkSearchesReturnTheLastHitOrMinusOne) {
    // Stars at (0, 0) and (2, 0); primes at (1, 0) and (1, 2).
    bind(3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 1, 0, 0, 0, 0, 2, 0});
    // Column 0 also has a star in row 0, but the search runs on and row 2 wins.
    EXPECT_EQ(find_star_in_col(0), 2);
    EXPECT_EQ(find_star_in_col(1), -1);
    EXPECT_EQ(find_prime_in_row(1), 2);
    // Row 0 does hold a star, so the search has to look for the prime mark itself and not for just
    // any mark.
    EXPECT_EQ(find_prime_in_row(0), -1);
}

TEST_F(SolverState, ConvertPathFlipsEntriesUpToTheLastIndex) {
    // Marks are a prime at (0, 0) and a star at (0, 1), both in row 0.
    bind(2, 2, {0, 0, 0, 0}, {2, 0, 1, 0});
    prow[0] = 0; pcol[0] = 0; // the prime
    prow[1] = 0; pcol[1] = 1; // the star
    // The argument is the last index, not a count, so -1 means an empty path and 0 means one
    // entry.
    convert_path(-1);
    EXPECT_EQ(marks, (std::vector<int>{2, 0, 1, 0}));
    convert_path(0);
    EXPECT_EQ(marks, (std::vector<int>{1, 0, 1, 0}));
    // Each call starts again at entry 0. The former prime at (0, 0) is a star by now, so it is
    // removed together with the star at (0, 1).
    convert_path(1);
    EXPECT_EQ(marks, (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(SolverState, ClearCoversAndErasePrimes) {
    // Both primes go and the star at (1, 0) stays: erasing must test for the prime mark, not wipe
    // the block.
    bind(2, 2, {0, 0, 0, 0}, {2, 1, 2, 0}, {1, 1}, {1, 0});
    clear_covers();
    erase_primes();
    EXPECT_EQ(rows, (std::vector<int>{0, 0}));
    EXPECT_EQ(cols, (std::vector<int>{0, 0}));
    EXPECT_EQ(marks, (std::vector<int>{0, 1, 0, 0}));
}

TEST_F(SolverState, DumpShowsMarksCoversCostsAndPathStart) {
    bind(2, 3, {0, 1.5, 0, 2, 4, 0}, {1, 0, 0, 2, 0, 0}, {1, 0}, {0, 0, 1});
    path0_row = 1;
    path0_col = 2;
    PrintMat("state");
    // Each row shows its marks, its cover and then its costs. The text ends in a newline and a
    // space, and the comparison covers that space as well.
    EXPECT_EQ(host().console, "state\n"
                              "1 0 0 | 1  -  0.000000 0.000000 4.000000 \n"
                              "0 2 0 | 0  -  1.500000 2.000000 0.000000 \n"
                              "- - - \n"
                              "0 0 1  column covering\n"
                              "Z0 1,2\n"
                              "\n ");
}

TEST_F(SolverState, DumpWithoutRowsAndAPercentInTheMessage) {
    bind(0, 2, {}, {}, {}, {0, 1});
    path0_row = path0_col = 0;
    // The message must come out as it is. Used as a format string, %d and %s would read arguments
    // that were never passed.
    PrintMat("100% %d %s");
    EXPECT_EQ(host().console, "100% %d %s\n- - \n0 1  column covering\nZ0 0,0\n\n ");
}

TEST_F(SolverState, Step4ReportsAStarOnANonZeroAndCarriesOn) {
    // Rows (0, 7) and (5, 0); a star on the 7, its column covered.
    bind(2, 2, {0, 5, 7, 0}, {0, 0, 1, 0}, {0, 0}, {0, 1});
    path0_row = path0_col = 0;
    EXPECT_EQ(step4(), 5);
    // The dump is taken halfway through step 4: (0, 0) is already primed, but row 0 is not yet
    // covered and column 1 still is.
    EXPECT_EQ(host().console, "Found stared non-zero\n"
                              "2 1 | 0  -  0.000000 7.000000 \n"
                              "0 0 | 0  -  5.000000 0.000000 \n"
                              "- - \n"
                              "0 1  column covering\n"
                              "Z0 0,0\n"
                              "\n ");
    EXPECT_EQ(rows, (std::vector<int>{1, 0}));
    EXPECT_EQ(cols, (std::vector<int>{0, 0}));
    // After the report the usual exchange of covers frees column 1, so the zero at (1, 1) is
    // primed. Row 1 has no star, which makes that prime the path start.
    EXPECT_EQ(marks, (std::vector<int>{2, 0, 1, 2}));
    EXPECT_EQ(path0_row, 1);
    EXPECT_EQ(path0_col, 1);
}

// Binds nothing by hand: here R_qv_munkres sets up and releases the state itself.
class Solve : public HostTest {};

// Every visible routine, called with nothing bound, returns without effect.
static void expect_every_routine_idle(const char *message) {
    for (int (*step)(void) : {step1, step2, step3, step4, step5, step6})
        EXPECT_EQ(step(), 0);
    clear_covers();
    erase_primes();
    convert_path(2);
    EXPECT_EQ(find_star_in_col(1), -1);
    EXPECT_EQ(find_prime_in_row(1), -1);
    EXPECT_EQ(find_smallest(), INFINITY);
    PrintMat(message);
}

TEST_F(Solve, TakesThreeBlocksAndGivesThemBack) {
    double cost[] = {4, 2, 3, 1, 0, 2, 3, 5, 2};
    // Both vectors go in as covers and come out as the assignment, so they have to start at zero
    // for an ordinary solve.
    int nr = 3, nc = 3, rows[3] = {0}, cols[3] = {0};
    R_qv_munkres(cost, &nr, &nc, rows, cols);
    // Row 0 takes column 1, row 1 column 0 and row 2 column 2, costing 1 + 2 + 2 = 5, the least of
    // the six possible assignments.
    EXPECT_EQ(std::vector<int>(cols, cols + 3), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(std::vector<int>(rows, rows + 3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(host().events, (std::vector<std::string>{"calloc", "calloc", "calloc",
                                                       "free", "free", "free"}));
    EXPECT_EQ(host().calloc_elements, (std::vector<std::size_t>{9, 9, 9}));
    EXPECT_EQ(host().calloc_sizes, (std::vector<std::size_t>(3, sizeof(int))));
    // The numbers are positions in the order of allocation: M is taken first and given back last.
    EXPECT_EQ(host().freed, (std::vector<int>{1, 2, 0})); // path_row, path_col, M
    EXPECT_EQ(M, nullptr);
    EXPECT_EQ(path_row, nullptr);
    EXPECT_EQ(path_col, nullptr);
    EXPECT_TRUE(host().console.empty());
}

TEST_F(Solve, WithoutRowsLeavesCostsAndClearsColumnCovers) {
    double cost[] = {0};
    int nr = 0, nc = 3, cols[3] = {5, 6, 7};
    // A null row vector is accepted because there are no rows to write. The columns come back as
    // cleared covers, not as an assignment.
    R_qv_munkres(cost, &nr, &nc, nullptr, cols);
    EXPECT_EQ(std::vector<int>(cols, cols + 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(host().callocs, 3);
    EXPECT_EQ(host().frees, 3);
}

TEST_F(Solve, RefusesUnsolvableCallsBeforeAllocating) {
    // The cases with a negative count bring no costs, so the counts have to be checked before any
    // cost is read. In the last case 1.7e308 - (-1.7e308) exceeds the largest double, about
    // 1.8e308.
    const double inf = INFINITY;
    struct Case {
        int nr, nc;
        std::vector<double> cost;
    } cases[] = {
        {2, 1, {1, 2}},                 // more rows than columns
        {1, 0, {}},                     // a row and no column
        {-1, 2, {}},                    // negative count
        {1, -2, {}},
        {1, 2, {1, NAN}},               // NaN
        {1, 2, {host_na(), 1}},         // NA
        {1, 2, {1, inf}},               // infinity
        {1, 2, {-inf, 1}},
        {1, 2, {-1.7e308, 1.7e308}},    // finite, but the spread overflows
    };
    for (const Case &c : cases) {
        std::vector<double> cost = c.cost;
        int nr = c.nr, nc = c.nc, rows[2] = {0}, cols[2] = {0};
        // A marker value that no case uses as its row count: if it changes, the call wrote to the
        // global state before refusing.
        rn = 77;
        EXPECT_THROW(R_qv_munkres(cost.data(), &nr, &nc, rows, cols), HostError)
            << c.nr << " x " << c.nc;
        EXPECT_EQ(host().callocs, 0);
        EXPECT_EQ(rn, 77) << "state bound before the refusal";
    }
}

// A problem that runs long enough to poll for Ctrl-C a few times.
static std::vector<double> long_problem(int n) {
    // Gives the same costs on every run, all in [0, 1). For k = 1 the remainder is 427799, so the
    // cost is about 0.4278. With a 64-bit size_t the 90000 costs of n = 300 are all distinct,
    // since 1000003 is prime.
    std::vector<double> cost(static_cast<std::size_t>(n) * n);
    for (std::size_t k = 0; k < cost.size(); k++)
        cost[k] = static_cast<double>((k * 2654435761u) % 1000003) / 1000003.0;
    return cost;
}

TEST_F(Solve, CtrlCOrATimeLimitReleasesTheStateAsRJumps) {
    const int n = 300;
    std::vector<int> rows(n), cols(n);
    int nr = n, nc = n;
    for (const char *stop : {"interrupt", "error"}) {
        // Clears the counts and events of the previous round, so the three frees expected below
        // belong to this one.
        host_reset();
        std::vector<double> cost = long_problem(n);
        if (std::string(stop) == "interrupt") {
            host_interrupt_at(1);
            EXPECT_THROW(R_qv_munkres(cost.data(), &nr, &nc, rows.data(), cols.data()),
                         HostInterrupt);
        } else {
            host_time_limit_at(1);
            EXPECT_THROW(R_qv_munkres(cost.data(), &nr, &nc, rows.data(), cols.data()),
                         HostError);
        }
        EXPECT_EQ(host().frees, 3);
        EXPECT_EQ(M, nullptr);
        EXPECT_EQ(path_row, nullptr);
        EXPECT_EQ(path_col, nullptr);
        const std::vector<std::string> &events = host().events;
        // The stop must come before the three frees: the blocks are released by the jump itself,
        // not ahead of the poll.
        EXPECT_EQ(std::vector<std::string>(events.end() - 4, events.end()),
                  (std::vector<std::string>{stop, "free", "free", "free"}));
        EXPECT_TRUE(host().live.empty()) << stop;
    }
}

// After a call the state still points at the caller's vectors, which R may
// have taken back by then: every visible routine must leave them alone (the
// sanitized build sees any read of the freed vectors below).
TEST_F(Solve, AfterACallTheVisibleRoutinesTouchNothing) {
    {
        std::vector<double> cost = {4, 2, 3, 1, 0, 2, 3, 5, 2};
        std::vector<int> rows(3), cols(3);
        int nr = 3, nc = 3;
        R_qv_munkres(cost.data(), &nr, &nc, rows.data(), cols.data());
    }
    ASSERT_EQ(rn, 3);
    expect_every_routine_idle("after");
    EXPECT_TRUE(host().console.empty());
    EXPECT_EQ(host().callocs, 3);
}

// A handler that resumes lets the solve finish as if alone, also when it
// has called the solver again and every visible routine first: the second
// call is refused with nothing touched, and the routines find nothing bound.
TEST_F(Solve, AResumedInterruptFinishesTheSolveWhateverTheHandlerCalled) {
    const int n = 300;
    const std::vector<double> cost = long_problem(n);
    std::vector<int> rows(n), cols(n);
    const ReferenceSolve want = reference_munkres(cost, n, n, rows, cols, path0_row, path0_col);
    std::vector<double> got = cost;
    int nr = n, nc = n;
    std::string refusal;
    int callocs_in_handler = -1;
    host_interrupt_at(0);
    host().resume_interrupts = true;
    host().on_interrupt = [&] {
        double small[] = {4, 2, 3, 1, 0, 2, 3, 5, 2};
        int three = 3, r[3] = {0}, c[3] = {7, 7, 7};
        const int callocs = host().callocs;
        try {
            R_qv_munkres(small, &three, &three, r, c);
        } catch (const HostError &) {
            refusal = host().error_class;
        }
        callocs_in_handler = host().callocs - callocs;
        EXPECT_EQ(std::vector<int>(c, c + 3), (std::vector<int>{7, 7, 7}));
        expect_every_routine_idle("mid-solve");
    };
    R_qv_munkres(got.data(), &nr, &nc, rows.data(), cols.data());
    EXPECT_EQ(host().interrupts_raised, 1);
    EXPECT_EQ(refusal, "quorvel_busy");
    EXPECT_EQ(callocs_in_handler, 0);
    EXPECT_TRUE(host().console.empty());
    EXPECT_EQ(cols, want.assign_col);
    EXPECT_EQ(got == want.cost, true);
    EXPECT_EQ(path0_row, want.path0_row);
    EXPECT_EQ(path0_col, want.path0_col);
    EXPECT_EQ(host().callocs, 3);
    EXPECT_EQ(host().frees, 3);
    EXPECT_TRUE(M == nullptr && path_row == nullptr && path_col == nullptr);
}

// The dump reads the marks, the covers and the costs, not the path: it
// works with those alone bound.
TEST_F(SolverState, DumpNeedsNoPath) {
    bind(1, 2, {0, 3}, {1, 0}, {0}, {1, 0});
    path_row = path_col = nullptr;
    PrintMat("state");
    EXPECT_EQ(host().console, "state\n1 0 | 0  -  0.000000 3.000000 \n- - \n1 0  column covering\nZ0 " +
                                  std::to_string(path0_row) + "," + std::to_string(path0_col) +
                                  "\n\n ");
    // A step that reads the path does nothing without it.
    EXPECT_EQ(step5(), 0);
}

// C linkage carries no argument types, so the linker would not notice if this declaration and the
// definition drifted apart.
extern "C" SEXP R_qv_munkres_assign(SEXP cost, SEXP nrow, SEXP ncol, SEXP maximum);

class AssignFace : public HostTest {
  protected:
    SEXP doubles(const std::vector<double> &values) {
        SEXP x = Rf_allocVector(REALSXP, static_cast<R_xlen_t>(values.size()));
        std::copy(values.begin(), values.end(), REAL(x));
        return x;
    }
    // Wraps plain values as the R scalars the entry point takes; costs are column-major here too.
    SEXP solve(SEXP cost, int nr, int nc, bool maximum = false) {
        return R_qv_munkres_assign(cost, Rf_ScalarInteger(nr), Rf_ScalarInteger(nc),
                                   Rf_ScalarLogical(maximum));
    }
};

TEST_F(AssignFace, GivesOneBasedColumnsAndLeavesTheSolverStateAlone) {
    rn = 77;
    SEXP cost = doubles({4, 2, 3, 1, 0, 2, 3, 5, 2});
    SEXP assigned = solve(cost, 3, 3);
    ASSERT_EQ(TYPEOF(assigned), INTSXP);
    // The same costs give {1, 0, 2} through R_qv_munkres; here each column is one higher, as R
    // counts from 1.
    EXPECT_EQ(std::vector<int>(INTEGER(assigned), INTEGER(assigned) + 3),
              (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(REAL(cost)[0], 4.0); // the caller's costs are not worked on
    EXPECT_EQ(rn, 77);
    EXPECT_EQ(host().callocs, 0);

    // Integer costs are accepted as well. Of 5, 2 and 7 the least is in column 2 and the greatest
    // in column 3.
    SEXP counts = Rf_allocVector(INTSXP, 3);
    INTEGER(counts)[0] = 5; INTEGER(counts)[1] = 2; INTEGER(counts)[2] = 7;
    EXPECT_EQ(INTEGER(solve(counts, 1, 3))[0], 2);
    EXPECT_EQ(INTEGER(solve(counts, 1, 3, true))[0], 3);
}

TEST_F(AssignFace, UnsolvableCostsGiveNull) {
    EXPECT_EQ(solve(doubles({1, NAN, 3, 4}), 2, 2), R_NilValue);
    EXPECT_EQ(solve(doubles({-1.7e308, 1.7e308}), 1, 2), R_NilValue);
    SEXP counts = Rf_allocVector(INTSXP, 2);
    // NA_INTEGER is stored as the smallest int. Converted as a plain number it would look like a
    // very cheap cost and win column 1.
    INTEGER(counts)[0] = NA_INTEGER;
    INTEGER(counts)[1] = 1;
    EXPECT_EQ(solve(counts, 1, 2), R_NilValue);
}

TEST_F(AssignFace, RefusesDimensionsThatDoNotAccountForTheCosts) {
    // Bad dimensions raise an error, while bad costs give NULL. Here 2 x 2 needs four costs and
    // gets three; below, the count fits and only the shape is wrong.
    EXPECT_THROW(solve(doubles({1, 2, 3}), 2, 2), HostError);
    EXPECT_THROW(solve(doubles({1, 2}), 2, 1), HostError); // more rows than columns
}

// The sanitized build reports the solver's block as a leak should R's jump
// skip its release.
TEST_F(AssignFace, CtrlCLetsRJumpWithNothingHeld) {
    host_interrupt_at(1);
    EXPECT_THROW(solve(doubles(long_problem(300)), 300, 300), HostInterrupt);
    EXPECT_EQ(host().interrupts_raised, 1);
}
