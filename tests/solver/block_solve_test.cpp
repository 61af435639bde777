#include "solver/block_solve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace zel {
namespace {

/// Measures no error.
SimpleVector<Real> no_scales(const Matrix& x) {
  SimpleVector<Real> scales(x.rows());
  scales.fill(0);
  return scales;
}

/// A sparse block triangular matrix with blocks of this size, its unknowns shuffled.
Matrix shuffled_blocks(unsigned n, unsigned block_size, std::mt19937& random) {
  std::vector<unsigned> place(n);
  std::iota(place.begin(), place.end(), 1);
  std::ranges::shuffle(place, random);
  std::uniform_real_distribution<Real> entry(-1, 1);
  Matrix A(n, n);
  for (unsigned i = 0; i < n; ++i) {
    for (unsigned j = i / block_size * block_size; j < n; ++j)
      if (random() % 3 == 0) A(place[i], place[j]) = entry(random);
    A(place[i], place[i]) = 8;
  }
  return A;
}

TEST(BlockSolve, FindsTheSolutionWhateverTheBlocks) {
  constexpr unsigned n = 40;
  std::mt19937 random(1);
  for (const unsigned block_size : {1U, 3U, 7U, 20U, n}) {
    Matrix A = shuffled_blocks(n, block_size, random);
    Matrix b(n, 1);
    for (unsigned i = 1; i <= n; ++i)
      for (unsigned j = 1; j <= n; ++j) b(i, 1) += A(i, j) * j;
    ASSERT_FALSE(solve_by_blocks(A, b, no_scales).singular());
    for (unsigned j = 1; j <= n; ++j) EXPECT_NEAR(b(j, 1), j, 1e-12) << block_size;
  }
}

TEST(BlockSolve, RefusesASingularBlockThatRoundingDisguises) {
  Matrix A(4, 4);
  Matrix b(4, 1);
  A(1, 1) = A(4, 4) = A(1, 2) = 1;
  A(2, 2) = 0.1, A(2, 3) = 0.7;
  A(3, 2) = 0.1 * 3, A(3, 3) = 2.1;
  EXPECT_TRUE(solve_by_blocks(A, b, no_scales).singular());
}

}  // namespace
}  // namespace zel
