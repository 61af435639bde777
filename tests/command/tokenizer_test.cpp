/*
 * Checks how text is split into numbers, strings, comments and words by running statements and
 * comparing what they print. No token is inspected directly, so a wrong split shows as another
 * value or as a syntax error. Statements after a bad one still run, which lets one input show both
 * the error and the recovery.
 */
#include "program.h"

namespace zel {
namespace {

using Tokenizer = ProgramTest;

// A minus is an operator, not part of the number: 3 -1 is 2, and 3--1 is 3 - (-1) = 4. A number
// ends where it can no longer grow, so 2e is 2 followed by the name e, and 1.5.5 is 1.5 followed
// by .5; the first value is printed before the error.
TEST_F(Tokenizer, Numbers) {
  expect_outputs({
      {"print .5, 5., 1e3, 1.5E-2, 007, 1e999;", "0.5, 5, 1000, 0.015, 7, inf\n"},
      {"print 3-1, 3 -1, 3--1;", "2, 2, 4\n"},
      {"var e = 1; print 2e;", "2\nsyntax error\n"},
      {"print 1.5.5;", "1.5\nsyntax error\n"},
  });
}

// Strings have no escapes, so a backslash and an n stay two characters, and # or ; inside quotes
// is plain text. An unclosed string ends with its line. A comment hides everything up to the line
// end, semicolons included, so print x is completed only by the lone semicolon further down.
TEST_F(Tokenizer, StringsAndComments) {
  expect_outputs({
      {R"(print "it's", 'a "b"', "#;\n";)", "it's, a \"b\", #;\\n\n"},
      {"print 'open; \n;", "open; \n"},
      {"print 'a''b';", "a\nsyntax error\n"},
      {"var x = 1; print x#; print 2;\n\n \t\r\n# print 3;\n;\r\n", "x = 1\n"},
      {"print 'caf\xc3\xa9'; # \xff", "caf\xc3\xa9\n"},
  });
}

// Case counts: a_1b - A_1b is 5 - 3 = 2, and Print is no command. Commands cannot be shortened, so
// prin is free as a name, and option words such as width are free outside set.
TEST_F(Tokenizer, Words) {
  expect_outputs({
      {"var a_1b = 5, A_1b = 3; print value(a_1b-A_1b);", "2\n"},
      {"var Print = 1, width = 2, on = 3, prin = 4; print Print, width, on, prin;",
       "Print = 1, width = 2, on = 3, prin = 4\n"},
  });
}

TEST_F(Tokenizer, CommandWordsCannotBeNames) {
  for (const std::string word :
       {"agent",   "atom",   "clear", "const",    "deriv",    "diff",  "discrete", "endog",
        "euler",   "exit",   "expon", "genrand",  "implicit", "input", "load",     "model",
        "name",    "normal", "order", "param",    "pass",     "pert",  "policy",   "print",
        "quit",    "random", "set",   "simulate", "solve",    "start", "stat",     "state",
        "sumstat", "test",   "trans", "type",     "uniform",  "value", "var",      "velk"})
    EXPECT_EQ(run("var " + word + " = 1; print 2;"), "syntax error\n2\n") << word;
}

// Where an option has no effect that shows here, its refusal tells which one was meant.
TEST_F(Tokenizer, AnOptionMayBeCutToItsShortestUniquePrefix) {
  // 1/3 has endless decimals, so its printed form reveals the format in force: 0.33 with two
  // digits, 3.333e-01 in scientific form with the precision 3.9 cut to 3.
  const std::string show_format = "model order = 1, endog = 1, pert = 1; print stat; print 1/3;";
  const std::string no_stats = "Summary statistics not available.\n\n";
  expect_outputs({
      {"set; set c 2.5; set del ';'; set ser of; set ser on; set r 'file'; set ou;", ""},
      {"set der; set i; set i der 'f'; set dis t 1;",
       "No model defined!\nNo model defined!\nNo model defined!\nNo model defined!\n"},
      {"set pad '-'; print 1, 2;", "1-2\n"},
      {"set ou dig 2;" + show_format, no_stats + "0.33\n"},
      {"set ou pr 3.9; set sc on;" + show_format, no_stats + "3.333e-01\n"},
      {"set sc on; set sc of;" + show_format, no_stats + "0.3333333\n"},
      {"set ou w -1;", "The width must be from 0 to 1000, not -1.\n"},
      {"set pas 3;", "The pass must be from 0 to 2, not 3.\n"},
      {"set dr -1;", "The limit of draws must be from 0 to 2147483647, not -1.\n"},
      {"set si -1;", "The limit of draws must be from 0 to 2147483647, not -1.\n"},
      {"set see 1e10;", "The seed must be from -2147483648 to 4294967295, not 1e+10.\n"},
  });
}

TEST_F(Tokenizer, InsideSetAWordIsANameUnlessItStandsForOneOption) {
  // These fit several options or none: pa could be pad or pas, and widths is longer than any
  // match. The word is then a variable, and the assignment works.
  for (const std::string name : {"d", "de", "di", "o", "p", "pa", "s", "se", "widths"})
    EXPECT_EQ(run("var " + name + " = 0; set " + name + " = 1; print " + name + ";"),
              name + " = 1\n");
  // Each of these picks out one option, which cannot be followed by "= 1", so the variable keeps
  // its 0.
  for (const std::string name : {"c", "r", "si", "t", "w"})
    EXPECT_EQ(run("var " + name + " = 0; set " + name + " = 1; print " + name + ";"),
              "syntax error\n" + name + " = 0\n");
  // Past the first word, value and set are looked up as a function and a variable, so the refusal
  // concerns a missing name, not the grammar. Inside the random_data list, value(1) is accepted.
  expect_outputs({
      {"var x = 0; set x = value(1);", "value: no such function.\n"},
      {"set set = 1;", "set is not a variable or undefined.\n"},
      {"set random_data normal(0, value(1)), uniform(0, 1), expon(1), velk(0.5, 1);", ""},
  });
}

}  // namespace
}  // namespace zel
