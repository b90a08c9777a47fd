// Table matching and the pair table: the .C entry point of greedy matching
// and the .Call faces of greedy_match() and of relabel()'s label counts.
#ifndef QUORVEL_MATCHING_H
#define QUORVEL_MATCHING_H

#define R_NO_REMAP
#include <Rinternals.h>

extern "C" {

void R_qv_matchindex(int *tab, int *nr, int *nc, int *row_index, int *col_index);
SEXP R_qv_greedy_match(SEXP tab, SEXP nrow, SEXP ncol);

SEXP R_qv_pair_table(SEXP x, SEXP y, SEXP nx, SEXP ny);
SEXP R_qv_label_codes(SEXP labels);
SEXP R_qv_sorted_codes(SEXP labels);
SEXP R_qv_recode(SEXP codes, SEXP map);
SEXP R_qv_pair_counts(SEXP x, SEXP y, SEXP nx, SEXP ny);

} // extern "C"

#endif
