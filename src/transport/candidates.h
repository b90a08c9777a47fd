// The arcs of a dense transportation problem that the network simplex
// works on: a shortlist of each column's cheapest rows to begin with, then,
// round by round, the pairs that price out negative against the
// potentials of the optimum over the arcs so far.  The optimum is reached
// when a pass over the whole matrix finds none: a plan on a few arcs per
// column, proved optimal for all of them.
#ifndef QUORVEL_TRANSPORT_CANDIDATES_H
#define QUORVEL_TRANSPORT_CANDIDATES_H

#include "simplex.h"
#include "solver.h"

// Most arcs a row or column shortlists, and a column adds in a round.
const int MOST_CANDIDATES = 64;
const int ROUND_CANDIDATES = 32;

// How many of the `others` each of `count` rows (or columns) shortlists.
int shortlist_size(int count, int others);

// Writes each column's `k` cheapest allowed rows as arcs to `out`
// (room for k * cols), returning how many it wrote.
int dense_shortlist(const transport_costs &c, int k, transport_arc *out);

// The same for each row's `k` cheapest allowed columns, in one pass down
// the columns with `bar` (rows) and `kept` (rows) for scratch.
int dense_row_shortlist(const transport_costs &c, int k, transport_arc *out, double *bar,
                        int *kept);

// Arcs between the rows and columns that still have mass left (left[i] for
// row i, left[first_col + j] for column j): each such column's k cheapest
// rows among them, and each such row's k cheapest columns.  Room for k *
// (rows + cols) arcs in `out`, and scratch for rows and cols ints.
int dense_leftover_arcs(const transport_costs &c, const double *left, int first_col, int k,
                        transport_arc *out, int *rows_left, int *cols_left);

// Writes, for each column, up to `most` pairs whose reduced cost (cost +
// row_potential[i] - col_potential[j]) is below -tolerance, the most
// negative first, to `out` (room for most * cols); returns how many.
int dense_violations(const transport_costs &c, const double *row_potential,
                     const double *col_potential, double tolerance, int most,
                     transport_arc *out);

#endif
