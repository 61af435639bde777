// Run commands in orders that nobody planned.

#include "solver/fixture.h"

namespace zel {
namespace {

using testing::EndsWith;

class Recovery : public SolverTest {
 protected:
  // Two draws with mean 0 and variance 1. A simulation that reads them ends after two periods and
  // has the same shocks in each run.
  Recovery() { write_file("coin", "1 -1"); }

  /// Two agents, an atom and four belief states, at an order that is quick to solve. The
  /// statements that follow it can make pass 1 or pass 2 fail, and take that back.
  const std::string model = replaced(declare("diverse_beliefs"), "order = 3", "order = 2") +
                            R"(set random_data "coin"; set discrete trans PA; set seed 1;)";
};

// Each failure is run before each command, and the command must then print the numbers that it
// prints without the failure. What a failed statement leaves behind in the solver's state shows up
// as a difference.
TEST_F(Recovery, AfterAFailureEveryRunCommandGivesWhatItGivesInAFreshRun) {
  // The files made here are the inputs of the cases below: the derivatives in "good" and the
  // output of each of the two equations in a file of its own. No case may write to them, or later
  // cases would start from something else.
  run(model + R"(set deriv_data "good"; solve;
    set output_file "rows1"; solve euler = 1, deriv = "good";
    set output_file "rows2"; solve euler = 2, deriv = "good";)");
  write_file("cut", read_file("good").substr(0, 200));

  // An entry that changes the model also changes it back, so that only hidden state can differ
  // afterwards. The transitions fail at different depths where z = 0: log(z) is already infinite
  // there, while z^1.5 has a finite value and slope but the second derivative 0.75*z^-0.5, which
  // is infinite. On Linux, /dev/full opens, but writing to it fails.
  const std::string failures[] = {
      "trans b1 = s + log(z); solve; trans b1 = s;",
      "trans b1 = s + z^1.5; solve; trans b1 = s;",
      "trans b1 = s + sigma^1.5; solve; trans b1 = s;",
      R"(trans b1 = s + sigma^1.5; solve euler = 2, deriv = "good"; trans b1 = s;)",
      "clear trans; solve; trans b1 = s, z1 = rho*z + sigma*(e + bias*mood);",
      R"(set deriv_data "/dev/full"; solve;)",
      R"(set deriv_data "no/f"; load solve;)",
      R"(set deriv_data "cut"; load; test euler; simulate s;)",
      R"(solve euler = 3, deriv = "good";)",
      R"(solve euler = 1, deriv = "cut";)",
      R"(solve deriv = "good", input = "rows1";)",
      R"(solve deriv = "good", input = "rows1", "rows1";)",
      R"(solve deriv = "good", input = "rows1", "cut";)",
      R"(start z = 1; solve euler = 1, deriv = "good"; start z = 0;)",
      R"(solve euler = 1, deriv = "good", order = ;)",
      "test euler start ma = 2; simulate s; start ma = 0;",
      "test euler, (s, PA), q start z, b^2 = 1, 2;",
      R"(test euler start z = "none";)",
      R"(load n = "cut"; implicit f var z deriv n;)",
  };
  const std::string commands[] = {
      R"(set deriv_data "new"; solve; test s, q start z, sigma = 0.1, 0.01;)",
      R"(solve euler = 2, deriv = "good";)",
      R"(set deriv_data "new"; solve deriv = "good", input = "rows2", "rows1";
         test euler start sigma = 0.01;)",
      R"(set deriv_data "good"; load; start sigma = 0.01; simulate s, q, mood; test euler;)",
  };
  // Each run starts from the stored solution, so that a command such as "solve euler = 2" does not
  // need a full solve before it.
  const std::string setup = model + R"(set input_data deriv_data "good"; set deriv_data "good";)";
  for (const std::string& command : commands) {
    const Numbers fresh = results(setup, command);
    // Two empty lists would agree, and the comparisons below would then prove nothing.
    ASSERT_FALSE(fresh.empty()) << command;
    for (const std::string& failure : failures) {
      // A solve that gets past pass 1 writes its file, and makes that the known one.
      const std::string aside = failure.starts_with("trans") ? R"(set deriv_data "aside";)" : "";
      // The input file is named again after the failure because a failed load or solve may have
      // changed which derivatives are known.
      EXPECT_THAT(
          results(setup + aside + failure + R"(set input_data deriv_data "good";)", command),
          Near(fresh, 1e-10))
          << failure << '\n'
          << command;
    }
  }
}

TEST_F(Recovery, TheModelKeepsWhatItHoldsWhenTheNamesAreCleared) {
  // The names that the model uses are removed, and q and PA come back as plain numbers. PA was the
  // matrix of the equations and of "set discrete trans", so a lookup by name at run time would now
  // find 6.
  const std::string clear =
      "clear b, b1, z, z1, s, s1, q, q1, ma, ma1, mb, mb1, who, e, mood, PA, PB, ca, cb1, beta;"
      "var q = 5, PA = 6;";
  const std::string runs = "test euler start sigma = 0.01; simulate euler;";
  const Numbers wanted = results(model + "solve;", runs);
  // Two Euler equations give 2 numbers from the test and 2 for each of the two simulated periods.
  ASSERT_EQ(wanted.size(), 6U);
  // Without the file of the run above, the next solve has to produce its own solution. The names
  // go before the first solve in one case, and between two solves in the other.
  remove_file("diverse_beliefs.d");
  EXPECT_THAT(results(model + clear + "solve; print model;", runs), Near(wanted, 1e-12));
  EXPECT_THAT(results(model + "solve;" + clear + "solve;", runs), Near(wanted, 1e-12));
}

TEST_F(Recovery, OneModelAfterAnother) {
  const std::string models[] = {"regimes", "market", "diverse_beliefs", "drifting_shock"};
  std::string input = model + "solve; simulate s; keep(t) = t*mood*q1;";
  for (const std::string& name : models) input += "clear;" + declare(name) + "solve; test euler;";
  // After the last clear nothing of a model may remain: no statistics, no derivatives, and an
  // order of 0 that makes solve refuse.
  EXPECT_THAT(run(input + "clear; print stat; print deriv; solve;"),
              EndsWith("Summary statistics not available.\n\nModel not defined!\n\n"
                       "Invalid order: 0\nCheck model failed.\n"));
  // The input first solves diverse_beliefs at order 2 and later at its full order, into the same
  // file, so the comparison also shows that the later solve replaced the earlier one.
  for (const std::string& name : models)
    EXPECT_LT(relative_error(numbers_of(name + ".d"), known_solution(name)), 1e-9) << name;
}

TEST_F(Recovery, EveryReportSaysWhenItsFileCannotBeWritten) {
  const std::string setup = tiny + R"(solve; set random_data "coin"; simulate y;)";
  // An output_file without a name brings the output back to the console, where y at x = 1 is 4*1 +
  // 4/2 = 6. Seeing the 6 last proves that the run went on.
  const std::string then = "set output_file; test y start x = 1;";
  // The reports of 2e9 rows must stop at the first failed write; working through the remaining
  // rows would keep the test running far too long. They need "clear random", since the two draws
  // of "coin" would end a simulation after two periods.
  for (const char* report :
       {"test y;", "simulate y;", "clear random; set simu_limit 2e9; simulate y;", "print deriv;",
        "print stat;", R"(solve euler = 1, deriv = "tiny.d";)",
        "clear random; genrand 2e9 expon(1);"}) {
    const std::string output =
        run_after(setup, R"(set output_file "/dev/full";)" + (report + then));
    EXPECT_THAT(output, testing::HasSubstr("Cannot write to file '/dev/full'\n")) << report;
    EXPECT_THAT(output, EndsWith("\n6\n")) << report;
  }
  // A file that cannot be opened is reported by the set statement itself, and the output stays on
  // the console.
  EXPECT_THAT(run_after(setup, R"(set output_file "no/f"; test y start x = 1;)"),
              testing::AllOf(testing::StartsWith("Cannot open file 'no/f'\n"), EndsWith("\n6\n")));
}

}  // namespace
}  // namespace zel
