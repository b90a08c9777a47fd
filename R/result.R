# The result of an assignment: the column of each row, with what it costs.
#
# A "quorvel_assignment" is an integer vector holding each row's column
# (1-based, NA for a row left unassigned), named by the cost matrix's row
# names, or, for several solutions at once, an integer matrix with one
# column per solution.  Its attributes:
#   cost       the total of each solution: the sum of its pair costs, in long
#              double as R's sum() adds, so sum(pair_cost, na.rm = TRUE) gives
#              the same number;
#   pair_cost  what each row pays: the cost of its pair, NA for a row without
#              one (or the price of staying unmatched when there is one);
#   col_names  the cost matrix's column names, for printing (absent if none).
# Indexing and arithmetic give plain integers, as on the bare vector.

# The result for columns `columns` of the cost matrix `x` (the user's, as
# matrix_arg() handed it on): pair costs are read from `x` itself, so they
# are the user's numbers also when the solver negated or transposed them.
# A row left unassigned pays `unmatched` when it is given.
assignment_from_matrix <- function(columns, x, unmatched = NULL) {
  rows <- which(!is.na(columns))
  pair_cost <- rep(if (is.null(unmatched)) NA_real_ else unmatched, length(columns))
  pair_cost[rows] <- x[cbind(rows, columns[rows])]
  new_assignment(columns, pair_cost, rownames(x), colnames(x))
}

new_assignment <- function(columns, pair_cost, row_names = NULL, col_names = NULL) {
  if (is.matrix(columns)) {
    dimnames(columns) <- list(row_names, NULL)
    cost <- colSums(pair_cost, na.rm = TRUE)
  } else {
    names(columns) <- row_names
    cost <- sum(pair_cost, na.rm = TRUE)
  }
  attr(columns, "cost") <- cost
  attr(columns, "pair_cost") <- pair_cost
  attr(columns, "col_names") <- col_names
  class(columns) <- "quorvel_assignment"
  columns
}

as.data.frame.quorvel_assignment <- function(x, row.names = NULL, optional = FALSE, ...) {
  several <- is.matrix(x)
  rows <- row_labels(x)
  count <- if (several) ncol(x) else 1L
  col <- as.vector(x)
  col_names <- attr(x, "col_names")
  frame <- data.frame(row = rep(rows, count),
                      col = if (is.null(col_names)) col else col_names[col],
                      cost = as.vector(attr(x, "pair_cost")), stringsAsFactors = FALSE)
  if (several) {
    frame <- cbind(data.frame(solution = rep(seq_len(count), each = length(rows))), frame)
  }
  if (!is.null(row.names)) row.names(frame) <- row.names
  frame
}

# The rows of an assignment by name, or by number where the cost matrix
# had no row names.
row_labels <- function(x) {
  names <- if (is.matrix(x)) rownames(x) else names(x)
  if (is.null(names)) seq_len(NROW(x)) else names
}

# Solution s as list(row, col), with row and column names where the cost
# matrix had them; every row appears, unassigned ones with col NA.  Reads
# column s alone, without copying the others.
solution <- function(x, s) {
  col_names <- attr(x, "col_names")
  col <- as.vector(if (is.matrix(x)) x[, s] else x)
  list(row = row_labels(x), col = if (is.null(col_names)) col else col_names[col])
}

# One assignment as its pairs and its total; several (a batch, or the k
# best) as a header that sums them up, the first of them (at most
# `max_solutions`, no more than fit in `max_lines` lines, but at least one)
# and how many more there are.  Only what is shown is formatted, so the time is
# linear in the number of solutions.
format.quorvel_assignment <- function(x, width = getOption("width"), max_pairs = 50L,
                                      max_solutions = 10L, max_lines = 25L, ...) {
  if (!is.matrix(x)) {
    return(format_solution(solution(x, 1L), attr(x, "cost"), "", width, max_pairs))
  }
  count <- ncol(x)
  totals <- attr(x, "cost")
  body <- character()
  shown <- 0L
  while (shown < min(count, max_solutions)) {
    lines <- format_solution(solution(x, shown + 1L), totals[[shown + 1L]],
                             sprintf("[%d] ", shown + 1L), width, max_pairs)
    if (shown > 0L && length(body) + length(lines) > max_lines) break
    body <- c(body, lines)
    shown <- shown + 1L
  }
  more <- count - shown
  c(solutions_header(x, totals), body,
    if (more > 0) sprintf("... and %s more assignment%s", format(more, big.mark = ","),
                          if (more > 1) "s" else ""))
}

# "1,000 assignments of 20 rows, totals 7.1 to 9.8; 3 with rows unassigned"
solutions_header <- function(x, totals) {
  count <- ncol(x)
  rows <- nrow(x)
  text <- sprintf("%s assignment%s of %d row%s", format(count, big.mark = ","),
                  if (count == 1L) "" else "s", rows, if (rows == 1L) "" else "s")
  if (count > 0L) {
    span <- vapply(range(totals, na.rm = TRUE), format, "", digits = 7)
    text <- paste0(text, if (span[[1L]] == span[[2L]]) sprintf(", total %s", span[[1L]])
                         else sprintf(", totals %s to %s", span[[1L]], span[[2L]]))
    partial <- sum(colSums(is.na(x)) > 0)
    if (partial > 0) {
      text <- paste0(text, sprintf("; %s with rows unassigned", format(partial, big.mark = ",")))
    }
  }
  text
}

# The lines of one solution `p`: its first `max_pairs` pairs wrapped to
# `width` after `label`, then its total and the rows left unassigned.
format_solution <- function(p, total, label, width, max_pairs) {
  paired <- which(!is.na(p$col))
  first <- paired[seq_len(min(length(paired), max_pairs))]
  text <- paste(p$row[first], p$col[first], sep = " => ")
  if (length(paired) > max_pairs) {
    text <- c(text, sprintf("... (%d more)", length(paired) - max_pairs))
  }
  unpaired <- length(p$col) - length(paired)
  tail <- sprintf("total %s%s", format(total, digits = 7),
                  if (unpaired) sprintf(", %d row%s unassigned", unpaired,
                                        if (unpaired > 1L) "s" else "") else "")
  indent <- strrep(" ", nchar(label))
  c(as.vector(wrap_pairs(if (length(text)) text else "no pairs", width, label, indent)),
    paste0(indent, tail))
}

# Lines of at most `width` characters that break only between pairs.
wrap_pairs <- function(pairs, width, first, indent) {
  fill_lines(paste0(pairs, c(rep(",", length(pairs) - 1L), "")), width, first, indent)
}

# Items (at least one) joined by spaces into lines of at most `width`
# characters (an item longer than that on a line of its own), the first
# line after `first`, the others after `indent`; at most `max_lines` of
# them, with the number of items they hold as attribute "used".
fill_lines <- function(items, width, first = "", indent = "", max_lines = Inf) {
  lines <- character()
  line <- paste0(first, items[[1L]])
  used <- 1L
  for (item in items[-1L]) {
    if (nchar(line) + 1L + nchar(item) > width) {
      if (length(lines) + 1L >= max_lines) break
      lines <- c(lines, line)
      line <- paste0(indent, item)
    } else {
      line <- paste(line, item)
    }
    used <- used + 1L
  }
  structure(c(lines, line), used = used)
}

print.quorvel_assignment <- function(x, ...) {
  writeLines(format(x, ...))
  invisible(x)
}

# Arithmetic and comparisons see the plain columns: `a + 1` is no assignment.
Ops.quorvel_assignment <- function(e1, e2) {
  op <- get(.Generic)
  if (missing(e2)) op(plain_columns(e1)) else op(plain_columns(e1), plain_columns(e2))
}

plain_columns <- function(x) {
  if (!inherits(x, "quorvel_assignment")) return(x)
  x <- unclass(x)
  attr(x, "cost") <- NULL
  attr(x, "pair_cost") <- NULL
  attr(x, "col_names") <- NULL
  x
}
