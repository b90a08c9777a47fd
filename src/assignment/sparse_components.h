// Connected components of the bipartite graph of a sparse problem: rows
// joined through the columns they share.
#ifndef QUORVEL_SPARSE_COMPONENTS_H
#define QUORVEL_SPARSE_COMPONENTS_H

// Groups the n rows, whose arcs to m columns are the compressed rows
// start/column, by connected component.  Writes the rows component by
// component to `order` (n ints) and where each component begins in it to
// `first` (count + 1 ints, at most n + 1, the last one n); returns the
// count.  A row without arcs is a component of its own.  `work` holds
// n + m ints.
int group_components(int n, int m, const int *start, const int *column, int *order, int *first,
                     int *work);

#endif
