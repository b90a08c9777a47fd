# Every injective map of rows to columns, one per row of the result.
all_assignments <- function(nr, nc) {
  if (nr == 0) return(matrix(integer(0), 1, 0))
  rest <- all_assignments(nr - 1, nc)
  do.call(rbind, lapply(seq_len(nc), function(j) {
    keep <- rest[rowSums(rest == j) == 0, , drop = FALSE]
    cbind(keep, rep(j, nrow(keep)))
  }))
}

# A random matrix of 1 to `most` rows and columns of whole costs drawn from
# `values`, about `share` of its pairs forbidden (-Inf when maximising).
random_costs <- function(most, values, share, maximum = FALSE) {
  nr <- sample(most, 1)
  nc <- sample(most, 1)
  x <- matrix(sample(values, nr * nc, TRUE), nr, nc)
  x[sample(length(x), floor(length(x) * share))] <- if (maximum) -Inf else Inf
  x
}

# The sparse matrix (Matrix) of the finite costs of x: its forbidden pairs absent.
finite_sparse <- function(x) {
  keep <- is.finite(x)
  Matrix::sparseMatrix(i = row(x)[keep], j = col(x)[keep], x = x[keep], dims = dim(x))
}
