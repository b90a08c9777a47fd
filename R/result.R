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
  pieces <- solutions(x)
  frame <- data.frame(
    row = unlist(lapply(pieces, `[[`, "row")),
    col = unlist(lapply(pieces, `[[`, "col")),
    cost = unlist(lapply(pieces, `[[`, "cost")),
    stringsAsFactors = FALSE
  )
  if (is.matrix(x)) {
    frame <- cbind(solution = rep(seq_along(pieces), lengths(lapply(pieces, `[[`, "col"))),
                   frame)
  }
  if (!is.null(row.names)) row.names(frame) <- row.names
  frame
}

# One list(row, col, cost) per solution, with row and column names where the
# cost matrix had them; every row appears, unassigned ones with col NA.
solutions <- function(x) {
  columns <- unclass(x)
  pair_cost <- attr(x, "pair_cost")
  row_names <- if (is.matrix(columns)) rownames(columns) else names(columns)
  col_names <- attr(x, "col_names")
  if (!is.matrix(columns)) {
    columns <- matrix(columns)
    pair_cost <- matrix(pair_cost)
  }
  rows <- if (is.null(row_names)) seq_len(nrow(columns)) else row_names
  lapply(seq_len(ncol(columns)), function(s) {
    col <- as.vector(columns[, s])
    list(row = rows, col = if (is.null(col_names)) col else col_names[col],
         cost = as.vector(pair_cost[, s]))
  })
}

format.quorvel_assignment <- function(x, width = getOption("width"), max_pairs = 50L, ...) {
  pieces <- solutions(x)
  totals <- attr(x, "cost")
  lines <- character()
  for (s in seq_along(pieces)) {
    p <- pieces[[s]]
    paired <- !is.na(p$col)
    text <- paste(p$row[paired], p$col[paired], sep = " => ")
    if (length(text) > max_pairs) {
      text <- c(text[seq_len(max_pairs)],
                sprintf("... (%d more)", length(text) - max_pairs))
    }
    label <- if (length(pieces) > 1L) sprintf("[%d] ", s) else ""
    unpaired <- sum(!paired)
    tail <- sprintf("total %s%s", format(totals[[s]], digits = 7),
                    if (unpaired) sprintf(", %d row%s unassigned", unpaired,
                                          if (unpaired > 1L) "s" else "") else "")
    indent <- strrep(" ", nchar(label))
    lines <- c(lines, wrap_pairs(if (length(text)) text else "no pairs", width, label, indent),
               paste0(indent, tail))
  }
  lines
}

# Lines of at most `width` characters that break only between pairs.
wrap_pairs <- function(pairs, width, first, indent) {
  pairs <- paste0(pairs, c(rep(",", length(pairs) - 1L), ""))
  lines <- character()
  line <- paste0(first, pairs[1L])
  for (p in pairs[-1L]) {
    if (nchar(line) + 1L + nchar(p) > width) {
      lines <- c(lines, line)
      line <- paste0(indent, p)
    } else {
      line <- paste(line, p)
    }
  }
  c(lines, line)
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
