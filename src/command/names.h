#pragma once

#include <compare>
#include <string>

#include "expression/node.h"
#include "support/rbtree.h"

namespace zel {

/// An entry of a name table, and the value of every token and phrase of the language. A word or a
/// string has only the text, a computed value only the expression.
struct NamedExpr {
  std::string name{};
  Expr e{};

  std::strong_ordering compare(const NamedExpr& key) const { return name <=> key.name; }
};

/// An entry of a name table. The nodes that show its name lose it when the entry goes or is bound
/// to another value, so that no text reads as what the name now stands for.
struct NameEntry : NamedExpr {
  explicit NameEntry(const NamedExpr& key) : NamedExpr{key.name} {}
  NameEntry(const NameEntry&) = delete;
  NameEntry& operator=(const NameEntry&) = delete;
  ~NameEntry() { withdraw_name(); }

  /// Binds the name to `value`, which shows it from now on if `shown`.
  void bind(const Expr& value, bool shown);

 private:
  void withdraw_name() const;
};

/// Variables, parameters and arrays, which cannot be defined again.
extern RbTree<NameEntry> symbol_table;

/// Named expressions, which can. No name is in both tables.
extern RbTree<NameEntry> expr_table;

/// Refuses a name that is in `symbol_table`.
[[nodiscard]] bool check_new_symbol(const NamedExpr& name);

/// Enters `value` into `symbol_table`, in place of any named expression of that name. Unless it is
/// a constant, it shows by that name from now on.
void declare_symbol(const NamedExpr& name, const Expr& value);

/// Declares a new variable, and returns it.
Expr declare_variable(const NamedExpr& name, Real value);

/// The node of a name in `symbol_table`; empty, with a message, if there is none.
Expr find_symbol(const NamedExpr& name);

/// The same, but it must be a variable.
Expr find_variable(const NamedExpr& name);

/// The variable that holds the value of `e`. That is `e` itself, unless `endog` has bound it to a
/// namesake that belongs to the model.
Expr resolve_variable(const Expr& e);

/// Whether `e` resolves to a variable that holds a value of its own. An atom does not: it stands
/// for its expression.
bool holds_value(const Expr& e);

void clear_symbol(const NamedExpr& name);

/// Whether `e` is built from other expressions, and so may be given a display name by a definition.
inline bool is_composite(const Expr& e) { return e.type() > EX_MATRIX; }

}  // namespace zel
