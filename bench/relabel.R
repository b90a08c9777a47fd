# Times relabel(x, reference) on 10^6 objects with 50 labels in x and 60 in
# the reference against the recipe people use today: table(), then
# clue::solve_LSAP(maximum = TRUE), then remapping x by hand, for labels
# stored as integers, factors and text.  Writes bench/relabel.md.  Run from
# the project root: bash bench/run
source(file.path("bench", "common.R"))
library(quorvel)
use_peer("clue")

# The recipe, giving x in the reference's labels as relabel() does.
recipe <- list(
  integer = function(x, reference) {
    tab <- table(x, reference)
    p <- clue::solve_LSAP(tab, maximum = TRUE)
    as.integer(colnames(tab))[p][match(x, as.integer(rownames(tab)))]
  },
  factor = function(x, reference) {
    tab <- table(x, reference)
    p <- clue::solve_LSAP(tab, maximum = TRUE)
    factor(colnames(tab)[p], levels = levels(reference))[as.integer(x)]
  },
  character = function(x, reference) {
    tab <- table(x, reference)
    p <- clue::solve_LSAP(tab, maximum = TRUE)
    colnames(tab)[p][match(x, rownames(tab))]
  }
)

strip <- function(x) {
  attributes(x)[c("mapping", "agreement", "agreement_rate")] <- NULL
  x
}

objects <- 1e6
set.seed(1)
# Labels that agree for most objects, as two clusterings of the same data
# do: x is the reference's label mapped through a shuffle, with noise.
truth <- sample.int(60, objects, replace = TRUE)
x_codes <- c(sample.int(50), sample.int(50, 10))[truth]
noisy <- runif(objects) < 0.3
x_codes[noisy] <- sample.int(50, sum(noisy), replace = TRUE)
inputs <- list(
  integer = list(x = x_codes, reference = truth),
  factor = list(x = factor(x_codes), reference = factor(truth)),
  character = list(x = sprintf("c%02d", x_codes), reference = sprintf("k%02d", truth))
)

rows <- do.call(rbind, lapply(names(inputs), function(type) {
  x <- inputs[[type]]$x
  reference <- inputs[[type]]$reference
  # The recipe leaves x's extra labels unpaired only when x has more; here
  # every label of x is paired, so both must give the same labels.
  if (!identical(strip(relabel(x, reference)), recipe[[type]](x, reference))) {
    stop("relabel() and the recipe disagree on ", type, " labels")
  }
  t_relabel <- time_per_call(function() relabel(x, reference), budget = 1)
  t_greedy <- time_per_call(function() relabel(x, reference, method = "greedy"), budget = 1)
  t_recipe <- time_per_call(function() recipe[[type]](x, reference), budget = 1)
  t_table <- time_per_call(function() table(x, reference), budget = 1)
  data.frame(
    labels = type,
    `relabel ms` = sprintf("%.3g", t_relabel * 1e3),
    `greedy ms` = sprintf("%.3g", t_greedy * 1e3),
    `recipe ms` = sprintf("%.3g", t_recipe * 1e3),
    `table() alone ms` = sprintf("%.3g", t_table * 1e3),
    `relabel / recipe` = sprintf("%.2f", t_relabel / t_recipe),
    check.names = FALSE
  )
}))

write_table(rows, file.path("bench", "relabel.md"),
  "Relabelling: relabel() against table() + clue::solve_LSAP() + remapping",
  c(sprintf("Median time per call on %.0e objects, 50 labels in x and 60 in the reference, 30%% of x's labels noise; ratios are relabel's time over the recipe's.", objects),
    "recipe: bench/relabel.R, `table(x, reference)`, `clue::solve_LSAP(tab, maximum = TRUE)` and x remapped through the table's names; both give the same labels, checked in the run.",
    "greedy: relabel(method = \"greedy\"), which pairs the labels with greedy_match().",
    "Goal: relabel() at most 1.0 of the recipe's time.",
    load_note()))
