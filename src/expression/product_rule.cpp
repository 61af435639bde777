// The derivatives of sums and products.

#include "expression/algebra.h"
#include "expression/leaves.h"

namespace zel {
namespace {

/// A moment variable is never replaced by its expectation here: the derivative that it is about to
/// multiply may hold further powers of it, and E[e] E[e] is not E[e^2].
Expr factor_value(const Expr& factor) {
  return factor.type() == EX_MOMENT ? factor : as_coefficient(factor);
}

/// sum += c d(u1^p1 ... un^pn), which is c times the sum over k of
/// pk u1^p1 ... uk^(pk - 1) ... un^pn d(uk).
void add_product_derivative(const ExMult& product, const Expr& var, Real c, PartialSum& sum) {
  for (const ProductFactor& chosen : product.seqn()) {
    const Expr inner = chosen.argu().derivative(var);
    if (inner == ex_zero) continue;
    PartialProduct rest{c * chosen.coef()};
    for (const ProductFactor& factor : product.seqn()) {
      const Real power = &factor == &chosen ? factor.coef() - 1 : factor.coef();
      if (power != 0) accumulate_power(power, factor_value(factor.argu()), rest);
    }
    accumulate_product(rest.coefficient, rest.factors, inner, sum);
  }
}

}  // namespace

Expr ExMult::derivative(const Expr& var) {
  PartialSum sum;
  add_product_derivative(*this, var, 1, sum);
  return make_sum(std::move(sum));
}

Expr ExAdd::derivative(const Expr& var) {
  PartialSum sum;
  for (const SumTerm& term : m_terms) {
    if (term.argu().type() == EX_MULT)
      add_product_derivative(term.argu().as<ExMult>(), var, term.coef(), sum);
    else
      accumulate_term(term.coef(), term.argu().derivative(var), sum);
  }
  return make_sum(std::move(sum));
}

}  // namespace zel
