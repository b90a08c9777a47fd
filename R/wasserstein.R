# wasserstein_distance(): the p-Wasserstein distance between two weighted
# samples, on the line by sorting, between point sets through the
# transport solver (or the assignment solver, when both are the same size
# with equal weights).

wasserstein_distance <- function(x, y, p = 1, x_weights = NULL, y_weights = NULL, ...) {
  if (...length()) unknown_arguments(...)
  if (missing(x)) missing_argument("x")
  if (missing(y)) missing_argument("y")
  call <- sys.call()
  p <- order_arg(p, call)
  x <- points_arg(x, "x", call)
  y <- points_arg(y, "y", call)
  if (is.matrix(x) != is.matrix(y) || (is.matrix(x) && ncol(x) != ncol(y))) {
    quorvel_error("`x` and `y` must both be numeric vectors (samples on the line) or matrices with the same number of columns (points, one per row).",
                  "quorvel_invalid_argument", call = call)
  }
  n <- NROW(x)
  m <- NROW(y)
  x_weights <- weights_arg(x_weights, n, "x_weights", call)
  y_weights <- weights_arg(y_weights, m, "y_weights", call)
  if (!is.matrix(x)) {
    d <- .Call("R_qv_wasserstein_line", x, y, x_weights, y_weights, p, PACKAGE = "quorvel")
    if (is.null(d)) refuse_points(if (all(is.finite(x))) "y" else "x", call)
    if (is.integer(d)) {
      quorvel_error("not enough memory to sort `x` and `y`.", "quorvel_out_of_memory", call = call)
    }
    return(d)
  }
  cost <- point_distances(x, y)^p
  if (is.null(x_weights) && is.null(y_weights) && n == m) {
    return(mean(attr(solve_assignment(cost), "pair_cost"))^(1 / p))
  }
  x_weights <- x_weights %||% rep(1, n)
  y_weights <- y_weights %||% rep(1, m)
  whole <- all(x_weights == round(x_weights)) && all(y_weights == round(y_weights)) &&
    sum(x_weights) == sum(y_weights)
  if (!whole) {
    x_weights <- x_weights / sum(x_weights)
    y_weights <- y_weights / sum(y_weights)
  }
  plan <- solve_transport(cost, x_weights, y_weights)
  (attr(plan, "total") / sum(x_weights))^(1 / p)
}

# The order p of the distance: a single number, at least 1.
order_arg <- function(p, call) {
  if (is.object(p)) p <- unclass_numbers(p)
  if (!(is.double(p) || is.integer(p)) || length(p) != 1L || !is.finite(p) || p < 1) {
    quorvel_error("`p` must be a single finite number, at least 1.", "quorvel_invalid_argument",
                  call = call)
  }
  as.double(p)
}

# A sample on the line (a numeric vector) or points (a numeric matrix, one
# per row), not empty, as doubles; finite, which the compiled code checks
# of a sample on the line.
points_arg <- function(x, name, call) {
  if (is.data.frame(x)) x <- as.matrix(x)
  if (is.object(x)) x <- unclass_numbers(x)
  if (!(is.double(x) || is.integer(x)) || !length(x) ||
      (!is.null(dim(x)) && length(dim(x)) != 2L) || (is.matrix(x) && !all(is.finite(x)))) {
    refuse_points(name, call)
  }
  if (is.matrix(x)) {
    storage.mode(x) <- "double"
    return(x)
  }
  as.double(x)
}

refuse_points <- function(name, call) {
  quorvel_error(sprintf("`%s` must be a numeric vector or matrix of finite values, not empty.",
                        name), "quorvel_invalid_argument", call = call)
}

# NULL for equal weights, or one finite, non-negative weight per point with
# a positive total.
weights_arg <- function(w, n, name, call) {
  if (is.null(w)) return(NULL)
  if (is.object(w)) w <- unclass_numbers(w)
  if (!(is.double(w) || is.integer(w)) || length(w) != n || !all(is.finite(w)) ||
      any(w < 0) || sum(w) <= 0) {
    quorvel_error(sprintf("`%s` must be NULL or %d finite, non-negative weights with a positive total.",
                          name, n), "quorvel_invalid_mass", call = call)
  }
  as.double(w)
}

# The Euclidean distances between the rows of x and those of y, summed
# coordinate by coordinate (no cancellation, unlike the expansion through
# inner products).
point_distances <- function(x, y) {
  squares <- 0
  for (k in seq_len(ncol(x))) squares <- squares + outer(x[, k], y[, k], "-")^2
  sqrt(squares)
}
