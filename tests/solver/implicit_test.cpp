/*
 * Tests functions that are known only by a file of derivatives, which `load data` reads and
 * `implicit` binds to argument expressions. The fixture writes a small file whose values can be
 * checked by hand, and most tests append statements to the same declaration of f and g. One test
 * instead takes its data from a solved model, so that solve must run first.
 */
#include "solver/fixture.h"

namespace zel {
namespace {

using testing::EndsWith;
using testing::HasSubstr;

class Implicit : public SolverTest {
 protected:
  /// Around (1, 2): f = 3 + 5 u + 7 v + (2 u^2 + 8 u v + 6 v^2) / 2, and g = -f.
  Implicit() { write_file("f.d", "2 2 2  1 2  3 -3  5 -5 7 -7  2 -2 4 -4 6 -6"); }

  // With a = b = 1 the arguments are (1, 2), the expansion point, so f is 3 there. The factor in
  // 2*b doubles each derivative by b.
  const std::string functions = R"(var a = 1, b = 1; load data = "f.d";
                                   implicit f, g var a, 2*b deriv data;)";
};

TEST_F(Implicit, ASolvedPolicyServesAnotherModelLikeItsClosedForm) {
  run(declare("growth") + "solve;");
  // The price of a claim to consumption, for someone more averse to risk than the consumer.
  const auto solve_with = [&](const std::string& consumption) {
    run(R"(param alpha = 0.36, beta = 0.96, kss = (alpha*beta)^(1/(1 - alpha));
      model name = "claim", order = 4, state = 2, endog = 1, pert = 1;
      var sigma = 0, e = [0, 1, 0.5, 3]; pert sigma; random e;
      state (k, k1) = kss, (z, z1) = 0; endog (p, p1) = beta/(1 - beta)*(kss^alpha - kss);)" +
        consumption + R"(
      trans k1 = exp(z)*k^alpha - c, z1 = 0.9*z + sigma*e;
      euler p = beta*(c/c1)^3*(p1 + c1);
      set output_file precision 17; solve;)");
    const Numbers solution = numbers_of("claim.d");
    // Both calls write claim.d; removing it keeps the second from being compared with the first
    // one's numbers.
    remove_file("claim.d");
    return solution;
  };
  const Numbers wanted =
      solve_with("c = (1 - alpha*beta)*exp(z)*k^alpha; c1 = (1 - alpha*beta)*exp(z1)*k1^alpha;");
  ASSERT_EQ(wanted.at(1), 3);
  // The last number is the fourth derivative by sigma. Its size shows that the comparison covers a
  // real effect of risk.
  EXPECT_GT(std::abs(wanted.back()), 1);
  EXPECT_LT(relative_error(solve_with(R"(load growth = "growth.d";
                                         implicit c var k, z, sigma deriv growth;
                                         implicit c1 | k1, z1, sigma @ growth;)"),
                           wanted),
            1e-9);
}

TEST_F(Implicit, HasTheValueOfItsPolynomialAndTheDerivativesOfItsExpansionPoint) {
  // At a = b = 2, u = 1 and v = 2, so f = 3 + 5 + 14 + 42/2 = 43. Derivatives stay those of the
  // expansion point even after a moves: by b, 2*7 = 14, not the polynomial's slope at the new
  // point.
  expect_outputs({
      {functions + "print value(f); start a = 2, b = 2; print value(f); print value(g);",
       "3\n43\n-43\n"},
      {functions + "start a = 2; print value(diff(f, b)); print value(diff(diff(g, b), a));",
       "14\n-8\n"},
      {functions + "implicit h, i var f - 1, 2 deriv data; print value(h);", "9\n"},
  });
}

TEST_F(Implicit, OutlivesItsNameAndItsData) {
  // The second case still needs both the value and a derivative after the clear: 10*3 - 5 = 25.
  expect_outputs({
      {functions + "d = diff(f, a); clear f, g, a, b; print value(d);", "5\n"},
      {functions + "h(t) = t*f + diff(g, a); clear; print value(h(10));", "25\n"},
  });
}

TEST_F(Implicit, ADerivativeBeyondItsDataIsNotANumber) {
  const std::string message =
      "implicit function f has no derivative of order 3: its data end at order 2.\n";
  EXPECT_EQ(run(functions + "print value(diff(diff(diff(f, a), a), b));"), message + "nan\n");

  const std::string model = replaced(tiny, "order = 2", "order = 3") + R"(load data = "f.d";)";
  // The missing third derivative is needed by x in pass 1, or by sigma in pass 2, when the state
  // derivatives are already done.
  const Case cases[] = {
      {"1 + x", "pass 1 at order 3: a value is not finite.\n"},
      {"1 + sigma",
       "pass 2 at order 3: a value is not finite.\ntiny.d holds the derivatives of "
       "pass 1 only, those in the state variables.\n"}};
  for (const auto& [argument, ending] : cases) {
    const std::string output = run(model + "implicit f, g var " + argument +
                                   ", 2 deriv data; trans x1 = x/2 + (f - 3)/100; solve;");
    EXPECT_THAT(output, HasSubstr(message));
    // First and last occurrence coincide, so the message is printed once.
    EXPECT_EQ(output.find(message), output.rfind(message));
    // The function has said why; a hint at the steady state would point elsewhere.
    EXPECT_THAT(output, EndsWith("Solve failed in " + ending));
  }
  // An explained failure must not silence the hint for the next solve, where log(x - 1) has no
  // value at x = 0.
  EXPECT_THAT(run(model + "implicit f, g var 1 + x, 2 deriv data; trans x1 = x/2 + (f - 3)/100;"
                          "solve; trans x1 = log(x - 1); solve;"),
              EndsWith("at order 0: a value is not finite. Is the steady state within every "
                       "function's domain?\n"));
}

TEST_F(Implicit, ARefusalLeavesNothingForTheNextStatement) {
  const Case cases[] = {
      {R"(load data = "none";)", "data already existed.\n"},
      {R"(load more = "";)", "Derivative file not specified.\n"},
      {R"(load more = "none"; implicit h, i var a, b deriv more;)",
       "Cannnot open file none\nmore: derivativ data not existed!\n"},
      {"implicit h var a, b deriv data;", "number of functions not match (got 1, should be 2)\n"},
      {"implicit h, i var a deriv data;", "number of arguments not match (got 1, should be 2)\n"},
  };
  for (const auto& [input, message] : cases)
    EXPECT_EQ(run(functions + input + "implicit h, i var 1, 2 deriv data; print value(i);"),
              message + "-3\n");
}

}  // namespace
}  // namespace zel
