#pragma once

#include "expression/node.h"

namespace zel {

/// Burnside's price-dividend ratio V(x), when dividend growth x is a normal AR(1) process with mean
/// mu, persistence rho and innovations of size sigma, and the price solves
/// V(x) = E[beta exp(theta x') (1 + V(x'))]. It is the series
///
///     V(x) = sum over i >= 1 of exp(i a + (1 - rho^i) b (x - xbar) + (1 - rho^2i) c).
struct BurnsideCoeffs {
  Real a = 0;
  Real b = 0;
  Real xbar = 0;
  Real c = 0;
  Real rho = 0;
  int n = 0;  ///< from term n on, rho^i counts as 0 and the series is geometric
};

/// Fills `coeffs`. Returns null, or in words the limit that the numbers break.
[[nodiscard]] const char* setup_burnside_coeffs(BurnsideCoeffs& coeffs, Real beta, Real theta,
                                                Real mu, Real rho, Real sigma);

/// The k-th derivative of V at x.
Real burnside_series_derivative(const BurnsideCoeffs& coeffs, Real x, int k);

inline Real burnside_series(const BurnsideCoeffs& coeffs, Real x) {
  return burnside_series_derivative(coeffs, x, 0);
}

/// A new node for V(x).
Expr make_burnside(const Expr& x, const BurnsideCoeffs& coeffs);

}  // namespace zel
