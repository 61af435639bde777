#pragma once

#include <limits>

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

/// Whether LAPACK has the room that it needs for its own work; says so if not. Every solve asks
/// before its first call.
[[nodiscard]] bool lapack_has_room();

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

/// The exponent e of x = f 2^e with 0.5 <= |f| < 1.
int binary_exponent(Real x);

/// The power of 2 nearest to x > 0. Scaling by it changes no digit.
Real nearest_power_of_2(Real x);

/// Solves A X = B as it stands, without scaling: B becomes X, and A its LU factors.
[[nodiscard]] LUSolve solve_unscaled(Matrix& A, Matrix& B);

}  // namespace zel
