#pragma once

#include <string>

#include "support/real.h"
#include "support/simple_matrix.h"

namespace zel {

using Matrix = SimpleMatrix<Real>;

/// How a dense solve went. `rcond` is DGECON's estimate of the reciprocal condition number, in the
/// 1-norm, of the matrix as it was factorised: after equilibration, where the solve equilibrates.
struct LUSolve {
  /// 0, or the number of the pivot that is 0, or the smallest where the matrix is singular to
  /// working precision.
  int info = 0;
  Real rcond = 1;

  bool singular() const { return info != 0; }
  /// Whether the digits that the solution loses are worth a warning.
  bool ill_conditioned() const { return !(rcond >= ill_conditioned_below); }

  static constexpr Real ill_conditioned_below = 1e-8;
};

/// A matrix of order n is singular to working precision when its reciprocal condition number is
/// below this: rounding alone then moves it to a singular one.
Real singular_rcond(unsigned n);

/// Solves A X = B: B becomes X, and A the LU factors of A with its rows and columns scaled by
/// powers of 2 that bring the magnitudes in each to a sum near 1. The scaling changes no digit,
/// and makes the pivots and the condition estimate much the same whatever the units of the unknowns
/// and the equations.
[[nodiscard]] LUSolve Lapack_LU_solve(Matrix& A, Matrix& B);

/// Warns, on a line of its own, if `solve` of `what` (such as "the linear system") in this pass
/// and order may have lost many digits.
void warn_if_ill_conditioned(const LUSolve& solve, const char* what, int pass, unsigned order);

/// Warns, on a line of its own, if `error`, the estimated error of `what` in this pass and order
/// relative to its largest entry, is above 1e-8, and says how many digits that costs.
void warn_of_lost_digits(Real error, const char* what, int pass, unsigned order);

/// The stable solution y = P x of the system B w' = A w, where w is the states x followed by the
/// policies y. P gives the two counts by its shape.
///
/// The pair is decomposed balanced by powers of 2, and where that leaves an estimated error above
/// 1e-12 of P's largest entry, also scaled only to its units; the solution with the smaller
/// estimate is kept, and a warning says if that is above 1e-8. Prints the generalised eigenvalues,
/// as the alpha and beta of the decomposition kept. P comes from as many of them as there are
/// states, the stable ones first, whether or not that many are stable; a warning says when the
/// count differs. Returns the reason for a failure, or nothing.
[[nodiscard]] std::string Lapack_schur_solve(Matrix& A, Matrix& B, Matrix& P);

}  // namespace zel
