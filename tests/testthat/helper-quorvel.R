# Make .C catch any write past the end of an argument vector.
options(CBoundsCheck = TRUE)

# The generator state after drawing `k` uniforms from seed `seed`: a call
# that took exactly `k` draws from the same seed must leave this state.
seed_after_draws <- function(seed, k) {
  set.seed(seed)
  stats::runif(k)
  .Random.seed
}

# Tests that need more than a few GB of memory run only when
# QUORVEL_LARGE_TESTS is set (to anything but "" or "false").
skip_unless_large_tests <- function() {
  flag <- Sys.getenv("QUORVEL_LARGE_TESTS", "")
  skip_if(!nzchar(flag) || identical(tolower(flag), "false"),
          "needs several GB: set QUORVEL_LARGE_TESTS to run it")
}
