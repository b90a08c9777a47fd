# Every error the package raises is a condition of class `quorvel_error`,
# subclassed by what went wrong, so callers can catch it without matching text.
quorvel_error <- function(message, class = character(), call = sys.call(-1)) {
  stop(structure(
    class = c(class, "quorvel_error", "error", "condition"),
    list(message = message, call = call)
  ))
}
