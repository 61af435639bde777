/*
 * Checks that formulas take a canonical form while they are being built, so that different routes
 * to one formula compare equal and print alike. Equality tests the form, text_of the printed
 * notation, and current_value the number for the symbols' present values. The fixture is made anew
 * for each test, so values set in one do not reach the next.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "function/builders.h"
#include "function/kai.h"
#include "function/power2.h"
#include "notation.h"

namespace zel {
namespace {

class Algebra : public testing::Test {
 protected:
  const Symbol x{"x", 3};
  const Symbol y{"y", 2};
};

TEST_F(Algebra, ResultsAreCanonical) {
  EXPECT_EQ(x - x, ex_zero);
  EXPECT_EQ(-1 + (1 + x), x);
  EXPECT_EQ(x * y, y * x);
  EXPECT_EQ(x * y / x, y);
  EXPECT_EQ(integer_power(x * y, 2), x * x * y * y);
  EXPECT_EQ(integer_power(x, 0), ex_one);
  // The product of two different sums has to be multiplied out, or -y^2 could not cancel against y
  // * y.
  EXPECT_EQ((x + y) * (x - y) + y * y, x * x);
  EXPECT_EQ(text_of((1 + x) * (-1 + x)), "-1 + x^2");
  EXPECT_EQ(text_of(2 * x / x), "2");
  EXPECT_EQ(text_of(integer_power(2 * x, 2)), "4 * x^2");
  // A power of one sum, in contrast, stays folded.
  EXPECT_EQ(text_of(integer_power(1 + x, 2)), "(1 + x)^2");
  EXPECT_EQ(text_of((x * make_log(x)).derivative(x)), "1 + log(x)");
}

TEST_F(Algebra, PowersNeverWrap) {
  // A base this close to 1 keeps huge powers finite: raised to 2^32 it is about exp(4.29), or 73.
  x->set_value(1 + 1e-9);
  // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits and would give the value 1. The next two
  // checks step just past INT_MAX and just below INT_MIN.
  EXPECT_DOUBLE_EQ(current_value(integer_power(integer_power(x, 65536), 65536)),
                   std::pow(x->value, 4294967296.0));
  EXPECT_DOUBLE_EQ(current_value(integer_power(x, INT_MAX) * x), std::pow(x->value, 2147483648.0));
  EXPECT_DOUBLE_EQ(current_value(integer_power(x, INT_MIN).derivative(x)),
                   -2147483648.0 * std::pow(x->value, -2147483649.0));
}

TEST_F(Algebra, IndicatorsGiveOneProductInAnyOrder) {
  // A pair holds an indicator and its complement, here with probabilities 0.3 and 0.7. An
  // indicator squared is itself, and one times its complement is zero even with other factors in
  // between.
  const auto [a, not_a] = make_kai_pair(make_constant(0.3));
  const auto [b, not_b] = make_kai_pair(y);
  const auto [c, not_c] = make_kai_pair(y);
  EXPECT_DOUBLE_EQ(current_value(not_a.as<ExKai>().probability()), 0.7);
  EXPECT_EQ(a * a, a);
  EXPECT_EQ(a * x / a, x);
  EXPECT_EQ(a * b * not_a, ex_zero);
  EXPECT_EQ(not_a * x * a, ex_zero);

  std::vector<Expr> factors = {x, a, not_b, y, c};
  const Expr product = x * a * not_b * y * c;
  // next_permutation stops at the last order in sequence, so only a sorted start visits all 5! =
  // 120 orders.
  std::ranges::sort(factors);
  do {
    Expr other = ex_one;
    for (const Expr& factor : factors) other = other * factor;
    ASSERT_EQ(other, product);
  } while (std::ranges::next_permutation(factors).found);
}

TEST_F(Algebra, PrintedTextReadsAsTheFormula) {
  const Symbol bound("bound", 0);
  // A bound symbol prints as its definition, a named formula as its name: the squares are (1 +
  // y)^2 and w^2. A substituted sum needs brackets under a power, product or minus, but not in 5 +
  // 1 + y.
  set_definition(bound, 1 + y);
  const Expr named = 2 + y;
  named->name = intern_name("w");
  const std::pair<Expr, const char*> cases[] = {
      {2 + -3 * x, "2 - 3 * x"},
      {-1 * x, "-x"},
      {integer_power(1 + y, -2), "(1 + y)^-2"},
      {integer_power(make_sin(x), 2), "sin(x)^2"},
      {integer_power(make_power(x, 0.5), 3), "(x^0.5)^3"},
      {integer_power(named, 2), "w^2"},
      {make_power(x * x, 0.5), "(x^2)^0.5"},
      {make_power(1 + x, 1), "1 + x"},
      {2 * make_power(1 + x, 1), "2 * (1 + x)"},
      {make_exp_base(2, x), "2^x"},
      {make_exp_base(2, 1 + x), "2^(1 + x)"},
      {make_exp_base(-2, 3 * x), "(-2)^(3 * x)"},
      {make_power2(x, make_log(y)), "x^log(y)"},
      {make_power2(bound, bound), "(1 + y)^(1 + y)"},
      {make_power(bound, 0.5), "(1 + y)^0.5"},
      {bound * bound, "(1 + y)^2"},
      {5 + bound, "5 + 1 + y"},
      {5 + -1 * bound, "5 - (1 + y)"},
      {make_sin(bound), "sin(1 + y)"},
  };
  for (const auto& [e, text] : cases) EXPECT_EQ(text_of(e), text);

  // Either order of the factors will do; what matters is that the bound sum keeps its brackets
  // with and without expand.
  for (const Expr& product : {x * x * bound, (x * x * bound).expand()}) {
    const std::string text = text_of(product);
    EXPECT_TRUE(text == "x^2 * (1 + y)" || text == "(1 + y) * x^2") << text;
  }
}

}  // namespace
}  // namespace zel
