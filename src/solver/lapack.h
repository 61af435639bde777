#pragma once

#include <string>

#include "support/real.h"
#include "support/simple_matrix.h"

namespace zel {

using Matrix = SimpleMatrix<Real>;

/// Solves A X = B: B becomes X, and A its LU factors. Returns 0, or the number of the first pivot
/// that is zero or nothing but rounding error.
[[nodiscard]] int Lapack_LU_solve(Matrix& A, Matrix& B);

/// The stable solution y = P x of the system B w' = A w, where w is the states x followed by the
/// policies y. P gives the two counts by its shape; A and B are destroyed.
///
/// Prints the generalised eigenvalues, as the alpha and beta of A and B, or of the two scaled by
/// powers of 2 if their rows or columns differ greatly in size. P comes from as many of them as
/// there are states, the stable ones first, whether or not that many are stable. Returns the reason
/// for a failure, or nothing.
[[nodiscard]] std::string Lapack_schur_solve(Matrix& A, Matrix& B, Matrix& P);

}  // namespace zel
