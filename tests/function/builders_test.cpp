/*
 * Checks the make_ functions, which simplify a formula as they build it and return the living node
 * when an equal one exists, and then the Burnside price series. For the series,
 * setup_burnside_coeffs fills the coefficients that later evaluations read; it returns null on
 * success, so its result has to be checked first.
 */
#include "function/builders.h"

#include <gtest/gtest.h>

#include <cmath>

#include "function/burnside.h"
#include "function/power2.h"
#include "notation.h"

namespace zel {
namespace {

TEST(Builders, ApplyTheirIdentities) {
  const Symbol x("x", 2);
  const Symbol y("y", 3);
  // The nested inverse cases test both directions: the inner sin(asin(x)) becomes x, then the
  // outer asin(sin(x)) does. 2^log(x) turns into x^log(2), hence 0.693147. The last exponent, 3e9,
  // is beyond int, and the result underflows to 0.
  const std::pair<Expr, const char*> cases[] = {
      {make_exp(make_log(x)), "x"},
      {make_log(make_exp(x)), "x"},
      {make_asin(make_sin(make_sin(make_asin(x)))), "x"},
      {make_acos(make_cos(make_cos(make_acos(x)))), "x"},
      {make_atan(make_tan(make_tan(make_atan(x)))), "x"},
      {make_power(make_power(x, 3), 0.5), "x^1.5"},
      {make_log(make_power(make_exp(x), 2.5)), "2.5 * x"},
      {make_log(x * x), "log(x^2)"},
      {make_exp_base(2, make_log(x)), "x^0.693147"},
      {make_sign(make_exp(x)), "1"},
      {make_indicator(make_exp(x)), "1"},
      {make_abs(make_exp(x)), "exp(x)"},
      {make_sign(make_constant(-0.5)), "-1"},
      {make_sign(make_constant(NAN)), "0"},
      {make_abs(make_constant(-3)), "3"},
      {make_power2(make_power(x, 2), y), "x^(2 * y)"},
      {make_power2(make_power2(x, y), y), "x^(y^2)"},
      {make_power2(make_constant(2), make_constant(3)), "8"},
      {make_power_any(make_constant(0.5), make_constant(3e9)), "0"},
  };
  for (const auto& [e, text] : cases) EXPECT_EQ(text_of(e), text);
}

TEST(Builders, ShareNodesAlsoBesideANanParameter) {
  const Symbol x("x", 2);
  std::vector<Expr> powers;
  // NaN is neither equal to nor ordered against any number, so a lookup by plain comparison could
  // lose the nodes beside it.
  for (const Real c : {0.5, std::nan(""), 1.5, -2.5, 3.5}) powers.push_back(make_power(x, c));
  // The vector holds the only counted handle, so sharing itself must not add to the count.
  for (const Expr& power : powers) EXPECT_EQ(power->count, 1U);
  EXPECT_EQ(make_power(x, NAN), powers[1]);
  // Gives up the NaN node; its neighbours must still be found afterwards.
  powers[1] = Expr();
  EXPECT_EQ(make_power(x, 0.5), powers[0]);
  EXPECT_EQ(make_power(x, -2.5), powers[3]);
  EXPECT_NE(make_power2(x, powers[0]), make_power2(x, powers[2]));
}

TEST(Burnside, HasThePublishedValuesAndSolvesItsPricingEquation) {
  const Real beta = 0.95, theta = 0.5, mu = 0.01, rho = 0.5, sigma = 0.02;
  BurnsideCoeffs coeffs;
  ASSERT_EQ(setup_burnside_coeffs(coeffs, beta, theta, mu, rho, sigma), nullptr);
  EXPECT_NEAR(burnside_series(coeffs, 0.0108), 21.20036, 5e-6);
  EXPECT_NEAR(burnside_series_derivative(coeffs, 0.0108, 1), 10.14326, 5e-6);
  EXPECT_NEAR(burnside_series_derivative(coeffs, 0.0108, 2), 4.921576, 5e-7);
  EXPECT_NEAR(burnside_series(coeffs, 0), 21.09110, 5e-6);

  // The trapezoidal rule is exact to rounding for a Gaussian weight.
  const Real x = 0.05;
  Real price = 0;
  // Integrates over z from -10 to 10 in steps of 0.25, which is the division by 4 in the weight.
  // At z = 0, next is 0.005 + 0.025 = 0.03.
  for (int step = -40; step <= 40; ++step) {
    const Real z = step / 4.0;
    const Real next = (1 - rho) * mu + rho * x + sigma * z;
    const Real weight = std::exp(-z * z / 2) / std::sqrt(2 * M_PI) / 4;
    price += weight * beta * std::exp(theta * next) * (1 + burnside_series(coeffs, next));
  }
  EXPECT_NEAR(burnside_series(coeffs, x), price, 1e-8);
}

TEST(Burnside, RefusesNumbersOutsideItsLimits) {
  BurnsideCoeffs coeffs;
  // Values of rho very near 0 or 1 are refused as well, although exactly 0 is accepted below.
  for (const Real rho : {1.0, -1.0, -1.5, 1e-9, 1 - 1e-12, std::nan("")})
    EXPECT_NE(setup_burnside_coeffs(coeffs, 0.95, 0.5, 0.01, rho, 0), nullptr) << rho;
  // Here every term's growth factor is 1 * exp(0) = 1, so the sum would never converge.
  EXPECT_NE(setup_burnside_coeffs(coeffs, 1, 0.5, 0, 0.5, 0), nullptr);
  ASSERT_EQ(setup_burnside_coeffs(coeffs, 0.95, 0.5, 0.01, 0, 0.02), nullptr);
  // With rho = 0 the state has no influence, even at 7. The factor q = 0.95 * exp(0.005 + 0.00005)
  // is about 0.95481, and q / (1 - q) gives 21.1286.
  EXPECT_NEAR(burnside_series(coeffs, 7), 21.1286, 5e-5);
}

}  // namespace
}  // namespace zel
