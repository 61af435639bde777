// Where the variables are not at a steady state, or a shock still acts there, the solve says so
// before its results, and goes on.

#include <array>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <vector>

#include "solver/fixture.h"

namespace zel {
namespace {

using testing::ElementsAre;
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

/// The warnings of `output` that say the variables are not at a steady state.
std::vector<std::string> steady_warnings(const std::string& output) {
  std::vector<std::string> found = warnings(output);
  std::erase_if(found, [](const std::string& line) {
    return line.find("not at a steady state") == std::string::npos;
  });
  return found;
}

std::string number(double value) {
  std::ostringstream text;
  text << std::setprecision(17) << value;
  return text.str();
}

/// A linear model with two states and two policies, at the point `at` (x1, x2, u1, u2) in its own
/// units, each variable written as itself over its unit `unit` and each Euler equation times
/// `scale`. Its constants hold the equations there to rounding, and `miss` more is added to the
/// first Euler equation, in its units before `scale`. That equation also holds 0.1*3 - 0.3, which
/// rounding leaves at 5.6e-17.
std::string linear(const std::array<double, 4>& at, const std::array<double, 4>& unit,
                   const std::array<double, 2>& scale, double miss = 0) {
  const auto [x1, x2, u1, u2] = at;
  const auto in_units = [&](const std::string& variable, int i) {
    return "(" + variable + "/" + number(unit[i]) + ")";
  };
  const std::string vx1 = in_units("x1", 0), vx2 = in_units("x2", 1), vu1 = in_units("u1", 2),
                    vu2 = in_units("u2", 3), vu2n = in_units("u2n", 3);
  return R"(model name = "fa1", order = 1, state = 2, endog = 2, pert = 1;
    var sigma = 0;
    state (x1, x1n) = )" +
         number(unit[0] * x1) + ", (x2, x2n) = " + number(unit[1] * x2) +
         ";\n endog (u1, u1n) = " + number(unit[2] * u1) + ", (u2, u2n) = " + number(unit[3] * u2) +
         ";\n pert sigma;\n trans x1n = " + number(unit[0]) + "*(0.5*" + vx1 + " + 0.3*" + vu1 +
         " + 0.2*" + vu2 + " - " + number(0.5 * x1 + 0.3 * u1 + 0.2 * u2 - x1) +
         ");\n trans x2n = " + number(unit[1]) + "*(0.4*" + vx2 + " + 0.1*" + vx1 + " - 0.3*" +
         vu2 + " - " + number(0.4 * x2 + 0.1 * x1 - 0.3 * u2 - x2) + ");\n euler (" + vu1 +
         " - 0.7*" + vx1 + " + 0.1*3 - 0.3 - " + number(u1 - 0.7 * x1 + miss) + ")*" +
         number(scale[0]) + " = 0,\n (" + vu2 + " - 0.9*" + vu2n + " + 0.3*" + vx1 + " - 0.6*" +
         vx2 + " - " + number(0.1 * u2 + 0.3 * x1 - 0.6 * x2) + ")*" + number(scale[1]) +
         " = 0;\n solve;\n";
}

TEST_F(SteadyState, RoundingIsSilentAndAMissWarnsInAnyUnits) {
  using Four = std::array<double, 4>;
  struct Written {
    Four unit;
    std::array<double, 2> scale;
  };
  const Written ways[] = {
      {{1, 1, 1, 1}, {1, 1}},
      {{1, 1e-25, 1e9, 1e25}, {1e-25, 1e25}},
      {{1e-25, 1e-25, 1e-25, 1e-25}, {1e25, 1e-25}},
      {{1e9, 1e-25, 1e-9, 1}, {1e-25, 1e9}},
      {{1e25, 1e25, 1e-9, 1e-25}, {1e9, 1e-25}},
  };
  // Without the folded constant, the first-order check has a line of one term of rounding.
  EXPECT_THAT(
      warnings(run(replaced(linear({0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1}), " + 0.1*3 - 0.3", ""))),
      IsEmpty());
  const Four zero{0, 0, 0, 0};
  const Four some_zero{1.3, 0, 0, -0.7};
  const Four none_zero{-0.7, 2.1, 1.3, 0.4};
  for (const auto& [unit, scale] : ways) {
    SCOPED_TRACE(testing::PrintToString(unit) + " " + testing::PrintToString(scale));
    for (const Four& at : {some_zero, none_zero}) {
      EXPECT_THAT(steady_warnings(run(linear(at, unit, scale))), IsEmpty());
      // 1e-4 of terms of about 3.
      EXPECT_THAT(steady_warnings(run(linear(at, unit, scale, 1e-4))),
                  ElementsAre(HasSubstr("Euler equation 1 is ")));
    }
    // Where all are 0, nothing tells their size but the unit of the first variable, and the
    // others follow from it.
    if (unit[0] == 1) {
      EXPECT_THAT(steady_warnings(run(linear(zero, unit, scale))), IsEmpty());
      EXPECT_THAT(steady_warnings(run(linear(zero, unit, scale, 0.01))),
                  ElementsAre(HasSubstr("Euler equation 1 is ")));
    }
  }
}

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

TEST_F(SteadyState, AModelWithoutStatesIsCheckedWherePassTwoEvaluatesIt) {
  // u + 0.2 u^2 = 1.2 holds at u = 1, and is 0.0705 off at 1.05; the dummy adds 0.01 in belief
  // state 1, where it is 1.
  const auto no_states = [](const std::string& u, const std::string& dummy, double unit,
                            double scale) {
    const std::string v = "(u/" + number(unit) + ")";
    return R"(model name = "ns", order = 2, endog = 1, pert = 1;
      var sigma = 0, e = [0, 1, 0];
      policy u = )" +
           number(unit) + "*" + u + ";\n" + (dummy.empty() ? "" : "discrete (d, d1);\n") +
           "pert sigma; random e;\n euler " + number(scale) + "*(" + v +
           " + 0.2*exp(0.7*sigma*e)*" + v + "^2" + dummy + ") = " + number(scale) +
           "*1.2;\n solve;\n";
  };
  struct Point {
    std::string u, dummy;
    std::vector<std::string> wanted;
  };
  const Point points[] = {
      {"1", "", {}},
      {"1.05", "", {"Euler equation 1 is "}},
      {"1", " + 0.01*d", {"Euler equation 1 is "}},
      {"1", " + 0.01*(d - 1)", {"Euler equation 1 is "}},
  };
  for (const auto& [unit, scale] : {std::pair{1.0, 1.0}, {1e-20, 1e15}, {1e25, 1e-25}})
    for (const auto& [u, dummy, wanted] : points) {
      SCOPED_TRACE(u + dummy + " in " + number(unit) + ", " + number(scale));
      const std::string output = run(no_states(u, dummy, unit, scale));
      const std::vector<std::string> got = steady_warnings(output);
      ASSERT_EQ(got.size(), wanted.size()) << output;
      if (got.empty()) continue;
      EXPECT_THAT(got[0], HasSubstr("Euler equation 1 is "));
      if (u == "1.05") {
        const double value = std::stod(got[0].substr(got[0].find(" is ") + 4));
        EXPECT_NEAR(value, 0.0705 * scale, 1e-6 * 0.0705 * scale);
      } else {
        EXPECT_THAT(got[0],
                    HasSubstr(dummy == " + 0.01*d" ? "in belief state 1," : "in belief state 2,"));
      }
      // Nothing is written before the check, and the solve goes on to the end.
      EXPECT_LT(output.find("Warning"), output.find("Done with computing 1-order"));
      EXPECT_TRUE(exists("ns.d"));
    }
}

/// The warnings of `output` that name a perturbation variable that scales a shock.
std::vector<std::string> shock_warnings(const std::string& output) {
  std::vector<std::string> found = warnings(output);
  std::erase_if(found, [](const std::string& line) {
    return line.find("scales a shock") == std::string::npos;
  });
  return found;
}

TEST_F(SteadyState, ASolveAwayFromWhereTheShocksVanishIsWarned) {
  // A growth model whose returns are taxed at the rate tau, a perturbation variable that scales no
  // shock; the steady state holds at each tau.
  const std::string model = R"(
    param alpha = 0.36, beta = 0.96, rho = 0.9, gamma = 2, delta = 0.1, t = 0.2;
    param kss = (alpha*(1 - t)/(1/beta - 1 + delta))^(1/(1 - alpha)), css = kss^alpha - delta*kss;
    model name = "sg2", order = 2, state = 2, endog = 1, pert = 2;
    state (k, k1) = kss, (z, z1) = 0;
    endog (c, c1) = css;
    var sigma = 0, tau = t, e = [0, 1, 0];
    pert sigma, tau;
    random e;
    trans k1 = exp(z)*k^alpha + (1 - delta)*k - c, z1 = rho*z + sigma*e;
    euler c^(-gamma) = beta*c1^(-gamma)*((1 - tau)*alpha*exp(z1)*k1^(alpha - 1) + 1 - delta);
    set output_file precision 17;
  )";
  const std::string back = "start k = kss, k1 = kss, z = 0, z1 = 0, c = css, c1 = css;";
  struct Road {
    std::string statements;
    unsigned warned;
  };
  const Road roads[] = {
      {"solve;", 0},
      {"start sigma = 0.1; solve;", 1},
      // A test at sigma = 0.1, and a new solve with all but sigma put back.
      {"solve; set random_data normal(0, 1, 1); start sigma = 0.1; test c;" + back +
           "solve pass = 1; solve pass = 2;",
       2},
      // Refused for its file before it expands anywhere.
      {"solve; start sigma = 0.1; solve pass = 2;", 0},
      {"start sigma = 0.1; solve; set output_file \"rows\"; solve euler = 1, deriv = \"sg2.d\";"
       "set output_file; solve deriv = \"sg2.d\", input = \"rows\";",
       3},
  };
  for (const auto& [statements, warned] : roads) {
    SCOPED_TRACE(statements);
    const std::string output = run(model + statements);
    const std::vector<std::string> got = shock_warnings(output);
    ASSERT_EQ(got.size(), warned) << output;
    for (const std::string& line : got) {
      EXPECT_THAT(line, HasSubstr(" sigma is 0.1, not 0,"));
      EXPECT_THAT(line, testing::Not(HasSubstr("tau")));
    }
  }
  // Away from 0, tau scales no shock, and the equations hold at the new point.
  for (const std::string at : {"0.35", "0"}) {
    const std::string output =
        run(replaced(replaced(model, "t = 0.2", "t = " + at), "tau = t", "tau = " + at) + "solve;");
    EXPECT_THAT(warnings(output), IsEmpty()) << at;
  }
}

TEST_F(SteadyState, AFirstOrderCheckThatFailsAtASteadyStateBlamesThePolicy) {
  // The steady state is 0. One root is stable and the next two are a complex pair, which the
  // policy splits by taking the first two roots: it does not solve the linearised model.
  const std::string output = run(R"(model name = "cp", order = 1, state = 2, endog = 2;
    state (x1, x1n) = 0, (x2, x2n) = 0; endog (u1, u1n) = 0, (u2, u2n) = 0;
    trans x1n = 1.16*x1 + 0.05*u2, x2n = 0.5*x2 + 0.17*u1 - 0.06*x1;
    euler 2.7*u1 + 0.9*x2 = 0, u2 - 0.9*u2n + 0.66*x2 = 0;
    solve;)");
  EXPECT_THAT(steady_warnings(output), IsEmpty());
  EXPECT_THAT(output, HasSubstr(" of the first-order check are not near 0, the farthest "));
  EXPECT_THAT(output, HasSubstr(": the first-order policy does not solve the linearised model, and "
                                "the solution may be wrong.\n"));
}

TEST_F(SteadyState, APerturbationVariableInAFunctionOfAShockIsWarnedEvenWhereTheShockVanishes) {
  // At sigma = 0 no shock acts, but the passes take a function of a shock at the shock's mean: by
  // sigma*exp(tau*e), u's sigma-derivative is E[exp(0.3 e)], exp(0.045) for a normal e, where the
  // solve gives 1. Sums and products of whole powers of shocks they average exactly, whatever tau.
  const std::string model = R"(model name = "m", order = 2, endog = 1, pert = 2;
    var sigma = 0, tau = 0.3, e = [0, 1, 0, 3];
    policy u = 1.3; pert sigma, tau; random e;
    euler u = 1 + tau + )";
  struct Term {
    std::string formula;
    bool warned;
  };
  const Term terms[] = {
      {"sigma*exp(tau*e)", true},      {"sigma^2*exp(tau*e)", true},   {"sigma/(1 + tau*e)", true},
      {"sigma*(1 + tau*e)^0.5", true}, {"sigma*(1 + tau*e)^2", false}, {"sigma*tau*e", false},
      {"exp(sigma*tau*e) - 1", false}, {"sigma*exp(tau)*e", false},
  };
  for (const auto& [formula, warned] : terms) {
    const std::string output = run(model + formula + "; solve;");
    const std::vector<std::string> got = shock_warnings(output);
    ASSERT_EQ(got.size(), warned ? 1U : 0U) << formula << '\n' << output;
    if (warned) {
      EXPECT_THAT(got[0], HasSubstr(" tau is 0.3, not 0,")) << formula;
    }
  }
}

}  // namespace
}  // namespace zel
