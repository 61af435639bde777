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

TEST(BlockSolve, EstimatesAnErrorThatGrowsWithNoGroupAfterTheFirst) {
  // Three groups, each [1 1; 1 1 + d], and below each the same block, so that the error of one
  // group is one that the rows of the next nearly cancel: the relative error grows as 1/d, and a
  // bound that takes each group in turn would grow as 1/d^3.
  const auto estimate = [](Real d) {
    Matrix A(6, 6);
    Matrix b(6, 1);
    for (unsigned g = 0; g < 3; ++g)
      for (unsigned below = 0; below <= (g == 0 ? 0U : 1U); ++below) {
        const unsigned row = 2 * g;
        const unsigned col = 2 * (g - below);
        A(row + 1, col + 1) = A(row + 1, col + 2) = A(row + 2, col + 1) = 1;
        A(row + 2, col + 2) = 1 + d;
      }
    for (unsigned i = 1; i <= 6; ++i) b(i, 1) = 1 + 0.1 * i;
    // Each error is measured against the largest entry of the solution, about 0.1 / d.
    const LUSolve solved = solve_by_blocks(A, b, [](const Matrix& x) {
      SimpleVector<Real> scales(x.rows());
      scales.fill(std::abs(*std::ranges::max_element(x, {}, [](Real v) { return std::abs(v); })));
      return scales;
    });
    EXPECT_FALSE(solved.singular());
    return solved.error;
  };
  const Real wide = estimate(1e-4);
  const Real narrow = estimate(1e-8);
  EXPECT_GT(wide, 1e-16 / 1e-4);
  EXPECT_LT(wide, 1e-13 / 1e-4);
  EXPECT_LT(narrow, 1e5 * wide);
}

}  // namespace
}  // namespace zel
