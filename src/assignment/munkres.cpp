// Munkres (Hungarian) method for an rn x cn cost matrix with rn <= cn.
//
// A step machine over library-level state: every step reads and writes the
// variables declared in munkres.h and returns the number of the next step.
// Zeros are exact (== 0.0, so -0 counts and NaN never does); every search is
// a full scan in the order written, because scan order decides which of
// several equal-cost assignments comes back.

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "../host/errors.h"
#include "../host/interrupt.h"
#include "assignment.h"
#include "munkres.h"
#include "munkres_indexed.h"
#include "packs.h"

double *C = nullptr;
int *M = nullptr;
int *R_cov = nullptr;
int *C_cov = nullptr;
int rn = 0;
int cn = 0;
int *path_row = nullptr;
int *path_col = nullptr;
int path0_row = 0;
int path0_col = 0;

// Each visible routine works only on the part of the state it reads: it
// checks exactly the pointers it dereferences and, with any of them unset,
// returns at once without effect (a step gives 0, which names no step, a
// search -1, find_smallest +Inf, and the dump prints nothing).  The driver
// leaves them all unset (see R_qv_munkres), so from R they never touch a
// thing; a caller that binds them by hand drives the steps one by one.
static inline bool bound(const void *p) { return p != nullptr; }
template <class... P> static inline bool bound(const void *p, P... rest) {
    return p != nullptr && bound(rest...);
}

static inline double &cost_at(int i, int j) { return C[i + j * rn]; }
static inline int &mark_at(int i, int j) { return M[i + j * rn]; }

enum { UNMARKED = 0, STAR = 1, PRIME = 2 };

// Row reduction: subtract each row's smallest element from the row.
int step1(void) {
    if (!bound(C))
        return 0;
    if (cn == 0)
        return 2;
    for (int i = 0; i < rn; i++) {
        double m = cost_at(i, 0);
        for (int j = 1; j < cn; j++)
            if (m > cost_at(i, j))
                m = cost_at(i, j);
        for (int j = 0; j < cn; j++)
            cost_at(i, j) -= m;
    }
    return 2;
}

// First stars: each row stars its leftmost zero in a column without a star.
// The covers start as the caller passed them, so a non-zero entry keeps its
// row or column from being starred here.
int step2(void) {
    if (!bound(C, M, R_cov, C_cov))
        return 0;
    for (int i = 0; i < rn; i++)
        for (int j = 0; j < cn; j++)
            if (cost_at(i, j) == 0.0 && C_cov[j] == 0 && R_cov[i] == 0) {
                mark_at(i, j) = STAR;
                R_cov[i] = 1;
                C_cov[j] = 1;
            }
    clear_covers();
    return 3;
}

// Cover every starred column; done once rn columns are covered.
int step3(void) {
    if (!bound(M, C_cov))
        return 0;
    int count = 0;
    for (int j = 0; j < cn; j++) {
        for (int i = 0; i < rn; i++)
            if (mark_at(i, j) == STAR) {
                C_cov[j] = 1;
                break;
            }
        count += C_cov[j];
    }
    return count >= rn ? 7 : 4;
}

// The first uncovered row holding an uncovered zero; within it the last such
// zero wins, which is what settles ties between equal-cost assignments.
static bool find_uncovered_zero(int *row, int *col) {
    for (int i = 0; i < rn; i++) {
        if (R_cov[i] != 0)
            continue;
        int found = -1;
        for (int j = 0; j < cn; j++)
            if (cost_at(i, j) == 0.0 && C_cov[j] == 0)
                found = j;
        if (found >= 0) {
            *row = i;
            *col = found;
            return true;
        }
    }
    return false;
}

static int find_star_in_row(int row) {
    for (int j = 0; j < cn; j++)
        if (mark_at(row, j) == STAR)
            return j;
    return -1;
}

// Prime uncovered zeros until a prime has no star in its row (augment, 5)
// or no uncovered zero is left (adjust the costs, 6).
int step4(void) {
    if (!bound(C, M, R_cov, C_cov))
        return 0;
    int r, c;
    while (find_uncovered_zero(&r, &c)) {
        mark_at(r, c) = PRIME;
        int k = find_star_in_row(r);
        if (k < 0) {
            path0_row = r;
            path0_col = c;
            return 5;
        }
        if (!(cost_at(r, k) == 0.0))
            PrintMat("Found stared non-zero");
        R_cov[r] = 1;
        C_cov[k] = 0;
    }
    return 6;
}

// Augment along the alternating prime-star path that starts at path0.
int step5(void) {
    if (!bound(M, R_cov, C_cov, path_row, path_col))
        return 0;
    int k = 0;
    path_row[0] = path0_row;
    path_col[0] = path0_col;
    for (;;) {
        int r = find_star_in_col(path_col[k]);
        if (r < 0)
            break;
        path_row[k + 1] = r;
        path_col[k + 1] = path_col[k];
        path_row[k + 2] = r;
        path_col[k + 2] = find_prime_in_row(r);
        k += 2;
    }
    convert_path(k);
    clear_covers();
    erase_primes();
    return 3;
}

// Add the smallest uncovered value to covered rows and subtract it from
// uncovered columns.  A covered row's element in an uncovered column is
// stored as x + m first and only then reduced: (x + m) - m, rounded twice,
// is the result callers see, so the two updates must stay separate.
int step6(void) {
    if (!bound(C, R_cov, C_cov))
        return 0;
    double m = find_smallest();
    for (int i = 0; i < rn; i++) {
        if (R_cov[i] == 1) {
            for (int j = 0; j < cn; j++) {
                cost_at(i, j) += m;
                if (C_cov[j] == 0)
                    cost_at(i, j) -= m;
            }
        } else {
            for (int j = 0; j < cn; j++)
                if (C_cov[j] == 0)
                    cost_at(i, j) -= m;
        }
    }
    return 4;
}

void clear_covers(void) {
    if (!bound(R_cov, C_cov))
        return;
    for (int i = 0; i < rn; i++)
        R_cov[i] = 0;
    for (int j = 0; j < cn; j++)
        C_cov[j] = 0;
}

// The last star of the column, or -1.
int find_star_in_col(int col) {
    int row = -1;
    if (!bound(M))
        return row;
    for (int i = 0; i < rn; i++)
        if (mark_at(i, col) == STAR)
            row = i;
    return row;
}

// The last prime of the row, or -1.
int find_prime_in_row(int row) {
    int col = -1;
    if (!bound(M))
        return col;
    for (int j = 0; j < cn; j++)
        if (mark_at(row, j) == PRIME)
            col = j;
    return col;
}

// Stars on the path become unmarked, primes become stars.
void convert_path(int last) {
    if (!bound(M, path_row, path_col))
        return;
    for (int k = 0; k <= last; k++) {
        int &mark = mark_at(path_row[k], path_col[k]);
        mark = mark == STAR ? UNMARKED : STAR;
    }
}

void erase_primes(void) {
    if (!bound(M))
        return;
    const std::size_t cells = static_cast<std::size_t>(rn) * cn;
    for (std::size_t k = 0; k < cells; k++)
        if (M[k] == PRIME)
            M[k] = UNMARKED;
}

// Strict comparison: a NaN is never taken and +Inf stays when nothing is
// uncovered.
double find_smallest(void) {
    double m = R_PosInf;
    if (!bound(C, R_cov, C_cov))
        return m;
    for (int i = 0; i < rn; i++) {
        if (R_cov[i] != 0)
            continue;
        for (int j = 0; j < cn; j++)
            if (C_cov[j] == 0 && m > cost_at(i, j))
                m = cost_at(i, j);
    }
    return m;
}

// Diagnostic dump of the whole solver state.  The message is printed as
// text, never used as a format.
void PrintMat(const char *message) {
    if (!bound(M, R_cov, C, C_cov))
        return;
    Rprintf("%s", message);
    Rprintf("\n");
    for (int i = 0; i < rn; i++) {
        for (int j = 0; j < cn; j++)
            Rprintf("%d ", mark_at(i, j));
        Rprintf("| %d", R_cov[i]);
        Rprintf("  -  ");
        for (int j = 0; j < cn; j++)
            Rprintf("%f ", cost_at(i, j));
        Rprintf("\n");
    }
    for (int j = 0; j < cn; j++)
        Rprintf("- ");
    Rprintf("\n");
    for (int j = 0; j < cn; j++)
        Rprintf("%d ", C_cov[j]);
    Rprintf(" column covering\n");
    Rprintf("Z0 %d,%d\n", path0_row, path0_col);
    Rprintf("\n ");
}

// Whether the step machine can finish on these costs, in one pass: NA, NaN
// and infinities never become zeros, and reduced costs reach up to three
// times the spread of the costs, so a spread beyond a quarter of the largest
// double would overflow into infinities and stall the machine.  Copies the
// costs to `copy` on the way, when given.
enum Costs { SOLVABLE, NOT_FINITE, TOO_WIDE };

static Costs check_costs(const double *cost, std::size_t cells, double *copy = nullptr) {
    if (cells == 0)
        return SOLVABLE;
    // Two packs of running results, so that the scan is no long chain of
    // dependent operations.  x - x is 0 exactly when x is finite, and a NaN
    // stays in the sum.
    pack low0 = broadcast(cost[0]), low1 = low0, high0 = low0, high1 = low0;
    pack waste0 = broadcast(0.0), waste1 = waste0;
    std::size_t k = 0;
    for (; k + 2 * PACK <= cells; k += 2 * PACK) {
        const pack x = load(cost + k), y = load(cost + k + PACK);
        if (copy != nullptr) {
            store(copy + k, x);
            store(copy + k + PACK, y);
        }
        waste0 += x - x;
        waste1 += y - y;
        low0 = x < low0 ? x : low0;
        low1 = y < low1 ? y : low1;
        high0 = x > high0 ? x : high0;
        high1 = y > high1 ? y : high1;
    }
    double lowest = cost[0], highest = cost[0], wasted = 0.0;
    for (int lane = 0; lane < PACK; lane++) {
        wasted += waste0[lane] + waste1[lane];
        lowest = std::fmin(lowest, std::fmin(low0[lane], low1[lane]));
        highest = std::fmax(highest, std::fmax(high0[lane], high1[lane]));
    }
    for (; k < cells; k++) {
        if (copy != nullptr)
            copy[k] = cost[k];
        wasted += cost[k] - cost[k];
        lowest = std::fmin(lowest, cost[k]);
        highest = std::fmax(highest, cost[k]);
    }
    if (wasted != 0.0)
        return NOT_FINITE;
    return highest - lowest <= DBL_MAX / 4 ? SOLVABLE : TOO_WIDE;
}

// Refuse, before anything is bound or allocated, the calls the step machine
// could never finish: more rows than columns never reach rn covered
// columns, and the costs above.
static void refuse_unsolvable(const double *cost, int nrow, int ncol) {
    if (nrow < 0 || ncol < 0)
        Rf_error("the cost matrix cannot have a negative number of rows or columns");
    if (nrow > ncol)
        Rf_error("the cost matrix has more rows (%d) than columns (%d): solve its transpose",
                 nrow, ncol);
    switch (check_costs(cost, static_cast<std::size_t>(nrow) * ncol)) {
    case NOT_FINITE:
        Rf_error("costs must be finite: no NA, NaN or infinite values");
    case TOO_WIDE:
        Rf_error("costs span too wide a range to be solved in double precision");
    case SOLVABLE:
        break;
    }
}

// What a driver call holds while it runs.  The three blocks are taken as
// the step machine's driver takes M, path_row and path_col, but the machine
// runs on index arrays (munkres_indexed.cpp), which keep each column's
// zeros in the first block and the marks elsewhere.  So while it runs, the
// visible state is held, not bound: path_row and path_col hold their
// blocks, which tells any other call that the solver is busy, and M, C and
// the covers stay unset, so that no visible routine can touch what the
// machine works on should a handler call one while R polls.  That needs no
// state beyond the solver's own variables.
struct driver_hold {
    int *zero_lists; // the block M names in the plain driver
    void *work;      // the machine's index arrays and the star of each row
};

// True while a driver call runs (or a caller has bound the state by hand).
static bool solver_held(void) {
    return M != nullptr || path_row != nullptr || path_col != nullptr;
}

// Gives back what a driver call holds, in the plain driver's order (path_row,
// path_col, then the marks' block), and leaves every pointer of the state
// unset: at every return, and also when R jumps out of a solve (Ctrl-C, a
// time limit) or an allocation fails.
static void release_hold(void *data) {
    driver_hold *held = static_cast<driver_hold *>(data);
    if (path_row != nullptr)
        R_chk_free(path_row);
    path_row = nullptr;
    if (path_col != nullptr)
        R_chk_free(path_col);
    path_col = nullptr;
    if (held->zero_lists != nullptr)
        R_chk_free(held->zero_lists);
    held->zero_lists = nullptr;
    std::free(held->work);
    held->work = nullptr;
    C = nullptr;
    R_cov = nullptr;
    C_cov = nullptr;
}

// A zero-filled block of `cells` ints from R_chk_calloc, as the plain driver
// takes it, or, when the system cannot give that much, everything held
// given back and quorvel_out_of_memory: R_chk_calloc's own failure would
// jump out unclassed with the earlier blocks still taken.
static int *take_block(std::size_t cells, driver_hold *held) {
    void *block = try_r_calloc(cells, sizeof(int));
    if (block == nullptr) {
        release_hold(held);
        raise_out_of_memory("the solver's marks and path", double(cells) * sizeof(int));
    }
    return static_cast<int *>(block);
}

// The stop callback of a solve on R's thread: a poll for Ctrl-C and time
// limits (host/interrupt.h) that, should R jump out of it, first gives back
// what `release` and `data` name; should a handler resume, the solve
// carries on.  It never asks the solve to stop.
struct poll_release {
    void (*release)(void *);
    void *data;
};

static bool poll_on_r_thread(void *data) {
    const poll_release *p = static_cast<poll_release *>(data);
    poll_interrupt(p->release, p->data);
    return false;
}

// One call at a time: a call that starts while another holds the state (a
// handler that calls again while R polls in a solve) is refused before it
// touches anything, and the call it interrupted finishes as if alone.
//
// A call leaves C, R_cov and C_cov unset rather than pointing at vectors
// that R may take back once it has returned: a routine called afterwards
// must find nothing to read.  rn, cn and the path start keep the call's.
void R_qv_munkres(double *cost, int *nrow, int *ncol, int *assign_row,
                  int *assign_col) {
    if (solver_held())
        raise_error("quorvel_busy", "the assignment solver is busy with another call: "
                                    "R_qv_munkres serves one call at a time.");
    refuse_unsolvable(cost, *nrow, *ncol);

    const int nr = *nrow, nc = *ncol;
    rn = nr;
    cn = nc;
    const std::size_t cells = static_cast<std::size_t>(nr) * nc;
    // The stars first, rounded up so that the index arrays are aligned for
    // a double.
    const std::size_t star_bytes =
        (sizeof(int) * static_cast<std::size_t>(nr) + sizeof(double) - 1) / sizeof(double) *
        sizeof(double);
    const std::size_t work_bytes = star_bytes + indexed_work_bytes(nr, nc);
    driver_hold held = {nullptr, try_malloc(work_bytes)};
    if (held.work == nullptr)
        raise_out_of_memory("the solver's index arrays", double(work_bytes));
    held.zero_lists = take_block(cells, &held);
    path_row = take_block(cells, &held);
    path_col = take_block(cells, &held);

    int *star_col = static_cast<int *>(held.work);
    void *work = static_cast<char *>(held.work) + star_bytes;
    poll_release release = {release_hold, &held};
    solve_indexed({cost, nr, nc, assign_row, assign_col, held.zero_lists, star_col, &path0_row,
                   &path0_col, work, {poll_on_r_thread, &release}});

    // Every row holds one star; entries from rn on keep the column covers.
    for (int i = 0; i < nr; i++) {
        assign_row[i] = i;
        assign_col[i] = star_col[i];
    }
    release_hold(&held);
}

// One problem as the user gave it, for munkres() and its batches: the costs
// are copied once into scratch the machine works on (converted from integer
// or logical, negated for a maximum, transposed when the matrix has more
// rows than columns), and checked on the way.  The solver's visible state
// is left alone: it describes the last call of R_qv_munkres.
namespace {

// The machine's problem: rn <= cn rows and columns, the copy of the costs,
// the zero lists, the covers and the stars, then the indexed work.
struct munkres_scratch {
    int rn, cn;
    double *x;
    int *zero_lists, *rows, *cols, *star_col;
    void *work;
};

munkres_scratch carve(const cost_matrix &m, void *block) {
    munkres_scratch s;
    s.rn = m.nr <= m.nc ? m.nr : m.nc;
    s.cn = m.nr <= m.nc ? m.nc : m.nr;
    const std::size_t cells = static_cast<std::size_t>(s.rn) * s.cn;
    s.x = static_cast<double *>(block);
    s.work = s.x + cells;
    int *ints = reinterpret_cast<int *>(static_cast<char *>(s.work) +
                                        indexed_work_bytes(s.rn, s.cn));
    s.zero_lists = ints;
    s.rows = s.zero_lists + cells;
    s.cols = s.rows + s.rn;
    s.star_col = s.cols + s.cn;
    return s;
}

inline double as_double(double value) { return value; }
inline double as_double(int value) { return value == NA_INTEGER ? NA_REAL : value; }

// The costs as the machine takes them, into x: negated by `sign` and, for
// a tall matrix, transposed (its columns become the machine's rows).
template <class T>
void copy_costs(const T *from, int nr, int nc, double sign, double *x) {
    if (nr <= nc) {
        const std::size_t cells = static_cast<std::size_t>(nr) * nc;
        for (std::size_t k = 0; k < cells; k++)
            x[k] = sign * as_double(from[k]);
        return;
    }
    for (int j = 0; j < nc; j++)
        for (int i = 0; i < nr; i++)
            x[j + static_cast<std::size_t>(i) * nc] = sign * as_double(from[i + static_cast<std::size_t>(j) * nr]);
}

} // namespace

std::size_t munkres_problem_bytes(const cost_matrix &x, bool) {
    const int rn = x.nr <= x.nc ? x.nr : x.nc, cn = x.nr <= x.nc ? x.nc : x.nr;
    const std::size_t cells = static_cast<std::size_t>(rn) * cn;
    return sizeof(double) * cells + indexed_work_bytes(rn, cn) +
           sizeof(int) * (cells + 2 * static_cast<std::size_t>(rn) + cn);
}

problem_status solve_munkres_problem(const cost_matrix &m, bool maximise, void *block,
                                     int *column, stop_check stop) {
    const munkres_scratch s = carve(m, block);
    const std::size_t cells = static_cast<std::size_t>(s.rn) * s.cn;
    Costs costs;
    if (m.type == REALSXP && !maximise && m.nr <= m.nc) {
        costs = check_costs(static_cast<const double *>(m.values), cells, s.x);
    } else {
        const double sign = maximise ? -1.0 : 1.0;
        if (m.type == REALSXP)
            copy_costs(static_cast<const double *>(m.values), m.nr, m.nc, sign, s.x);
        else
            copy_costs(static_cast<const int *>(m.values), m.nr, m.nc, sign, s.x);
        costs = check_costs(s.x, cells);
    }
    if (costs == NOT_FINITE)
        return PROBLEM_INVALID_COST;
    if (costs == TOO_WIDE)
        return PROBLEM_TOO_WIDE;

    std::memset(s.rows, 0, sizeof(int) * s.rn);
    std::memset(s.cols, 0, sizeof(int) * s.cn);
    int start_row = 0, start_col = 0;
    if (!solve_indexed({s.x, s.rn, s.cn, s.rows, s.cols, s.zero_lists, s.star_col, &start_row,
                        &start_col, s.work, stop}))
        return PROBLEM_STOPPED;
    if (m.nr <= m.nc) {
        for (int i = 0; i < m.nr; i++)
            column[i] = s.star_col[i] + 1;
    } else {
        std::fill(column, column + m.nr, NA_INTEGER);
        for (int j = 0; j < m.nc; j++)
            column[s.star_col[j]] = j + 1;
    }
    return PROBLEM_SOLVED;
}

// The .Call face behind munkres(), for nr <= nc: the machine on one
// problem, and only the assignment comes back, 1-based; NULL when the costs
// cannot be solved, for R to say why.
//
// The scratch is one malloc'd block rather than R vectors: a fresh R vector
// of that size costs a page fault for every page, which for easy problems
// is most of the time.  R_UnwindProtect frees the block however the solve
// ends, also when R jumps out of it on Ctrl-C.
namespace {

struct AssignCall {
    cost_matrix cost;
    bool negate;
    SEXP assigned;
    void *block;
};

SEXP assign_in_block(void *data) {
    AssignCall &a = *static_cast<AssignCall *>(data);
    poll_release nothing = {nullptr, nullptr}; // the unwind protection frees the block
    const problem_status status = solve_munkres_problem(a.cost, a.negate, a.block,
                                                        INTEGER(a.assigned),
                                                        {poll_on_r_thread, &nothing});
    return status == PROBLEM_SOLVED ? a.assigned : R_NilValue;
}

void free_block(void *data, Rboolean) { std::free(static_cast<AssignCall *>(data)->block); }

} // namespace

// `nrow` (at most `ncol`) and `ncol` are the caller's reading of the
// dimensions and must account for every cost; `maximum` is TRUE or FALSE.
extern "C" SEXP R_qv_munkres_assign(SEXP cost, SEXP nrow, SEXP ncol, SEXP maximum) {
    const int nr = Rf_asInteger(nrow), nc = Rf_asInteger(ncol);
    const int negate = Rf_asLogical(maximum);
    if (negate == NA_LOGICAL)
        Rf_error("`maximum` must be TRUE or FALSE");
    const int type = TYPEOF(cost);
    if (type != REALSXP && type != INTSXP && type != LGLSXP)
        Rf_error("the costs must be numbers");
    if (nr == NA_INTEGER || nc == NA_INTEGER || nr < 0 || nr > nc ||
        static_cast<double>(nr) * nc != static_cast<double>(XLENGTH(cost)))
        Rf_error("the dimensions do not match the number of costs");
    // No row to assign: no scratch, whatever the number of columns.
    if (nr == 0)
        return Rf_allocVector(INTSXP, 0);

    AssignCall call = {cost_matrix_of(cost, nr, nc), negate != 0,
                       PROTECT(Rf_allocVector(INTSXP, nr)), nullptr};
    SEXP cont = PROTECT(R_MakeUnwindCont());
    const std::size_t bytes = munkres_problem_bytes(call.cost, call.negate);
    call.block = std::malloc(bytes > 0 ? bytes : 1);
    if (call.block == nullptr)
        raise_out_of_memory("the solver", double(bytes));
    SEXP result = R_UnwindProtect(assign_in_block, &call, free_block, &call, cont);
    UNPROTECT(2);
    return result;
}
