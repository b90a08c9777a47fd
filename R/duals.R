# The potentials of an optimal assignment: solve_assignment(duals = TRUE),
# the reduced costs they give, and the check that an assignment and its
# potentials prove optimality, which reads nothing of the solver.

# solve_assignment(cost, duals = TRUE) on a dense matrix, a sparse matrix or
# a batch: the usual result with attr(, "duals"), list(u = , v = ).
solve_with_duals <- function(cost, maximum, unmatched, call) {
  if (is_sparse_Matrix(cost)) return(solve_sparse(cost, maximum, unmatched, call, duals = TRUE))
  if (is.list(cost) || length(attr(cost, "dim")) == 3L) {
    return(batch_with_duals(cost, maximum, unmatched, call))
  }
  x <- cost_matrix_arg(cost, call)
  maximum <- flag_arg(maximum, "maximum", call)
  unmatched <- unmatched_arg(unmatched, call)
  res <- .Call("R_qv_solve_duals", x, maximum, unmatched, PACKAGE = "quorvel")
  if (is.double(res)) refuse_dense_cost(res, x, maximum, call)
  a <- assignment_from_matrix(res[[1L]], x, unmatched)
  attr(a, "duals") <- named_duals(res[[2L]], res[[3L]], rownames(x), colnames(x))
  a
}

named_duals <- function(u, v, row_names, col_names) {
  names(u) <- row_names
  names(v) <- col_names
  list(u = u, v = v)
}

# A batch with duals: each problem solved alone, on R's thread.  Problems
# of one shape give one result with a column per problem, and u and v as
# matrices with a column per problem; others a list of results.
batch_with_duals <- function(cost, maximum, unmatched, call) {
  problems <- batch_problems(cost, call)
  count <- if (is.list(problems)) length(problems) else dim(problems)[3L]
  one <- function(k) {
    x <- if (is.list(problems)) problems[[k]] else problems[, , k]
    if (!is.list(problems)) dim(x) <- dim(problems)[1:2]
    as_problem(solve_with_duals(dense_member(x, call), maximum, unmatched, call), k,
               problem_label(problems, k), call)
  }
  solved <- lapply(seq_len(count), one)
  shapes <- vapply(solved, function(a) c(length(a), length(attr(a, "duals")$v)), integer(2))
  if (count == 0L || any(shapes != shapes[, 1L])) return(solved)
  nr <- shapes[1L, 1L]
  columns <- matrix(unlist(lapply(solved, unclass_assignment)), nr, count)
  pair_cost <- matrix(unlist(lapply(solved, attr, "pair_cost")), nr, count)
  first <- if (is.list(problems)) problems[[1L]] else problems[, , 1L, drop = FALSE]
  names <- dimnames(first)
  a <- new_assignment(columns, pair_cost, names[[1L]], names[[2L]])
  attr(a, "duals") <- list(
    u = matrix(unlist(lapply(solved, function(s) attr(s, "duals")$u)), nr, count),
    v = matrix(unlist(lapply(solved, function(s) attr(s, "duals")$v)), ncol = count))
  a
}

unclass_assignment <- function(a) {
  a <- unclass(a)
  attributes(a) <- NULL
  a
}

reduced_costs <- function(cost, duals, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(cost)) missing_argument("cost")
  if (missing(duals)) missing_argument("duals")
  call <- sys.call()
  potentials <- duals_arg(duals, call)
  if (is_sparse_Matrix(cost)) {
    pairs <- stored_pairs(cost, call)
    check_potentials(potentials, pairs$dim, call)
    pairs$x <- pairs$x - potentials$u[pairs$i] - potentials$v[pairs$j]
    return(Matrix::sparseMatrix(i = pairs$i, j = pairs$j, x = pairs$x, dims = pairs$dim,
                                dimnames = pairs$dimnames, repr = "C"))
  }
  x <- cost_matrix_arg(cost, call)
  check_potentials(potentials, dim(x), call)
  if (!is.double(x)) storage.mode(x) <- "double"
  r <- .Call("R_qv_reduced_costs", x, potentials$u, potentials$v, PACKAGE = "quorvel")
  dimnames(r) <- dimnames(x)
  r
}

# `duals`: the "duals" attribute of a result, or the result itself.
duals_arg <- function(duals, call) {
  if (inherits(duals, "quorvel_assignment")) duals <- attr(duals, "duals", exact = TRUE)
  if (!is.list(duals) || !is.numeric(duals$u) || !is.numeric(duals$v) ||
      anyNA(duals$u) || anyNA(duals$v)) {
    quorvel_error("`duals` must be a list of numeric `u` and `v`, as solve_assignment(duals = TRUE) gives them.",
                  "quorvel_invalid_argument", call = call)
  }
  list(u = as.double(duals$u), v = as.double(duals$v))
}

check_potentials <- function(potentials, dims, call) {
  if (length(potentials$u) != dims[[1L]] || length(potentials$v) != dims[[2L]]) {
    quorvel_error(sprintf(
      "`duals` has %d row and %d column potentials, but `cost` is %d x %d.",
      length(potentials$u), length(potentials$v), dims[[1L]], dims[[2L]]),
      "quorvel_invalid_argument", call = call)
  }
}

# The stored entries of a sparse matrix as 1-based (i, j, x), by columns,
# repeated triplets summed as Matrix sums them; the allowed pairs of a
# sparse cost.
stored_pairs <- function(cost, call) {
  cost <- general_sparse(cost, call)
  if (!methods::is(cost, "CsparseMatrix")) cost <- methods::as(cost, "CsparseMatrix")
  x <- if (methods::.hasSlot(cost, "x")) as.double(cost@x) else rep(1, length(cost@i))
  list(i = cost@i + 1L, j = rep.int(seq_len(cost@Dim[[2L]]), diff(cost@p)), x = x,
       dim = cost@Dim, dimnames = cost@Dimnames)
}

certify_assignment <- function(cost, assignment, duals = attr(assignment, "duals"),
                               maximum = FALSE, unmatched = NULL, tolerance = NULL, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(cost)) missing_argument("cost")
  if (missing(assignment)) missing_argument("assignment")
  call <- sys.call()
  maximum <- flag_arg(maximum, "maximum", call)
  unmatched <- unmatched_arg(unmatched, call)
  potentials <- duals_arg(duals, call)
  pairs <- if (is_sparse_Matrix(cost)) stored_pairs(cost, call) else dense_pairs(cost, call)
  check_potentials(potentials, pairs$dim, call)
  column <- assignment_columns(assignment, pairs$dim, call)
  sign <- if (maximum) -1 else 1
  forbidden <- sign * pairs$x == Inf
  keep <- !forbidden & !is.na(pairs$x)
  cells <- list(i = pairs$i[keep], j = pairs$j[keep], c = sign * pairs$x[keep])
  u <- sign * potentials$u
  v <- sign * potentials$v
  if (is.null(tolerance)) tolerance <- default_tolerance(cells$c, u, v, unmatched)
  tolerance <- certificate_tolerance(tolerance, call)
  judge_certificate(cells, column, u, v, pairs$dim,
                    if (is.null(unmatched)) NULL else sign * unmatched, tolerance)
}

# The finite pairs of a dense cost matrix, as stored_pairs() gives a sparse one's.
dense_pairs <- function(cost, call) {
  x <- cost_matrix_arg(cost, call)
  d <- dim(x)
  list(i = rep.int(seq_len(d[[1L]]), d[[2L]]), j = rep(seq_len(d[[2L]]), each = d[[1L]]),
       x = as.double(x), dim = d)
}

# Each row's column (NA: none) from an assignment or a plain integer vector.
assignment_columns <- function(assignment, dims, call) {
  column <- unclass_assignment(assignment)
  if (!is.numeric(column) || length(column) != dims[[1L]] ||
      any(column[!is.na(column)] < 1 | column[!is.na(column)] > dims[[2L]] |
          column[!is.na(column)] != round(column[!is.na(column)]))) {
    quorvel_error(sprintf(
      "`assignment` must give each of the %d rows a column of `cost` (or NA), as an assignment does.",
      dims[[1L]]), "quorvel_invalid_argument", call = call)
  }
  as.integer(column)
}

certificate_tolerance <- function(x, call) {
  if (!(is.double(x) || is.integer(x)) || is.object(x) || length(x) != 1L || is.na(x) ||
      x < 0 || x == Inf) {
    quorvel_error("`tolerance` must be NULL or a single non-negative finite number.",
                  "quorvel_invalid_tolerance", call = call)
  }
  as.double(x)
}

# Exact (0) when the costs, the potentials and the price are whole numbers
# small enough for every sum to be exact; otherwise a bound on the rounding
# of the solver's sums: 64 (n + 1) units in the last place of the largest
# magnitude.
default_tolerance <- function(costs, u, v, unmatched) {
  values <- c(costs, u, v, unmatched)
  if (!length(values)) return(0)
  top <- max(abs(values))
  if (all(values == round(values)) && 4 * top < 2^53) return(0)
  64 * (length(u) + length(v) + 1) * .Machine$double.eps * max(top, 1)
}

# The conditions that make `column` optimal and (u, v) its proof, on the
# minimising problem: cells holds the allowed pairs.  Returns TRUE or FALSE
# with the largest violation and the tolerance it was judged by, and for
# FALSE the first condition that fails.
judge_certificate <- function(cells, column, u, v, dims, unmatched, tolerance) {
  nr <- dims[[1L]]
  nc <- dims[[2L]]
  # The bound on each side's potentials: a row that may stay unassigned
  # pays the price (or nothing, rows of a tall matrix), a column that may
  # stay unused nothing; a side that must be fully used has none.
  row_bound <- if (!is.null(unmatched)) unmatched else if (nr > nc) 0 else Inf
  col_bound <- if (!is.null(unmatched) || nr < nc) 0 else Inf
  assigned <- !is.na(column)
  used <- tabulate(column[assigned], nc)
  key <- (cells$j - 1) * nr + cells$i
  pair <- match((column[assigned] - 1) * nr + which(assigned), key)
  reduced <- cells$c - u[cells$i] - v[cells$j]
  checks <- list(
    "a column is given to two rows" = if (any(used > 1)) Inf else 0,
    "an assigned pair is forbidden" = if (anyNA(pair)) Inf else 0,
    "a row that must be assigned is not" =
      if (row_bound == Inf && !all(assigned)) Inf else 0,
    "a column that must be used is not" = if (col_bound == Inf && any(used == 0)) Inf else 0,
    "a reduced cost is negative" = max(0, -reduced),
    "an assigned pair's reduced cost is not zero" =
      max(0, abs(reduced[pair[!is.na(pair)]])),
    "a row potential exceeds its bound" = max(0, u - row_bound),
    "a column potential exceeds its bound" = max(0, v - col_bound),
    "an unassigned row's potential is below its bound" =
      max(0, row_bound - u[!assigned]),
    "an unused column's potential is below its bound" = max(0, col_bound - v[used == 0])
  )
  violation <- vapply(checks, function(x) if (is.finite(x) || x == Inf) x else Inf, 0)
  ok <- all(violation <= tolerance)
  out <- ok
  attr(out, "violation") <- max(violation)
  attr(out, "tolerance") <- tolerance
  if (!ok) attr(out, "reason") <- names(checks)[which(violation > tolerance)[1L]]
  out
}
