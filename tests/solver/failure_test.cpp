// Solves and loads that cannot be done: what they say, and what they leave behind.

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <span>

#include "solver/fixture.h"

namespace zel {
namespace {

using testing::AllOf;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using FailedSolve = SolverTest;

const std::string not_finite =
    "a value is not finite. Is the steady state within every function's domain?\n";
const std::string not_ready = "Derivatives not computed nor loaded!\n";
const std::string not_computed =
    "Load derivatives failed!\nderivatives for perturbation variables not computed!\n";

TEST_F(FailedSolve, InPassOneStopsThereAndKeepsTheOldFile) {
  const Case cases[] = {
      {"0*y = 0*x", "1: the linearised equations are singular.\n"},
      {"y = log(x - 1) + y1/2", "0: " + not_finite},
      {"y = x^0.5 + y1/2", "0: " + not_finite},
      {"y = x^1.5 + y1/2", "2: " + not_finite},
  };
  for (const auto& [equation, reason] : cases) {
    write_file("tiny.d", "old");
    EXPECT_THAT(run(replaced(tiny, "y = 3*x + 7*x1^2 + y1/2", equation) + "solve; print deriv;"),
                EndsWith("\nSolve failed in pass 1 at order " + reason + not_ready + "\n"));
    EXPECT_EQ(read_file("tiny.d"), "old");
  }
}

TEST_F(FailedSolve, LeavesNoHalfSolutionInPlaceOfAnEarlierOne) {
  expect_endings(tiny + "solve;",
                 {{"trans x1 = x^1.5; solve pass = 1; print deriv;", not_ready + "\n"},
                  {"trans x1 = x/2 + sigma^1.5; solve; print deriv;", not_ready + "\n"}});
}

TEST_F(FailedSolve, NamesWhatIsSingular) {
  expect_endings(
      R"(model name = "m", order = 2, state = 1, endog = 2; state (x, x1) = 0;
         endog (u, u1) = 0, (v, v1) = 0; trans x1 = x/2;)",
      {
          // Rounding hides that the second equation repeats the first.
          {"q = 0.1*u + 0.7*v - 0.3*u1 - x; euler q = 0, q/3 = 0; solve;",
           "pass 1 at order 1: the linearised equations are singular.\n"},
          // The only stable root belongs to u.
          {"trans x1 = 2*x; euler u1 = u/2, v = x; solve;",
           "the system for the policy is singular. Lapack_LU_solve failed.  errno = 1\n"},
          // Both again, with the equations in other units.
          {"q = 0.1*u + 0.7*v - 0.3*u1 - x; euler 1e20*q = 0, q/3 = 0; solve;",
           "pass 1 at order 1: the linearised equations are singular.\n"},
          {"trans x1 = 2*x; euler 1e-30*u1 = 1e-30*u/2, v = 1e20*x; solve;",
           "the system for the policy is singular. Lapack_LU_solve failed.  errno = 1\n"},
      });
  // The eigenvalues of a singular pair can be anything: these show no 0/0.
  EXPECT_THAT(run(R"(model name = "m", order = 1, state = 2, endog = 4;
    state (x, x1) = 0, (w, w1) = 0; endog (a, a1) = 0, (b, b1) = 0, (c, c1) = 0, (d, d1) = 0;
    trans x1 = 0.5*x + 0.1*a, w1 = 0.3*w + 0.7*b - 0.2*x; q3 = 0.91*a1 + 0.47*d - 0.33*c - 0.11*x1;
    q1 = 0.13*a + 0.71*b - 0.37*c1 + 0.3*x + 1.1*w - 0.77*d1; q2 = 0.29*b1 - 0.61*c + 0.43*d - 0.17*w1;
    euler q1 = 0, q2 = 0, q3 = 0, 1e-8*(0.3*q1 + 1.9*q2/7 - q3) = 0; solve;)"),
              EndsWith("pass 1 at order 1: the linearised equations are singular.\n"));
  EXPECT_FALSE(exists("m.d"));
}

TEST_F(FailedSolve, AnEquationRepeatedTimesAFactorIsSingular) {
  const std::string repeated = "2.95423*x1 + -5.14896*u1 + 0.154212*u2 + -1.01269*u2n";
  const std::string one_state =
      R"(model name = "q", order = 1, state = 1, endog = 2, pert = 1; var sigma = 0;
         state (x1, x1n) = 0; endog (u1, u1n) = 0, (u2, u2n) = 0; pert sigma;
         trans x1n = 0.883*x1 + 0.178951*u1; euler )" +
      repeated + " = 0, FACTOR*(" + repeated + ") = 0; solve;";
  const std::string two_states =
      R"(model name = "q", order = 1, state = 2, endog = 3, pert = 1; var sigma = 0;
         state (x1, x1n) = 0, (x2, x2n) = 0; endog (u1, u1n) = 0, (u2, u2n) = 0, (u3, u3n) = 0;
         pert sigma; trans x1n = 0.883*x1 + 0.156589*x2 + 0.178951*u1 + -0.122222*u2;
         trans x2n = 0.523*x2;
         euler -0.457314*x1 + 1.04386*x2 + 8.17697*u1 + 0.161948*u2 + 1.11556*u3 + -6.2178*x2n
               + 3.06448*u1n + -0.550432*u3n = 0, )" +
      repeated + " + 3.88279*x2 = 0, FACTOR*(" + repeated + " + 3.88279*x2) = 0; solve;";
  const std::string no_state =
      R"(model name = "q", order = 1, endog = 2, pert = 1; var sigma = 0; endog u1 = 0, u2 = 0;
         pert sigma; euler 0.3*u1 + 0.7*u2 - sigma = 0, FACTOR*(0.3*u1 + 0.7*u2 - sigma) = 0;
         solve;)";
  const std::pair<std::string, std::string> models[] = {
      {one_state, "pass 1 at order 1: the linearised equations are singular.\n"},
      {two_states, "pass 1 at order 1: the linearised equations are singular.\n"},
      {no_state, "pass 2 at order 1: the linear system is singular.\n"},
  };
  for (const auto& [model, reason] : models)
    for (const std::string factor : {"1", "3.38", "1e-6", "1e6", "0.7182818284590452"}) {
      EXPECT_THAT(run(replaced(model, "FACTOR", factor)), EndsWith(reason)) << factor << model;
      EXPECT_FALSE(exists("q.d")) << factor << model;
    }
}

TEST_F(FailedSolve, AValueThatIsNotFiniteAtTheSteadyStateStopsEveryOrderAtOrderZero) {
  // Consumption eats all output, so that k1 = 0 and k1^(alpha - 1) is infinite.
  const std::string growth = replaced(replaced(declare("growth"), "alpha = 0.36", "alpha = 0.3"),
                                      "css = kss^alpha - kss", "css = kss^alpha");
  for (const std::string order : {"1", "2", "5"}) {
    EXPECT_THAT(run(replaced(growth, "order = 5", "order = " + order) + "solve;"),
                EndsWith("\nSolve failed in pass 1 at order 0: " + not_finite))
        << order;
    EXPECT_FALSE(exists("growth.d")) << order;
  }
}

TEST_F(FailedSolve, InPassTwoLeavesTheFileOfPassOne) {
  const Case cases[] = {
      {"y1", "1: the linear system is singular.\n"},
      {"y1/2 + sigma^1.5", "2: " + not_finite},
  };
  for (const auto& [term, reason] : cases) {
    remove_file("tiny.d");
    EXPECT_THAT(run(replaced(tiny, "y1/2", term) + "solve; print deriv;"),
                EndsWith("\nSolve failed in pass 2 at order " + reason +
                         "tiny.d holds the derivatives of pass 1 only, those in the state "
                         "variables.\n" +
                         not_ready + "\n"));
    EXPECT_THAT(read_file("tiny.d"), StartsWith("2 1 1\n"));
  }
  EXPECT_THAT(run(R"(model name = "m", order = 1, endog = 1, pert = 1; var t = 0; pert t;
                     endog p = -1; euler log(p) = t; solve;)"),
              EndsWith("Solve failed in pass 2 at order 0: " + not_finite));
  EXPECT_FALSE(exists("m.d"));
}

TEST_F(FailedSolve, UndoesEveryBindingAndFlag) {
  const std::string probe = R"(start b1 = 2, s = 3, q1 = 4, ma = 1, mb1 = 1, who = 1, sigma = 5;
    print b1, s, q1, ma, mb, mb1, who, sigma, value(e^2), value(mood), diff(q1*s, s);)";
  for (const char* term : {"z^1.5", "sigma^1.5", "0"}) {
    const std::string model =
        replaced(declare("diverse_beliefs"), "trans b1 = s", std::string("trans b1 = s + ") + term);
    EXPECT_EQ(run_after(model + "solve;", probe), run_after(model, probe)) << term;
  }
}

TEST_F(FailedSolve, PassTwoAloneRefusesAFileThatIsNotThisModels) {
  write_file("other_order", "1 1 1  0 0 4");
  write_file("other_functions", "2 1 2  0 0 0 4 4 4 4");
  write_file("other_point", "2 1 1  0.25 0 4 4");
  const auto from = [](const std::string& file) {
    return "set input_data deriv_data \"" + file + "\"; solve pass = 2;";
  };
  expect_endings(
      tiny, {{"solve pass = 2;", "No filename specified\n" + not_computed},
             {from("none"), "none: open file failed.\n" + not_computed},
             {from("other_order"), "are 1, 1 and 1, but pass 1 gives 2, 1 and 1.\n"},
             {from("other_functions"), "are 2, 1 and 2, but pass 1 gives 2, 1 and 1.\n"},
             {from("other_point"),
              "other_point has its expansion point at x = 0.25, but x is now 0. Go back to that "
              "point, or run pass 1 at a new steady state.\n"}});
  EXPECT_FALSE(exists("tiny.d"));
}

TEST_F(FailedSolve, PassTwoAloneRefusesPassOnesFileOnceAPerturbationVariableHasMoved) {
  const std::string setup = replaced(tiny, "sigma = 0", "sigma = 0.25") +
                            R"(set input_data deriv_data "tiny.d"; solve pass = 1;)";
  const std::string moved =
      "tiny.d has its expansion point at sigma = 0.25, but sigma is now 0.26. Go back to "
      "that point, or run pass 1 at a new steady state.\n";
  const std::string solved = "Done with computing 2-order derivatives.\nTime use = ";
  const Case cases[] = {
      {"start sigma = 0.26; solve pass = 2;", moved},
      // Pass 2 wrote another file, and that of pass 1 is still there.
      {R"(set deriv_data "other"; solve pass = 2; start sigma = 0.26; solve pass = 2;)", moved},
      // Another name for the same file.
      {R"(set input_data deriv_data "./tiny.d"; start sigma = 0.26; solve pass = 2;)", moved},
      // The file holds only round numbers, and so is taken to be rounded to three digits.
      {"start sigma = 0.2501; solve pass = 2;", solved},
  };
  for (const auto& [statements, message] : cases) {
    remove_file("other");
    const std::string output = run_after(setup, statements);
    EXPECT_THAT(output, HasSubstr(message)) << statements;
    EXPECT_THAT(read_file("tiny.d"), StartsWith(message == moved ? "2 1 1\n" : "2 2 1\n"));
  }
}

TEST_F(FailedSolve, LeavesNoTestOrSimulationTheFileOfAnotherModel) {
  const std::string growth = declare("growth");
  const std::string other = replaced(growth, "alpha = 0.36", "alpha = 1.36") + "solve;";
  const std::string euler = "euler 1/c = beta*alpha*exp(z1)*k1^(alpha - 1)/c1;";
  const std::string singular = replaced(growth, euler, "euler 0*c1 = 0*c;") + "solve;";
  const std::string draws = "set random_data normal(0, 1, 3);";
  const std::string test = draws + "test c start k = 0.2;";
  const std::string refusal =
      "The last solve of the model growth failed and left no solution: solve it again, or read "
      "one with load.\n";
  const std::string failures[] = {
      singular,
      growth + "trans z1 = rho*z + sigma^1.5*e; solve;",
      growth + "solve; trans z1 = rho*z + sigma^1.5*e; solve;",
  };
  for (const std::string& failure : failures)
    for (const std::string& use : {test, draws + "simulate c;"}) {
      run(other);
      EXPECT_THAT(run(failure + use), EndsWith(refusal)) << failure << use;
    }

  // A run that has not tried to solve, or whose solve stopped before it read a number, or that has
  // loaded a file since, takes the file as it is.
  run(other);
  const std::string loaded = run(growth + test);
  EXPECT_THAT(loaded, HasSubstr("Load derivatives from file....\n"));
  for (const std::string& refused : {
           growth + R"(set random_data "growth.d"; solve;)",
           growth + R"(solve deriv = "none", input = "rows";)",
           growth + "solve pass = 2;",
       })
    EXPECT_THAT(run(refused + test), EndsWith(loaded)) << refused;
  EXPECT_THAT(run(singular + "load;" + test), EndsWith(loaded.substr(loaded.find("start:"))));
  // And a solve that succeeds gives its own solution.
  EXPECT_EQ(run_after(failures[1] + "trans z1 = rho*z + sigma*e; solve;", test),
            run_after(growth + "solve;", test));
}

TEST_F(FailedSolve, KeepsTheSolutionInMemoryUntilItHasReadANumber) {
  write_file("headless", "0 2 1 0 0 0");
  write_file("pass1", "2 1 1  0 0 4 4");
  const std::string setup = tiny + R"(set output_file precision 3; solve;)";
  const std::string use = "set random_data uniform(0, 1, 1); test y start x, sigma = 1, 0.1;";
  // Were the solution dropped, the test would load the file again, and round it.
  const std::string wanted = run_after(setup, use);
  ASSERT_THAT(wanted, Not(HasSubstr("Load")));
  for (const char* failure : {
           R"(solve euler = 1, deriv = "typo.d";)",
           R"(solve euler = 1, deriv = "pass1";)",
           R"(solve deriv = "tiny.d", input = "typo.d";)",
           R"(set input_data deriv_data "typo.d"; solve pass = 2;)",
           R"(set deriv_data "typo.d"; load;)",
           R"(set deriv_data "headless"; load;)",
       })
    EXPECT_EQ(run_after(setup + failure, use), wanted) << failure;
}

TEST_F(FailedSolve, TheExpansionPointMayDifferOnlyByTheRoundingOfTheFile) {
  const std::string solved = declare("growth") + "set output_file precision 7; solve;";
  EXPECT_THAT(run_after(solved, "solve;"), HasSubstr("Done with computing 5"));
  for (const char* move : {"start k = kss*(1 + 1e-5);", "start sigma = 0.01;",
                           "set random_data normal(0, 1, 1); start z = 0.1; simulate c;"})
    EXPECT_THAT(run_after(solved + move, "solve;"), EndsWith("at a new steady state.\n")) << move;
}

TEST_F(FailedSolve, PassOneAloneIsNoSolution) {
  EXPECT_EQ(run_after(tiny + "solve; solve pass = 1;", "test euler;"),
            "Testing equations...\nLoad derivatives from file....\n"
            "Model and derivatives not match.\n"
            "In model: policy functions:1, variables: 2, order:2\n"
            "In derivatives: policy function:1, variables: 1, order: 2\n" +
                not_ready);
}

TEST_F(FailedSolve, MatricesAndAgentsAreCheckedBeforeAnyWork) {
  expect_outputs({{tiny + "discrete (d, d1); solve;",
                   "Euler equation 1 has no transition matrix, but the model has 2 belief "
                   "states.\n"}});
  const std::string model = R"(model name = "m", order = 1, state = 1, endog = 2, pert = 1;
    var t = 0; pert t; state (x, x1) = 0; endog (u, u1) = 0, (v, v1) = 0; trans x1 = x/2;
    P = [0.5, 0.5; 0.5, 0.5];)";
  expect_outputs({
      {model + "discrete (d, d1); euler (u = x, P), v = x; solve;",
       "Euler equation 2 has no transition matrix, but the model has 2 belief states.\n"},
      {model + "discrete (d, d1), (f, f1); euler (u = x, P), (v = x, P); solve;",
       "Euler equation 1 has a transition matrix of size 2, but the model has 4 belief states.\n"},
      {model + "agent who; euler (u = x, P, 1), v = x; solve;",
       "Euler equation 2 has no agent index, but those before it have.\n"},
  });
}

TEST_F(FailedSolve, EachRunChecksItsMatricesAtTheValuesThatItWeighsBy) {
  const std::string model = R"(model name = "m", order = 2, state = 1, endog = 1, pert = 1;
    var t = 0, stay = 0.8; pert t; state (x, x1) = 0; endog (u, u1) = 0; trans x1 = x/2;
    discrete (d, d1); P = [stay, 0.2; 0.3, 0.7];)";
  const std::string body = "stay 0.2 \n0.3 0.7 \n\n\n";
  const std::string not_one = "matrix P in belief state 1: row(1) not sum up to 1.\n" + body;
  EXPECT_EQ(run(model + "euler (u = x + t*d1, P); start stay = 1.3; solve;"), not_one);
  EXPECT_FALSE(exists("m.d"));

  // A test and a simulation weigh by the row of the belief state that they are in.
  write_file("rows", "");
  const std::string test_stops = not_one + "The test stops at draw 1 and writes no means.\n";
  expect_endings(model + "euler (u = x + t*d1, P); set discrete trans P; solve; start stay = 1.3;",
                 {{"solve pass = 2;", not_one},
                  {R"(solve euler = 1, deriv = "m.d";)", not_one},
                  {R"(solve deriv = "m.d", input = "rows";)", not_one},
                  {"start d = 1; test u;", test_stops},
                  {"test euler start x, d = 0.1, 1;", test_stops},
                  {"test euler;", "start: 0 0 0\n0\n"},
                  {"set random_data normal(0, 1, 1); start d = 1; simulate u;",
                   "start: 0 0 1\n" + not_one + "The simulation stops in period 1.\n"},
                  {"start stay = -0.2; solve;",
                   "matrix P in belief state 1: element (1,1) is negative!\n" + not_one}});

  // A name that has gone, or stands for another matrix since, names it no longer.
  const std::string unnamed =
      "matrix [stay, 0.2; 0.3, 0.7] in belief state 1: row(1) not sum up to 1.\n" + body;
  const std::string another = "clear P; P = [0.5, 0.5; 0.5, 0.5];";
  for (const std::string gone : {"clear P;", another.c_str()})
    EXPECT_EQ(run(model + "euler (u = x + t*d1, P);" + gone + "start stay = 1.3; solve;"), unnamed);
  expect_endings(
      model + "euler (u = x + t*d1, P); set discrete trans P; solve;",
      {{another + "start stay = 1.3, d = 1; set random_data normal(0, 1, 1); simulate u;",
        unnamed + "The simulation stops in period 1.\n"}});

  // An equation weighs by its matrix where the agent variable stands for its index, and its
  // statement checks it there too, whatever value the agent variable has.
  const std::string agents =
      replaced(model, "P = [stay, 0.2", "agent who; P = [1 - who*stay, who*stay");
  const std::string negative = "element (1,1) is negative!\n1 - stay * who stay * who \n0.3 0.7 \n";
  EXPECT_EQ(run(agents + "euler (u = x + t*d1, P, 1); start stay = 1.3; solve;"),
            "matrix P in belief state 1: " + negative + "\n\n");
  EXPECT_THAT(run(agents + "euler (u = x + t*d1, P, 2);"), StartsWith(negative));
  const std::string solved = run(agents + "start who = 5; euler (u = x + t*d1, P, 1); solve;");
  EXPECT_THAT(solved, HasSubstr("Done with computing 2-order derivatives."));
  // So does a test item, but its start values may still move stay: there it checks a row that
  // reads no other variable. The first test gets past its matrix to the model, which has no Euler
  // equation.
  EXPECT_EQ(run(agents + "Q = [1 - 0.8*who, 0.8*who; 0.3, 0.7];" +
                "start who = 5; test (u, Q, 1); test (u, Q, 2);"),
            "Invalid number of Euler equations: 0:1\nCheck model failed.\n"
            "element (1,1) is negative!\n1 - 0.8 * who 0.8 * who \n0.3 0.7 \n\n\n");
}

/// Pass 2 weighs belief state b by row b of a matrix, where the dummy variables of period t stand
/// for b and those of t+1 for each next state in turn. The statement that gives the matrix checks
/// each row there too: with s = 1 each matrix here is refused where it is given. With s = 0 it
/// holds probabilities there, and pass 2 refuses it once s has moved to 1.
TEST_F(FailedSolve, ChecksEachRowInTheBeliefStateThatItWeighs) {
  const std::string euler = "trans x1 = 0.5*x + sigma*e; euler (v = x + d*sigma^2 + 0.9*v1, P);";
  struct Row {
    std::string matrix;
    unsigned belief;
    std::string fault;
  };
  const Row rows[] = {
      {"P = [0.5 + 0.6*s*d, 0.5 - 0.6*s*d; 0.3, 0.7];", 1, "element (1,2) is negative!"},
      // Row 2 is weighed where d = 0, whatever value d has now.
      {"start d = 1; P = [0.5, 0.5; 0.5 - 0.6*s*(1 - d), 0.5 + 0.6*s*(1 - d)];", 2,
       "element (2,1) is negative!"},
      // Column 1 is weighed where d1 = 1, column 2 where d1 = 0.
      {"P = [0.5 + 0.6*s*d1, 0.5 - 0.6*s*d1; 0.5, 0.5];", 1, "row(1) not sum up to 1."},
      // An atom follows the dummy variables.
      {"a = 0.9*s*d; atom a; P = [1 - a, 2*a; 0.5, 0.5];", 1, "row(1) not sum up to 1."},
  };
  for (const auto& [matrix, belief, fault] : rows) {
    const std::string given = fault.starts_with("row") ? "matrix P: " + fault : fault;
    EXPECT_THAT(run(with_dummy + "var s = 1;" + matrix + euler + "solve;"),
                AllOf(StartsWith(given + '\n'), EndsWith("\n\n\nInvalid number of Euler equations: "
                                                         "0:1\nCheck model failed.\n")))
        << matrix;
    EXPECT_THAT(run(with_dummy + "var s = 0;" + matrix + euler + "start s = 1; solve;"),
                AllOf(StartsWith("matrix P in belief state " + std::to_string(belief) + ": " +
                                 fault + '\n'),
                      EndsWith("\n\n\n")))
        << matrix;
    EXPECT_FALSE(exists("m.d")) << matrix;
  }
  // A t+1 state stands for its transition, here 0.4, which the statement leaves to the runs.
  EXPECT_EQ(
      run(with_dummy + "start x = 0.8; P = [0.5 + 2*x1, 0.5 - 2*x1; 0.5, 0.5];" + euler + "solve;"),
      "matrix P in belief state 1: element (1,2) is negative!\n"
      "0.5 + 2 * x1 0.5 - 2 * x1 \n0.5 0.5 \n\n\n");
  EXPECT_FALSE(exists("m.d"));

  // Each of these holds no probabilities at the current values of the dummies (0, and d = 1 in the
  // third), but it does where each row is weighed.
  for (const std::string matrix :
       {"P = [0.5*d, 0.5*d; 0.5, 0.5];", "P = [0.6*d1, 0.4 + 0.6*d1; 0.5, 0.5];",
        "start d = 1; P = [0.5, 0.5; 0.3 + 0.8*d, 0.7 - 0.8*d];"})
    EXPECT_THAT(run(with_dummy + matrix + euler + "solve;"),
                HasSubstr("Done with computing 2-order derivatives."))
        << matrix;
}

/// The growth model with a dummy d that shifts the shock, without its matrix and Euler equation.
const std::string shifted_growth = R"(
  param alpha = 0.36, beta = 0.96, rho = 0.9;
  param kss = (alpha*beta)^(1/(1 - alpha)), css = kss^alpha - kss;
  model name = "m", order = 2, state = 2, endog = 1, pert = 1;
  state (k, k1) = kss, (z, z1) = 0; endog (c, c1) = css;
  var sigma = 0, e = [0, 1, 0]; pert sigma; random e; discrete (d, d1);
  trans k1 = exp(z)*k^alpha - c, z1 = rho*z + sigma*(e + d);
  set output_file precision 17;)";
const std::string growth_euler = "c^(-2) = beta*alpha*exp(z1)*k1^(alpha - 1)*c1^(-2)";

/// Pass 2 gives c and c1 the policy's value in pass 1's file, 0.36, whatever value c has now.
TEST_F(FailedSolve, EveryRoadOfPassTwoChecksItsRowsAtThePolicyOfPassOne) {
  write_file("h.d", "1 1 1  0.36 0.36 1");  // h(c) = c about 0.36
  write_file("rows", "");
  const std::string pass1 = "euler (" + growth_euler + R"(, P); start c = css; solve pass = 1;
    start c = 0.2; set input_data deriv_data "m.d";)";
  // Each matrix holds probabilities where c = 0.2, and none where c = 0.36.
  const std::string given = "start c = 0.2; P = [c + 0.7, 0.3 - c; 0.5, 0.5];";
  const std::string implicit = R"(start c = 0.2; load hd = "h.d"; implicit h var c deriv hd;
    P = [h + 0.7, 0.3 - h; 0.5, 0.5];)";
  run(shifted_growth + given + pass1);
  const std::string written_by_pass1 = read_file("m.d");
  const std::string negative = "matrix P in belief state 1: element (1,2) is negative!\n";
  const std::string in_c = negative + "0.7 + c 0.3 - c \n0.5 0.5 \n\n\n";
  const Case cases[] = {
      {given + pass1 + "solve pass = 2;", in_c},
      {given + pass1 + R"(solve euler = 1, deriv = "m.d";)", in_c},
      {given + pass1 + R"(solve deriv = "m.d", input = "rows";)", in_c},
      {implicit + pass1 + "solve pass = 2;", negative + "0.7 + h 0.3 - h \n0.5 0.5 \n\n\n"},
  };
  for (const auto& [input, message] : cases) {
    EXPECT_THAT(run(shifted_growth + input), EndsWith(message)) << input;
    EXPECT_EQ(read_file("m.d"), written_by_pass1) << input;
  }

  // Where c = 0.6 this matrix holds no probabilities, but pass 2 never weighs by it there.
  const std::string valid = "P = [c + 0.5, 0.5 - c; 0.5, 0.5]; euler (" + growth_euler + ", P);";
  run(shifted_growth + valid + "solve;");
  const Numbers wanted = numbers_of("m.d");
  ASSERT_EQ(wanted.size(), 3 + 3 + 2 + 2 * 3 + 2 * 6);
  run(shifted_growth + valid +
      R"(solve pass = 1; start c = 0.6; set input_data deriv_data "m.d"; solve pass = 2;)");
  EXPECT_THAT(numbers_of("m.d"), Near(wanted, 0));
  // Nor where it is given, since no run weighs by c's value there.
  remove_file("m.d");
  run(shifted_growth + "start c = 0.6;" + valid + "start c = css; solve;");
  EXPECT_THAT(numbers_of("m.d"), Near(wanted, 0));
}

/// Pass 2 and a test weigh row 1 where the agent variable w stands for 1 + d1, which is 2 at the
/// first next state and 1 at the second: by [P(1, 1) at w = 2, P(1, 2) at w = 1].
TEST_F(FailedSolve, AnAgentIndexIsCheckedAtEachNextStateAfterTheDummiesThatItReads) {
  const std::string model = shifted_growth + "agent w;";
  const std::string index = ", P, 1 + d1);";
  // [1.5, 0.5] sums to 2, where it is given and, once s has moved to 1, where pass 2 weighs by it.
  EXPECT_EQ(run(model + "P = [w - 0.5, 1.5 - w; 0.5, 0.5]; euler (" + growth_euler + index),
            "matrix P: row(1) not sum up to 1.\n-0.5 + w 1.5 - w \n0.5 0.5 \n\n\n");
  EXPECT_THAT(run(model + "var s = 0; P = [w/2 + s*(w/2 - 0.5), s*(1.5 - w); 0.5, 0.5]; euler (" +
                  growth_euler + index + "start s = 1; solve;"),
              AllOf(StartsWith("matrix P in belief state 1: row(1) not sum up to 1.\n"),
                    EndsWith("\n\n\n")));
  EXPECT_FALSE(exists("m.d"));

  // Each of these holds no probabilities at the current values of d1 and w, 0, nor with w at 1 + d1
  // there; it solves to the numbers of the constant matrix that it equals where it is weighed,
  // given with the same index.
  const Case equal[] = {
      {"P = [w/2, 0; 0.5, 0.5];", "P = [1, 0; 0.5, 0.5];"},
      {"P = [w*0.1 + 0.1*d1, 0.8 - 0.1*w - d1; 0.5, 0.5];", "P = [0.3, 0.7; 0.5, 0.5];"},
  };
  for (const auto& [matrix, constant] : equal) {
    run(model + constant + "euler (" + growth_euler + index + "solve;");
    const Numbers wanted = numbers_of("m.d");
    remove_file("m.d");
    EXPECT_THAT(run(model + matrix + "euler (" + growth_euler + index + "solve;"),
                Not(HasSubstr("matrix")))
        << matrix;
    EXPECT_THAT(numbers_of("m.d"), Near(wanted, 1e-14)) << matrix;
  }

  write_file("coin", "1 -1");
  const std::string solved = model + "P = [0.5, 0.5; 0.5, 0.5]; euler (" + growth_euler +
                             ", P); solve; set random_data \"coin\"; start d = 1, d1 = 1;";
  // The item is refused where it is given, at w = 2 for column 1, whatever value d1 has; and,
  // given where it holds, by the test once s has moved.
  expect_endings(solved, {{"start d1 = 0; T = [w - 0.5, 0.5; 0.5, 0.5]; test (w, T, 1 + d1);",
                           "matrix T: row(1) not sum up to 1.\n-0.5 + w 0.5 \n0.5 0.5 \n\n\n"}});
  EXPECT_THAT(run_after(solved,
                        "var s = 0; T = [w/2 + s*(w/2 - 0.5), 0.5*s; 0.5, 0.5];"
                        "test (w, T, 1 + d1) start s = 1;"),
              AllOf(HasSubstr("\nmatrix T in belief state 1: row(1) not sum up to 1.\n"),
                    EndsWith("\n\n\nThe test stops at draw 1 and writes no means.\n")));
  EXPECT_THAT(results(solved,
                      "var s = 1; T = [w/2 + s*(w/2 - 0.5), 0.5*s; 0.5, 0.5];"
                      "test (w, T, 1 + d1) start s = 0;"),
              Near({2}, 0));
  // After a test with an index the agent variable has its own value again, here 0, for the next
  // check and the next item without an index.
  EXPECT_THAT(results(solved,
                      "T = [w/2, 0; 0.5, 0.5]; test (w*d1, T, 1 + d1);"
                      "R = [1 - w, w; 0.5, 0.5]; test (w, T, 2), (w, R);"),
              Near({2, 2, 0}, 0));
}

/// Without state variables no run moves to a next belief state, so no run weighs by a row.
TEST_F(FailedSolve, AModelWithoutStatesRefusesNoRowOfItsMatrices) {
  const std::string model = R"(model name = "ns", order = 2, endog = 1, pert = 1;
    var sigma = 0, e = [0, 1, 0]; policy u = 1; pert sigma; random e; discrete (d, d1);
    set output_file precision 17;)";
  const std::string euler = "euler (u + 0.2*exp(0.7*sigma*e)*u^2 = 1.2, P);";
  run(model + "P = [0.5, 0.5; 0.5, 0.5];" + euler + "solve;");
  const Numbers wanted = numbers_of("ns.d");
  remove_file("ns.d");
  const std::string bad = "P = [0.6 + 0.1*d1, 0.5; -1, 1 + d];";
  EXPECT_THAT(run(model + bad + euler + "solve;"), Not(HasSubstr("matrix")));
  EXPECT_THAT(numbers_of("ns.d"), Near(wanted, 0));
  EXPECT_THAT(results(model + bad + euler + "solve; set random_data normal(0, 1, 1);",
                      "T = [2, 0; 0, 0]; test (u, T), (u^2, P);"),
              Near({1, 1}, 1e-15));
  // A matrix that is not square is still refused.
  EXPECT_THAT(run(model + "P = [0.5, 0.5, 0; 0.5, 0.5, 0];" + euler),
              HasSubstr("matrix P not square. rows:2, cols:3"));
}

TEST_F(FailedSolve, ACircleThatALaterRoleClosesIsFoundBeforeTheRun) {
  EXPECT_EQ(run(R"(model order = 1, state = 1, endog = 1; var y = 0, y1 = 0; state (x, x1) = 0;
                   trans x1 = y1; endog (y, y1); euler y = x; solve;)"),
            "The transition of x1 reads y1, but a transition may not read a t+1 endogenous "
            "variable.\nCheck model failed.\n");
}

TEST_F(FailedSolve, WhatIsTooLargeIsRefusedWithItsSize) {
  std::string dummies;
  for (int i = 0; i < 70; ++i)
    dummies += "discrete (d" + std::to_string(i) + ", f" + std::to_string(i) + ");";
  write_file("tiny.d", "2 2 1 0 0 0 4 4 4 1 1");
  const Case cases[] = {
      {replaced(declare("growth"), "order = 5", "order = 1e9") + "solve pass = 1;",
       "The derivative store of pass 1 is too large: 5e+17 derivatives"},
      {replaced(declare("market"), "order = 4", "order = 1e9") + "solve;",
       "The derivative store of pass 2 is too large: 1e+18 derivatives"},
      {replaced(declare("market"), "order = 4", "order = 1") +
           dummies.substr(0, dummies.find("discrete (d19")) + "solve;",
       "The linear system of pass 2 at order 1 is too large: 2.09715e+06 unknowns"},
      {tiny + dummies + "solve;", "The set of belief states is too large: 1.18059e+21 states"},
      {tiny + dummies + "load;", "The set of belief states is too large: 1.18059e+21 states"},
  };
  for (const auto& [input, message] : cases) EXPECT_THAT(run(input), HasSubstr(message));
}

TEST_F(FailedSolve, OptionsDoNotOutliveTheirStatement) {
  for (const char* refused : {"solve euler = 1;", "solve pass = 3;", "solve pass = 1, order = ;",
                              R"(solve euler = 1, deriv = "f", input = 3;)"}) {
    remove_file("tiny.d");
    EXPECT_THAT(run(tiny + refused), Not(HasSubstr("Computing")));
    run(tiny + refused + "solve;");
    EXPECT_THAT(read_file("tiny.d"), StartsWith("2 2 1\n")) << refused;
  }
  run(tiny + "set pass 1; solve order = ; solve;");
  EXPECT_THAT(read_file("tiny.d"), StartsWith("2 1 1\n"));
}

TEST_F(FailedSolve, AnotherOrderFailsTheCheckUntilItIsTakenBack) {
  EXPECT_EQ(run(tiny + "solve order = 3; load;"),
            "Invalid order: 3\nCheck model failed.\nInvalid order: 3\nCheck model failed.\n");
  run(tiny + "solve order = 3; solve order = 2;");
  EXPECT_TRUE(exists("tiny.d"));
  remove_file("tiny.d");
  run(tiny + "solve order = 0;");  // no order given: the model's
  EXPECT_TRUE(exists("tiny.d"));
}

TEST_F(FailedSolve, AnIncompleteModelFailsTheCheck) {
  const std::string model = "var t = 0, u = 0; model order = 1, state = 1, endog = 1, pert = 1;";
  const std::string state = model + "state (x, x1) = 0;";
  const Case cases[] = {
      {model, "Invalid number of state variables: 0:1"},
      {state, "Invalid number of endogenous variables: 0:1"},
      {state + "endog u;", "Invalid number of Euler equations: 0:1"},
      {state + "endog u; euler u = x;", "Invalid number of perturbastion variables: 0:1"},
      {state + "endog u; euler u = x; pert t;", "Less transition functions than required."},
      {state + "endog u; euler u = x; pert t; trans x1 = 0;",
       "Invalid number of t+1 endogenous variables: 0:1"},
  };
  for (const auto& [input, message] : cases)
    EXPECT_EQ(run(input + "solve;"), message + "\nCheck model failed.\n");
}

TEST_F(FailedSolve, AnAtomOfAVariableThatPassTwoDifferentiatesOrAveragesFailsTheCheck) {
  const std::string model = R"(model name = "m", order = 2, state = 1, endog = 1, pert = 1;
    var s = 0, e = [0, 1]; param beta = 0.9; pert s; random e; state (k, k1) = 0;
    discrete (d, d1); agent who; P = [0.5, 0.5; 0.5, 0.5]; trans k1 = k/2;)";
  const std::string endog = "endog (c, c1) = 0;";
  const std::string euler = "euler (c = mood, P);";
  const auto refused = [](const std::string& kind, const std::string& variable,
                          const std::string& reason = " and never differentiates it.") {
    return "The atom mood depends on the " + kind + " variable " + variable +
           ", but pass 2 takes an atom as one number" + reason + "\nCheck model failed.\n";
  };
  const std::string averaged = ", its mean over the shock.";
  const Case cases[] = {
      {endog + "mood = k + s + d; atom mood;" + euler, refused("state", "k")},
      {endog + "q = 2*k1; mood = d + q; atom mood;" + euler, refused("state", "k1")},
      {endog + "mood = d - c1; atom mood;" + euler, refused("endogenous", "c1")},
      {"var c = 0, c1 = 0; mood = c + d; atom mood; endog (c, c1);" + euler,
       refused("endogenous", "c")},
      {endog + "mood = s*who; atom mood;" + euler, refused("perturbation", "s")},
      // In an Euler equation the agent variable stands for the equation's index.
      {endog + "mood = d*who; atom mood; euler (c = mood, P, 1 + k);", refused("state", "k")},
      // Its mean would lose how the shock moves with the rest of the equation.
      {endog + "mood = d + 0.5*e; atom mood;" + euler, refused("random", "e", averaged)},
      {endog + "g = e^2; mood = d*exp(g); atom mood;" + euler, refused("random", "e", averaged)},
      {endog + "mood = d*who; atom mood; euler (c = mood, P, 1 + e);",
       refused("random", "e", averaged)},
      {endog + "mood = k; atom mood;" + euler, refused("state", "k")},
  };
  for (const auto& [input, message] : cases) EXPECT_EQ(run(model + input + "solve;"), message);
  EXPECT_FALSE(exists("m.d"));
  // An atom whose name was cleared shows its expression.
  EXPECT_EQ(run(model + endog + "mood = exp(k); atom mood;" + euler + "clear mood; solve;"),
            "The atom exp(k)" + refused("state", "k").substr(std::string("The atom mood").size()));
  // Once `clear` has taken the names, the atom shows its formula and the variable its structure.
  EXPECT_THAT(
      run(model + endog + "mood = 2*k; atom mood;" + euler + "clear mood, k; solve;"),
      testing::MatchesRegex("The atom 2 [*] [$]S0x[0-9a-f]+[$] depends on the state variable "
                            "[$]S0x[0-9a-f]+[$], but pass 2 .*\nCheck model failed.\n"));

  // A moment variable that is not random in this model is just its value.
  EXPECT_THAT(run(model + endog + "var f = [0, 1]; mood = (2 - who)*d + beta + f; atom mood;" +
                  euler + "solve;"),
              HasSubstr("Done with computing 2-order derivatives."));
  // A static model; it would give dp/dsigma = E[e] E[e] = 0 in place of E[e e] = 1.
  EXPECT_EQ(run(R"(model name = "s", order = 1, endog = 1, pert = 1; var sigma = 0, e = [0, 1];
                   pert sigma; random e; endog p = 0; a = e; atom a; euler p = 1 + sigma*e*a;
                   solve;)"),
            "The atom a depends on the random variable e, but pass 2 takes an atom as one number"
            ", its mean over the shock.\nCheck model failed.\n");
  EXPECT_FALSE(exists("s.d"));
  // Without perturbation variables there is no pass 2, and pass 1 differentiates the atom.
  run(R"(model name = "m", order = 2, state = 1, endog = 1; state (k, k1) = 0; endog (c, c1) = 0;
         trans k1 = k/2; mood = k + k^2; atom mood; euler c = mood; solve;)");
  EXPECT_THAT(numbers_of("m.d"), Near({2, 1, 1, 0, 0, 1, 2}, 1e-12));
}

class DataFile : public SolverTest {
 protected:
  /// The tiny model without its perturbation variable.
  const std::string certain_tiny =
      replaced(replaced(replaced(tiny, ", pert = 1", ""), "pert sigma;", ""), "random e;", "");

  /// Runs each case's statements after a solve of the tiny model, with standard output into a
  /// pipe, and expects them to print the case's text, and the next statement to run.
  void expect_piped_after_solve(std::span<const Case> cases) const {
    for (const auto& [statements, ending] : cases) {
      SCOPED_TRACE(statements);
      const Outcome outcome =
          run_piped("", tiny + "solve; print '--8<--';" + statements + "print 2;");
      EXPECT_EQ(outcome.status, 0);
      EXPECT_THAT(outcome.output, EndsWith("--8<--\n" + ending + "2\n"));
    }
  }
};

TEST_F(DataFile, OneThatIsDamagedIsRefused) {
  const std::string read_failed = "Read derivative data failed.\n";
  const Case cases[] = {
      {"", ""},
      {"2 2", ""},
      {"0 2 1 0 0 0", ""},
      {"two 2 1", ""},
      {"2 2 1 0 0 0 4 4 4 10.6", read_failed},
      {"2 2 1 0 0 0 4 nan 4 1 1", read_failed},
      {"2 2 1 0 0 0 4 1e999 4 1 1", read_failed},
      {"4000000000 4000000000 4000000000 1 2 3", read_failed},
      {"-1 1 1 1 2 3", read_failed},
  };
  for (const auto& [text, first] : cases) {
    write_file("tiny.d", text);
    const std::string corrupted = first + "tiny.d: file may be corrupted\n";
    EXPECT_EQ(run(tiny + R"(load; load n = "tiny.d";)"),
              "Load derivatives from file....\n" + corrupted + "Load derivatives failed!\n" +
                  first + "Error reading file tiny.d\n");
    EXPECT_THAT(run(tiny + R"(set input_data deriv_data "tiny.d"; solve pass = 2;)"),
                EndsWith("from file....\n" + corrupted + not_computed));
  }
}

TEST_F(DataFile, AMismatchCountsTheBeliefStates) {
  write_file("regimes.d", "1 1 1 0 0 0");
  EXPECT_EQ(run(declare("regimes") + "load;"),
            "Load derivatives from file....\nModel and derivatives not match.\n"
            "In model: belief states:2, policy functions:1, variables: 3, order:3\n"
            "In derivatives: policy function:1, variables: 1, order: 1\n");
}

TEST_F(DataFile, OneThatCannotBeWrittenEndsTheSolveButKeepsACompleteSolution) {
  // A whole solve does not write what pass 2 could not read back.
  const struct {
    std::string choose_file, message, whole;
  } cases[] = {
      {R"(set deriv_data "/dev/full";)", "Write derivative data failed.\n",
       "/dev/full is a device, which does not keep what pass 1 writes for pass 2 to read "
       "back.\n"},
      {R"(set deriv_data "no/f";)", "Cannot open output file no/f\nNo such file or directory.\n",
       "Cannot open output file no/f\nNo such file or directory.\n"}};
  const std::string use = "set random_data uniform(0, 1, 1); test y start x = 1;";
  const std::string used = "Testing equations...\nstart: 1";
  for (const auto& [choose_file, message, whole] : cases) {
    const std::string first = run(tiny + choose_file + "solve;");
    EXPECT_THAT(first, EndsWith(whole));
    EXPECT_THAT(first, Not(HasSubstr("pert. variables")));

    EXPECT_THAT(run(certain_tiny + choose_file + "solve;" + use),
                EndsWith(message + used + "\n6\n"));
    EXPECT_THAT(run(tiny + "solve;" + choose_file + "solve;" + use),
                EndsWith(message + used + " 0\n6\n"));

    run(tiny + R"(solve; set output_file "rows"; solve euler = 1, deriv = "tiny.d";)");
    EXPECT_THAT(run(tiny + choose_file + R"(set input_data deriv_data "tiny.d";
                      solve deriv = "tiny.d", input = "rows";)" +
                    use),
                EndsWith(message + used + " 0\n6\n"));
  }
}

TEST_F(DataFile, NeitherTheOutputFileNorStandardOutputsIsReadOrWrittenAsOne) {
  // Standard output is the file .stdout here.
  const struct {
    std::string setup, name, role;
  } files[] = {{"set output_file 'r'; print 1;", "r", " is the output file"},
               {"print 1;", ".stdout", " takes standard output"}};
  for (const auto& [setup, name, role] : files) {
    const std::string file = '"' + name + '"';
    const std::string read = name + role + ", and cannot be read.\n";
    const std::string by_solve = role + ", and cannot be read by the solve.\n";
    const Case cases[] = {
        {"load n = " + file + ';', read},
        {"test y start x = " + file + ';', read},
        {"set random_data " + file + "; test y;", read},
        {"set deriv_data " + file + "; load;", read + "Load derivatives failed!\n"},
        {"set input_data deriv_data \"./" + name + "\"; solve pass = 2;", "./" + name + by_solve},
        {"solve euler = 1, deriv = " + file + ';', name + by_solve},
        {R"(solve deriv = "tiny.d", input = )" + file + ';', name + by_solve},
        {"set deriv_data " + file + "; solve;",
         name + role + ", and cannot take derivative data.\n"},
    };
    for (const auto& [statements, ending] : cases) {
      SCOPED_TRACE(statements);
      const std::string output = run(tiny + "solve;" + setup + statements + "print 2;");
      if (name == "r") {
        EXPECT_THAT(output, EndsWith(ending));
        EXPECT_EQ(read_file("r"), "1\n2\n");
      } else {
        EXPECT_THAT(output, EndsWith(ending + "2\n"));
      }
    }
  }
}

TEST_F(DataFile, NoStatementReadsThePipeOfStandardOutput) {
  // Each would wait for ever for what the run has still to write, or read what it wrote. What
  // follows the mark is all that the statements print.
  const std::string read = "/dev/stdout takes standard output, and cannot be read.\n";
  const std::string by_solve =
      "/dev/stdout takes standard output, and cannot be read by the solve.\n";
  const Case cases[] = {
      {"input '/dev/stdout';", read},
      {"load n = '/dev/stdout';", read},
      {"test y start x = '/dev/stdout';", read},
      {"set random_data '/dev/stdout'; test y;", "Testing equations...\nstart: 0 0\n" + read},
      {"set deriv_data '/dev/stdout'; load;",
       "Load derivatives from file....\n" + read + "Load derivatives failed!\n"},
      // Pass 2 would read what pass 1 writes; neither starts.
      {"clear;" + tiny + "set deriv_data '/dev/stdout'; solve;", by_solve},
      {"set input_data deriv_data '/dev/stdout'; solve pass = 2;", by_solve},
      {"solve euler = 1, deriv = '/dev/stdout';", by_solve},
      {"solve deriv = 'tiny.d', input = '/dev/stdout';", by_solve},
  };
  expect_piped_after_solve(cases);
}

TEST_F(DataFile, TheModelsOwnIsNeverTheOutputFile) {
  run(tiny + "solve;");
  const std::string solution = read_file("tiny.d");
  const struct {
    std::string setup, output_file, data_file;
  } cases[] = {
      {tiny + "solve;", "tiny.d", "tiny.d"},
      {tiny + "solve;", "./tiny.d", "tiny.d"},
      {tiny, "tiny.d", "tiny.d"},
      {tiny + "set deriv_data 'd'; solve;", "d", "d"},
      {tiny + "solve; set deriv_data 'e';", "tiny.d", "tiny.d"},  // where pass 2 alone reads
  };
  for (const auto& [setup, output_file, data_file] : cases) {
    EXPECT_EQ(
        run_after(setup, "set output_file 'r'; set output_file '" + output_file + "'; print 1;"),
        output_file + " is a derivative data file of the model, and cannot be the output file.\n")
        << output_file;
    EXPECT_EQ(read_file("r"), "1\n");
    EXPECT_EQ(read_file(data_file), solution);
  }

  // Where the output file came first, the solve refuses to write.
  remove_file("tiny.d");
  EXPECT_THAT(run(tiny + "set output_file 'tiny.d'; solve; set output_file; print 1;"),
              EndsWith("tiny.d is the output file, and cannot take derivative data.\n1\n"));
  EXPECT_EQ(read_file("tiny.d"), "");
  remove_file("tiny.d");
  run(tiny + "set output_file 'tiny.d'; solve; set output_file; solve;");
  EXPECT_EQ(read_file("tiny.d"), solution);
}

TEST_F(DataFile, IsNotWrittenOverTheLogOfTheRun) {
  write_file("run", "print 1;" + tiny + "solve; print 7;");
  EXPECT_EQ(run_with("run >tiny.d").status, 0);
  EXPECT_EQ(read_file("tiny.d"),
            "1\ntiny.d takes standard output, and cannot take derivative data.\n7\n");
}

TEST_F(DataFile, NoSolveStartsOnAFileThatPlaysAnotherRole) {
  // Standard output is the file .stdout here, and `out` leads to it as well.
  std::filesystem::create_symlink(".stdout", directory / "out");
  const std::string draws = "0.5 0.25\n";
  const std::string later = "print 8;";
  const std::string written = ", and cannot take derivative data.\n";
  const std::string read = ", and cannot be read by the solve.\n";
  const Case cases[] = {
      {"set deriv_data '.stdout'; solve;", ".stdout takes standard output" + written},
      {"set deriv_data 'out'; solve pass = 1;", "out takes standard output" + written},
      {"set deriv_data './draws'; solve;", "./draws is the random data file" + written},
      {"set deriv_data 'draws'; solve pass = 2;", "draws is the random data file" + written},
      {"set deriv_data 'later'; solve deriv = 'tiny.d', input = 'rows';",
       "later is a command file of this run" + written},
      {"set input_data deriv_data 'draws'; solve pass = 2;",
       "draws is the random data file" + read},
      {"solve euler = 1, deriv = 'out';", "out takes standard output" + read},
      {"solve deriv = 'tiny.d', input = 'rows', 'later';",
       "later is a command file of this run" + read},
  };
  for (const auto& [statements, refusal] : cases) {
    SCOPED_TRACE(statements);
    write_file("draws", draws);
    write_file("later", later);
    const Outcome outcome =
        run_with("- later", tiny + "solve; set random_data 'draws'; print '--8<--';" + statements +
                                "print 7;");
    EXPECT_EQ(outcome.status, 0);
    // Whatever the run wrote before stays, and nothing of the solve comes before its refusal.
    EXPECT_THAT(outcome.output, StartsWith("Computing derivatives for state variables"));
    EXPECT_THAT(outcome.output, EndsWith("--8<--\n" + refusal + "7\n8\n"));
    EXPECT_EQ(read_file("draws"), draws);
    EXPECT_EQ(read_file("later"), later);
  }
}

TEST_F(DataFile, IsNotWrittenOverACommandFileThatIsStillToBeRead) {
  // Standard input is the file .stdin here.
  const std::string input = tiny + "set deriv_data '.stdin'; solve; print 7;";
  const std::string later = "print 8;";
  const struct {
    std::string arguments, run, data_file, last;  // `last` prints after the refusal
  } cases[] = {
      {"run", tiny + "set deriv_data 'run'; solve; print 7;", "run", "7"},
      {"-", "", ".stdin", "7"},
      {"run later", tiny + "set deriv_data 'later'; solve;", "later", "8"},
  };
  for (const auto& [arguments, run, data_file, last] : cases) {
    write_file("run", run);
    write_file("later", later);
    EXPECT_THAT(
        run_with(arguments, input).output,
        EndsWith(data_file + " is a command file of this run, and cannot take derivative data.\n" +
                 last + "\n"))
        << arguments;
    EXPECT_EQ(read_file("run"), run);
    EXPECT_EQ(read_file("later"), later);
    EXPECT_EQ(read_file(".stdin"), input);
  }
}

TEST_F(DataFile, IsNotWrittenOverACommandFileReadAlready) {
  const std::string refusal = " is a command file of this run, and cannot take derivative data.\n";
  write_file("defs", tiny);
  const struct {
    std::string arguments, input, ending;
  } cases[] = {
      {"", "input 'defs'; set deriv_data 'defs'; solve; print 7;", "defs" + refusal + "7\n"},
      {"defs -", "set deriv_data './defs'; solve; print 7;", "./defs" + refusal + "7\n"},
  };
  for (const auto& [arguments, input, ending] : cases) {
    SCOPED_TRACE(arguments + input);
    EXPECT_EQ(run_with(arguments, input).output, ending);
    EXPECT_EQ(read_file("defs"), tiny);
  }
}

class Fifo : public DataFile {
 protected:
  Fifo() { EXPECT_EQ(mkfifo((directory / "ff").c_str(), 0600), 0); }

  /// Starts `cat` with these arguments, which read or write the FIFO, and returns at once.
  void start_cat(const std::string& arguments) const {
    const std::string command = "cd '" + directory.string() + "' && (timeout -s KILL 60 cat " +
                                arguments + " 2>/dev/null &)";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }

  /// What the program does with the FIFO as standard input, which another process fills.
  Outcome run_from_fifo(const std::string& input) const {
    write_file("feed", input);
    start_cat("feed >ff");
    return run_piped("<ff");
  }
};

TEST_F(Fifo, NoWriterReachesStandardInputOfAnyKind) {
  // What the run wrote there would come back as commands, or be read by pass 2 as pass 1's data.
  const auto from_pipe = [this](const std::string& input) { return run_fed("", input); };
  const auto from_fifo = [this](const std::string& input) { return run_from_fifo(input); };
  const struct {
    std::string name;
    std::function<Outcome(const std::string&)> run_input;
  } inputs[] = {{"/dev/stdin", from_pipe},
                {"/dev/fd/0", from_pipe},
                {"/proc/self/fd/0", from_pipe},
                {"/dev/stdin", from_fifo},
                {"ff", from_fifo}};
  for (const auto& [name, run_input] : inputs) {
    const std::string file = "'" + name + "'";
    const std::string command_file = name + " is a command file of this run";
    const std::string written = command_file + ", and cannot take derivative data.\n";
    const Case cases[] = {
        {"set output_file " + file + "; print 'print 666;'; set output_file;",
         command_file + ", and cannot be the output file.\nprint 666;\n"},
        {tiny + "set deriv_data " + file + "; solve;", written},
        {tiny + "set deriv_data " + file + "; solve pass = 1;", written},
        {tiny + "solve; set deriv_data " + file + "; solve pass = 2;", written},
        {tiny + "solve; solve euler = 1, deriv = " + file + ';',
         command_file + ", and cannot be read by the solve.\n"},
    };
    for (const auto& [statements, refusal] : cases) {
      SCOPED_TRACE(name + ": " + statements);
      const Outcome outcome = run_input(statements + "print '--8<--';");
      EXPECT_EQ(outcome.status, 0);
      EXPECT_THAT(outcome.output, EndsWith(refusal + "--8<--\n"));
    }
  }
}

TEST_F(Fifo, AWholeSolveNeedsADataFileThatKeepsWhatPassOneWrites) {
  // Pass 2 would read back nothing, or wait for ever at a FIFO that nobody writes to any more.
  // Nothing reads the FIFO here, so a write to it would wait, and the test fail.
  std::filesystem::create_directory(directory / "folder");
  const struct {
    std::string name, kind;
  } files[] = {{"ff", "a pipe"}, {"/dev/null", "a device"}, {"folder", "a directory"}};
  for (const auto& [name, kind] : files) {
    SCOPED_TRACE(name);
    const Outcome outcome = run_piped("", tiny + "set deriv_data '" + name + "'; solve; print 2;");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, name + " is " + kind +
                                  ", which does not keep what pass 1 writes for pass 2 to read "
                                  "back.\n2\n");
  }
  // Pass 1 alone, or a model without perturbation variables, reads nothing back.
  for (const std::string& statements : {tiny + "set deriv_data 'ff'; solve pass = 1;",
                                        certain_tiny + "set deriv_data 'ff'; solve;"}) {
    SCOPED_TRACE(statements);
    start_cat("ff >/dev/null");
    const Outcome outcome = run_piped("", statements + "print 2;");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_THAT(outcome.output, HasSubstr("Done with computing 2-order derivatives.\n"));
    EXPECT_THAT(outcome.output, EndsWith("\n2\n"));
  }
}

TEST_F(Fifo, ThatNobodyReadsIsRefusedWithoutWaiting) {
  // Nothing reads the FIFO, so an open that waited for a reader would wait for ever.
  const Case cases[] = {
      {"set output_file 'ff'; print 1; set output_file;",
       "Cannot open file 'ff': no program reads from it.\n1\n"},
      {tiny + "set deriv_data 'ff'; solve pass = 1;",
       "Cannot open output file ff\nNo program reads from it.\n"},
  };
  for (const auto& [statements, refusal] : cases) {
    SCOPED_TRACE(statements);
    const Outcome outcome = run_piped("", statements + "print 2;");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_THAT(outcome.output, EndsWith(refusal + "2\n"));
  }
}

TEST_F(Fifo, IsReadWithoutWaitingForAWriter) {
  const std::string pass2 =
      "nPertVars: 1, nStateVars: 1, nTotalVars: 2\n"
      "Load known derivatives from file....\n";
  const std::string coefficients = "Computing coefficients for pert. variables....\nOrder = 2";
  const Case cases[] = {
      {"set input_data deriv_data 'ff'; solve pass = 2;",
       "Computing derivatives for pert. variables....\n" + pass2 + "ff: file may be corrupted\n" +
           not_computed},
      {"solve euler = 1, deriv = 'ff';",
       coefficients + ", equation # = 1\n" + pass2 +
           "Load lower order derivatives....\nff: file may be corrupted\n" + not_computed},
      {"solve deriv = 'tiny.d', input = 'ff';",
       coefficients + "\n" + pass2 + "Load lower order derivatives....\n" +
           "Order: 2, nStateVars1: 2, Known derivatives: 1, Total equations: 2\n"
           "ff: error reading data.\n"},
      {"set deriv_data 'ff'; load;",
       "Load derivatives from file....\nff: file may be corrupted\nLoad derivatives failed!\n"},
      {"load n = 'ff';", "Error reading file ff\n"},
      {"test y start x = 'ff';", "ff holds no start values, so nothing was tested.\n"},
      {"set random_data 'ff'; test y;",
       "Testing equations...\nstart: 0 0\nRead random data from file ff\n"
       "The random data hold no complete draw, so nothing was tested.\n"},
  };
  expect_piped_after_solve(cases);

  // A FIFO that another process writes to is read to its end.
  const std::string listing = "print deriv;";
  const std::string solved = run(tiny + "solve;" + listing);
  start_cat("tiny.d >ff");
  const Outcome outcome = run_piped(
      "", tiny + "solve pass = 1; set input_data deriv_data 'ff'; solve pass = 2;" + listing);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output.substr(outcome.output.rfind("\n\nSteady")),
            solved.substr(solved.rfind("\n\nSteady")));
}

}  // namespace
}  // namespace zel
