#pragma once

#include <limits>
#include <string>

#include "support/real.h"
#include "support/simple_matrix.h"

namespace zel {

using Matrix = SimpleMatrix<Real>;

/// How a dense solve went.
struct LUSolve {
  /// 0, or the number of the pivot that is 0, or the smallest where the matrix is singular to
  /// working precision: where DGECON's estimate of its reciprocal condition number, in the 1-norm,
  /// as it was factorised (after equilibration, where the solve equilibrates), is below
  /// `singular_rcond`.
  int info = 0;
  /// The estimated error of the solution over its largest entry, where the solve estimates it.
  Real error = 0;

  bool singular() const { return info != 0; }
};

/// A matrix of order n is singular to working precision when its reciprocal condition number is
/// below this: rounding alone then moves it to a singular one.
Real singular_rcond(unsigned n);

/// Solves A X = B: B becomes X, and A the LU factors of A with its rows and columns scaled by
/// powers of 2 that bring the magnitudes in each to a sum near 1. The scaling changes no digit,
/// and makes the pivots and the condition estimate much the same whatever the units of the unknowns
/// and the equations.
[[nodiscard]] LUSolve Lapack_LU_solve(Matrix& A, Matrix& B);

/// Lapack_LU_solve for b of one column, which also estimates the error of each entry of x. On entry
/// `errors` bounds the error that each entry of b brings, from its rounding and from earlier
/// solves, and on return it holds the estimate for each entry of x, both in the model's own units.
/// The estimate takes a few solves with the factors and no copy of A.
[[nodiscard]] LUSolve Lapack_LU_solve(Matrix& A, Matrix& b, SimpleVector<Real>& errors);

/// The largest relative error of one rounding to a double.
constexpr Real unit_roundoff = std::numeric_limits<Real>::epsilon() / 2;

/// A solution whose estimated error is above this much of its largest entry gets a warning.
constexpr Real lost_digits_above = 1e-8;

/// Warns, on a line of its own, if `error`, the estimated error of the solution of `what` (such as
/// "the linear system") in this pass and order over the solution's largest entry, is above
/// `lost_digits_above`, and says how many of the 16 digits of a double that error may take.
void warn_of_lost_digits(Real error, const char* what, int pass, unsigned order);

/// The stable solution y = P x of the system B w' = A w, where w is the states x followed by the
/// policies y. P gives the two counts by its shape; A and B may be left with their rows and columns
/// scaled by powers of 2.
///
/// The pair is decomposed balanced by powers of 2, and where that leaves an estimated error above
/// 1e-12 of P's largest entry, also scaled only to its units; the solution with the smaller
/// estimate is kept, and a warning says if that is above 1e-8. Prints the generalised eigenvalues,
/// as the alpha and beta of the decomposition kept. P comes from as many of them as there are
/// states, the stable ones first, whether or not that many are stable; a warning says when the
/// count differs. Returns the reason for a failure, or nothing.
[[nodiscard]] std::string Lapack_schur_solve(Matrix& A, Matrix& B, Matrix& P);

}  // namespace zel
