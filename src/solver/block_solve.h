#pragma once

#include <functional>

#include "solver/lapack.h"

namespace zel {

/// Solves A x = b, where b has one column: b becomes x, and A may be destroyed. Singular if A is.
///
/// The unknowns are split into groups that can be solved one after another, each by a dense solve
/// of its own. An exogenous state does not depend on the other states, so in a model that has some
/// the groups are small, and the work falls with the cube of their size.
///
/// The error of the result is estimated where each entry of b is off by its rounding, and each
/// entry of A and b by `entry_rounding` of itself as well, as where they were read with fewer
/// digits than a double holds. `scales` gives, for the solution, the scale of each unknown, against
/// which its error is measured (0 for one that is not measured); the returned error is the largest
/// of those ratios.
[[nodiscard]] LUSolve solve_by_blocks(
    Matrix& A, Matrix& b, const std::function<SimpleVector<Real>(const Matrix& x)>& scales,
    Real entry_rounding = 0);

}  // namespace zel
