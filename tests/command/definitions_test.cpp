/*
 * Checks what a name stands for after it is defined, defined again or cleared, and which name a
 * formula shows when it is printed. Each input is a whole program, paired with everything it
 * should print.
 */
#include <gmock/gmock.h>

#include "program.h"

namespace zel {
namespace {

using Definitions = ProgramTest;

// With b = 1, both p = 2*b and var c = 2*b take the value 2 once and keep it, while y = 2*b stays
// a formula and gives 10 after b becomes 5.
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

// A failed definition does not end the same way in both forms: y = v^2 leaves y undefined, while
// var y = v leaves the old y.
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
  // Here z holds the formula that y names, so what z prints shows which name that part goes by at
  // the moment.
  const std::string sum = "var x = 1; y = 1 + x; z = sin(y);";
  expect_outputs({
      {sum + "print y, z, (z), 2*z;", "y = 1 + x, z = sin(y), z = sin(y), 2 * z\n"},
      {sum + "y = 2; print z;", "z = sin(1 + x)\n"},
      {sum + "w = y; print y, z;", "y = 1 + x, z = sin(w)\n"},
      {sum + "clear y; print z;", "z = sin(1 + x)\n"},
      {"var x = 1; y = x; print y, 2*y; y = 3; print 2*x;", "y = 1, 2 * x\n2 * x\n"},
      {"var e = [0]; y = e; print y;", "y = e\n"},
      // Nothing holds the node after the clear, so its name goes with it.
      {"var x = 1; y = sin(x); print 1 + (1 + (1 + y)); clear y; print 2*sin(x);",
       "3 + y\n2 * sin(x)\n"},
  });
}

// Else the old node would read as what the name now stands for.
TEST_F(Definitions, ANameThatGoesOrIsBoundAnewShowsOnNoOtherNode) {
  // w is written with x^2, not with u, yet the two are the same formula. If that part still showed
  // as u after u became 7, w would print as 2 * u and read as 14, though its value is 8.
  const std::string shared = "var x = 2; u = x^2; w = 2*x^2;";
  expect_outputs({
      {"var x = 2; f = log(x); g = 2*f; clear f; f = sin(x); print g;", "g = 2 * log(x)\n"},
      {"var x = 2; f = log(x); g = 2*f; f = sin(x); print g;", "g = 2 * log(x)\n"},
      {shared + "var u = 7; print w;", "w = 2 * x^2\n"},
      {shared + "param u = 7; print w;", "w = 2 * x^2\n"},
      {shared + "u = [1, 2]; print w;", "w = 2 * x^2\n"},
      // A name that the node has taken since then stays.
      {"var x = 2; y = log(x); z = y; g = 2*z; y = sin(x); clear y; print g;", "g = 2 * z\n"},
      {"var x = 2; a = sin(x); model order = 1, endog = 1, pert = 1; atom a; g = 2*a; print g;"
       "clear a; a = cos(x); print g;",
       "g = 2 * a\ng = 2 * sin(x)\n"},
  });
  // A node with no name left shows its structure, and an unnamed variable its address.
  const std::string variable = "[$]S0x[0-9a-f]+[$]";
  // The old variable lives on in g without its name, which now belongs to the new c. The address
  // differs between runs, so only its form can be checked.
  EXPECT_THAT(run("var c = 1; model order = 1, endog = 1, pert = 1; endog c; g = 2*c; clear c;"
                  "var c = 5; print g, 2*c;"),
              testing::MatchesRegex("g = 2 [*] " + variable + ", 2 [*] c\n"));
  // h reaches the logarithm through the name f and g spells it out. Both must print alike after
  // clear, although x and f have since been given to other things.
  const std::string body =
      run("var x = 2; f = log(x); h(y) = f*y; g(y) = log(x)*y; clear; var x = 1; f = sin(x);"
          "print h(3); print g(3);");
  EXPECT_THAT(body, testing::MatchesRegex("(3 [*] log[(]" + variable + "[)]\n){2}"));
  // The pattern above would also accept two different addresses. Equal halves show that both lines
  // refer to one and the same variable.
  EXPECT_EQ(body.substr(0, body.size() / 2), body.substr(body.size() / 2));
}

}  // namespace
}  // namespace zel
