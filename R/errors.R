# Every error the package raises is a condition of class `quorvel_error`,
# subclassed by what went wrong, so callers can catch it without matching text.
quorvel_error <- function(message, class = character(), call = sys.call(-1)) {
  stop(structure(
    class = c(class, "quorvel_error", "error", "condition"),
    list(message = message, call = call)
  ))
}

# The error the compiled code raises itself (src/host/errors.h): memory that
# could not be had, a solver busy with another call.  Its call is the
# user's: the outermost of this package's frames around the compiled call,
# looking through base R's (tryCatch(), lapply() and the like); NULL when
# the user called the compiled code directly.
compiled_error <- function(message, class) {
  call <- user_call(sys.nframe() - 1L)
  quorvel_error(message, class, call = call)
}

user_call <- function(frame) {
  ns <- environment(user_call)
  found <- 0L
  while (frame > 0L) {
    home <- topenv(environment(sys.function(frame)))
    if (identical(home, ns)) {
      found <- frame
    } else if (!identical(home, .BaseNamespaceEnv)) {
      break
    }
    frame <- frame - 1L
  }
  if (found > 0L) sys.call(found)
}
