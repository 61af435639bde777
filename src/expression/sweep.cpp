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
  Expr variable;  ///< the one that `derivative` is taken by
};

unsigned open_sweeps = 0;
std::vector<Visit> visits;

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

}  // namespace

Sweep::Sweep() { ++open_sweeps; }

Sweep::~Sweep() {
  if (--open_sweeps == 0) visits.clear();
}

Expr Expr::expectation() const {
  if (null() || (m_pnode->flags & FLAG_KEEP) != 0) return *this;
  return remembered(*this, &Visit::expectation, [&] { return m_pnode->expectation(); });
}

Expr Expr::expand() const {
  if (null()) return ex_zero;
  return remembered(*this, &Visit::expansion, [&] { return m_pnode->expand(); });
}

// A derivative is remembered only for a node that has another holder than the one that asks for
// it, since only such a node can be asked again. So the derivative of each link of a chain is
// dropped as soon as the next link has used it.
Expr Expr::derivative(const Expr& var) const {
  if (null()) return ex_zero;
  const Sweep sweep;
  const Visit* visit = visit_if_met(*this);
  if (visit != nullptr && visit->variable == var && !visit->derivative.null())
    return visit->derivative;
  const bool shared = m_pnode->count > (visit != nullptr ? 2U : 1U);  // the visit holds one
  Expr made = m_pnode->derivative(var);
  if (shared) {
    Visit& entry = visit_of(*this);
    entry.variable = var;
    entry.derivative = made;
  }
  return made;
}

}  // namespace zel
