#include "solver/block_solve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "support/assertion.h"

namespace zel {
namespace {

using Group = std::vector<unsigned>;

/// Tarjan's strongly connected components, of the graph with an edge from j to i wherever row i
/// holds unknown j. Taken in the order found, they make A block upper triangular.
class Components {
 public:
  explicit Components(const Matrix& A) : m_A(A), m_rank(A.cols()) {
    for (unsigned j = 1; j <= A.cols(); ++j)
      if (m_rank[j] == unseen) visit(j);
  }

  std::vector<Group>& groups() { return m_groups; }

 private:
  static constexpr unsigned unseen = 0;
  static constexpr unsigned grouped = std::numeric_limits<unsigned>::max();

  /// Returns the lowest rank on the stack that can be reached from j.
  unsigned visit(unsigned j) {
    m_stack.push_back(j);
    const unsigned rank = m_rank[j] = static_cast<unsigned>(m_stack.size());
    unsigned lowest = rank;
    for (unsigned i = 1; i <= m_A.rows(); ++i)
      if (m_A(i, j) != 0) lowest = std::min(lowest, m_rank[i] == unseen ? visit(i) : m_rank[i]);
    if (lowest == rank) {
      Group& group = m_groups.emplace_back(m_stack.begin() + rank - 1, m_stack.end());
      m_stack.resize(rank - 1);
      std::ranges::sort(group);
      for (const unsigned member : group) m_rank[member] = grouped;
    }
    return lowest;
  }

  const Matrix& m_A;
  SimpleVector<unsigned> m_rank;  ///< the place on the stack, from 1
  Group m_stack;
  std::vector<Group> m_groups;
};

/// The groups in the order in which they can be solved. A group is solved in a copy, which must
/// stay small beside the system; where one would not, the whole system is one group.
std::vector<Group> groups_in_order(const Matrix& A) {
  Components components(A);
  std::vector<Group>& groups = components.groups();
  const auto large = [&](const Group& group) { return 2 * group.size() > A.cols(); };
  if (groups.size() > 1 && !std::ranges::any_of(groups, large)) {
    std::ranges::reverse(groups);
    return std::move(groups);
  }
  Group all(A.cols());
  for (unsigned j = 1; j <= A.cols(); ++j) all[j - 1] = j;
  return {all};
}

/// A block triangular matrix by the LU factors of its diagonal blocks and the entries beside them.
class BlockFactors {
 public:
  /// Works on A, whose unknowns the groups cover. Where there is one group, its factors take the
  /// place of A until `release`.
  BlockFactors(Matrix& A, std::vector<Group> groups) : m_A(A), m_groups(std::move(groups)) {
    if (m_groups.size() > 1) list_entries_beside_blocks();
  }

  /// Factorises the next group's diagonal block. Returns its factors, or nothing where singular.
  const EquilibratedLU* factorise_next(int& info) {
    const Group& group = m_groups[m_factors.size()];
    const auto size = static_cast<unsigned>(group.size());
    Matrix block;
    if (m_groups.size() == 1) {
      block = std::move(m_A);
    } else {
      block = Matrix(size, size);
      for (unsigned j = 1; j <= size; ++j)
        for (unsigned i = 1; i <= size; ++i) block(i, j) = m_A(group[i - 1], group[j - 1]);
    }
    const EquilibratedLU& factors = m_factors.emplace_back(std::move(block));
    info = factors.info();
    return info == 0 ? &factors : nullptr;
  }

  /// Gives back the factors of a matrix that was one group.
  void release() {
    if (m_groups.size() == 1 && !m_factors.empty()) m_A = std::move(m_factors.back()).release();
  }

  /// x becomes A^-1 x, or A^-T x where `transposed`.
  void solve(std::span<Real> x, bool transposed) const {
    std::vector<Real> part;
    const auto solve_group = [&](std::size_t g) {
      const Group& group = m_groups[g];
      part.resize(group.size());
      for (std::size_t k = 0; k < group.size(); ++k) part[k] = x[group[k] - 1];
      m_factors[g].solve(part, transposed);
      for (std::size_t k = 0; k < group.size(); ++k) x[group[k] - 1] = part[k];
    };
    if (m_groups.size() == 1) return solve_group(0);
    if (!transposed) {
      for (std::size_t g = 0; g < m_groups.size(); ++g) {
        solve_group(g);
        for (std::size_t k = 0; k < part.size(); ++k) subtract_column(m_groups[g][k], part[k], x);
        for (std::size_t k = 0; k < part.size(); ++k) x[m_groups[g][k] - 1] = part[k];
      }
      return;
    }
    // The rows of a group hold no unknown of the groups after it, so A^T is block triangular the
    // other way round: each group takes out what those after it give.
    std::vector<Real> solved(x.size());
    for (std::size_t g = m_groups.size(); g-- > 0;) {
      for (const unsigned j : m_groups[g]) x[j - 1] -= column_times(j, solved);
      solve_group(g);
      for (const unsigned j : m_groups[g]) solved[j - 1] = x[j - 1];
    }
  }

  const std::vector<Group>& groups() const { return m_groups; }

 private:
  /// y becomes y - x_j times column j, outside the group of j at least.
  void subtract_column(unsigned j, Real x_j, std::span<Real> y) const {
    if (x_j == 0) return;
    for_each_beside_block(j, [&](unsigned i) { y[i - 1] -= m_A(i, j) * x_j; });
  }

  /// Column j times y, outside the group of j at least.
  Real column_times(unsigned j, std::span<const Real> y) const {
    Real sum = 0;
    for_each_beside_block(j, [&](unsigned i) { sum += m_A(i, j) * y[i - 1]; });
    return sum;
  }

  /// Calls `visit(i)` for each row i outside the group of j where column j is not 0, or where
  /// those are not listed, for every row: the rows of the group are then the caller's to mind.
  template <class Visit>
  void for_each_beside_block(unsigned j, Visit visit) const {
    if (m_offsets.empty()) {
      for (unsigned i = 1; i <= m_A.rows(); ++i) visit(i);
      return;
    }
    for (std::size_t at = m_offsets[j - 1]; at < m_offsets[j]; ++at) visit(m_rows[at]);
  }

  /// Lists the rows of each column that are not 0 outside its group, where they are few enough
  /// to save most of the work of the solves that estimate the error: an eighth of A at most, which
  /// takes a sixteenth of its memory.
  void list_entries_beside_blocks() {
    const unsigned n = m_A.cols();
    std::vector<std::size_t> group_of(n + 1);
    for (std::size_t g = 0; g < m_groups.size(); ++g)
      for (const unsigned j : m_groups[g]) group_of[j] = g;
    std::vector<std::size_t> offsets(n + 1);
    std::vector<unsigned> rows;
    const std::size_t most = static_cast<std::size_t>(n) * n / 8;
    for (unsigned j = 1; j <= n; ++j) {
      for (unsigned i = 1; i <= n; ++i)
        if (m_A(i, j) != 0 && group_of[i] != group_of[j]) {
          if (rows.size() == most) return;
          rows.push_back(i);
        }
      offsets[j] = rows.size();
    }
    m_offsets = std::move(offsets);
    m_rows = std::move(rows);
  }

  Matrix& m_A;
  std::vector<Group> m_groups;
  std::vector<EquilibratedLU> m_factors;
  /// The rows of column j beside its block are m_rows[m_offsets[j - 1]], ..., before
  /// m_offsets[j], where they are listed; otherwise both are empty.
  std::vector<std::size_t> m_offsets;
  std::vector<unsigned> m_rows;
};

}  // namespace

LUSolve solve_by_blocks(Matrix& A, Matrix& b,
                        const std::function<SimpleVector<Real>(const Matrix& x)>& scales,
                        Real entry_rounding) {
  KESTRUM_ASSERT(A.rows() == A.cols() && b.rows() == A.rows() && b.cols() == 1);
  const unsigned n = A.cols();
  if (n == 0) return {};
  std::vector<Group> groups = groups_in_order(A);
  const bool one_group = groups.size() == 1;
  // Entries that come rounded add that rounding to E and e; its share of |E| |x| waits for x. A
  // stays as it is beside several groups, but one group's factors take its place.
  const Matrix given = entry_rounding > 0 && one_group ? A : Matrix();
  const Matrix& entries = one_group ? given : A;
  BlockFactors factors(A, std::move(groups));

  // The computed x solves (A + E) x = b + e, where e is the rounding of b and of the products
  // that each group takes out of the rows after it, and E, within the diagonal blocks, that of
  // their factorisations. To first order x is then off by A^-1 (e - E x), so |dx| <= |A^-1| f for
  // f = |e| + |E| |x|. A^-1 is taken whole, with its signs: where the groups are nearly singular,
  // the error that one passes on to the next is mostly one that the next one's equations cancel,
  // and a bound on each group in turn would multiply what does not add up.
  std::vector<Real> f(n);
  for (unsigned i = 1; i <= n; ++i) f[i - 1] = (unit_roundoff + entry_rounding) * std::abs(b(i, 1));
  Matrix x(n, 1);
  std::vector<Real> part;
  for (const Group& group : factors.groups()) {
    int info = 0;
    const EquilibratedLU* block = factors.factorise_next(info);
    if (block == nullptr) {
      factors.release();
      return {.info = info};
    }
    part.resize(group.size());
    for (std::size_t k = 0; k < group.size(); ++k) part[k] = b(group[k], 1);
    block->solve(part);
    std::vector<Real> rounding(group.size());
    block->add_rounding(part, rounding);
    for (std::size_t k = 0; k < group.size(); ++k) {
      const unsigned unknown = group[k];
      x(unknown, 1) = part[k];
      f[unknown - 1] += rounding[k];
      if (one_group) continue;
      for (unsigned i = 1; i <= n; ++i) {
        b(i, 1) -= A(i, unknown) * part[k];
        f[i - 1] += unit_roundoff * std::abs(A(i, unknown) * part[k]);
      }
    }
  }
  b = std::move(x);
  if (entry_rounding > 0)
    for (unsigned j = 1; j <= n; ++j)
      for (unsigned i = 1; i <= n; ++i)
        f[i - 1] += entry_rounding * std::abs(entries(i, j) * b(j, 1));

  // || W^-1 |A^-1| f ||_inf, for the scales W, is the 1-norm of diag(f) A^-T W^-1.
  const SimpleVector<Real> scale = scales(b);
  KESTRUM_ASSERT(scale.size() == n);
  const auto weigh = [&](std::span<Real> v) {
    for (unsigned j = 1; j <= n; ++j) v[j - 1] = scale[j] > 0 ? v[j - 1] / scale[j] : 0;
  };
  const Real error = estimate_one_norm(n, [&](std::span<Real> v, bool transposed) {
    if (transposed) {
      for (unsigned i = 0; i < n; ++i) v[i] *= f[i];
      factors.solve(v, false);
      weigh(v);
    } else {
      weigh(v);
      factors.solve(v, true);
      for (unsigned i = 0; i < n; ++i) v[i] *= f[i];
    }
  });
  factors.release();
  return {.error = error};
}

}  // namespace zel
