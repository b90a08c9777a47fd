tie_order <- function(x, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(x)) missing_argument("x")
  # Logical vectors sort as 0 and 1, as in order(); classed vectors that are
  # not numeric (factors, dates) are refused.  Type and length come from the
  # unclassed data, which no method can misreport.
  values <- if (is.object(x)) unclass_numbers(x, logical = TRUE) else x
  if (!(is.double(values) || is.integer(values) || is.logical(values))) {
    quorvel_error(
      "`x` must be a numeric or logical vector; NA and NaN are allowed.",
      "quorvel_invalid_x"
    )
  }
  # The compiled code counts with 32-bit integers, and .C takes no long
  # vectors: refuse before the values are coerced and copied.
  n <- length(values)
  if (n > .Machine$integer.max) {
    quorvel_error(
      "`x` is too long: it may have at most .Machine$integer.max (2^31 - 1) elements.",
      "quorvel_invalid_x"
    )
  }
  # NAOK: missing values and infinities are part of the input, sorted last.
  res <- .C("R_qv_tieorder",
    x = as.double(values), index = seq_len(n), n = as.integer(n),
    NAOK = TRUE, PACKAGE = "quorvel"
  )
  res$index
}
