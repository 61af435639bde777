/*
 * Checks the exact text that print writes: single items, numbers, variables whose name was
 * cleared, and the listings of a model. Nearly every case is a complete program paired with its
 * output, so blank lines and separators matter as much as the values. Where the text holds a code
 * with hexadecimal digits, a pattern or number_codes takes them out before the comparison. Where
 * the order of factors is open, both orders are accepted.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <vector>

#include "program.h"

namespace zel {
namespace {

using Print = ProgramTest;

// Items are joined by the padding, a comma and a space unless it is set. A vector ends its own
// line, so the separator after it opens the next one. The indicators i and j belong to one group,
// of which one holds at a time: i*i is therefore i, and i*j is 0.
TEST_F(Print, Items) {
  expect_outputs({
      {"print;", "\n"},
      {"var x = 0.5; print 'x:', x, 3, 1234567, 1e-5;", "x:, x = 0.5, 3, 1234567, 1e-05\n"},
      {"set padding ''; print 'a', 1, 'b';", "a1b\n"},
      {"v = [1]; print v, 2;", "v = [ 1  ];\n, 2\n"},
  });
  // An indicator is a leaf: its name is all there is to show of it.
  EXPECT_EQ(run("param p = 0.3; var (i, j, p); c = i; print i, i*i, c, 2*i, i*j;"),
            "i = i, i, c = i, 2 * i, 0\n");
  // After clear, c still refers to the variable that a named. The digits of its code are left open
  // by the pattern, and the brackets make each dollar sign a plain character instead of the end of
  // the text.
  EXPECT_THAT(run("var (a, b, 0.3); c = a; clear a; print c;"),
              testing::MatchesRegex("c = [$]M0x[0-9a-f]+[$]\n"));
}

// Below 2^53 a whole number is exact, and there it reads as itself, not as one of six digits.
TEST_F(Print, AWholeNumberShowsInFull) {
  // The limit is tested from both sides: 9007199254740991 is 2^53 - 1 and shows in full, while
  // 2^53 itself falls back to six digits, as does 1234567.5, which is not whole. In the last case
  // three digits are enough to show 1000 exactly, as 1.000e+03, but not 12345, so that one is
  // written out.
  expect_outputs({
      {"var x = 2; print x^4294967296, diff(x^3000000000, x);",
       "x^4294967296, 3000000000 * x^2999999999\n"},
      {"var x = 2; print 4294967296*x - 3000000000, 4294967296^x, x^-3000000000;",
       "-3000000000 + 4294967296 * x, 4294967296^x, x^-3000000000\n"},
      {"var x = 2; print 9007199254740991*x, 9007199254740992*x, 1234567.5*x, 999999*x;",
       "9007199254740991 * x, 9.0072e+15 * x, 1.23457e+06 * x, 999999 * x\n"},
      {"var n = 3000000000, m = 2.5; print n, value(2^40), 1e6, 1e-7, m;",
       "n = 3000000000, 1099511627776, 1000000, 1e-07, m = 2.5\n"},
      {"model order = 1, endog = 1, pert = 1; var s = 3000000000; pert s; print pert;",
       "****Perturbation variable(s):\n  s = 3000000000\n\n\n"},
      // A report leaves its format on the stream. What it shows in full stays as it is.
      {"set scientific on; set output_file digits 3; genrand 1 normal(1, 2, 5); var x = 2;"
       "print 1000*x, 12345*x, 3000000000, x^1234;",
       "Begin generating 1 groups of random numbers\n-1.286e+00\n"
       "1.000e+03 * x, 12345 * x, 3000000000, x^1234\n"},
  });
}

// Its sign differs between processors.
TEST_F(Print, NanShowsAsNan) {
  // Both log(-1) and its negation are used because a NaN carries a sign, which C and C++ output
  // may show as -nan. Any ordered comparison with NaN is false, so the censoring bound also needs
  // to be shown to refuse it.
  expect_outputs({
      {"var x = -1; y = 1 + x*log(-1); v = [log(-1), -log(-1)]; print y, value(log(x)), v;",
       "y = 1 + nan * x, nan, v = [ nan nan  ];\n\n"},
      {"set censor log(-1); set censor -log(-1);",
       "The censoring bound must be at least 0.001, or 0 for none, not nan.\n"
       "The censoring bound must be at least 0.001, or 0 for none, not nan.\n"},
  });
}

/// The text with each code of a variable without a name, such as $S0x5581c2a0$, numbered in the
/// order in which the codes first appear: $S1$, $M2$ and so on.
std::string number_codes(const std::string& text) {
  // Holds each distinct code once, in order of appearance, so that its index plus 1 is its number.
  // For example, "$S0xa$ + $M0xb$ * $S0xa$" becomes "$S1$ + $M2$ * $S1$".
  std::vector<std::string> codes;
  std::string numbered;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = text.find('$', pos);
    // If there is no opening sign, end takes npos as well. Searching from start + 1 would wrap
    // round to 0 and look through the text from its beginning.
    const std::size_t end = start == std::string::npos ? start : text.find('$', start + 1);
    if (end == std::string::npos) {
      numbered += text.substr(pos);
      break;
    }
    // A dollar sign without 0x two places on opens no code. Only the text up to and including it
    // is copied, so that the next sign, taken above for the closing one, can still open a code
    // itself. The position start + 2 is at most the size of the text, because end lies after
    // start, so compare does not throw.
    if (text.compare(start + 2, 2, "0x") != 0) {
      numbered += text.substr(pos, start + 1 - pos);
      pos = start + 1;
      continue;
    }
    const std::string code = text.substr(start, end + 1 - start);
    const auto known = std::find(codes.begin(), codes.end(), code);
    // The number is right for a new code too, since known is then the end and the difference is
    // the old size. It has to be taken before push_back, which can invalidate known.
    const std::size_t number = known - codes.begin() + 1;
    if (known == codes.end()) codes.push_back(code);
    // The letter after the first dollar sign is kept, so the kinds S and M stay distinct in the
    // expected text.
    numbered += text.substr(pos, start - pos) + '$' + code[1] + std::to_string(number) + '$';
    pos = end + 1;
  }
  return numbered;
}

// What `clear` took the name of shows by its code, which is the one that expressions show. The
// factors of a product come in the order of their nodes.
TEST_F(Print, AVariableWithoutANameShowsItsCode) {
  // e2 is printed first, so its code gets number 1 in either order of the factors. The same number
  // in f shows that both refer to one variable.
  EXPECT_THAT(number_codes(run("var e = [0, 1], x = 2; e2 = e; f = e*x; clear e; print e2, f;")),
              testing::AnyOf("e2 = $M1$, f = $M1$ * x\n", "e2 = $M1$, f = x * $M1$\n"));

  // All listings are numbered in one call, so a variable keeps its number across them: k is $S1$
  // among the states and again in the equation of k1.
  const std::string listings = number_codes(
      run("model order = 1, state = 2, endog = 1, pert = 1; var sigma = 0.5, e = [0, 1];"
          "state (k, k1) = 2, (z, z1) = 0; endog (c, c1) = 3; pert sigma; random e;"
          "trans k1 = k^2, z1 = sigma*e; euler 0 = c1; clear k, c1, sigma, e;"
          "print state; print endog; print pert; print random; print trans; print euler;"));
  // The text is cut at the product sigma*e, the one place where the order of the factors may vary.
  const std::string before_product =
      "****State variables\n**current:\n  $S1$ = 2\n  z = 0\n**future:\n  k1 = 2\n  z1 = 0\n\n\n"
      "****Endogenous variables\n**current:\n  c = 3\n**future:\n  $S2$ = 3\n\n\n"
      "****Perturbation variable(s):\n  $S3$ = 0.5\n\n\n"
      "****Random variable(s):\n  $M4$ = 0\n\n\n"
      "****Transition equations:\n  k1 = $S1$^2\n  z1 = ";
  const std::string after_product = "\n\n\n****Euler equations:\n-3 = -$S2$\n\n\n\n";
  EXPECT_THAT(listings, testing::AnyOf(before_product + "$S3$ * $M4$" + after_product,
                                       before_product + "$M4$ * $S3$" + after_product));
}

// The program defines no model, so each word must give the message, followed by the blank line
// that ends a listing.
TEST_F(Print, EveryListingNeedsAModel) {
  for (const std::string word :
       {"state", "endog", "euler", "trans", "pert", "random", "model", "deriv", "stat"})
    EXPECT_EQ(run("print " + word + ";"), "No model defined!\n\n") << word;
}

// The model line gives counts but declares no variables. The listing names every part that is
// lacking instead of stopping at the first, and clear removes the model itself, which changes the
// message of print deriv.
TEST_F(Print, AnEmptyModel) {
  const std::string model = "model order = 1, endog = 2, state = 3, pert = 4;";
  expect_outputs({
      {model + "print model;",
       "MODEL:  (unnamed)\norder:      1\nstate vars: 3\nendog vars: 2\npert vars:  4\n"
       "State variables not defined!\n"
       "Endogenous variables not defined!\n"
       "Random variables not defined!\n"
       "Perturbation variables not defined!\n"
       "Transition equations not defined!\n"
       "Euler equations not defined!\n\n"},
      {model + "print deriv; clear; print deriv;",
       "Derivatives not computed nor loaded!\n\nModel not defined!\n\n"},
  });
}

// The listings are written once as parts, and print model must equal those parts in sequence, so a
// change to one of them shows in both places.
TEST_F(Print, AFullModel) {
  const std::string model =
      "model name = 'toy', order = 2, state = 2, endog = 2, pert = 1;"
      "var sigma = 0.5, e = [0, 1];"
      "state (k, k1) = 2, (z, z1) = 0; endog (c, c1) = 3, (h, h1) = 4; start k1 = 7, h1 = 8;"
      "pert sigma; random e; trans z1 = 2*e, k1 = c; euler c^2 = 4, 1 = h1;";
  // A pair such as (k, k1) takes one starting value for both, until start gives k1 its own 7.
  const std::string state =
      "****State variables\n**current:\n  k = 2\n  z = 0\n**future:\n  k1 = 7\n  z1 = 0\n\n";
  const std::string endog =
      "****Endogenous variables\n**current:\n  c = 3\n  h = 4\n**future:\n  c1 = 3\n  h1 = 8\n\n";
  const std::string random = "****Random variable(s):\n  e = 0\n\n";
  const std::string pert = "****Perturbation variable(s):\n  sigma = 0.5\n\n";
  // The equations come in the order of the states, k before z, although the program gives z1
  // first.
  const std::string trans = "****Transition equations:\n  k1 = c\n  z1 = 2 * e\n\n";
  // The number on the left is the equation's value at the starting values: c = 3 gives 9 - 4 = 5,
  // and h1 = 8 gives 1 - 8 = -7.
  const std::string euler = "****Euler equations:\n5 = -4 + c^2\n\n-7 = 1 - h1\n\n\n";
  expect_outputs({
      {model + "print state;", state + "\n"},
      {model + "print policy;", endog + "\n"},
      {model + "print random;", random + "\n"},
      {model + "print pert;", pert + "\n"},
      {model + "print trans;", trans + "\n"},
      {model + "print euler;", euler + "\n"},
      {model + "print model;",
       "MODEL:  toy\norder:      2\nstate vars: 2\nendog vars: 2\npert vars:  1\n" + state + endog +
           random + pert + trans + euler + "\n"},
  });
}

// A named expression shows its definition when it is the whole right side, as in a1 = y = sin(a),
// but just its name inside 2*y. A state without an equation is marked as undefined. A variable
// without a future partner is listed under current alone, and with no partners at all the future
// heading goes too. Too few Euler equations are still listed, before the error.
TEST_F(Print, UnusualListings) {
  const std::string model = "model order = 1, state = 3, endog = 2;";
  expect_outputs({
      {model + "state (a, a1) = 0, (b, b1) = 0, (c, c1) = 0; y = sin(a); trans a1 = y, b1 = 3;"
               "print trans; print 2*y;",
       "****Transition equations:\n  a1 = y = sin(a)\n  b1 = 3\n  c1 = (undefined)\n\n\n2 * y\n"},
      {model + "endog (c, c1) = 1; var h = 2; endog h; euler c = 3; print endog; print euler;",
       "****Endogenous variables\n**current:\n  c = 1\n  h = 2\n**future:\n  c1 = 1\n\n\n"
       "****Euler equations:\n-2 = -3 + c\n\n"
       "Error: # Euler equations not equal to # endogenous variables!\n\n\n"},
      {"model order = 1, pert = 1, endog = 2; endog (c, c1) = 1, h = 2; print endog;",
       "****Endogenous variables\n**current:\n  c = 1\n  h = 2\n\n\n"},
  });
}

}  // namespace
}  // namespace zel
