# A fresh R process with this package's library: code that might crash R, or
# that is to be interrupted, runs there so that the test run survives it.
child_script <- function(code) {
  script <- tempfile("child-", fileext = ".R")
  writeLines(c("library(quorvel)", code), script)
  script
}

# The child's libraries: this process's, or with `libs` those alone (the
# site and user libraries pointed nowhere).
child_env <- function(libs = NULL) {
  if (is.null(libs)) {
    return(sprintf("R_LIBS=%s", paste(.libPaths(), collapse = .Platform$path.sep)))
  }
  c(sprintf("R_LIBS=%s", paste(libs, collapse = .Platform$path.sep)),
    "R_LIBS_SITE=/nonexistent", "R_LIBS_USER=/nonexistent")
}

rscript <- function() file.path(R.home("bin"), "Rscript")

# Runs `code` (lines of R) and returns its exit status and everything it
# printed.  A crash shows as a non-zero status, never as a dead test run.
run_in_child <- function(code, timeout = 120, libs = NULL) {
  out <- suppressWarnings(system2(rscript(), c("--vanilla", child_script(code)),
    stdout = TRUE, stderr = TRUE, env = child_env(libs), timeout = timeout
  ))
  list(status = if (is.null(attr(out, "status"))) 0L else attr(out, "status"),
       output = out)
}

# Runs `setup`, then `call`, a call that takes far longer than `after`
# seconds, and sends the child SIGINT `after` seconds into it.  Returns the
# seconds from the signal to the child's interrupt handler (NA when the call
# was never interrupted), what the child evaluated after it (NA when it
# never got there), its output and its exit status.
interrupt_child <- function(setup, call, after = 0.5, timeout = 120) {
  ready <- tempfile("ready-")
  done <- tempfile("done-")
  log <- tempfile("log-")
  status <- tempfile("status-")
  code <- c(
    setup,
    sprintf("writeLines(as.character(Sys.getpid()), %s)", deparse(ready)),
    "caught <- NA_real_",
    sprintf("tryCatch(%s, interrupt = function(e) caught <<- as.numeric(Sys.time()))", call),
    # The process must still work after the interrupt.
    sprintf("writeLines(format(c(caught, sum(seq_len(10))), digits = 17), %s)", deparse(done))
  )
  # The shell records the exit status once the child has ended.
  child <- sprintf("%s --vanilla %s > %s 2>&1; echo $? > %s", shQuote(rscript()),
                   shQuote(child_script(code)), shQuote(log), shQuote(status))
  system2("sh", c("-c", shQuote(child)), env = child_env(), wait = FALSE)
  wait_for_file(ready, timeout)
  Sys.sleep(after)
  sent <- as.numeric(Sys.time())
  tools::pskill(as.integer(readLines(ready)), tools::SIGINT)
  wait_for_file(status, timeout)
  values <- if (file.exists(done)) as.numeric(readLines(done)) else c(NA, NA)
  list(latency = values[1] - sent, after = values[2], output = readLines(log),
       status = as.integer(readLines(status)))
}

wait_for_file <- function(path, timeout) {
  deadline <- Sys.time() + timeout
  while (!file.exists(path) || length(readLines(path, warn = FALSE)) == 0L) {
    if (Sys.time() > deadline) stop("the child R process did not get to ", path)
    Sys.sleep(0.02)
  }
}

# Runs `code` as run_in_child() does, under a limit of `kb` kilobytes of
# virtual memory (ulimit -v): what needs more fails there.
run_in_child_limited <- function(code, kb, timeout = 120) {
  command <- sprintf("ulimit -v %d && exec %s --vanilla %s", as.integer(kb),
                     shQuote(rscript()), shQuote(child_script(code)))
  out <- suppressWarnings(system2("bash", c("-c", shQuote(command)),
    stdout = TRUE, stderr = TRUE, env = child_env(), timeout = timeout
  ))
  list(status = if (is.null(attr(out, "status"))) 0L else attr(out, "status"),
       output = out)
}

# Runs `setup`, then `call`, which must fail for want of memory, in a child
# under `kb` kilobytes of virtual memory.  Returns the class of the error it
# raised and the kilobytes the process still holds once everything but the
# measure is removed, beyond what it held before the call.
short_of_memory <- function(setup, call, kb) {
  res <- run_in_child_limited(c(
    'vm <- function() as.numeric(gsub("[^0-9]", "", grep("^VmSize", readLines("/proc/self/status"), value = TRUE)))',
    setup,
    "invisible(gc()); before <- vm()",
    sprintf("res <- tryCatch(%s, error = function(e) e)", call),
    "cat('class:', class(res)[1], '\\n')",
    "rm(list = setdiff(ls(), c('vm', 'before'))); invisible(gc())",
    "cat('kept:', vm() - before, '\\n')"
  ), kb)
  out <- paste(res$output, collapse = "\n")
  list(class = regmatches(out, regexec("class: ([^ \n]+)", out))[[1]][2],
       kept = as.numeric(regmatches(out, regexec("kept: (-?[0-9.e+]+)", out))[[1]][2]),
       output = out)
}
