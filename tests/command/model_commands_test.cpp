/*
 * Checks the statements that declare a model and fill it: its options, variables, transitions,
 * matrices and equations. The tests follow a declaration through what may happen to it later, such
 * as a refused item, a clear, a second model or a name given to something else, and then print the
 * lists or solve to see what the model still holds.
 */
#include <gmock/gmock.h>

#include "program.h"

namespace zel {
namespace {

using Declarations = ProgramTest;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// The counts must match what the tests name: states fills both state places, so a test that names
// its own state pairs starts from this string instead.
const std::string model = "model order = 1, state = 2, endog = 2, pert = 1;";
const std::string states = model + "state (k, k1) = 1, (z, z1) = 0;";

// An option given twice keeps its last value, and a count loses its fraction, so state = 9 and
// then state = 4.9 gives 4. The option policy sets the same count as endog.
TEST_F(Declarations, TheOptionsOfAModelLastOneStatement) {
  EXPECT_THAT(
      run("model name = 'm', state = 9, policy = 3, state = 4.9, order = 2; print model;"),
      StartsWith("MODEL:  m\norder:      2\nstate vars: 4\nendog vars: 3\npert vars:  0\n"));
  expect_outputs({
      {model + "clear; model order = 1;", "No endogenous varibale!\n"},
      {"model name = 'm', state = 9, policy = 3; velk order = 2;",
       "Order can not be zero.\nNo endogenous varibale!\n"},
      {"model endog = 1, state = 1, order = q; model order = 1;",
       "q undefined!\nNo endogenous varibale!\n"},
  });
  // Even the options of a statement that an existing model refuses.
  const std::string output =
      run(model +
          "model name = 'second', order = 2, state = 1, endog = 1, pert = 1; clear;"
          "model name = 'third', order = 1, state = 1, endog = 1; state (k, k1) = 1;"
          "endog (c, c1) = 1; trans k1 = k/2; euler c = k + c1/2; solve;");
  EXPECT_THAT(output, StartsWith("Cannot redefine model! Use clear first.\n"));
  EXPECT_THAT(output, Not(HasSubstr("Check model failed.")));
  // The file carries the name of the third model, which shows that solve ran and that nothing of
  // the refused second one, its name or its pert = 1, was carried over.
  EXPECT_TRUE(exists("third.d"));
}

// A model that was refused still counts as defined, so the state pair is turned away for exceeding
// a count of zero and not for want of a model.
TEST_F(Declarations, AfterAFailedModelTheCountsAreZero) {
  EXPECT_EQ(run("model order = 0; var e = [0]; random e; agent i; state (k, k1) = 0;"),
            "Order can not be zero.\nMore state variables than declared!\n");
}

TEST_F(Declarations, AfterClearASecondModelStartsAfresh) {
  // Uses nearly every kind of declaration once, so that anything clear left behind would meet its
  // twin in the second round, as a name already taken or a count overrun.
  const std::string all =
      states +
      "endog (c, c1) = 1, (h, h1) = 2; var s = 0, e = [0]; pert s; random e; agent i;"
      "discrete (d, d1); y = 1 + k; atom y; P = [1, 0; 0, 1]; set discrete trans P;"
      "trans k1 = y, z1 = e; euler (c = 1, P, 1), (h = 2, P, 2); print model;";
  // Makes sure that no error message comes first; otherwise the comparison below could pass on two
  // rounds that fail alike.
  const std::string once = run(all);
  EXPECT_THAT(once, StartsWith("MODEL:"));
  EXPECT_EQ(run(all + "clear;" + all), once + once);
}

// An item is taken whole or not at all. In (z, x) the name z is free but x is taken, so z is not
// kept either, while the pair before it stays and the one after it is not reached.
TEST_F(Declarations, ARefusedItemLeavesTheModelAsItWas) {
  expect_outputs({
      {model + "var x = 0; state (k, k1) = 1, (z, x) = 2, (u, u1) = 3; print state; print z;",
       "Try to redefined symbol x\n"
       "****State variables\n**current:\n  k = 1\n**future:\n  k1 = 1\n\n\nz undefined!\n"},
      {model + "var c = 1, c1 = 1; endog (c, q); state (c, c1); print endog;",
       "q is not a variable or undefined.\nEndogenous variables not defined!\n\n"},
      {states + "trans k1 = z1, z1 = z; trans z1 = k1; print trans;",
       "The transition of z1 depends on z1 itself, directly or through other t+1 variables.\n"
       "****Transition equations:\n  k1 = z1\n  z1 = z\n\n\n"},
      {states + "agent i; P = [1, 0; 0, 1]; trans k1 = i; euler (k = 1, P, k1); print euler;",
       "An agent index cannot depend on the agent variable i.\nEuler equations not defined!\n\n"},
  });
}

TEST_F(Declarations, AVariableMadeEndogenousStaysOneVariable) {
  // The formula y is made before c becomes endogenous. It must still follow c afterwards, giving
  // 3^2 = 9, and have 2 * c as its derivative.
  const std::string declared = model + "var c = 1, c1 = 1; y = c^2; endog (c, c1);";
  expect_outputs({
      {declared + "start c = 3; set c1 = 4; print endog; print c, value(y);",
       "****Endogenous variables\n**current:\n  c = 3\n**future:\n  c1 = 4\n\n\nc = 3, 9\n"},
      {declared + "print diff(y, c), diff(y, c1);", "2 * c, 0\n"},
  });
}

// An atom shows by its name inside other formulas, as in sin(y), yet a derivative looks through it
// to x. It cannot be defined again as a plain expression can.
TEST_F(Declarations, AnAtomIsAVariableThatFollowsItsExpression) {
  EXPECT_EQ(run(model + "var x = 1; y = x^2; atom y; start x = 3;"
                        "print y, type(y), sin(y), diff(y, x); y = 1;"),
            "y = 9, 3, sin(y), 2 * x\nTry to redefined symbol y\n");
}

// Clearing a list empties the model's entries but keeps the variables: e is still there after
// clear random, and k1 stays a state variable whose transition is undefined.
TEST_F(Declarations, ClearOfOneListOrName) {
  expect_outputs({
      {states + "trans k1 = k, z1 = z; clear trans, k; trans z1 = 2; print trans; print k;",
       "****Transition equations:\n  k1 = (undefined)\n  z1 = 2\n\n\nk undefined!\n"},
      {model + "var e = [0]; random e; clear random; print random; print e;",
       "Random variables not defined!\n\ne = 0\n"},
  });
  const std::string variable = "[$]S0x[0-9a-f]+[$]";
  // The model keeps the variable, but not the name that now stands for another.
  EXPECT_THAT(
      run(model + "var s = 2; pert s; clear s; var s = 3; print pert;"),
      testing::MatchesRegex("[*]{4}Perturbation variable[(]s[)]:\n  " + variable + " = 2\n\n\n"));
  EXPECT_THAT(run(states + "var m = 2; trans k1 = m; clear m; print trans;"),
              testing::MatchesRegex(".*  k1 = " + variable + "\n.*"));
  // The transition is accepted at first, as c1 is not yet endogenous, so the fault shows only at
  // solve. By then k1 has lost its name, and the message has to give an address in its place.
  EXPECT_THAT(run("var c = 1, c1 = 1; model order = 1, state = 1, endog = 1; state (k, k1) = 1;"
                  "trans k1 = c1; endog (c, c1); euler c = 1; clear k1; solve;"),
              testing::MatchesRegex("The transition of " + variable +
                                    " reads c1, but a "
                                    "transition may not read a t[+]1 endogenous variable.\n"
                                    "Check model failed.\n"));
}

TEST_F(Declarations, ATransitionMatrixHoldsProbabilities) {
  // Returns everything the run prints, so an empty result means that the matrix was accepted.
  const auto check = [&](const std::string& rows) {
    return run(model + "var p = 0.3; P = [" + rows + "]; set discrete trans P;");
  };
  // Small rounding errors pass. The second row holds -1e-12 and sums to 1 - 5e-13, and both are
  // let through, while a sum that is off by 1e-11 is refused below, even though the matrix then
  // prints as 0.5 0.5.
  EXPECT_EQ(check("0.5, 0.5; p, 1 - p"), "");
  EXPECT_EQ(check("0.5, 0.5 + 1e-13; -1e-12, 1 + 5e-13"), "");
  EXPECT_EQ(check("1, 0; 0.5, 0.5 + 1e-11"),
            "matrix P: row(2) not sum up to 1.\n1 0 \n0.5 0.5 \n\n\n");
  // Each row is told what is wrong with it, and only that: row 1 of the first sums to 1.
  EXPECT_EQ(check("1.2, -0.2; -1, p"),
            "element (1,2) is negative!\nelement (2,1) is negative!\n"
            "matrix P: row(2) not sum up to 1.\n1.2 -0.2 \n-1 p \n\n\n");
  EXPECT_EQ(check("1, -1; 1, -2"),
            "element (1,2) is negative!\nmatrix P: row(1) not sum up to 1.\n"
            "element (2,2) is negative!\nmatrix P: row(2) not sum up to 1.\n1 -1 \n1 -2 \n\n\n");
  // An element that is not a number is reported alone: its row gets no message about the sum.
  EXPECT_EQ(check("1, log(-p); 0, 1"), "element (1,2) is not a number!\n1 log(-p) \n0 1 \n\n\n");
  EXPECT_EQ(check("0.5, 0.5; 2, -1e-12"),
            "matrix P: row(2) not sum up to 1.\n0.5 0.5 \n2 -1e-12 \n\n\n");
}

// The other way round, a matrix after an equation without one, is refused. Each equation prints as
// the value of its left side minus its right, then the formula: with c = 1, c + 1 - 6 gives -4 =
// -5 + c.
TEST_F(Declarations, AnEquationWithoutAMatrixMayFollowOneWithIt) {
  EXPECT_EQ(run(model + "endog (c, c1) = 1, (h, h1) = 2; P = [1, 0; 0, 1];"
                        "euler (c + 1 = 2*3, value(P)), (h) = 1; print euler;"),
            "****Euler equations:\n-4 = -5 + c\n\n1 = -1 + h\n\n\n\n");
}

}  // namespace
}  // namespace zel
