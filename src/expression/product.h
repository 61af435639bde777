#pragma once

#include <cmath>
#include <compare>
#include <span>
#include <vector>

#include "expression/node.h"
#include "expression/sum.h"

namespace zel {

/// A factor's power is a whole number. It is held as a Real, so that it cannot wrap.
using ProductFactor = WeightedNode;

/// Factors in canonical order: by address, and after all others the indicators, by their numbers.
/// No node occurs twice, no power is 0, and no factor is a constant or a product.
using FactorList = std::vector<ProductFactor>;
using Factors = std::span<const ProductFactor>;

/// A total order of sequences of factors, or of terms.
std::weak_ordering compare_factors(Factors a, Factors b);

struct FactorOrder {
  bool operator()(Factors a, Factors b) const { return compare_factors(a, b) < 0; }
};

/// Powers of factors multiplied together. Equal products are one node, so that a sum knows equal
/// terms by their address. A product has no coefficient; a multiple of one is a sum.
///
/// Its expectation and expansion are with the algebra, and its derivative with the product rule.
class ExMult final : public ExBase {
 public:
  explicit ExMult(Factors factors) : ExBase(EX_MULT), m_factors(factors.begin(), factors.end()) {}

  void destroy() override;
  Real compute() const override;
  Expr derivative(const Expr& var) override;
  Expr expectation() override;
  Expr expand() override;
  void print_structure(std::ostream& os) const override;
  Precedence structure_precedence() const override { return Precedence::term; }
  std::vector<Expr> operands() const override { return nodes_of(m_factors); }
  bool tally_asks(AskTally& tally) const override;

  Factors seqn() const { return m_factors; }
  std::weak_ordering compare(Factors key) const { return compare_factors(m_factors, key); }

 private:
  FactorList m_factors;
};

/// Multiplies one factor into a list. Powers add up, but those of an indicator collapse to 1, 0
/// or -1.
void insert_factor(FactorList& factors, const ProductFactor& factor);

/// Multiplies several factors into a list. Returns false if the two indicators of a pair meet,
/// which makes the product 0.
[[nodiscard]] bool insert_factor_kai(FactorList& factors, Factors run);

/// The simplest expression for `coefficient` times the factors.
Expr make_product(Factors factors, Real coefficient);

/// x^n. Nearly all powers in a derivative are of those that one exact operation gives.
inline Real raise(Real x, Real n) {
  return n == 1 ? x : n == 0 ? 1 : n == 2 ? x * x : n == -1 ? 1 / x : std::pow(x, n);
}

}  // namespace zel
