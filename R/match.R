# Greedy matching of a table's rows and columns: greedy_match() and its
# result, a matching with print() and as.data.frame() methods.

greedy_match <- function(tab, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(tab)) missing_argument("tab")
  # Type and dimensions come from the unclassed data, which no method can
  # misreport; a table of class "table" is its integer matrix.  The compiled
  # code checks the counts, and reads an integer table where it lies.
  counts <- matrix_arg(tab, "tab", "quorvel_invalid_table")
  dims <- dim(counts)
  pairs <- .Call("R_qv_greedy_match", counts, dims[[1L]], dims[[2L]], PACKAGE = "quorvel")
  if (is.null(dim(pairs))) refuse_counts(pairs)
  matching(pairs, counts)
}

# Says what is wrong with the counts, from the code the compiled face gave.
refuse_counts <- function(why, call = sys.call(-1)) {
  message <- if (why == -2L) {
    "`tab` holds counts above .Machine$integer.max (2147483647)."
  } else {
    "`tab` must be a matrix of non-negative whole numbers without NA."
  }
  quorvel_error(message, "quorvel_invalid_table", call = call)
}

# The pairs as a classed integer matrix: columns `row` and `col`, one line
# per pair, first chosen first, so that pairs[, "row"] and nrow() work as on
# the plain matrix.  It carries the count of each pair and the table's
# dimnames, for print() and as.data.frame().
matching <- function(pairs, counts) {
  dimnames(pairs) <- list(NULL, c("row", "col"))
  structure(pairs,
    count = as.integer(counts[pairs]),
    table_dimnames = dimnames(counts),
    class = c("quorvel_matching", "matrix", "array")
  )
}

# Each pair's row and column by name where the table has them, else by number.
pair_labels <- function(x) {
  names <- attr(x, "table_dimnames")
  label <- function(side, k) {
    if (is.null(names[[k]])) as.character(side) else names[[k]][side]
  }
  list(row = label(unclass(x)[, 1L], 1L), col = label(unclass(x)[, 2L], 2L))
}

print.quorvel_matching <- function(x, ...) {
  k <- nrow(x)
  if (k == 0L) {
    cat("Greedy matching: no pairs\n")
    return(invisible(x))
  }
  cat(sprintf("Greedy matching: %d pair%s, first chosen first\n", k, if (k > 1L) "s" else ""))
  shown <- min(k, getOption("max.print", 99999L))
  labels <- pair_labels(x)
  text <- sprintf("%s => %s", labels$row, labels$col)[seq_len(shown)]
  cat(paste0(text, c(rep(",", shown - 1L), "")), fill = TRUE)
  if (shown < k) cat(sprintf(" [ %d more pairs not shown ]\n", k - shown))
  cat(sprintf("Counts on the pairs: %.0f\n", sum(as.double(attr(x, "count")))))
  invisible(x)
}

# One line per pair: `row`, `col` (numbers), `count`, and `row_name`,
# `col_name` where the table has names.
as.data.frame.quorvel_matching <- function(x, row.names = NULL, optional = FALSE, ...) {
  plain <- unclass(x)
  df <- data.frame(row = plain[, 1L], col = plain[, 2L], count = attr(x, "count"),
                   row.names = row.names)
  names <- attr(x, "table_dimnames")
  labels <- pair_labels(x)
  if (!is.null(names[[1L]])) df$row_name <- labels$row
  if (!is.null(names[[2L]])) df$col_name <- labels$col
  df
}
