# Every injective map of rows to columns, one per row of the result.
all_assignments <- function(nr, nc) {
  if (nr == 0) return(matrix(integer(0), 1, 0))
  rest <- all_assignments(nr - 1, nc)
  do.call(rbind, lapply(seq_len(nc), function(j) {
    keep <- rest[rowSums(rest == j) == 0, , drop = FALSE]
    cbind(keep, rep(j, nrow(keep)))
  }))
}
