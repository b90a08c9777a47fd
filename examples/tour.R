# A short tour of quorvel: one call of each service.
library(quorvel)

cat("Optimal assignment of a 3 x 3 cost matrix\n")
cost <- matrix(c(4, 2, 3, 1, 0, 2, 3, 5, 2), nrow = 3)
print(cost)
print(munkres(cost))
cat("for the largest total:\n")
print(munkres(cost, maximum = TRUE))

cat("\nFast assignment, with row 1 forbidden to take column 2 (Inf)\n")
cost[1, 2] <- Inf
print(solve_assignment(cost))
set.seed(1)
big <- matrix(runif(1000 * 1000), 1000)
elapsed <- system.time(best <- solve_assignment(big))[["elapsed"]]
cat(sprintf("1000 x 1000 uniform costs: total %.4f in %.2f s\n",
            attr(best, "cost"), elapsed))
problems <- replicate(10000, matrix(runif(400), 20), simplify = FALSE)
elapsed <- system.time(batch <- solve_assignment(problems, threads = 4))[["elapsed"]]
cat(sprintf("a batch of 10000 problems of 20 x 20 on 4 threads: %.3f s, totals %.3f to %.3f\n",
            elapsed, min(attr(batch, "cost")), max(attr(batch, "cost"))))

cat("\nThe three best assignments of the same matrix\n")
print(best_assignments(cost, 3))

cat("\nk-means clusters of the iris flowers, named after their species\n")
set.seed(3)
species <- relabel(kmeans(iris[, 1:4], 3, nstart = 10)$cluster, iris$Species)
print(table(species, iris$Species))
print(species)

cat("\nGreedy matching of a 3 x 3 table of counts\n")
tab <- matrix(c(10, 1, 0, 2, 8, 1, 0, 3, 9), nrow = 3)
print(tab)
print(greedy_match(tab))

cat("\nTie-randomised ordering (near-equal values in random order)\n")
x <- c(3, 1, 2, 1, 2, 2.000005, 5, NA)
print(x)
set.seed(2024)
cat("order:", tie_order(x), "\n")

cat("\nEnumeration: the 2-subsets of 1..4, in combn()'s order\n")
print(combinations(4, 2))
cat("the 2-multisets of 1..3\n")
print(combinations(3, 2, replace = TRUE))
cat("every ordering of 1..3\n")
print(permutations(3))
cat("sequences of length 2 over 1..2, with repetition\n")
print(permutations(2, 2, replace = TRUE))

cat("\nChunked apply: how many of the 3.8 million 6-subsets of 1..40 sum to at most 60,\n")
cat("listed a million elements at a time\n")
print(combinations_apply(40, 6, function(b) sum(colSums(b) <= 60),
                         FUN.VALUE = numeric(1), combine = `+`))
