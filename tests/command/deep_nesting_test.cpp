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
    slope *= std::cos(value);
    value = std::sin(value);
  }
  std::ostringstream expected;
  expected << value << ", " << slope << "\ny = " << text << 'x' << std::string(depth, ')')
           << "\n1\n";
  EXPECT_EQ(run(input + "print value(y), value(diff(y, x)); print y; clear; print 1;"),
            expected.str());
}

}  // namespace
}  // namespace zel
