# Assignment with demands and capacities: solve_assignment(cost, demand =,
# capacity =), by successive shortest paths (src/assignment/capacity*.cpp),
# and its result, a set of pairs.

# solve_assignment() with `demand` or `capacity` given: each row takes
# demand[i] distinct columns, each column serves at most capacity[j] rows.
solve_capacitated <- function(cost, demand, capacity, maximum, unmatched, duals, call) {
  if (!is.null(unmatched) || !identical(duals, FALSE)) {
    quorvel_error("`unmatched` and `duals` do not go with `demand` and `capacity`.",
                  "quorvel_invalid_argument", call = call)
  }
  maximum <- flag_arg(maximum, "maximum", call)
  sparse <- is_sparse_Matrix(cost)
  if (sparse) {
    cost <- by_columns(cost, call)
    dims <- cost@Dim
    names <- cost@Dimnames
  } else {
    cost <- cost_matrix_arg(cost, call)
    if (!is.double(cost)) storage.mode(cost) <- "double"
    dims <- dim(cost)
    names <- dimnames(cost)
  }
  demand <- counts_arg(demand, dims[[1L]], "demand", "row", call)
  capacity <- counts_arg(capacity, dims[[2L]], "capacity", "column", call)
  wanted <- sum(as.double(demand))
  if (all(demand == 1L) && all(capacity == 1L) && dims[[1L]] <= dims[[2L]]) {
    # The plain assignment problem: the plain solver.
    return(solve_assignment(if (sparse) cost else structure(cost, dimnames = names),
                            maximum = maximum))
  }
  res <- if (sparse) {
    .Call("R_qv_solve_capacity_sparse", cost@p, cost@i, cost@x, dims, demand, capacity,
          maximum, PACKAGE = "quorvel")
  } else {
    .Call("R_qv_solve_capacity", cost, demand, capacity, maximum, PACKAGE = "quorvel")
  }
  if (is.double(res)) refuse_capacitated(res, cost, sparse, wanted, maximum, call)
  if (all(demand == 1L)) {
    columns <- rep(NA_integer_, dims[[1L]])
    columns[res[[1L]]] <- res[[2L]]
    pair_cost <- rep(NA_real_, dims[[1L]])
    pair_cost[res[[1L]]] <- res[[3L]]
    return(new_assignment(columns, pair_cost, names[[1L]], names[[2L]]))
  }
  new_pairs(res[[1L]], res[[2L]], res[[3L]], names[[1L]], names[[2L]])
}

# `demand` or `capacity`: NULL (1 each), or one whole count >= 0 for all or
# one per row (column); Inf, for a capacity, is no limit.
counts_arg <- function(x, size, name, side, call) {
  if (is.null(x)) return(rep(1L, size))
  if (is.object(x)) x <- unclass_numbers(x)
  if (!(is.double(x) || is.integer(x)) || !(length(x) %in% c(1L, size)) || anyNA(x) ||
      any(x < 0) || any(x != trunc(x)) || (name == "demand" && any(is.infinite(x)))) {
    quorvel_error(sprintf(
      "`%s` must be NULL or whole numbers >= 0, one for all or one per %s (%d)%s.",
      name, side, size, if (name == "capacity") ", Inf for no limit" else ""),
      "quorvel_invalid_argument", call = call)
  }
  x <- pmin(as.double(x), .Machine$integer.max)
  as.integer(rep_len(x, size))
}

refuse_capacitated <- function(res, cost, sparse, wanted, maximum, call) {
  values <- if (sparse) cost@x else cost
  switch(as.character(res[[1L]]),
    "-1" = quorvel_error(invalid_cost_message(anyNA(values), maximum), "quorvel_invalid_cost",
                         call = call),
    "-2" = quorvel_error(range_message, "quorvel_invalid_cost", call = call),
    quorvel_error(sprintf(
      "the demands ask for %.0f pairs, but the allowed pairs and the capacities let at most %.0f be made.",
      wanted, res[[2L]]), "quorvel_infeasible", call = call)
  )
}

# The pairs chosen: an integer matrix with columns "row" and "col", one
# line per pair by row and then column, with each pair's cost
# ("pair_cost"), their total ("cost") and the cost matrix's names.
new_pairs <- function(row, col, pair_cost, row_names = NULL, col_names = NULL) {
  pairs <- cbind(row = row, col = col)
  attr(pairs, "pair_cost") <- pair_cost
  attr(pairs, "cost") <- sum(pair_cost)
  attr(pairs, "row_names") <- row_names
  attr(pairs, "col_names") <- col_names
  class(pairs) <- "quorvel_pairs"
  pairs
}

as.data.frame.quorvel_pairs <- function(x, row.names = NULL, optional = FALSE, ...) {
  pairs <- unclass(x)
  row <- pairs[, "row"]
  col <- pairs[, "col"]
  row_names <- attr(x, "row_names")
  col_names <- attr(x, "col_names")
  frame <- data.frame(row = if (is.null(row_names)) row else row_names[row],
                      col = if (is.null(col_names)) col else col_names[col],
                      cost = attr(x, "pair_cost"), stringsAsFactors = FALSE)
  if (!is.null(row.names)) row.names(frame) <- row.names
  frame
}

# Each row with the columns it takes, "row => col, col, ...", a line per
# row up to `rows` of them, then the total.
print.quorvel_pairs <- function(x, rows = 10, ...) {
  frame <- as.data.frame(x)
  groups <- split(as.character(frame$col), factor(frame$row, levels = unique(frame$row)))
  shown <- utils::head(groups, rows)
  lines <- sprintf("%s => %s", names(shown), vapply(shown, paste, "", collapse = ", "))
  cat(lines, sep = "\n")
  if (length(groups) > rows) cat(sprintf("... and %d more rows\n", length(groups) - rows))
  cat(sprintf("%d pairs, total %s\n", nrow(frame), format(attr(x, "cost"))))
  invisible(x)
}
