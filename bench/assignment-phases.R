# What each of the dense solver's initialisation phases pays: the compiled
# face of solve_assignment() on the same matrices with every set of phases
# (see src/assignment/dense.h), in one run.  Writes bench/assignment-phases.md.  Run from
# the project root with R_LIBS set to .lib:
#   Rscript bench/assignment-phases.R
# Environment: BENCH_MAX_N (4096) leaves out larger sizes; BENCH_OUT names
# the table's file.
source(file.path("bench", "common.R"))
library(quorvel)

env_or <- function(name, default) {
  value <- Sys.getenv(name)
  if (nzchar(value)) value else default
}
max_n <- as.numeric(env_or("BENCH_MAX_N", "4096"))
face <- getNativeSymbolInfo("R_qv_solve_assignment", "quorvel")
# The bits of src/assignment/dense.h.
phase_sets <- c("none" = 0L, "CR" = 1L, "CR+RT" = 3L, "ARR" = 4L, "CR+ARR" = 5L,
                "CR+RT+ARR" = 7L)
source(file.path("bench", "assignment-costs.R"))
kinds <- cost_kinds
shapes <- Filter(function(s) max(s) <= max_n,
                 list(c(400, 400), c(1000, 1000), c(2000, 2000), c(4096, 4096)))
rows <- list()
for (kind in names(kinds)) for (shape in shapes) {
  set.seed(1)
  x <- kinds[[kind]](shape[1], shape[2])
  # Rounds over the phase sets in turn, so that every set sees the same load.
  rounds <- replicate(3, sapply(phase_sets, function(p) {
    system.time(.Call(face, x, FALSE, NULL, p, NULL))[["elapsed"]]
  }))
  ms <- 1000 * apply(rounds, 1, stats::median)
  row <- data.frame(case = sprintf("%s %d x %d", kind, shape[1], shape[2]), check.names = FALSE)
  for (p in names(phase_sets)) row[[paste(p, "ms")]] <- sprintf("%.1f", ms[[p]])
  row[["fastest"]] <- names(phase_sets)[which.min(ms)]
  rows[[length(rows) + 1L]] <- row
  cat(sprintf("%-14s %4d x %-4d %s\n", kind, shape[1], shape[2],
              paste(sprintf("%s %.1f", names(phase_sets), ms), collapse = ", ")))
}
write_table(do.call(rbind, rows), env_or("BENCH_OUT", file.path("bench", "assignment-phases.md")),
  "The dense solver's initialisation phases",
  c("Median milliseconds of three rounds of the compiled face of solve_assignment()",
    "on the same matrix with each set of Jonker and Volgenant's phases before the",
    "shortest paths: CR column reduction, RT reduction transfer, ARR augmenting row",
    "reduction (two rounds, at most n displacements each). CR and RT apply to square",
    "matrices only (on others ARR is all there is). The default is CR+RT+ARR.",
    "Command: Rscript bench/assignment-phases.R"))
