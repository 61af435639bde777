#pragma once

#include <sstream>
#include <string>

#include "expression/algebra.h"
#include "expression/leaves.h"

// Ordinary operators on expressions, so that a test reads as its formula.

namespace zel {

inline Expr operator+(const Expr& a, const Expr& b) { return add(a, b); }
inline Expr operator-(const Expr& a, const Expr& b) { return subtract(a, b); }
inline Expr operator*(const Expr& a, const Expr& b) { return multiply(a, b); }
inline Expr operator/(const Expr& a, const Expr& b) { return multiply(a, integer_power(b, -1)); }
inline Expr operator+(Real c, const Expr& e) { return add_constant(e, c); }
inline Expr operator*(Real c, const Expr& e) { return scale(e, c); }

inline std::string text_of(const Expr& e) {
  std::ostringstream os;
  os << e;
  return os.str();
}

inline Expr nth_derivative(Expr e, const Expr& var, int order) {
  for (int k = 0; k < order; ++k) e = e.derivative(var);
  return e;
}

/// The expectation of a derivative whose last step is taken with `expect_derivatives` set.
inline Real top_order_derivative(const Expr& e, const Expr& var, int order) {
  const Expr lower = nth_derivative(e, var, order - 1);
  expect_derivatives = true;
  const Expr top = lower.derivative(var);
  expect_derivatives = false;
  return current_value(top);
}

inline Expr random_variable(std::vector<Real> moments) {
  const Moment e("e", moments);
  e->flags |= FLAG_RANDOM;
  return e;
}

}  // namespace zel
