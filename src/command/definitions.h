#pragma once

#include "command/names.h"

// The statements that give names to values, and the look-up of a name in an expression.

namespace zel {

/// name = value
[[nodiscard]] bool define_expression(const NamedExpr& name, const NamedExpr& value);

/// var name = value
[[nodiscard]] bool define_var(const NamedExpr& name, const NamedExpr& value);

/// param name = value: a number fixed from now on, or an array of its own.
[[nodiscard]] bool define_param(const NamedExpr& name, const NamedExpr& value);

/// var name = [m1, m2, ...]: the moments one by one, and then the name.
[[nodiscard]] bool add_moment(const NamedExpr& value);
[[nodiscard]] bool define_moment_var(const NamedExpr& name);
void clear_moment_values();

/// var (first, second, probability)
[[nodiscard]] bool define_indicator_pair(const NamedExpr& first, const NamedExpr& second,
                                         const NamedExpr& probability);

/// start name = value
[[nodiscard]] bool set_var_value(const NamedExpr& name, const NamedExpr& value);

/// Looks among the parameters of the function being defined, and then in the two tables.
[[nodiscard]] bool lookup_name(const NamedExpr& name, NamedExpr& result);

}  // namespace zel
