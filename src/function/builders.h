#pragma once

#include "expression/node.h"

// The functions of one argument. Each folds a constant argument and applies a few identities, such
// as asin(sin y) = y, without regard to domains; an undefined value is NaN or infinite.

namespace zel {

/// x^c
Expr make_power(const Expr& x, Real c);

/// c^x
Expr make_exp_base(Real c, const Expr& x);

Expr make_log(const Expr& x);
Expr make_exp(const Expr& x);
Expr make_sin(const Expr& x);
Expr make_cos(const Expr& x);
Expr make_tan(const Expr& x);
Expr make_asin(const Expr& x);
Expr make_acos(const Expr& x);
Expr make_atan(const Expr& x);
Expr make_sign(const Expr& x);

/// 1 where x > 0, else 0
Expr make_indicator(const Expr& x);

Expr make_abs(const Expr& x);

}  // namespace zel
