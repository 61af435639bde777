#include "solver/taylor/packed_deriv.h"

#include <algorithm>

namespace zel {

DerivStore::DerivStore(unsigned order, unsigned nvars, unsigned nfuncs)
    : PackedDeriv(order, nvars, nfuncs), m_xstar(nvars), m_dx(nvars), m_weights(blocks().size()) {
  for (unsigned k = 1; k <= order; ++k) {
    for (const MultiIndex& index : multi_indices(k, nvars)) {
      const auto multiplicity = static_cast<Real>(std::ranges::count(index, index.last()));
      m_monomials.push_back({offset(index.parent()), index.last(), 1 / multiplicity});
    }
  }
}

void DerivStore::eval_monomials(const Arguments& x) const {
  KESTRUM_ASSERT(x.size() == m_xstar.size());
  for (unsigned i = 1; i <= x.size(); ++i) m_dx[i] = x[i]->value - m_xstar[i];
  auto weight = m_weights.begin();
  *weight = 1;
  for (const auto& [parent, variable, inverse_multiplicity] : m_monomials)
    *++weight = m_weights[parent] * m_dx[variable] * inverse_multiplicity;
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
