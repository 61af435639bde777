#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "expression/node.h"
#include "solver/taylor/multi_index.h"
#include "support/assertion.h"
#include "support/simple_matrix.h"

namespace zel {

/// The derivatives of several functions up to an order: one block for each multi-index, in which
/// element i belongs to function i.
template <class T>
class PackedDeriv {
 public:
  using Block = SimpleVector<T>;

  PackedDeriv() = default;
  PackedDeriv(unsigned order, unsigned nvars, unsigned nfuncs)
      : m_data(static_cast<std::size_t>(count_blocks(order, nvars)), Block(nfuncs)),
        m_order(order),
        m_nvars(nvars) {}

  static Real count_blocks(unsigned order, Real nvars) {
    return count_multi_indices(order, nvars + 1);
  }

  unsigned order() const { return m_order; }
  unsigned nvars() const { return m_nvars; }
  unsigned nfuncs() const { return m_data.empty() ? 0 : m_data.front().size(); }

  std::size_t offset(const MultiIndex& index) const {
    KESTRUM_ASSERT(index.order() <= m_order);
    return packed_offset(index, m_nvars);
  }

  Block& operator[](const MultiIndex& index) { return m_data[offset(index)]; }
  const Block& operator[](const MultiIndex& index) const { return m_data[offset(index)]; }

  /// The block of order 0: the functions themselves.
  Block& values() { return m_data.front(); }
  const Block& values() const { return m_data.front(); }

  /// All blocks, by packed offset.
  std::span<Block> blocks() { return m_data; }
  std::span<const Block> blocks() const { return m_data; }

 private:
  std::vector<Block> m_data;
  unsigned m_order = 0;
  unsigned m_nvars = 0;
};

/// The symbolic derivatives of a model's equations.
using SymbolicDerivs = PackedDeriv<Expr>;

/// The arguments of a function, one expression for each variable.
using Arguments = SimpleVector<Expr>;

/// The Taylor expansions of several functions around the point `xstar`.
class DerivStore : public PackedDeriv<Real> {
 public:
  DerivStore() = default;
  DerivStore(unsigned order, unsigned nvars, unsigned nfuncs);

  SimpleVector<Real>& xstar() { return m_xstar; }
  const SimpleVector<Real>& xstar() const { return m_xstar; }

  /// Gives node i of `mu` the value of function base + i at the stored values of the nodes of `x`.
  void eval(const Arguments& x, const SimpleVector<Expr>& mu, unsigned base) const;

  /// The value of function `id` there.
  Real eval_one(const Arguments& x, unsigned id) const;

  /// The orders below this one are final; a solve is working on this one.
  unsigned m_known_orders = 1;

 private:
  /// The monomial dx^a / a! of a multi-index a is that of its parent times dx[variable], divided
  /// by the number of times that this variable occurs in a.
  struct Monomial {
    std::size_t parent;
    unsigned variable;
    Real multiplicity;
  };

  void eval_monomials(const Arguments& x) const;
  Real sum_terms(unsigned id) const;

  SimpleVector<Real> m_xstar;
  std::vector<Monomial> m_monomials;

  // Room for the evaluations, which a simulation makes by the million.
  mutable SimpleVector<Real> m_dx;
  mutable std::vector<Real> m_weights;
};

}  // namespace zel
