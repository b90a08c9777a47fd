# Times greedy_match(tab) on m x m Poisson tables against the plain rating
# loop of bench/matching_plain.cpp, the same passes and ratings written as
# plainly as they go, reached through .C like the package.  Writes
# bench/matching.md.  Run from the project root: bash bench/run
#
# With QUORVEL_BASELINE set (see bench/baseline.R), the R_qv_matchindex of
# that revision is timed too, through .C alone.
source(file.path("bench", "common.R"))
source(file.path("bench", "baseline.R"))
library(quorvel)

build <- file.path("build", "bench-matching")
dir.create(build, showWarnings = FALSE, recursive = TRUE)
file.copy(file.path("bench", "matching_plain.cpp"), build, overwrite = TRUE)
plain_so <- file.path(build, paste0("matching_plain", .Platform$dynlib.ext))
status <- system2(file.path(R.home("bin"), "R"),
  c("CMD", "SHLIB", "-o", plain_so, file.path(build, "matching_plain.cpp")),
  stdout = FALSE)
if (status != 0) stop("could not build ", plain_so)
dyn.load(plain_so)

baseline <- load_baseline()

# Both reached like greedy_match() reaches its kernel: the counts as an
# integer vector, index vectors of zeros-based positions.
call_kernel <- function(name, tab, package) {
  nr <- nrow(tab)
  nc <- ncol(tab)
  .C(name, tab = as.integer(tab), nr = nr, nc = nc,
     row_index = seq_len(nr) - 1L, col_index = seq_len(nc) - 1L, PACKAGE = package)
}

sizes <- c(10L, 20L, 50L, 100L, 200L, 500L, 1000L)
ms <- function(t) sprintf("%.3g", t * 1e3)
set.seed(1)
rows <- do.call(rbind, lapply(sizes, function(m) {
  tab <- matrix(rpois(m * m, 3), m, m)
  t_greedy <- time_per_call(function() greedy_match(tab))
  t_plain <- time_per_call(function() call_kernel("plain_rating_loop", tab, "matching_plain"))
  cells <- sum(as.double(seq_len(m - 1L) + 1L)^2) # p x q over the passes
  row <- data.frame(
    m = m,
    `greedy_match ms` = ms(t_greedy),
    `plain loop ms` = ms(t_plain),
    `/ plain loop` = sprintf("%.2f", t_greedy / t_plain),
    `greedy_match ns per cell` = sprintf("%.2f", t_greedy / cells * 1e9),
    check.names = FALSE
  )
  if (baseline) {
    t_base <- time_per_call(function() call_kernel("R_qv_matchindex", tab, "quorvel_baseline"))
    row[["baseline kernel ms"]] <- ms(t_base)
    row[["/ baseline"]] <- sprintf("%.2f", t_greedy / t_base)
  }
  row
}))

write_table(rows, file.path("bench", "matching.md"),
  "Table matching: greedy_match() against the plain rating loop",
  c("Median time per call on m x m tables of Poisson(3) counts; ratios are greedy_match's time over the other's.",
    "plain loop: bench/matching_plain.cpp, a row-major copy of the table whose passes sum rows and columns afresh and keep the best rating, without near-tie bands or draws.",
    "ns per cell: time over the cells the passes rate, the sum of (m - k)^2 for k = 0 .. m - 2.",
    if (baseline) "baseline kernel: R_qv_matchindex of the revision in QUORVEL_BASELINE through .C alone, without greedy_match's R code."))
