#pragma once

#include "expression/node.h"

namespace zel {

/// An expression equal to `e`, whose derivatives of all orders enter products as single factors
/// instead of being multiplied out.
///
/// A derivative of next period's policy is a long sum, by the chain rule through next period's
/// states, and an equation's derivative has products of several of them. Multiplied out, those run
/// to millions of terms; held, each sum is built once and evaluated to one number.
///
/// Moment variables are not held, since the expectation of a product must see all their powers.
Expr hold(const Expr& e);

}  // namespace zel
