\name{relabel}
\alias{relabel}
\alias{quorvel_relabelled}
\alias{print.quorvel_relabelled}
\alias{as.data.frame.quorvel_relabelled}
\alias{[.quorvel_relabelled}
\title{Relabel One Labeling to Agree with Another}
\description{
  Renames the labels of \code{x} (a clustering, say) after those of
  \code{reference} (the known classes, or another clustering of the same
  objects), pairing each label of \code{x} with at most one label of the
  reference so that as many objects as possible carry the same label in
  both.
}
\usage{
relabel(x, reference, method = c("optimal", "greedy", "many-to-one"), ...)
}
\arguments{
  \item{x, reference}{two labelings of the same objects, of equal length:
    factors, or integer, double or character vectors. \code{NA} is a
    missing label.}
  \item{method}{\code{"optimal"} pairs the labels for the largest number of
    objects that agree; \code{"greedy"} pairs them one at a time with
    \code{\link{greedy_match}}; \code{"many-to-one"} sends each label of
    \code{x} to the reference label it shares the most objects with, so
    that several may take the same one.}
  \item{\dots}{not used: any other argument is an error of class
    \code{quorvel_unknown_argument}.}
}
\details{
  The labels of a factor are its levels that label at least one object (an
  unused level is no label); those of a vector its distinct values, sorted
  as \code{\link{factor}()} sorts them. Other classed vectors (dates, for
  instance) are read by their values. The number of objects behind each pair
  of labels is counted in one compiled pass, as
  \code{table(x, reference)} would count it.

  With \code{method = "optimal"} the labels are paired by
  \code{\link{solve_assignment}(counts, maximum = TRUE)}, so that the number
  of objects whose labels agree is the largest possible; either side may
  have more labels than the other. With \code{method = "greedy"} they are
  paired by \code{\link{greedy_match}()}, which takes the pair with the
  largest chi-square contribution first; it may agree less, and its
  near-ties are settled by draws from R's random stream, so that
  \code{\link{set.seed}()} reproduces it (the optimal method never draws).
  Either way a pair of labels that no object shares is no pairing.

  With \code{method = "many-to-one"} each label of \code{x} takes the
  reference label it shares the most objects with, the first of the
  reference's sorted labels (levels, for a factor) among equals, as
  \code{mclust::mapClass()} maps classes; several labels of \code{x} may
  thus take one reference label (four clusters of three species: the
  fourth takes its majority species), and the agreement is the sum of each
  label's majority.

  \strong{Many labels.} While the table of all pairs of labels is small
  (up to about four million cells) it is counted whole, as above. Beyond,
  only the pairs that some object carries are counted, and the optimal
  pairing is found by the sparse solver over them, so that time and memory
  follow the objects and those pairs: \eqn{10^6}{10^6} objects with
  \eqn{10^5}{10^5} labels on each side take a fraction of a second. The
  pairing is then an optimal one too, but among equally good pairings it
  may choose another. The greedy method always counts the whole table.
  Every pass over the objects (coding the labels, counting, sorting
  numeric labels) stops on Ctrl-C within a fraction of a second.

  \strong{Labels left over.} A label of \code{x} paired with none of the
  reference's (because \code{x} has more labels, or none of its objects
  share a label with one left free) keeps a label of its own, which is no
  label of the reference: for a numeric reference the numbers one above the
  largest reference label (above 0 when it has none), counting up in the
  order of the labels of \code{x}; for a character or factor reference the
  label of \code{x} as text, made unique against the reference's labels by
  \code{\link{make.unique}()} (which appends \code{".1"}, \code{".2"}, ...).
  An \code{NA} label of \code{x} stays \code{NA}.
}
\value{
  \code{x} relabelled, of the reference's type, with the names of \code{x}:
  for a factor reference a factor whose levels are the reference's (all of
  them) followed by the new labels, else an integer, double or character
  vector. Its attributes:
  \describe{
    \item{\code{mapping}}{a data frame with one line per label of \code{x}:
      \code{from}, that label; \code{to}, its new label; \code{agree}, how
      many of its objects now carry the reference's label (0 for a label
      left over).}
    \item{\code{agreement}}{the number of objects whose new label is the
      reference's; a missing label never agrees.}
    \item{\code{agreement_rate}}{that number over the number of objects
      (\code{NA} when there are none).}
  }
  Its class is \code{"quorvel_relabelled"}, before \code{"factor"} for a
  factor, so that it prints in a few lines: the first labels, the mapping
  and the agreement. Indexing it (\code{x[i]}) or putting it in a data
  frame (\code{as.data.frame()}, \code{data.frame()}) gives the plain
  labels; \code{as.vector()} drops everything but the labels.
}
\section{Errors}{
  Labelings of another type, of different lengths, with infinite numbers
  as labels, or factors whose levels repeat raise a condition of class
  \code{"quorvel_invalid_labels"}, and an invalid \code{method} one of class
  \code{"quorvel_invalid_argument"}; every condition also has class
  \code{"quorvel_error"}, and its call is the call as it was written.
}
\seealso{\code{\link{solve_assignment}}, \code{\link{greedy_match}}}
\examples{
# Clusters of the iris flowers, named after the species they hold most of
set.seed(3)
clusters <- kmeans(iris[, 1:4], centers = 3, nstart = 10)$cluster
species <- relabel(clusters, iris$Species)
species                      # the first labels, the mapping, the agreement
table(species, iris$Species)
attr(species, "mapping")
attr(species, "agreement_rate")

# Four clusters for three species: one keeps a label of its own
set.seed(3)
four <- relabel(kmeans(iris[, 1:4], centers = 4, nstart = 10)$cluster, iris$Species)
levels(four)
attr(four, "mapping")

# ... or the majority species of each cluster: two share versicolor
set.seed(3)
majority <- relabel(kmeans(iris[, 1:4], centers = 4, nstart = 10)$cluster,
                    iris$Species, method = "many-to-one")
attr(majority, "mapping")

# Greedy pairing, reproducible from the seed
set.seed(1)
attr(relabel(clusters, iris$Species, method = "greedy"), "agreement")

# Two clusterings of the same points, labelled by numbers
a <- c(1, 1, 2, 2, 3, 3, NA)
b <- c(5, 5, 7, 7, 7, 9, 9)
relabel(a, b)
}
\concept{matching}
\keyword{cluster}
