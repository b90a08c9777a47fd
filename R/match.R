greedy_match <- function(tab) {
  if (!is.matrix(tab) || !is.numeric(tab) || !all(is.finite(tab)) ||
      any(tab < 0) || any(tab != round(tab))) {
    quorvel_error(
      "`tab` must be a matrix of non-negative whole numbers without NA.",
      "quorvel_invalid_table"
    )
  }
  if (any(tab > .Machine$integer.max)) {
    quorvel_error(
      "`tab` holds counts above .Machine$integer.max (2147483647).",
      "quorvel_invalid_table"
    )
  }
  nr <- nrow(tab)
  nc <- ncol(tab)
  res <- .C("R_qv_matchindex",
    tab = as.integer(tab), nr = nr, nc = nc,
    row_index = seq_len(nr) - 1L, col_index = seq_len(nc) - 1L,
    PACKAGE = "quorvel"
  )
  rows <- res$row_index + 1L
  cols <- res$col_index + 1L

  # Pass k paired the entries at positions nr - k and nc - k; the passes
  # stop early at a block of zeros, where no cell can be chosen.
  m <- min(nr, nc)
  k <- seq_len(paired_passes(tab, rows, cols, m)) - 1L
  pairs <- cbind(row = rows[nr - k], col = cols[nc - k])
  # A square table whose passes all paired leaves its last pair by elimination.
  if (nr == nc && m >= 1L && length(k) == m - 1L) {
    pairs <- rbind(pairs, c(rows[1L], cols[1L]))
  }
  storage.mode(pairs) <- "integer"
  pairs
}

# How many passes paired a cell.  Pass k works on the block of the first
# nr - k reordered rows and nc - k reordered columns; with counts that are
# not negative it finds a cell exactly when that block's total is positive,
# and those totals only shrink from pass to pass.
paired_passes <- function(tab, rows, cols, m) {
  if (m < 2L) {
    return(0L)
  }
  reordered <- tab[rows, cols, drop = FALSE]
  storage.mode(reordered) <- "double"
  # totals[b, a] is the sum of the block of the first a rows and b columns.
  totals <- apply(apply(reordered, 2L, cumsum), 1L, cumsum)
  k <- seq_len(m - 1L) - 1L
  sum(totals[cbind(ncol(tab) - k, nrow(tab) - k)] > 0)
}
