/*
 * Evaluates Taylor expansions: the constructor tabulates the monomials in block order,
 * eval_monomials turns the arguments into one weight per block, and sum_terms adds up weight times
 * derivative. The weights are shared mutable state, so evaluations of one store must not overlap.
 */
#include "solver/taylor/packed_deriv.h"

namespace zel {

DerivStore::DerivStore(unsigned order, unsigned nvars, unsigned nfuncs)
    : PackedDeriv(order, nvars, nfuncs), m_xstar(nvars), m_dx(nvars), m_weights(blocks().size()) {
  // The children of a multi-index append each variable up to its own last. Listing them parent by
  // parent gives the order of the blocks.
  m_monomials.push_back({.parent = 0, .variable = nvars, .multiplicity = 0});
  // For order 2 and 2 variables, the root yields [1] and [2], then [1] yields [1, 1], and [2]
  // yields [2, 1] and [2, 2]: six blocks.
  for (std::size_t q = 0; m_monomials.size() < blocks().size(); ++q) {
    // A copy, because push_back may reallocate the vector.
    const Monomial parent = m_monomials[q];
    for (unsigned variable = 1; variable <= parent.variable; ++variable)
      m_monomials.push_back(
          {q, variable, variable == parent.variable ? parent.multiplicity + 1 : 1});
  }
}

void DerivStore::eval_monomials(const Arguments& x) const {
  KESTRUM_ASSERT(x.size() == m_xstar.size());
  for (unsigned i = 1; i <= x.size(); ++i) m_dx[i] = x[i]->value - m_xstar[i];
  m_weights[0] = 1;
  for (std::size_t q = 1; q < m_weights.size(); ++q) {
    const auto& [parent, variable, multiplicity] = m_monomials[q];
    // Parents come first, so their weight is ready. [2, 2] gets dx[2] / 1 * dx[2] / 2.
    m_weights[q] = m_weights[parent] * (m_dx[variable] / multiplicity);
  }
}

Real DerivStore::sum_terms(unsigned id) const {
  KESTRUM_ASSERT(id <= nfuncs());
  Real total = 0;
  for (std::size_t q = 0; q < m_weights.size(); ++q) total += m_weights[q] * blocks()[q][id];
  return total;
}

void DerivStore::eval(const Arguments& x, const SimpleVector<Expr>& mu, unsigned base) const {
  eval_monomials(x);
  for (unsigned i = 1; i <= mu.size(); ++i) mu[i]->set_value(sum_terms(base + i));
}

Real DerivStore::eval_one(const Arguments& x, unsigned id) const {
  eval_monomials(x);
  return sum_terms(id);
}

}  // namespace zel
