#include "solver/lapack.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <iomanip>
#include <limits>
#include <sstream>
#include <vector>

#define lapack_complex_float std::complex<float>
#define lapack_complex_double std::complex<double>
#include <lapack.h>

#include "support/assertion.h"
#include "support/capacity.h"
#include "support/input_frame.h"

namespace zel {
namespace {

/// The bytes of the work buffer that OpenBLAS maps for itself, as it is built for x86-64, and a
/// page.
constexpr long long lapack_buffer = (128LL << 20) + 4096;

/// Multiplies the rows and the columns of A by powers of 2 that bring the sum of the magnitudes in
/// each near 1, and returns the factors. Returns 0, or the number of a row or column that is all 0.
///
/// The sums are balanced by the Sinkhorn-Knopp iteration, from factors that bring the largest entry
/// of each row and column near 1. The matrix that it tends to is the same whatever the units of the
/// unknowns and the equations. The largest entries alone can leave a system that looks singular:
/// one whose rows have their largest entries in a few columns, beside small entries that matter.
unsigned equilibrate(Matrix& A, SimpleVector<Real>& rows, SimpleVector<Real>& columns) {
  constexpr unsigned most_sweeps = 1000;
  constexpr Real near_1 = 0.125;
  const unsigned n = A.cols();
  rows.fill(0);
  for (unsigned j = 1; j <= n; ++j)
    for (unsigned i = 1; i <= n; ++i) rows[i] = std::max(rows[i], std::abs(A(i, j)));
  for (unsigned i = 1; i <= n; ++i) {
    if (rows[i] == 0) return i;
    rows[i] = 1 / rows[i];
  }
  for (unsigned j = 1; j <= n; ++j) {
    Real largest = 0;
    for (unsigned i = 1; i <= n; ++i) largest = std::max(largest, std::abs(A(i, j)) * rows[i]);
    if (largest == 0) return j;
    columns[j] = 1 / largest;
  }

  // Each sweep makes every row sum 1, and then every column sum, until those are near 1 already.
  SimpleVector<Real> sums(n);
  for (unsigned sweep = 0; sweep < most_sweeps; ++sweep) {
    sums.fill(0);
    for (unsigned j = 1; j <= n; ++j)
      for (unsigned i = 1; i <= n; ++i) sums[i] += std::abs(A(i, j)) * columns[j];
    for (unsigned i = 1; i <= n; ++i) rows[i] = 1 / sums[i];
    bool balanced = true;
    for (unsigned j = 1; j <= n; ++j) {
      Real sum = 0;
      for (unsigned i = 1; i <= n; ++i) sum += std::abs(A(i, j)) * rows[i];
      balanced = balanced && std::abs(sum * columns[j] - 1) <= near_1;
      columns[j] = 1 / sum;
    }
    if (balanced) break;
  }

  for (unsigned i = 1; i <= n; ++i) rows[i] = nearest_power_of_2(rows[i]);
  for (unsigned j = 1; j <= n; ++j) {
    columns[j] = nearest_power_of_2(columns[j]);
    for (unsigned i = 1; i <= n; ++i) A(i, j) = A(i, j) * rows[i] * columns[j];
  }
  return 0;
}

/// Factorises A = P L U in place, and estimates its condition from its 1-norm taken before.
LUSolve factorise(Matrix& A, std::vector<lapack_int>& pivots) {
  const auto n = static_cast<lapack_int>(A.cols());
  std::vector<Real> work(4 * A.cols());
  std::vector<lapack_int> iwork(A.cols());
  const Real norm = LAPACK_dlange("1", &n, &n, A.data(), &n, work.data());
  lapack_int info = 0;
  LAPACK_dgetrf(&n, &n, A.data(), &n, pivots.data(), &info);
  KESTRUM_ASSERT(info >= 0);
  if (info > 0) return {.info = static_cast<int>(info)};

  LUSolve result;
  Real rcond = 0;
  LAPACK_dgecon("1", &n, A.data(), &n, &norm, &rcond, work.data(), iwork.data(), &info);
  KESTRUM_ASSERT(info >= 0);
  if (info > 0 || !(rcond >= singular_rcond(A.cols()))) {
    unsigned smallest = 1;
    for (unsigned j = 2; j <= A.cols(); ++j)
      if (std::abs(A(j, j)) < std::abs(A(smallest, smallest))) smallest = j;
    result.info = static_cast<int>(smallest);
  }
  return result;
}

/// Solves LU X = B, or (LU)^T X = B where `transposed`, for the factors of `factorise`.
void solve_factorised(const Matrix& LU, const std::vector<lapack_int>& pivots, Real* B,
                      unsigned nrhs, bool transposed = false) {
  const auto n = static_cast<lapack_int>(LU.cols());
  const auto columns = static_cast<lapack_int>(nrhs);
  lapack_int info = 0;
  LAPACK_dgetrs(transposed ? "T" : "N", &n, &columns, LU.data(), &n, pivots.data(), B, &n, &info);
  KESTRUM_ASSERT(info == 0);
}

/// Solves A X = B as it stands: B becomes X, and A its LU factors, with the row interchanges in
/// `pivots`.
LUSolve solve_unscaled(Matrix& A, Matrix& B, std::vector<lapack_int>& pivots) {
  const LUSolve result = factorise(A, pivots);
  if (!result.singular()) solve_factorised(A, pivots, B.data(), B.cols());
  return result;
}

/// Solves A X = B equilibrated, R A C Y = R B with X = C Y, where R and C are the factors of
/// `equilibrate`: B becomes X, and A the LU factors of R A C.
LUSolve solve_equilibrated(Matrix& A, Matrix& B, SimpleVector<Real>& rows,
                           SimpleVector<Real>& columns, std::vector<lapack_int>& pivots) {
  if (const unsigned empty = equilibrate(A, rows, columns); empty != 0)
    return {.info = static_cast<int>(empty)};
  for (unsigned k = 1; k <= B.cols(); ++k)
    for (unsigned i = 1; i <= B.rows(); ++i) B(i, k) *= rows[i];
  const LUSolve result = solve_unscaled(A, B, pivots);
  for (unsigned k = 1; k <= B.cols(); ++k)
    for (unsigned i = 1; i <= B.rows(); ++i) B(i, k) *= columns[i];
  return result;
}

/// |P| |L| |U| |y| for the factors P L U of `factorise`, which bounds |P L U| |y| entry by entry.
SimpleVector<Real> product_of_magnitudes(const Matrix& LU, const std::vector<lapack_int>& pivots,
                                         const SimpleVector<Real>& y) {
  const unsigned n = LU.cols();
  SimpleVector<Real> upper(n);  // |U| |y|
  upper.fill(0);
  for (unsigned j = 1; j <= n; ++j)
    for (unsigned i = 1; i <= j; ++i) upper[i] += std::abs(LU(i, j)) * std::abs(y[j]);
  SimpleVector<Real> product = upper;  // L has a unit diagonal
  for (unsigned j = 1; j <= n; ++j)
    for (unsigned i = j + 1; i <= n; ++i) product[i] += std::abs(LU(i, j)) * upper[j];
  // P is the interchanges of rows j and pivots[j] in turn, from the first.
  for (unsigned j = n; j >= 1; --j)
    std::swap(product[j], product[static_cast<unsigned>(pivots[j - 1])]);
  return product;
}

/// || |M^-1| f ||_inf for the LU factors of M and f >= 0, by Hager's and Higham's estimator, which
/// is seldom below a third of it and never above it. It is the 1-norm of diag(f) M^-T, which the
/// estimator reaches through products with it and with its transpose M^-1 diag(f).
Real norm_of_inverse_times(const Matrix& LU, const std::vector<lapack_int>& pivots,
                           const SimpleVector<Real>& f) {
  const auto n = static_cast<lapack_int>(LU.cols());
  std::vector<Real> v(LU.cols());
  std::vector<Real> x(LU.cols());
  std::vector<lapack_int> signs(LU.cols());
  Real estimate = 0;
  lapack_int kase = 0;
  lapack_int saved[3] = {};
  for (;;) {
    LAPACK_dlacn2(&n, v.data(), x.data(), signs.data(), &estimate, &kase, saved);
    if (kase == 0) return estimate;
    if (kase == 1) solve_factorised(LU, pivots, x.data(), 1, true);
    for (unsigned i = 1; i <= LU.cols(); ++i) x[i - 1] *= f[i];
    if (kase == 2) solve_factorised(LU, pivots, x.data(), 1);
  }
}

}  // namespace

bool lapack_has_room() {
  // OpenBLAS maps its buffer the first time that a routine needs it and keeps it for the run, but
  // where the address space has no room for it, it tries again for ever. So the first LU step maps
  // it here, where the room is known to be there. Without a limit, mapping it fails only where
  // the machine itself has no memory left.
  static bool mapped = !address_space_limited();
  if (mapped) return true;
  if (const auto left = static_cast<long long>(memory_left()); left < lapack_buffer)
    return fail("LAPACK needs ", lapack_buffer, " bytes of address space for its work, but only ",
                left, " are left.");
  Real one = 1;
  const lapack_int n = 1;
  lapack_int pivot = 0;
  lapack_int info = 0;
  LAPACK_dgetrf(&n, &n, &one, &n, &pivot, &info);
  return mapped = true;
}

int binary_exponent(Real x) {
  int exponent = 0;
  std::frexp(x, &exponent);
  return exponent;
}

Real nearest_power_of_2(Real x) { return std::ldexp(1.0, binary_exponent(x / std::sqrt(2.0))); }

Real singular_rcond(unsigned n) { return 8 * n * std::numeric_limits<Real>::epsilon(); }

LUSolve solve_unscaled(Matrix& A, Matrix& B) {
  std::vector<lapack_int> pivots(A.cols());
  return solve_unscaled(A, B, pivots);
}

LUSolve Lapack_LU_solve(Matrix& A, Matrix& B) {
  KESTRUM_ASSERT(A.rows() == A.cols() && B.rows() == A.rows());
  if (A.cols() == 0) return {};
  SimpleVector<Real> rows(A.rows());
  SimpleVector<Real> columns(A.cols());
  std::vector<lapack_int> pivots(A.cols());
  return solve_equilibrated(A, B, rows, columns, pivots);
}

LUSolve Lapack_LU_solve(Matrix& A, Matrix& b, SimpleVector<Real>& errors) {
  KESTRUM_ASSERT(A.rows() == A.cols() && b.rows() == A.rows() && b.cols() == 1);
  KESTRUM_ASSERT(errors.size() == A.rows());
  if (A.cols() == 0) return {};
  const unsigned n = A.cols();
  SimpleVector<Real> rows(n);
  SimpleVector<Real> columns(n);
  std::vector<lapack_int> pivots(n);
  const LUSolve result = solve_equilibrated(A, b, rows, columns, pivots);
  if (result.singular()) return result;

  // The computed y of the equilibrated system M y = R b, M = R A C, solves (M + E) y = R (b + e)
  // exactly for a rounding E of the factorisation, |E| <~ u |L| |U| with u the unit roundoff, which
  // also covers the rounding of the entries of A, and an error e of b within `errors`. To first
  // order y is then off by M^-1 (R e - E y), so |dy| <= |M^-1| f for f = R |e| + u |L| |U| |y|
  // (where the strict bound has a multiple of u that grows with n and is seldom reached). |L| |U|
  // stands in for M, which the factorisation has overwritten, so that no copy of A is needed.
  // Each entry of x = C y is then off by at most c_j ||dy||_inf, in the model's own units; the
  // bound is close since the equilibration makes the entries of y of one size.
  SimpleVector<Real> y(n);
  for (unsigned j = 1; j <= n; ++j) y[j] = b(j, 1) / columns[j];  // exact: powers of 2
  SimpleVector<Real> f = product_of_magnitudes(A, pivots, y);
  for (unsigned i = 1; i <= n; ++i) f[i] = unit_roundoff * f[i] + rows[i] * errors[i];
  const Real error_of_y = norm_of_inverse_times(A, pivots, f);
  for (unsigned j = 1; j <= n; ++j) errors[j] = columns[j] * error_of_y;
  return result;
}

void warn_of_lost_digits(Real error, const char* what, int pass, unsigned order) {
  if (error <= lost_digits_above) return;  // and a NaN, where an estimate failed, warns
  constexpr Real epsilon = 2.2e-16;
  const long digits =
      std::isfinite(error) ? std::clamp(std::lround(std::log10(error / epsilon)), 0L, 16L) : 16;
  std::ostringstream size;
  size << std::setprecision(2) << error;
  say("Warning: ", what, " of pass ", pass, " at order ", order, " may have lost ", digits,
      " of its 16 digits: its estimated error is about ", size.str(), " of its scale.");
}

}  // namespace zel
