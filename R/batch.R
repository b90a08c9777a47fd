# Batches of assignment problems for munkres() and solve_assignment(): a
# list of cost matrices, or a 3-d array whose third index runs over the
# problems, solved on worker threads by the solver a single call uses.
#
# Each problem is checked as a single matrix is, and an error names it:
# `cost[[k]]` (or `cost[, , k]`) in the message, k in the condition's
# `problem` field.  Members that are plain matrices of numbers go to the
# compiled code untouched, which reads each of them once; only the others
# (objects, anything odd) are read here one by one, so a batch of thousands
# pays no R call per problem.

# The batch behind munkres() or solve_assignment() (`method`), for the
# user's `call`.  The compiled code answers c(k, status) when problem k is
# not solved: status 0 when R must read that member first, else why it
# cannot be solved.
solve_batch <- function(cost, maximum, threads, method, call, unmatched = NULL) {
  maximum <- flag_arg(maximum, "maximum", call)
  threads <- threads_arg(threads, call)
  unmatched <- unmatched_arg(unmatched, call)
  problems <- batch_problems(cost, call)
  solve <- function() {
    .Call("R_qv_solve_batch", problems, maximum, unmatched, threads, method == "munkres",
          PACKAGE = "quorvel")
  }
  res <- solve()
  if (unsolved(res) && res[[2L]] == 0L) {
    problems <- read_members(problems, call)
    res <- solve()
  }
  if (unsolved(res)) refuse_problem(problems, res[[1L]], maximum, unmatched, method, call)
  res
}

unsolved <- function(res) is.integer(res) && !is.object(res)

# The problems as the compiled code takes them: a list, or an unclassed
# array of numbers.
batch_problems <- function(cost, call) {
  if (!is.list(cost)) return(batch_array(cost, call))
  if (is.data.frame(cost) || !is.null(attr(cost, "dim"))) cost_matrix_arg(cost, call)
  if (is.object(cost)) unclass(cost) else cost
}

# The list with every member that is not a plain matrix of numbers (an
# object, or anything else) read as a single dense cost matrix is.  A
# sparse matrix is refused: batches solve dense problems.
read_members <- function(problems, call) {
  for (k in .Call("R_qv_batch_unread", problems, PACKAGE = "quorvel")) {
    problems[[k]] <- as_problem(dense_member(problems[[k]], call), k,
                                problem_label(problems, k), call)
  }
  problems
}

dense_member <- function(x, call) {
  if (is_sparse_Matrix(x)) {
    quorvel_error("`cost` is a sparse matrix, which a batch does not take: solve it alone, or pass `as.matrix()` of it.",
                  "quorvel_invalid_cost", call = call)
  }
  cost_matrix_arg(x, call)
}

batch_array <- function(cost, call) {
  if (is.object(cost)) cost <- unclass_numbers(cost, logical = TRUE)
  dims <- dim(cost)
  if (!(is.double(cost) || is.integer(cost) || is.logical(cost))) {
    quorvel_error("`cost` must be a logical or numeric matrix, a 3-d array of them, or a list of matrices.",
                  "quorvel_invalid_cost", call = call)
  }
  if (length(cost) != prod(as.double(dims))) {
    quorvel_error(sprintf("`cost` has %.0f values, not the %s its dimensions say.",
                          as.double(length(cost)), paste(dims, collapse = " x ")),
                  "quorvel_invalid_cost", call = call)
  }
  cost
}

# Evaluates `expr`, the check or the solve of problem k alone; an error it
# raises is raised again for the user's `call`, naming the problem.
as_problem <- function(expr, k, label, call) {
  tryCatch(expr, quorvel_error = function(e) {
    e$message <- sub("`cost`", label, conditionMessage(e), fixed = TRUE)
    e$call <- call
    e$problem <- k
    stop(e)
  })
}

problem_label <- function(problems, k) {
  if (is.list(problems)) sprintf("`cost[[%d]]`", k) else sprintf("`cost[, , %d]`", k)
}

# Problem k could not be solved: solving it alone says why, with the
# error's class and message, which are then given the problem's name.
refuse_problem <- function(problems, k, maximum, unmatched, method, call) {
  one <- if (is.list(problems)) {
    problems[[k]]
  } else {
    dims <- dim(problems)
    array(problems[, , k], dims[1:2], dimnames(problems)[1:2])
  }
  solve_one <- if (method == "munkres") {
    function(x) munkres(x, maximum = maximum)
  } else {
    function(x) solve_assignment(x, maximum = maximum, unmatched = unmatched)
  }
  as_problem(solve_one(one), k, problem_label(problems, k), call)
  stop(sprintf("problem %d failed in the batch but not alone", k))
}
