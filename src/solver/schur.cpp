#include "solver/schur.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#define lapack_complex_float std::complex<float>
#define lapack_complex_double std::complex<double>
#include <cblas.h>
#include <lapack.h>

#include "support/assertion.h"
#include "support/input_frame.h"

namespace zel {
namespace {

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

/// The exponents of 2 by which the rows and the columns of a pair are multiplied. Variable j of the
/// new pair is 2^-e_j times that of the old, for e_j in `columns`.
struct PairScaling {
  SimpleVector<int> rows;
  SimpleVector<int> columns;

  /// M, of the shape of the pair, scaled as the pair is.
  Matrix applied_to(Matrix M) const {
    for (unsigned j = 1; j <= M.cols(); ++j)
      for (unsigned i = 1; i <= M.rows(); ++i) M(i, j) = std::ldexp(M(i, j), rows[i] + columns[j]);
    return M;
  }
};

/// Multiplies row i and column j of the pair (A, B) by the powers of 2 nearest to `rows[i]` and
/// `columns[j]`, which changes no digit, and returns their exponents.
PairScaling scale_pair(Matrix& A, Matrix& B, const SimpleVector<Real>& rows,
                       const SimpleVector<Real>& columns) {
  const auto exponent = [](Real factor) { return binary_exponent(nearest_power_of_2(factor)) - 1; };
  PairScaling scaling{SimpleVector<int>(A.rows()), SimpleVector<int>(A.cols())};
  for (unsigned i = 1; i <= A.rows(); ++i) scaling.rows[i] = exponent(rows[i]);
  for (unsigned j = 1; j <= A.cols(); ++j) scaling.columns[j] = exponent(columns[j]);
  A = scaling.applied_to(std::move(A));
  B = scaling.applied_to(std::move(B));
  return scaling;
}

/// Multiplies the rows and the columns of the pair (A, B) by the powers of 2 nearest to DGGBAL's
/// balancing factors, which make the sizes of all entries as near to each other as such factors
/// can. Neither the eigenvalues nor any digit change. Returns the exponents of the factors.
///
/// The decomposition is accurate beside the largest entries. Without this the digits of a variable
/// or an equation in small units would be lost, and a pivot of Z could not be judged beside 1.
/// Balanced, a pair has the same decomposition whatever its units, to the rounding of its factors.
PairScaling balance(Matrix& A, Matrix& B) {
  const auto n = static_cast<lapack_int>(A.cols());
  SimpleVector<Real> rows(A.cols());
  SimpleVector<Real> columns(A.cols());
  std::vector<Real> work(6 * A.cols());
  lapack_int first = 0;
  lapack_int last = 0;
  lapack_int info = 0;
  // DGGBAL scales by powers of 10, which would round every entry; its copies only give the sizes.
  Matrix a = A;
  Matrix b = B;
  LAPACK_dggbal("S", &n, a.data(), &n, b.data(), &n, &first, &last, rows.data(), columns.data(),
                work.data(), &info);
  KESTRUM_ASSERT(info == 0);

  return scale_pair(A, B, rows, columns);
}

/// Multiplies the rows and then the columns of the pair (A, B) by the powers of 2 nearest to the
/// factors that bring the largest entry of each to about 1, and returns their exponents as
/// `balance` does. This evens out only the units of the variables and the equations.
PairScaling scale_to_largest(Matrix& A, Matrix& B) {
  const unsigned n = A.cols();
  const auto largest = [&](unsigned i, unsigned j, Real factor) {
    return factor * std::max(std::abs(A(i, j)), std::abs(B(i, j)));
  };
  SimpleVector<Real> rows(n);
  SimpleVector<Real> columns(n);
  for (unsigned i = 1; i <= n; ++i) {
    for (unsigned j = 1; j <= n; ++j) rows[i] = std::max(rows[i], largest(i, j, 1));
    rows[i] = rows[i] > 0 ? 1 / rows[i] : 1;
  }
  for (unsigned j = 1; j <= n; ++j) {
    for (unsigned i = 1; i <= n; ++i) columns[j] = std::max(columns[j], largest(i, j, rows[i]));
    columns[j] = columns[j] > 0 ? 1 / columns[j] : 1;
  }
  return scale_pair(A, B, rows, columns);
}

/// The first `count` of n + `count` points 1/8 apart that are 1/16 or more from every eigenvalue.
/// No eigenvalue is that near to two of them, so there are enough.
std::vector<Real> points_off_the_spectrum(const Schur& schur, unsigned count) {
  const unsigned n = schur.beta.size();
  const auto clear_of_all = [&](Real z) {
    for (unsigned j = 1; j <= n; ++j)  // |z - alpha/beta| < 1/16, where beta may be 0
      if (std::hypot(z * schur.beta[j] - schur.alphaR[j], schur.alphaI[j]) <
          std::abs(schur.beta[j]) / 16)
        return false;
    return true;
  };
  std::vector<Real> points;
  for (Real z = -0.7390851332151607; points.size() < count; z += 0.125)
    if (clear_of_all(z)) points.push_back(z);
  return points;
}

/// Whether A - z B is singular for every z, as when one equation repeats another. Otherwise it is
/// singular only at the eigenvalues, so it is tested at points clear of them all; where it is
/// regular, it is so at all but a few of them. The eigenvalues of a singular pair mean nothing, and
/// do not show that it is one.
bool is_singular_pencil(const Matrix& A, const Matrix& B, const Schur& schur) {
  for (const Real z : points_off_the_spectrum(schur, 3)) {
    Matrix pencil(A.rows(), A.cols());
    std::ranges::transform(A, B, pencil.begin(), [z](Real a, Real b) { return a - z * b; });
    Matrix none(A.rows(), 1);
    if (!Lapack_LU_solve(pencil, none).singular()) return false;
  }
  return true;
}

/// P = Z21 Z11^-1, where Z is split after as many rows and columns as there are states.
LUSolve solve_for_policy(const Matrix& Z, Matrix& P) {
  // Z is orthogonal, so Z21 Z11^-1 = -(Z22^T)^-1 Z12^T, which takes one solve and no inverse.
  const unsigned m = P.rows();
  const unsigned n = P.cols();
  Matrix E(m, m);
  for (unsigned i = 1; i <= m; ++i) {
    for (unsigned j = 1; j <= n; ++j) P(i, j) = -Z(j, n + i);
    for (unsigned j = 1; j <= m; ++j) E(i, j) = Z(n + j, n + i);
  }
  // The entries of an orthogonal matrix are accurate beside 1, not beside each other: scaled, the
  // rounding error of a small row would pass for a number.
  return solve_unscaled(E, P);
}

/// The rows n + 1, ... of Q^T M times the columns 1 to n of Z: the block of the decomposition
/// (Q^T A Z, Q^T B Z) that is 0 where it is exact, and so what the decomposition left over. Its
/// sums are taken in a wider type, since they cancel to that rounding.
Matrix lower_left_block(const Matrix& M, const Schur& schur, unsigned n) {
  using Wide = long double;
  const unsigned size = M.cols();
  SimpleMatrix<Wide> MZ(size, n);
  for (unsigned l = 1; l <= size; ++l)
    for (unsigned k = 1; k <= size; ++k)
      for (unsigned j = 1; j <= n; ++j) MZ(k, j) += static_cast<Wide>(M(k, l)) * schur.Z(l, j);
  Matrix block(size - n, n);
  for (unsigned j = 1; j <= n; ++j)
    for (unsigned i = 1; i <= size - n; ++i) {
      Wide sum = 0;
      for (unsigned k = 1; k <= size; ++k) sum += schur.Q(k, n + i) * MZ(k, j);
      block(i, j) = static_cast<Real>(sum);
    }
  return block;
}

/// Solves the generalised Sylvester equations of the two diagonal blocks of (S, T), split after n,
/// S22 X - Y S11 = C and T22 X - Y T11 = F, or where `transposed` their adjoint
/// S22^T X + T22^T Y = C and -X S11^T - Y T11^T = F: C and F become X and Y. False where the
/// blocks share an eigenvalue.
bool solve_sylvester(const Matrix& S, const Matrix& T, unsigned n, Matrix& C, Matrix& F,
                     bool transposed) {
  const auto rows = static_cast<lapack_int>(C.rows());
  const auto cols = static_cast<lapack_int>(n);
  const auto size = static_cast<lapack_int>(S.cols());
  const lapack_int ijob = 0;
  const lapack_int lwork = 1;
  Real dif = 0;
  Real scale = 1;
  Real work = 0;
  std::vector<lapack_int> iwork(S.cols() + 6);
  lapack_int info = 0;
  LAPACK_dtgsyl(transposed ? "T" : "N", &ijob, &rows, &cols, &S(n + 1, n + 1), &size, &S(1, 1),
                &size, C.data(), &rows, &T(n + 1, n + 1), &size, &T(1, 1), &size, F.data(), &rows,
                &dif, &scale, &work, &lwork, iwork.data(), &info);
  KESTRUM_ASSERT(info >= 0);
  if (info > 0 || !(scale > 0)) return false;
  if (scale != 1) {
    std::ranges::transform(C, C.begin(), [scale](Real x) { return x / scale; });
    std::ranges::transform(F, F.begin(), [scale](Real x) { return x / scale; });
  }
  return true;
}

/// How the policy P = Z21 Z11^-1 of the decomposition (S, T) = (Q^T A Z, Q^T B Z) moves with the
/// pair (A, B), to first order.
///
/// The pair's leading deflating subspace is the span of Z1 + Z2 X, where X and a Y solve
/// S22 X - Y S11 = -Q2^T A Z1 and T22 X - Y T11 = -Q2^T B Z1 for what is left in those blocks,
/// and so its policy is (Z21 + Z22 X) (Z11 + Z12 X)^-1 = P + (Z22 - P Z12) X Z11^-1.
/// The most unknowns of the adjoint equations of all entries of a policy together that are solved
/// as one system rather than entry by entry.
constexpr unsigned most_kronecker_unknowns = 512;

class PolicyMotion {
 public:
  PolicyMotion(const Matrix& S, const Matrix& T, const Schur& schur, const Matrix& P)
      : m_S(S), m_T(T), m_schur(schur), m_n(P.cols()), m_m(P.rows()), m_G(m_m, m_m), m_H(m_n, m_n) {
    for (unsigned k = 1; k <= m_m; ++k)
      for (unsigned i = 1; i <= m_m; ++i) {
        m_G(i, k) = schur.Z(m_n + i, m_n + k);
        for (unsigned l = 1; l <= m_n; ++l) m_G(i, k) -= P(i, l) * schur.Z(l, m_n + k);
      }
    // H = Z11^-T, so that row j of Z11^-1 is column j of H.
    Matrix Z11T(m_n, m_n);
    for (unsigned j = 1; j <= m_n; ++j) {
      m_H(j, j) = 1;
      for (unsigned i = 1; i <= m_n; ++i) Z11T(i, j) = schur.Z(j, i);
    }
    m_regular = !solve_unscaled(Z11T, m_H).singular();
  }

  bool regular() const { return m_regular; }

  /// Solves the adjoint equations of `worst_motion` for every entry of P at once, where their
  /// Kronecker form is small enough that one factorisation of it takes fewer operations than a
  /// solve of each.
  void solve_adjoints() {
    const unsigned mn = m_m * m_n;
    if (2 * mn > most_kronecker_unknowns) return;
    // Unknowns vec X then vec Y, and rows S22^T X + T22^T Y then -X S11^T - Y T11^T, by column.
    const auto at = [this](unsigned k, unsigned l) { return (l - 1) * m_m + k; };
    Matrix K(2 * mn, 2 * mn);
    for (unsigned l = 1; l <= m_n; ++l)
      for (unsigned k = 1; k <= m_m; ++k) {
        for (unsigned p = 1; p <= m_m; ++p) {
          K(at(k, l), at(p, l)) = m_S(m_n + p, m_n + k);
          K(at(k, l), mn + at(p, l)) = m_T(m_n + p, m_n + k);
        }
        for (unsigned q = 1; q <= m_n; ++q) {
          K(mn + at(k, l), at(k, q)) = -m_S(l, q);
          K(mn + at(k, l), mn + at(k, q)) = -m_T(l, q);
        }
      }
    // Column (i, j): C = g h^T, with g row i of G and h column j of H, and F = 0.
    m_adjoints = Matrix(2 * mn, mn);
    for (unsigned j = 1; j <= m_n; ++j)
      for (unsigned i = 1; i <= m_m; ++i)
        for (unsigned l = 1; l <= m_n; ++l)
          for (unsigned k = 1; k <= m_m; ++k)
            m_adjoints(at(k, l), at(i, j)) = m_G(i, k) * m_H(l, j);
    // S and T are balanced already, and so are the rows of K. Where K looks singular to working
    // precision, each entry's own solve says whether the blocks share an eigenvalue.
    if (solve_unscaled(K, m_adjoints).singular()) m_adjoints = Matrix();
  }

  /// The motion of P where the blocks Q2^T A Z1 and Q2^T B Z1 are `left_A` and `left_B`; empty
  /// where the blocks of the decomposition share an eigenvalue.
  Matrix motion(Matrix left_A, Matrix left_B) const {
    std::ranges::transform(left_A, left_A.begin(), std::negate());
    std::ranges::transform(left_B, left_B.begin(), std::negate());
    if (!solve_sylvester(m_S, m_T, m_n, left_A, left_B, false)) return {};
    Matrix motion(m_m, m_n);  // G X H^T
    for (unsigned j = 1; j <= m_n; ++j)
      for (unsigned l = 1; l <= m_n; ++l)
        for (unsigned k = 1; k <= m_m; ++k) {
          const Real xh = left_A(k, l) * m_H(j, l);
          for (unsigned i = 1; i <= m_m; ++i) motion(i, j) += m_G(i, k) * xh;
        }
    return motion;
  }

  /// The largest motion of entry (i, j) of P where each entry of A and B moves by at most eps of
  /// its size in `sizes_A` and `sizes_B`, up or down: the sum of the magnitudes of the adjoint of
  /// that entry, weighed by those sizes. Negative where the blocks share an eigenvalue.
  Real worst_motion(const Matrix& sizes_A, const Matrix& sizes_B, unsigned i, unsigned j) const {
    constexpr Real eps = std::numeric_limits<Real>::epsilon();
    // Entry (i, j) of G X H^T is <g h^T, X>, with g row i of G and h column j of H.
    Matrix C(m_m, m_n);
    Matrix F(m_m, m_n);
    if (m_adjoints.rows() != 0) {
      const unsigned mn = m_m * m_n;
      const unsigned column = (j - 1) * m_m + i;
      for (unsigned at = 1; at <= mn; ++at) {
        C.data()[at - 1] = m_adjoints(at, column);
        F.data()[at - 1] = m_adjoints(mn + at, column);
      }
    } else {
      for (unsigned l = 1; l <= m_n; ++l)
        for (unsigned k = 1; k <= m_m; ++k) C(k, l) = m_G(i, k) * m_H(l, j);
      if (!solve_sylvester(m_S, m_T, m_n, C, F, true)) return -1;
    }
    // Then <C, -Q2^T dA Z1> + <F, -Q2^T dB Z1> = -<Q2 C Z1^T, dA> - <Q2 F Z1^T, dB>.
    const unsigned size = sizes_A.cols();
    Real worst = 0;
    for (const auto& [M, adjoint] : {std::pair{&sizes_A, &C}, std::pair{&sizes_B, &F}}) {
      // Q2 C Z1^T, with Q2 the columns n + 1, ... of Q and Z1 the first n of Z.
      const auto rows = static_cast<int>(size);
      const auto n = static_cast<int>(m_n);
      const auto m = static_cast<int>(m_m);
      Matrix Q2C(size, m_n);
      cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, rows, n, m, 1, &m_schur.Q(1, m_n + 1),
                  rows, adjoint->data(), m, 0, Q2C.data(), rows);
      Matrix W(size, size);
      cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, rows, rows, n, 1, Q2C.data(), rows,
                  m_schur.Z.data(), rows, 0, W.data(), rows);
      for (unsigned c = 1; c <= size; ++c)
        for (unsigned r = 1; r <= size; ++r) worst += std::abs(W(r, c) * (*M)(r, c));
    }
    return eps * worst;
  }

 private:
  const Matrix& m_S;
  const Matrix& m_T;
  const Schur& m_schur;
  unsigned m_n;
  unsigned m_m;
  Matrix m_G;  ///< Z22 - P Z12
  Matrix m_H;  ///< Z11^-T
  /// Where `solve_adjoints` has found them, column (j - 1) m + i holds vec X and vec Y of entry
  /// (i, j) of P.
  Matrix m_adjoints;
  bool m_regular = false;
};

/// One solution of the first order: the decomposition of the pair in the units that it is given
/// in, and the policy of its leading vectors in the model's own units.
struct FirstOrder {
  FirstOrder(unsigned n, const Matrix& shape)
      : schur(n), P(shape.rows(), shape.cols()), errors(shape.rows(), shape.cols()) {
    std::ranges::fill(errors, std::numeric_limits<Real>::infinity());
  }

  Schur schur;
  lapack_int info = 0;  ///< DGGES's status
  LUSolve policy;       ///< the solve of Z22
  Matrix P;
  /// The estimated error of each entry of P, in the model's units.
  Matrix errors;
  /// Those relative to the scale of P.
  Real error = std::numeric_limits<Real>::infinity();

  /// Whether DGGES failed, other than by finding the count of stable eigenvalues changed when it
  /// reordered them.
  bool broke_down() const {
    return info != 0 && info != static_cast<lapack_int>(P.rows() + P.cols()) + 2;
  }
};

/// The decomposition of the pair (A, B), which is the model's scaled by `scaling`, and the policy
/// and its estimated error from it. `terms_A` and `terms_B` give, in the model's units, the size of
/// the terms that each entry of the pair was summed from, a share of which its rounding is.
///
/// Besides the error of the decomposition, the solve of Z22 and the rounding of Z cost entry (i, j)
/// of P about eps (1 + |row i of P|^2)^1/2 (1 + |column j of P|^2)^1/2: those are the norms of
/// row i of Z22^-T and of column j of Z11^-1, since the rows of [-P I] and the columns of [I; P]
/// are theirs times orthonormal ones. Entry (i, j) of the policy in the model's units is
/// 2^(e_i - e_j) times that in these, and so is its error.
void decompose(const Matrix& A, const Matrix& B, const PairScaling& scaling, const Matrix& terms_A,
               const Matrix& terms_B,
               const std::function<Real(const Matrix&, const Matrix&)>& measure,
               FirstOrder& result) {
  const SimpleVector<int>& units = scaling.columns;
  const unsigned n = result.P.cols();
  const unsigned m = result.P.rows();
  Matrix S = A;
  Matrix T = B;
  result.info = Lapack_gen_schur(S, T, result.schur);
  if (result.broke_down()) return;
  result.policy = solve_for_policy(result.schur.Z, result.P);
  if (result.policy.singular()) return;
  // Where it has none, the policy is still given in the model's units, with an unknown error.
  PolicyMotion motion(S, T, result.schur, result.P);
  const Matrix correction = motion.regular() ? motion.motion(lower_left_block(A, result.schur, n),
                                                             lower_left_block(B, result.schur, n))
                                             : Matrix();
  bool estimated = correction.rows() == m;
  if (estimated) motion.solve_adjoints();
  const auto sizes_of = [&](const Matrix& M, const Matrix& terms) {
    Matrix sizes = scaling.applied_to(terms);
    std::ranges::transform(M, sizes, sizes.begin(),
                           [](Real entry, Real size) { return std::max(std::abs(entry), size); });
    return sizes;
  };
  const Matrix sizes_A = sizes_of(A, terms_A);
  const Matrix sizes_B = sizes_of(B, terms_B);

  constexpr Real eps = std::numeric_limits<Real>::epsilon();
  SimpleVector<Real> row_norms(m);
  SimpleVector<Real> column_norms(n);
  for (unsigned j = 1; j <= n; ++j)
    for (unsigned i = 1; i <= m; ++i) {
      row_norms[i] += result.P(i, j) * result.P(i, j);
      column_norms[j] += result.P(i, j) * result.P(i, j);
    }
  for (unsigned j = 1; j <= n; ++j)
    for (unsigned i = 1; i <= m; ++i) {
      const int exponent = units[n + i] - units[j];
      const Real rounding = eps * std::sqrt((1 + row_norms[i]) * (1 + column_norms[j]));
      const Real sensitivity = estimated ? motion.worst_motion(sizes_A, sizes_B, i, j) : -1;
      estimated = estimated && sensitivity >= 0;
      if (estimated)
        result.errors(i, j) =
            std::ldexp(std::abs(correction(i, j)) + sensitivity + rounding, exponent);
      result.P(i, j) = std::ldexp(result.P(i, j), exponent);
    }
  if (!estimated) std::ranges::fill(result.errors, std::numeric_limits<Real>::infinity());
  result.error = measure(result.P, result.errors);
}

/// The estimated error of a balanced first order above which the pair is also decomposed scaled
/// only to its units. Below it the balanced solution has lost no more than about 4 of its digits.
constexpr Real try_unbalanced_above = 1e-12;

std::string counted(unsigned count, const char* noun) {
  return std::to_string(count) + ' ' + noun + (count == 1 ? "" : "s");
}

}  // namespace
std::string Lapack_schur_solve(Matrix& A, Matrix& B, const Matrix& terms_A, const Matrix& terms_B,
                               Matrix& P,
                               const std::function<Real(const Matrix&, const Matrix&)>& measure,
                               Real& error) {
  const unsigned nTotal = P.rows() + P.cols();
  KESTRUM_ASSERT(A.rows() == nTotal && A.cols() == nTotal);
  KESTRUM_ASSERT(B.rows() == nTotal && B.cols() == nTotal);
  say("Begin Schur decomposition...");
  // Balanced, a pair in any units solves as well as in its own. Where that costs digits, as when
  // two equations nearly repeat each other, the pair scaled only to its units may keep them.
  FirstOrder first(nTotal, P);
  {
    Matrix balanced_A = A;
    Matrix balanced_B = B;
    const PairScaling scaling = balance(balanced_A, balanced_B);
    decompose(balanced_A, balanced_B, scaling, terms_A, terms_B, measure, first);
  }
  if (first.broke_down())
    return "the Schur decomposition broke down. DGGES info = " + std::to_string(first.info);
  if (!first.policy.singular() && first.error > try_unbalanced_above) {
    FirstOrder scaled(nTotal, P);
    const PairScaling scaling = scale_to_largest(A, B);
    decompose(A, B, scaling, terms_A, terms_B, measure, scaled);
    if (!scaled.broke_down() && scaled.error < first.error) first = std::move(scaled);
  }

  const Schur& schur = first.schur;
  if (first.info != 0)
    say("Warning: rounding moved an eigenvalue across the unit circle. DGGES info = ", first.info);
  say(" Vector alphaR = [ ", schur.alphaR, " ]");
  say(" Vector alphaI = [ ", schur.alphaI, " ]");
  say(" Vector   beta = [ ", schur.beta, " ]");
  say(" # <1 eigenvalus = ", schur.nstable);
  // The eigenvalues of a singular pair mean nothing, and nor does their count.
  const bool singular = is_singular_pencil(A, B, schur);
  const auto nstable = static_cast<unsigned>(schur.nstable);
  if (!singular && nstable != P.cols())
    say("Warning: ", counted(nstable, "eigenvalue"), " inside the unit circle, but ",
        counted(P.cols(), "state variable"), ": ",
        nstable < P.cols() ? "the solution is not the stable one."
                           : "the stable solution is not unique.");
  say("... End Schur decomposition");

  if (singular) return "the linearised equations are singular.";
  if (first.policy.singular())
    return "the system for the policy is singular. Lapack_LU_solve failed.  errno = " +
           std::to_string(first.policy.info);
  P = std::move(first.P);
  error = first.error;
  return "";
}

}  // namespace zel
