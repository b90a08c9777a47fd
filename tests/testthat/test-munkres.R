test_that("solves a small matrix", {
  expect_identical(munkres(matrix(c(4, 2, 3, 1, 0, 2, 3, 5, 2), 3)), c(2L, 1L, 3L))
})
