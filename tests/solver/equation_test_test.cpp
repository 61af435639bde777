/*
 * Tests the `test` statement, which evaluates Euler equations or given expressions at start values
 * and averages them over random draws and the next belief states. Most tests solve a model first
 * and then run statements on that solution, comparing either the numbers or the exact text. The
 * expected values are small enough to work out by hand from the draws, the transition chances and
 * the start values. The later tests cover how start values are grouped and read, and which
 * requests are refused.
 */
#include "solver/fixture.h"

namespace zel {
namespace {

class EquationTest : public SolverTest {
 protected:
  // Two draws with mean 0 and variance 1, so averages over them are exact and need no sampling
  // tolerance.
  EquationTest() { write_file("coin", "1 -1"); }

  static std::string solved(const std::string& model) {
    return declare(model) + R"(solve; set random_data "coin"; set output_file precision 7;)";
  }
};

// This holds the solver and the test against each other: they share no way of evaluating.
TEST_F(EquationTest, AtOrderThreeHalvingTheRiskDividesTheResidualsBySixteen) {
  // The rows cover each belief state of the two models, since the error has to shrink at the same
  // rate in all of them.
  const Case cases[] = {{"regimes", "d = 0"},
                        {"regimes", "d = 1"},
                        {"diverse_beliefs", "ma = 1, mb = 1"},
                        {"diverse_beliefs", "ma = 1, mb = 0"},
                        {"diverse_beliefs", "ma = 0, mb = 1"},
                        {"diverse_beliefs", "ma = 0, mb = 0"}};
  for (const auto& [model, belief] : cases) {
    const Numbers residuals =
        results(solved(model), "start " + belief + "; test euler start sigma = 0.004, 0.002;");
    // The number of Euler equations. The first n results belong to sigma = 0.004 and the next n to
    // 0.002.
    const std::size_t n = model == "regimes" ? 1 : 2;
    ASSERT_EQ(residuals.size(), 2 * n);
    // A solution of order three leaves an error of the fourth order, so halving sigma divides it
    // by 2^4 = 16.
    for (std::size_t i = 0; i < n; ++i)
      EXPECT_NEAR(residuals[i] / residuals[n + i], 16, 1) << model << ", " << belief;
  }
}

TEST_F(EquationTest, ALoadedModelRunsLikeASolvedOne) {
  // The fixed seed gives the three runs the same draws; without it their averages could not be
  // compared.
  const std::string runs = R"(set random_data normal(0, 1, 3); set draws_limit 10; set seed 2;
    start sigma = 0.01, z = 0.02, ma = 1; test euler; set discrete trans PA;
    start who = 1; simulate s, q, mood, mb1; test euler;)";
  const Numbers after_solve = results(declare("diverse_beliefs") + "solve;", runs);
  // Stops the test if the numbers are missing, as three empty lists would agree.
  ASSERT_EQ(after_solve.size(), 44U);
  // This run loads what the first one left on disk, and the next has neither `solve` nor `load`,
  // so the solution has to be found without being asked for. The first run therefore has to come
  // before both.
  EXPECT_THAT(results(declare("diverse_beliefs") + "load;", runs), Near(after_solve, 1e-14));
  EXPECT_THAT(results(declare("diverse_beliefs"), runs), Near(after_solve, 1e-14));
}

TEST_F(EquationTest, AveragesOverTheDrawsUpToTheLimit) {
  // The limit of 3 leaves out the 100. The mean of e^2 is (1 + 4 + 36) / 3 = 13.66667, and an
  // equation gives its left side less its right, hence 12.66667.
  write_file("draws", "1 2 6 100");
  EXPECT_EQ(run_after(tiny + R"(solve; set random_data "draws"; set draws_limit 3; set delim "";)",
                      "test y, x1, e^2 = 1 start x, sigma = 2, 0;"),
            "Testing equations...\nstart: 2 0\nRead random data from file draws\n"
            "16, 1, 12.66667\n");
}

TEST_F(EquationTest, WithoutStatesOrRandomVariablesEvaluatesOnce) {
  // The four start values make two points, t = 2 with d = 0 and with d = 1. There y is 2 and 2 + 3
  // * 4 = 14, and the equation holds exactly because the solution is of order 2.
  EXPECT_EQ(run_after(R"(model name = "m", order = 2, endog = 1, pert = 1; var t = 0; pert t;
                         endog y = 0; discrete (d, d1); euler y = t + 3*d*t^2; solve;)",
                      "test y, euler start t, d = 2, 0, 2, 1;"),
            "Testing equations...\nstart: 2 0\n2  0\nTesting equations...\nstart: 2 1\n14  0\n");
}

TEST_F(EquationTest, TransitionsSeeTheNextBeliefState) {
  // z1 = sigma (e + 2 d1 - 1), and a boom follows with the chance 0.3 or `stay`.
  EXPECT_THAT(results(solved("regimes"), "test (z1, P), (z1*d1, P) start sigma, d = 1, 0, 1, 1;"),
              Near({-0.4, 0.3, 0.7, 0.85}, 1e-15));
}

TEST_F(EquationTest, EachEquationKeepsItsOwnMatrixAndAgent) {
  // From the last belief state, ma1 is 1 with the chance 0.2 under PA and 0.3 under PB.
  const std::string setup = solved("diverse_beliefs") + "var i = 1; j = i + 1; start who = 7;";
  // The first item brings its own matrix and agent, j = 2, and gives 2 * 0.2 = 0.4. The second
  // falls back on PB and the agent set before, 7 * 0.3 = 2.1. The final 7 shows that neither the
  // first item nor the two Euler equations left `who` changed.
  EXPECT_THAT(results(setup, "set discrete trans PB; test (who*ma1, PA, j), who*ma1, euler, who;"),
              Near({0.4, 2.1, 0, 0, 7}, 1e-14));
  // The agent's expression is evaluated anew at each start point: i = 1 and i = 4 make j 2 and 5.
  EXPECT_THAT(results(setup, "test (who, PA, j) start i = 1, 4;"), Near({2, 5}, 1e-14));
}

TEST_F(EquationTest, TakesStartValuesInGroups) {
  write_file("points", "1 0\n2 0\n");
  write_file("cut", "1 0\n2");
  // With the random variables cleared, no random data are needed.
  const std::string setup = tiny + "solve; clear random;";
  const std::string first = "Testing equations...\nstart: 1 0\n6\n";
  const std::string second = "Testing equations...\nstart: 2 0\n16\n";
  // A group that lacks a value ends the statement, but the complete groups before it have been
  // tested by then, and x keeps the 2 already assigned. An undefined name or a missing file stops
  // its own statement only, as the next one still runs.
  const Case cases[] = {
      {"test y start x, sigma = 1, 0, 2, 0;", first + second},
      {R"(test y start x, sigma = "points";)", first + second},
      {"test y start x, sigma = 1, 0, 2; print x;", first + "Incomplete data (2,1)\nx = 2\n"},
      {R"(test y start x, sigma = "cut";)", first + "Incomplete data (2,1)\n"},
      {"test y start x, sigma = 2, q; test y start x = 1;", "q undefined!\n" + first},
      {R"(test y start x = "none"; test y start x = 1;)", "Fail to open input file none\n" + first},
      {R"(test y start x = "";)", "Test input filename not specified!\n"},
      {R"(test "points" y;)", "No start variables are given for the values in points.\n"},
      {"test y start x^0 = 5; print diff(x, x);", "1 is not a variable\n1\n"},
      {R"(test y start e = "points"; test y start x = 1;)", "e is not a variable\n" + first},
  };
  for (const auto& [input, output] : cases) EXPECT_EQ(run_after(setup, input), output) << input;
}

TEST_F(EquationTest, AStartFileWithAWordThatIsNoFiniteNumberTestsNothing) {
  const std::string setup = tiny + "solve; clear random; start x = 3;";
  const std::pair<std::string, std::string> cases[] = {
      {"", "bad holds no start values, so nothing was tested."},
      {" \n\t\n", "bad holds no start values, so nothing was tested."},
      {"nan 0",
       R"(Line 1 of bad holds "nan", which is not a finite number, so nothing was tested.)"},
      {"inf 0",
       R"(Line 1 of bad holds "inf", which is not a finite number, so nothing was tested.)"},
      {"1e400 0",
       R"(Line 1 of bad holds "1e400", which is not a finite number, so nothing was tested.)"},
      {"x 0", R"(Line 1 of bad holds "x", which is not a finite number, so nothing was tested.)"},
      {"0.19 nan",
       R"(Line 1 of bad holds "nan", which is not a finite number, so nothing was tested.)"},
      // The points before the word are not tested either.
      {"1 0\n\n2 0 3,",
       R"(Line 3 of bad holds "3,", which is not a finite number, so nothing was tested.)"},
      {"1 0\n2 1e-400x",
       R"(Line 2 of bad holds "1e-400x", which is not a finite number, so nothing was tested.)"},
      {"1 0 " + std::string(50, 'z') + "\x01",
       "Line 1 of bad holds \"" + std::string(40, 'z') +
           "...\", which is not a finite number, so nothing was tested."},
      {"1\x01 0",
       R"(Line 1 of bad holds "1?", which is not a finite number, so nothing was tested.)"},
  };
  for (const auto& [text, message] : cases) {
    write_file("bad", text);
    // Printing x shows that the refused file assigned nothing: it is still the 3 from the setup,
    // even where the bad word follows a complete point.
    EXPECT_EQ(run_after(setup, R"(test y start x, sigma = "bad"; print x;)"), message + "\nx = 3\n")
        << text;
  }
  // Numbers that the stream would take, and one too small to tell from 0.
  write_file("good", "+1 0.0\n2e0 .0 5 1e-400");
  // Points need no line of their own: the second line holds both x = 2 and x = 5. The value 1e-400
  // counts as 0, whereas 1e400 above is refused.
  EXPECT_EQ(run_after(setup, R"(test y start x, sigma = "good"; print x;)"),
            "Testing equations...\nstart: 1 0\n6\nTesting equations...\nstart: 2 0\n16\n"
            "Testing equations...\nstart: 5 0\n70\nx = 5\n");
}

TEST_F(EquationTest, AStartValueReachesAVariableThatBecameEndogenous) {
  // `var` creates y and y1 before `endog` declares them again, so the start value has to reach the
  // y1 that the tested expression reads.
  EXPECT_THAT(results(R"(model name = "m", order = 1, endog = 1, pert = 1; var t = 0, y = 0, y1 = 0;
                         pert t; endog (y, y1); euler y = t; solve;)",
                      "test y1 start y1 = 5;"),
              Near({5}, 0));
}

TEST_F(EquationTest, WritesNoRowWhenItCannotBeDone) {
  write_file("empty", "");
  // In `test euler, c` the model's equation counts as the first item, so the message about c says
  // 2. The last case adds a discrete variable after the solve, which leaves the solution without
  // belief states for it.
  expect_endings(
      solved("regimes"),
      {
          {R"(set random_data "empty"; test euler;)",
           "empty\nThe random data hold no complete draw, so nothing was tested.\n"},
          {"test euler start d = 0.5;", "No belief state has d = 0.5: it must be 0 or 1.\n"},
          {"test euler, c;",
           "Test equation 2 has no transition matrix, but the model has 2 belief states.\n"},
          {"Q = [1, 0, 0; 0, 1, 0; 0, 0, 1]; test (c, Q);",
           "Test equation 1 has a transition matrix of size 3, but the model has 2 belief "
           "states.\n"},
          {"discrete (f, f1); test euler;",
           "The solution has no belief states for the dummy variables: only pass 2 makes them.\n"},
      });
}

}  // namespace
}  // namespace zel
