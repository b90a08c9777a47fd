\name{wasserstein_distance}
\alias{wasserstein_distance}
\title{Wasserstein Distance between Weighted Samples}
\description{
  The \eqn{p}-Wasserstein (earth mover's) distance between two samples
  with weights: the least cost of moving the mass of one onto the other,
  where moving a unit over a distance \eqn{d} costs \eqn{d^p}, to the power
  \eqn{1/p}. Samples on the real line are compared exactly by sorting;
  points in any dimension through \code{\link{solve_transport}}.
}
\usage{
wasserstein_distance(x, y, p = 1, x_weights = NULL, y_weights = NULL, ...)
}
\arguments{
  \item{x, y}{two numeric vectors (samples on the line), or two numeric
    matrices with the same number of columns (points, one per row, in
    Euclidean space), of finite values.}
  \item{p}{the order, a single number at least 1.}
  \item{x_weights, y_weights}{\code{NULL} for equal weights, or one
    finite, non-negative weight per value or point, with a positive total.
    Each sample's weights are taken relative to its total, so the two
    totals need not agree.}
  \item{\dots}{not used: any other argument is an error of class
    \code{quorvel_unknown_argument}.}
}
\value{
  The distance, a single number.
}
\details{
  On the line the distance is that of the two quantile functions,
  \deqn{W_p = \left(\int_0^1 |F^{-1}(t) - G^{-1}(t)|^p \, dt\right)^{1/p},}{W_p = (integral over (0, 1) of |F^-1(t) - G^-1(t)|^p dt)^(1/p),}
  which the two sorted samples give exactly, by one merge of their
  cumulative weights: \eqn{O(n \log n)}{O(n log n)} time in all, with a
  radix sort of the doubles that takes linear time. A million points on
  each side take a few hundredths of a second.

  Between points the cost of each pair is its Euclidean distance to the
  power \code{p}, and the plan of least total cost is found by
  \code{\link{solve_transport}} (with whole-number weights of equal totals
  as they are, exactly; otherwise each set of weights divided by its
  total). Two sets of equally many points with equal weights are an
  assignment, solved by \code{\link{solve_assignment}}. The cost matrix
  has a double per pair: 4000 points on each side take 128 MB.
}
\references{
  Villani, C. (2009). \emph{Optimal Transport: Old and New}. Springer.
  \doi{10.1007/978-3-540-71050-9}

  Peyre, G. and Cuturi, M. (2019). Computational optimal transport.
  \emph{Foundations and Trends in Machine Learning} 11(5--6), 355--607.
  \doi{10.1561/2200000073}
}
\seealso{
  \code{\link{solve_transport}} for the plan itself.
}
\examples{
# Two samples on the line: W1 is the area between the two empirical
# distribution functions.
set.seed(1)
x <- rnorm(1000)
y <- rnorm(800, mean = 0.5)
wasserstein_distance(x, y)          # about 0.5, the shift
wasserstein_distance(x, y, p = 2)

# Two histograms over the same bins: values with weights.
bins <- 0:9
wasserstein_distance(bins, bins, x_weights = dbinom(bins, 9, 0.3),
                     y_weights = dbinom(bins, 9, 0.6))   # 2.7 = 9 * 0.3

# Two point clouds in the plane, of different sizes.
a <- matrix(runif(200), ncol = 2)
b <- matrix(runif(300) + 0.2, ncol = 2)
wasserstein_distance(a, b, p = 2)
}
\concept{transport}
\keyword{optimize}
