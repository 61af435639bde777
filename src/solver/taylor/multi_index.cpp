#include "solver/taylor/multi_index.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>

namespace zel {

MultiIndex::MultiIndex(unsigned order, unsigned leading) : m_elements(order, 1) {
  m_elements.front() = leading;
}

MultiIndex MultiIndex::extended(unsigned variable) const {
  MultiIndex result;
  result.m_elements.resize(m_elements.size() + 1);
  std::merge(begin(), end(), &variable, &variable + 1, result.m_elements.begin(), std::greater());
  return result;
}

MultiIndex MultiIndex::parent() const {
  MultiIndex result = *this;
  result.m_elements.pop_back();
  return result;
}

void MultiIndex::advance() {
  std::size_t i = m_elements.size() - 1;
  for (; i > 0 && m_elements[i] == m_elements[i - 1]; --i) m_elements[i] = 1;
  ++m_elements[i];
}

std::ostream& operator<<(std::ostream& os, const MultiIndex& index) {
  for (const unsigned variable : index) os << variable;
  return os;
}

Real count_multi_indices(unsigned order, Real nvars) {
  if (nvars == 0) return order == 0 ? 1 : 0;
  // C(a + b, b) is symmetric, so take the shorter product. Each step leaves a whole number.
  const Real a = std::max<Real>(order, nvars - 1);
  const Real b = std::min<Real>(order, nvars - 1);
  Real count = 1;
  for (unsigned i = 1; i <= b && std::isfinite(count); ++i) count = count * (a + i) / i;
  return count;
}

std::size_t position_in_order(const MultiIndex& index) {
  // Term i counts the indices that agree before element i and are smaller there.
  Real position = 0;
  for (unsigned i = 1; i <= index.order(); ++i)
    position += count_multi_indices(index.order() - i + 1, index[i] - 1);
  return static_cast<std::size_t>(position);
}

std::size_t packed_offset(const MultiIndex& index, unsigned nvars) {
  if (index.order() == 0) return 0;
  // Padded with one extra variable, the indices of all lower orders are those of order k - 1.
  const Real lower_orders = count_multi_indices(index.order() - 1, nvars + 1.0);
  return static_cast<std::size_t>(lower_orders) + position_in_order(index);
}

}  // namespace zel
