// A solve says when its numbers may have lost digits, and only then.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "solver/fixture.h"

namespace zel {
namespace {

using LostDigits = SolverTest;

/// The estimated errors of each order that the warnings of an output give.
std::map<int, double> warned_errors(const std::string& output) {
  const std::string warning = "Warning: the linear system of pass 2 at order ";
  const std::string lost = " may have lost ";
  const std::string about = " of its 16 digits: its estimated error is about ";
  std::map<int, double> errors;
  for (std::size_t at = output.find(warning); at != std::string::npos;
       at = output.find(warning, at + 1)) {
    const std::size_t order = at + warning.size();
    EXPECT_EQ(output.compare(order + 1, lost.size(), lost), 0) << output.substr(at);
    const std::size_t size = output.find(about, order) + about.size();
    EXPECT_EQ(output.compare(output.find(' ', size), 15, " of its scale.\n"), 0);
    errors[output[order] - '0'] = std::stod(output.substr(size));
  }
  return errors;
}

TEST_F(LostDigits, AVariableFixedByTwoNearlyEqualEquationsIsWarnedOfWhereItsErrorMayShow) {
  // u solves F(u) = 1.22808 alone. The second equation adds D (w - 0.7) to the first, so w = 0.7
  // and all its derivatives are 0; but the two right-hand sides differ by their rounding, which w
  // takes times 1/D.
  const std::string F =
      "u + 0.3*sin(u - 1.02 + 0.4*sigma*e) + 0.2*exp(0.7*sigma*e)*u^2 - 0.1*atan(u*sigma*e)";
  const auto model = [&](const std::string& name, const std::string& policies,
                         const std::string& equations) {
    return R"(model name = ")" + name + R"(", order = 4, endog = )" +
           std::to_string(std::ranges::count(policies, '=')) + R"(, pert = 1;
      var sigma = 0, e = [0, 1.5, 1.0, 3.2]; policy )" +
           policies + R"(; pert sigma; random e;
      euler )" +
           equations + R"(; set output_file precision 17; solve;)";
  };
  run(model("u", "u = 1.02", F + " = 1.228080"));
  const Numbers u = numbers_of("u.d");

  const struct {
    std::string w, second;
    std::set<int> warned;
    std::string line = "";  // one of the warnings in full
  } cases[] = {
      {"0.7",
       F + " + 1e-11*(w - 0.7) = 1.228080",
       {2, 3, 4},
       "\nWarning: the linear system of pass 2 at order 3 may have lost 12 of its 16 digits: its "
       "estimated error is about 0.00028 of its scale.\n"},
      {"0.7", F + " + 1e-9*(w - 0.7) = 1.228080", {2, 3, 4}},
      {"0.7", F + " + 1e-8*(w - 0.7) = 1.228080", {2, 3, 4}},
      {"0.7", F + " + 1e-6*(w - 0.7) = 1.228080", {}},
      // The second equation in units 1e-20 and w in 1e-12: the matrix as it is written is singular
      // to working precision, and no digit is lost.
      {"0.7e-12", "1e-20*(" + F + " + 0.1*(1e12*w - 0.7) - 1.228080) = 0", {}},
  };
  for (const auto& [w, second, warned, line] : cases) {
    const std::string output = run(model("w", "u = 1.02, w = " + w, F + " = 1.228080, " + second));
    const Numbers file = numbers_of("w.d");
    ASSERT_EQ(file.size(), 14U) << second << output;
    const std::map<int, double> errors = warned_errors(output);
    std::set<int> orders;
    for (const auto& [order, error] : errors) orders.insert(order);
    EXPECT_EQ(orders, warned) << second;
    EXPECT_THAT(output, testing::HasSubstr(line));
    for (int order = 1; order <= 4; ++order) {
      const double u_k = file[4 + 2 * order];
      const double w_k = file[5 + 2 * order];
      const double error = std::max(std::abs(u_k - u[4 + order]), std::abs(w_k));
      const double scale = std::max(std::abs(u_k), std::abs(w_k));
      // Where there is no warning the numbers are right to 1e-8 of their scale, and where there is
      // one its estimate is not below their error.
      const double allowed = errors.contains(order) ? errors.at(order) : 1e-8;
      EXPECT_LE(error, allowed * scale) << second << " at order " << order;
    }
  }
}

/// The largest difference between the derivatives of `order` that involve a perturbation variable,
/// in two files of a model with one state and one perturbation variable, over the largest of all
/// derivatives of that order in `wanted`.
double pass2_error(const Numbers& got, const Numbers& wanted, int order) {
  const auto nfuncs = static_cast<std::size_t>(wanted[2]);
  // The point and the values, then order by order the indices x...x, sigma x...x, and so on.
  std::size_t first = 3 + 1 + nfuncs;
  for (int k = 1; k < order; ++k) first += (k + 1) * nfuncs;
  double error = 0;
  double scale = 0;
  for (std::size_t at = first; at < first + (order + 1) * nfuncs; ++at) {
    scale = std::max(scale, std::abs(wanted[at]));
    if (at >= first + nfuncs) error = std::max(error, std::abs(got[at] - wanted[at]));
  }
  return error / scale;
}

TEST_F(LostDigits, AnEstimateGrowsWithTheErrorAndNotWithTheOrder) {
  // The second equation adds D times an equation of its own to the first, so that every D gives
  // the answer of that equation alone. Pass 2 solves each order in groups that are each nearly
  // singular, and the error that one passes on to the next is mostly one that the next cancels.
  const std::string first = "u - 0.9*un + 0.2*x + 0.1*exp(v - 1) + 0.05*u^2 + sigma*0.1*x - 0.45";
  const std::string second = "v - 0.8*vn + 0.3*x - 0.2*u + 0.1*log(u) + 0.05*x*v - 0.35";
  const auto model = [](const std::string& equations) {
    return R"(model name = "ns", order = 3, state = 1, endog = 2, pert = 1;
      var sigma = 0; state (x, xn) = 1; endog (u, un) = 1, (v, vn) = 1; pert sigma;
      trans xn = 0.5*x + 0.1*u + 0.4;
      euler )" +
           equations + "; set output_file precision 17; solve;";
  };
  run(model(first + " = 0, " + second + " = 0"));
  const Numbers wanted = numbers_of("ns.d");
  std::map<std::string, std::map<int, double>> estimates;
  for (const std::string d : {"1e-5", "1e-7", "1e-9", "1e-11"}) {
    const std::string output =
        run(model(first + " = 0, (" + first + ") + " + d + "*(" + second + ") = 0"));
    const Numbers file = numbers_of("ns.d");
    ASSERT_EQ(file.size(), wanted.size()) << output;
    EXPECT_THAT(output, testing::Not(testing::HasSubstr("16 of its 16 digits"))) << d;
    estimates[d] = warned_errors(output);
    for (int order = 1; order <= 3; ++order) {
      const double error = pass2_error(file, wanted, order);
      if (estimates[d].contains(order)) {
        EXPECT_LE(error, estimates[d][order]) << d << " at order " << order;
        EXPECT_LE(estimates[d][order], 1000 * error) << d << " at order " << order;
      } else {
        EXPECT_LT(error, 1e-8) << d << " at order " << order;
      }
    }
  }
  // The error and its estimate grow as 1/D at every order.
  EXPECT_TRUE(estimates["1e-5"].empty());
  for (int order = 1; order <= 3; ++order)
    EXPECT_LT(estimates["1e-11"][order], 1000 * estimates["1e-9"][order]) << order;
}

TEST_F(LostDigits, NoneAreLostInWideUnitsWhereTheNumbersAreRight) {
  // Exact to rounding, with its variables in units from 1e-23 to 1e6 and its equations times
  // factors from 1e-16 to 1e22: u3 = 1640000 (1 - 0.359 sigma), and u1 and u2 follow.
  const std::string output = run(R"(model name = "fa4", order = 1, endog = 3, pert = 1;
    var sigma = 0; policy u1 = 6.48e-23, u2 = 0.0023, u3 = 1640000; pert sigma;
    euler ((u1/6.48e-23) - 0.261*(u3/1640000) + 0.01*(u2/0.0023) + 0.3*sigma)*1.34e+22 = 0.749*1.34e+22,
          ((u2/0.0023) - 0.366*(u1/6.48e-23) - 0.2*sigma)*4.5e-16 = 0.634*4.5e-16,
          ((u3/1640000) + 0.359*sigma)*55 = 55;
    set output_file precision 17; solve;)");
  EXPECT_THAT(output, testing::Not(testing::HasSubstr("may have lost"))) << output;
  const double y1 = (-0.261 * 0.359 - 0.3 - 0.01 * 0.2) / (1 + 0.01 * 0.366);
  const Numbers file = numbers_of("fa4.d");
  ASSERT_EQ(file.size(), 3U + 1 + 3 + 3);
  EXPECT_THAT((Numbers{file[7] / 6.48e-23, file[8] / 0.0023, file[9] / 1640000}),
              Near({y1, 0.2 + 0.366 * y1, -0.359}, 1e-15));
}

TEST_F(LostDigits, PassTwoWarnsWhereWhatCancelsLosesDigits) {
  // The growth model in other units, with w fixed by two nearly repeated equations: the second
  // minus 1e-4 times the first fixes w = 1e-6 exp(z/1e5) (k/1e6)^0.5, with no sigma in it. Its
  // sigma-sigma derivative is what two right-hand sides of 1e7 and more leave where they cancel.
  const auto model = [](const std::string& second) {
    return R"(param alpha = 0.36, beta = 0.96, rho = 0.9;
      param kss = (alpha*beta)^(1/(1 - alpha)), css = kss^alpha - kss;
      model name = "w3", order = 2, state = 2, endog = 2, pert = 1;
      state (k, k1) = 1e6*kss, (z, z1) = 0;
      endog (c, c1) = 0.01*css, (w, w1) = 1e-6*kss^0.5;
      var sigma = 0, e = [0, 1, 0]; pert sigma; random e;
      trans k1 = 1e6*(exp(z/1e5)*(k/1e6)^alpha - c/0.01), z1 = 1e5*(rho*z/1e5 + sigma*e);
      euler 1e7*(0.01/c - 0.01*beta*alpha*exp(z1/1e5)*(k1/1e6)^(alpha - 1)/c1) = 0,
            1e3*()" +
           second + R"() = 0; set output_file precision 17; solve;)";
  };
  const std::string w = "1.3e-9*(w/1e-6 - exp(z/1e5)*(k/1e6)^0.5)";
  const std::string alone = run(model(w));
  EXPECT_THAT(alone, testing::Not(testing::HasSubstr("may have lost"))) << alone;
  const std::string output =
      run(model("0.01/c - 0.01*beta*alpha*exp(z1/1e5)*(k1/1e6)^(alpha - 1)/c1 + " + w));
  EXPECT_TRUE(warned_errors(output).contains(2)) << output;
  // The warning is true: w's sigma-sigma derivative, the last number, is far from 0 beside w's
  // second derivative by z, 4.4e-17, with z in its units of 1e5.
  const Numbers file = numbers_of("w3.d");
  EXPECT_GT(std::abs(file.back()), 1e-8 * 4.4e-17 * 1e10) << output;
}

TEST_F(LostDigits, APerturbationVariableIsMeasuredByHowItMovesTheStates) {
  // Each model as written is one in units 1 with two equations that nearly repeat each other. Its
  // first derivatives by sigma are 0 in truth, so they give sigma no unit: in "b1" their rounding
  // is far from 0 in the units of sigma, and in "b2" they are exactly 0. Sigma then moves the
  // states by its shock, and that gives it a unit in which the digits that the second order loses
  // show, in any units.
  const std::string b1 = R"(model name = "b1", order = 2, state = 2, endog = 3, pert = 1;
    var sigma = 0, e = [0, 1, 0, 3];
    state (x1, x1n) = 0.0, (x2, x2n) = 4495000000000.0;
    endog (u1, u1n) = 1.203, (u2, u2n) = 0.0, (u3, u3n) = 5254.0;
    pert sigma; random e;
    trans x1n = 3.7e-13*(0.574*(x1/3.7e-13) - 0.046*(u1 - 1.203) + (sigma/3.7e-15)*(0.832*e));
    trans x2n = 2.5e12*(1.798 + 0.389*((x2/2.5e12) - 1.798) + 0.154*(x1/3.7e-13) + 0.006*(u1 - 1.203) + 0.175*(u2/2.5e24) - 0.17*((u3/3700) - 1.42) + (sigma/3.7e-15)*(0.686*e));
    euler 1e25*((u1 - 1.203) - 0.564*(u1n - 1.203) + 0.034*((u3n/3700) - 1.42) + 0.532*((x2/2.5e12) - 1.798) - (sigma/3.7e-15)*0.165*((x2/2.5e12) - 1.798) - (sigma/3.7e-15)*(sigma/3.7e-15)*0.279 - (sigma/3.7e-15)*e*0.135*(u1n - 1.203)) = 0,
          1e-23*((u2/2.5e24) - 0.569*(u2n/2.5e24) + 0.123*(x1/3.7e-13) - 0.438*((x2/2.5e12) - 1.798) + (sigma/3.7e-15)*0.178*(x1/3.7e-13) + (sigma/3.7e-15)*(sigma/3.7e-15)*0.18) = 0,
          ((u2/2.5e24) - 0.569*(u2n/2.5e24) + 0.123*(x1/3.7e-13) - 0.438*((x2/2.5e12) - 1.798) + (sigma/3.7e-15)*0.178*(x1/3.7e-13) + (sigma/3.7e-15)*(sigma/3.7e-15)*0.18) + 1.234567e-06*(((u3/3700) - 1.42) - 0.368*((u3n/3700) - 1.42) - 0.108*(u1 - 1.203) - 0.092*(u2/2.5e24) - 0.068*(u2n/2.5e24) + (sigma/3.7e-15)*(sigma/3.7e-15)*0.07) = 0;
    set output_file precision 17; solve;)";
  const std::string t1 = R"(model name = "t1", order = 2, state = 2, endog = 3, pert = 1;
    var sigma = 0, e = [0, 1, 0, 3];
    state (x1, x1n) = 0.0, (x2, x2n) = 1.798;
    endog (u1, u1n) = 1.203, (u2, u2n) = 0.0, (u3, u3n) = 1.42;
    pert sigma; random e;
    trans x1n = 0.574*x1 - 0.046*(u1 - 1.203) + sigma*(0.832*e);
    trans x2n = 1.798 + 0.389*(x2 - 1.798) + 0.154*x1 + 0.006*(u1 - 1.203) + 0.175*u2 - 0.17*(u3 - 1.42) + sigma*(0.686*e);
    euler (u1 - 1.203) - 0.564*(u1n - 1.203) + 0.034*(u3n - 1.42) + 0.532*(x2 - 1.798) - sigma*0.165*(x2 - 1.798) - sigma*sigma*0.279 - sigma*e*0.135*(u1n - 1.203) = 0,
          u2 - 0.569*u2n + 0.123*x1 - 0.438*(x2 - 1.798) + sigma*0.178*x1 + sigma*sigma*0.18 = 0,
          (u3 - 1.42) - 0.368*(u3n - 1.42) - 0.108*(u1 - 1.203) - 0.092*u2 - 0.068*u2n + sigma*sigma*0.07 = 0;
    set output_file precision 17; solve;)";
  // In b2, sigma is written 1e24 times too large; b2u is the same model in units 1.
  const auto b2 = [](const std::string& name, const std::string& sigma_unit,
                     const std::string& u2_unit, const std::string& u2_value,
                     const std::string& x1_unit) {
    const std::string sigma = "(sigma/" + sigma_unit + ")";
    const std::string u2 = "(u2/" + u2_unit + ")";
    const std::string u2n = "(u2n/" + u2_unit + ")";
    const std::string x1 = "(x1/" + x1_unit + ")";
    const std::string F = "((" + u2 + " - 0.553) - 0.87*(" + u2n + " - 0.553) + 0.087*(" + u2 +
                          " - 0.553)^2 - 0.096*(exp(0.535*" + sigma + "*e) - 1))";
    return R"(model name = ")" + name + R"(", order = 2, state = 1, endog = 2, pert = 1;
      var sigma = 0, e = [0, 1, 0, 3];
      state (x1, x1n) = 0.0; endog (u1, u1n) = 0.702, (u2, u2n) = )" +
           u2_value + R"(; pert sigma; random e;
      trans x1n = )" +
           x1_unit + "*(0.436*" + x1 + " + 0.15*(" + u2 + " - 0.553) - 0.109*(exp(0.5*" + x1 +
           ") - 1) - 0.009*" + x1 + "*(u1 - 0.702) + " + sigma + R"(*(0.542*e));
      euler )" +
           F + " + 1.234567e-11*((u1 - 0.702) - 0.368*(u1n - 0.702) - 0.15*(" + u2 +
           " - 0.553) - 0.269*" + x1 + " + 0.023*log(u1/0.702) + 0.006*" + x1 +
           "*(u1n - 0.702) - " + sigma + "*0.18*" + x1 + ") = 0, " + F +
           " = 0; set output_file precision 17; solve;";
  };
  const std::string t2 = R"(model name = "t2", order = 2, state = 1, endog = 2, pert = 1;
    var sigma = 0, e = [0, 1, 0, 3];
    state (x1, x1n) = 0.0; endog (u1, u1n) = 0.702, (u2, u2n) = 0.553; pert sigma; random e;
    trans x1n = 0.436*x1 + 0.15*(u2 - 0.553) - 0.109*(exp(0.5*x1) - 1) - 0.009*x1*(u1 - 0.702) + sigma*(0.542*e);
    euler (u1 - 0.702) - 0.368*(u1n - 0.702) - 0.15*(u2 - 0.553) - 0.269*x1 + 0.023*log(u1/0.702) + 0.006*x1*(u1n - 0.702) - sigma*0.18*x1 = 0,
          (u2 - 0.553) - 0.87*(u2n - 0.553) + 0.087*(u2 - 0.553)^2 - 0.096*(exp(0.535*sigma*e) - 1) = 0;
    set output_file precision 17; solve;)";
  run(t1);
  const Numbers truth1 = numbers_of("t1.d");
  run(t2);
  const Numbers truth2 = numbers_of("t2.d");
  // The derivative of u1 that is furthest off, where it is in the file, and its unit there.
  const struct {
    std::string model, name;
    const Numbers& truth;
    std::size_t at;
    double unit;
  } cases[] = {
      {b1, "b1", truth1, 27, 3.7e-15 * 3.7e-13},  // by sigma and x1
      {b2("b2", "1e+24", "1e-21", "5.53e-22", "2.5e-13"), "b2", truth2, 15, 1e48},  // by sigma
      {b2("b2u", "1", "1", "0.553", "1"), "b2u", truth2, 15, 1},                    // twice
  };
  for (const auto& c : cases) {
    const std::string output = run(c.model);
    EXPECT_TRUE(warned_errors(output).contains(2)) << c.name << '\n' << output;
    // The warning is true: the derivative is off by more than 1e-8 of the order's scale.
    const Numbers file = numbers_of(c.name + ".d");
    ASSERT_EQ(file.size(), c.truth.size()) << output;
    double scale = 0;
    for (std::size_t at = c.truth.size() - (c.at == 27 ? 18 : 6); at < c.truth.size(); ++at)
      scale = std::max(scale, std::abs(c.truth[at]));
    EXPECT_GT(std::abs(file[c.at] * c.unit - c.truth[c.at]), 1e-8 * scale) << c.name;
  }
}

TEST_F(LostDigits, TheSameModelInOtherUnitsHasTheSameWarnings) {
  // The second equation is the first plus 0.001 (w - 0.7), so that w is 0.7 throughout and all its
  // derivatives are 0. In units from 1e-11 to 1e4 rounding gives them values that are large in
  // those units, but as small beside the scale of the policy as in units 1.
  const std::string in_units_1 = R"(
model name = "s1", order = 2, state = 3, endog = 2, pert = 2;
var sigma = 0, tau = 0.0, e1 = [0.17866468], stay = 0.852;
state (x1, x1n) = 0.0, (x2, x2n) = 0.42, (x3, x3n) = 1.99;
endog (u1, u1n) = 1.44, (w, wn) = 0.7;
pert sigma, tau;
random e1;
uf1(fa, fb) = fa^2 + fa*fb;
trans x1n = (((-0.0309*x1 + 0.0869*u1 - 0.0292*atan((0.86*u1) - 2.3384)) + 0.299*(tau*u1)) - 0.495*(tau*e1) - 0.1494590529868934 + sigma*(0.77*e1 + 0.418*(e1*x1) + 0.356*(e1*u1)));
trans x2n = (((-0.187*x2 + 0.142*x1n) + 0.203*(tau*x2)) + 0.519*(tau*e1) + 0.49854 + sigma*(0.38*e1 - 0.237*(e1*x2)));
trans x3n = ((-0.0994*x3 + 0.109*u1 - 0.165*x2n) - 0.32*(tau*x3) + 2.100146 + sigma*(0.71*e1 + 0.0774*tan((0.33*x1 - 0.53*(sigma*e1)) - 0.048)));
euler (((u1 + 0.133*cos((-0.78*x2 - 0.79*tau) - 0.2424) + 0.189*uf1((-0.87*x2) + 1.2654, (-0.86*x3) + 1.6524)) + 0.499*(tau*e1*x1)) + 0.246*exp(0.5*(tau*e1)) + sigma*(0.385*(x1*x1) + 0.126*1.0 + 0.429*(sigma*tau)) + 0.29*(exp(0.89*sigma*e1) - 1) + 0.136*exp(0.41*tau)*tau) = (1.9410269296965819),
      (((u1 + 0.133*cos((-0.78*x2 - 0.79*tau) - 0.2424) + 0.189*uf1((-0.87*x2) + 1.2654, (-0.86*x3) + 1.6524)) + 0.499*(tau*e1*x1)) + 0.246*exp(0.5*(tau*e1)) + sigma*(0.385*(x1*x1) + 0.126*1.0 + 0.429*(sigma*tau)) + 0.29*(exp(0.89*sigma*e1) - 1) + 0.136*exp(0.41*tau)*tau + 0.001*(w - 0.7)) = (1.9410269296965819);
set output_file precision 17;
solve;
)";
  const std::string as_written = R"(
model name = "s", order = 2, state = 3, endog = 2, pert = 2;
var sigma = 0, tau = 0.0, e1 = [0.17866468], stay = 0.852;
state (x1, x1n) = 0.0, (x2, x2n) = 5.4179999999999999e-08, (x3, x3n) = 6.8058;
endog (u1, u1n) = 4.1615999999999999e-11, (w, wn) = 8260.0;
pert sigma, tau;
random e1;
uf1(fa, fb) = fa^2 + fa*fb;
trans x1n = 5.21*(((-0.0309*(x1/5.21) + 0.0869*(u1/2.8899999999999998e-11) - 0.0292*atan((0.86*(u1/2.8899999999999998e-11)) - 2.3384)) + 0.299*(tau*(u1/2.8899999999999998e-11))) - 0.495*(tau*e1) - 0.1494590529868934 + sigma*(0.77*e1 + 0.418*(e1*(x1/5.21)) + 0.356*(e1*(u1/2.8899999999999998e-11))));
trans x2n = 1.29e-07*(((-0.187*(x2/1.29e-07) + 0.142*(x1n/5.21)) + 0.203*(tau*(x2/1.29e-07))) + 0.519*(tau*e1) + 0.49854 + sigma*(0.38*e1 - 0.237*(e1*(x2/1.29e-07))));
trans x3n = 3.42*((-0.0994*(x3/3.42) + 0.109*(u1/2.8899999999999998e-11) - 0.165*(x2n/1.29e-07)) - 0.32*(tau*(x3/3.42)) + 2.100146 + sigma*(0.71*e1 + 0.0774*tan((0.33*(x1/5.21) - 0.53*(sigma*e1)) - 0.048)));
euler ((((u1/2.8899999999999998e-11) + 0.133*cos((-0.78*(x2/1.29e-07) - 0.79*tau) - 0.2424) + 0.189*uf1((-0.87*(x2/1.29e-07)) + 1.2654, (-0.86*(x3/3.42)) + 1.6524)) + 0.499*(tau*e1*(x1/5.21))) + 0.246*exp(0.5*(tau*e1)) + sigma*(0.385*((x1/5.21)*(x1/5.21)) + 0.126*1.0 + 0.429*(sigma*tau)) + 0.29*(exp(0.89*sigma*e1) - 1) + 0.136*exp(0.41*tau)*tau)*5.2700000000000003e-11 = (1.9410269296965819)*5.2700000000000003e-11,
      ((((u1/2.8899999999999998e-11) + 0.133*cos((-0.78*(x2/1.29e-07) - 0.79*tau) - 0.2424) + 0.189*uf1((-0.87*(x2/1.29e-07)) + 1.2654, (-0.86*(x3/3.42)) + 1.6524)) + 0.499*(tau*e1*(x1/5.21))) + 0.246*exp(0.5*(tau*e1)) + sigma*(0.385*((x1/5.21)*(x1/5.21)) + 0.126*1.0 + 0.429*(sigma*tau)) + 0.29*(exp(0.89*sigma*e1) - 1) + 0.136*exp(0.41*tau)*tau + 0.001*((w/11800.0) - 0.7))*21.6 = (1.9410269296965819)*21.6;
set output_file precision 17;
solve;
)";
  for (const std::string& model : {in_units_1, as_written})
    EXPECT_THAT(run(model), testing::Not(testing::HasSubstr("may have lost"))) << model;
}

}  // namespace
}  // namespace zel
