/*
 * Simplifies a function of one argument before making a node for it. The makers look only at the
 * type of the argument, then cancel an inverse, rewrite a power or logarithm, or fall through to
 * `apply`, which folds a constant and makes a node of the rest.
 */
#include "function/builders.h"

#include <cmath>

#include "function/rules.h"

namespace zel {
namespace {

const Expr& argument_of(const Expr& f) { return f.as<ExUnary>().argument(); }

Real exponent_of(const Expr& power) { return power.as<ExPower>().rule().m_exponent; }

/// The function of a number as a number, and of anything else as a node.
template <class Node, class... Parameter>
Expr apply(const Expr& x, Parameter... parameter) {
  // Serves both branches: its rule computes the number, or `unique_node` gets it as the pattern
  // for the node.
  const Node prototype(x, {parameter...});
  if (x.type() == EX_CONST) return make_constant(prototype.rule().value(x->value));
  return Expr(unique_node(prototype));
}

/// The same for a function that undoes the function `inverse`.
template <class Node>
Expr apply_or_cancel(const Expr& x, ExType inverse) {
  return x.type() == inverse ? argument_of(x) : apply<Node>(x);
}

}  // namespace

Expr make_power(const Expr& x, Real c) {
  // (y^2)^3 becomes y^6. The exponent is not simplified further, so (y^2)^0.5 stays a power node
  // with exponent 1.
  if (x.type() == EX_POWER) return apply<ExPower>(argument_of(x), exponent_of(x) * c);
  return apply<ExPower>(x, c);
}

Expr make_exp_base(Real c, const Expr& x) {
  // Uses c^log(y) = y^log(c), which leaves a plain power of y.
  if (x.type() == EX_LOG) return make_power(argument_of(x), std::log(c));
  return apply<ExExpA>(x, c);
}

Expr make_log(const Expr& x) {
  // Calls itself on the base, so that log(exp(z)^3) is reduced all the way to 3z.
  if (x.type() == EX_POWER) return scale(make_log(argument_of(x)), exponent_of(x));
  return apply_or_cancel<ExLog>(x, EX_EXP);
}

Expr make_exp(const Expr& x) { return apply_or_cancel<ExExp>(x, EX_LOG); }
Expr make_sin(const Expr& x) { return apply_or_cancel<ExSin>(x, EX_ASIN); }
Expr make_cos(const Expr& x) { return apply_or_cancel<ExCos>(x, EX_ACOS); }
Expr make_tan(const Expr& x) { return apply_or_cancel<ExTan>(x, EX_ATAN); }
Expr make_asin(const Expr& x) { return apply_or_cancel<ExAsin>(x, EX_SIN); }
Expr make_acos(const Expr& x) { return apply_or_cancel<ExAcos>(x, EX_COS); }
Expr make_atan(const Expr& x) { return apply_or_cancel<ExAtan>(x, EX_TAN); }

Expr make_sign(const Expr& x) {
  // A number that is not negative has the same sign as its indicator: 1 above 0, and 0 for 0
  // itself or NaN.
  if (x.type() == EX_CONST) return x->value < 0 ? make_constant(-1) : make_indicator(x);
  // An exponential counts as positive whatever its argument, so no node is needed.
  return x.type() == EX_EXP ? ex_one : apply<ExSign>(x);
}

Expr make_indicator(const Expr& x) {
  if (x.type() == EX_CONST) return x->value > 0 ? ex_one : ex_zero;
  return x.type() == EX_EXP ? ex_one : apply<ExIndicator>(x);
}

Expr make_abs(const Expr& x) {
  if (x.type() == EX_CONST) return x->value < 0 ? make_constant(-x->value) : x;
  return x.type() == EX_EXP ? x : apply<ExAbs>(x);
}

}  // namespace zel
