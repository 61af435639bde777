#include "solver/lapack.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <iomanip>
#include <limits>
#include <span>
#include <sstream>
#include <type_traits>
#include <vector>

#define lapack_complex_float std::complex<float>
#define lapack_complex_double std::complex<double>
#include <lapack.h>

#include "support/assertion.h"
#include "support/capacity.h"
#include "support/input_frame.h"

namespace zel {

static_assert(std::is_same_v<lapack_int, int>, "EquilibratedLU keeps the pivots as int");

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
  EquilibratedLU lu(std::move(A));
  const int info = lu.info();
  if (info == 0 && B.rows() > 0)
    for (unsigned k = 1; k <= B.cols(); ++k) lu.solve({&B(1, k), B.rows()});
  A = std::move(lu).release();
  return {.info = info};
}

EquilibratedLU::EquilibratedLU(Matrix A)
    : m_lu(std::move(A)), m_rows(m_lu.rows()), m_columns(m_lu.cols()), m_pivots(m_lu.cols()) {
  KESTRUM_ASSERT(m_lu.rows() == m_lu.cols());
  if (m_lu.cols() == 0) return;
  if (const unsigned empty = equilibrate(m_lu, m_rows, m_columns); empty != 0) {
    m_info = static_cast<int>(empty);
    return;
  }
  m_info = factorise(m_lu, m_pivots).info;
}

void EquilibratedLU::solve(std::span<Real> x, bool transposed) const {
  KESTRUM_ASSERT(m_info == 0 && x.size() == m_lu.cols());
  if (x.empty()) return;
  const SimpleVector<Real>& before = transposed ? m_columns : m_rows;
  const SimpleVector<Real>& after = transposed ? m_rows : m_columns;
  for (unsigned i = 1; i <= x.size(); ++i) x[i - 1] *= before[i];
  solve_factorised(m_lu, m_pivots, x.data(), 1, transposed);
  for (unsigned i = 1; i <= x.size(); ++i) x[i - 1] *= after[i];
}

void EquilibratedLU::add_rounding(std::span<const Real> x, std::span<Real> f) const {
  const unsigned n = m_lu.cols();
  KESTRUM_ASSERT(x.size() == n && f.size() == n);
  SimpleVector<Real> upper(n);  // |U| |y|, for y = C^-1 x, which is exact: powers of 2
  upper.fill(0);
  for (unsigned j = 1; j <= n; ++j)
    for (unsigned i = 1; i <= j; ++i) upper[i] += std::abs(m_lu(i, j) * (x[j - 1] / m_columns[j]));
  SimpleVector<Real> product = upper;  // L has a unit diagonal
  for (unsigned j = 1; j <= n; ++j)
    for (unsigned i = j + 1; i <= n; ++i) product[i] += std::abs(m_lu(i, j)) * upper[j];
  // P is the interchanges of rows j and pivots[j] in turn, from the first.
  for (unsigned j = n; j >= 1; --j)
    std::swap(product[j], product[static_cast<unsigned>(m_pivots[j - 1])]);
  for (unsigned i = 1; i <= n; ++i) f[i - 1] += unit_roundoff * product[i] / m_rows[i];
}

Real estimate_one_norm(unsigned n, const std::function<void(std::span<Real>, bool)>& times) {
  if (n == 0) return 0;
  const auto order = static_cast<lapack_int>(n);
  std::vector<Real> v(n);
  std::vector<Real> x(n);
  std::vector<lapack_int> signs(n);
  Real estimate = 0;
  lapack_int kase = 0;
  lapack_int saved[3] = {};
  for (;;) {
    LAPACK_dlacn2(&order, v.data(), x.data(), signs.data(), &estimate, &kase, saved);
    if (kase == 0) return estimate;
    times(x, kase == 2);
  }
}

SimpleVector<Real> column_units(const Matrix& A, const Matrix& B, const SimpleVector<Real>& held) {
  const unsigned n = A.cols();
  KESTRUM_ASSERT(A.rows() == n && B.rows() == n && B.cols() == n && held.size() == n);
  // The unknowns are r_1, ..., r_n and then c_1, ..., c_n; each entry adds its residual
  // c_j + log2 |a_ij| - r_i, squared, and each held unit (c_j - held_j)^2 with a large weight.
  constexpr Real firmly = 1e6;
  Matrix normal(2 * n, 2 * n);
  Matrix right(2 * n, 1);
  for (const Matrix* M : {&A, &B})
    for (unsigned j = 1; j <= n; ++j)
      for (unsigned i = 1; i <= n; ++i)
        if (const Real entry = (*M)(i, j); entry != 0 && std::isfinite(entry)) {
          const Real size = std::log2(std::abs(entry));
          normal(i, i) += 1, normal(n + j, n + j) += 1;
          normal(i, n + j) -= 1, normal(n + j, i) -= 1;
          right(i, 1) += size, right(n + j, 1) -= size;
        }
  for (unsigned j = 1; j <= n; ++j)
    if (std::isfinite(held[j])) normal(n + j, n + j) += firmly, right(n + j, 1) += firmly * held[j];
  // A small ridge picks, among units that fit alike, the ones nearest to 1.
  Real largest = 1;
  for (unsigned i = 1; i <= 2 * n; ++i) largest = std::max(largest, normal(i, i));
  for (unsigned i = 1; i <= 2 * n; ++i) normal(i, i) += 1e-9 * largest;
  const auto size = static_cast<lapack_int>(2 * n);
  const lapack_int one = 1;
  lapack_int info = 0;
  LAPACK_dposv("U", &size, &one, normal.data(), &size, right.data(), &size, &info);
  SimpleVector<Real> units(n);
  for (unsigned j = 1; j <= n; ++j)
    units[j] = info == 0 && std::isfinite(right(n + j, 1)) ? right(n + j, 1) : 0;
  return units;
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
