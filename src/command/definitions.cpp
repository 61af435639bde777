/*
 * Gives names to values, changes the value of a variable and looks names up again. A definition
 * checks its name and value before it declares anything, so a refused one leaves no new name
 * behind. A moment list spans several calls: add_moment gathers the numbers in moment_values, and
 * define_moment_var uses them up.
 */
#include "command/definitions.h"

#include <functional>
#include <utility>
#include <vector>

#include "command/macro.h"
#include "command/operands.h"
#include "expression/leaves.h"
#include "function/array.h"
#include "function/kai.h"
#include "support/input_frame.h"

namespace zel {
namespace {

std::vector<Real> moment_values;

/// A copy, since the node carries the name of its variable.
bool assign_array_variable(const NamedExpr& name, const NamedExpr& value) {
  if (is_array(value.e)) declare_symbol(name, map_elements(value.e, std::identity()));
  return is_array(value.e);
}

}  // namespace

bool define_expression(const NamedExpr& name, const NamedExpr& value) {
  if (!check_new_symbol(name) || !check_depth(name, value.e)) return false;
  expr_table.find_or_insert(name).bind(value.e, is_composite(value.e));
  return true;
}

bool define_var(const NamedExpr& name, const NamedExpr& value) {
  if (!check_new_symbol(name)) return false;
  const std::optional<Real> number = numeric_value(value);
  if (number) declare_variable(name, *number);
  return number.has_value();
}

bool define_param(const NamedExpr& name, const NamedExpr& value) {
  if (!check_new_symbol(name)) return false;
  // Arrays are dealt with first, because what follows handles a single number.
  if (assign_array_variable(name, value)) return true;
  const std::optional<Real> number = numeric_value(value);
  if (number) declare_symbol(name, make_constant(*number));
  return number.has_value();
}

bool add_moment(const NamedExpr& value) {
  const std::optional<Real> number = numeric_value(value);
  if (number) moment_values.push_back(*number);
  return number.has_value();
}

bool define_moment_var(const NamedExpr& name) {
  // Emptied even if the definition is then refused, so that its moments do not end up in the next
  // one.
  const std::vector<Real> moments = std::exchange(moment_values, {});
  if (moments.empty()) return refuse("Moment definition error!");
  if (!check_new_symbol(name)) return false;
  declare_symbol(name, Moment(name.name, moments));
  return true;
}

void clear_moment_values() { moment_values.clear(); }

bool define_indicator_pair(const NamedExpr& first, const NamedExpr& second,
                           const NamedExpr& probability) {
  if (!check_new_symbol(first) || !check_new_symbol(second) || !require_scalar(probability))
    return false;
  const KaiPair pair = make_kai_pair(probability.e);
  declare_symbol(first, pair.first);
  declare_symbol(second, pair.second);
  register_kai_pair(pair);
  return true;
}

bool set_var_value(const NamedExpr& name, const NamedExpr& value) {
  const Expr variable = find_variable(name);
  if (variable.null()) return false;
  if (!holds_value(variable)) return refuse(name.name, " is not a variable");
  const std::optional<Real> number = numeric_value(value);
  // The value goes to the node that resolve_variable gives, since take_over in model_commands.cpp
  // may have bound this variable to another one.
  if (number) resolve_variable(variable)->set_value(*number);
  return number.has_value();
}

// The first hit wins: a parameter of the function being read hides a symbol, and a symbol hides an
// expression of the same name. The result is left alone on failure.
bool lookup_name(const NamedExpr& name, NamedExpr& result) {
  const NamedExpr* entry = lookup_macro_arg(name);
  if (entry == nullptr) entry = symbol_table.find(name);
  if (entry == nullptr) entry = expr_table.find(name);
  // An entry without an expression counts as undefined.
  if (entry == nullptr || entry->e.null()) return refuse(name.name, " undefined!");
  result = *entry;
  return true;
}

}  // namespace zel
