#pragma once

#include "command/names.h"

// The items that add a transition, an Euler equation or a test equation to the model.

namespace zel {

/// left = right, as their difference.
[[nodiscard]] bool make_equation(const NamedExpr& left, const NamedExpr& right, NamedExpr& result);

[[nodiscard]] bool add_transition(const NamedExpr& name, const NamedExpr& value);
[[nodiscard]] bool clear_trans();

[[nodiscard]] bool add_euler(const NamedExpr& left, const NamedExpr& right);
[[nodiscard]] bool add_euler_matrix(const NamedExpr& left, const NamedExpr& right,
                                    const NamedExpr& matrix);
[[nodiscard]] bool add_euler_matrix_agent(const NamedExpr& left, const NamedExpr& right,
                                          const NamedExpr& matrix, const NamedExpr& index);

/// Sets the matrix that simulations draw from. It also serves test equations without their own.
[[nodiscard]] bool set_discrete_trans(const NamedExpr& matrix);

[[nodiscard]] bool add_test_equation(const NamedExpr& equation);
[[nodiscard]] bool add_test_equation_matrix(const NamedExpr& equation, const NamedExpr& matrix);
[[nodiscard]] bool add_test_equation_agent(const NamedExpr& equation, const NamedExpr& matrix,
                                           const NamedExpr& index);

/// Adds every Euler equation to the test equations.
void select_all_euler();

}  // namespace zel
