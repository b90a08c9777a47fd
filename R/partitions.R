# Integer partitions and compositions as listings of their own: listed
# whole or in part, counted (exactly, through gmp), ranked, sampled and
# worked through chunk by chunk, in lexicographic order as the peers list
# them.  Partitions with a set of parts are the constrained search of a
# sum equal to n over those parts (R/constraint.R).

partitions <- function(n, k = NULL, distinct = FALSE, parts = NULL, at_most = FALSE,
                       from = 1, to = count, index = NULL, threads = 1,
                       layout = c("columns", "rows"), ...) {
  if (...length()) unknown_arguments(...)
  if (missing(n)) missing_argument("n")
  call <- sys.call()
  args <- partition_args(n, k, distinct, parts, at_most, threads, layout, call)
  count <- family_count(args, call)
  family_columns(args, count, from, to, index, missing(from), missing(to), call)
}

compositions <- function(n, k, weak = FALSE, parts = NULL, from = 1, to = count,
                         index = NULL, threads = 1, layout = c("columns", "rows"), ...) {
  if (...length()) unknown_arguments(...)
  if (missing(n)) missing_argument("n")
  if (missing(k)) missing_argument("k")
  call <- sys.call()
  args <- composition_args(n, k, weak, parts, threads, layout, call)
  count <- family_count(args, call)
  family_columns(args, count, from, to, index, missing(from), missing(to), call)
}

count_partitions <- function(n, k = NULL, distinct = FALSE, parts = NULL, at_most = FALSE,
                             exact = FALSE, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(n)) missing_argument("n")
  call <- sys.call()
  args <- partition_args(n, k, distinct, parts, at_most, 1, "columns", call)
  family_count(args, call, flag_arg(exact, "exact", call))
}

count_compositions <- function(n, k, weak = FALSE, parts = NULL, exact = FALSE, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(n)) missing_argument("n")
  if (missing(k)) missing_argument("k")
  call <- sys.call()
  args <- composition_args(n, k, weak, parts, 1, "columns", call)
  family_count(args, call, flag_arg(exact, "exact", call))
}

rank_partitions <- function(x, n, distinct = FALSE, parts = NULL, at_most = FALSE,
                            layout = c("columns", "rows"), ...) {
  if (...length()) unknown_arguments(...)
  if (missing(x)) missing_argument("x")
  if (missing(n)) missing_argument("n")
  call <- sys.call()
  x <- ranked_columns(x, layout, call)
  args <- partition_args(n, x$k, distinct, parts, at_most, 1, x$layout, call)
  family_ranks(args, x$x, call)
}

rank_compositions <- function(x, n, weak = FALSE, parts = NULL,
                              layout = c("columns", "rows"), ...) {
  if (...length()) unknown_arguments(...)
  if (missing(x)) missing_argument("x")
  if (missing(n)) missing_argument("n")
  call <- sys.call()
  x <- ranked_columns(x, layout, call)
  args <- composition_args(n, x$k, weak, parts, 1, x$layout, call)
  family_ranks(args, x$x, call)
}

sample_partitions <- function(n, size, k = NULL, distinct = FALSE, parts = NULL,
                              at_most = FALSE, threads = 1, layout = c("columns", "rows"),
                              resample = FALSE, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(n)) missing_argument("n")
  if (missing(size)) missing_argument("size")
  call <- sys.call()
  family_sample(partition_args(n, k, distinct, parts, at_most, threads, layout, call), size,
                resample, call)
}

sample_compositions <- function(n, k, size, weak = FALSE, parts = NULL, threads = 1,
                                layout = c("columns", "rows"), resample = FALSE, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(n)) missing_argument("n")
  if (missing(k)) missing_argument("k")
  if (missing(size)) missing_argument("size")
  call <- sys.call()
  family_sample(composition_args(n, k, weak, parts, threads, layout, call), size, resample,
                call)
}

partitions_apply <- function(n, FUN, ..., k = NULL, distinct = FALSE, parts = NULL,
                             at_most = FALSE, layout = c("columns", "rows"), chunk = NULL,
                             FUN.VALUE = NULL, combine = NULL) {
  if (missing(n)) missing_argument("n")
  if (missing(FUN)) missing_argument("FUN")
  call <- sys.call()
  FUN <- chunk_fun(FUN, parent.frame(), call)
  args <- partition_args(n, k, distinct, parts, at_most, 1, layout, call)
  apply_listing("partitions", args, FUN, ..., chunk = chunk, FUN.VALUE = FUN.VALUE,
                combine = combine, call = call)
}

compositions_apply <- function(n, k, FUN, ..., weak = FALSE, parts = NULL,
                               layout = c("columns", "rows"), chunk = NULL,
                               FUN.VALUE = NULL, combine = NULL) {
  if (missing(n)) missing_argument("n")
  if (missing(k)) missing_argument("k")
  if (missing(FUN)) missing_argument("FUN")
  call <- sys.call()
  FUN <- chunk_fun(FUN, parent.frame(), call)
  args <- composition_args(n, k, weak, parts, 1, layout, call)
  apply_listing("compositions", args, FUN, ..., chunk = chunk, FUN.VALUE = FUN.VALUE,
                combine = combine, call = call)
}

# Largest n listed: the tables that number a listing have (k + 1) (n + 1)
# cells, and n itself must be an R integer.
max_family_cells <- 2^24

# The checked arguments of partitions of n: k rows (NULL: as many as the
# most parts, with zeros first), parts from `parts` (positive whole numbers
# up to n, kept once each and sorted), distinct or not, into exactly k
# parts or (at_most) at most k.
partition_args <- function(n, k, distinct, parts, at_most, threads, layout, call) {
  n <- family_n(n, call)
  distinct <- flag_arg(distinct, "distinct", call)
  at_most <- flag_arg(at_most, "at_most", call)
  parts <- parts_arg(parts, n, FALSE, call)
  if (is.null(k)) {
    k <- most_parts(n, distinct, parts)
    at_most <- TRUE
  } else {
    k <- count_arg(k, "k", call)
  }
  family_arg_list("partitions", n, k, zeros = at_most, distinct = distinct, parts = parts,
                  threads = threads, layout = layout, call = call)
}

# The checked arguments of compositions of n into k parts from `parts`
# (by default 1..n), with 0 too when weak.
composition_args <- function(n, k, weak, parts, threads, layout, call) {
  n <- family_n(n, call)
  k <- count_arg(k, "k", call)
  weak <- flag_arg(weak, "weak", call)
  parts <- parts_arg(parts, n, TRUE, call)
  allowed <- if (is.null(parts)) seq_len(n) else parts
  if (weak) allowed <- c(0L, allowed)
  family_arg_list("compositions", n, k, zeros = weak, distinct = FALSE,
                  parts = as.integer(allowed), threads = threads, layout = layout,
                  call = call)
}

family_n <- function(n, call) {
  n <- count_arg(n, "n", call)
  if (n > max_extent) {
    quorvel_error("`n` must be at most .Machine$integer.max.", "quorvel_too_large", call)
  }
  n
}

# Allowed parts: positive whole numbers, those above n dropped, sorted and
# kept once; NULL for every one.
parts_arg <- function(parts, n, compositions, call) {
  if (is.null(parts)) return(NULL)
  if (is.object(parts)) parts <- unclass_numbers(parts)
  if (!(is.double(parts) || is.integer(parts)) || length(parts) == 0L ||
      !isTRUE(all(parts >= 1 & parts == floor(parts)))) {
    quorvel_error("`parts` must be positive whole numbers, without NA.",
                  "quorvel_invalid_argument", call)
  }
  as.integer(sort(unique(parts[parts <= n])))
}

# The rows of a partition into any number of parts: the most parts one can
# have (of the least parts allowed).
most_parts <- function(n, distinct, parts) {
  if (n == 0) return(0)
  least <- if (is.null(parts)) seq_len(n) else parts
  if (!length(least)) return(0)
  if (!distinct) return(floor(n / least[[1L]]))
  as.double(max(0, which(cumsum(as.double(least)) <= n)))
}

family_arg_list <- function(family, n, k, zeros, distinct, parts, threads, layout, call) {
  list(family = family, n = n, k = k, zeros = zeros, distinct = distinct, parts = parts,
       threads = threads_arg(threads, call),
       layout = choice_arg(layout, c("columns", "rows"), "layout", call),
       replace = FALSE, freq = NULL, values = NULL, constraint = NULL)
}

# Partitions with a set of parts: the combinations of 0 (when zeros fill
# the column) and the parts whose sum is n.
partition_search <- function(args) {
  values <- c(if (args$zeros) 0L, args$parts)
  copies <- c(if (args$zeros) args$k, rep(if (args$distinct) 1 else args$k, length(args$parts)))
  list(n = length(values), k = args$k, replace = FALSE, freq = copies, values = values,
       threads = args$threads, layout = args$layout, order = "lexicographic",
       constraint = list(fun = "sum", code = 0L, limits = c(args$n, args$n),
                         open = c(FALSE, FALSE), values = FALSE,
                         item_values = as.double(values)))
}

searched <- function(args) args$family == "partitions" && !is.null(args$parts)

# What the compiled faces take for the family: kind, n, k, zeros,
# distinct, parts (NULL for partitions of every part).
family_face <- function(args) {
  list(kind = if (args$family == "compositions") 1L else 0L, n = as.integer(args$n),
       k = as.integer(args$k), zeros = args$zeros, distinct = args$distinct,
       parts = args$parts)
}

refuse_large_family <- function(args, call) {
  if ((args$k + 1) * (args$n + 1) > max_family_cells) {
    quorvel_error(
      sprintf("listing the %s of %.15g in %.15g rows needs a table of more than 2^24 cells.",
              args$family, args$n, args$k),
      "quorvel_too_large", call)
  }
}

# Steps of the recurrences that count a family, past which a count is
# refused: each step is an addition (of long doubles, or of integers as
# wide as the count), and 2^30 of them take seconds.
max_count_steps <- 2^30

# The count, as a double, or (exact) a gmp bigz.
family_count <- function(args, call, exact = FALSE) {
  if (exact) need_gmp(call)
  steps <- (args$k + 1) * (args$n + 1) * max(1, length(args$parts))
  if (steps > max_count_steps) {
    quorvel_error(
      sprintf("counting the %s of %.15g in %.15g rows takes %.3g steps, more than the 2^30 allowed.",
              args$family, args$n, args$k, steps),
      "quorvel_too_large", call)
  }
  f <- family_face(args)
  count <- .Call("R_qv_family_count", f$kind, f$n, f$k, f$zeros, f$distinct, f$parts, exact,
                 PACKAGE = "quorvel")
  if (is.null(count) || (exact && is.na(count))) {
    quorvel_error(sprintf("the %s of %.15g in %.15g rows are too many to count%s.",
                          args$family, args$n, args$k, if (exact) " exactly" else ""),
                  "quorvel_too_large", call)
  }
  if (exact) gmp::as.bigz(count) else count
}

# Columns from..to, or at `index`, of the listing.
family_columns <- function(args, count, from, to, index, from_missing, to_missing, call) {
  what <- args$family
  columns <- enumeration_columns(what, args$n, args$k, count, from, to, index, from_missing,
                                 to_missing, call)
  rows <- args$layout == "rows"
  if (args$k == 0 || columns$ncols == 0) {
    dims <- c(args$k, columns$ncols)
    return(matrix(integer(0), dims[[1L + rows]], dims[[2L - rows]]))
  }
  if (searched(args)) return(searched_columns(args, columns, call))
  refuse_large_family(args, call)
  f <- family_face(args)
  .Call("R_qv_family_list", f$kind, f$n, f$k, f$zeros, f$distinct, f$parts, columns$from,
        columns$to, columns$index, as.integer(args$threads), rows, PACKAGE = "quorvel")
}

# Partitions with a set of parts, from the constrained search: a slice,
# or each position in `index` as a slice of its own.
searched_columns <- function(args, columns, call) {
  search <- partition_search(args)
  if (is.null(columns$index)) {
    return(constrained_columns("combinations", search, columns$from, columns$to, NULL, call))
  }
  slices <- lapply(columns$index, function(p) {
    constrained_columns("combinations", search, p, p, NULL, call)
  })
  do.call(if (args$layout == "rows") rbind else cbind, slices)
}

# The columns whose positions are wanted, as a matrix, with their layout
# and rows.
ranked_columns <- function(x, layout, call) {
  layout <- choice_arg(layout, c("columns", "rows"), "layout", call)
  x <- column_matrix(x, layout == "rows", call)
  list(x = x, layout = layout, k = if (layout == "rows") ncol(x) else nrow(x))
}

# Positions of the columns of x (a checked matrix) in the listing.
family_ranks <- function(args, x, call) {
  rows <- args$layout == "rows"
  ncols <- as.double(if (rows) nrow(x) else ncol(x))
  if (args$k == 0) return(rep(if (args$n == 0) 1 else NA_real_, ncols))
  whole <- !is.na(x) & x >= 0 & x <= args$n & x == floor(x)
  codes <- x
  codes[!whole] <- -1
  storage.mode(codes) <- "integer"
  if (searched(args)) {
    search <- partition_search(args)
    codes[] <- match(codes, search$values, nomatch = 0L)
    s <- constraint_search("combinations", search, call)
    ranks <- .Call("R_qv_constrained_rank", s$values, s$copies, s$k, s$ordered, s$code,
                   s$limits, s$open, codes, ncols, rows, PACKAGE = "quorvel")
  } else {
    refuse_large_family(args, call)
    f <- family_face(args)
    ranks <- .Call("R_qv_family_rank", f$kind, f$n, f$k, f$zeros, f$distinct, f$parts, codes,
                   ncols, rows, PACKAGE = "quorvel")
  }
  stray <- which(is.na(ranks))
  if (length(stray)) {
    column <- if (rows) x[stray[[1L]], ] else x[, stray[[1L]]]
    quorvel_error(
      sprintf("%s %.15g of `x` (%s) is not one of the %s of %.15g in %.15g rows.",
              if (rows) "row" else "column", stray[[1L]],
              paste(utils::head(column, 8L), collapse = ", "), args$family, args$n, args$k),
      c("quorvel_not_in_listing", "quorvel_invalid_argument"), call)
  }
  ranks
}

# `size` columns at random positions, in the order drawn, with the
# positions as attribute "positions": distinct ones, or with `resample`
# independent ones, as sample.int(count, size, replace) draws them.
family_sample <- function(args, size, resample, call) {
  size <- count_arg(size, "size", call)
  resample <- flag_arg(resample, "resample", call)
  count <- family_count(args, call)
  listing <- sprintf("`%s(n = %.15g, k = %.15g)`", args$family, args$n, args$k)
  if (count == 0 && size > 0) {
    quorvel_error(sprintf("%s has no column to draw.", listing), "quorvel_invalid_argument",
                  call)
  }
  if (count > max_position) {
    quorvel_error(sprintf("%s has %.4g columns, more than the 2^53 that are drawn exactly.",
                          listing, count), "quorvel_too_large", call)
  }
  if (size > count && !resample) {
    quorvel_error(
      sprintf("%s has %.15g columns, fewer than `size` = %.15g: give `resample = TRUE` to draw columns more than once.",
              listing, count, size),
      "quorvel_invalid_argument", call)
  }
  refuse_too_large(listing, args$n, args$k, size, call)
  if (size == 0) { # no draw, so the stream is left alone
    rows <- args$layout == "rows"
    out <- matrix(integer(0), if (rows) 0L else args$k, if (rows) args$k else 0L)
    attr(out, "positions") <- numeric(0)
    return(out)
  }
  positions <- .Call("R_qv_sample_positions", count, size, resample, PACKAGE = "quorvel")
  out <- family_columns(args, count, 1, 0, positions, TRUE, TRUE, call)
  attr(out, "positions") <- positions
  out
}
