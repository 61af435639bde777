#pragma once

#include <cmath>
#include <compare>

namespace zel {

/// The type of every value.
using Real = double;

/// The numeric order made total, for use in keys: NaN equals itself and follows every number.
inline std::weak_ordering total_order(Real a, Real b) {
  if (a == b) return std::weak_ordering::equivalent;
  if (a < b) return std::weak_ordering::less;
  if (a > b) return std::weak_ordering::greater;
  return std::isnan(a) <=> std::isnan(b);
}

/// 1, -1 or, for zero and NaN, 0.
inline Real sign_of(Real x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

}  // namespace zel
