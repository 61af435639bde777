#include "solver/block_solve.h"

#include <algorithm>
#include <cmath>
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

/// The largest of the errors over the largest entry of x, or 0 where no error is estimated.
Real relative_error(const SimpleVector<Real>& errors, const Matrix& x) {
  Real largest_error = 0;
  for (const Real error : errors) largest_error = std::max(largest_error, error);
  if (largest_error == 0) return 0;  // x is 0 where it has no error at all
  Real scale = 0;
  for (const Real entry : x) scale = std::max(scale, std::abs(entry));
  return largest_error / scale;
}

/// The solution of the groups solved so far, with the estimated error of each of its entries.
struct Solution {
  explicit Solution(unsigned n) : x(n, 1), errors(n) { errors.fill(0); }

  Matrix x;
  SimpleVector<Real> errors;
};

/// Solves a group's rows for its unknowns and puts them into the solution. Then it takes them out
/// of all rows, whose `uncertain` bounds on the error of b take in the errors of the unknowns and
/// the rounding of the products.
LUSolve solve_group(const Matrix& A, Matrix& b, SimpleVector<Real>& uncertain, const Group& group,
                    Solution& solution) {
  const auto size = static_cast<unsigned>(group.size());
  Matrix block(size, size);
  Matrix part(size, 1);
  SimpleVector<Real> errors(size);
  for (unsigned j = 1; j <= size; ++j) {
    part(j, 1) = b(group[j - 1], 1);
    errors[j] = uncertain[group[j - 1]];
    for (unsigned i = 1; i <= size; ++i) block(i, j) = A(group[i - 1], group[j - 1]);
  }
  const LUSolve solved = Lapack_LU_solve(block, part, errors);
  if (solved.singular()) return solved;
  for (unsigned j = 1; j <= size; ++j) {
    const unsigned unknown = group[j - 1];
    solution.x(unknown, 1) = part(j, 1);
    solution.errors[unknown] = errors[j];
    const Real error = errors[j] + unit_roundoff * std::abs(part(j, 1));
    for (unsigned i = 1; i <= A.rows(); ++i) {
      b(i, 1) -= A(i, unknown) * part(j, 1);
      uncertain[i] += std::abs(A(i, unknown)) * error;
    }
  }
  return solved;
}

}  // namespace

LUSolve solve_by_blocks(Matrix& A, Matrix& b) {
  // Each entry of b is taken to be off by its rounding.
  SimpleVector<Real> uncertain(b.rows());
  for (unsigned i = 1; i <= b.rows(); ++i) uncertain[i] = unit_roundoff * std::abs(b(i, 1));

  const Components components(A);
  const std::vector<Group>& groups = components.groups();
  // A group is solved in a copy, which must stay small beside the system.
  if (std::ranges::any_of(groups,
                          [&](const Group& group) { return 2 * group.size() > A.cols(); })) {
    LUSolve solved = Lapack_LU_solve(A, b, uncertain);
    solved.error = relative_error(uncertain, b);
    return solved;
  }

  Solution solution(b.rows());
  for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
    const LUSolve solved = solve_group(A, b, uncertain, *group, solution);
    if (solved.singular()) return solved;
  }
  const Real error = relative_error(solution.errors, solution.x);
  b = std::move(solution.x);
  return {.error = error};
}

}  // namespace zel
