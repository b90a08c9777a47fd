// The .C entry points are called by name and found by dynamic lookup, which
// stays on; the .Call faces of the R functions are registered here.
#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>

#include "assignment/assignment.h"
#include "enumeration/enumeration.h"
#include "matching/matching.h"
#include "ordering/ordering.h"
#include "transport/transport.h"

static const R_CallMethodDef call_methods[] = {
    {"R_qv_munkres_assign", (DL_FUNC) &R_qv_munkres_assign, 4},
    {"R_qv_solve_assignment", (DL_FUNC) &R_qv_solve_assignment, 5},
    {"R_qv_best_assignments", (DL_FUNC) &R_qv_best_assignments, 5},
    {"R_qv_pair_table", (DL_FUNC) &R_qv_pair_table, 4},
    {"R_qv_label_codes", (DL_FUNC) &R_qv_label_codes, 1},
    {"R_qv_sorted_codes", (DL_FUNC) &R_qv_sorted_codes, 1},
    {"R_qv_recode", (DL_FUNC) &R_qv_recode, 2},
    {"R_qv_pair_counts", (DL_FUNC) &R_qv_pair_counts, 4},
    {"R_qv_batch_unread", (DL_FUNC) &R_qv_batch_unread, 1},
    {"R_qv_solve_batch", (DL_FUNC) &R_qv_solve_batch, 5},
    {"R_qv_solve_sparse", (DL_FUNC) &R_qv_solve_sparse, 9},
    {"R_qv_solve_duals", (DL_FUNC) &R_qv_solve_duals, 3},
    {"R_qv_reduced_costs", (DL_FUNC) &R_qv_reduced_costs, 3},
    {"R_qv_bottleneck_dense", (DL_FUNC) &R_qv_bottleneck_dense, 2},
    {"R_qv_bottleneck_sparse", (DL_FUNC) &R_qv_bottleneck_sparse, 5},
    {"R_qv_solve_capacity", (DL_FUNC) &R_qv_solve_capacity, 4},
    {"R_qv_solve_capacity_sparse", (DL_FUNC) &R_qv_solve_capacity_sparse, 7},
    {"R_qv_assignable", (DL_FUNC) &R_qv_assignable, 4},
    {"R_qv_greedy_match", (DL_FUNC) &R_qv_greedy_match, 3},
    {"R_qv_tie_order", (DL_FUNC) &R_qv_tie_order, 3},
    {"R_qv_enumerate", (DL_FUNC) &R_qv_enumerate, 11},
    {"R_qv_count", (DL_FUNC) &R_qv_count, 5},
    {"R_qv_count_exact", (DL_FUNC) &R_qv_count_exact, 4},
    {"R_qv_rank", (DL_FUNC) &R_qv_rank, 9},
    {"R_qv_sample_positions", (DL_FUNC) &R_qv_sample_positions, 3},
    {"R_qv_constrained", (DL_FUNC) &R_qv_constrained, 13},
    {"R_qv_constrained_count", (DL_FUNC) &R_qv_constrained_count, 9},
    {"R_qv_constrained_rank", (DL_FUNC) &R_qv_constrained_rank, 10},
    {"R_qv_family_list", (DL_FUNC) &R_qv_family_list, 11},
    {"R_qv_family_count", (DL_FUNC) &R_qv_family_count, 7},
    {"R_qv_family_rank", (DL_FUNC) &R_qv_family_rank, 9},
    {"R_qv_solve_transport", (DL_FUNC) &R_qv_solve_transport, 6},
    {"R_qv_solve_transport_batch", (DL_FUNC) &R_qv_solve_transport_batch, 5},
    {"R_qv_wasserstein_line", (DL_FUNC) &R_qv_wasserstein_line, 5},
    {nullptr, nullptr, 0},
};

// R runs this when it loads the library, finding it by the name R_init_ plus the library's name;
// extern "C" keeps that name unmangled.
extern "C" void R_init_quorvel(DllInfo *dll) {
    // The null tables are, in order, those for .C, .Fortran and .External; only .Call has
    // registered routines.
    R_registerRoutines(dll, nullptr, call_methods, nullptr, nullptr);
    // With FALSE, R would search the registered tables alone, and a .C call by name would fail.
    R_useDynamicSymbols(dll, TRUE);
}
