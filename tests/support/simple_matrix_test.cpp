/*
 * Checks element order and how lengths limit reading and copying.
 */
#include "support/simple_matrix.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zel {
namespace {

TEST(SimpleMatrix, IsStoredByColumnsAndWrittenByRows) {
  SimpleMatrix<double> matrix(3, 2);
  double next = 0;
  for (double& element : matrix) element = ++next;
  std::ostringstream text;
  // The 5 by 0 matrix adds no text, not even line ends.
  text << matrix << SimpleMatrix<double>(5, 0);
  EXPECT_EQ(text.str(), "1 4 \n2 5 \n3 6 \n");
}

TEST(SimpleVector, ReadsAndCopiesNoMoreThanItHolds) {
  SimpleVector<double> three(3);
  std::istringstream numbers("1.5 2 3 4");
  numbers >> three;
  SimpleVector<double> two(2);
  SimpleVector<double> four(4);
  four.fill(9);
  // Copying stops at the shorter length: two takes 1.5 and 2, and the last element of four stays
  // 9.
  two.copy_common(three);
  four.copy_common(three);
  std::ostringstream text;
  text << two << "| " << four << '|' << numbers.rdbuf();
  EXPECT_EQ(text.str(), "1.5 2 | 1.5 2 3 9 | 4");
}

}  // namespace
}  // namespace zel
