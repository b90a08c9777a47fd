# Checks shared by the exported functions.  Each refuses with a classed
# quorvel_error whose call is the user's call of the exported function (its
# sys.call()), not the helper that noticed.  The first lines of a body,
# before anything forces an argument:
#
#   count_combinations <- function(n, k, replace = FALSE, ...) {
#     if (...length()) unknown_arguments(...)
#     if (missing(n)) missing_argument("n")
#     ...
#
# A call that is fine pays for the primitives alone: a look at the formals
# on every call would cost tens of microseconds, as much as the whole work
# of a small problem.

# Refuses a call that leaves out `name`, an argument without a default, by
# name (class quorvel_missing_argument), instead of R's unclassed error from
# wherever the value is first needed; `hint` may say what to give instead.
# missing() also sees an argument the user's own function passed on while it
# was missing there.
missing_argument <- function(name, hint = "", call = sys.call(-1)) {
  quorvel_error(
    sprintf("argument `%s` is missing, with no default%s.", name, hint),
    "quorvel_missing_argument", call = call
  )
}

# Refuses whatever reached the calling function's `...` (class
# quorvel_unknown_argument).  The exported functions take `...` last for
# this alone: a misspelt or surplus argument then gets a classed error that
# names it, where R would raise an unclassed "unused argument".  Nothing in
# `...` is evaluated.
unknown_arguments <- function(..., call = sys.call(-1), fn = sys.function(-1)) {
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

# A matrix argument without its class: methods for dim(), length(),
# as.double() or dimnames() may lie, so the class is dropped before anything
# is read, the dimensions come from the plain object and it must have
# exactly nrow * ncol elements.  The values are not coerced or copied (a
# plain matrix comes back as it is): the compiled code reads double,
# integer and, with `logical = TRUE`, logical storage itself.  A data frame
# is refused with a hint to as.matrix().  Errors carry `class`, the
# caller's class for a bad value of this argument.
#
# dim<- stores the dimensions as checked integers, but an object from
# readRDS() or unserialize() may hold any dim attribute: it must be two
# whole counts, and counts stored as doubles come back as integers, so
# that every caller may hand dim() on to compiled code.
matrix_arg <- function(x, name, class, logical = FALSE, call = sys.call(-1)) {
  if (is.object(x)) {
    if (inherits(x, "data.frame")) {
      quorvel_error(
        sprintf("`%s` is a data frame; pass a matrix, for instance `as.matrix(%s)`.",
                name, name),
        class, call = call
      )
    }
    x <- unclass_numbers(x, logical)
  }
  dims <- dim(x)
  if (!(is.double(x) || is.integer(x) || (logical && is.logical(x))) || length(dims) != 2L) {
    quorvel_error(
      sprintf("`%s` must be a %s matrix.", name, if (logical) "logical or numeric" else "numeric"),
      class, call = call
    )
  }
  if (!is.integer(dims) || anyNA(dims) || any(dims < 0L)) {
    x <- with_integer_dims(x, dims, name, class, call)
    dims <- dim(x)
  }
  if (length(x) != as.double(dims[[1L]]) * dims[[2L]]) {
    quorvel_error(
      sprintf("`%s` has %.0f values, not the %d x %d its dimensions say.",
              name, as.double(length(x)), dims[[1L]], dims[[2L]]),
      class, call = call
    )
  }
  dimnames_arg(attr(x, "dimnames"), dims, name, class, call)
  x
}

# Refuses dimnames that dimnames<- would never leave on an array of `dims`
# (an object from readRDS() or unserialize() may hold anything): they must
# be NULL or a list with an entry per dimension, each NULL or as many
# strings as that dimension's extent.
dimnames_arg <- function(dimnames, dims, name, class, call) {
  if (is.null(dimnames)) return(invisible())
  plain <- is.list(dimnames) && !is.object(dimnames) && length(dimnames) == length(dims) &&
    all(vapply(seq_along(dims), function(i) {
      names <- dimnames[[i]]
      is.null(names) || (is.character(names) && length(names) == dims[[i]])
    }, logical(1)))
  if (!plain) {
    quorvel_error(
      sprintf("`%s` has malformed dimnames: they must be NULL or a list of %d, each NULL or names for every %s.",
              name, length(dims), if (length(dims) == 2L) "row or column" else "index"),
      class, call = call
    )
  }
}

# x with its dimensions `dims` stored as integers (and its dimnames kept),
# when they are two whole counts up to .Machine$integer.max; else refused.
with_integer_dims <- function(x, dims, name, class, call) {
  counts <- whole_counts(dims)
  dimnames <- attr(x, "dimnames")
  if (counts) {
    attr(x, "dim") <- as.integer(dims)
    x <- tryCatch({
      attr(x, "dimnames") <- dimnames
      x
    }, error = function(e) NULL)
  }
  if (!counts || is.null(x)) {
    quorvel_error(
      sprintf(paste(
        "`%s` has malformed dimensions (%s): a matrix has two whole counts",
        "of rows and columns, with names to match."
      ), name, toString(unclass(dims))),
      class, call = call
    )
  }
  x
}

# Whether `dims` are whole counts up to .Machine$integer.max, as a dim
# attribute must hold them.
whole_counts <- function(dims) {
  !is.object(dims) && (is.double(dims) || is.integer(dims)) &&
    all(is.finite(dims) & dims >= 0 & dims <= .Machine$integer.max & dims == trunc(dims))
}

# An object without its class when it holds numbers both by its storage and
# by is.numeric() (which dispatches, and so keeps refusing factors and
# dates), or with `logical = TRUE` logical values; else NULL.  Callers do
# this for objects only and check the type of what comes back: plain vectors
# need neither the copy nor the dispatch.
unclass_numbers <- function(x, logical = FALSE) {
  if ((logical && is.logical(x)) ||
      ((is.double(x) || is.integer(x)) && isTRUE(is.numeric(x)))) {
    unclass(x)
  }
}

# A single TRUE or FALSE.
flag_arg <- function(x, name, call = sys.call(-1)) {
  if (is.object(x) && is.logical(x)) x <- unclass(x)
  if (!is.logical(x) || length(x) != 1L || is.na(x)) {
    quorvel_error(sprintf("`%s` must be a single TRUE or FALSE.", name),
                  "quorvel_invalid_argument", call = call)
  }
  x
}

# One of `choices`, as match.arg() takes it: the whole default vector is
# its first element, and a unique abbreviation will do.
choice_arg <- function(x, choices, name, call = sys.call(-1)) {
  if (identical(x, choices)) {
    return(choices[[1L]])
  }
  if (is.character(x) && length(x) == 1L && !is.na(x) && nzchar(x)) {
    hit <- pmatch(x, choices)
    if (!is.na(hit)) return(choices[[hit]])
  }
  quorvel_error(
    sprintf("`%s` must be one of %s.", name, paste(sprintf("\"%s\"", choices), collapse = ", ")),
    "quorvel_invalid_argument", call = call
  )
}

# A single whole number, not negative (or, with `least = 1`, positive), as a
# double; `hint` ends the message of a refusal.
count_arg <- function(x, name, call, least = 0, hint = "") {
  if (is.object(x)) x <- unclass_numbers(x)
  if (!(is.double(x) || is.integer(x)) || length(x) != 1L || !is.finite(x) ||
      x < least || x != floor(x)) {
    quorvel_error(
      sprintf("`%s` must be a single %s whole number%s.", name,
              if (least > 0) "positive" else "non-negative", hint),
      "quorvel_invalid_argument", call
    )
  }
  as.double(x)
}

# A number of threads: a positive whole number, capped at what the machine
# allows, so that asking for more than there are cores never oversubscribes
# it.  Under R CMD check (_R_CHECK_LIMIT_CORES_ set, as --as-cran does) that
# is two, the most CRAN lets a check use.
threads_arg <- function(x, call = sys.call(-1)) {
  min(count_arg(x, "threads", call, least = 1), allowed_threads())
}

allowed_threads <- function() {
  cores <- machine_cores()
  limit <- Sys.getenv("_R_CHECK_LIMIT_CORES_", "")
  if (nzchar(limit) && !identical(tolower(limit), "false")) cores <- min(cores, 2L)
  as.double(cores)
}

# The machine's cores, asked once per session: parallel::detectCores() runs
# a shell command on Linux, about 4 ms, more than a small listing takes.
machine_cores <- local({
  cores <- NULL
  function() {
    if (is.null(cores)) {
      found <- parallel::detectCores()
      cores <<- if (is.na(found)) 1L else found
    }
    cores
  }
})
