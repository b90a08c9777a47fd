// The .Call face of solve_assignment() on a dense matrix: lays the costs
// out for the kernel (dense.h) and has them checked, polls R for Ctrl-C on
// the kernel's behalf and gives back the finished assignment.  A problem
// of a batch is read, checked and solved by the same code, in the
// batch's scratch and with its stop callback (solve_dense_problem, see
// problem.h).
//
// The kernel's rows are the matrix's shorter side.  A double matrix that
// needs no negation is solved where it lies, and checked by the kernel in
// its first pass over it, so that the costs are read once less: when the
// rows are its columns (nrow >= ncol), R's column-major storage holds them
// contiguously; a wide one is solved column-major until the kernel finds
// the copy cheaper.  Otherwise the costs are copied, converted from
// integer or logical or negated and checked on the way, and a wide matrix
// is transposed tile by tile into memory advised to take huge pages: on a
// fresh copy, faulting in 4 KB pages costs more than the solve.  Either
// way a refusal comes before anything is written to the result.
//
// Everything R may fail at (the result, reading an ALTREP matrix's data)
// happens before the scratch is taken, and the scratch is given back
// before the result is made, or by the polls should R jump out of one
// (Ctrl-C, a time limit), so an error or an interrupt leaves nothing
// behind.

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "dense_costs.h"
#include "../host/interrupt.h"
#include "assignment.h"
#include "dense.h"
#include "dense_team.h"
#include "problem.h"

namespace {

const double INF = std::numeric_limits<double>::infinity();

// Why a matrix has no solution, returned to R as a single negative code;
// the R function turns it into a classed error.
enum { INVALID_COST = -1, RANGE_TOO_WIDE = -2, NO_ASSIGNMENT = -3, NO_MEMORY = -4 };

// What a solve holds outside R: given back when it ends, or first thing
// should R jump out of a poll, the team's threads stopped before anything.
struct dense_scratch {
    double *block, *copy;
    void *team_memory;
    lsap_team *team;
};

void release_scratch(void *data) {
    const dense_scratch *held = static_cast<const dense_scratch *>(data);
    lsap_team_stop(held->team);
    std::free(held->block);
    std::free(held->copy);
    std::free(held->team_memory);
}

// Room for `count` doubles, from std::malloc; where the system takes the
// advice, a large block is aligned to and backed by huge pages (2 MB), 512
// times fewer faults on first touch.  Null when there is no room.
double *fresh_doubles(std::size_t count) {
    const std::size_t bytes = (count ? count : 1) * sizeof(double);
#if defined(MADV_HUGEPAGE)
    const std::size_t huge = std::size_t(1) << 21;
    if (bytes >= 4 * huge) {
        void *p = nullptr;
        if (posix_memalign(&p, huge, bytes) != 0)
            return nullptr;
        madvise(p, bytes / huge * huge, MADV_HUGEPAGE);
        return static_cast<double *>(p);
    }
#endif
    return static_cast<double *>(std::malloc(bytes));
}

// The kernel's stop callback on R's thread: Ctrl-C or a time limit makes R
// jump out of it, after the scratch is given back; if a handler resumes,
// the solve goes on.
bool poll_r(void *held) {
    poll_interrupt(release_scratch, held);
    return false;
}

// A solve's arguments as the face read them.
struct dense_call {
    int nr, nc;
    double sign;       // -1 for a maximisation
    double unmatched;  // as the solver sees it: +Inf for none
    int phases;
    int threads;       // asked for; lsap_threads_worth() says how many run
};

// Why the kernel could not solve, as the R function's code (0: it did).
int refusal(lsap_status status) {
    switch (status) {
    case LSAP_INFEASIBLE:
        return NO_ASSIGNMENT;
    case LSAP_INVALID_COST:
        return INVALID_COST;
    case LSAP_RANGE_TOO_WIDE:
        return RANGE_TOO_WIDE;
    default:
        return 0;
    }
}

// The kernel's rows are the matrix's shorter side.
struct kernel_shape {
    bool tall; // the kernel's rows are the matrix's columns (nr >= nc)
    int n, m;
};

kernel_shape shape_of(int nr, int nc) {
    return nr >= nc ? kernel_shape{true, nc, nr} : kernel_shape{false, nr, nc};
}

// The kernel's scratch in one block: u, v and the work doubles, then
// col4row and the work ints.
std::size_t kernel_doubles(const kernel_shape &k) {
    return std::size_t(k.n) + std::size_t(k.m) + lsap_work_doubles(k.n, k.m);
}
std::size_t kernel_block_doubles(const kernel_shape &k) {
    const std::size_t ints = std::size_t(k.n) + lsap_work_ints(k.n, k.m);
    return kernel_doubles(k) + (ints + 1) / 2 + 1;
}

// Solves the costs `x` (double, integer or logical elements) with the
// kernel's scratch in `block` into the 1-based column of each row.
// Doubles that need no negation (`in_place`) are solved where they lie,
// and the kernel checks them in its first pass; a wide matrix
// column-major.  The others are checked as they are copied into `copy`,
// in the kernel's row-major layout.  Returns 0 or a negative code, and the
// kernel's status: LSAP_NEEDS_ROWS asks for the same again with a copy.
template <class T>
int solve_read(const T *x, bool in_place, const dense_call &c, double *copy, double *block,
               int *column, stop_check stop, lsap_team *team, lsap_status *status) {
    const kernel_shape k = shape_of(c.nr, c.nc);
    double *u = block, *v = u + k.n, *work = v + k.m;
    int *col4row = reinterpret_cast<int *>(block + kernel_doubles(k)), *work_ints = col4row + k.n;

    *status = LSAP_SOLVED;
    if (!in_place) {
        const cost_range range = read_costs(x, c.nr, c.nc, c.sign, copy, stop);
        const lsap_status judged = lsap_judge_range(range, c.unmatched, k.n);
        if (judged != LSAP_SOLVED)
            return refusal(judged);
    }
    const double *a = in_place ? reinterpret_cast<const double *>(x) : copy;
    const lsap_problem p{a, k.n, k.m, in_place && !k.tall, c.unmatched, c.phases,
                         stop.stop, stop.data, in_place, team};
    *status = lsap_solve(p, col4row, u, v, work, work_ints);
    if (*status != LSAP_SOLVED)
        return refusal(*status);
    if (k.tall) {
        std::fill(column, column + c.nr, NA_INTEGER);
        for (int r = 0; r < k.n; r++)
            if (col4row[r] >= 0)
                column[col4row[r]] = r + 1;
    } else {
        for (int i = 0; i < k.n; i++)
            column[i] = col4row[i] >= 0 ? col4row[i] + 1 : NA_INTEGER;
    }
    return 0;
}

// Solves the costs `x` for the face; returns 0 or a negative code.  A wide
// matrix solved in place is copied only when the kernel asks for its rows
// (LSAP_NEEDS_ROWS).
template <class T>
int solve_dense(const T *x, bool in_place, const dense_call &c, int *column) {
    const kernel_shape k = shape_of(c.nr, c.nc);
    const std::size_t copy_doubles = std::size_t(c.nr) * std::size_t(c.nc);
    const int threads = lsap_threads_worth(k.m, c.threads);
    dense_scratch held{static_cast<double *>(std::malloc(kernel_block_doubles(k) * sizeof(double))),
                       in_place ? nullptr : fresh_doubles(copy_doubles),
                       threads > 1 ? std::malloc(lsap_team_bytes(threads)) : nullptr, nullptr};
    if (held.block == nullptr || (!in_place && held.copy == nullptr) ||
        (threads > 1 && held.team_memory == nullptr)) {
        release_scratch(&held);
        return NO_MEMORY;
    }
    if (threads > 1)
        held.team = lsap_team_start(held.team_memory, threads);
    const stop_check stop = {poll_r, &held};
    lsap_status status;
    int why = solve_read(x, in_place, c, held.copy, held.block, column, stop, held.team, &status);
    if (status == LSAP_NEEDS_ROWS) {
        held.copy = fresh_doubles(copy_doubles);
        why = held.copy == nullptr ? NO_MEMORY
                                   : solve_read(x, false, c, held.copy, held.block, column, stop,
                                                held.team, &status);
    }
    release_scratch(&held);
    return why;
}

} // namespace

// One problem of a batch, solved as the face solves it but in the caller's
// scratch, which holds the copy of the costs too whenever one may be
// needed (a wide double matrix solved in place may ask for it), so that
// nothing needs allocating on the way.
namespace {

bool solved_in_place(const cost_matrix &x, bool maximise) {
    return x.type == REALSXP && !maximise;
}

bool may_copy(const cost_matrix &x, bool maximise) {
    return !solved_in_place(x, maximise) || x.nr < x.nc;
}

} // namespace

std::size_t dense_problem_bytes(const cost_matrix &x, bool maximise) {
    const std::size_t copy = may_copy(x, maximise) ? std::size_t(x.nr) * x.nc : 0;
    return sizeof(double) * (copy + kernel_block_doubles(shape_of(x.nr, x.nc)));
}

namespace {

// The kernel's potentials in `block` (u on its rows, v on its columns, for
// the costs as it saw them) in the user's orientation and numbers.  With
// `unmatched` finite on a tall matrix the kernel's rows are the columns,
// and its price goes with leaving a column unused; shifting u down and v
// up by it gives the rows the price instead.
void user_duals(const double *block, const kernel_shape &k, double sign, double unmatched,
                double *row_duals, double *col_duals) {
    const double *u = block, *v = block + k.n;
    const double shift = k.tall && unmatched != INF ? unmatched : 0.0;
    double *kernel_rows = k.tall ? col_duals : row_duals;
    double *kernel_cols = k.tall ? row_duals : col_duals;
    for (int i = 0; i < k.n; i++)
        kernel_rows[i] = sign * (u[i] - shift);
    for (int j = 0; j < k.m; j++)
        kernel_cols[j] = sign * (v[j] + shift);
}

} // namespace

problem_status solve_dense_problem(const cost_matrix &x, bool maximise, double unmatched,
                                   void *scratch, int *column, stop_check stop,
                                   double *row_duals, double *col_duals) {
    if (x.nr == 0 || x.nc == 0) {
        std::fill(column, column + x.nr, NA_INTEGER);
        if (row_duals) {
            // Every row stays unassigned: it pays the price, or nothing.
            std::fill(row_duals, row_duals + x.nr, unmatched == INF ? 0.0 : unmatched);
            std::fill(col_duals, col_duals + x.nc, 0.0);
        }
        return PROBLEM_SOLVED;
    }
    const double sign = maximise ? -1.0 : 1.0;
    const dense_call c{x.nr, x.nc, sign, unmatched == INF ? INF : sign * unmatched,
                       LSAP_DEFAULT_PHASES, 1};
    const bool in_place = solved_in_place(x, maximise);
    double *copy = static_cast<double *>(scratch);
    double *block = copy + (may_copy(x, maximise) ? std::size_t(x.nr) * x.nc : 0);
    lsap_status status;
    int why;
    if (x.type == REALSXP) {
        const double *values = static_cast<const double *>(x.values);
        why = solve_read(values, in_place, c, copy, block, column, stop, nullptr, &status);
        if (status == LSAP_NEEDS_ROWS)
            why = solve_read(values, false, c, copy, block, column, stop, nullptr, &status);
    } else {
        why = solve_read(static_cast<const int *>(x.values), false, c, copy, block, column, stop,
                         nullptr, &status);
    }
    if (why == 0 && status == LSAP_SOLVED && row_duals)
        user_duals(block, shape_of(x.nr, x.nc), sign, c.unmatched, row_duals, col_duals);
    switch (why) {
    case INVALID_COST:
        return PROBLEM_INVALID_COST;
    case RANGE_TOO_WIDE:
        return PROBLEM_TOO_WIDE;
    case NO_ASSIGNMENT:
        return PROBLEM_INFEASIBLE;
    default:
        return status == LSAP_INTERRUPTED ? PROBLEM_STOPPED : PROBLEM_SOLVED;
    }
}

namespace {

// The checks of solve_assignment()'s R face, for the arguments that pass
// them as they are: a plain matrix (plain_cost_matrix(), problem.h); TRUE
// or FALSE; NULL or a finite number.  Anything else goes to the R face,
// which explains or unclasses it.
bool plain_flag(SEXP x, int *value) {
    if (OBJECT(x) || TYPEOF(x) != LGLSXP || XLENGTH(x) != 1 || LOGICAL(x)[0] == NA_LOGICAL)
        return false;
    *value = LOGICAL(x)[0];
    return true;
}

bool plain_price(SEXP x, double *price) {
    if (x == R_NilValue) {
        *price = INF;
        return true;
    }
    if (OBJECT(x) || XLENGTH(x) != 1)
        return false;
    if (TYPEOF(x) == REALSXP)
        *price = REAL(x)[0];
    else if (TYPEOF(x) == INTSXP && INTEGER(x)[0] != NA_INTEGER)
        *price = INTEGER(x)[0];
    else
        return false;
    return std::isfinite(*price);
}

// The cost of row i's pair (1-based column j) as the user wrote it.
double user_cost(SEXP cost, int nr, int i, int j) {
    const R_xlen_t k = R_xlen_t(j - 1) * nr + i;
    if (TYPEOF(cost) == REALSXP)
        return REAL(cost)[k];
    return TYPEOF(cost) == INTSXP ? INTEGER(cost)[k] : LOGICAL(cost)[k];
}

// Makes `columns` the quorvel_assignment new_assignment() builds in R (see
// R/result.R): names, then the total as R's sum() adds (long double), each
// row's pair cost (the price for a row left unassigned, NA without one),
// the column names and the class.
void make_assignment(SEXP columns, SEXP cost, int nr, bool priced, double price) {
    SEXP pair_cost = PROTECT(Rf_allocVector(REALSXP, nr));
    const int *column = INTEGER(columns);
    double *pair = REAL(pair_cost);
    long double total = 0;
    for (int i = 0; i < nr; i++) {
        pair[i] = column[i] != NA_INTEGER ? user_cost(cost, nr, i, column[i])
                                          : (priced ? price : NA_REAL);
        if (!std::isnan(pair[i]))
            total += pair[i];
    }
    const double sum = total > DBL_MAX ? INF : total < -DBL_MAX ? -INF : double(total);
    SEXP dimnames = Rf_getAttrib(cost, R_DimNamesSymbol);
    if (dimnames != R_NilValue && VECTOR_ELT(dimnames, 0) != R_NilValue)
        Rf_setAttrib(columns, R_NamesSymbol, VECTOR_ELT(dimnames, 0));
    Rf_setAttrib(columns, Rf_install("cost"), Rf_ScalarReal(sum));
    Rf_setAttrib(columns, Rf_install("pair_cost"), pair_cost);
    if (dimnames != R_NilValue && VECTOR_ELT(dimnames, 1) != R_NilValue)
        Rf_setAttrib(columns, Rf_install("col_names"), VECTOR_ELT(dimnames, 1));
    Rf_setAttrib(columns, R_ClassSymbol, Rf_mkString("quorvel_assignment"));
    UNPROTECT(1);
}

} // namespace

// solve_assignment() on a dense matrix: the assignment as a finished
// quorvel_assignment, the column of each row (1-based) or NA.  +Inf marks
// a forbidden pair, or -Inf when `maximum` is TRUE, which maximises
// instead; `unmatched` is NULL or the price of leaving a row unassigned (a
// gain with `maximum`); `phases` NULL, or the kernel's initialisation
// phases for measuring them; `threads` NULL or how many threads may share
// the solve (checked and capped by the R face).  NULL when the arguments
// are not plain (see plain_flag()), and a negative code, as a double, when
// the costs have no solution (see above).
extern "C" SEXP R_qv_solve_assignment(SEXP cost, SEXP maximum, SEXP unmatched, SEXP phases,
                                      SEXP threads) {
    int nr, nc, maximise;
    double price;
    if (!plain_cost_matrix(cost, &nr, &nc) || !plain_flag(maximum, &maximise) ||
        !plain_price(unmatched, &price))
        return R_NilValue;
    const double sign = maximise ? -1.0 : 1.0;
    const int team = threads == R_NilValue ? 1 : Rf_asInteger(threads);
    const dense_call c{nr, nc, sign, price == INF ? INF : sign * price,
                       phases == R_NilValue ? LSAP_DEFAULT_PHASES : Rf_asInteger(phases),
                       team == NA_INTEGER || team < 1 ? 1 : team};

    SEXP result = PROTECT(Rf_allocVector(INTSXP, nr));
    int *column = INTEGER(result);
    int why = 0;
    const SEXPTYPE type = TYPEOF(cost);
    if (nr == 0 || nc == 0) {
        // Nothing to pair: every row unassigned, and nothing to read.
        std::fill(column, column + nr, NA_INTEGER);
    } else if (type == REALSXP) {
        why = solve_dense(static_cast<const double *>(REAL(cost)), !maximise, c, column);
    } else {
        why = solve_dense(static_cast<const int *>(type == INTSXP ? INTEGER(cost) : LOGICAL(cost)),
                          false, c, column);
    }
    if (why) {
        UNPROTECT(1);
        return Rf_ScalarReal(why);
    }
    make_assignment(result, cost, nr, price != INF, price);
    UNPROTECT(1);
    return result;
}
