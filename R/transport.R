# The transportation problem, solve_transport(), alone and in batches, and
# its classed plan.  The network simplex works in the compiled code
# (src/transport/); masses that are all the same on both sides of a square
# problem make it an assignment, solved by the assignment solver.

solve_transport <- function(cost, supply, demand, maximum = FALSE, partial = FALSE,
                            duals = FALSE, threads = 1, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(cost)) missing_argument("cost")
  if (missing(supply)) missing_argument("supply")
  if (missing(demand)) missing_argument("demand")
  call <- sys.call()
  maximum <- flag_arg(maximum, "maximum")
  partial <- flag_arg(partial, "partial")
  duals <- flag_arg(duals, "duals")
  threads <- threads_arg(threads)
  if (is.list(cost) && !is.data.frame(cost)) {
    return(transport_batch(cost, supply, demand, maximum, partial, duals, threads, call))
  }
  problem <- transport_input(cost, supply, demand, partial, call)
  solve_transport_input(problem, maximum, partial, duals, call)
}

# The problem as the compiled code takes it: `costs`, a double matrix or a
# sparse matrix's compressed columns list(p, i, x, dim); the masses as
# doubles; the names of the rows and columns; `unit`, the common mass when
# every supply and demand is the same (NULL otherwise).
transport_input <- function(cost, supply, demand, partial, call) {
  if (isS4(cost) && identical(attr(class(cost), "package"), "Matrix")) {
    costs <- compressed_columns(cost, call)
    dims <- costs[[4L]]
    names <- cost@Dimnames
  } else {
    cost <- cost_matrix_arg(cost, call)
    if (!is.double(cost)) storage.mode(cost) <- "double"
    costs <- cost
    dims <- dim(cost)
    names <- dimnames(cost)
  }
  supply <- mass_arg(supply, dims[[1L]], "supply", "rows", call)
  demand <- mass_arg(demand, dims[[2L]], "demand", "columns", call)
  balance_check(supply, demand, partial, call)
  list(costs = costs, supply = supply, demand = demand, dims = dims,
       row_names = names[[1L]], col_names = names[[2L]])
}

# A sparse matrix of the Matrix package by compressed columns: its stored
# pairs are the allowed ones, at their values (logicals as 0 and 1, a
# pattern's at 1), but those stored as Inf (-Inf to maximise).
compressed_columns <- function(cost, call) {
  cost <- general_sparse(cost, call)
  if (!grepl("C", class(cost), fixed = TRUE)) cost <- methods::as(cost, "CsparseMatrix")
  values <- if (methods::.hasSlot(cost, "x")) as.double(cost@x) else NULL
  list(cost@p, cost@i, values, cost@Dim)
}

# Masses, one per row or column: finite, not negative, as doubles.
mass_arg <- function(x, n, name, what, call) {
  if (is.object(x)) x <- unclass_numbers(x)
  if (!(is.double(x) || is.integer(x)) || anyNA(x) || !all(is.finite(x)) || any(x < 0)) {
    quorvel_error(sprintf("`%s` must be a numeric vector of finite, non-negative masses.", name),
                  "quorvel_invalid_mass", call = call)
  }
  if (length(x) != n) {
    quorvel_error(sprintf("`%s` has %d masses for the %d %s of `cost`.", name, length(x), n, what),
                  "quorvel_invalid_mass", call = call)
  }
  as.double(x)
}

# Equal totals, unless a partial plan is asked for: exactly for whole
# masses, else to about eight digits, as rounding leaves normalised weights.
balance_check <- function(supply, demand, partial, call) {
  if (partial) return(invisible())
  s <- sum(supply)
  d <- sum(demand)
  whole <- all(supply == round(supply)) && all(demand == round(demand))
  if (if (whole) s == d else abs(s - d) <= sqrt(.Machine$double.eps) * max(s, d)) {
    return(invisible())
  }
  quorvel_error(sprintf(
    "`supply` totals %s but `demand` totals %s: give equal totals, or `partial = TRUE` to move the smaller one.",
    format(s, digits = 15), format(d, digits = 15)), c("quorvel_unbalanced", "quorvel_invalid_mass"),
    call = call)
}

solve_transport_input <- function(problem, maximum, partial, duals, call) {
  if (!duals) {
    plan <- transport_by_assignment(problem, maximum, partial)
    if (!is.null(plan)) return(plan)
  }
  res <- .Call("R_qv_solve_transport", problem$costs, problem$supply, problem$demand,
               maximum, partial, duals, PACKAGE = "quorvel")
  if (is.double(res)) refuse_transport(res, problem, maximum, call)
  new_transport_plan(res, problem)
}

# A square problem whose masses are all one same number is an assignment
# scaled by it, which the assignment solver finds faster; so is a partial
# one of any shape.  NULL when that does not apply or the assignment is
# infeasible (the transport solver then says why).
transport_by_assignment <- function(problem, maximum, partial) {
  masses <- c(problem$supply, problem$demand)
  dims <- problem$dims
  if (!length(masses) || any(masses != masses[[1L]]) || masses[[1L]] == 0 ||
      (!partial && dims[[1L]] != dims[[2L]])) {
    return(NULL)
  }
  cost <- problem$costs
  if (is.list(cost)) {
    cost <- Matrix::sparseMatrix(i = cost[[2L]], p = cost[[1L]],
                                 x = cost[[3L]] %||% rep(1, length(cost[[2L]])),
                                 dims = dims, index1 = FALSE, repr = "C")
  }
  a <- tryCatch(solve_assignment(cost, maximum = maximum), quorvel_infeasible = function(e) NULL)
  if (is.null(a)) return(NULL)
  rows <- which(!is.na(a))
  cols <- unclass(a)[rows]
  if (dims[[1L]] > dims[[2L]]) { # solved on the transpose: order by row
    o <- order(rows)
    rows <- rows[o]
    cols <- cols[o]
  }
  pair_cost <- attr(a, "pair_cost")[rows]
  mass <- rep(masses[[1L]], length(rows))
  new_transport_plan(list(from = rows, to = as.integer(cols), mass = mass, cost = pair_cost,
                          total = sum(mass * pair_cost), u = NULL, v = NULL), problem)
}

`%||%` <- function(a, b) if (is.null(a)) b else a

# A list of problems, solved on `threads` threads: each member of `cost`
# checked as a single problem is, with its masses (a list of them, or one
# vector for every problem), an error naming it (`cost[[k]]`).  The answer
# is a list of plans.
transport_batch <- function(cost, supply, demand, maximum, partial, duals, threads, call) {
  if (is.object(cost)) cost <- unclass(cost)
  count <- length(cost)
  supply <- batch_masses(supply, count, "supply", call)
  demand <- batch_masses(demand, count, "demand", call)
  inputs <- vector("list", count)
  for (k in seq_len(count)) {
    inputs[[k]] <- as_problem(transport_input(cost[[k]], supply[[k]], demand[[k]], partial, call),
                              k, sprintf("`cost[[%d]]`", k), call)
  }
  problems <- lapply(inputs, function(p) list(p$costs, p$supply, p$demand))
  res <- .Call("R_qv_solve_transport_batch", problems, maximum, partial, duals, threads,
               PACKAGE = "quorvel")
  if (is.double(res)) {
    k <- as.integer(res[[2L]])
    as_problem(refuse_transport(res[-2L], inputs[[k]], maximum, call), k,
               sprintf("`cost[[%d]]`", k), call)
  }
  plans <- lapply(seq_len(count), function(k) new_transport_plan(res[[k]], inputs[[k]]))
  names(plans) <- names(cost)
  plans
}

# The masses of a batch: one vector for every problem, or a list of one
# per problem.
batch_masses <- function(x, count, name, call) {
  if (!is.list(x)) return(rep(list(x), count))
  if (length(x) != count) {
    quorvel_error(sprintf("`%s` is a list of %d mass vectors for %d problems.",
                          name, length(x), count), "quorvel_invalid_mass", call = call)
  }
  x
}

# The classed error for the code the compiled face answered with.
refuse_transport <- function(res, problem, maximum, call) {
  forbidden <- if (is.list(problem$costs)) "the stored pairs" else
    sprintf("the pairs it allows (not %s)", if (maximum) "-Inf" else "Inf")
  switch(as.character(-res[[1L]]),
    "1" = quorvel_error(invalid_cost_message(anyNA(unlist(problem$costs)), maximum),
                        "quorvel_invalid_cost", call = call),
    "2" = quorvel_error(range_message, "quorvel_invalid_cost", call = call),
    "3" = quorvel_error(sprintf(
      "`cost` has no plan that moves all the mass along %s: %s of %s cannot be moved.",
      forbidden, format(res[[2L]], digits = 15),
      format(min(sum(problem$supply), sum(problem$demand)), digits = 15)),
      "quorvel_infeasible", call = call),
    "5" = quorvel_error("not enough memory to solve `cost`.", "quorvel_out_of_memory",
                        call = call),
    "20" = quorvel_error("`cost` is not a valid sparse matrix: its slots disagree.",
                         "quorvel_invalid_cost", call = call),
    quorvel_error("the masses could not be read.", "quorvel_invalid_mass", call = call)
  )
}

# The parts of the compiled faces' results, in order.
transport_result_parts <- c("from", "to", "mass", "cost", "total", "u", "v", "pivots", "rounds")

# A plan: its flows (from, to, mass, and the unit cost of the pair), with
# attributes total, dims, row_names, col_names and, on request, duals.
new_transport_plan <- function(res, problem) {
  if (is.null(names(res))) names(res) <- transport_result_parts
  plan <- list(from = res$from, to = res$to, mass = res$mass, cost = res$cost)
  attr(plan, "total") <- res$total
  attr(plan, "dims") <- as.integer(problem$dims)
  attr(plan, "row_names") <- problem$row_names
  attr(plan, "col_names") <- problem$col_names
  if (!is.null(res$u)) {
    attr(plan, "duals") <- list(u = stats::setNames(res$u, problem$row_names),
                                v = stats::setNames(res$v, problem$col_names))
  }
  class(plan) <- "quorvel_transport"
  plan
}

as.data.frame.quorvel_transport <- function(x, row.names = NULL, optional = FALSE, ...) {
  label <- function(index, names) if (is.null(names)) index else names[index]
  frame <- data.frame(from = label(x$from, attr(x, "row_names")),
                      to = label(x$to, attr(x, "col_names")),
                      mass = x$mass, cost = x$cost, stringsAsFactors = FALSE)
  if (!is.null(row.names)) row.names(frame) <- row.names
  frame
}

as.matrix.quorvel_transport <- function(x, ...) {
  dims <- attr(x, "dims")
  m <- matrix(0, dims[[1L]], dims[[2L]],
              dimnames = list(attr(x, "row_names"), attr(x, "col_names")))
  m[cbind(x$from, x$to)] <- x$mass
  m
}

format.quorvel_transport <- function(x, max_flows = 20L, ...) {
  dims <- attr(x, "dims")
  head <- sprintf("A transport plan from %d rows to %d columns: %d flows, total cost %s",
                  dims[[1L]], dims[[2L]], length(x$mass), format(attr(x, "total"), digits = 7))
  frame <- as.data.frame(x)
  shown <- utils::capture.output(print(frame[seq_len(min(nrow(frame), max_flows)), ,
                                             drop = FALSE], row.names = FALSE))
  if (nrow(frame) > max_flows) shown <- c(shown, sprintf("... and %d more flows", nrow(frame) - max_flows))
  c(head, if (nrow(frame)) shown)
}

print.quorvel_transport <- function(x, ...) {
  writeLines(format(x, ...))
  invisible(x)
}
