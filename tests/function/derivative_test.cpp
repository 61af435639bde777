/*
 * Checks symbolic derivatives against values found by other means. A table pairs expression
 * builders with plain numeric functions, and the first test compares each symbolic derivative up
 * to order four with a difference quotient of the one an order lower. The other tests take the
 * last derivative with the global `expect_derivatives` set, and hold it against the ordinary
 * derivative or a value worked out by hand. The switch has to be clear again before an ordinary
 * derivative is taken.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "function/builders.h"
#include "function/burnside.h"
#include "function/power2.h"
#include "notation.h"

namespace zel {
namespace {

Expr burnside_of(const Expr& x) {
  BurnsideCoeffs coeffs;
  EXPECT_EQ(setup_burnside_coeffs(coeffs, 0.95, 0.5, 0.01, 0.5, 0.02), nullptr);
  return make_burnside(x, coeffs);
}

struct Function {
  const char* name;
  Expr (*build)(const Expr&);
  // Null skips the comparison of values, as for "burnside"; its derivatives are still checked.
  Real (*value)(Real);
};

// The first test evaluates these at 0.4 and at about 0.53, the second at 0.4 and 0.3. That keeps
// `log` and the power positive, `asin` and `acos` inside (-1, 1), the sign and the indicator at 1,
// and |x - 2| equal to 2 - x. A new argument has to stay within those bounds.
const Function functions[] = {
    {"power", [](const Expr& x) { return make_power(x, -1.5); },
     [](Real x) { return std::pow(x, -1.5); }},
    {"power 2", [](const Expr& x) { return make_power(x, 2); }, [](Real x) { return x * x; }},
    {"exp base", [](const Expr& x) { return make_exp_base(3, x); },
     [](Real x) { return std::pow(3, x); }},
    {"log", make_log, [](Real x) { return std::log(x); }},
    {"exp", make_exp, [](Real x) { return std::exp(x); }},
    {"sin", make_sin, [](Real x) { return std::sin(x); }},
    {"cos", make_cos, [](Real x) { return std::cos(x); }},
    {"tan", make_tan, [](Real x) { return std::tan(x); }},
    {"asin", make_asin, [](Real x) { return std::asin(x); }},
    {"acos", make_acos, [](Real x) { return std::acos(x); }},
    {"atan", make_atan, [](Real x) { return std::atan(x); }},
    {"sign", make_sign, [](Real /*x*/) { return 1.0; }},
    {"indicator", make_indicator, [](Real /*x*/) { return 1.0; }},
    {"abs", [](const Expr& x) { return make_abs(-2 + x); }, [](Real x) { return 2 - x; }},
    {"power2", [](const Expr& x) { return make_power2(1 + x, make_sin(x)); },
     [](Real x) { return std::pow(1 + x, std::sin(x)); }},
    {"quotient", [](const Expr& x) { return x * x * make_cos(x) / (2 + x); },
     [](Real x) { return x * x * std::cos(x) / (2 + x); }},
    {"burnside", burnside_of, nullptr},
};

/// The five-point difference quotient, whose error is of order h^4.
Real numeric_slope(const Expr& f, const Expr& x) {
  const Real at = x->value;
  const Real h = 2e-4;
  const auto shifted = [&](Real steps) {
    x->set_value(at + steps * h);
    return current_value(f);
  };
  // For f = x^2 at a, the inner difference is 4ah and the outer one 8ah, so the result is (32ah -
  // 8ah) / 12h = 2a.
  const Real slope = (8 * (shifted(1) - shifted(-1)) - (shifted(2) - shifted(-2))) / (12 * h);
  // Later expressions share this symbol, so without the reset they would be evaluated at a shifted
  // point.
  x->set_value(at);
  return slope;
}

TEST(Derivatives, AgreeWithFiniteDifferencesUpToTheFourth) {
  const Symbol x("x", 0.4);
  const Expr inner = 0.5 * x * x + 0.3 * make_exp(x);
  for (const Function& f : functions) {
    for (const Expr& argument : {Expr(x), inner}) {
      SCOPED_TRACE(f.name + (" of " + text_of(argument)));
      const Expr e = f.build(argument);
      if (f.value != nullptr) {
        EXPECT_DOUBLE_EQ(current_value(e), f.value(current_value(argument)));
      }
      for (int order = 1; order <= 4; ++order) {
        // Differencing the symbolic derivative of one order less, rather than the function
        // repeatedly, keeps rounding small and shows the order at which an error enters.
        const Real expected = numeric_slope(nth_derivative(e, x, order - 1), x);
        const Real tolerance = 1e-8 * (1 + std::abs(expected));
        const Expr derivative = nth_derivative(e, x, order);
        EXPECT_NEAR(current_value(derivative), expected, tolerance) << order;
        EXPECT_NEAR(get_value(derivative), expected, tolerance) << order;
        EXPECT_NEAR(current_value(derivative.expand()), expected, tolerance) << order;
        // Nothing in `e` is random, so its expectation is the value itself.
        EXPECT_NEAR(top_order_derivative(e, x, order), expected, tolerance) << order;
      }
      EXPECT_EQ(e.derivative(Symbol("y", 1)), ex_zero);
    }
  }
}

TEST(Derivatives, HaveTheSameExpectationWithTheSwitchSetAndClear) {
  const Symbol s("s", 0);
  const Symbol next("next", 0);
  // Four moments suffice: each derivative by s at 0 brings in at most one further factor e or u,
  // so order 4 needs no power above the fourth.
  const Expr e = random_variable({0.5, 1.1, 0.7, 3.2});
  const Expr u = random_variable({-0.2, 0.9, 0.1, 2.5});
  // The first factor depends on s only through this definition, so its derivative has to follow
  // it.
  set_definition(next, 0.4 + s * e);
  for (const Function& f : functions) {
    for (const Function& g : functions) {
      const Expr product = f.build(next) * g.build(0.3 + s * (e + u) + s * s * u);
      for (int order = 1; order <= 4; ++order) {
        const Real expected = current_value(nth_derivative(product, s, order));
        EXPECT_NEAR(top_order_derivative(product, s, order), expected,
                    1e-11 * (1 + std::abs(expected)))
            << f.name << " times " << g.name << ", order " << order;
      }
    }
  }
}

TEST(Derivatives, TakeTheRightMomentsAtTheTopOrder) {
  const Symbol s("s", 0);
  EXPECT_EQ(top_order_derivative(s * random_variable({0.5, 1}), s, 1), 0.5);
  const Expr shock = s * random_variable({0, 1});
  // With y = s*e, exp(y) log(1 + y) = y + y^2/2 + ..., whose second derivative at 0 is e^2. Its
  // mean is the second moment, 1; squaring the mean would give 0.
  EXPECT_EQ(top_order_derivative(make_exp(shock) * make_log(1 + shock), s, 2), 1);
}

TEST(Derivatives, DoNotCancelAnInfiniteSlopeAtTheTopOrder) {
  const Symbol v("v", 0);
  const Expr root = make_power(v, 0.5);
  const Expr shock = root * random_variable({0, 1});
  // Their slopes at 0 are 1/2, 1, 2 and -1/2, but the chain rule meets 0 times infinity.
  for (const Expr& f : {make_exp(shock), root * root, v + root * root, make_cos(root)}) {
    EXPECT_TRUE(std::isnan(current_value(f.derivative(v)))) << f;
    EXPECT_TRUE(std::isnan(top_order_derivative(f, v, 1))) << f;
  }
}

TEST(Derivatives, LeaveAKeptFactorSymbolicAtTheTopOrder) {
  const Symbol x("x", 2);
  const Symbol kept("k", 5);
  // The flag is set while the derivative is taken and cleared before k changes from 5 to 7. The
  // slope 2x sin(kx) + k x^2 cos(kx) must then follow the new value, which it could not if 5 had
  // been folded into it.
  kept->flags |= FLAG_KEEP;
  const Expr product = x * x * make_sin(kept * x);
  expect_derivatives = true;
  const Expr slope = product.derivative(x);
  expect_derivatives = false;
  kept->flags &= ~FLAG_KEEP;
  kept->set_value(7);
  EXPECT_NEAR(current_value(slope), 4 * std::sin(14) + 28 * std::cos(14), 1e-13);
}

}  // namespace
}  // namespace zel
