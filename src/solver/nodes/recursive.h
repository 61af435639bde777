#pragma once

#include <compare>
#include <cstddef>

#include "solver/nodes/partial.h"
#include "solver/taylor/packed_deriv.h"

namespace zel {

/// One function of a store that is being solved.
struct FakeInfo {
  const DerivStore* pvalu = nullptr;
  unsigned id = 0;
  unsigned nknown = 0;  ///< derivatives by this many leading variables are known to every order

  bool knows(const MultiIndex& index) const {
    return index.order() < pvalu->m_known_orders || index[1] <= nknown;
  }
  const Real& entry(const MultiIndex& index) const { return (*pvalu)[index][id]; }
};

/// A policy function, or a partial derivative of one, applied to an argument list. Its expectation
/// is the stored coefficient once that is known. Until then it stays symbolic: it is an unknown of
/// the order being solved.
///
/// The node points at the list and into the store, which must keep their shape while it lives.
class ExRecursive final : public ExStored {
 public:
  ExRecursive(const Arguments& args, MultiIndex index, const FakeInfo& info);

  ExBase* clone() const override;
  void destroy() override;
  Real compute() const override;
  const Arguments& arguments() const override { return *m_pargs; }
  Expr derivative(const Expr& var) override;
  Expr expectation() override;
  Expr expand() override { return Expr(this); }
  void print(std::ostream& os) const override { print_marked(os, "%", m_index); }

  /// Its number among the entries of its order, from 1, with the function running fastest.
  std::size_t position() const;

  std::strong_ordering compare(const ExRecursive& key) const;

 private:
  const Arguments* m_pargs;
  MultiIndex m_index;
  FakeInfo m_info;
  const Real* m_pdata;
};

Expr make_recursive(const Arguments& args, MultiIndex index, const FakeInfo& info);

/// A new node for function `id` of `store` itself.
Expr make_policy_function(unsigned id, const Arguments& args, const DerivStore& store);

}  // namespace zel
