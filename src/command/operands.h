#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "command/names.h"

// An operand is a scalar, a vector, a matrix, or empty. The operators report a mismatch and still
// return a value, empty as a rule, with which the statement goes on.

namespace zel {

NamedExpr operand_add(const NamedExpr& a, const NamedExpr& b);
NamedExpr operand_sub(const NamedExpr& a, const NamedExpr& b);
NamedExpr operand_mul(const NamedExpr& a, const NamedExpr& b);
NamedExpr operand_div(const NamedExpr& a, const NamedExpr& b);
NamedExpr operand_power(const NamedExpr& a, const NamedExpr& b);
NamedExpr operand_negate(const NamedExpr& a);

/// value(a): the current value of each element, as a constant.
NamedExpr operand_evaluate(const NamedExpr& a);

/// type(a)
NamedExpr operand_type(const NamedExpr& a);

/// diff(a, var)
[[nodiscard]] bool operand_diff(const NamedExpr& a, const NamedExpr& var, NamedExpr& result);

/// Refuses an array or an empty operand.
[[nodiscard]] bool require_scalar(const NamedExpr& a);

/// The deepest nesting that a definition or a call may produce; nothing else can pile levels up.
inline constexpr unsigned deepest_expression = 50'000;

/// Refuses an expression that is nested deeper, as the value of `name`.
[[nodiscard]] bool check_depth(const NamedExpr& name, const Expr& e);

/// The current value of a scalar; anything else is refused.
[[nodiscard]] std::optional<Real> numeric_value(const NamedExpr& a);

/// That value cut to a whole number. One outside the bounds is refused, as the value of `what`.
[[nodiscard]] std::optional<std::int64_t> integer_value(const NamedExpr& a, std::string_view what,
                                                        std::int64_t low, std::int64_t high);

/// Stores the integer value of `a` if it lies from 0 to `high`.
template <class Target>
[[nodiscard]] bool assign_count(Target& target, const NamedExpr& a, std::string_view what,
                                int high = std::numeric_limits<int>::max()) {
  const auto count = integer_value(a, what, 0, high);
  if (count) target = static_cast<int>(*count);
  return count.has_value();
}

/// Stores the order that `a` gives: a whole number from 1 on, or 0 for none, which the statement
/// then reads as it will (`model` refuses it, and `solve` keeps the model's order).
[[nodiscard]] bool assign_order(unsigned& target, const NamedExpr& a);

}  // namespace zel
