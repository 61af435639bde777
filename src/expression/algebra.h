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

/// Calls `visit(coefficient, factors)` for each monomial of `e`. A constant has no factors.
template <class Visit>
void for_each_monomial(const Expr& e, Visit visit) {
  const auto visit_term = [&](Real coefficient, const Expr& node) {
    if (node.type() == EX_MULT) return visit(coefficient, node.as<ExMult>().seqn());
    const ProductFactor lone(node, 1);
    visit(coefficient, Factors(&lone, 1));
  };
  switch (e.type()) {
    case EX_NONE:
      break;
    case EX_CONST:
      if (e->value != 0) visit(e->value, Factors());
      break;
    case EX_ADD:
      if (const Real constant = e.as<ExAdd>().constant(); constant != 0) visit(constant, Factors());
      for (const SumTerm& term : e.as<ExAdd>().seqn()) visit_term(term.coef(), term.argu());
      break;
    default:
      visit_term(1, e);
  }
}

/// Whether the constant and the coefficients of `e` are all finite.
bool has_finite_numbers(const Expr& e);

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
