// Where the variables are not at a steady state, pass 1 says so before its results, and goes on.

#include <cmath>
#include <sstream>
#include <vector>

#include "solver/fixture.h"

namespace zel {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using SteadyState = SolverTest;

constexpr double alpha = 0.36;
constexpr double beta = 0.96;
const double kss = std::pow(alpha * beta, 1 / (1 - alpha));
const double css = std::pow(kss, alpha) - kss;

const std::string euler_in_units =
    "e_unit*c_unit/c = e_unit*beta*alpha*exp(z1)*(k1/k_unit)^(alpha - 1)*c_unit/c1";

/// The growth model of the README with capital in `k_unit`, consumption in `c_unit` and the Euler
/// equation times `e_unit`, at k = `k` and c = `c` in the model's own units, with `drift` added to
/// z1.
std::string growth(const std::string& units, const std::string& k, const std::string& c,
                   const std::string& drift = "0", const std::string& euler = euler_in_units) {
  return "param alpha = 0.36, beta = 0.96, rho = 0.9, " + units + R"(;
    param kss = (alpha*beta)^(1/(1 - alpha)), css = kss^alpha - kss;
    model name = "growth", order = 2, state = 2, endog = 1, pert = 1;
    var sigma = 0, e = [0, 1];
    pert sigma;
    random e;
    state (k, k1) = k_unit*)" +
         k + ", (z, z1) = 0;\nendog (c, c1) = c_unit*" + c + R"(;
    trans k1 = k_unit*(exp(z)*(k/k_unit)^alpha - c/c_unit), z1 = rho*z + )" +
         drift + R"( + sigma*e;
    euler )" +
         euler + R"(;
    set output_file precision 17;
  )";
}

/// The lines of `output` that begin with "Warning: ".
std::vector<std::string> warnings(const std::string& output) {
  std::istringstream in(output);
  std::vector<std::string> found;
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("Warning: ")) found.push_back(line);
  return found;
}

/// A warning that names `subject`, followed by a value that should be `value` times the unit of
/// the quantity, unless `value` is NaN.
struct Warned {
  std::string subject;
  double value;
  char unit;  ///< 'k' for capital, 'e' for the Euler equation, '1' for none
};

struct Units {
  std::string text;
  double k;
  double e;
};

void expect_warnings(const std::string& output, const std::vector<Warned>& wanted,
                     const Units& units) {
  const std::vector<std::string> got = warnings(output);
  ASSERT_EQ(got.size(), wanted.size()) << output;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const std::size_t at = got[i].find(wanted[i].subject);
    ASSERT_NE(at, std::string::npos) << got[i];
    if (std::isnan(wanted[i].value)) continue;
    const double unit = wanted[i].unit == 'k' ? units.k : wanted[i].unit == 'e' ? units.e : 1;
    const double value = std::stod(got[i].substr(at + wanted[i].subject.size()));
    EXPECT_NEAR(value, wanted[i].value * unit, 1e-6 * std::abs(wanted[i].value * unit)) << got[i];
  }
}

const Units own_units{"k_unit = 1, c_unit = 1, e_unit = 1", 1, 1};
const Units other_units{"k_unit = 1e9, c_unit = 1e-6, e_unit = 1e-12", 1e9, 1e-12};

const Warned first_order_check{"of the first-order check are not near 0, the farthest ", NAN, '1'};

TEST_F(SteadyState, IsWarnedWhereAnEquationDoesNotHoldInAnyUnits) {
  struct Point {
    std::string k, c, drift;
    std::vector<Warned> wanted;
  };
  const Point points[] = {
      {"kss", "css", "0", {}},
      // Typed to 7 digits, it leaves the first-order check at 7e-7 and the solution 1e-7 off.
      {"0.1901172", "0.3599905", "0", {}},
      // At k = kss the Euler equation holds whatever c is.
      {"kss",
       "1.1*css",
       "0",
       {{"the transition of k1 gives ", kss - 0.1 * css, 'k'}, first_order_check}},
      {"1.01*kss",
       "css",
       "0",
       {{"Euler equation 1 is ", (1 - std::pow(1.01, alpha - 1)) / css, 'e'},
        {"the transition of k1 gives ", std::pow(1.01 * kss, alpha) - css, 'k'},
        first_order_check}},
      {"kss", "css", "0.002", {{"the transition of z1 gives ", 0.002, '1'}, first_order_check}},
  };
  for (const Units& units : {own_units, other_units})
    for (const auto& [k, c, drift, wanted] : points) {
      SCOPED_TRACE(units.text + ": k = " + k + ", c = " + c + ", drift " + drift);
      const std::string output = run(growth(units.text, k, c, drift) + "solve;");
      expect_warnings(output, wanted, units);
      // The solve goes on, to the end of pass 2.
      EXPECT_THAT(output, HasSubstr("Done with computing 2-order derivatives.\nTime use = "));
      EXPECT_TRUE(exists("growth.d"));
    }
}

TEST_F(SteadyState, AnEquationOfOneTermIsMeasuredByItsSlopes) {
  // Its one term is its value, which rounding leaves near 0 at some steady states and not at
  // others.
  const auto in_logs = [](const std::string& k, const std::string& discount) {
    const std::string model =
        growth(own_units.text, k, "css", "0", "log(beta*alpha*exp(z1)*k1^(alpha - 1)*c/c1) = 0");
    return replaced(model, "beta = 0.96", "beta = " + discount) + "solve;";
  };
  for (const std::string other_beta : {"0.95", "0.97", "0.99"})
    EXPECT_THAT(warnings(run(in_logs("kss", other_beta))), IsEmpty()) << other_beta;
  expect_warnings(run(in_logs("1.01*kss", "0.96")),
                  {{"Euler equation 1 is ", (alpha - 1) * std::log(1.01), '1'},
                   {"the transition of k1 gives ", std::pow(1.01 * kss, alpha) - css, 'k'},
                   first_order_check},
                  own_units);
}

TEST_F(SteadyState, IsCheckedAtTheValuesThatATestOrASimulationLeaves) {
  const std::string setup = growth(own_units.text, "kss", "css") +
                            "solve; set random_data normal(0, 1, 1); set simu_limit 1;"
                            "start k = 1.1*kss;";
  const Warned transition{"the transition of k1 gives ", NAN, 'k'};
  const Warned euler{"Euler equation 1 is ", NAN, 'e'};
  struct Road {
    std::string statements;
    std::vector<Warned> wanted;
  };
  const Road roads[] = {
      {"simulate k; solve pass = 1;", {euler, transition, first_order_check}},
      {"test c; solve pass = 1;", {euler, transition, first_order_check}},
      // The values at t are back, but not those at t+1, at which pass 1 linearises too.
      {"test c; start k = kss, c = css; solve pass = 1;", {euler, first_order_check}},
      {"simulate k; start k = kss, k1 = kss, c = css, c1 = css; solve pass = 1;", {}},
  };
  for (const auto& [statements, wanted] : roads) {
    SCOPED_TRACE(statements);
    expect_warnings(run_after(setup, statements), wanted, own_units);
  }
}

TEST_F(SteadyState, AnEulerEquationWithAMatrixIsCheckedInEveryBeliefState) {
  // The Euler equation is off by c^-gamma 0.01 (d1 - 0.3), which the second row of the matrix,
  // [0.3, 0.7], averages to 0 and the first, [0.85, 0.15], to 0.0055 c^-gamma.
  const std::string model = replaced(
      declare("regimes"), "euler (c^(-gamma) = ", "euler (c^(-gamma)*(1 + 0.01*(d1 - 0.3)) = ");
  const double k = std::pow(0.36 / (1 / 0.96 - 1 + 0.1), 1 / (1 - 0.36));
  const double c = std::pow(k, 0.36) - 0.1 * k;
  const std::string output = run(model + "solve;");
  expect_warnings(output, {{"Euler equation 1 is ", 0.0055 / std::pow(c, 3), '1'}}, own_units);
  EXPECT_THAT(warnings(output), testing::ElementsAre(HasSubstr(" in belief state 1, not 0")));
  EXPECT_TRUE(exists("regimes.d"));
  EXPECT_THAT(warnings(run(declare("regimes") + "solve;")), IsEmpty());
}

}  // namespace
}  // namespace zel
