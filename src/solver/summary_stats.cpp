#include "solver/summary_stats.h"

#include <algorithm>
#include <cmath>

#include "support/input_frame.h"
#include "support/number_format.h"

namespace zel {

// Welford's update. It works on deviations, so the level of a series costs no accuracy, and it
// adds only squares to a variance, so that cannot turn negative.
void SumStat::add(const SimpleVector<Real>& values) {
  if (++m_count == 1) m_max = m_min = values;
  const Real weight = (m_count - 1.0) / m_count;
  for (unsigned i = 1; i <= nvars(); ++i)
    for (unsigned j = 1; j <= i; ++j)
      m_cross(i, j) += weight * (values[i] - m_mean[i]) * (values[j] - m_mean[j]);
  for (unsigned i = 1; i <= nvars(); ++i) {
    m_mean[i] += (values[i] - m_mean[i]) / m_count;
    m_max[i] = std::max(m_max[i], values[i]);
    m_min[i] = std::min(m_min[i], values[i]);
  }
}

Real SumStat::covariance(unsigned i, unsigned j) const {
  const Real v = m_cross(i, j) / (m_count - 1);
  return std::abs(v) <= 1e-12 ? 0 : v;
}

Real SumStat::correlation(unsigned i, unsigned j) const {
  if (i == j) return 1;
  const Real sd_i = std::sqrt(covariance(i, i));
  const Real sd_j = std::sqrt(covariance(j, j));
  return sd_i == 0 || sd_j == 0 ? 0 : covariance(i, j) / sd_i / sd_j;
}

void print_summary_stats(const SumStat& stats, std::ostream& out) {
  use_report_format(out);
  if (stats.m_count == 0) return say("Summary statistics not available.");

  const unsigned n = stats.nvars();
  const auto print_row = [&](unsigned length, auto entry) {
    for (unsigned j = 1; j <= length; ++j) out << output_delim << entry(j);
    out << '\n';
  };
  // Under the default delimiter the extremes keep the form that their rows have always had, one
  // blank after each number; any other delimiter stands before each of them, as in every row below.
  const auto print_extremes = [&](const char* title, const SimpleVector<Real>& values) {
    out << title;
    if (output_delim == default_delim)
      out << output_delim << values << '\n';
    else
      print_row(n, [&](unsigned j) { return values[j]; });
  };
  print_extremes("Max:\n", stats.m_max);
  print_extremes("Min:\n", stats.m_min);
  out << "Mean:\n";
  print_row(n, [&](unsigned j) { return stats.m_mean[j]; });
  if (stats.m_count < 2) return;

  out << "stdDev:\n";
  print_row(n, [&](unsigned j) { return std::sqrt(stats.covariance(j, j)); });
  out << "Variance-covariance:\n";
  for (unsigned i = 1; i <= n; ++i)
    print_row(i, [&](unsigned j) { return stats.covariance(i, j); });
  out << "Correlations:\n";
  for (unsigned i = 1; i <= n; ++i)
    print_row(i, [&](unsigned j) { return stats.correlation(i, j); });
}

}  // namespace zel
