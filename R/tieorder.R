# Tie-randomised ordering: tie_order() and the reading of its tolerance.

tie_order <- function(x, tolerance = NULL, decreasing = FALSE, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(x)) missing_argument("x")
  # Logical vectors sort as 0 and 1, as in order(); dates, date-times and
  # durations by their numbers; other classed vectors that are not numeric
  # (factors, POSIXlt) are refused.  Type and length come from the unclassed
  # data, which no method can misreport.
  values <- if (is.object(x)) {
    if (inherits(x, time_classes)) unclass(x) else unclass_numbers(x, logical = TRUE)
  } else {
    x
  }
  if (!(is.double(values) || is.integer(values) || is.logical(values))) {
    quorvel_error(
      "`x` must be a numeric, logical, Date, POSIXct or difftime vector; NA and NaN are allowed.",
      "quorvel_invalid_x"
    )
  }
  # The compiled code counts with 32-bit integers: refuse before anything
  # is read or copied.
  n <- length(values)
  if (n > .Machine$integer.max) {
    quorvel_error(
      "`x` is too long: it may have at most .Machine$integer.max (2^31 - 1) elements.",
      "quorvel_invalid_x"
    )
  }
  tolerance <- tolerance_arg(tolerance, x)
  # Descending is the ascending order of the negated values, with the
  # tolerance read from the values as given: both directions tie the same
  # neighbours, so that no one need negate x (whose minimum would then
  # turn the default rule off).
  decreasing <- flag_arg(decreasing, "decreasing")
  order <- .Call("R_qv_tie_order", values, tolerance, decreasing, PACKAGE = "quorvel")
  if (length(order) == 1L && order < 0L) {
    quorvel_error(
      sprintf("not enough memory to order `x`: its %.0f values need about %.0f MB of scratch.",
              as.double(n), 12 * n / 2^20),
      "quorvel_out_of_memory"
    )
  }
  order
}

time_classes <- c("Date", "POSIXct", "difftime")

# NULL for the default rule, relative to the smallest value, or an absolute
# tolerance as a double >= 0 in the units of x's numbers.  Points in time
# have no natural zero for a relative rule: by default only their exact
# ties count.
tolerance_arg <- function(tolerance, x, call = sys.call(-1)) {
  if (is.null(tolerance)) {
    return(if (inherits(x, c("Date", "POSIXct"))) 0 else NULL)
  }
  if (inherits(tolerance, "difftime")) {
    tolerance <- difftime_as_units_of(tolerance, x, call)
  } else if (is.object(tolerance)) {
    tolerance <- unclass_numbers(tolerance)
  }
  if (!(is.double(tolerance) || is.integer(tolerance)) || length(tolerance) != 1L ||
      is.na(tolerance) || tolerance < 0) {
    quorvel_error(
      "`tolerance` must be NULL (the default rule) or a single number >= 0.",
      "quorvel_invalid_tolerance", call = call
    )
  }
  as.double(tolerance)
}

# A difftime tolerance in the units of x's numbers: days for a Date, seconds
# for a POSIXct, the difftime's own units.
difftime_as_units_of <- function(tolerance, x, call) {
  units <- if (inherits(x, "Date")) {
    "days"
  } else if (inherits(x, "POSIXct")) {
    "secs"
  } else if (inherits(x, "difftime")) {
    attr(x, "units", exact = TRUE)
  }
  if (!(is.character(units) && length(units) == 1L &&
        units %in% c("secs", "mins", "hours", "days", "weeks"))) {
    quorvel_error(
      "a difftime `tolerance` needs `x` to be a Date, POSIXct or difftime vector.",
      "quorvel_invalid_tolerance", call = call
    )
  }
  as.double(tolerance, units = units)
}
