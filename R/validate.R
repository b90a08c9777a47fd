# Checks shared by the exported functions.  Each refuses with a classed
# quorvel_error whose call is the user's call of the exported function (its
# sys.call()), not the helper that noticed.  Call them first in the body,
# before anything forces an argument:
#
#   combinations <- function(n, k, replace = FALSE, ...) {
#     check_no_extra_args(...)
#     check_supplied()
#     ...

# Refuses a call that leaves out an argument that has no default, by name
# (class quorvel_missing_argument), instead of R's unclassed error from
# wherever the value is first needed.  `names` defaults to every formal
# argument of the calling function without a default.
check_supplied <- function(names = required_args(sys.function(-1)),
                           env = parent.frame(), call = sys.call(-1)) {
  for (name in names) {
    if (eval(substitute(missing(arg), list(arg = as.name(name))), env)) {
      quorvel_error(
        sprintf("argument `%s` is missing, with no default.", name),
        "quorvel_missing_argument", call = call
      )
    }
  }
}

required_args <- function(fn) {
  args <- formals(fn)
  no_default <- vapply(args, function(a) identical(a, quote(expr = )), logical(1))
  setdiff(names(args)[no_default], "...")
}

# Refuses whatever reached the calling function's `...` (class
# quorvel_unknown_argument).  The exported functions take `...` last for
# this alone: a misspelt or surplus argument then gets a classed error that
# names it, where R would raise an unclassed "unused argument".  Nothing in
# `...` is evaluated.
check_no_extra_args <- function(..., call = sys.call(-1), fn = sys.function(-1)) {
  if (...length() == 0L) {
    return(invisible())
  }
  exprs <- as.list(substitute(list(...)))[-1L]
  given <- vapply(exprs, short_deparse, character(1))
  if (!is.null(names(exprs))) {
    named <- names(exprs) != ""
    given[named] <- sprintf("%s = %s", names(exprs)[named], given[named])
  }
  known <- setdiff(names(formals(fn)), "...")
  quorvel_error(
    sprintf(
      "unused argument%s %s in %s(); its arguments are %s.",
      if (length(given) > 1L) "s" else "",
      paste(sprintf("`%s`", given), collapse = ", "), deparse1(call[[1L]]),
      paste(sprintf("`%s`", known), collapse = ", ")
    ),
    "quorvel_unknown_argument", call = call
  )
}

short_deparse <- function(expr, width = 30L) {
  text <- deparse1(expr)
  if (nchar(text) > width) paste0(substr(text, 1L, width - 3L), "...") else text
}

# The numbers of a matrix argument, without trusting its class: methods for
# dim(), length() or as.double() may lie, so the class is dropped before
# anything is read, the dimensions come from the plain object and the data
# must have exactly nrow * ncol elements.  A data frame is refused with a
# hint to as.matrix().  Integer and double matrices are accepted, logical
# ones too with `logical = TRUE`; the data come back as doubles, with the
# dimensions and the dimnames.  Errors carry `class`, the caller's class for
# a bad value of this argument.
matrix_arg <- function(x, name, class, logical = FALSE, call = sys.call(-1)) {
  if (inherits(x, "data.frame")) {
    quorvel_error(
      sprintf("`%s` is a data frame; pass a matrix, for instance `as.matrix(%s)`.", name, name),
      class, call = call
    )
  }
  types <- c(if (logical) "logical", "integer", "double")
  # typeof() and the checks on the plain object do not dispatch; is.numeric()
  # does, and keeps refusing what R does not count as numbers (factors, dates).
  plain <- if (typeof(x) %in% types) unclass(x)
  dims <- dim(plain)
  if (is.null(plain) || length(dims) != 2L ||
      !(isTRUE(is.numeric(x)) || (logical && isTRUE(is.logical(x))))) {
    quorvel_error(
      sprintf("`%s` must be a %s matrix.", name, if (logical) "logical or numeric" else "numeric"),
      class, call = call
    )
  }
  values <- as.double(plain)
  check_matrix_length(values, dims, name, class, call)
  list(values = values, nrow = dims[[1L]], ncol = dims[[2L]], dimnames = dimnames(plain))
}

check_matrix_length <- function(values, dims, name, class, call) {
  if (length(values) != as.double(dims[[1L]]) * dims[[2L]]) {
    quorvel_error(
      sprintf("`%s` has %.0f values, not the %d x %d its dimensions say.",
              name, as.double(length(values)), dims[[1L]], dims[[2L]]),
      class, call = call
    )
  }
}
