#include "program.h"

namespace zel {
namespace {

using Definitions = ProgramTest;

TEST_F(Definitions, AnExpressionFollowsItsVariablesAndAParameterDoesNot) {
  expect_outputs({
      {"var b = 1; param p = 2*b; var c = 2*b; y = 2*b; start b = 5; print p, c, value(y);",
       "p = 2, c = 2, 10\n"},
      {"var x = 1; y = abs(x)^3/(1 + x) + 2^x + x^x; print value(y); set x = 3; print value(y);",
       "3.5\n41.75\n"},
      {"var x = 1; const p = 3; print p*x;", "3 * x\n"},
      {"var e = [7, 50]; print e, value(e^2);", "e = 0, 0\n"},
      {"var (a, b, 0.3); print a*b, a*a - a, 2*b;", "0, 0, 2 * b\n"},
  });
}

TEST_F(Definitions, OnlyANamedExpressionCanBeDefinedAgain) {
  expect_outputs({
      {"y = 1; y = y + 1; print y;", "y = 2\n"},
      {"y = 1; var y = y + 1; start y = 3; print y; clear y; print y;", "y = 3\ny undefined!\n"},
      {"var x = 1; y = 2*x; clear x, unknown; var x = 5; print value(y), diff(y, x);", "2, 0\n"},
      {"var a = 1; var (b, a, 0.5); print b;", "Try to redefined symbol a\nb undefined!\n"},
      {"v = [1]; y = 1; y = v^2, z = 2; print z; print y;",
       "operants not match.\nz = 2\ny undefined!\n"},
      {"v = [1]; y = 1; var y = v; print y;", "v is a vector, but a scalar is needed.\ny = 1\n"},
  });
}

TEST_F(Definitions, APartShowsByItsLatestName) {
  const std::string sum = "var x = 1; y = 1 + x; z = sin(y);";
  expect_outputs({
      {sum + "print y, z, (z), 2*z;", "y = 1 + x, z = sin(y), z = sin(y), 2 * z\n"},
      {sum + "y = 2; print z;", "z = sin(1 + x)\n"},
      {sum + "w = y; print y, z;", "y = 1 + x, z = sin(w)\n"},
      {sum + "clear y; print z;", "z = sin(y)\n"},
      {"var x = 1; y = x; print y, 2*y; y = 3; print 2*x;", "y = 1, 2 * x\n2 * x\n"},
      {"var e = [0]; y = e; print y;", "y = e\n"},
      // Nothing holds the node after the clear, so its name goes with it.
      {"var x = 1; y = sin(x); print 1 + (1 + (1 + y)); clear y; print 2*sin(x);",
       "3 + y\n2 * sin(x)\n"},
  });
}

}  // namespace
}  // namespace zel
