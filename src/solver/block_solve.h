#pragma once

#include "solver/lapack.h"

namespace zel {

/// Solves A x = b, where b has one column: b becomes x, and A may be destroyed. Singular if A is;
/// the error estimate is that of x, in which each entry of b is taken to be off by its rounding.
///
/// The unknowns are split into groups that can be solved one after another, each by a dense solve
/// of its own. An exogenous state does not depend on the other states, so in a model that has some
/// the groups are small, and the work falls with the cube of their size.
[[nodiscard]] LUSolve solve_by_blocks(Matrix& A, Matrix& b);

}  // namespace zel
