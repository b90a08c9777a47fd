// The .Call face of best_assignments(): reads and checks the costs into
// the kernels' row-major layout, solves the root with the dense solver
// (dense.h), runs Murty's partitioning (kbest.h) with a stop callback that
// polls R for Ctrl-C, and gives back the assignments found.
//
// Its scratch comes from malloc, so that a problem too large for memory is
// answered with a code rather than R's unclassed error; it is given back
// before the face returns, or by the polls and the one R allocation made
// while it is held should R jump out of them.

#include "kbest.h"

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "dense_costs.h"
#include "../host/interrupt.h"
#include "assignment.h"
#include "dense.h"

namespace {

const double INF = std::numeric_limits<double>::infinity();

// Why a matrix has no assignment (the codes of solve_assignment()'s face).
enum { INVALID_COST = -1, RANGE_TOO_WIDE = -2, NO_ASSIGNMENT = -3, NO_MEMORY = -4 };

struct scratch {
    double *doubles;
    int *ints;
};

void release_scratch(void *data) {
    scratch *held = static_cast<scratch *>(data);
    std::free(held->doubles);
    std::free(held->ints);
    held->doubles = nullptr;
    held->ints = nullptr;
}

// The kernels' stop callback on R's thread: Ctrl-C or a time limit makes R
// jump out of it, after the scratch is given back; if a handler resumes,
// the work goes on.
bool poll_r(void *held) {
    poll_interrupt(release_scratch, held);
    return false;
}

// The root's potentials, and the totals of n costs, far from overflow: the
// search carries its potentials from node to node, where the root solve's
// own guard lets them absorb the costs' common offset.
bool range_ok(double lowest, double highest, int n) {
    const double magnitude = std::fmax(std::fabs(lowest), std::fabs(highest));
    return lsap_range_ok(lowest, highest, n) && double(n) * magnitude <= DBL_MAX / 2;
}

struct result_shape {
    int nr, found;
};

SEXP allocate_result(void *shape) {
    const result_shape *r = static_cast<const result_shape *>(shape);
    return Rf_allocMatrix(INTSXP, r->nr, r->found);
}

void release_on_jump(void *held, Rboolean jump) {
    if (jump)
        release_scratch(held);
}

} // namespace

// The `count` least-cost assignments of the nr x nc double matrix `cost`
// (the largest-cost ones when `maximum` is true, -Inf then marking a
// forbidden pair): an integer matrix with one column per assignment, the
// column of each row (1-based) or NA, in the order the partitioning took
// them.  Fewer columns when there are no more assignments; a single
// negative code, a double, when there is none at all or no memory for the
// search (see above).
extern "C" SEXP R_qv_best_assignments(SEXP cost, SEXP nrow, SEXP ncol, SEXP count,
                                      SEXP maximum) {
    const int nr = Rf_asInteger(nrow), nc = Rf_asInteger(ncol), k = Rf_asInteger(count);
    const int maximise = Rf_asLogical(maximum);
    if (TYPEOF(cost) != REALSXP)
        Rf_error("the costs must be double");
    if (nr == NA_INTEGER || nc == NA_INTEGER || nr < 0 || nc < 0 ||
        XLENGTH(cost) != R_xlen_t(nr) * nc)
        Rf_error("the dimensions do not match the number of costs");
    if (k == NA_INTEGER || k < 1)
        Rf_error("the number of assignments must be positive");
    if (maximise == NA_LOGICAL)
        Rf_error("`maximum` must be TRUE or FALSE");
    const bool by_columns = nr >= nc;
    const int n = by_columns ? nc : nr, m = by_columns ? nr : nc;
    if (n == 0) {
        SEXP none = PROTECT(Rf_allocMatrix(INTSXP, nr, 1));
        std::fill(INTEGER(none), INTEGER(none) + nr, NA_INTEGER);
        UNPROTECT(1);
        return none;
    }
    // Everything that may allocate comes before the scratch is held.
    const double *x = static_cast<const double *>(values_of(cost));
    SEXP cont = PROTECT(R_MakeUnwindCont());

    const std::size_t cells = std::size_t(n) * m, lsap_doubles = lsap_work_doubles(n, m);
    const std::size_t solution_ints = std::size_t(n) * k, lsap_ints = lsap_work_ints(n, m);
    scratch held{static_cast<double *>(std::malloc(
                     (cells + n + m + lsap_doubles + kbest_work_doubles(n, m, k)) * sizeof(double))),
                 static_cast<int *>(std::malloc(
                     (n + lsap_ints + solution_ints + kbest_work_ints(n, m, k)) * sizeof(int)))};
    if (held.doubles == nullptr || held.ints == nullptr) {
        release_scratch(&held);
        UNPROTECT(1);
        return Rf_ScalarReal(NO_MEMORY);
    }
    double *a = held.doubles, *u = a + cells, *v = u + n, *lsap_work = v + m;
    int *col4row = held.ints, *lsap_work_i = col4row + n, *solutions = lsap_work_i + lsap_ints;

    const cost_range range =
        read_costs(x, nr, nc, maximise ? -1.0 : 1.0, a, stop_check{poll_r, &held});
    int why = 0;
    if (!range.valid) {
        why = INVALID_COST;
    } else if (range.lowest <= range.highest && !range_ok(range.lowest, range.highest, n)) {
        why = RANGE_TOO_WIDE;
    } else {
        const lsap_problem root{a, n, m, false, INF, LSAP_DEFAULT_PHASES, poll_r, &held};
        if (lsap_solve(root, col4row, u, v, lsap_work, lsap_work_i) == LSAP_INFEASIBLE)
            why = NO_ASSIGNMENT;
    }
    if (why) {
        release_scratch(&held);
        UNPROTECT(1);
        return Rf_ScalarReal(why);
    }
    int found = 0;
    kbest_solve(a, n, m, k, kbest_root{col4row, u, v}, solutions, &found,
                lsap_work + lsap_doubles, solutions + solution_ints, poll_r, &held);

    result_shape shape{nr, found};
    SEXP result = PROTECT(R_UnwindProtect(allocate_result, &shape, release_on_jump, &held, cont));
    int *out = INTEGER(result);
    for (int s = 0; s < found; s++) {
        const int *col = solutions + std::size_t(s) * n;
        int *column = out + std::size_t(s) * nr;
        if (by_columns) {
            std::fill(column, column + nr, NA_INTEGER);
            for (int i = 0; i < n; i++)
                column[col[i]] = i + 1;
        } else {
            for (int i = 0; i < n; i++)
                column[i] = col[i] + 1;
        }
    }
    release_scratch(&held);
    UNPROTECT(2);
    return result;
}
