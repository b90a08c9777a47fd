// One assignment problem as a face hands it to a solver, on R's thread or on
// a worker: the user's cost matrix where R keeps it, the scratch and the
// stop callback the caller owns, and how the solve ended.  Nothing here
// calls R, so batches run the same code as a single call.
#ifndef QUORVEL_PROBLEM_H
#define QUORVEL_PROBLEM_H

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <cstddef>

// An nr x nc column-major matrix of REALSXP, INTSXP or LGLSXP values, read
// through a pointer taken on R's thread (which materialises ALTREP data).
struct cost_matrix {
    const void *values;
    int type;
    int nr, nc;
};

// The matrix of R vector x, which must be double, integer or logical and
// hold nr * nc values.  R's thread only.
inline cost_matrix cost_matrix_of(SEXP x, int nr, int nc) {
    const int type = TYPEOF(x);
    const void *values = type == REALSXP  ? static_cast<const void *>(REAL(x))
                         : type == INTSXP ? static_cast<const void *>(INTEGER(x))
                                          : static_cast<const void *>(LOGICAL(x));
    return {values, type, nr, nc};
}

// Whether x is a matrix the solvers can read as it is, its dimensions then
// in *nr and *nc: no object, of doubles, integers or logicals, whose dim
// (two counts stored as integers) accounts for every element.  R's thread
// only.
inline bool plain_cost_matrix(SEXP x, int *nr, int *nc) {
    const int type = TYPEOF(x);
    if (OBJECT(x) || (type != REALSXP && type != INTSXP && type != LGLSXP))
        return false;
    SEXP dim = Rf_getAttrib(x, R_DimSymbol);
    if (TYPEOF(dim) != INTSXP || XLENGTH(dim) != 2)
        return false;
    *nr = INTEGER(dim)[0];
    *nc = INTEGER(dim)[1]; // NA is negative too
    return *nr >= 0 && *nc >= 0 && double(*nr) * double(*nc) == double(XLENGTH(x));
}

// The user's cost at (i, j) as a double; whole numbers and logicals are
// exact.  Only for cells the solver accepted, which hold no NA.
inline double cost_at(const cost_matrix &x, int i, int j) {
    const std::size_t k = static_cast<std::size_t>(j) * x.nr + i;
    return x.type == REALSXP ? static_cast<const double *>(x.values)[k]
                             : static_cast<double>(static_cast<const int *>(x.values)[k]);
}

// Asked every few milliseconds of work: true means "stop now".  On R's
// thread it may poll R for Ctrl-C and time limits (host/interrupt.h), and R may
// jump out of that poll, so a solver keeps nothing with a destructor on the
// stack; on a worker it must not call R.  A null `stop` never stops.
struct stop_check {
    bool (*stop)(void *data);
    void *data;
};

enum problem_status {
    PROBLEM_SOLVED,
    PROBLEM_INVALID_COST,  // NA, NaN or an infinity the solver does not take
    PROBLEM_TOO_WIDE,      // the costs' range could overflow the arithmetic
    PROBLEM_INFEASIBLE,    // forbidden pairs leave no assignment
    PROBLEM_STOPPED        // the stop callback said so
};

// Each solver of one problem writes the column of every row to column[0 ..
// nr), 1-based, NA_INTEGER for a row left unassigned, when it returns
// PROBLEM_SOLVED (and leaves it unspecified otherwise).  Its scratch is the
// caller's: at least *_problem_bytes(x, maximise) bytes, aligned for a
// double, not necessarily zero-filled.

// Shortest augmenting paths (dense_face.cpp), as solve_assignment()
// solves a dense matrix: any optimal assignment; +Inf (-Inf when
// maximising) marks a forbidden pair; `unmatched` is the user's price of
// leaving a row unassigned, +Inf for none.  Given row_duals (nr) and
// col_duals (nc), it also writes the optimum's potentials there, in the
// user's own numbers and orientation: cost[i][j] - row_duals[i] -
// col_duals[j] is >= 0 on every allowed pair (<= 0 when maximising) and 0 on
// every assigned one, and their sum is the total (see R's
// solve_assignment(duals = TRUE) for the signs on each side).
std::size_t dense_problem_bytes(const cost_matrix &x, bool maximise);
problem_status solve_dense_problem(const cost_matrix &x, bool maximise, double unmatched,
                                   void *scratch, int *column, stop_check stop,
                                   double *row_duals = nullptr, double *col_duals = nullptr);

// The Munkres step machine (munkres.cpp), on the transpose of a matrix with
// more rows than columns: the same assignment as munkres().
std::size_t munkres_problem_bytes(const cost_matrix &x, bool maximise);
problem_status solve_munkres_problem(const cost_matrix &x, bool maximise, void *scratch,
                                     int *column, stop_check stop);

#endif
