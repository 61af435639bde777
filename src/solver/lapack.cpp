#include "solver/lapack.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#define lapack_complex_float std::complex<float>
#define lapack_complex_double std::complex<double>
#include <lapack.h>

#include "support/assertion.h"
#include "support/input_frame.h"

namespace zel {
namespace {

/// A difference that is this small beside its terms has no correct digit to speak of.
constexpr Real rounding_noise = 32 * std::numeric_limits<Real>::epsilon();

/// The decomposition (A, B) = (Q S Z^T, Q T Z^T). Eigenvalue j is (alphaR + i alphaI) / beta.
struct Schur {
  explicit Schur(unsigned n) : Q(n, n), Z(n, n), alphaR(n), alphaI(n), beta(n) {}

  Matrix Q;
  Matrix Z;
  SimpleVector<Real> alphaR;
  SimpleVector<Real> alphaI;
  SimpleVector<Real> beta;
  lapack_int nstable = 0;
};

lapack_logical select_stable_root(const Real* alphaR, const Real* alphaI, const Real* beta) {
  return std::hypot(*alphaR, *alphaI) < std::abs(*beta) ? 1 : 0;
}

/// Overwrites A and B with S and T, the stable eigenvalues first. Returns DGGES's status.
lapack_int Lapack_gen_schur(Matrix& A, Matrix& B, Schur& schur) {
  const auto n = static_cast<lapack_int>(A.cols());
  std::vector<Real> work(8 * A.cols() + 16);
  std::vector<lapack_logical> bwork(A.cols());
  const auto dgges = [&](lapack_int lwork) {
    lapack_int info = 0;
    LAPACK_dgges("V", "V", "S", select_stable_root, &n, A.data(), &n, B.data(), &n, &schur.nstable,
                 schur.alphaR.data(), schur.alphaI.data(), schur.beta.data(), schur.Q.data(), &n,
                 schur.Z.data(), &n, work.data(), &lwork, bwork.data(), &info);
    return info;
  };
  if (const lapack_int info = dgges(-1); info != 0) return info;
  work.resize(static_cast<std::size_t>(work[0]) + 8);
  return dgges(static_cast<lapack_int>(work.size()));
}

/// DGESV objects only to a pivot of exactly 0, but rounding usually leaves a singular matrix a tiny
/// one. Pivot j is what remains of an entry after subtracting each L(j, k) U(k, j); comparing it
/// with those terms gives a test that no choice of units can upset.
unsigned first_cancelled_pivot(const Matrix& LU) {
  for (unsigned j = 1; j <= LU.cols(); ++j) {
    Real subtracted = 0;
    for (unsigned k = 1; k < j; ++k)
      if (LU(k, j) != 0) subtracted += std::abs(LU(j, k) * LU(k, j));
    if (std::abs(LU(j, j)) <= rounding_noise * subtracted) return j;
  }
  return 0;
}

int binary_exponent(Real x) {
  int exponent = 0;
  std::frexp(x, &exponent);
  return exponent;
}

/// Multiplies the rows and then the columns of the pair (A, B) by powers of 2 that bring the
/// largest entry of each near 1, unless all are near enough already. Neither the eigenvalues nor
/// any digit change. Returns the exponents e of the columns: variable j of the new pair is 2^e_j
/// times that of the old.
///
/// The decomposition is accurate beside the largest entries. Without this the digits of a variable
/// or an equation in small units would be lost, and a pivot of Z could not be judged beside 1.
SimpleVector<int> balance(Matrix& A, Matrix& B) {
  const unsigned n = A.cols();
  SimpleVector<int> rows(n);
  SimpleVector<int> columns(n);
  for (unsigned i = 1; i <= n; ++i) {
    Real largest = 0;
    for (unsigned j = 1; j <= n; ++j)
      largest = std::max({largest, std::abs(A(i, j)), std::abs(B(i, j))});
    rows[i] = binary_exponent(largest);
  }
  for (unsigned j = 1; j <= n; ++j) {
    Real largest = 0;
    for (unsigned i = 1; i <= n; ++i)
      largest = std::max({largest, std::ldexp(std::abs(A(i, j)), -rows[i]),
                          std::ldexp(std::abs(B(i, j)), -rows[i])});
    columns[j] = binary_exponent(largest);
  }
  // Factors up to 2^16 cost the decomposition a few digits at most: a pair in sensible units keeps
  // the decomposition that it had.
  const auto near = [](int exponent) { return std::abs(exponent) <= 16; };
  if (std::ranges::all_of(rows, near) && std::ranges::all_of(columns, near)) {
    columns.fill(0);
    return columns;
  }
  for (unsigned j = 1; j <= n; ++j)
    for (unsigned i = 1; i <= n; ++i) {
      A(i, j) = std::ldexp(A(i, j), -rows[i] - columns[j]);
      B(i, j) = std::ldexp(B(i, j), -rows[i] - columns[j]);
    }
  return columns;
}

/// A point that is 1/16 or more from every eigenvalue: the first such of n + 1 points 1/8 apart.
/// No eigenvalue is that near to two of them, so one of them is that far from all.
Real point_off_the_spectrum(const Schur& schur) {
  const unsigned n = schur.beta.size();
  const auto clear_of_all = [&](Real z) {
    for (unsigned j = 1; j <= n; ++j)  // |z - alpha/beta| < 1/16, where beta may be 0
      if (std::hypot(z * schur.beta[j] - schur.alphaR[j], schur.alphaI[j]) <
          std::abs(schur.beta[j]) / 16)
        return false;
    return true;
  };
  Real z = -0.7390851332151607;
  for (unsigned k = 0; k < n && !clear_of_all(z); ++k) z += 0.125;
  return z;
}

/// Whether A - z B is singular for every z, as when one equation repeats another. Otherwise it is
/// singular only at the eigenvalues, so it is tested at a point clear of them all. The eigenvalues
/// of a singular pair mean nothing, and do not show that it is one.
bool is_singular_pencil(Matrix A, const Matrix& B, const Schur& schur) {
  const Real z = point_off_the_spectrum(schur);
  std::ranges::transform(A, B, A.begin(), [z](Real a, Real b) { return a - z * b; });
  Matrix unused(A.rows(), 1);
  return Lapack_LU_solve(A, unused) != 0;
}

/// P = Z21 Z11^-1, where Z is split after as many rows and columns as there are states.
int solve_for_policy(const Matrix& Z, Matrix& P) {
  // Z is orthogonal, so Z21 Z11^-1 = -(Z22^T)^-1 Z12^T, which takes one solve and no inverse.
  const unsigned m = P.rows();
  const unsigned n = P.cols();
  Matrix E(m, m);
  for (unsigned i = 1; i <= m; ++i) {
    for (unsigned j = 1; j <= n; ++j) P(i, j) = -Z(j, n + i);
    for (unsigned j = 1; j <= m; ++j) E(i, j) = Z(n + j, n + i);
  }
  if (const int info = Lapack_LU_solve(E, P); info != 0) return info;
  // The entries of an orthogonal matrix are accurate beside 1, not beside each other.
  for (unsigned j = 1; j <= m; ++j)
    if (std::abs(E(j, j)) <= rounding_noise) return static_cast<int>(j);
  return 0;
}

}  // namespace

int Lapack_LU_solve(Matrix& A, Matrix& B) {
  KESTRUM_ASSERT(A.rows() == A.cols() && B.rows() == A.rows());
  const auto n = static_cast<lapack_int>(A.cols());
  const auto nrhs = static_cast<lapack_int>(B.cols());
  std::vector<lapack_int> pivots(A.cols());
  lapack_int info = 0;
  LAPACK_dgesv(&n, &nrhs, A.data(), &n, pivots.data(), B.data(), &n, &info);
  return info != 0 ? static_cast<int>(info) : static_cast<int>(first_cancelled_pivot(A));
}

std::string Lapack_schur_solve(Matrix& A, Matrix& B, Matrix& P) {
  const unsigned nTotal = P.rows() + P.cols();
  KESTRUM_ASSERT(A.rows() == nTotal && A.cols() == nTotal);
  KESTRUM_ASSERT(B.rows() == nTotal && B.cols() == nTotal);
  const SimpleVector<int> units = balance(A, B);
  const Matrix pencil_A = A;  // the decomposition overwrites the pair
  const Matrix pencil_B = B;

  say("Begin Schur decomposition...");
  Schur schur(nTotal);
  const lapack_int info = Lapack_gen_schur(A, B, schur);
  if (info == static_cast<lapack_int>(nTotal) + 2)
    say("Warning: rounding moved an eigenvalue across the unit circle. DGGES info = ", info);
  else if (info != 0)
    return "the Schur decomposition broke down. DGGES info = " + std::to_string(info);
  say(" Vector alphaR = [ ", schur.alphaR, " ]");
  say(" Vector alphaI = [ ", schur.alphaI, " ]");
  say(" Vector   beta = [ ", schur.beta, " ]");
  say(" # <1 eigenvalus = ", schur.nstable);
  say("... End Schur decomposition");

  if (is_singular_pencil(pencil_A, pencil_B, schur))
    return "the linearised equations are singular.";
  if (const int pivot = solve_for_policy(schur.Z, P); pivot != 0)
    return "the system for the policy is singular. Lapack_LU_solve failed.  errno = " +
           std::to_string(pivot);
  // y = P x in the balanced variables, 2^e y = P 2^e x, gives the policy in the model's own.
  for (unsigned j = 1; j <= P.cols(); ++j)
    for (unsigned i = 1; i <= P.rows(); ++i)
      P(i, j) = std::ldexp(P(i, j), units[j] - units[P.cols() + i]);
  return "";
}

}  // namespace zel
