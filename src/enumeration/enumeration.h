// Combinatorial enumeration: every combination or sequence of k items drawn
// from n items, one per column of a k-row integer matrix.  Declared here so
// that the unit tests are checked against the definitions.
#ifndef QUORVEL_ENUMERATE_H
#define QUORVEL_ENUMERATE_H

#define R_NO_REMAP
#include <Rinternals.h>

extern "C" {

// .C faces: the whole listing of items 0 .. n-1 into the caller's `out`.
void R_qv_combination_noreplace(int *out, int *n, int *k);
void R_qv_combination_replace(int *out, int *n, int *k);

void R_qv_permutation_replace(int *out, int *n, int *k);
void R_qv_permutation_noreplace(int *out, int *n, int *k);
void R_qv_permutation_noreplace_sub(int *out, int *pool, int *prefix, int *pos,
                                    int n, int k, int depth);

// .Call faces, for combinations (`ordered` FALSE) or sequences (TRUE), in
// the library's order or, with `lexicographic` TRUE, in lexicographic
// order: a fresh k-row integer matrix of items 1 .. n (with `rows` TRUE,
// its transpose), holding columns `from` .. `to` of the listing (1-based
// positions, doubles), or the columns at the positions in `index` when it
// is not NULL, written by `threads` threads; and the number of columns of
// the listing as a double, exact up to 2^53, the nearest double beyond
// (infinite past the largest).  With `freq` (n whole doubles, else NULL)
// the listing is that of the multiset in which item i may appear freq[i]
// times, `replace` unread; its count is NaN when counting it would take
// too much memory.
SEXP R_qv_enumerate(SEXP ordered, SEXP n, SEXP k, SEXP replace, SEXP from, SEXP to,
                    SEXP index, SEXP threads, SEXP freq, SEXP lexicographic, SEXP rows);
SEXP R_qv_count(SEXP ordered, SEXP n, SEXP k, SEXP replace, SEXP freq);
// The exact count of a multiset's listing (`freq` as above) as a string of
// decimal digits; NA from 2^1025 on, and NULL when counting it would take
// too much memory.
SEXP R_qv_count_exact(SEXP ordered, SEXP n, SEXP k, SEXP freq);

// The 1-based positions, as doubles, of the `ncol` columns of k rows in `x`
// (integer or double; with `rows` TRUE, its `ncol` rows of k columns) in
// the listing of items 1 .. n (with `freq`, of that multiset) in that
// order, NA for a column of no such listing; and `size` random positions
// of a listing of `count` columns, as sample.int(count, size, replace)
// draws them (with replacement also when size > count).
SEXP R_qv_rank(SEXP ordered, SEXP n, SEXP k, SEXP replace, SEXP x, SEXP ncol, SEXP freq,
               SEXP lexicographic, SEXP rows);
SEXP R_qv_sample_positions(SEXP count, SEXP size, SEXP replace);

// Constrained listings (constraint_face.cpp): the columns of k rows over
// items of the given `values` (doubles), each appearing up to `copies`
// times (integers; 0 drops an item), as combinations or, with `ordered`,
// sequences, whose fold `fun` (0 sum, 1 prod, 2 mean, 3 min, 4 max) lies
// between `limits` (two doubles; `open` says whether each end is
// excluded): columns `from` .. `to` (1-based; `to` NA: to the last) in
// lexicographic order or, with `lexicographic` FALSE, the library's, the
// items 1 .. n written (with `rows` as rows), and the values as attribute
// "values" when `want_values`.  Returns the count instead (a double; NA
// when not counted) when the slice runs past the listing or is too large
// for a matrix.  The count alone, as a double or (`exact`) decimal digits.
SEXP R_qv_constrained(SEXP values, SEXP copies, SEXP k, SEXP ordered, SEXP fun, SEXP limits,
                      SEXP open, SEXP from, SEXP to, SEXP threads, SEXP lexicographic,
                      SEXP rows, SEXP want_values);
SEXP R_qv_constrained_count(SEXP values, SEXP copies, SEXP k, SEXP ordered, SEXP fun,
                            SEXP limits, SEXP open, SEXP threads, SEXP exact);
// The 1-based positions of the `ncol` columns of item numbers in `x` (an
// integer matrix; with `rows` its rows) in the lexicographic constrained
// listing, NA for a column that is not in it.
SEXP R_qv_constrained_rank(SEXP values, SEXP copies, SEXP k, SEXP ordered, SEXP fun,
                           SEXP limits, SEXP open, SEXP x, SEXP ncol, SEXP rows);

// Partitions (`kind` 0: n into k parts, with `zeros` into at most k, the
// non-zero ones `distinct` or not; `parts` NULL) and compositions (`kind`
// 1: n into k parts from `parts`, ascending integers from 0 to n), in
// lexicographic order (partition_face.cpp): columns `from` .. `to` or at
// the positions `index`, on `threads` threads, with `rows` as rows; their
// count as a double or (`exact`) decimal digits, NA past the long double
// range and NULL when it would take too much memory (partitions may then
// have `parts`, positive); and the positions of given columns.
SEXP R_qv_family_list(SEXP kind, SEXP n, SEXP k, SEXP zeros, SEXP distinct, SEXP parts,
                      SEXP from, SEXP to, SEXP index, SEXP threads, SEXP rows);
SEXP R_qv_family_count(SEXP kind, SEXP n, SEXP k, SEXP zeros, SEXP distinct, SEXP parts,
                       SEXP exact);
SEXP R_qv_family_rank(SEXP kind, SEXP n, SEXP k, SEXP zeros, SEXP distinct, SEXP parts, SEXP x,
                      SEXP ncol, SEXP rows);

} // extern "C"

#endif
