/*
 * Holding an expression sorts its monomials by their moment factors, sums what multiplies each
 * group, and wraps each sum that is not constant in an opaque node. The nodes are interned through
 * one table, ordered by the content of sums, so equal sums built separately meet in one node.
 */
#include "solver/nodes/held.h"

#include <map>
#include <utility>

#include "expression/algebra.h"
#include "function/unary.h"
#include "support/unique_table.h"

namespace zel {
namespace {

/// Its argument, as a node that the algebra does not look into. Arguments that are equal term by
/// term share one node, so a derivative reached by two ways is one factor.
class ExHeld final : public ExUnary {
 public:
  explicit ExHeld(Expr arg) : ExUnary(EX_HELD, std::move(arg)) {}

  ExBase* clone() const override;
  void destroy() override;

  Real compute() const override { return get_value(m_arg); }
  Expr expectation() override { return m_arg.expectation(); }
  // Expansion can bring out moment variables or leave a constant, so the result is grouped afresh
  // rather than wrapped as it is.
  Expr expand() override { return hold(m_arg.expand()); }
  void print_structure(std::ostream& os) const override { os << '(' << m_arg << ')'; }

  Expr derivative(const Expr& var) override {
    const Expr du = m_arg.derivative(var);
    return expect_derivatives ? du : hold(du);  // the last derivative multiplies only numbers
  }

  std::weak_ordering compare(const ExHeld& key) const {
    // The types must agree before both sides can be read as sums below. Sums are then compared by
    // constant and terms; other arguments use the ordinary order of expressions.
    if (m_arg.type() != key.m_arg.type()) return m_arg.type() <=> key.m_arg.type();
    if (m_arg.type() != EX_ADD) return m_arg <=> key.m_arg;
    const ExAdd& a = m_arg.as<ExAdd>();
    const ExAdd& b = key.m_arg.as<ExAdd>();
    const std::weak_ordering order = total_order(a.constant(), b.constant());
    return order != 0 ? order : compare_factors(a.seqn(), b.seqn());
  }
};

UniqueTable<ExHeld> held_table;

ExBase* ExHeld::clone() const { return &held_table.find_or_insert(*this); }

void ExHeld::destroy() { held_table.erase(*this); }

}  // namespace

Expr hold(const Expr& e) {
  // For example, 2*m*x + 3*m*y + 5 with moment m gives the group m with 2*x + 3*y, and the empty
  // group with 5. The result is m times one held node, plus a bare 5.
  std::map<FactorList, PartialSum, FactorOrder> by_moments;
  FactorList moments;
  FactorList rest;
  for_each_monomial(e, [&](Real coefficient, Factors factors) {
    moments.clear();
    rest.clear();
    for (const ProductFactor& factor : factors)
      (factor.argu().type() == EX_MOMENT ? moments : rest).push_back(factor);
    accumulate_term(coefficient, make_product(rest, 1), by_moments[moments]);
  });

  PartialSum sum;
  for (auto& [pattern, terms] : by_moments) {
    const Expr part = make_sum(std::move(terms));
    const Expr held = part.type() == EX_CONST ? part : Expr(unique_node(ExHeld(part)));
    accumulate_product(1, pattern, held, sum);
  }
  return make_sum(std::move(sum));
}

}  // namespace zel
