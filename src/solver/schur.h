#pragma once

#include <string>

#include "solver/lapack.h"

namespace zel {

/// The stable solution y = P x of the system B w' = A w, where w is the states x followed by the
/// policies y. P gives the two counts by its shape; A and B may be left with their rows and columns
/// scaled by powers of 2.
///
/// The pair is decomposed balanced by powers of 2, and where that leaves an estimated error above
/// 1e-12 of P's largest entry, also scaled only to its units; the solution with the smaller
/// estimate is kept, and `errors` gets the estimated error of each entry of P, in the model's
/// units (infinite where there is no estimate). Prints the generalised eigenvalues,
/// as the alpha and beta of the decomposition kept. P comes from as many of them as there are
/// states, the stable ones first, whether or not that many are stable; a warning says when the
/// count differs. Returns the reason for a failure, or nothing.
[[nodiscard]] std::string Lapack_schur_solve(Matrix& A, Matrix& B, Matrix& P, Matrix& errors);

}  // namespace zel
