#pragma once

#include <functional>
#include <string>

#include "solver/lapack.h"

namespace zel {

/// The stable solution y = P x of the system B w' = A w, where w is the states x followed by the
/// policies y. P gives the two counts by its shape; A and B may be left with their rows and columns
/// scaled by powers of 2.
///
/// `terms_A` and `terms_B` hold the size of the terms that each entry of A and B was summed from,
/// a share of which its rounding is (or its own magnitude, or 0). Where an entry is a small
/// difference of large terms, its rounding can move P far more than that of the entry alone.
///
/// The pair is decomposed balanced by powers of 2, and where that leaves an estimated error above
/// 1e-12 of P's largest entry, also scaled only to its units; the solution with the smaller
/// estimate is kept. `measure` takes a policy and the estimated error of each of its entries, in
/// the model's units (infinite where there is none), and gives the error relative to the scale of
/// the policy; `error` gets that of the policy kept. Prints the generalised eigenvalues,
/// as the alpha and beta of the decomposition kept. P comes from as many of them as there are
/// states, the stable ones first, whether or not that many are stable; a warning says when the
/// count differs. Returns the reason for a failure, or nothing.
[[nodiscard]] std::string Lapack_schur_solve(
    Matrix& A, Matrix& B, const Matrix& terms_A, const Matrix& terms_B, Matrix& P,
    const std::function<Real(const Matrix& P, const Matrix& errors)>& measure, Real& error);

}  // namespace zel
