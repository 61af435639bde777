// The first-order policy of a nearly singular pair: as accurate as the pair itself allows, with a
// warning wherever its estimated error may pass 1e-8 of its scale.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>

#include "solver/fixture.h"

namespace zel {
namespace {

using FirstOrder = SolverTest;

/// The second equation is the first plus d (u2 - 0.8 u2n - x), so for every d other than 0 the
/// policy is that of the first equation and of u2 = 0.8 u2n + x.
std::string nearly_repeated(const std::string& d, int order, const std::string& solve) {
  return R"(model name = "lin", order = )" + std::to_string(order) +
         R"(, state = 1, endog = 2, pert = 1;
    var sigma = 0, e = [0, 1];
    state (x, xn) = 0; endog (u1, u1n) = 0, (u2, u2n) = 0; pert sigma; random e;
    trans xn = 0.5*x + 0.1*u1 + 0.05*u2 + sigma*e;
    euler u1 - 0.5*u1n - x = 0,
          u1 - 0.5*u1n - x + )" +
         d + R"(*(u2 - 0.8*u2n - x) = 0;
    set output_file precision 17; )" +
         solve;
}

/// With u1 = a x, u2 = b x and xn = h x: a = 1 + 0.5 a h, b = 1 + 0.8 b h, h = 0.5 + 0.1 a + 0.05
/// b.
Numbers closed_form() {
  double h = 0.5;
  for (int step = 0; step < 200; ++step) h = 0.5 + 0.1 / (1 - 0.5 * h) + 0.05 / (1 - 0.8 * h);
  return {1 / (1 - 0.5 * h), 1 / (1 - 0.8 * h)};
}

/// The estimated error that the warning of the first order gives, or 0 where there is none.
double warned_error(const std::string& output) {
  const std::string start = "\nWarning: the first-order policy of pass 1 at order 1 may have lost ";
  const std::size_t at = output.find(start);
  if (at == std::string::npos) return 0;
  const std::string line = output.substr(at + 1, output.find('\n', at + 1) - at - 1);
  int lost = 0;
  double error = 0;
  char last[16] = "";
  EXPECT_EQ(std::sscanf(line.c_str() + start.size() - 1,
                        "%d of its 16 digits: its estimated error is about %lf of its %15s", &lost,
                        &error, last),
            3)
      << line;
  EXPECT_STREQ(last, "scale.") << line;
  EXPECT_EQ(lost, std::clamp(std::round(std::log10(error / 2.2e-16)), 0.0, 16.0)) << line;
  return error;
}

TEST_F(FirstOrder, OfANearlySingularPairIsAsGoodAsThePairAllowsAndWarnedOfWhereItMayNotBe) {
  constexpr double eps = std::numeric_limits<double>::epsilon();
  const Numbers g_x = closed_form();
  ASSERT_THAT(g_x, Near({1.6809693652280658, 2.8422677069568460}, 1e-15));
  enum Warned { no, yes, either };
  // The estimate takes the worst rounding of the pair's entries, and so may warn a little early.
  const struct {
    const char* d;
    Warned warned;
  } cases[] = {{"1e-4", no},  {"1e-6", no},   {"1e-7", either}, {"1e-8", either},
               {"1e-9", yes}, {"1e-10", yes}, {"1e-11", yes},   {"1e-12", yes}};
  for (const auto& [d, warned] : cases)
    for (const int order : {1, 3}) {
      const std::string model =
          nearly_repeated(d, order, order == 1 ? "solve pass = 1;" : "solve;");
      const std::string output = run(model);
      const Numbers file = numbers_of("lin.d");
      ASSERT_GE(file.size(), 3 + file[1] + 4) << output;
      // The point, the values and then the derivatives by x, before those by sigma.
      const auto at = static_cast<std::size_t>(3 + file[1] + 2);
      // What rounding the pair's own entries costs: about eps / d.
      const double allowed = 10 * eps / std::stod(d);
      const double error =
          std::max(std::abs(file[at] - g_x[0]), std::abs(file[at + 1] - g_x[1])) / g_x[1];
      EXPECT_LT(error, allowed) << model;
      // A linear model: every other derivative is 0.
      for (std::size_t i = 3; i < file.size(); ++i) {
        if (i != at && i != at + 1) {
          EXPECT_LT(std::abs(file[i]), allowed) << i << model;
        }
      }

      const double estimate = warned_error(output);
      if (warned != either) {
        EXPECT_EQ(estimate > 0, warned == yes) << model << output;
      }
      // An estimate, not a bound for the worst case: near the error, and far below 1 / d.
      if (estimate > 0) {
        EXPECT_LT(error, 10 * estimate) << model;
        EXPECT_LT(estimate, 30 * eps / std::stod(d)) << model;
      } else {
        EXPECT_LT(error, 1e-8) << model;
      }
    }
}

TEST_F(FirstOrder, OfANearlySingularPairInOtherUnitsKeepsItsDigits) {
  // The same model, with u2 in units 1e-9 and the equations times 1e-6 and 1e7.
  const std::string model =
      replaced(replaced(replaced(nearly_repeated("1e-7", 1, "solve pass = 1;"), "(u2, u2n) = 0;",
                                 "(v2, v2n) = 0; u2 = v2/1e9; u2n = v2n/1e9;"),
                        "euler u1 - 0.5*u1n - x = 0", "euler 1e-6*(u1 - 0.5*u1n - x) = 0"),
               "u1 - 0.5*u1n - x + 1e-7*(u2 - 0.8*u2n - x) = 0",
               "1e7*(u1 - 0.5*u1n - x + 1e-7*(u2 - 0.8*u2n - x)) = 0");
  const std::string output = run(model);
  const Numbers g_x = closed_form();
  const Numbers file = numbers_of("lin.d");
  ASSERT_EQ(file.size(), 8U) << output;
  // Each as near as the pair in the model's own units allows, 10 eps / d.
  EXPECT_NEAR(file[6] / g_x[0], 1, 2.2e-8) << model;
  EXPECT_NEAR(file[7] / (1e9 * g_x[1]), 1, 2.2e-8) << model;
  // And warned of as in those units, within a digit.
  const double in_own_units = warned_error(run(nearly_repeated("1e-7", 1, "solve pass = 1;")));
  EXPECT_GT(in_own_units, 0);
  EXPECT_NEAR(std::log10(warned_error(output)), std::log10(in_own_units), 1) << output;
}

/// The pencil with x, u1 and u2 in units of their own, and each equation times a factor of its own:
/// its policy is the closed form times the unit of each policy over that of x.
struct Pencil {
  std::string d;
  double x, u1, u2;       ///< the units of the variables
  double euler1, euler2;  ///< the factors of the equations

  std::string model() const {
    std::ostringstream text;
    text.precision(17);
    text << R"(model name = "lin", order = 1, state = 1, endog = 2, pert = 1;
      var sigma = 0, e = [0, 1];
      state (x, xn) = 0; endog (u1, u1n) = 0, (u2, u2n) = 0; pert sigma; random e;
      param D = )"
         << d << ", X = " << x << ", U1 = " << u1 << ", U2 = " << u2 << R"(;
      trans xn = X*(0.5*x/X + 0.1*u1/U1 + 0.05*u2/U2 + sigma*e);
      euler )"
         << euler1 << R"(*(u1/U1 - 0.5*u1n/U1 - x/X) = 0,
        )"
         << euler2 << R"(*(u1/U1 - 0.5*u1n/U1 - x/X + D*(u2/U2 - 0.8*u2n/U2 - x/X)) = 0;
      set output_file precision 17; solve pass = 1;)";
    return text.str();
  }
};

TEST_F(FirstOrder, OfAPencilInAnyUnitsHasAnEstimateNotBelowItsError) {
  const Numbers g_x = closed_form();
  // Pencils in units from 1e-9 to 1e9, the first with the units and the d of a pair whose
  // estimate from a sample of the rounding was 35 times too low.
  std::vector<Pencil> pencils = {{"1.2349971647462988e-09", 0.1, 1e-9, 1, 1e8, 100}};
  std::mt19937 random(7);
  std::uniform_int_distribution<int> power(-9, 9);
  std::uniform_real_distribution<double> exponent(-12, -4);
  const auto unit = [&] { return std::pow(10.0, power(random)); };
  while (pencils.size() < 24) {
    std::ostringstream d;
    d.precision(17);
    d << std::pow(10.0, exponent(random));
    pencils.push_back({d.str(), unit(), unit(), unit(), unit(), unit()});
  }
  for (const Pencil& pencil : pencils) {
    const std::string output = run(pencil.model());
    const Numbers file = numbers_of("lin.d");
    ASSERT_EQ(file.size(), 8U) << pencil.model() << output;
    // The error in the units in which the policy is the closed form.
    const double error = std::max(std::abs(file[6] * pencil.x / pencil.u1 - g_x[0]),
                                  std::abs(file[7] * pencil.x / pencil.u2 - g_x[1])) /
                         g_x[1];
    const double estimate = warned_error(output);
    if (estimate > 0) {
      EXPECT_LE(error, estimate) << pencil.model();
      EXPECT_LE(estimate, 1000 * error) << pencil.model();
    } else {
      EXPECT_LT(error, 1e-8) << pencil.model();
    }
  }
}

TEST_F(FirstOrder, OfAPairWhoseEntryIsADifferenceOfLargerTermsHasAnEstimateNotBelowItsError) {
  // The first equation is the second plus d times one of u1's own. Its slope by x, -0.013 d, is
  // summed with terms of 0.17 that cancel, and its rounding at their size is what moves u1's
  // policy, a root of -0.628 0.144 g^2 + (1 + 0.15/0.876 - 0.628 0.552) g - 0.013 = 0.
  const auto model = [](const std::string& d) {
    return R"(model name = "f1", order = 1, state = 1, endog = 2;
      state (x, xn) = 1.2; endog (u1, u1n) = 0.876, (u2, u2n) = 1.551;
      trans xn = 1.2 + 0.552*(x - 1.2) + 0.144*(u1 - 0.876);
      euler ((u2 - 1.551) - 0.432*(u2n - 1.551) - 0.005*log(u2/1.551) + 0.055*(x - 1.2)*(u2n - 1.551))
              + )" +
           d + R"(*((u1 - 0.876) - 0.628*(u1n - 0.876) - 0.013*(x - 1.2) + 0.15*log(u1/0.876)) = 0,
            (u2 - 1.551) - 0.432*(u2n - 1.551) - 0.005*log(u2/1.551) + 0.055*(x - 1.2)*(u2n - 1.551) = 0;
      set output_file precision 17; solve;)";
  };
  const double b = 1 + 0.15 / 0.876 - 0.628 * 0.552;
  const double g = 2 * 0.013 / (b + std::sqrt(b * b - 4 * 0.628 * 0.144 * 0.013));
  for (const std::string d : {"1e-4", "1e-8", "1.234567e-10", "1e-12"}) {
    const std::string output = run(model(d));
    const Numbers file = numbers_of("f1.d");
    ASSERT_EQ(file.size(), 3U + 1 + 2 + 2) << output;
    // u2 does not move with x.
    const double error = std::max(std::abs(file[6] - g), std::abs(file[7])) / g;
    const double estimate = warned_error(output);
    if (estimate > 0) {
      EXPECT_LE(error, estimate) << d;
      EXPECT_LE(estimate, 1000 * error) << d;
    } else {
      EXPECT_LT(error, 1e-8) << d;
    }
    EXPECT_EQ(estimate > 0, d != "1e-4") << output;
  }
}

TEST_F(FirstOrder, OfAStateAtZeroIsNotMeasuredByTheRoundingOfItsSlopes) {
  // x3 is 0 at the point and in units 1e3, u1 in units 1e7 and the equation times 1e8. The slope
  // of the equation by x3 is 0 in truth, its rounding tiny beside x3's other slopes, and it must
  // not give x3 its unit. In units 1 the policy is the same and no warning either.
  const auto model = [](const std::string& x3, const std::string& u1, const std::string& u1n,
                        const std::string& u1_value, const std::string& x3_unit,
                        const std::string& scale) {
    return R"(model name = "b", order = 1, state = 4, endog = 1;
      state (x1, x1n) = 1.214, (x2, x2n) = 0.703, (x3, x3n) = 0.0, (x4, x4n) = 1.977;
      endog (u1, u1n) = )" +
           u1_value + R"(;
      trans x1n = 1.214 + 0.518*(x1 - 1.214) + 0.134*)" +
           x3 + R"( - 0.179*(exp(0.5*(x1 - 1.214)) - 1);
      trans x2n = 0.703 + 0.484*(x2 - 0.703) + 0.033*(x4 - 1.977) + 0.098*(x2 - 0.703)*()" +
           u1 + R"( - 1.004);
      trans x3n = )" +
           x3_unit + "*(0.512*" + x3 + " + 0.1*(" + u1 + " - 1.004) - 0.252*(exp(0.5*" + x3 +
           R"() - 1));
      trans x4n = 1.977 + 0.52*(x4 - 1.977) + 0.029*(x2 - 0.703) + 0.212*(exp(0.5*(x4 - 1.977)) - 1) + 0.043*(x4 - 1.977)*()" +
           u1 + R"( - 1.004);
      euler )" +
           scale + "*((" + u1 + " - 1.004) - 0.773*(" + u1n + " - 1.004) + 0.134*(x2 - 0.703) + " +
           "0.516*(x4 - 1.977) - 0.094*(" + u1 + " - 1.004)^2 + 0.162*log(" + u1 +
           "/1.004) + 0.02*" + x3 + "*(" + u1n + R"( - 1.004)) = 0;
      set output_file precision 17; solve;)";
  };
  const std::string in_units_1 = run(model("x3", "u1", "u1n", "1.004", "1", "1"));
  EXPECT_THAT(in_units_1, testing::Not(testing::HasSubstr("may have lost"))) << in_units_1;
  const Numbers wanted = numbers_of("b.d");
  const std::string output = run(model("(x3/1000.0)", "(u1/10000000.0)", "(u1n/10000000.0)",
                                       "10040000.0", "1000.0", "100000000.0"));
  EXPECT_THAT(output, testing::Not(testing::HasSubstr("may have lost"))) << output;
  const Numbers file = numbers_of("b.d");
  ASSERT_EQ(file.size(), wanted.size()) << output;
  // The slopes by x1 to x4, in units of 1e7 per unit of each state, right to rounding beside the
  // largest, 0.77.
  const Numbers units = {1e7, 1e7, 1e4, 1e7};
  for (std::size_t k = 0; k < 4; ++k)
    EXPECT_NEAR(file[file.size() - 4 + k] / units[k], wanted[wanted.size() - 4 + k], 1e-13) << k;
}

}  // namespace
}  // namespace zel
