#pragma once

#include <compare>
#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

#include "expression/algebra.h"
#include "expression/leaves.h"
#include "solver/taylor/packed_deriv.h"
#include "support/assertion.h"
#include "support/unique_table.h"

namespace zel {

/// A function of an argument list, or a partial derivative of one, whose values lie in a store.
/// They reach an expression only through its expectation.
class ExStored : public ExBase {
 public:
  void reset() override { flags &= ~FLAG_VALID; }
  /// The argument list that the derivative follows through the chain rule.
  virtual const Arguments& arguments() const = 0;
  /// The chain rule asks for each argument once; they need not be operands.
  bool tally_asks(AskTally& tally) const override {
    for (const Expr& argument : arguments()) tally.add(argument, 1);
    return true;
  }
  Real compute() const override { KESTRUM_UNREACHABLE(); }
  void print_structure(std::ostream& os) const override { os << '$' << this << '$'; }

 protected:
  using ExBase::ExBase;

  /// The derivative of this node by `var`: the sum over i of partial(i) times that of argument i.
  template <class Partial>
  Expr chain_rule(const Arguments& args, const Expr& var, Partial partial) const {
    if (var.node() == this) return ex_one;
    PartialSum sum;
    for (unsigned i = 1; i <= args.size(); ++i)
      if (const Expr inner = args[i].derivative(var); inner != ex_zero)
        accumulate_product(1, partial(i), inner, sum);
    return make_sum(std::move(sum));
  }

  /// Writes the name and `mark`, or else the address, and then %i for each variable i.
  void print_marked(std::ostream& os, const char* mark, const MultiIndex& index = {}) const {
    ExBase::print(os);
    if (name != nullptr) os << mark;
    for (const unsigned variable : index) os << '%' << variable;
  }
};

/// A partial derivative of a function node, which it keeps alive. Equal ones are one node. The
/// `Function` answers for it:
///
///     arguments()         the argument list
///     partial(index)      what stands for a partial derivative in the chain rule
///     coefficient(index)  its expectation
///     expansion(index)    its expansion; empty if it stays as it is
///     mark                what follows a display name
template <class Function, ExType Type>
class ExPartial final : public ExStored {
 public:
  static Expr make(Function& function, MultiIndex index) {
    return Expr(unique_node(ExPartial(function, std::move(index))));
  }

  ExBase* clone() const override { return &table.find_or_insert(*this); }
  void destroy() override { table.erase(*this); }

  const Arguments& arguments() const override { return function().arguments(); }

  Expr derivative(const Expr& var) override {
    return chain_rule(function().arguments(), var,
                      [&](unsigned i) { return function().partial(m_index.extended(i)); });
  }

  Expr expectation() override { return function().coefficient(m_index); }

  Expr expand() override {
    const Expr expansion = function().expansion(m_index);
    return expansion.null() ? Expr(this) : expansion;
  }

  void print(std::ostream& os) const override { print_marked(os, Function::mark, m_index); }
  std::vector<Expr> operands() const override { return {m_function}; }

  std::strong_ordering compare(const ExPartial& key) const {
    return std::tie(m_function, m_index) <=> std::tie(key.m_function, key.m_index);
  }

 private:
  ExPartial(Function& function, MultiIndex index)
      : ExStored(Type), m_function(&function), m_index(std::move(index)) {}

  Function& function() const { return m_function.as<Function>(); }

  static UniqueTable<ExPartial> table;

  Expr m_function;
  MultiIndex m_index;
};

template <class Function, ExType Type>
UniqueTable<ExPartial<Function, Type>> ExPartial<Function, Type>::table;

}  // namespace zel
