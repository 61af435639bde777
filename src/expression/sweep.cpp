#include "expression/sweep.h"

#include <vector>

#include "expression/leaves.h"

namespace zel {
namespace {

/// What the open sweep knows of one node. It holds the node, so no other can take its address.
struct Visit {
  Expr node;
  Expr expectation;
  Expr expansion;
  Expr derivative;
  Expr variable;      ///< the one that `derivative` is taken by
  unsigned asks = 0;  ///< for the derivative by `counted_variable`, those still to come
};

unsigned open_sweeps = 0;
std::vector<Visit> visits;

/// The variable whose asks the open sweep has counted; empty if it has counted none.
Expr counted_variable;

/// A node's `visit` may be left over from an earlier sweep, but then it does not lead back to the
/// node. So a look-up needs no hashing, and closing a sweep need not clean the nodes. The result
/// is valid until the next node is met.
Visit* visit_if_met(const Expr& e) {
  return e->visit < visits.size() && visits[e->visit].node == e ? &visits[e->visit] : nullptr;
}

Visit& visit_of(const Expr& e) {
  if (Visit* visit = visit_if_met(e)) return *visit;
  e->visit = static_cast<unsigned>(visits.size());
  visits.emplace_back().node = e;
  return visits.back();
}

template <class Operation>
Expr remembered(const Expr& e, Expr Visit::*result, Operation operation) {
  const Sweep sweep;
  if ((visit_of(e).*result).null()) {
    Expr made = operation();
    visits[e->visit].*result = std::move(made);
  }
  return visits[e->visit].*result;
}

/// Kept out of line, so that each level of a deep derivative takes no room for the count.
[[gnu::noinline]] Expr lone_derivative(const Expr& e, const Expr& var) {
  const Sweep sweep({&e, 1}, var);
  return e.derivative(var);
}

}  // namespace

Sweep::Sweep() { ++open_sweeps; }

// Counts, for each node below the roots, how often their derivatives will ask for its derivative,
// on the understanding that each node is differentiated once. Counts nothing if some node cannot
// tell, nor while derivatives are expected: then they are numbers and unknowns, which cost little
// to keep, and counting would cost more.
Sweep::Sweep(std::span<const Expr> roots, const Expr& var) : Sweep() {
  if (open_sweeps > 1 || expect_derivatives) return;
  AskTally tally;
  for (const Expr& root : roots) tally.add(root, 1);
  while (!tally.m_unheard.empty()) {
    const Expr node = std::move(tally.m_unheard.back());
    tally.m_unheard.pop_back();
    if (!node->tally_asks(tally)) return;
  }
  counted_variable = var;
}

// A constant or a free variable is left out: its derivative costs nothing to make again.
void AskTally::add(const Expr& e, unsigned times) {
  if (e.null() || times == 0 || e.type() == EX_CONST ||
      (e.type() == EX_SYMBOL && !e.as<ExSymbol>().bound()))
    return;
  if ((visit_of(e).asks += times) == times) m_unheard.push_back(e);
}

Sweep::~Sweep() {
  if (--open_sweeps > 0) return;
  visits.clear();
  counted_variable = Expr();
}

Expr Expr::expectation() const {
  if (null() || (m_pnode->flags & FLAG_KEEP) != 0) return *this;
  return remembered(*this, &Visit::expectation, [&] { return m_pnode->expectation(); });
}

Expr Expr::expand() const {
  if (null()) return ex_zero;
  return remembered(*this, &Visit::expansion, [&] { return m_pnode->expand(); });
}

// A derivative that opens its own sweep, or one in a sweep that was told its roots, is counted
// first: how often each node below will be asked for its derivative. A counted node keeps its
// derivative while asks are still to come, and gives it up at the last, whoever else holds the
// node: so the derivatives of a chain of named formulas go as soon as the next link has used them.
//
// Where nothing is counted, as in a sweep that a caller opened without its roots, a derivative is
// remembered for a node that has another holder than the one that asks for it, since only such a
// node can be asked again.
Expr Expr::derivative(const Expr& var) const {
  if (null()) return ex_zero;
  if (open_sweeps == 0) return lone_derivative(*this, var);

  Visit* visit = visit_if_met(*this);
  const bool counted =
      visit != nullptr && visit->asks > 0 && !counted_variable.null() && var == counted_variable;
  if (counted) --visit->asks;
  if (visit != nullptr && visit->variable == var && !visit->derivative.null()) {
    if (counted && visit->asks == 0) return std::move(visit->derivative);
    return visit->derivative;
  }

  const bool keep = counted ? visit->asks > 0
                            : m_pnode->count > (visit != nullptr ? 2U : 1U);  // the visit holds one
  Expr made = m_pnode->derivative(var);
  if (keep) {
    Visit& entry = visit_of(*this);
    entry.variable = var;
    entry.derivative = made;
  }
  return made;
}

}  // namespace zel
