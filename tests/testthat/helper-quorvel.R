# Make .C catch any write past the end of an argument vector.
options(CBoundsCheck = TRUE)

# The generator state after drawing `k` uniforms from seed `seed`: a call
# that took exactly `k` draws from the same seed must leave this state.
seed_after_draws <- function(seed, k) {
  set.seed(seed)
  stats::runif(k)
  .Random.seed
}
