#include <cmath>
#include <initializer_list>
#include <sstream>

#include "solver/fixture.h"

namespace zel {
namespace {

using testing::EndsWith;
using testing::StartsWith;
using Simulation = SolverTest;

TEST_F(Simulation, GrowthFollowsItsExactPolicy) {
  constexpr double alpha = 0.36;
  constexpr double beta = 0.96;
  double k = std::pow(alpha * beta, 1 / (1 - alpha));
  double z = 0;
  std::string shocks;
  Numbers path;
  for (int t = 0; t < 60; ++t) {
    const int e = t * t % 7 - 2;
    shocks += std::to_string(e) + ' ';
    const double output = std::exp(z) * std::pow(k, alpha);
    path.insert(path.end(), {k, z, (1 - alpha * beta) * output});
    k = alpha * beta * output;
    z = 0.9 * z + 0.01 * e;
  }
  write_file("shocks", shocks);
  EXPECT_THAT(results(declare("growth") + R"(solve; set random_data "shocks"; start sigma = 0.01;)",
                      "simulate k, z, c;"),
              Near(path, 1e-9));
}

TEST_F(Simulation, NumbersItsRowsAndGoesOnWhereItEnded) {
  EXPECT_EQ(run_after(tiny + "solve; clear random; set simu_limit 2; start x = 8;",
                      "simulate x, y, y1; set serno off; simulate x;"),
            "Doing simulations...\nstart: 8 0\n1  8  160  48\n2  4  48  16\n"
            "Doing simulations...\nstart: 2 0\n2\n1\n");
}

TEST_F(Simulation, ATransitionSeesTheStatesThatItReadsAtTheirNewValues) {
  const std::string setup = R"(model name = "m", order = 1, state = 3, endog = 1;
    state (a, a1) = 0, (b, b1) = 0, (c, c1) = 0; endog (y, y1) = 0;
    trans a1 = 10*c1, b1 = b/2, c1 = 3*b1; euler y = a; solve; set simu_limit 2; start b = 4;)";
  EXPECT_THAT(results(setup, "test a1, y1; simulate a1, y1;"),
              Near({60, 60, 60, 60, 30, 30}, 1e-12));
}

/// The policy is y = t (1 + d), and the state remembers the dummy variable.
const std::string switching = R"(
  model name = "m", order = 1, state = 1, endog = 1, pert = 1;
  var t = 0, stay = 0.85; pert t; state (x, x1) = 0; endog (y, y1) = 0; discrete (d, d1);
  P = [stay, 1 - stay; 0.3, 0.7];
  trans x1 = t*d1; euler (y = t*(1 + d), P);
  solve; start t = 1; set seed 3;)";

TEST_F(Simulation, DrawsTheBeliefStatesFromTheMatrix) {
  // The chain that Python's Mersenne Twister gives from the same state.
  Numbers wanted;
  for (const double d : {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1})
    wanted.insert(wanted.end(), {d, d, 1 + d});
  EXPECT_THAT(results(switching, "set discrete trans P; set simu_limit 24; simulate d1, x1, y1;"),
              Near(wanted, 1e-14));
  // The same matrix, each column written with the t+1 dummy d1 that stands for its belief state,
  // or with x1 or y1 - 1, which are d1 where t = 1.
  for (const std::string next : {"d1", "x1", "(y1 - 1)"}) {
    const std::string to = next + "*stay + (1 - " + next + ")*(1 - stay)";
    const std::string back = "0.3*" + next + " + 0.7*(1 - " + next + ")";
    EXPECT_THAT(results(switching, "R = [" + to + ", " + to + "; " + back + ", " + back +
                                       "]; set discrete trans R; set simu_limit 24;"
                                       "simulate d1, x1, y1;"),
                Near(wanted, 1e-14))
        << next;
  }
}

TEST_F(Simulation, ADrawAtEitherEndOfARowFindsAPossibleState) {
  const std::string setup = switching + "Q = [0, 1; 1, 0]; set discrete trans Q; set simu_limit 1;";
  // The first draw of this seed is 0.
  EXPECT_THAT(results(setup, "set seed 4232487777; start d = 1; simulate d1;"), Near({0}, 0));
}

TEST_F(Simulation, ChecksTheRowThatEachPeriodDrawsFrom) {
  // From period 2 on, x is above 0.5 and the first row has a negative element.
  const std::string model =
      with_dummy +
      "P = [0.5 + x, 0.5 - x; 0.5, 0.5]; trans x1 = 0.9*x + sigma*e;"
      "euler (v = x + d*sigma^2 + 0.9*v1, P); solve;"
      "set discrete trans P; start sigma = 1; set random_data normal(0, 1, 7);";
  const std::string refused =
      "matrix P in belief state 1: element (1,2) is negative!\n"
      "0.5 + x 0.5 - x \n0.5 0.5 \n\n\nThe simulation stops in period 2.\n";
  // The belief state is drawn at random; with this seed the second period is in state 1. At x = 0
  // both rows are [0.5, 0.5] and v = d + 0.9 E v1, so v is 5.5 in state 1 and 4.5 in state 2.
  EXPECT_EQ(run_after(model + "set seed 3;", "simulate x, v, d;"),
            "Doing simulations...\nstart: 0 1 0\n1  0  4.5  0\n" + refused);
  // The row already written stays, and so do its statistics.
  EXPECT_EQ(
      run_after(model + "set seed 3;", R"(set output_file "rows"; simulate x, v, d; print stat;)"),
      "Doing simulations...\nstart: 0 1 0\n" + refused);
  EXPECT_THAT(read_file("rows"), StartsWith("1  0  4.5  0\nMax:\n  0 4.5 0 \nMin:\n  0 4.5 0 \n"));
  // The second row sums to p once x1 = t*d1 is 1.
  EXPECT_THAT(
      run_after(switching + "var p = 0.3; Q = [0, 1; 1 - (1 - p)*x1, 0]; set discrete trans Q;",
                "set seed -1; start d1 = 1; simulate d1;"),
      EndsWith("matrix Q in belief state 2: row(2) not sum up to 1.\n0 1 \n"
               "1 - x1 + x1 * p 0 \n\n\nThe simulation stops in period 1.\n"));
}

TEST_F(Simulation, WithoutAMatrixTheNextDummiesStayAndChooseThePolicy) {
  EXPECT_THAT(results(switching, "set simu_limit 2; start d = 1; simulate d, y, y1;"),
              Near({1, 2, 1, 0, 1, 1}, 1e-14));
}

TEST_F(Simulation, WithoutDummiesAMatrixIsIgnored) {
  EXPECT_THAT(results(tiny + "solve; clear random; P = [0, 1; 1, 0]; set discrete trans P;",
                      "set simu_limit 2; start x = 2; test y1; simulate y1;"),
              Near({6, 6, 2.5}, 1e-14));
}

TEST_F(Simulation, EndsWithAMessageWhenItCannotGoOn) {
  expect_endings(
      switching,
      {
          {"start d = 2; simulate y;", "0 1 2\nNo belief state has d = 2: it must be 0 or 1.\n"},
          {"start d1 = -1; simulate y;",
           "0 1 0\nNo belief state has d1 = -1: it must be 0 or 1.\n"
           "The simulation stops in period 1.\n"},
          {"Q = [1, 0, 0; 0, 1, 0; 0, 0, 1]; set discrete trans Q; simulate y;",
           "The simulation has a transition matrix of size 3, but the model has 2 belief "
           "states.\n"},
      });
  EXPECT_EQ(run(declare("market") + "simulate p;"), "No state variable, nothing to simulate.\n");
}

TEST_F(Simulation, SummaryStatistics) {
  write_file("draws", "1 2 3");
  EXPECT_EQ(run_after(tiny + R"(solve; set random_data "draws"; simulate e, -2*e, e^2, 0;)",
                      "print stat;"),
            "Max:\n  3 -2 9 0 \nMin:\n  1 -6 1 0 \nMean:\n  2  -4  4.666667  0\n"
            "stdDev:\n  1  2  4.041452  0\n"
            "Variance-covariance:\n  1\n  -2  4\n  4  -8  16.33333\n  0  0  0  0\n"
            "Correlations:\n  1\n  -1  1\n  0.9897433  -0.9897433  1\n  0  0  0  1\n\n");
  EXPECT_EQ(run(tiny + "print stat;"), "Summary statistics not available.\n\n");
  // Any other delimiter stands before every number of every row; an empty one becomes a comma.
  for (const Case& delim : std::initializer_list<Case>{
           {",", "Max:\n,3,-2\nMin:\n,1,-6\nMean:\n,2,-4\nstdDev:\n,1,2\n"},
           {"", "Max:\n, 3, -2\nMin:\n, 1, -6\nMean:\n, 2, -4\nstdDev:\n, 1, 2\n"},
           {" ", "Max:\n 3 -2\nMin:\n 1 -6\nMean:\n 2 -4\nstdDev:\n 1 2\n"},
       })
    EXPECT_THAT(run_after(tiny + R"(solve; set random_data "draws"; simulate e, -2*e;)",
                          "set delim '" + delim.input + "'; print stat;"),
                StartsWith(delim.output));
}

TEST_F(Simulation, TheDelimiterSeparatesEveryColumnOfEveryTable) {
  write_file("draws", "1 2 3");
  run(tiny + R"(solve; set random_data "draws"; set delim "|"; set output_file "tables";)"
             "start sigma = 0.1; test x, y start x = 1, 2; simulate x, y; print stat;"
             "genrand 2 normal(0, 1, 1), uniform(0, 1, 2); print deriv;");
  // A row of numbers, after a heading on the same line or none, holds no blank.
  std::istringstream tables(read_file("tables"));
  int rows = 0;
  for (std::string line; std::getline(tables, line);) {
    const std::size_t heading = line.rfind(": ");
    const std::string row = heading == std::string::npos ? line : line.substr(heading + 2);
    if (row.find_first_of("0123456789") == std::string::npos) continue;
    ++rows;
    EXPECT_EQ(row.find(' '), std::string::npos) << line;
  }
  EXPECT_EQ(rows, 22);
}

TEST_F(Simulation, TheLevelOfASeriesDoesNotDisturbItsVariance) {
  write_file("draws", "1 2 3");
  const std::string setup = tiny + R"(solve; set random_data "draws";)";
  EXPECT_THAT(run_after(setup + "simulate 1e9 + e, 1e-7*e;", "print stat;"),
              testing::HasSubstr("stdDev:\n  1  0\n"));
  EXPECT_THAT(run_after(setup + "clear random; simulate 100.1, 1e8/3;", "print stat;"),
              testing::HasSubstr("stdDev:\n  0  0\n"));
}

}  // namespace
}  // namespace zel
