/*
 * Runs short programs and compares their whole output, to fix how scalars, variables, expressions,
 * vectors and matrices combine. Most cases are pairs of a program and its expected text, given to
 * expect_outputs. Loops build the rest by putting one expression between the definitions in arrays
 * and a print, so a new operator needs just one more pair. Failed operations count as results too:
 * the message, and what print shows after it, are part of the expected text.
 */
#include "program.h"

namespace zel {
namespace {

using Operands = ProgramTest;

// The sizes are chosen for the cases below: v and w match, u is too short for them, and m is a
// matrix. Most expected texts hold these numbers, so a change here reaches nearly every test.
const std::string arrays = "v = [1, 2, 3]; w = [10, 20, 30]; u = [1, 2]; m = [1, 2; 3, 4];";

TEST_F(Operands, ValueTypeAndDiff) {
  expect_outputs({
      {"var x = 2; y = value(x + 1); start x = 5; print y, value(x + 1);", "y = 3, 6\n"},
      {"var x = 2, y = 5; print diff(x^3, x), value(diff(diff(x^2*y^2, x), y)), diff(x, y);",
       "3 * x^2, 40, 0\n"},
      {"var x = 1, e = [0], (a, b, 0.5);" + arrays +
           "print type(1), type(x), type(e), type(a), type(v), type(m), type(1 + x), type(x*e);",
       "2, 3, 4, 5, 9, 11, 22, 23\n"},
      {"var x = 1; print type(x^2.0), type(x^2.5), type(x^x), type(2^x), type(x^0);",
       "23, 24, 25, 28, 2\n"},
      {arrays + "print type(m + 1);", "operants not match.\n0\n"},
  });
}

// 3e9 is above 2147483647, the largest 32-bit int, yet 3000000001 must still count as odd for (-1)
// to give -1. The products and nested powers of x reach exponents of 4e9 and 4e18 once combined.
TEST_F(Operands, AnExponentBeyondAnIntIsReal) {
  expect_outputs({
      {"print 0.5^3e9, 2^-3e9, (-1)^3000000001, 0.5^1e999;", "0, 0, -1, 0\n"},
      {"var x = 0.5; print value(x^3e9), value(x^2e9*x^2e9), value((x^2e9)^2e9);", "0, 0, 0\n"},
  });
}

TEST_F(Operands, ArraysCombineElementByElement) {
  // Printing v again after the expression shows that the operation made a new array and left its
  // operand alone.
  for (const auto& [expression, elements] : std::initializer_list<Case>{
           {"v + 1", "2 3 4"},
           {"1 + v", "2 3 4"},
           {"v - 1", "0 1 2"},
           {"1 - v", "0 -1 -2"},
           {"2*v", "2 4 6"},
           {"v*2", "2 4 6"},
           {"v/2", "0.5 1 1.5"},
           {"-v", "-1 -2 -3"},
           {"v + w", "11 22 33"},
           {"v - w", "-9 -18 -27"},
       })
    EXPECT_EQ(run(arrays + "print " + expression + "; print v;"),
              "[ " + elements + "  ];\n\nv = [ 1 2 3  ];\n\n")
        << expression;
  // An array may hold expressions: print shows them as they are, and value puts a number in place
  // of each element, here 2 and 2*2 = 4.
  expect_outputs({
      {arrays + "print -m;", "[\n-1 -2 \n-3 -4 \n];\n\n"},
      {"var x = 2; v = [x, 2*x]; print v; print value(v);", "v = [ x 2 * x  ];\n\n[ 2 4  ];\n\n"},
      {"var x = 2; m = [x, 1, 0; 0, 0, x^2]; print value(m);", "[\n2 1 0 \n0 0 4 \n];\n\n"},
  });
}

TEST_F(Operands, AfterAMismatchTheStatementGoesOn) {
  const std::string mismatch = "operants not match.\n";
  // The failed operation yields an undefined item of type 0, and the 1 after it shows that the
  // print goes on to its next item.
  for (const std::string expression :
       {"m - v", "m + 1", "1 + m", "m*2", "2*m", "m/2", "2/v", "v/w", "v^2", "2^v"})
    EXPECT_EQ(run(arrays + "print " + expression + ", 1;"), mismatch + "(undefined, type 0), 1\n")
        << expression;
  // Two messages are expected: the inner operation fails first, and the outer one then fails on
  // the undefined operand it was given.
  for (const std::string expression : {"(m + 1)^2", "-(v^2)", "value(v^2)", "1 + v^2", "v/v^2"})
    EXPECT_EQ(run(arrays + "print " + expression + ";"),
              mismatch + mismatch + "(undefined, type 0)\n")
        << expression;

  // A vector on the left comes through unchanged.
  for (const auto& [expression, message] : std::initializer_list<Case>{
           {"v + u", "sizes of vectors or matrics not match.\n"},
           {"v - u", "sizes of vectors or matrics not match.\n"},
           {"v*u", "Vector * Vector: operantor not defined.\n"},
           {"v*m", "Vector * Matrix: operantor not defined.\n"},
           {"v + m", "Vector + Matrix: operants not match.\n"},
           {"v - m", "Vector - Matrix: operants not match.\n"},
           {"v*v^2", mismatch + mismatch},
       })
    EXPECT_EQ(run(arrays + "print " + expression + ";"), message + "[ 1 2 3  ];\n\n") << expression;
}

// Short rows are filled with 0, and a vector inside a literal is spliced in, so [u, 9, u] is 1 2 9
// 1 2. A matrix inside one is refused: [m, 1] keeps the 1, but [m] has nothing left, so neither e
// nor the g after it in the statement is defined. An array may replace the scalar x, but not the
// array that x then is.
TEST_F(Operands, ArrayLiterals) {
  expect_outputs({
      {"const b = [1, 2; 3, 4, 5]; print b;", "b = [\n1 2 0 \n3 4 5 \n];\n\n"},
      {arrays + "c = [u, 9, u], d = [v; u]; print c; print d;",
       "c = [ 1 2 9 1 2  ];\n\nd = [\n1 2 3 \n1 2 0 \n];\n\n"},
      {arrays + "f = [m, 1]; print f;", "operants not match.\nf = [ 1  ];\n\n"},
      {arrays + "e = [m], g = 1; print e; print g;",
       "operants not match.\ne undefined!\ng undefined!\n"},
      {"x = 5; x = [x, 2]; x = [7]; y = [8]; print x; print y;",
       "Try to redefined symbol x\nx = [ 5 2  ];\n\ny = [ 8  ];\n\n"},
      // Unlike a scalar parameter, an array keeps following its variables.
      {"var x = 1; v = [x]; param p = 2*v; clear v; start x = 4; print value(p);", "[ 8  ];\n\n"},
      {arrays + "model order = 1, endog = 1, pert = 1; param p = v; set discrete trans p;"
                "set discrete trans v;",
       "p is not a matrix!\nv is not a matrix!\n"},
  });
}

}  // namespace
}  // namespace zel
