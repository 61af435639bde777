#pragma once

#include <compare>
#include <ostream>
#include <utility>
#include <vector>

#include "expression/algebra.h"
#include "expression/leaves.h"
#include "expression/node.h"
#include "function/power2.h"
#include "support/unique_table.h"

namespace zel {

/// A node with one argument.
class ExUnary : public ExBase {
 public:
  const Expr& argument() const { return m_arg; }
  std::vector<Expr> operands() const override { return {m_arg}; }
  bool tally_asks(AskTally& tally) const override {
    tally.add(m_arg, 1);
    return true;
  }

 protected:
  ExUnary(ExType node_type, Expr arg) : ExBase(node_type), m_arg(std::move(arg)) {}

  Expr m_arg;
};

/// A function without a parameter, written as name(x).
template <class Rule>
concept NamedRule = requires {
  Rule::name;
};

/// A function whose derivative is 0 wherever it exists.
template <class Rule>
concept StepRule = !requires(Rule rule, Expr x) {
  rule.slope(x);
};

/// The node f(x), shared among all who apply the same f to the same node x. The `Rule` gives f:
///
///     type        its type code
///     value(v)    f(v) for a number
///     build(x)    f(x) for an expression, simplified
///     slope(x)    f'(x) for an expression; a step function has none
///     name        its name; a function with a parameter has instead
///                 parameter(), print(os, x) and precedence(x)
template <class Rule>
class ExFunction final : public ExUnary {
 public:
  explicit ExFunction(Expr arg, Rule rule = {})
      : ExUnary(Rule::type, std::move(arg)), m_rule(rule) {}

  const Rule& rule() const { return m_rule; }

  ExBase* clone() const override { return &table.find_or_insert(*this); }
  void destroy() override { table.erase(*this); }

  Real compute() const override { return m_rule.value(get_value(m_arg)); }
  Expr expectation() override { return m_rule.build(m_arg.expectation()); }
  Expr expand() override { return m_rule.build(m_arg.expand()); }

  Expr derivative([[maybe_unused]] const Expr& var) override {
    if constexpr (StepRule<Rule>) {
      return ex_zero;
    } else {
      const Expr du = m_arg.derivative(var);
      return du == ex_zero ? ex_zero : multiply(m_rule.slope(as_coefficient(m_arg)), du);
    }
  }

  void print_structure(std::ostream& os) const override {
    if constexpr (NamedRule<Rule>)
      os << Rule::name << '(' << m_arg << ')';
    else
      m_rule.print(os, m_arg);
  }

  Precedence structure_precedence() const override {
    if constexpr (NamedRule<Rule>)
      return Precedence::atom;
    else
      return m_rule.precedence(m_arg);
  }

  Expr power_base() const override { return is_power ? m_arg : Expr(); }

  Expr power_exponent() const override {
    if constexpr (is_power)
      return make_constant(m_rule.m_exponent);
    else
      return ExUnary::power_exponent();
  }

  Expr power_of_base(const Expr& z) const override {
    if constexpr (is_power)
      return make_power_any(m_arg, z);
    else
      return ExUnary::power_of_base(z);
  }

  std::weak_ordering compare(const ExFunction& key) const {
    if constexpr (!NamedRule<Rule>)
      if (m_arg == key.m_arg) return total_order(m_rule.parameter(), key.m_rule.parameter());
    return m_arg <=> key.m_arg;
  }

 private:
  static constexpr bool is_power = Rule::type == EX_POWER;
  static UniqueTable<ExFunction> table;

  [[no_unique_address]] Rule m_rule;
};

template <class Rule>
UniqueTable<ExFunction<Rule>> ExFunction<Rule>::table;

}  // namespace zel
