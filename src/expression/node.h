#pragma once

#include <compare>
#include <iosfwd>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "support/real.h"

namespace zel {

/// The class of a node. Users see most of these numbers through `type(e)`, so they are fixed.
enum ExType : int {
  EX_NONE = 0,
  EX_CONST = 2,
  EX_SYMBOL = 3,
  EX_MOMENT = 4,
  EX_KAI = 5,
  EX_VECTOR = 9,
  EX_MATRIX = 11,
  EX_RECURSIVE = 13,
  EX_FAKE = 14,
  EX_FAKE_DERIV = 15,
  EX_IMPLICIT = 16,
  EX_IMPLICIT_DERIV = 17,
  EX_HELD = 18,
  EX_ADD = 22,
  EX_MULT = 23,
  EX_POWER = 24,
  EX_POWER2 = 25,
  EX_LOG = 26,
  EX_EXP = 27,
  EX_EXPA = 28,
  EX_SIN = 29,
  EX_COS = 30,
  EX_TAN = 31,
  EX_ASIN = 32,
  EX_ACOS = 33,
  EX_ATAN = 34,
  EX_SIGN = 35,
  EX_INDICATOR = 36,
  EX_ABS = 37,
  EX_BURNSIDE = 41,
  EX_BURNSIDE_DERIV = 42,
};

inline constexpr unsigned FLAG_VALID = 1;   ///< `value` is current
inline constexpr unsigned FLAG_KEEP = 2;    ///< an expectation takes the node as it is
inline constexpr unsigned FLAG_RANDOM = 4;  ///< a moment variable stands for its moments

/// How firmly a printed text holds together: `1 + x`, then `2 * x`, `-x` or `x^2`, then `sin(x)`.
enum class Precedence { sum, term, atom };

class Expr;

/// Hears, before the nodes of a sweep are differentiated, which derivatives their derivatives
/// will ask for.
class AskTally {
 public:
  /// `times` asks for the derivative of `e`, which may be empty.
  void add(const Expr& e, unsigned times);

 private:
  friend class Sweep;
  std::vector<Expr> m_unheard;  ///< nodes met, which have not yet told their own asks
};

/// A node of an expression graph, owned by the handles that hold it.
///
/// Call `derivative`, `expectation` and `expand` through a handle, which sees to it that a shared
/// node is visited once.
class ExBase {
 public:
  ExBase& operator=(const ExBase&) = delete;
  virtual ~ExBase() = default;

  /// The node that stands for this prototype: a new copy, or its equal in the class's table.
  /// Classes that only their own builder makes have none.
  virtual ExBase* clone() const;

  /// Called by the last handle.
  virtual void destroy() { delete this; }

  /// Clears FLAG_VALID in the leaves below. A composite node keeps its cached value.
  virtual void reset();

  /// The value, from the cached values of the operands.
  virtual Real compute() const = 0;

  /// The derivative by the leaf that `var` holds; `ex_zero` itself if the node does not depend on
  /// it.
  virtual Expr derivative(const Expr& var) = 0;

  /// The expression with its leaves frozen at their current values, and the powers of random
  /// variables replaced by their moments. Only unsolved derivatives stay symbolic.
  virtual Expr expectation() = 0;

  /// Writes the display name or, without one, the structure.
  virtual void print(std::ostream& os) const;

  /// E[x^n]; for all but a random variable, the value to the power n.
  virtual Real moment(Real n);

  /// The expression with every bound symbol replaced by its definition.
  virtual Expr expand() = 0;

  virtual void print_structure(std::ostream& os) const = 0;

  /// The precedence of the texts that `print` and `print_structure` write.
  virtual Precedence precedence() const {
    return name != nullptr ? Precedence::atom : structure_precedence();
  }
  virtual Precedence structure_precedence() const { return Precedence::atom; }

  /// The expressions that the node's value depends on directly.
  virtual std::vector<Expr> operands() const;

  /// For a power x^y that is no factor of a product, its base x; an empty handle for any other
  /// node. Then y is its exponent, and x^z is its base to another exponent.
  virtual Expr power_base() const;
  virtual Expr power_exponent() const;
  virtual Expr power_of_base(const Expr& z) const;

  /// Tells `tally` each expression whose derivative `derivative` asks for, and how often; false if
  /// the node cannot tell before it is differentiated. An ask too many costs only memory, one too
  /// few costs time.
  virtual bool tally_asks(AskTally& tally) const;

  void set_value(Real new_value) {
    value = new_value;
    flags |= FLAG_VALID;
  }

  unsigned count = 0;  ///< the number of handles
  const ExType type;
  Real value;
  unsigned flags = 0;
  unsigned visit = 0;          ///< the node's number in the sweep that last met it
  unsigned depth = 0;          ///< once `nesting_depth` has worked it out
  const char* name = nullptr;  ///< the display name, from `intern_name`

 protected:
  explicit ExBase(ExType node_type, Real initial_value = 0)
      : type(node_type), value(initial_value) {}
  ExBase(const ExBase& other)
      : type(other.type), value(other.value), flags(other.flags), name(other.name) {}
};

/// A counted reference to a node. Handles compare by the identity of their nodes, and the algebra
/// reads an empty one as 0.
class Expr {
 public:
  Expr() = default;
  explicit Expr(ExBase* node) : m_pnode(node) {
    if (node != nullptr) ++node->count;
  }
  Expr(const Expr& other) : Expr(other.m_pnode) {}
  Expr(Expr&& other) noexcept : m_pnode(std::exchange(other.m_pnode, nullptr)) {}

  /// The old node is released last, since it may be all that keeps the new one alive.
  Expr& operator=(Expr other) noexcept {
    std::swap(m_pnode, other.m_pnode);
    return *this;
  }

  ~Expr() {
    if (m_pnode != nullptr && --m_pnode->count == 0) m_pnode->destroy();
  }

  bool null() const { return m_pnode == nullptr; }
  ExType type() const { return null() ? EX_NONE : m_pnode->type; }
  ExBase* node() const { return m_pnode; }
  ExBase* operator->() const { return m_pnode; }

  /// The node, whose class the caller knows from its type.
  template <class Node>
  Node& as() const {
    return static_cast<Node&>(*m_pnode);
  }

  // The node's operations, each within a Sweep.
  Expr derivative(const Expr& var) const;
  Expr expectation() const;
  Expr expand() const;

  friend std::strong_ordering operator<=>(const Expr& a, const Expr& b) {
    return std::compare_three_way()(a.m_pnode, b.m_pnode);
  }
  friend bool operator==(const Expr&, const Expr&) = default;

 private:
  ExBase* m_pnode = nullptr;
};

/// While this is set, the rules of differentiation replace what multiplies an inner derivative by
/// its expectation. That is far cheaper. It is right if the result is not differentiated again, and
/// random variables enter the arguments of functions only multiplied by something that is 0.
inline bool expect_derivatives = false;

/// `e` as the coefficient of an inner derivative.
inline Expr as_coefficient(const Expr& e) { return expect_derivatives ? e.expectation() : e; }

/// The node for a prototype that the caller has filled.
template <class Node>
ExBase* unique_node(const Node& prototype) {
  return prototype.clone();
}

/// The cached value, computed at the first reading. A composite node keeps it for life.
Real get_value(const Expr& e);

/// The value at the current values of the leaves.
inline Real current_value(const Expr& e) { return get_value(e.expectation()); }

/// A copy of `text` that lasts for the rest of the run. Equal texts give the same pointer.
const char* intern_name(std::string_view text);

/// The number of nodes on the longest way from `e` down to a leaf. Most operations recurse that
/// deep.
unsigned nesting_depth(const Expr& e);

using NodeSet = std::unordered_set<const ExBase*>;

/// The node of `e` and all that it depends on, the definitions of bound symbols included.
NodeSet reachable_nodes(const Expr& e);

std::ostream& operator<<(std::ostream& os, const Expr& e);

/// Writes `e`, in parentheses unless its text holds together at least as firmly as `needed`.
void print_operand(std::ostream& os, const Expr& e, Precedence needed);

}  // namespace zel
