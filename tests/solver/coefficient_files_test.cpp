/*
 * Tests a top order that is solved in pieces: some runs write the coefficient rows of single Euler
 * equations to files, and a later one reads the rows and solves. Two derivative files come first,
 * one of pass 1 and one of an order less, since both kinds of run start from them. The pieces meet
 * only in the fixture's directory, so the runs have to keep this order. The later tests fix the
 * text of the files and the progress, and check that bad rows or requests leave no solution
 * behind.
 */
#include <string>
#include <utility>

#include "solver/fixture.h"

namespace zel {
namespace {

using testing::EndsWith;

class CoefficientFiles : public SolverTest {
 protected:
  /// Writes the files "first", of pass 1, and "lower", of both passes to one order less. Returns
  /// the declarations of a process that starts from them.
  std::string prepare(const std::string& model) const {
    // The known solution begins with the model's order.
    const int order = static_cast<int>(known_solution(model)[0]);
    run(declare(model) + R"(set deriv_data "first"; solve pass = 1;)");
    // Lowers the order by editing the declaration's text, such as "order = 3" to "order = 2", so
    // the declaration has to spell it with these spaces.
    run(replaced(declare(model), "order = " + std::to_string(order),
                 "order = " + std::to_string(order - 1)) +
        R"(set deriv_data "lower"; solve;)");
    return declare(model) + R"(set input_data deriv_data "first";)";
  }

  // The equation's number also names the file: "2" writes "rows2". The bare `set output_file;` at
  // the end sends later output back to standard output.
  static std::string write_rows(const std::string& equation) {
    return "set output_file \"rows" + equation + "\"; solve euler = " + equation +
           ", deriv = \"lower\"; set output_file;";
  }

  // `files` is inserted as it stands, so the caller supplies the quotes and commas; `lower` gets
  // its quotes here.
  static std::string solve_from(const std::string& files, const std::string& lower = "lower") {
    return "solve deriv = \"" + lower + "\", input = " + files + ";";
  }

  std::string prepare_tiny() const {
    // Written by hand, these files spare the small model its two preparing runs. Some of the bad
    // files further down are variations of "lower": "moved" changes one number, and "cut" stops
    // one short.
    write_file("first", "2 1 1  0 0 4 4");
    write_file("lower", "1 2 1  0 0 0 4 4");
    return tiny + R"(set input_data deriv_data "first";)";
  }
};

TEST_F(CoefficientFiles, SeparateProcessesBuildTheTopOrder) {
  for (const std::string model : {"diverse_beliefs", "business_cycle", "market"}) {
    const std::string setup = prepare(model);
    run(setup + write_rows("1"));
    run(setup + write_rows("2"));
    // The result must not depend on the order in which the row files are named.
    for (const char* files : {R"("rows1", "rows2")", R"("rows2", "rows1")"}) {
      // With no solution on disk beforehand, the numbers read below can only come from this run.
      // The removal at the end of the loop restores that state.
      ASSERT_FALSE(exists(model + ".d"));
      run(setup + solve_from(files));
      EXPECT_LT(relative_error(numbers_of(model + ".d"), known_solution(model)), 1e-8) << model;
      remove_file(model + ".d");
    }
  }
}

// All three solves share one process here, so anything that the first equation left set would
// reach the second.
TEST_F(CoefficientFiles, OneProcessGivesEachEquationItsOwnAgent) {
  run(prepare("diverse_beliefs") + write_rows("1") + write_rows("2") +
      solve_from(R"("rows1", "rows2")"));
  EXPECT_LT(relative_error(numbers_of("diverse_beliefs.d"), known_solution("diverse_beliefs")),
            1e-8);
}

// The second equation is the first plus D times one that fixes v, so that the top order's system
// is as nearly singular as D is small. Its rows keep 12 digits in their files, and lose as many
// more as the system does.
TEST_F(CoefficientFiles, RowsThatLoseDigitsWarn) {
  // The constants make x = u = v = 1 the steady state at sigma = 0: 1 - 0.9 + 0.2 + 0.1 + 0.05 =
  // 0.45 in the first equation, and 1 - 0.8 + 0.3 - 0.2 + 0.05 - 0.35 = 0 in the second. A changed
  // coefficient needs its constant changed too.
  const std::string model = R"(
    model name = "ns", order = 3, state = 1, endog = 2, pert = 1;
    var sigma = 0;
    state (x, xn) = 1;
    endog (u, un) = 1, (v, vn) = 1;
    pert sigma;
    trans xn = 0.5*x + 0.1*u + 0.4;
    euler u - 0.9*un + 0.2*x + 0.1*exp(v - 1) + 0.05*u^2 + sigma*0.1*x = 0.45,
          (u - 0.9*un + 0.2*x + 0.1*exp(v - 1) + 0.05*u^2 + sigma*0.1*x - 0.45)
            + D*(v - 0.8*vn + 0.3*x - 0.2*u + 0.1*log(u) + 0.05*x*v - 0.35) = 0;
    set output_file precision 17;
  )";
  const std::string warning = "Warning: the linear system of pass 2 at order 3 may have lost";
  // `off` says both that the error exceeds 1e-8 and that the warning appears, so the warning must
  // come with the loss and stay away without it.
  for (const auto& [D, off] : {std::pair{"1", false}, std::pair{"1e-6", true}}) {
    const std::string declared = "param D = " + std::string(D) + ";" + model;
    // Solves in one go, as the reference for the solution pieced together below.
    run(declared + R"(set deriv_data "whole"; solve;)");
    run(declared + R"(set deriv_data "first"; solve pass = 1;)");
    run(replaced(declared, "order = 3", "order = 2") + R"(set deriv_data "lower"; solve;)");
    const std::string setup = declared + R"(set input_data deriv_data "first";)";
    run(setup + write_rows("1"));
    run(setup + write_rows("2"));
    const std::string output = run(setup + solve_from(R"("rows1", "rows2")"));
    // The pieces against the whole solve, which is right to about 1e-9 of the order's scale here.
    EXPECT_EQ(relative_error(numbers_of("ns.d"), numbers_of("whole")) > 1e-8, off) << D;
    EXPECT_EQ(output.find(warning) != std::string::npos, off) << D << '\n' << output;
    remove_file("ns.d");
  }
}

TEST_F(CoefficientFiles, TheFileAndTheProgress) {
  const std::string start =
      "nPertVars: 1, nStateVars: 1, nTotalVars: 2\n"
      "Load known derivatives from file....\nLoad lower order derivatives....\n";
  const std::string top = "Order: 2, nStateVars1: 2, Known derivatives: 1, Total equations: 2\n";
  const std::string output = run(prepare_tiny() + write_rows("1") + "print deriv;");
  // After the size and the number of rows, each row holds its right side and then its
  // coefficients. So 0.75a = 8 gives a = 10.66667, and -a + 0.5b = 32 gives b = 85.33333, the two
  // derivatives that the second run prints.
  EXPECT_EQ(read_file("rows1"), "2 2\n8  0.75 0 \n32  -1 0.5 \n");
  // Lines with a dollar sign are replaced by a fixed word, so their text is not compared. Writing
  // rows solves nothing, hence the last message.
  EXPECT_EQ(masked(output, ".*[$].*", "(equation)"),
            "Computing coefficients for pert. variables....\nOrder = 2, equation # = 1\n" + start +
                "Order: 1, nStateVars1: 2, Known derivatives: 1, Total equations: 1\n" + top +
                "21 : 1 : 1\n(equation)\n8  0.75 0 \n22 : 1 : 2\n(equation)\n32  -1 0.5 \n"
                "Derivatives not computed nor loaded!\n\n");
  EXPECT_EQ(run(prepare_tiny() + solve_from(R"("rows1")")),
            "Computing coefficients for pert. variables....\nOrder = 2\n" + start + top +
                "\n# 2-order derivatives, Total = 2\n21 : 10.66667\n22 : 85.33333\n\n");
}

TEST_F(CoefficientFiles, BadRowsSolveNothing) {
  // One valid row of the two needed, 0.1a + 0.7b = 0.8, so the outcome of each case depends on
  // what "rows" adds to it.
  write_file("half", "2 1  0.8 0.1 0.7");
  // "2 2" would bring the total to three rows, and "2 0" leaves it at one. The last row is three
  // times the one in "half", a singular system even though 0.1 * 3 is not exactly 0.3 in binary.
  const Case cases[] = {
      {"", "rows: error reading data.\n"},
      {"2", "rows: error reading data.\n"},
      {"2 1  32 -1", "rows: error reading data.\n"},
      {"2 1  32 nan 1", "rows: error reading data.\n"},
      {"3 1  1 2 3 4", "rows: number of coefficients not right.\n"},
      {"2 2  1 2 3 4 5 6", "rows: invalid data file.\n"},
      {"2 -1  1 2 3", "rows: invalid data file.\n"},
      {"2 0", "hold only 1 of the 2 rows: each Euler equation needs its file.\n"},
      {"2 1  2.4 0.3 2.1", "Solve failed in pass 2 at order 2: the linear system is singular.\n"},
  };
  for (const auto& [text, message] : cases) {
    write_file("rows", text);
    // Printing the derivatives afterwards shows that a failed solve keeps none in memory; the
    // check after the loop does the same for the disk.
    EXPECT_THAT(run(prepare_tiny() + solve_from(R"("half", "rows")") + "print deriv;"),
                EndsWith(message + "Derivatives not computed nor loaded!\n\n"));
  }
  EXPECT_FALSE(exists("tiny.d"));
}

TEST_F(CoefficientFiles, BadRequestsSolveNothing) {
  // These are the good rows of the small model, so the cases that name them fail because of the
  // lower order file.
  write_file("rows", "2 2  8 0.75 0  32 -1 0.5");
  write_file("higher", "3 2 1  0 0 0 4 4 1 1 1 1 1 1 1");
  write_file("cut", "1 2 1  0 0 0 4");
  write_file("moved", "1 2 1  0 0.5 0 4 4");
  // The last case replaces the transition: the second derivative of sigma^1.5 is 0.75 sigma^-0.5,
  // which is infinite at 0.
  expect_endings(
      prepare_tiny(),
      {
          {"solve euler = 1;", "missing filename for lower order derivatives\n"},
          {write_rows("0"), "There is no Euler equation 0: they are numbered from 1 to 1.\n"},
          {write_rows("2"), "There is no Euler equation 2: they are numbered from 1 to 1.\n"},
          {solve_from(R"("none")"), "none: cannot open file.\n"},
          {solve_from(R"("rows")", "higher"), "Derivatives not match\n"},
          {solve_from(R"("rows")", "first"), "Derivatives not match\n"},
          {solve_from(R"("rows")", "moved"), "at a new steady state.\n"},
          {solve_from(R"("rows")", "cut"),
           "cut: file may be corrupted\nLoad derivatives failed!\n"
           "derivatives for perturbation variables not computed!\n"},
          {"trans x1 = x/2 + sigma^1.5;" + write_rows("1"), "within every function's domain?\n"},
      });
  // The file exists, or reading it would fail the test, but the refused request left no row in it.
  EXPECT_EQ(read_file("rows1"), "");
  EXPECT_EQ(run(replaced(tiny, "order = 2", "order = 1") + write_rows("1")),
            "Coefficient files need a model of order 2 or more.\n");
  write_file("lower_p", "1 1 1  0  1 2");
  // Here the value itself is already not finite, as log(-1) is NaN, so the message names order 0
  // and not a derivative.
  EXPECT_THAT(run(R"(model name = "m", order = 2, endog = 1, pert = 1; var t = 0; pert t;
                     endog p = log(-1); euler log(p) = t; solve euler = 1, deriv = "lower_p";)"),
              EndsWith("Solve failed in pass 2 at order 0: a value is not finite. Is the steady "
                       "state within every function's domain?\n"));
  EXPECT_FALSE(exists("tiny.d"));
}

}  // namespace
}  // namespace zel
