# An optional second revision to time beside the installed package: set
# QUORVEL_BASELINE to a quorvel.so built from it (main, for instance).  It is
# loaded under a DLL name of its own, quorvel_baseline, so that its entry
# points can be called with PACKAGE = "quorvel_baseline".  Returns whether
# there is one.
load_baseline <- function() {
  so <- Sys.getenv("QUORVEL_BASELINE")
  if (!nzchar(so)) {
    return(FALSE)
  }
  copy <- file.path(tempdir(), paste0("quorvel_baseline", .Platform$dynlib.ext))
  file.copy(so, copy, overwrite = TRUE)
  dyn.load(copy)
  TRUE
}
