// Combinatorial enumeration: every combination or sequence of k items drawn
// from the items 0 .. n-1, one per column of a k-row integer matrix that the
// caller has allocated.  Declared here so that the unit tests are checked
// against the definitions.
#ifndef QUORVEL_ENUMERATE_H
#define QUORVEL_ENUMERATE_H

extern "C" {

void R_qv_combination_noreplace(int *out, int *n, int *k);
void R_qv_combination_replace(int *out, int *n, int *k);

void R_qv_permutation_replace(int *out, int *n, int *k);
void R_qv_permutation_noreplace(int *out, int *n, int *k);
void R_qv_permutation_noreplace_sub(int *out, int *pool, int *prefix, int *pos,
                                    int n, int k, int depth);

} // extern "C"

#endif
