#include "support/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>

namespace zel {
namespace {

TEST(NumberFormat, ARowHasTheTextThatTheStreamWouldGive) {
  const Real values[] = {0,    -0.0,    1,      0.1,      -2.5,      1e-5,        123456789,
                         1e21, -1e-300, 5e-324, -1.7e308, -HUGE_VAL, std::nan("")};
  for (const auto notation : {std::defaultfloat, std::scientific}) {
    for (const int precision : {0, 1, 7, 17, longest_number}) {
      for (const Real& x : values) {
        std::ostringstream row;
        std::ostringstream expected;
        write_row(row << notation << std::setprecision(precision), SimpleVector<Real>({&x, 1}), 9);
        expected << notation << std::setprecision(precision) << std::setw(9) << x << '\n';
        EXPECT_EQ(row.str(), expected.str());
      }
    }
  }
}

}  // namespace
}  // namespace zel
