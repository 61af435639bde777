#pragma once

#include <compare>
#include <cstddef>
#include <iosfwd>
#include <iterator>
#include <utility>
#include <vector>

#include "support/real.h"

namespace zel {

/// The name of a partial derivative: the numbers of its variables, from 1, in non-increasing order.
/// [2, 2, 1] is the third derivative taken twice by variable 2 and once by variable 1, and [] is
/// the function itself.
///
/// Multi-indices are stored and visited by order, and within an order lexicographically:
/// [1, 1], [2, 1], [2, 2], [3, 1], ... So those over the first few variables come first.
class MultiIndex {
 public:
  MultiIndex() = default;

  /// [leading, 1, ..., 1]
  MultiIndex(unsigned order, unsigned leading);

  unsigned order() const { return static_cast<unsigned>(m_elements.size()); }
  unsigned operator[](unsigned i) const { return m_elements[i - 1]; }
  unsigned last() const { return m_elements.back(); }
  auto begin() const { return m_elements.begin(); }
  auto end() const { return m_elements.end(); }

  /// The index of one more derivative, by `variable`.
  MultiIndex extended(unsigned variable) const;

  /// The index without its last element.
  MultiIndex parent() const;

  /// Steps to the next index of the same order.
  void advance();

  friend std::strong_ordering operator<=>(const MultiIndex&, const MultiIndex&) = default;

 private:
  std::vector<unsigned> m_elements;
};

/// Writes the elements with nothing between them.
std::ostream& operator<<(std::ostream& os, const MultiIndex& index);

/// The number of multi-indices of one order: C(nvars + order - 1, order). It is a Real because it
/// can be astronomical, and exact for any that fits into memory.
Real count_multi_indices(unsigned order, Real nvars);

/// The place of `index` among those of its order, from 0.
std::size_t position_in_order(const MultiIndex& index);

/// The place of `index` among all multi-indices over `nvars` variables, from 0.
std::size_t packed_offset(const MultiIndex& index, unsigned nvars);

/// A range that is its own iterator; see `multi_indices`.
class MultiIndexWalk {
 public:
  MultiIndexWalk(MultiIndex first, unsigned nvars) : m_index(std::move(first)), m_nvars(nvars) {}

  MultiIndexWalk begin() const { return *this; }
  static std::default_sentinel_t end() { return {}; }
  const MultiIndex& operator*() const { return m_index; }
  void operator++() { m_index.advance(); }
  bool operator==(std::default_sentinel_t /*end*/) const { return m_index[1] > m_nvars; }

 private:
  MultiIndex m_index;
  unsigned m_nvars;
};

/// The multi-indices of an order of 1 or more over `nvars` variables, but for those that involve
/// only the first `nknown`.
inline MultiIndexWalk multi_indices(unsigned order, unsigned nvars, unsigned nknown = 0) {
  return {MultiIndex(order, nknown + 1), nvars};
}

}  // namespace zel
