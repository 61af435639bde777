/*
 * Supplies the behaviour that node classes inherit by default and the helpers that walk an
 * expression graph. Values are lazy: the first get_value runs compute(), and FLAG_VALID makes
 * later readings return the stored number. The walks go through operands(), which may hold empty
 * handles, as for an unbound symbol, so each has to allow for null.
 */
#include "expression/node.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "support/assertion.h"

namespace zel {
namespace {

Real cached_value(ExBase& node) {
  if ((node.flags & FLAG_VALID) == 0) node.set_value(node.compute());
  return node.value;
}

}  // namespace

ExBase* ExBase::clone() const { KESTRUM_UNREACHABLE(); }

void ExBase::reset() {
  for (const Expr& operand : operands())
    if (!operand.null()) operand->reset();
}

void ExBase::print(std::ostream& os) const {
  if (name != nullptr)
    os << name;
  else
    print_structure(os);
}

Real ExBase::moment(Real n) { return std::pow(cached_value(*this), n); }

std::vector<Expr> ExBase::operands() const { return {}; }

Expr ExBase::power_base() const { return {}; }

Expr ExBase::power_exponent() const { KESTRUM_UNREACHABLE(); }

Expr ExBase::power_of_base(const Expr& /*z*/) const { KESTRUM_UNREACHABLE(); }

bool ExBase::tally_asks(AskTally& tally) const {
  for (const Expr& operand : operands()) tally.add(operand, 1);
  return true;
}

Real get_value(const Expr& e) { return e.null() ? 0 : cached_value(*e.node()); }

// The set never moves its strings when it rehashes, so pointers handed out earlier stay good, even
// for short texts stored inside the string object.
const char* intern_name(std::string_view text) {
  static std::unordered_set<std::string> names;
  return names.emplace(text).first->c_str();
}

unsigned nesting_depth(const Expr& e) {
  if (e.null()) return 0;
  // A depth of 0 means not yet worked out, since a real node has at least 1: x gives 1, x^2 gives
  // 2.
  if (e->depth == 0) {
    unsigned below = 0;
    for (const Expr& operand : e->operands()) below = std::max(below, nesting_depth(operand));
    e->depth = below + 1;
  }
  return e->depth;
}

NodeSet reachable_nodes(const Expr& e) {
  NodeSet reached;
  // An explicit stack keeps deep graphs off the call stack; a node pushed twice is dropped at its
  // second popping.
  std::vector<const ExBase*> pending{e.node()};
  while (!pending.empty()) {
    const ExBase* node = pending.back();
    pending.pop_back();
    if (node == nullptr || !reached.insert(node).second) continue;
    for (const Expr& operand : node->operands()) pending.push_back(operand.node());
  }
  return reached;
}

std::ostream& operator<<(std::ostream& os, const Expr& e) {
  if (e.null())
    os << "(nil)";
  else
    e->print(os);
  return os;
}

void print_operand(std::ostream& os, const Expr& e, Precedence needed) {
  if (e.null() || e->precedence() >= needed)
    os << e;
  else
    os << '(' << e << ')';
}

}  // namespace zel
