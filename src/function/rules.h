/*
 * Defines each function by its value for a number, its slope as an expression and its way of
 * rebuilding itself, for `ExFunction` to make a node type of. `build` and the slopes go through
 * the makers, so their results are simplified, and `apply` in turn folds constants with `value`.
 * Power and ExpA carry a number and so have members that read it, while the other rules are purely
 * static.
 */
#pragma once

#include <cmath>
#include <ostream>

#include "expression/algebra.h"
#include "expression/leaves.h"
#include "function/builders.h"
#include "function/unary.h"
#include "support/number_format.h"

// The mathematics of the thirteen function nodes. ExFunction says what a rule consists of.

namespace zel {
namespace rules {

struct Power {
  static constexpr auto type = EX_POWER;
  // Can be 0 or 1, because `make_power` keeps such a power as a node; the members below treat
  // these cases apart.
  Real m_exponent;

  Real parameter() const { return m_exponent; }
  Real value(Real x) const { return std::pow(x, m_exponent); }
  Expr build(const Expr& x) const { return make_power(x, m_exponent); }
  Expr slope(const Expr& x) const {
    // Without the special cases, the slope of x^1 would hold a node for x^0 instead of being the
    // number 1. Otherwise x^3 gives 3 x^2.
    if (m_exponent == 0) return ex_zero;
    if (m_exponent == 1) return ex_one;
    return scale(make_power(x, m_exponent - 1), m_exponent);
  }
  void print(std::ostream& os, const Expr& x) const {
    // With exponent 1 only the argument is printed, so it needs no more brackets than it would as
    // a term of a sum.
    print_operand(os, x, m_exponent == 1 ? Precedence::sum : Precedence::atom);
    if (m_exponent != 1) os << '^' << InFull{m_exponent};
  }
  Precedence precedence(const Expr& x) const {
    // Must agree with `print`: y^1 is shown as y and so binds just as y does.
    return m_exponent == 1 && !x.null() ? x->precedence() : Precedence::term;
  }
};

struct ExpA {
  static constexpr auto type = EX_EXPA;
  Real m_base;

  Real parameter() const { return m_base; }
  Real value(Real x) const { return std::pow(m_base, x); }
  Expr build(const Expr& x) const { return make_exp_base(m_base, x); }
  // The slope of 2^x is 2^x times log 2, about 0.693.
  Expr slope(const Expr& x) const { return scale(build(x), std::log(m_base)); }
  void print(std::ostream& os, const Expr& x) const {
    // `print_operand` takes an expression, so the base is wrapped in a constant node.
    print_operand(os, make_constant(m_base), Precedence::atom);
    print_operand(os << '^', x, Precedence::atom);
  }
  static Precedence precedence(const Expr& /*x*/) { return Precedence::term; }
};

struct Log {
  static constexpr auto type = EX_LOG;
  static constexpr auto name = "log";
  // With no parameter to pass on, the maker itself can serve as `build`; Power and ExpA need a
  // function that adds theirs.
  static constexpr auto build = make_log;
  static Real value(Real x) { return std::log(x); }
  static Expr slope(const Expr& x) { return integer_power(x, -1); }
};

struct Exp {
  static constexpr auto type = EX_EXP;
  static constexpr auto name = "exp";
  static constexpr auto build = make_exp;
  static Real value(Real x) { return std::exp(x); }
  static Expr slope(const Expr& x) { return make_exp(x); }
};

struct Sin {
  static constexpr auto type = EX_SIN;
  static constexpr auto name = "sin";
  static constexpr auto build = make_sin;
  static Real value(Real x) { return std::sin(x); }
  static Expr slope(const Expr& x) { return make_cos(x); }
};

struct Cos {
  static constexpr auto type = EX_COS;
  static constexpr auto name = "cos";
  static constexpr auto build = make_cos;
  static Real value(Real x) { return std::cos(x); }
  static Expr slope(const Expr& x) { return scale(make_sin(x), -1); }
};

struct Tan {
  static constexpr auto type = EX_TAN;
  static constexpr auto name = "tan";
  static constexpr auto build = make_tan;
  static Real value(Real x) { return std::tan(x); }
  // 1 + tan(x)^2 stays within the tangent and needs no cosine. Where the tangent is 1 the slope is
  // 2.
  static Expr slope(const Expr& x) { return add_constant(multiply(make_tan(x), make_tan(x)), 1); }
};

struct Asin {
  static constexpr auto type = EX_ASIN;
  static constexpr auto name = "asin";
  static constexpr auto build = make_asin;
  static Real value(Real x) { return std::asin(x); }
  // This is 1/sqrt(1 - x^2): at x = 0.6 it is 0.64^-0.5 = 1.25, and it grows without bound towards
  // -1 and 1.
  static Expr slope(const Expr& x) { return make_power(subtract(ex_one, multiply(x, x)), -0.5); }
};

struct Acos {
  static constexpr auto type = EX_ACOS;
  static constexpr auto name = "acos";
  static constexpr auto build = make_acos;
  static Real value(Real x) { return std::acos(x); }
  // asin and acos add up to a constant, so their slopes differ only in sign.
  static Expr slope(const Expr& x) { return scale(Asin::slope(x), -1); }
};

struct Atan {
  static constexpr auto type = EX_ATAN;
  static constexpr auto name = "atan";
  static constexpr auto build = make_atan;
  static Real value(Real x) { return std::atan(x); }
  // 1/(1 + x^2), which is 0.2 at x = 2.
  static Expr slope(const Expr& x) { return integer_power(add_constant(multiply(x, x), 1), -1); }
};

// Like Indicator, this rule has no `slope`: the function is flat on either side of its jump at 0.
struct Sign {
  static constexpr auto type = EX_SIGN;
  static constexpr auto name = "sign";
  static constexpr auto build = make_sign;
  static Real value(Real x) { return sign_of(x); }
};

struct Indicator {
  static constexpr auto type = EX_INDICATOR;
  static constexpr auto name = "indicator";
  static constexpr auto build = make_indicator;
  // Both 0 and NaN give 0, as in the constant case of `make_indicator`.
  static Real value(Real x) { return x > 0 ? 1 : 0; }
};

struct Abs {
  static constexpr auto type = EX_ABS;
  static constexpr auto name = "abs";
  static constexpr auto build = make_abs;
  static Real value(Real x) { return x < 0 ? -x : x; }
  // For a constant 0 `make_sign` gives 0, which settles the slope at the kink.
  static Expr slope(const Expr& x) { return make_sign(x); }
};

}  // namespace rules

using ExPower = ExFunction<rules::Power>;
using ExExpA = ExFunction<rules::ExpA>;
using ExLog = ExFunction<rules::Log>;
using ExExp = ExFunction<rules::Exp>;
using ExSin = ExFunction<rules::Sin>;
using ExCos = ExFunction<rules::Cos>;
using ExTan = ExFunction<rules::Tan>;
using ExAsin = ExFunction<rules::Asin>;
using ExAcos = ExFunction<rules::Acos>;
using ExAtan = ExFunction<rules::Atan>;
using ExSign = ExFunction<rules::Sign>;
using ExIndicator = ExFunction<rules::Indicator>;
using ExAbs = ExFunction<rules::Abs>;

}  // namespace zel
