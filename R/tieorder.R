tie_order <- function(x) {
  if (!is.numeric(x)) {
    quorvel_error(
      "`x` must be a numeric vector (integer or double); NA and NaN are allowed.",
      "quorvel_invalid_x"
    )
  }
  # The compiled code counts with 32-bit integers, and .C takes no long
  # vectors: refuse before anything is coerced or copied.
  n <- length(x)
  if (n > .Machine$integer.max) {
    quorvel_error(
      "`x` is too long: it may have at most .Machine$integer.max (2^31 - 1) elements.",
      "quorvel_invalid_x"
    )
  }
  # NAOK: missing values and infinities are part of the input, sorted last.
  res <- .C("R_qv_tieorder",
    x = as.double(x), index = seq_len(n), n = as.integer(n),
    NAOK = TRUE, PACKAGE = "quorvel"
  )
  res$index
}
