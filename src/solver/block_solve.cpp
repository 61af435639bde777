#include "solver/block_solve.h"

#include <algorithm>
#include <limits>
#include <vector>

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

  const std::vector<Group>& groups() const { return m_groups; }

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

/// Solves a group's rows for its unknowns, puts them into x and takes them out of all rows.
LUSolve solve_group(const Matrix& A, Matrix& b, const Group& group, Matrix& x) {
  const auto size = static_cast<unsigned>(group.size());
  Matrix block(size, size);
  Matrix part(size, 1);
  for (unsigned j = 1; j <= size; ++j) {
    part(j, 1) = b(group[j - 1], 1);
    for (unsigned i = 1; i <= size; ++i) block(i, j) = A(group[i - 1], group[j - 1]);
  }
  const LUSolve solved = Lapack_LU_solve(block, part);
  if (solved.singular()) return solved;
  for (unsigned j = 1; j <= size; ++j) {
    const unsigned unknown = group[j - 1];
    x(unknown, 1) = part(j, 1);
    for (unsigned i = 1; i <= A.rows(); ++i) b(i, 1) -= A(i, unknown) * part(j, 1);
  }
  return solved;
}

}  // namespace

LUSolve solve_by_blocks(Matrix& A, Matrix& b) {
  const Components components(A);
  const std::vector<Group>& groups = components.groups();
  // A group is solved in a copy, which must stay small beside the system.
  if (std::ranges::any_of(groups, [&](const Group& group) { return 2 * group.size() > A.cols(); }))
    return Lapack_LU_solve(A, b);

  Matrix x(b.rows(), 1);
  LUSolve worst;
  for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
    const LUSolve solved = solve_group(A, b, *group, x);
    if (solved.singular()) return solved;
    worst.rcond = std::min(worst.rcond, solved.rcond);
  }
  b = std::move(x);
  return worst;
}

}  // namespace zel
