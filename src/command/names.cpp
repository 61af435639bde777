#include "command/names.h"

#include "expression/leaves.h"
#include "support/input_frame.h"

namespace zel {
namespace {

Pool name_pool(RbTree<NameEntry>::node_size);

}  // namespace

RbTree<NameEntry> symbol_table(name_pool);
RbTree<NameEntry> expr_table(name_pool);

void NameEntry::bind(const Expr& value, bool shown) {
  // Taken first, so that memory running out here leaves the entry as it was.
  const char* display = shown && !value.null() ? intern_name(name) : nullptr;
  withdraw_name();
  e = value;
  if (display != nullptr) e->name = display;
}

// A variable that the model took over, and a symbol that stands for an expression, pass their name
// on to what they are bound to.
void NameEntry::withdraw_name() const {
  for (Expr node = e; !node.null() && node->name != nullptr && node->name == name;) {
    node->name = nullptr;
    node = node.type() == EX_SYMBOL ? node.as<ExSymbol>().definition() : Expr();
  }
}

bool check_new_symbol(const NamedExpr& name) {
  return symbol_table.find(name) == nullptr || refuse("Try to redefined symbol ", name.name);
}

void declare_symbol(const NamedExpr& name, const Expr& value) {
  expr_table.erase_key(name);
  symbol_table.find_or_insert(name).bind(value, value.type() != EX_CONST);
}

Expr declare_variable(const NamedExpr& name, Real value) {
  Expr variable = Symbol(name.name, value);
  declare_symbol(name, variable);
  return variable;
}

Expr find_symbol(const NamedExpr& name) {
  if (const NamedExpr* entry = symbol_table.find(name)) return entry->e;
  refuse(name.name, " is not a variable or undefined.");
  return {};
}

Expr find_variable(const NamedExpr& name) {
  Expr symbol = find_symbol(name);
  if (symbol.null() || symbol.type() == EX_SYMBOL) return symbol;
  refuse(name.name, " is not a variable");
  return {};
}

Expr resolve_variable(const Expr& e) {
  if (e.type() != EX_SYMBOL) return e;
  const Expr& definition = e.as<ExSymbol>().definition();
  return definition.type() == EX_SYMBOL && definition->name == e->name ? definition : e;
}

bool holds_value(const Expr& e) {
  const Expr variable = resolve_variable(e);
  return variable.type() == EX_SYMBOL && !variable.as<ExSymbol>().bound();
}

void clear_symbol(const NamedExpr& name) {
  symbol_table.erase_key(name);
  expr_table.erase_key(name);
}

}  // namespace zel
