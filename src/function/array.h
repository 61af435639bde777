#pragma once

#include <ostream>
#include <utility>

#include "expression/node.h"
#include "support/assertion.h"
#include "support/simple_matrix.h"

namespace zel {

/// An array of expressions, held in a node so that it travels in a handle like a scalar. It is an
/// operand of the command language only, which never lets it into an expression.
template <class Elements, ExType Type>
class ExArray final : public ExBase {
 public:
  static Expr make(Elements elements) { return Expr(new ExArray(std::move(elements))); }

  const Elements& elements() const { return m_elements; }

  /// A new array of `f(element)` for each element.
  template <class Function>
  Expr map(Function f) const {
    Elements results = m_elements;
    for (Expr& element : results) element = f(element);
    return make(std::move(results));
  }

  Real compute() const override { KESTRUM_UNREACHABLE(); }
  Expr derivative(const Expr& /*var*/) override { KESTRUM_UNREACHABLE(); }
  Expr expectation() override { KESTRUM_UNREACHABLE(); }
  Expr expand() override { KESTRUM_UNREACHABLE(); }

  void print_structure(std::ostream& os) const override {
    if constexpr (Type == EX_VECTOR)
      os << "[ " << m_elements << " ]";
    else
      os << "[\n" << m_elements << ']';
  }

 private:
  explicit ExArray(Elements elements) : ExBase(Type), m_elements(std::move(elements)) {}

  Elements m_elements;
};

using ExVector = ExArray<SimpleVector<Expr>, EX_VECTOR>;
using ExMatrix = ExArray<SimpleMatrix<Expr>, EX_MATRIX>;

inline bool is_array(const Expr& e) { return e.type() == EX_VECTOR || e.type() == EX_MATRIX; }
inline bool is_scalar(const Expr& e) { return !e.null() && !is_array(e); }

/// `f` of a scalar, or a new array of `f` of each element.
template <class Function>
Expr map_elements(const Expr& e, Function f) {
  if (e.type() == EX_VECTOR) return e.as<ExVector>().map(f);
  if (e.type() == EX_MATRIX) return e.as<ExMatrix>().map(f);
  return f(e);
}

/// The elements of `e` if it is a matrix, else null. They live as long as the node.
inline const SimpleMatrix<Expr>* matrix_of(const Expr& e) {
  return e.type() == EX_MATRIX ? &e.as<ExMatrix>().elements() : nullptr;
}

}  // namespace zel
