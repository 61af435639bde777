#pragma once

#include <span>
#include <utility>
#include <vector>

#include "expression/node.h"
#include "support/pool.h"

namespace zel {

/// A node with a number: its coefficient in a sum, or its power in a product.
class WeightedNode {
 public:
  WeightedNode(Expr argu, Real coef) : m_argu(std::move(argu)), m_coef(coef) {}

  const Expr& argu() const { return m_argu; }
  Real coef() const { return m_coef; }
  void set_coef(Real coef) { m_coef = coef; }

 private:
  Expr m_argu;
  Real m_coef;
};

using SumTerm = WeightedNode;

/// A sum under construction. Its terms are in any order and may repeat.
struct PartialSum {
  Real constant = 0;
  std::vector<SumTerm> terms{};
};

/// A constant plus weighted terms, in canonical form: the terms are in order of address, no node
/// occurs twice, no coefficient is 0, and no term is a constant or a sum. Sums are not shared.
///
/// Its expectation and expansion are with the algebra, and its derivative with the product rule.
class ExAdd final : public ExBase {
 public:
  void destroy() override;
  Real compute() const override;
  Expr derivative(const Expr& var) override;
  Expr expectation() override;
  Expr expand() override;
  void print_structure(std::ostream& os) const override;
  Precedence structure_precedence() const override {
    return is_multiple() ? Precedence::term : Precedence::sum;
  }
  std::vector<Expr> operands() const override;
  bool tally_asks(AskTally& tally) const override;

  Real constant() const { return m_constant; }
  std::span<const SumTerm> seqn() const { return m_terms; }

  /// Whether the sum is just a multiple of one node.
  bool is_multiple() const { return m_constant == 0 && m_terms.size() == 1; }

 private:
  friend Expr make_sum(PartialSum&& sum);

  explicit ExAdd(PartialSum&& sum);

  std::vector<SumTerm> m_terms;
  Real m_constant;
};

/// Adds a term, whose node is neither a constant nor a sum.
inline void insert_term(PartialSum& sum, SumTerm term) { sum.terms.push_back(std::move(term)); }

/// Adds `x` times the constant and the terms of `addend`.
void insert_terms(PartialSum& sum, Real x, const ExAdd& addend);

/// The simplest expression for `sum`: `ex_zero`, a new constant, its lone term or a new sum node.
Expr make_sum(PartialSum&& sum);

std::vector<Expr> nodes_of(std::span<const WeightedNode> records);

/// The sum of the absolute values of the terms of `e` at the current values, or its own absolute
/// value if it is no sum. Rounding alone leaves a sum near 0 only to within a few ulps of this.
Real size_of_terms(const Expr& e);

extern Pool sum_pool;

}  // namespace zel
