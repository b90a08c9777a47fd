# combinations() and permutations() against utils::combn, the compiled peer
# arrangements (installed into bench/.lib, never a test dependency) and a
# bare .C call that only fills an output of the same size: the floor of the
# .C interface.  Reads the kernel timings that bench/enumeration.sh wrote
# and writes both tables to bench/enumeration.md.
# Run from the project root: bash bench/enumeration.sh
args <- commandArgs(trailingOnly = TRUE)
kernels_csv <- if (length(args)) args[[1]] else NA_character_

source(file.path("bench", "common.R"))
library(quorvel)

# A peer that cannot be installed here leaves its columns empty.
have_peer <- function(pkg) {
  if (!requireNamespace(pkg, quietly = TRUE)) {
    try(utils::install.packages(pkg, lib = bench_lib, quiet = TRUE))
  }
  requireNamespace(pkg, quietly = TRUE)
}
peer <- have_peer("arrangements")

# The floor: a .C routine that writes every element once and nothing more,
# built in a temporary directory of its own.
fill_dir <- tempfile("quorvel-fill-")
dir.create(fill_dir)
writeLines(c(
  "void bench_fill(int *out, int *len) {",
  "    int n = *len;",
  "    for (int i = 0; i < n; i++) out[i] = i;",
  "}"
), file.path(fill_dir, "bench_fill.c"))
status <- system2(file.path(R.home("bin"), "R"),
                  c("CMD", "SHLIB", "-o", shQuote(file.path(fill_dir, "bench_fill.so")),
                    shQuote(file.path(fill_dir, "bench_fill.c"))),
                  stdout = FALSE, stderr = FALSE)
stopifnot(status == 0)
dyn.load(file.path(fill_dir, "bench_fill.so"))
bare_fill <- function(len) {
  .C("bench_fill", out = integer(len), len = len, PACKAGE = "bench_fill")$out
}

cases <- list(
  list(name = "combinations(24, 6)", n = 24, k = 6, replace = FALSE, combn = TRUE),
  list(name = "combinations(40, 6)", n = 40, k = 6, replace = FALSE, combn = FALSE),
  list(name = "combinations(20, 6, replace)", n = 20, k = 6, replace = TRUE, combn = FALSE),
  list(name = "combinations(30, 6, replace)", n = 30, k = 6, replace = TRUE, combn = FALSE),
  list(name = "permutations(10, 7)", n = 10, k = 7, replace = FALSE, combn = FALSE),
  list(name = "permutations(10)", n = 10, k = 10, replace = FALSE, combn = FALSE),
  list(name = "permutations(8, 7, replace)", n = 8, k = 7, replace = TRUE, combn = FALSE)
)

ms <- function(t) if (is.na(t)) "-" else sprintf("%.2f", 1000 * t)
ratio <- function(a, b) if (is.na(a) || is.na(b)) "-" else sprintf("%.2f", a / b)

r_rows <- do.call(rbind, lapply(cases, function(case) {
  is_comb <- startsWith(case$name, "combinations")
  ours <- if (is_comb) {
    function() combinations(case$n, case$k, case$replace)
  } else {
    function() permutations(case$n, case$k, case$replace)
  }
  result <- ours()
  cells <- length(result)
  t_ours <- time_per_call(ours)
  t_floor <- time_per_call(function() bare_fill(cells))
  t_combn <- NA_real_
  if (case$combn) {
    stopifnot(identical(dim(utils::combn(case$n, case$k)), dim(result)))
    t_combn <- time_per_call(function() utils::combn(case$n, case$k))
  }
  t_peer <- NA_real_
  if (peer) {
    theirs <- if (is_comb) {
      function() arrangements::combinations(case$n, case$k, replace = case$replace,
                                            layout = "column")
    } else {
      function() arrangements::permutations(case$n, case$k, replace = case$replace,
                                            layout = "column")
    }
    stopifnot(identical(dim(theirs()), dim(result)))
    t_peer <- time_per_call(theirs)
  }
  data.frame(
    case = case$name,
    elements = format(cells, big.mark = ","),
    `quorvel ms` = ms(t_ours),
    `bare .C fill ms` = ms(t_floor),
    `quorvel / bare .C` = ratio(t_ours, t_floor),
    `combn ms` = ms(t_combn),
    `combn / quorvel` = ratio(t_combn, t_ours),
    `arrangements ms` = ms(t_peer),
    `arrangements / quorvel` = ratio(t_peer, t_ours),
    check.names = FALSE
  )
}))

# Google Benchmark's CSV: one median line per kernel and per fill.
kernel_rows <- NULL
if (!is.na(kernels_csv) && file.exists(kernels_csv)) {
  lines <- readLines(kernels_csv)
  csv <- utils::read.csv(text = lines[which(startsWith(lines, "name,"))[1]:length(lines)])
  csv <- csv[endsWith(csv$name, "_median"), ]
  csv$name <- sub("_median$", "", csv$name)
  time_of <- function(prefix, case) csv$real_time[csv$name == paste0(prefix, "/", case)]
  kernel_rows <- do.call(rbind, lapply(cases, function(case) {
    t_kernel <- time_of("kernel", case$name)
    t_fill <- time_of("fill", case$name)
    data.frame(
      case = case$name,
      `kernel ms` = sprintf("%.3f", t_kernel / 1000),
      `std::fill ms` = sprintf("%.3f", t_fill / 1000),
      `kernel / std::fill` = sprintf("%.2f", t_kernel / t_fill),
      check.names = FALSE
    )
  }))
}

md_table <- function(rows) {
  c(paste0("| ", paste(names(rows), collapse = " | "), " |"),
    paste0("|", paste(rep("---", ncol(rows)), collapse = "|"), "|"),
    apply(rows, 1, function(r) paste0("| ", paste(r, collapse = " | "), " |")))
}

lines <- c(
  "# Enumeration: combinations() and permutations()",
  "",
  sprintf("Measured %s on %s, R %s, %d cores; median of repeated runs.",
          format(Sys.Date()), Sys.info()[["machine"]], getRversion(),
          parallel::detectCores()),
  "",
  "## R functions",
  "",
  paste("`bare .C` is a call that only writes every element of an integer vector",
        "of the same size once: the floor of the `.C` interface. quorvel's time",
        "includes argument checks, the exact count, that `.C` call and the shift",
        "to 1-based items. `combn` (base R, lexicographic order) only lists",
        "combinations without replacement. A ratio `x / quorvel` above 1:",
        "quorvel is faster."),
  "",
  md_table(r_rows),
  ""
)
if (!is.null(kernel_rows)) {
  lines <- c(lines,
    "## C++ kernels",
    "",
    paste("Google Benchmark, the kernel writing into a preallocated buffer against",
          "`std::fill` of a buffer of the same size, both built with -O3",
          "(CMake Release), host calls served by plain calloc/free."),
    "",
    md_table(kernel_rows),
    ""
  )
}
writeLines(lines, file.path("bench", "enumeration.md"))
cat(lines, sep = "\n")
