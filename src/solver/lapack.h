#pragma once

#include <functional>
#include <limits>
#include <span>
#include <vector>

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

/// The LU factors of a square matrix as Lapack_LU_solve finds them, R A C = P L U with R and C the
/// powers of 2 of its equilibration, for solves with A and with its transpose in the model's units.
class EquilibratedLU {
 public:
  /// Factorises A, which the factors take the place of.
  explicit EquilibratedLU(Matrix A);

  /// 0, or the number of a pivot as LUSolve has it where A is singular to working precision.
  int info() const { return m_info; }

  /// x becomes A^-1 x, or A^-T x where `transposed`.
  void solve(std::span<Real> x, bool transposed = false) const;

  /// Adds to `f` a bound on E x, entry by entry, for a rounding E of the factorisation: the
  /// computed solution x of A x = b solves (A + E) x = b. That is R^-1 u |L| |U| |C^-1 x|, with u
  /// the unit roundoff; |L| |U| stands in for the equilibrated matrix, which the factors have
  /// overwritten, and covers the rounding of its entries too.
  void add_rounding(std::span<const Real> x, std::span<Real> f) const;

  /// Gives back the factors.
  Matrix release() && { return std::move(m_lu); }

 private:
  Matrix m_lu;
  SimpleVector<Real> m_rows;
  SimpleVector<Real> m_columns;
  std::vector<int> m_pivots;
  int m_info = 0;
};

/// An estimate of the 1-norm of a matrix T of order n that is known only by its products, by
/// Hager's and Higham's estimator (LAPACK's DLACN2): seldom below a third of the norm, and never
/// above it. `times(x, transposed)` makes x T x, or T^T x where `transposed`.
Real estimate_one_norm(unsigned n, const std::function<void(std::span<Real>, bool)>& times);

/// The largest relative error of one rounding to a double.
constexpr Real unit_roundoff = std::numeric_limits<Real>::epsilon() / 2;

/// A solution whose estimated error is above this much of its largest entry gets a warning.
constexpr Real lost_digits_above = 1e-8;

/// Warns, on a line of its own, if `error`, the estimated error of the solution of `what` (such as
/// "the linear system") in this pass and order over the solution's largest entry, is above
/// `lost_digits_above`, and says how many of the 16 digits of a double that error may take.
void warn_of_lost_digits(Real error, const char* what, int pass, unsigned order);

/// Units of the columns of the pair (A, B), as exponents c_j of 2, with units r_i of its rows, in
/// which its entries are all of a size: c_j + log2 |a_ij| - r_i nearest to 0 for every entry that
/// is not 0, by least squares. Where `held[j]` is finite, c_j is held there. The fit moves with any
/// change of the units of the rows and the columns, and a unit that the entries leave open, such as
/// a factor common to all, is 1.
[[nodiscard]] SimpleVector<Real> column_units(const Matrix& A, const Matrix& B,
                                              const SimpleVector<Real>& held);

/// The exponent e of x = f 2^e with 0.5 <= |f| < 1.
int binary_exponent(Real x);

/// The power of 2 nearest to x > 0. Scaling by it changes no digit.
Real nearest_power_of_2(Real x);

/// Solves A X = B as it stands, without scaling: B becomes X, and A its LU factors.
[[nodiscard]] LUSolve solve_unscaled(Matrix& A, Matrix& B);

}  // namespace zel
