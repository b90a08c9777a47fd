greedy_match <- function(tab, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(tab)) missing_argument("tab")
  # Type and dimensions come from the unclassed data, which no method can
  # misreport; a table of class "table" is its integer matrix.
  counts <- matrix_arg(tab, "tab", "quorvel_invalid_table")
  if (!counts_are_whole(counts)) {
    quorvel_error(
      "`tab` must be a matrix of non-negative whole numbers without NA.",
      "quorvel_invalid_table"
    )
  }
  if (is.double(counts) && any(counts > .Machine$integer.max)) {
    quorvel_error(
      "`tab` holds counts above .Machine$integer.max (2147483647).",
      "quorvel_invalid_table"
    )
  }
  dims <- dim(counts)
  nr <- dims[1L]
  nc <- dims[2L]
  # .C copies its arguments anyway: an integer table goes as it is.
  if (is.double(counts)) counts <- as.integer(counts)
  res <- .C("R_qv_matchindex",
    tab = counts, nr = nr, nc = nc,
    row_index = seq_len(nr) - 1L, col_index = seq_len(nc) - 1L,
    PACKAGE = "quorvel"
  )
  rows <- res$row_index + 1L
  cols <- res$col_index + 1L

  # Pass k paired the entries at positions nr - k and nc - k; the passes
  # stop early at a block of zeros, where no cell can be chosen.
  m <- min(nr, nc)
  k <- seq_len(paired_passes(counts, nr, nc, rows, cols, m)) - 1L
  pairs <- cbind(row = rows[nr - k], col = cols[nc - k])
  # A square table whose passes all paired leaves its last pair by elimination.
  if (nr == nc && m >= 1L && length(k) == m - 1L) {
    pairs <- rbind(pairs, c(rows[1L], cols[1L]))
  }
  storage.mode(pairs) <- "integer"
  pairs
}

counts_are_whole <- function(counts) {
  if (is.integer(counts)) {
    return(!anyNA(counts) && (length(counts) == 0L || min(counts) >= 0L))
  }
  all(is.finite(counts)) && !any(counts < 0) && all(counts == trunc(counts))
}

# How many passes paired a cell.  Pass k works on the block of the first
# nr - k reordered rows and nc - k reordered columns; with counts that are
# not negative it finds a cell exactly when that block holds a positive
# count, and the blocks shrink from pass to pass.
paired_passes <- function(counts, nr, nc, rows, cols, m) {
  if (m < 2L) {
    return(0L)
  }
  cell <- function(i, j) counts[rows[i] + as.double(nr) * (cols[j] - 1)]
  # The last pass's block is the smallest: when it holds a positive count,
  # every pass paired.
  if (any(outer(seq_len(nr - m + 2L), seq_len(nc - m + 2L), cell) > 0L)) {
    return(m - 1L)
  }
  # Else a positive count whose row and column stand at reordered positions
  # i and j lies in the blocks of passes 0 to min(nr - i, nc - j).
  positive <- which(counts > 0L) - 1
  if (length(positive) == 0L) {
    return(0L)
  }
  row_at <- integer(nr)
  row_at[rows] <- seq_len(nr)
  col_at <- integer(nc)
  col_at[cols] <- seq_len(nc)
  last <- max(pmin(nr - row_at[positive %% nr + 1], nc - col_at[positive %/% nr + 1]))
  as.integer(min(last + 1L, m - 1L))
}
