/*
 * Checks how the text of a program is read: the order of operators, the moment each item takes
 * effect, where reading resumes after an error, and how deeply input may nest. Each input is a
 * whole program, and the output tells which of its parts were carried out.
 */
#include "program.h"

namespace zel {
namespace {

using Grammar = ProgramTest;

// Powers group from the right and bind tighter than a minus before them, so 2^3^2 is 2^9 = 512 and
// -2^2 is -4. A minus in an exponent covers the power after it: 2^-2^2 is 2^-4 = 0.0625.
TEST_F(Grammar, Precedence) {
  expect_outputs({
      {"print 2 - 3 - 4, 2 - (3 - 4), 2 - 3 + 4;", "-5, 3, 3\n"},
      {"print 24/4/2, 24/4*2, 2 + 3*4, 2*3 + 4, 2 + 6/3;", "3, 12, 14, 10, 4\n"},
      {"print 2^3^2, (2^3)^2, 2*3^2, 18/3^2;", "512, 64, 18, 2\n"},
      {"print -2^2, (-2)^2, -2 + 3, 2*-3, --2;", "-4, 4, 1, -6, 2\n"},
      {"print 2^-1, 2^-1*4, 2^-1^2, 2^-2^2;", "0.5, 2, 0.5, 0.0625\n"},
  });
}

// In start a = 5, b = a*b the second item already sees the new a, so b becomes 5*2 = 10. For the
// same reason, items before an error keep their effect and those after it are skipped.
TEST_F(Grammar, AnItemIsActedOnBeforeTheNextIsRead) {
  expect_outputs({
      {"var a = 1, b = a + 1; start a = 5, b = a*b; c = 3, d = 2*c; print b, d;",
       "b = 10, d = 6\n"},
      {"print 1 2; print 3;", "1\nsyntax error\n3\n"},
      {"print 1, q, 2; print 3;", "1\nq undefined!\n3\n"},
      // A message begins a line of its own, and a line that an item ended is not ended again.
      {"var x = 2; print x, log(x), q, 3;", "x = 2, log(x)\nq undefined!\n"},
      {"print 'a', 'b', log(); print 3;", "a, b\nsyntax error\n3\n"},
      {"v = [1]; print v, q;", "v = [ 1  ];\nq undefined!\n"},
      {"print q;", "q undefined!\n"},
      {"var a = 1, b = q, c = 3; print a; print b; print c;",
       "q undefined!\na = 1\nb undefined!\nc undefined!\n"},
      {"var a = 1 2; print a;", "syntax error\na = 1\n"},
      {"var a = 1; clear a 2; print a;", "syntax error\na undefined!\n"},
      {"set padding '-' 2; print 1, 2;", "syntax error\n1-2\n"},
      {"test 1 2;", "No model defined!\nNo model defined!\n"},
  });
}

TEST_F(Grammar, SomeStatementsNeedNoSemicolon) {
  const std::string model = "model order = 1, endog = 1, pert = 1 ";
  expect_outputs({
      {model + "agent i discrete (a, a1) discrete (b, b1), (c, c1) print i, a1, c;",
       "i = 0, a1 = 0, c = 0\n"},
      {model + "discrete (a, a1), (b, b1), (c, c1); print b; print c;",
       "syntax error\nb = 0\nc undefined!\n"},
      {model + "quit print 1;", ""},
      // A refused model or agent skips nothing; a refused pair skips to the next semicolon.
      {"agent i model order = 0 print 1;", "No model defined!\nOrder can not be zero.\n1\n"},
      {"discrete (a, a1) print 1; print 2;", "No model defined!\n2\n"},
  });
}

// What was collected before the error must not leak into the next statement: after the broken v =
// [1, q], the vector v = [2] holds one element, not two.
TEST_F(Grammar, RecoverySkipsToTheNextSemicolonAndDropsWhatWasCollected) {
  expect_outputs({
      {";;", ""},
      {") ( \n quit 'a;b' # ;\n 1; print 2;", "syntax error\n2\n"},
      {"1; 2; print 3;", "syntax error\nsyntax error\n3\n"},
      {"var x = q set; print 1;", "q undefined!\n1\n"},
      {"v = [1, q]; v = [2]; print v;", "q undefined!\nv = [ 2  ];\n\n"},
      {"v = [1, q; 2, 3]; print v;", "q undefined!\nsyntax error\nv undefined!\n"},
      {"print sin(1, cos(2, q)); print exp(0);", "q undefined!\n1\n"},
      {"f(u, w, ) = 1; f(w) = w; print f(3);", "syntax error\n3\n"},
      {"model order = 1, endog = 1, pert = 1; solve order = 2, euler = 1, ; solve;",
       "syntax error\nInvalid number of endogenous variables: 0:1\nCheck model failed.\n"},
  });
}

// The limits are tested from both sides. An open parenthesis takes one entry and a pending power
// two, its base and its operator, so 194 parentheses and 97 powers both fit, and one more of
// either does not.
TEST_F(Grammar, TheStackHoldsTwoHundredEntries) {
  const auto parentheses = [](std::size_t n) {
    return std::string(n, '(') + "7" + std::string(n, ')');
  };
  const auto powers = [](int n) {
    std::string text = "7";
    for (int i = 0; i < n; ++i) text += "^1";
    return text;
  };
  expect_outputs({
      {"print " + parentheses(194) + ";", "7\n"},
      {"print " + parentheses(195) + "; print 1;", "parser stack overflow\nsyntax error\n1\n"},
      {"print " + powers(97) + ";", "7\n"},
      {"print " + powers(98) + "; print 1;", "parser stack overflow\n1\n"},
      {"f(u) = " + parentheses(195) + "; print u;",
       "parser stack overflow\nThe macro f not defined!\nsyntax error\nu undefined!\n"},
  });
}

// With 500 items, each list is far longer than the stack, so it passes only if an item leaves the
// stack before the next is read. The results count the items: 500 steps of 1, and 500 times 2.
TEST_F(Grammar, ListsAndSumsDoNotDeepenTheStack) {
  std::string items = "var x = 0; start x = 0";
  std::string sum = "; print x, 0";
  for (int i = 0; i < 500; ++i) {
    items += ", x = x + 1";
    sum += " + 2";
  }
  EXPECT_EQ(run(items + sum + ";"), "x = 500, 1000\n");
}

}  // namespace
}  // namespace zel
