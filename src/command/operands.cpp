/*
 * Applies the language's operators to scalars, vectors, matrices and empty operands, and turns
 * operands into checked numbers. Addition, subtraction, multiplication and division go through
 * combine(), which picks the elementwise rule from the two shapes. An operand that does not fit is
 * reported through refuse(), and the operator still returns a value. The conversions build on each
 * other, from require_scalar() through numeric_value() to integer_value() and assign_order(), and
 * a refusal leaves the caller's target unchanged.
 */
#include "command/operands.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "expression/algebra.h"
#include "expression/leaves.h"
#include "function/array.h"
#include "function/power2.h"
#include "support/input_frame.h"

namespace zel {
namespace {

NamedExpr unnamed(Expr e) { return {"", std::move(e)}; }

NamedExpr mismatch() {
  refuse("operants not match.");
  return {};
}

bool is_vector(const Expr& e) { return e.type() == EX_VECTOR; }

/// Rounded to a stream's precision, a number just beyond a bound would seem to lie within it.
std::string exact_text(Real x) {
  if (std::isnan(x)) return "nan";  // its sign differs between processors
  std::array<char, 32> text{};
  return {text.data(), std::to_chars(text.begin(), text.end(), x).ptr};
}

struct Operator {
  char sign;
  Expr (*apply)(const Expr&, const Expr&);
};

/// Vector `a` combined with a `b` that is no scalar. After a mismatch the result is a copy of `a`.
Expr combine_arrays(const ExVector& a, Operator op, const Expr& b) {
  SimpleVector<Expr> result = a.elements();
  // The sizes must be equal before the transform runs, because it stops at the shorter range and
  // would leave the tail of `a` uncombined. For example, [5, 7] - [1, 2] gives [4, 5].
  if (b.null())
    mismatch();
  else if (op.sign == '*')
    refuse("Vector * ", is_vector(b) ? "Vector" : "Matrix", ": operantor not defined.");
  else if (!is_vector(b))
    refuse("Vector ", op.sign, " Matrix: operants not match.");
  else if (b.as<ExVector>().elements().size() != result.size())
    refuse("sizes of vectors or matrics not match.");
  else
    std::ranges::transform(result, b.as<ExVector>().elements(), result.begin(), op.apply);
  return ExVector::make(std::move(result));
}

/// A scalar combines with each element of a vector. Matrices take no part in arithmetic.
NamedExpr combine(const Expr& a, Operator op, const Expr& b) {
  // The scalar stays on the left here and on the right in the last line, since subtraction depends
  // on order: 10 - [1, 2] is [9, 8].
  if (is_scalar(a) && (is_scalar(b) || is_vector(b)))
    return unnamed(map_elements(b, [&](const Expr& element) { return op.apply(a, element); }));
  if (!is_vector(a)) return mismatch();
  if (!is_scalar(b)) return unnamed(combine_arrays(a.as<ExVector>(), op, b));
  return unnamed(map_elements(a, [&](const Expr& element) { return op.apply(element, b); }));
}

}  // namespace

NamedExpr operand_add(const NamedExpr& a, const NamedExpr& b) {
  return combine(a.e, {'+', add}, b.e);
}

NamedExpr operand_sub(const NamedExpr& a, const NamedExpr& b) {
  return combine(a.e, {'-', subtract}, b.e);
}

NamedExpr operand_mul(const NamedExpr& a, const NamedExpr& b) {
  return combine(a.e, {'*', multiply}, b.e);
}

NamedExpr operand_div(const NamedExpr& a, const NamedExpr& b) {
  // Division multiplies by the reciprocal: [2, 4] / 2 becomes [2, 4] times 2 to the power -1,
  // which is [1, 2].
  return is_scalar(b.e) ? combine(a.e, {'*', multiply}, integer_power(b.e, -1)) : mismatch();
}

NamedExpr operand_power(const NamedExpr& a, const NamedExpr& b) {
  return is_scalar(a.e) && is_scalar(b.e) ? unnamed(make_power_any(a.e, b.e)) : mismatch();
}

NamedExpr operand_negate(const NamedExpr& a) {
  if (a.e.null()) return mismatch();
  return unnamed(map_elements(a.e, [](const Expr& element) { return scale(element, -1); }));
}

NamedExpr operand_evaluate(const NamedExpr& a) {
  if (a.e.null()) return mismatch();
  return unnamed(
      map_elements(a.e, [](const Expr& element) { return make_constant(current_value(element)); }));
}

NamedExpr operand_type(const NamedExpr& a) { return unnamed(make_constant(a.e.type())); }

bool operand_diff(const NamedExpr& a, const NamedExpr& var, NamedExpr& result) {
  if (!require_scalar(a) || !require_scalar(var)) return false;
  // If `endog` has bound the variable to a namesake in the model, the derivative is taken with
  // respect to that namesake.
  result = unnamed(a.e.derivative(resolve_variable(var.e)));
  return true;
}

bool require_scalar(const NamedExpr& a) {
  if (is_scalar(a.e)) return true;
  const char* kind = a.e.null() ? "empty" : is_vector(a.e) ? "a vector" : "a matrix";
  return refuse(a.name.empty() ? "The operand" : a.name, " is ", kind, ", but a scalar is needed.");
}

bool check_depth(const NamedExpr& name, const Expr& e) {
  // A depth of exactly `deepest_expression` still passes.
  return nesting_depth(e) <= deepest_expression ||
         refuse("The formula of ", name.name, " would be nested more than ", deepest_expression,
                " deep.");
}

std::optional<Real> numeric_value(const NamedExpr& a) {
  if (!require_scalar(a)) return std::nullopt;
  return current_value(a.e);
}

std::optional<std::int64_t> integer_value(const NamedExpr& a, std::string_view what,
                                          std::int64_t low, std::int64_t high) {
  const std::optional<Real> value = numeric_value(a);
  if (!value) return std::nullopt;
  const Real whole = std::trunc(*value);
  // The range is tested before the cast, which is undefined for a value that the integer type
  // cannot hold. NaN fails both comparisons and is refused. With a low bound of 0, -0.5 is cut to
  // zero and passes.
  if (whole >= static_cast<Real>(low) && whole <= static_cast<Real>(high))
    return static_cast<std::int64_t>(whole);
  refuse("The ", what, " must be from ", low, " to ", high, ", not ", exact_text(*value), '.');
  return std::nullopt;
}

bool assign_order(unsigned& target, const NamedExpr& a) {
  const std::optional<Real> value = numeric_value(a);
  if (!value) return false;
  // Zero is handled here because integer_value() is asked for 1 on, and says so when it refuses.
  // Thus 0.4 stores 0, 2.7 stores 2, and -1 is refused.
  if (std::trunc(*value) == 0) {
    target = 0;
    return true;
  }
  const auto order = integer_value(a, "order", 1, std::numeric_limits<int>::max());
  if (order) target = static_cast<unsigned>(*order);
  return order.has_value();
}

}  // namespace zel
