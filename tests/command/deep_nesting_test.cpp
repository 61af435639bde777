/*
 * Checks formulas nested thousands deep, which must work up to 50000 levels and be refused beyond
 * that with a message rather than a crash.
 */
#include <cmath>
#include <sstream>

#include "program.h"

namespace zel {
namespace {

using DeepNesting = ProgramTest;

TEST_F(DeepNesting, FiveThousandLevelsAreEvaluatedDifferentiatedPrintedAndReleased) {
  constexpr int depth = 5000;
  std::string input = "var x = 0.5; y = x;\n";
  std::string text;
  double value = 0.5;
  double slope = 1;
  for (int level = 0; level < depth; ++level) {
    input += "y = sin(y);\n";
    text += "sin(";
    // By the chain rule the slope is the product of the cosines, each taken at the value inside
    // its sine, so this must come before value is updated.
    slope *= std::cos(value);
    value = std::sin(value);
  }
  std::ostringstream expected;
  expected << value << ", " << slope << "\ny = " << text << 'x' << std::string(depth, ')')
           << "\n1\n";
  EXPECT_EQ(run(input + "print value(y), value(diff(y, x)); print y; clear; print 1;"),
            expected.str());
}

TEST_F(DeepNesting, IsRefusedBeforeTheStackEnds) {
  std::ostringstream input;
  input << "var x = 0; f0(a) = sin(a);";
  // Each function applies the one before it twice, so f15 holds 2^15 = 32768 sines and f15(f15(x))
  // would need 65536.
  for (int i = 1; i <= 15; ++i) input << 'f' << i << "(a) = f" << i - 1 << "(f" << i - 1 << "(a));";
  input << "print value(f15(f15(x)));"
        << "y = f15(f14(f9(f8(f6(f3(f2(f1(f0(x)))))))));"  // 49999 sines
        << "y = sin(y);"
        << "print value(y), diff(y, 1);";
  EXPECT_EQ(run(input.str()),
            "The formula of f15 would be nested more than 50000 deep.\n"
            "The formula of y would be nested more than 50000 deep.\n"
            "0, 0\n");
}

}  // namespace
}  // namespace zel
