/*
 * Compares number text with what a standard stream prints. Rows must match the stream character
 * for character, while InFull departs from it for some whole numbers that the stream would
 * shorten. Both follow the notation and precision already set on the stream they write to.
 */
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
        // Rows shorten long whole numbers as the stream does: in default notation at precision 7,
        // 123456789 becomes 1.234568e+08.
        write_row(row << notation << std::setprecision(precision), SimpleVector<Real>({&x, 1}), 9);
        // setw holds for one insertion, so it pads x and not the newline.
        expected << notation << std::setprecision(precision) << std::setw(9) << x << '\n';
        EXPECT_EQ(row.str(), expected.str());
      }
    }
  }
}

TEST(NumberFormat, NanHasNoSign) {
  // A stream may print a NaN whose sign bit is set as -nan, so both signs are tried.
  for (const Real nan : {std::nan(""), -std::nan("")}) {
    std::ostringstream row;
    std::ostringstream text;
    write_row(row << std::scientific, SimpleVector<Real>({&nan, 1}), 4);
    text << nan << ' ' << InFull{nan};
    EXPECT_EQ(row.str(), " nan\n");
    EXPECT_EQ(text.str(), "nan nan");
  }
}

// The limit is the number of digits shown: the precision in default notation (at 6, 999999 fits
// and -1000000 does not), one more in scientific (at 3, 1000 fits and 10000 does not). Precision 0
// counts as 1, so 10 is already too long. From 2^53 up, a number over the limit keeps the stream's
// text.
TEST(NumberFormat, AWholeNumberWithMoreDigitsThanTheStreamShowsIsWrittenInFull) {
  struct Case {
    std::ios_base& (*notation)(std::ios_base&);
    int precision;
    Real x;
    const char* text;
  };
  const Case cases[] = {
      {std::defaultfloat, 6, 4294967296, "4294967296"},
      {std::defaultfloat, 6, -1e6, "-1000000"},
      {std::defaultfloat, 6, 999999, "999999"},
      {std::defaultfloat, 6, 0x1p53 - 1, "9007199254740991"},
      {std::defaultfloat, 6, 0x1p53, "9.0072e+15"},
      {std::defaultfloat, 6, 1234567.5, "1.23457e+06"},
      {std::defaultfloat, 6, 2.5, "2.5"},
      {std::defaultfloat, 6, -0.0, "-0"},
      {std::defaultfloat, 6, -HUGE_VAL, "-inf"},
      {std::defaultfloat, 0, 9, "9"},
      {std::defaultfloat, 0, 10, "10"},
      {std::defaultfloat, 17, 1e16, "10000000000000000"},
      {std::defaultfloat, 17, 1e17, "1e+17"},
      {std::scientific, 3, 1000, "1.000e+03"},
      {std::scientific, 3, 10000, "10000"},
      {std::scientific, 3, 0.5, "5.000e-01"},
      {std::fixed, 2, 1e10, "10000000000.00"},
  };
  for (const auto& [notation, precision, x, text] : cases) {
    std::ostringstream os;
    os << notation << std::setprecision(precision) << InFull{x};
    EXPECT_EQ(os.str(), text) << precision << ' ' << x;
  }
}

}  // namespace
}  // namespace zel
