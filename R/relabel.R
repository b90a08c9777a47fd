# Relabelling one labeling of a set of objects (a clustering, say) to agree
# with another: the labels are paired by the assignment solver or the greedy
# table matching over their pair counts (src/pair_table.cpp).

relabel <- function(x, reference, method = c("optimal", "greedy", "many-to-one"), ...) {
  if (...length()) unknown_arguments(...)
  if (missing(x)) missing_argument("x")
  if (missing(reference)) missing_argument("reference")
  call <- sys.call()
  method <- choice_arg(method, c("optimal", "greedy", "many-to-one"), "method", call)
  from <- labeling_arg(x, "x", call)
  to <- labeling_arg(reference, "reference", call)
  if (length(from$codes) != length(to$codes)) {
    quorvel_error(
      sprintf("`x` and `reference` must label the same objects, but they have %.0f and %.0f elements.",
              as.double(length(from$codes)), as.double(length(to$codes))),
      "quorvel_invalid_labels", call)
  }
  nx <- length(from$labels)
  nr <- length(to$labels)
  pairs <- if (method == "greedy" || (nx + 1) * (nr + 1) <= dense_table_cells) {
    dense_pairing(from$codes, to$codes, nx, nr, method, call)
  } else {
    sparse_pairing(from$codes, to$codes, nx, nr, method, call)
  }
  partner <- pairs$partner

  unpaired <- which(pairs$occurs & is.na(partner))
  out <- new_labels(to, from$labels[unpaired], call)
  target <- partner
  target[unpaired] <- nr + seq_along(unpaired)
  relabelled <- .Call("R_qv_recode", from$codes, as.integer(target), PACKAGE = "quorvel")
  result <- if (to$type == "factor") {
    structure(relabelled, levels = out$labels, class = "factor")
  } else {
    out$labels[relabelled]
  }
  names(result) <- names(x)

  kept <- which(pairs$occurs)
  agree <- ifelse(is.na(partner[kept]), 0, pairs$shared[kept])
  mapping <- data.frame(from = label_values(from, kept), to = label_values(out, target[kept]),
                        agree = agree, stringsAsFactors = FALSE)
  agreement <- sum(agree)
  attr(result, "mapping") <- mapping
  attr(result, "agreement") <- agreement
  attr(result, "agreement_rate") <- if (length(from$codes)) agreement / length(from$codes) else NA_real_
  class(result) <- c("quorvel_relabelled", oldClass(result))
  result
}

# Up to this many cells (labels of x, plus one, times labels of the
# reference, plus one) the pair counts are a dense table, as they always
# were; beyond, only the pairs that occur are counted and solved sparse.
dense_table_cells <- 2^22

# The pairing of the labels from a dense table of pair counts: for each
# label of x its partner (NA: none), the objects they share, and whether
# the label labels anything (unused levels do not).
dense_pairing <- function(a, b, nx, nr, method, call) {
  counts <- .Call("R_qv_pair_table", a, b, nx, nr, PACKAGE = "quorvel")
  if (!is.matrix(counts)) refuse_labeling(c("x", "reference")[counts], call)
  occurs <- rowSums(counts)[seq_len(nx)] > 0
  tab <- counts[seq_len(nx), seq_len(nr), drop = FALSE]
  if (method == "many-to-one") {
    live <- which(tab > 0, arr.ind = TRUE)
    return(c(majority_partners(live[, 1L], live[, 2L], tab[live], nx), list(occurs = occurs)))
  }
  partner <- label_partners(tab, method)
  shared <- tab[cbind(seq_len(nx), partner)]
  partner[!is.na(shared) & shared == 0] <- NA_integer_
  list(partner = partner, shared = shared, occurs = occurs)
}

# The same from the pairs that occur, for many labels: the one-to-one
# pairing that shares the most objects, by the sparse solver (a label may
# stay unpaired at no loss, as with a pair that shares nothing).
sparse_pairing <- function(a, b, nx, nr, method, call) {
  pairs <- .Call("R_qv_pair_counts", a, b, nx, nr, PACKAGE = "quorvel")
  if (!is.list(pairs)) refuse_labeling(c("x", "reference")[pairs], call)
  occurs <- tabulate(pairs[[1L]], nx + 1L)[seq_len(nx)] > 0
  live <- pairs[[1L]] <= nx & pairs[[2L]] <= nr
  i <- pairs[[1L]][live]
  j <- pairs[[2L]][live]
  shared <- pairs[[3L]][live]
  if (method == "many-to-one") return(c(majority_partners(i, j, shared, nx), list(occurs = occurs)))
  res <- .Call("R_qv_solve_sparse", 2L, i - 1L, j - 1L, shared, c(nx, nr), TRUE, 0, FALSE, NULL,
               PACKAGE = "quorvel")
  partner <- res[[1L]]
  paid <- res[[2L]]
  partner[!is.na(partner) & paid == 0] <- NA_integer_
  list(partner = partner, shared = paid, occurs = occurs)
}

# Many-to-one: each label of x goes to the reference label it shares the
# most objects with, the first (smallest) reference label among equals;
# from the pairs (i, j) that share `shared` > 0 objects.
majority_partners <- function(i, j, shared, nx) {
  o <- order(i, -shared, j)
  first <- o[!duplicated(i[o])]
  partner <- rep(NA_integer_, nx)
  most <- rep(0, nx)
  partner[i[first]] <- as.integer(j[first])
  most[i[first]] <- shared[first]
  list(partner = partner, shared = most)
}

# For each row of the pair counts, the column it is paired with (NA: none).
# Only labels that share objects take part: an empty row or column would
# change no total but would move the greedy ratings.
label_partners <- function(tab, method) {
  partner <- rep(NA_integer_, nrow(tab))
  rows <- which(rowSums(tab) > 0)
  cols <- which(colSums(tab) > 0)
  if (length(rows) == 0L) return(partner)
  live <- tab[rows, cols, drop = FALSE]
  if (method == "optimal") {
    partner[rows] <- cols[plain_columns(solve_assignment(live, maximum = TRUE))]
  } else {
    pairs <- greedy_match(live)
    partner[rows[pairs[, "row"]]] <- cols[pairs[, "col"]]
  }
  partner
}
# The labels of x that pair with none of the reference's, each given one of
# its own after the reference's: numbers count up from one above the
# largest reference label (from 1 when there is none); text (and factor
# levels) is the x label's own, made unique against the reference's labels
# by make.unique() (".1", ".2", ... appended).  Returns the reference's
# labeling with these labels appended.
new_labels <- function(to, unpaired, call) {
  count <- length(unpaired)
  if (count == 0L) return(to)
  if (to$type %in% c("factor", "character")) {
    added <- make.unique(c(to$labels, as.character(unpaired)))[length(to$labels) + seq_len(count)]
  } else {
    top <- if (length(to$labels)) as.double(max(to$labels)) else 0
    added <- top + seq_len(count)
    if (to$type == "integer") {
      if (top + count > .Machine$integer.max) added <- NA
      added <- as.integer(added)
    }
    if (anyNA(added) || anyDuplicated(c(to$labels, added))) {
      quorvel_error(
        "`reference` leaves no room above its largest label for the labels of `x` that pair with none of its own.",
        "quorvel_invalid_labels", call)
    }
  }
  to$labels <- c(to$labels, added)
  to
}

# Labels number `which` of a labeling, in its own type.
label_values <- function(labeling, which) {
  values <- labeling$labels[which]
  if (labeling$type == "factor") factor(values, levels = labeling$labels) else values
}

# A labeling as integer codes 1..L (NA for a missing label) into its L
# labels: a factor's levels, or the sorted distinct values of an integer,
# double or character vector, read without their class.  Double labels must
# be finite (NaN counts as missing).
labeling_arg <- function(v, name, call) {
  if (inherits(v, "factor")) {
    levels <- attr(v, "levels", exact = TRUE)
    codes <- unclass(v)
    attributes(codes) <- NULL
    # The compiled pass checks that the codes lie within the levels.
    if (is.integer(codes) && is.character(levels) && !anyDuplicated(levels)) {
      return(list(codes = codes, labels = levels, type = "factor"))
    }
  } else {
    if (is.object(v) || !is.null(attributes(v))) {
      v <- unclass(v)
      attributes(v) <- NULL
    }
    if (is.integer(v) || is.double(v) || is.character(v)) {
      if (is.double(v) && any(is.infinite(v))) {
        quorvel_error(sprintf("`%s` holds infinite labels.", name), "quorvel_invalid_labels",
                      call)
      }
      return(c(distinct_codes(v), type = typeof(v)))
    }
  }
  refuse_labeling(name, call)
}

# The codes 1..L of the values of v into its sorted distinct values, as
# factor() makes them: integers and strings are numbered by one compiled
# pass in the order they are first met, then renumbered in sorted order
# (which also merges a text met in two encodings); numbers are sorted and
# renumbered in compiled code too, which polls for Ctrl-C.
distinct_codes <- function(v) {
  if (!is.character(v)) {
    coded <- .Call("R_qv_sorted_codes", v, PACKAGE = "quorvel")
    return(list(codes = coded[[1L]], labels = coded[[2L]]))
  }
  met <- .Call("R_qv_label_codes", v, PACKAGE = "quorvel")
  values <- v[met[[2L]]]
  labels <- sort(unique(values))
  list(codes = match(values, labels)[met[[1L]]], labels = labels)
}

refuse_labeling <- function(name, call) {
  quorvel_error(
    sprintf("`%s` must be a factor (with codes within its distinct levels), or an integer, double or character vector.", name),
    "quorvel_invalid_labels", call)
}

# ---- The relabelled labels as a user sees them --------------------------------
#
# Class "quorvel_relabelled" (before "factor" for a factor) only prints the
# result in a few lines; indexing gives the plain labels, and so does a
# data frame made of them.  There is no format() method, so that a data
# frame holding the labels formats them as its own, and no Ops() method,
# which would stand in the way of a factor's own when two are compared.

print.quorvel_relabelled <- function(x, width = getOption("width"), ...) {
  writeLines(relabelled_lines(x, width))
  invisible(x)
}

# The first labels (two lines' worth), the mapping of the labels of `x` to
# the reference's with the objects each pair shares, and the agreement.
relabelled_lines <- function(x, width, max_pairs = 12L) {
  labels <- plain_labels(x)
  n <- length(labels)
  first <- utils::head(labels, width + 2L)
  text <- label_text(first, if (is.factor(first)) "<NA>" else "NA")
  shown <- if (n) fill_lines(text, width, "  ", "  ", max_lines = 2L) else "  (none)"
  more <- n - if (n) attr(shown, "used") else 0L
  mapping <- attr(x, "mapping")
  pairs <- sprintf("%s => %s (%.15g)", label_text(mapping$from), label_text(mapping$to),
                   mapping$agree)
  if (length(pairs) > max_pairs) {
    pairs <- c(pairs[seq_len(max_pairs)], sprintf("... (%d more)", length(pairs) - max_pairs))
  }
  agreement <- attr(x, "agreement")
  c(sprintf("relabelled labels of %s object%s:", format(n, big.mark = ","),
            if (n == 1L) "" else "s"),
    as.vector(shown),
    if (more > 0) sprintf("  ... and %s more", format(more, big.mark = ",")),
    if (length(pairs)) as.vector(wrap_pairs(pairs, width, "mapping (objects agreeing): ", "  "))
    else "mapping: none",
    sprintf("agreement: %.15g of %s objects%s", agreement, format(n, big.mark = ","),
            if (n) sprintf(" (%s%%)", format(100 * agreement / n, digits = 3)) else ""))
}

# Labels as text, each as short as it goes, missing ones as `na`.
label_text <- function(v, na = "NA") {
  if (is.factor(v)) v <- as.character(v)
  text <- if (is.character(v)) v else format(unclass(v), digits = 7, trim = TRUE)
  text[is.na(v)] <- na
  text
}

# The labels without the class and the attributes relabel() adds.
plain_labels <- function(x) {
  attr(x, "mapping") <- NULL
  attr(x, "agreement") <- NULL
  attr(x, "agreement_rate") <- NULL
  oldClass(x) <- setdiff(oldClass(x), "quorvel_relabelled")
  x
}

`[.quorvel_relabelled` <- function(x, ...) plain_labels(x)[...]

as.data.frame.quorvel_relabelled <- function(x, ..., nm = deparse1(substitute(x))) {
  as.data.frame(plain_labels(x), ..., nm = nm)
}
