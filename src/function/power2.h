#pragma once

#include "expression/node.h"

namespace zel {

/// x^y for two expressions. A constant operand gives a function of the other, and the exponents of
/// a power of a power are multiplied, whatever the sign of the base.
Expr make_power2(const Expr& x, const Expr& y);

/// The operator x^y: as `make_power2`, but a whole constant exponent gives a product.
Expr make_power_any(const Expr& x, const Expr& y);

}  // namespace zel
