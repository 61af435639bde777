/*
 * Checks the functions, built in and user-defined: which one a name calls, how arguments replace
 * parameters, and what a parameter is worth while its function is being defined.
 */
#include "program.h"

namespace zel {
namespace {

using Macros = ProgramTest;

// With the ratio 0.5 the series 0.5 + 0.25 + ... sums to 1. It stays 1 after beta changes, so the
// call took the value that beta had then.
TEST_F(Macros, EachBuiltInNameCallsItsFunction) {
  expect_outputs({
      {"print sin(0.5), cos(0.5), tan(0.5), asin(0.5), acos(0.5), atan(0.5);",
       "0.479426, 0.877583, 0.546302, 0.523599, 1.0472, 0.463648\n"},
      {"print exp(2), log(2), abs(-2), sign(-2), indicator(-2), indicator(2);",
       "7.38906, 0.693147, 2, -1, 0, 1\n"},
      // Without risk or persistence the series is geometric, with the ratio 0.25 * 2^(2 * 0.5).
      {"var beta = 0.25; y = burnside(0, beta, 2, log(2)/2, 0, 0); start beta = 0.1;"
       "print value(y);",
       "1\n"},
  });
}

// Arguments are expanded first: f(f(7, 1), f(1, 2)) is f(5, -3) = 5 + 6 = 11.
TEST_F(Macros, ACallExpandsTheBody) {
  expect_outputs({
      {"f(a, b) = a - 2*b; print f(7, 1), f(f(7, 1), f(1, 2));", "5, 11\n"},
      {"f(a, b) = a - 2*b; g(a, b) = f(b, a); print g(7, 1);", "-13\n"},
      {"f(u) = u^2; var x = 3; y = f(x); print f(5), y, value(y);", "25, y = x^2, 9\n"},
      {"f(u) = diff(u^3, u); print f(2);", "12\n"},
      {"var x = 1; f(u) = u*x; start x = 4; print value(f(2));", "8\n"},
      {"model order = 1, endog = 1, pert = 1; var x = 1; y = 1 + x; atom y; f(u) = 2*u;"
       "print f(y);",
       "2 + 2 * x\n"},
  });
}

// A function may share its name with a variable, and @ reaches the built-in function that a user's
// own one hides.
TEST_F(Macros, Scope) {
  expect_outputs({
      {"sin(u) = 2*@sin(u) + 1; print sin(0), @sin(0);", "1, 0\n"},
      {"var f = 2, u = 10; f(u) = u + f; print value(f(f)), u;", "4, u = 10\n"},
      {"f(u) = u; f(w) = 2*w; print f(3); print w;",
       "f: function already defined!\n3\nw undefined!\n"},
      {"f(u) = q; f(u) = u; print f(3);", "q undefined!\nThe macro f not defined!\n3\n"},
  });
}

// value() is worked out during the definition, so value(3*u) is fixed at 3. In the second body the
// calls of f count as 0, which leaves 0 + 0 + 1 + 5 = 6.
TEST_F(Macros, InsideItsDefinitionAParameterIsOneAndTheFunctionZero) {
  expect_outputs({
      {"f(u) = value(3*u); print f(5);", "3\n"},
      {"f(u) = f(u) + f(7) + value(u) + u; print f(5);", "6\n"},
  });
}

}  // namespace
}  // namespace zel
