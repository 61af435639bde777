// The numbers that a solve finds, and the form in which it shows them.

#include <cmath>
#include <functional>
#include <utility>

#include "solver/fixture.h"

namespace zel {
namespace {

using testing::HasSubstr;
using Solve = SolverTest;

/// The data file of one function. `derivative` is told how often each variable is taken.
Numbers tabulate(int order, const Numbers& point,
                 const std::function<double(const std::vector<int>&)>& derivative) {
  // The header holds the order, the number of variables and the number of functions, here 1. The
  // point follows, and then the derivatives from order 0, the value itself, upwards.
  Numbers file{1.0 * order, static_cast<double>(point.size()), 1};
  file.insert(file.end(), point.begin(), point.end());
  std::vector<int> times(point.size());
  // Walks through the multi-indices in the order of the data file. An index is never larger than
  // the one before it, so each mixed derivative comes once: two variables at order 2 give 11, 21,
  // 22. While it descends, times counts how often each variable has been chosen, and the decrement
  // restores it for the next branch.
  const std::function<void(int, std::size_t)> take = [&](int left, std::size_t nvars) {
    if (left == 0) return file.push_back(derivative(times));
    for (std::size_t i = 0; i < nvars; ++i) {
      ++times[i];
      take(left - 1, i + 1);
      --times[i];
    }
  };
  for (int k = 0; k <= order; ++k) take(k, point.size());
  return file;
}

// The parameter is the name of a model, which is also the name of its data file without the ".d".
class KnownModel : public SolverTest, public testing::WithParamInterface<std::string> {};

INSTANTIATE_TEST_SUITE_P(, KnownModel,
                         testing::Values("asset_price", "business_cycle", "diverse_beliefs",
                                         "drifting_shock", "growth", "market", "regimes"),
                         [](const auto& model) { return model.param; });

TEST_P(KnownModel, AgreesWithItsKnownSolution) {
  const std::string output = run(project_file("tests/models/" + GetParam() + ".kes"));
  EXPECT_LT(relative_error(numbers_of(GetParam() + ".d"), known_solution(GetParam())), 1e-9);
  EXPECT_THAT(output, testing::Not(HasSubstr("Warning")));
}

// The top order is differentiated in a way of its own, so each order has to take its turn there.
TEST_P(KnownModel, LowerOrdersAreTheStartOfTheFullSolution) {
  // The data file lists derivatives by rising order, so the file of a lower order equals the first
  // part of the full one, except for the order in its first number. Hence the list is cut to the
  // length found and that number is replaced.
  const Numbers full = known_solution(GetParam());
  const int top = static_cast<int>(full[0]);
  for (int order = 1; order < top; ++order) {
    // The replacement relies on the declaration spelling out "order = " with the same top order as
    // the known solution.
    run(replaced(declare(GetParam()), "order = " + std::to_string(top),
                 "order = " + std::to_string(order)) +
        "solve;");
    const Numbers got = numbers_of(GetParam() + ".d");
    Numbers wanted = full;
    wanted.resize(got.size());
    wanted[0] = order;
    EXPECT_LT(relative_error(got, wanted), 1e-9) << "order " << order;
  }
}

TEST_P(KnownModel, ASecondSolveRunsPassTwoAloneToTheSameResult) {
  const std::string output = run_after(declare(GetParam()) + "solve;", "solve;");
  // The first line printed belongs to pass 2. A repeat of pass 1 would begin with "Computing
  // derivatives for state variables" instead.
  EXPECT_THAT(output, testing::StartsWith("Computing derivatives for pert. variables....\n"));
  EXPECT_THAT(output, HasSubstr("Done with"));
  EXPECT_LT(relative_error(numbers_of(GetParam() + ".d"), known_solution(GetParam())), 1e-9);
}

// GoogleTest attaches parameterized tests to the suite they name, so the benchmarks run their own
// test below and not the repeated solves of KnownModel.
class BenchmarkModel : public KnownModel {};

INSTANTIATE_TEST_SUITE_P(, BenchmarkModel,
                         testing::Values("countries1_order7", "countries2_order4"),
                         [](const auto& model) { return model.param; });

TEST_P(BenchmarkModel, AgreesWithItsKnownSolution) {
#ifdef __SANITIZE_ADDRESS__
  if (GetParam() == "countries1_order7") GTEST_SKIP() << "too slow under the sanitizers";
#endif
  const std::string output = run(project_file("bench/" + GetParam() + ".kes"));
  const Numbers wanted = numbers_in(project_file("bench/" + GetParam() + ".expected"));
  EXPECT_LT(relative_error(numbers_of(GetParam() + ".d"), wanted), 1e-8);
  EXPECT_THAT(output, testing::Not(HasSubstr("Warning")));
}

TEST_F(Solve, GrowthHasTheDerivativesOfItsClosedForm) {
  constexpr double alpha = 0.36;
  constexpr double beta = 0.96;
  const double k = std::pow(alpha * beta, 1 / (1 - alpha));
  // The policy is c = (1 - alpha*beta) exp(z) k^alpha. Taking k twice, for example, gives the
  // factor alpha*(alpha - 1) and the power alpha - 2. A derivative by z gives c back at z = 0, so
  // times[1] does not matter, and sigma does not enter, so a derivative by it is 0.
  const Numbers wanted = tabulate(5, {k, 0, 0}, [&](const std::vector<int>& times) {
    double c = (1 - alpha * beta) * std::pow(k, alpha - times[0]);
    for (int i = 0; i < times[0]; ++i) c *= alpha - i;
    return times[2] == 0 ? c : 0;
  });
  run(declare("growth") + "solve;");
  EXPECT_LT(relative_error(numbers_of("growth.d"), wanted), 1e-11);
}

TEST_F(Solve, AssetPriceHasTheDerivativesOfItsSeries) {
  // Term i is beta^i exp(theta mu i + b (x - mu) + s sigma^2).
  constexpr double beta = 0.95;
  constexpr double theta = -1.5;
  constexpr double mu = 0.0179;
  constexpr double rho = -0.139;
  const Numbers wanted = tabulate(6, {mu, 0}, [&](const std::vector<int>& times) {
    // Sigma enters each term as exp(s sigma^2), which is even, so odd derivatives at sigma = 0
    // vanish.
    if (times[1] % 2 != 0) return 0.0;
    const int half = times[1] / 2;
    double total = 0;
    double s = 0;
    // From term to term the weight shrinks by beta*exp(theta*mu), about 0.925. After 1000 terms it
    // is near 1e-34, while s grows about in proportion to i and is at most cubed, so the rest of
    // the series is far below rounding.
    for (int i = 1; i <= 1000; ++i) {
      const double impact = theta * (1 - std::pow(rho, i)) / (1 - rho);
      // The sum has to grow before it is used: term i carries the variance of the impacts 1 to i.
      s += impact * impact / 2;
      total += std::pow(beta * std::exp(theta * mu), i) * std::pow(rho * impact, times[0]) *
               std::pow(s, half);
    }
    // The derivative of order n = 2h of exp(s sigma^2) at 0 is s^h n!/h!, and tgamma(n + 1) is n!.
    // For n = 4 that is 4!/2! = 12 times s^2.
    return total * std::tgamma(times[1] + 1) / std::tgamma(half + 1);
  });
  run(declare("asset_price") + "solve;");
  EXPECT_LT(relative_error(numbers_of("asset_price.d"), wanted), 1e-11);
}

TEST_F(Solve, AssetPriceAgreesWithTheBuiltInFunction) {
  // Pass 1 leaves out sigma, so the data file has x as its one variable, and the last argument of
  // burnside is 0 to match.
  const std::string setup = declare("asset_price") + R"(solve pass = 1;
    d0 = burnside(x, beta, theta, mu, rho, 0);
    d1 = diff(d0, x); d2 = diff(d1, x); d3 = diff(d2, x);
    d4 = diff(d3, x); d5 = diff(d4, x); d6 = diff(d5, x);
    set padding " ";)";
  // The print statement imitates the data file: order 6, one variable, one function, the point,
  // the value and the six derivatives.
  const Numbers wanted = numbers_in(run_after(
      setup + "genrand 1 uniform(0, 1);",  // which leaves the output at full precision
      "print 6, 1, 1, value(x), value(d0), value(d1), value(d2), value(d3), value(d4), value(d5),"
      " value(d6);"));
  EXPECT_LT(relative_error(numbers_of("asset_price.d"), wanted), 1e-9);

  // Away from the steady state, and with sigma at 0.005 in both places, the solved policy and the
  // function should agree, so their ratio is 1.
  EXPECT_THAT(results(declare("asset_price") + R"(solve; set random_data normal(0, 1, 1);)",
                      "test v / burnside(x, beta, theta, mu, rho, 0.005) "
                      "start x, sigma = 0.05, 0.005;"),
              Near({1}, 1e-11));
}

TEST_F(Solve, ComplexRootsAndASingularLeadMatrix) {
  // v is the discounted sum of a, which follows a damped cycle, and w is static.
  run(R"(model name = "m", order = 1, state = 2, endog = 2;
    state (a, a1) = 0, (b, b1) = 0; endog (v, v1) = 0, (w, w1) = 0;
    trans a1 = a - b/2, b1 = a;
    euler v = a + v1/2, w = v - b;
    set output_file precision 17; solve;)");
  // The roots of the transition are (1 +- i)/2. With v = p a + q b, matching terms gives p = 1 +
  // (p + q)/2 and q = -p/4, so p = 1.6 and q = -0.4. Then w = v - b has the slopes 1.6 and -1.4.
  // The file lists both functions for a, then both for b. The matrix of the t+1 terms is singular
  // because w1 appears in no equation.
  EXPECT_THAT(numbers_of("m.d"), Near({1, 2, 2, 0, 0, 0, 0, 1.6, 1.6, -0.4, -1.4}, 1e-14));
}

TEST_F(Solve, TheSameModelWrittenInOtherWaysHasTheSameSolution) {
  const std::string growth = declare("growth");
  const std::string variants[] = {
      // A transition reads a t+1 state that is declared after it.
      replaced(growth, "k1 = exp(z)*", "k1 = exp((z1 - sigma*e)/rho)*"),
      // The endogenous variables exist before they get their role, and their values come later.
      replaced(growth, "endog (c, c1) = css;",
               "var c = 7, c1 = 8; endog (c, c1); start c = css, c1 = css;"),
      // The equation is in other units.
      replaced(growth, "1/c = beta", "1e6/c = 1e6*beta"),
  };
  for (const std::string& variant : variants) {
    // A file left by the variant before would hide a solve that failed to write one.
    remove_file("growth.d");
    run(variant + "solve;");
    EXPECT_LT(relative_error(numbers_of("growth.d"), known_solution("growth")), 1e-9) << variant;
  }
}

TEST_F(Solve, TheUnitsOfAVariableChangeNoDigit) {
  // Consumption in units of 1/scale, in which an unscaled decomposition loses every digit.
  const std::string growth = declare("growth");
  for (const std::string scale : {"1e-15", "1e9", "1e15"}) {
    remove_file("growth.d");
    run(replaced(replaced(growth, "css = kss^alpha - kss", "css = (kss^alpha - kss)*" + scale),
                 "- c,", "- c/" + scale + ",") +
        "solve;");
    Numbers got = numbers_of("growth.d");
    // The first six numbers are the header and the point (k, z, sigma), whose units stay as they
    // were. The rest are c and its derivatives, which all carry the factor scale.
    for (std::size_t i = 6; i < got.size(); ++i) got[i] /= std::stod(scale);
    EXPECT_LT(relative_error(got, known_solution("growth")), 1e-9) << scale;
  }
}

TEST_F(Solve, NeitherALargeSlopeNorAnyEigenvalueLooksSingular) {
  // y = size exp(z): a pivot that is small beside 1, and an eigenvalue at an arbitrary point.
  const std::pair<std::string, double> cases[] = {
      {"trans z1 = 0.9*z; euler y = 1.5e14*exp(z);", 1.5e14},
      {"trans z1 = -0.7390851332151607*z; euler y = exp(z);", 1},
  };
  for (const auto& [equations, size] : cases) {
    run(R"(model name = "m", order = 2, state = 1, endog = 1; state (z, z1) = 0;
           endog (y, y1) = )" +
        std::to_string(size) + "; set output_file precision 17; " + equations + " solve;");
    // The function size*exp(z) has the same value, slope and second derivative at z = 0. The
    // tolerance grows with size, so both cases are held to the same relative precision.
    EXPECT_THAT(numbers_of("m.d"), Near({2, 1, 1, 0, size, size, size}, 1e-14 * size)) << size;
  }
}

TEST_F(Solve, AProbabilityWeighsByItsValueAtTheTimeOfTheSolve) {
  // The matrix is declared while stay is 0.1 and solved after it becomes 0.85, the value behind
  // the known solution. Probabilities fixed at the declaration would give another result.
  run(replaced(declare("regimes"), "stay = 0.85", "stay = 0.1") + "start stay = 0.85; solve;");
  EXPECT_LT(relative_error(numbers_of("regimes.d"), known_solution("regimes")), 1e-9);
}

TEST_F(Solve, EachEquationSeesItsOwnAgentAtEveryOrder) {
  const std::string model = R"(model name = "m", order = 2, state = 1, endog = 2, pert = 1;
    var sigma = 0; state (k, k1) = 0; endog (a, a1) = 0, (b, b1) = 0; agent who; pert sigma;
    P = [1, 0; 0, 1]; trans k1 = 0.5*k; set output_file precision 17;)";
  // The last entry of an equation is its agent, which sets who to 1 in the equation for a and to 2
  // in the one for b. In the second case b = 2(k + k^2 + sigma*k), so its slopes are 2 by k, 4 by
  // k k and 2 by k sigma.
  const struct {
    std::string equations;
    Numbers slopes;  // by k, sigma, k k, k sigma and sigma sigma
  } cases[] = {
      {"euler (a = who*k + k^2, P, 1), (b = who*k + k^2 + sigma, P, 2);",
       {1, 2, 0, 1, 2, 2, 0, 0, 0, 0}},
      {"euler (a = who*(k + k^2), P, 1), (b = who*(k + k^2 + sigma*k), P, 2);",
       {1, 2, 0, 0, 2, 4, 0, 2, 0, 0}},
  };
  for (const auto& [equations, slopes] : cases) {
    // Order, variables and functions are all 2; the zeros are the point and the two values there.
    Numbers wanted{2, 2, 2, 0, 0, 0, 0};
    wanted.insert(wanted.end(), slopes.begin(), slopes.end());
    // A value that the user gives to who must not matter, since each equation sets its own.
    for (const char* before : {"", "start who = 7;"}) {
      run(model + equations + before + "solve;");
      EXPECT_THAT(numbers_of("m.d"), Near(wanted, 1e-12)) << equations << before;
    }
  }
}

TEST_F(Solve, BeliefStatesRunFromAllOnesToAllZeros) {
  run(R"(model name = "m", order = 1, endog = 1, pert = 1;
    var t = 0; pert t; endog y = 0; discrete (a, a1), (b, b1); discrete (c, c1);
    euler y = t*(1 + 100*a + 10*b + c); solve;)");
  // Three dummies make 8 belief states, and the last one declared changes fastest. The slope in
  // state (a, b, c) is 1 + 100a + 10b + c, so its digits show the state: 112 for (1, 1, 1), 111
  // for (1, 1, 0), down to 1 for (0, 0, 0).
  EXPECT_EQ(read_file("m.d"), "1 1 8\n0 \n\n0 0 0 0 0 0 0 0 \n\n112 111 102 101 12 11 2 1 \n\n");
}

TEST_F(Solve, APowerOfASumAveragesThePowersOfItsShock) {
  // y = t E[f(e)] + O(t^2), with E[e] = 0, E[e^2] = 1 and E[e^3] = 0.5.
  const struct {
    // Whole powers are multiplied out before the mean is taken: (1 + e)^3 gives 1 + 3*0 + 3*1 +
    // 0.5 = 4.5. A power that is not whole is a function of the mean, so (1 + e)^3.5 gives 1.
    std::string formula;
    double slope;
  } cases[] = {
      {"(1 + e)^2", 2},
      {"(1 + e)*(1 + e)", 2},
      {"square(1 + e)", 2},
      {"(1 + e)^3", 4.5},
      {"(1 + e)^3/(1 + e)", 2},
      {"(2 + e)^-1", 0.5},  // a function of the shock takes its mean
      {"exp(e)", 1},
      {"exp((1 + e)^2)", std::exp(2)},  // of the mean of the power multiplied out
      // Powers of one base are one function of it, however the product is written.
      {"(1 + e)^3.5", 1},
      {"(1 + e)^2*(1 + e)^0.5", 1},
      {"(1 + e)^4*(1 + e)^-0.5", 1},
      {"(1 + e)^2/(1 + e)^0.5", 1},
      {"pw(1 + e, 2)*pw(1 + e, h)", 1},
      {"(1 + e)^2*(1 + e)", 4.5},  // whole, so multiplied out
      {"(1 + e)^2.5*(1 + e)^0.5", 4.5},
      {"e^2.5", 0},
      {"e^2*e^0.5", 0},
      {"e^1.5*e^0.5", 1},
  };
  for (const auto& [formula, slope] : cases) {
    SCOPED_TRACE(formula);
    run(R"(square(x) = x*x; pw(x, y) = x^y; model name = "m", order = 1, endog = 1, pert = 1;
      var t = 0, e = [0, 1, 0.5], h = 0.5; pert t; random e; endog y = 0;
      set output_file precision 17; euler y = t*)" +
        formula + "; solve;");
    // The comparison is exact. That works because 17 significant digits bring back the same double
    // when the file is read.
    EXPECT_EQ(numbers_of("m.d"), Numbers({1, 1, 1, 0, 0, slope}));
  }
}

TEST_F(Solve, ThePassesCanRunInSeparateProcesses) {
  run(declare("regimes") + R"(set deriv_data "first"; solve pass = 1;)");
  // The second run knows the first only through its file. The model has to be declared again, and
  // pass 2 needs the derivatives by the states from "first".
  run(declare("regimes") + R"(set input_data deriv_data "first"; set pass 2; solve;)");
  EXPECT_THAT(read_file("first"), testing::StartsWith("3 2 1\n"));
  EXPECT_LT(relative_error(numbers_of("regimes.d"), known_solution("regimes")), 1e-9);
}

TEST_F(Solve, ShowsItsProgress) {
  // Masked: times, the scale of the eigenvalues, rounding errors and the sign of zero.
  std::string output = run(tiny + "solve;");
  // The remaining text is compared as a whole, so what depends on the clock, the machine or
  // rounding is replaced first.
  output = masked(output, "Time use = [-+.e0-9]+", "Time use = #");
  for (const std::string name : {"alphaR", "alphaI", "  beta"})
    output = masked(output, " Vector " + name + R"( = \[ ([-+.e0-9]+ ){2} ])",
                    " Vector " + name + " = [ # #  ]");
  output = masked(output, "-?(0|[.0-9]+e-1[5-9]) = F11", "0 = F11");
  output = masked(output, "0.5 -0 ", "0.5 0 ");
  // Pass 1 knows x alone and solves the derivative 11. Pass 2 adds sigma as variable 2 and solves
  // those that involve it: 2 at order 1, then 21 and 22 at order 2, with 11 already known.
  EXPECT_EQ(output,
            "Computing derivatives for state variables....\n"
            "Policy function values\n"
            "y = 0\n"
            " compute 1st-order derivatives...\n"
            "Matrix A =[\n3 -1 \n0.5 0 \n]\n\n"
            "Matrix B =[\n0 -0.5 \n1 0 \n]\n\n"
            " solve Ricatti equations...\n"
            "Begin Schur decomposition...\n"
            " Vector alphaR = [ # #  ]\n"
            " Vector alphaI = [ # #  ]\n"
            " Vector   beta = [ # #  ]\n"
            " # <1 eigenvalus = 1\n"
            "... End Schur decomposition\n"
            "First order derivatives\n  4\n\n"
            "setup first-order derivatives of Euler equations\n0 = F11\n\n"
            "\nComputing 2-order derivatives...\n"
            "Order: 2, Total equations: 1\n"
            "11 : 1 : 1\n"
            "\n# 2-order derivatives, Total = 1\n11 : 4\n\n"
            "\nDone with computing 2-order derivatives.\nTime use = #\n"
            "Computing derivatives for pert. variables....\n"
            "nPertVars: 1, nStateVars: 1, nTotalVars: 2\n"
            "Load known derivatives from file....\n"
            "\nComputing 1-order derivatives...\n"
            "Order: 1, nStateVars1: 2, Known derivatives: 1, Total equations: 1\n"
            "2 : 1 : 1\n"
            "\n# 1-order derivatives, Total = 1\n2 : 4\n\n"
            "\nDone with computing 1-order derivatives.\nTime use = #\n"
            "\nComputing 2-order derivatives...\n"
            "Order: 2, nStateVars1: 2, Known derivatives: 1, Total equations: 2\n"
            "21 : 1 : 1\n"
            "22 : 1 : 2\n"
            "\n# 2-order derivatives, Total = 2\n21 : 10.66667\n22 : 85.33333\n\n"
            "\nDone with computing 2-order derivatives.\nTime use = #\n");
}

TEST_F(Solve, NumbersTheRowsByMultiIndexThenEquationThenBeliefState) {
  // With three variables, 31, 32 and 33 are new at order 2. Each has 2 equations in 4 belief
  // states, so 8 rows, which makes 24 in total and puts 32 first at row 9.
  EXPECT_THAT(run(declare("diverse_beliefs") + "solve;"),
              HasSubstr("Order: 2, nStateVars1: 3, Known derivatives: 24, Total equations: 24\n"
                        "31 : 1 : 1\n31 : 2 : 2\n31 : 3 : 3\n31 : 4 : 4\n31 : 5 : 5\n31 : 6 : 6\n"
                        "31 : 7 : 7\n31 : 8 : 8\n32 : 1 : 9\n"));
}

TEST_F(Solve, WritesTheDataFileInTheChosenFormat) {
  run(tiny + "solve;");
  // After the header come the point, the value and one block for each order: by x and sigma, then
  // by 11, 21 and 22.
  EXPECT_EQ(read_file("tiny.d"), "2 2 1\n0 0 \n\n0 \n\n4 \n4 \n\n4 \n10.66667 \n85.33333 \n\n");
  run(tiny + R"(set scientific on; set output_file precision 1; set deriv_data "f"; solve;)");
  EXPECT_EQ(read_file("f"),
            "2 2 1\n0.0e+00 0.0e+00 \n\n0.0e+00 \n\n4.0e+00 \n4.0e+00 \n\n"
            "4.0e+00 \n1.1e+01 \n8.5e+01 \n\n");
}

TEST_F(Solve, PassTwoTakesPassOneFromTheFile) {
  // With y_x = 5 and y_xx = 0 in place of 4 and 4.
  write_file("first", "2 1 1  0 0 5 0");
  run(tiny + R"(set input_data deriv_data "first"; solve pass = 2;)");
  // The slope 5 and the zero are kept although the model itself would give 4 and 4, and the
  // derivatives by sigma build on them. The tolerance allows for the seven digits that the file
  // has by default.
  EXPECT_THAT(numbers_of("tiny.d"), Near({2, 2, 1, 0, 0, 0, 5, 5, 0, 28 / 3., 224 / 3.}, 1e-5));
}

TEST_F(Solve, PrintsTheDerivatives) {
  // Distinct numbers show which place of the file each printed one comes from: the point 1 2, the
  // value 3, then the slopes 4 5 and the second derivatives 6 7 8.5.
  write_file("tiny.d", "2 2 1 1 2 3 4 5 6 7 8.5");
  EXPECT_EQ(run(tiny + R"(print deriv; load; set delim ""; set output_file width 3; print deriv;)"),
            "Derivatives not computed nor loaded!\n\n"
            "Load derivatives from file....\n"
            "\n\nSteady state values of  state variables:   1,   2\n"
            "Steady state values of policy functions:   3\n"
            "1-order derivatives:   4\n  5\n"
            "2-order derivatives:   6\n  7\n8.5\n\n\n");
  EXPECT_THAT(run_after(declare("growth") + "solve; set output_file precision 2;", "print deriv;"),
              testing::StartsWith("\n\nSteady state values of  state variables\n0.19  0  0\n"
                                  "Steady state values of policy functions\n0.36\n"
                                  "1-order derivatives\n0.68\n0.36\n"));
}

TEST_F(Solve, LoadSolveSolvesOnlyWithoutAFile) {
  // The two runs depend on their order: this one finds no file, solves and writes tiny.d, which
  // the next one loads without solving.
  EXPECT_THAT(run(tiny + "load solve;"),
              testing::StartsWith("Load derivatives from file....\nCannot open input file tiny.d\n"
                                  "Load derivatives failed!\nComputing derivatives for state"));
  EXPECT_EQ(run(tiny + "load solve;"), "Load derivatives from file....\n");
}

TEST_F(Solve, TheCountOfStableRootsIsShownWithAWarningAndNotEnforced) {
  // With y = m x, the equations give m^2 - 0.75m + 0.125 = 0, so the roots are 0.25 and 0.5. Both
  // are stable, either is a valid slope, and the choice between them is left open below.
  EXPECT_THAT(run(R"(model name = "m", order = 1, state = 1, endog = 1;
                     state (x, x1) = 0; endog (y, y1) = 0;
                     trans x1 = y; euler y1 = 0.75*y - x/8; solve;)"),
              HasSubstr(" # <1 eigenvalus = 2\nWarning: 2 eigenvalues inside the unit circle, but "
                        "1 state variable: the stable solution is not unique.\n"));
  EXPECT_THAT(numbers_of("m.d").back(), testing::AnyOf(0.25, 0.5));
  // x grows, and y = x is the only solution.
  EXPECT_THAT(run(R"(model name = "m", order = 1, state = 1, endog = 1;
                     state (x, x1) = 0; endog (y, y1) = 0;
                     trans x1 = 2*x + y; euler y = x; solve;)"),
              HasSubstr(" # <1 eigenvalus = 0\nWarning: 0 eigenvalues inside the unit circle, but "
                        "1 state variable: the solution is not the stable one.\n"));
  EXPECT_THAT(numbers_of("m.d").back(), testing::DoubleNear(1, 1e-15));
}

TEST_F(Solve, FailsWhereTheFirstRootsLeaveAShockFree) {
  // z moves only with its own root, 0.9 in the model that solves. The policy takes the first two
  // roots of the list, and each of the others leaves z free: explosive, a unit root, with the count
  // right or not, or a stable one behind two others.
  const auto model = [](const std::string& shock, const std::string& euler) {
    // The roots are 0.5 for x, the factor of z in shock, and the factor of y in euler.
    return R"(model name = "m", order = 1, state = 2, endog = 1;
              state (x, x1) = 0, (z, z1) = 0; endog (y, y1) = 0;
              trans x1 = 0.5*x + z, z1 = )" +
           shock + "; euler " + euler + "; solve;";
  };
  EXPECT_THAT(run(model("0.9*z", "y1 = 3*y + x")), testing::Not(HasSubstr("Solve failed")));
  EXPECT_TRUE(exists("m.d"));
  // The file of the good solve has to go, or the check that a failed solve writes none could not
  // succeed.
  remove_file("m.d");
  // In turn the roots are 0.5, 1.2, 3 with one stable root for two states; 0.5, 1.2, 0.8 with the
  // right count but the wrong pair; 0.5, 1, 3 with a unit root; and 0.5, 0.9, 0.3, where 0.9 is
  // stable but comes third.
  for (const auto& [shock, euler] : {std::pair{"1.2*z", "y1 = 3*y + x"},
                                     {"1.2*z", "y1 = 0.8*y + x"},
                                     {"z", "y1 = 3*y + x"},
                                     {"0.9*z", "y1 = 0.3*y + x"}}) {
    EXPECT_THAT(run(model(shock, euler)),
                HasSubstr("\nSolve failed in pass 1 at order 1: the system for the policy is "
                          "singular."))
        << shock << ", " << euler;
    EXPECT_FALSE(exists("m.d"));
  }
}

TEST_F(Solve, WarnsOfASystemThatLosesManyDigits) {
  // u2 = sigma/d and u1 = sigma - u2, where d is the 1e-10 that the coefficient of u2 adds to 1.
  const std::string output = run(R"(model name = "m", order = 1, endog = 2, pert = 1;
    var sigma = 0; endog u1 = 0, u2 = 0; pert sigma; set output_file precision 17;
    euler u1 + u2 = sigma, u1 + (1 + 1e-10)*u2 = 2*sigma; solve;)");
  // The matrix has a condition number of about 4e10. Times the rounding unit 1.1e-16 this is the
  // 4.4e-06 of the message.
  EXPECT_THAT(output, HasSubstr("\nWarning: the linear system of pass 2 at order 1 may have lost "
                                "10 of its 16 digits: its estimated error is about 4.4e-06 of its "
                                "scale.\n"));
  // Worked out in doubles on purpose: 1 + 1e-10 is rounded when stored, so the d that the solver
  // meets differs slightly from 1e-10. The slopes are near 1e10, and the tolerance of 1e-5/d asks
  // for about five digits of them.
  const double d = (1 + 1e-10) - 1;
  EXPECT_THAT(numbers_of("m.d"), Near({1, 1, 2, 0, 0, 0, 1 - 1 / d, 1 / d}, 1e-5 / d));
}

}  // namespace
}  // namespace zel
