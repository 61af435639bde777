#pragma once

#include <iosfwd>

#include "support/real.h"
#include "support/simple_matrix.h"

namespace zel {

/// The first two moments and the extremes of several series, gathered in one pass.
class SumStat {
 public:
  explicit SumStat(unsigned nvars = 0)
      : m_mean(nvars), m_cross(nvars, nvars), m_max(nvars), m_min(nvars) {}

  unsigned nvars() const { return m_mean.size(); }

  /// Takes in one period's values.
  void add(const SimpleVector<Real>& values);

  friend void print_summary_stats(const SumStat& stats, std::ostream& out);

 private:
  Real covariance(unsigned i, unsigned j) const;
  Real correlation(unsigned i, unsigned j) const;

  unsigned m_count = 0;
  SimpleVector<Real> m_mean;
  SimpleMatrix<Real> m_cross;  ///< sums of products of deviations from the means; lower triangle
  SimpleVector<Real> m_max;
  SimpleVector<Real> m_min;
};

}  // namespace zel
