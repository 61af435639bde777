// The derivatives of sums and products.

#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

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

/// The product rule for many products at once, while `expect_derivatives` is set.
///
/// What multiplies d(u) in one product is then just a number and some powers of moment variables,
/// its pattern. A large sum has few distinct factors and fewer patterns, so the numbers are first
/// added up for each pair of the two, and each d(u) is multiplied in once for each pattern.
class FactorWeights {
 public:
  explicit FactorWeights(const Expr& var) : m_var(var) {}

  /// Takes in c times a product. False, with nothing done, if a factor stays symbolic.
  bool add(Real c, const ExMult& product) {
    m_pattern.clear();
    m_places.clear();
    Real before = c;
    for (const ProductFactor& factor : product.seqn()) {
      if (factor.argu().type() == EX_MOMENT && factor.argu() != m_var) {
        m_pattern.push_back(factor);
        continue;
      }
      const unsigned number = number_of(factor.argu());
      if (m_values[number].type() != EX_CONST) return false;
      const Real u = m_values[number]->value;
      const Real p = factor.coef();
      m_places.push_back({number, raise(u, p), before * p * raise(u, p - 1)});
      before *= m_places.back().power;
    }

    std::vector<Real>& weights = m_weights[m_pattern];
    weights.resize(m_factors.size());
    Real after = 1;
    for (auto place = m_places.rbegin(); place != m_places.rend(); ++place) {
      weights[place->number] += place->slope_and_before * after;
      after *= place->power;
    }
    return true;
  }

  /// sum += the derivative of all that was taken in
  void multiply_out(PartialSum& sum) const {
    for (const Expr& factor : m_factors)  // not even a weight of 0 cancels an infinite slope
      if (!has_finite_numbers(factor.derivative(m_var))) sum.constant = std::nan("");
    for (const auto& [pattern, weights] : m_weights)
      for (std::size_t i = 0; i < weights.size(); ++i)
        if (weights[i] != 0)
          accumulate_product(weights[i], pattern, m_factors[i].derivative(m_var), sum);
  }

 private:
  /// One factor u^p of the product at hand.
  struct Place {
    unsigned number;
    Real power;             ///< u^p
    Real slope_and_before;  ///< p u^(p - 1) times all that stands before it
  };

  unsigned number_of(const Expr& factor) {
    const auto [entry, is_new] = m_numbers.try_emplace(factor.node(), m_factors.size());
    if (is_new) {
      m_factors.push_back(factor);
      m_values.push_back(factor_value(factor));
    }
    return entry->second;
  }

  const Expr& m_var;
  std::unordered_map<const ExBase*, unsigned> m_numbers;
  std::vector<Expr> m_factors;
  std::vector<Expr> m_values;
  std::map<FactorList, std::vector<Real>, FactorOrder> m_weights;

  // Room for the product at hand.
  FactorList m_pattern;
  std::vector<Place> m_places;
};

}  // namespace

Expr ExMult::derivative(const Expr& var) {
  PartialSum sum;
  add_product_derivative(*this, var, 1, sum);
  return make_sum(std::move(sum));
}

bool ExMult::tally_asks(AskTally& tally) const {
  for (const ProductFactor& factor : m_factors) tally.add(factor.argu(), 1);
  return true;
}

// The product rule asks for the factors of a product term, and never for the product. While
// derivatives are expected, it may ask for a factor once for each pattern that it weighs.
bool ExAdd::tally_asks(AskTally& tally) const {
  if (expect_derivatives) return false;
  for (const SumTerm& term : m_terms)
    if (term.argu().type() == EX_MULT)
      term.argu()->tally_asks(tally);
    else
      tally.add(term.argu(), 1);
  return true;
}

Expr ExAdd::derivative(const Expr& var) {
  PartialSum sum;
  FactorWeights weights(var);
  for (const SumTerm& term : m_terms) {
    if (term.argu().type() != EX_MULT)
      accumulate_term(term.coef(), term.argu().derivative(var), sum);
    else if (!expect_derivatives || !weights.add(term.coef(), term.argu().as<ExMult>()))
      add_product_derivative(term.argu().as<ExMult>(), var, term.coef(), sum);
  }
  weights.multiply_out(sum);
  return make_sum(std::move(sum));
}

}  // namespace zel
