#pragma once

#include "expression/node.h"
#include "expression/product.h"
#include "expression/sum.h"

// Arithmetic on expressions. Every result is canonical: numbers are folded, sums are flattened and
// products of sums are multiplied out. Powers of sums are not.

namespace zel {

Expr add(const Expr& a, const Expr& b);
Expr subtract(const Expr& a, const Expr& b);
Expr add_constant(const Expr& e, Real c);
Expr multiply(const Expr& a, const Expr& b);
Expr scale(const Expr& e, Real c);
Expr integer_power(const Expr& e, int n);

/// A product under construction.
struct PartialProduct {
  Real coefficient = 1;
  FactorList factors{};
};

/// sum += x * e
void accumulate_term(Real x, const Expr& e, PartialSum& sum);

/// sum += x * a * b
void accumulate_product(Real x, const Expr& a, const Expr& b, PartialSum& sum);
void accumulate_product(Real x, Factors a, const Expr& b, PartialSum& sum);

/// product *= e^n, for a whole number n other than 0
void accumulate_power(Real n, const Expr& e, PartialProduct& product);

}  // namespace zel
