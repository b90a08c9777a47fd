# Greedy matching of a table's rows and columns: greedy_match() and its
# result, a matching with format(), print() and as.data.frame() methods in
# the manner of the assignment's (result.R, whose wrap_pairs() it shares).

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
# dimnames, for format() and as.data.frame().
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
  plain <- unclass(x)
  label <- function(k) if (is.null(names[[k]])) plain[, k] else names[[k]][plain[, k]]
  list(row = label(1L), col = label(2L))
}

# The pairs as the assignment prints its own, first chosen first, then how
# many there are and the sum of their counts.
format.quorvel_matching <- function(x, width = getOption("width"), max_pairs = 50L, ...) {
  labels <- pair_labels(x)
  text <- paste(labels$row, labels$col, sep = " => ")
  if (length(text) > max_pairs) {
    text <- c(text[seq_len(max_pairs)], sprintf("... (%d more)", length(text) - max_pairs))
  }
  k <- nrow(x)
  if (k == 0L) return("no pairs")
  c(wrap_pairs(text, width, "", ""),
    sprintf("%d pair%s, total count %.0f", k, if (k == 1L) "" else "s",
            sum(as.double(attr(x, "count")))))
}

print.quorvel_matching <- function(x, ...) {
  writeLines(format(x, ...))
  invisible(x)
}

# One line per pair, first chosen first: `row` and `col` by name where the
# table has them (else by number), and `count`.
as.data.frame.quorvel_matching <- function(x, row.names = NULL, optional = FALSE, ...) {
  labels <- pair_labels(x)
  frame <- data.frame(row = labels$row, col = labels$col, count = attr(x, "count"),
                      stringsAsFactors = FALSE)
  if (!is.null(row.names)) row.names(frame) <- row.names
  frame
}
