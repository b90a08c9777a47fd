# Listings under a constraint: the combinations or permutations whose sum,
# product, mean, minimum or maximum passes a comparison or lies in a range,
# in the order of the whole listing with the failing columns left out,
# found by a pruned search in compiled code; and their counts.

constraint_funs <- c("sum", "prod", "mean", "min", "max")
lower_compares <- c(">", ">=")
upper_compares <- c("<", "<=")

# The constraint a listing was given, checked against the items' values
# (NULL: the items are 1..n), or NULL when it has none.  The range comes
# back as two limits and whether each end is open; `==` is the closed range
# limit -/+ tolerance.
constraint_args <- function(constraint, compare, limit, tolerance, values, item_values, n,
                            call) {
  if (is.null(constraint)) {
    if (!is.null(compare) || !is.null(limit) || !is.null(tolerance) || !isFALSE(values)) {
      constraint_error("`compare`, `limit`, `tolerance` and `values` need a `constraint`.", call)
    }
    return(NULL)
  }
  if (!is.character(constraint) || length(constraint) != 1L ||
      !(constraint %in% constraint_funs)) {
    constraint_error(sprintf("`constraint` must be one of %s.",
                             paste(sprintf("\"%s\"", constraint_funs), collapse = ", ")), call)
  }
  if (is.null(compare) || is.null(limit)) {
    constraint_error("a `constraint` needs `compare` and `limit`.", call)
  }
  compares <- c(lower_compares, upper_compares, "==")
  if (!is.character(compare) || !(length(compare) %in% 1:2) || anyNA(compare) ||
      !all(compare %in% compares)) {
    constraint_error(sprintf(
      "`compare` must be one of %s, or a lower and an upper one for a range.",
      paste(sprintf("\"%s\"", compares), collapse = ", ")), call)
  }
  if (is.object(limit)) limit <- unclass_numbers(limit)
  if (!(is.double(limit) || is.integer(limit)) || length(limit) != length(compare) ||
      !all(is.finite(limit))) {
    constraint_error("`limit` must hold one finite number for each comparison in `compare`.",
                     call)
  }
  limit <- as.double(limit)
  item_values <- constraint_values(item_values, n, call)
  tolerance <- constraint_tolerance(tolerance, compare, limit, item_values, call)
  range <- constraint_range(compare, limit, tolerance, call)
  list(fun = constraint, code = match(constraint, constraint_funs) - 1L,
       limits = range$limits, open = range$open, values = flag_arg(values, "values", call),
       item_values = item_values)
}

constraint_error <- function(message, call) {
  quorvel_error(message, c("quorvel_invalid_constraint", "quorvel_invalid_argument"), call)
}

# The items' values as doubles: numbers, finite.
constraint_values <- function(values, n, call) {
  if (is.null(values)) {
    if (n > 2^24) {
      quorvel_error("a constraint works on at most 2^24 items.", "quorvel_too_large", call)
    }
    return(as.double(seq_len(n)))
  }
  if (is.object(values)) values <- unclass_numbers(values)
  if (!(is.double(values) || is.integer(values)) || !all(is.finite(values))) {
    constraint_error("a constraint needs items that are finite numbers.", call)
  }
  as.double(values)
}

# The tolerance of `==`: by default none for whole numbers and
# sqrt(.Machine$double.eps) times the limit's size (at least 1) otherwise.
constraint_tolerance <- function(tolerance, compare, limit, item_values, call) {
  if (is.null(tolerance)) {
    whole <- all(item_values == floor(item_values)) && all(limit == floor(limit))
    return(if (whole) 0 else sqrt(.Machine$double.eps) * max(1, abs(limit)))
  }
  if (is.object(tolerance)) tolerance <- unclass_numbers(tolerance)
  if (!(is.double(tolerance) || is.integer(tolerance)) || length(tolerance) != 1L ||
      !is.finite(tolerance) || tolerance < 0) {
    constraint_error("`tolerance` must be a single finite number, at least 0.", call)
  }
  as.double(tolerance)
}

# Two limits and which ends are open, from one comparison or a lower and
# an upper one (in either order); refused when no value could pass.
constraint_range <- function(compare, limit, tolerance, call) {
  if (length(compare) == 1L) {
    range <- switch(compare,
      "==" = list(limits = limit + c(-tolerance, tolerance), open = c(FALSE, FALSE)),
      "<" = list(limits = c(-Inf, limit), open = c(FALSE, TRUE)),
      "<=" = list(limits = c(-Inf, limit), open = c(FALSE, FALSE)),
      ">" = list(limits = c(limit, Inf), open = c(TRUE, FALSE)),
      ">=" = list(limits = c(limit, Inf), open = c(FALSE, FALSE)))
    return(range)
  }
  lower <- which(compare %in% lower_compares)
  upper <- which(compare %in% upper_compares)
  if (length(lower) != 1L || length(upper) != 1L) {
    constraint_error("a range in `compare` takes one of \">\", \">=\" and one of \"<\", \"<=\".",
                     call)
  }
  limits <- c(limit[[lower]], limit[[upper]])
  open <- c(compare[[lower]] == ">", compare[[upper]] == "<")
  if (limits[[1L]] > limits[[2L]] || (limits[[1L]] == limits[[2L]] && any(open))) {
    constraint_error(sprintf("the range of `limit` is empty: %s %.15g and %s %.15g.",
                             compare[[lower]], limits[[1L]], compare[[upper]], limits[[2L]]),
                     call)
  }
  list(limits = limits, open = open)
}

# How often each item may appear in a column.
constraint_copies <- function(args) {
  if (!is.null(args$freq)) return(as.integer(args$freq))
  rep.int(if (args$replace) as.integer(min(args$k, max_extent)) else 1L, args$n)
}

# The value of the empty column, as R's functions give it.
empty_value <- function(fun) {
  switch(fun, sum = 0, prod = 1, mean = NaN, min = Inf, max = -Inf)
}

passes_range <- function(x, con) {
  isTRUE((if (con$open[[1L]]) x > con$limits[[1L]] else x >= con$limits[[1L]]) &&
           (if (con$open[[2L]]) x < con$limits[[2L]] else x <= con$limits[[2L]]))
}

# The arguments the compiled search shares with its count, refused when
# its tables would be too large.
constraint_search <- function(what, args, call) {
  con <- args$constraint
  copies <- constraint_copies(args)
  cells <- (sum(pmin(as.double(copies), args$k)) + 1) * (args$k + 1)
  if (cells > 2^24) {
    quorvel_error(
      sprintf("a constrained search over %.15g items in columns of %.15g needs more than 2^24 table cells.",
              args$n, args$k),
      "quorvel_too_large", call)
  }
  list(values = con$item_values, copies = copies, k = as.integer(args$k),
       ordered = what == "permutations", code = con$code, limits = con$limits,
       open = con$open)
}

# The number of columns that pass, as a double or (exact) a gmp bigz.
constrained_count <- function(what, args, exact, call) {
  con <- args$constraint
  if (args$k == 0) {
    count <- as.double(passes_range(empty_value(con$fun), con))
    return(if (exact) { need_gmp(call); gmp::as.bigz(count) } else count)
  }
  if (exact) need_gmp(call)
  s <- constraint_search(what, args, call)
  count <- .Call("R_qv_constrained_count", s$values, s$copies, s$k, s$ordered, s$code,
                 s$limits, s$open, as.integer(args$threads), exact, PACKAGE = "quorvel")
  if (exact) gmp::as.bigz(count) else count
}

# Columns from..to (to NULL: the last) of a constrained listing, with the
# items' numbers replaced by the items and the values on request.
constrained_columns <- function(what, args, from, to, index, call) {
  con <- args$constraint
  if (!is.null(index)) {
    quorvel_error("a constrained listing takes `from` and `to`, not `index`.",
                  "quorvel_invalid_argument", call)
  }
  if (what == "permutations" && args$order == "library" && is.null(args$freq) &&
      !args$replace) {
    quorvel_error(
      "constrained permutations of distinct items are listed in lexicographic order: give order = \"lexicographic\".",
      "quorvel_invalid_argument", call)
  }
  from <- position_arg(from, "from", max_position, call, single = TRUE)
  to <- if (is.null(to)) NA_real_ else position_arg(to, "to", max_position, call, single = TRUE)
  if (!is.na(to) && from > to + 1) {
    quorvel_error("`from` must not be after `to`.", "quorvel_invalid_argument", call)
  }
  rows <- args$layout == "rows"
  if (args$k == 0) {
    count <- as.double(passes_range(empty_value(con$fun), con))
    out <- constrained_empty(what, args, count, from, to, rows, call)
  } else {
    s <- constraint_search(what, args, call)
    lexicographic <- args$order == "lexicographic" || !is.null(args$freq) && what == "permutations"
    out <- .Call("R_qv_constrained", s$values, s$copies, s$k, s$ordered, s$code, s$limits,
                 s$open, from, to, as.integer(args$threads), lexicographic, rows, con$values,
                 PACKAGE = "quorvel")
    if (!is.matrix(out)) refuse_slice(what, args, out, from, to, call)
  }
  values <- attr(out, "values", exact = TRUE)
  out <- item_matrix(out, args$values)
  if (con$values) attr(out, "values") <- values
  out
}

# The zero or one empty column of a constraint on columns of no rows.
constrained_empty <- function(what, args, count, from, to, rows, call) {
  last <- if (is.na(to)) count else to
  if (last > count || from > max(count, 1)) refuse_slice(what, args, count, from, to, call)
  ncols <- last - from + 1
  out <- matrix(integer(0), if (rows) ncols else 0L, if (rows) 0L else ncols)
  if (args$constraint$values) attr(out, "values") <- rep(empty_value(args$constraint$fun), ncols)
  out
}

# Why a slice came back as a count: it runs past the listing, or it is too
# large for a matrix.
refuse_slice <- function(what, args, count, from, to, call) {
  if (is.na(count)) count <- constrained_count(what, args, FALSE, call)
  last <- if (is.na(to)) count else to
  listing <- sprintf("the constrained `%s(n = %.15g, k = %.15g)`", what, args$n, args$k)
  if (last > count || from > max(count, 1)) {
    quorvel_error(sprintf("%s has %.15g columns: columns %.15g to %.15g are not all in it.",
                          listing, count, from, last),
                  "quorvel_invalid_argument", call)
  }
  refuse_too_large(listing, args$n, args$k, last - from + 1, call)
  quorvel_error(sprintf("%s: columns %.15g to %.15g are more than an R matrix can hold.",
                        listing, from, last), "quorvel_too_large", call)
}

# count_combinations() and count_permutations() with a constraint.
count_constrained <- function(what, items, n, n_missing, k, k_is_n, replace, replace_missing,
                              freq, exact, constraint, compare, limit, tolerance, threads,
                              call) {
  args <- listing_args(items, n, n_missing, k, k_is_n, replace, threads, call, freq,
                       replace_missing)
  args$constraint <- constraint_args(constraint, compare, limit, tolerance, FALSE,
                                     args$values, args$n, call)
  constrained_count(what, args, flag_arg(exact, "exact", call), call)
}

# The count and the columns from..to of any listing the chunked apply runs:
# combinations and permutations (under a constraint or not), partitions
# and compositions.
job_count <- function(what, args, call) {
  if (!is.null(args$family)) return(family_count(args, call))
  if (!is.null(args$constraint)) return(constrained_count(what, args, FALSE, call))
  listing_count(what == "permutations", args$n, args$k, args$replace, args$freq, call)
}

job_columns <- function(what, args, count, from, to) {
  if (!is.null(args$family)) {
    return(family_columns(args, count, from, to, NULL, FALSE, FALSE, NULL))
  }
  if (!is.null(args$constraint)) return(constrained_columns(what, args, from, to, NULL, NULL))
  list_columns(what, args, count, from, to, NULL, FALSE, FALSE, NULL)
}
