/*
 * Builds x^y for two expressions and reduces it to something simpler where it can.
 * `make_power_any` picks out whole exponents and leaves the others to `make_power2` or
 * `make_power`; `make_power2` removes constant operands and nested powers, and only what is left
 * becomes an `ExPower2`. The node's own operations build their results through the same functions,
 * so these are reduced again.
 */
#include "function/power2.h"

#include <cmath>
#include <limits>
#include <tuple>

#include "function/rules.h"

namespace zel {
namespace {

/// A node with two operands.
class ExBinary : public ExBase {
 public:
  const Expr& first() const { return m_first; }
  const Expr& second() const { return m_second; }
  std::vector<Expr> operands() const override { return {m_first, m_second}; }

  // The key of `power2_table`: the first operand decides, then the second.
  std::strong_ordering compare(const ExBinary& key) const {
    return std::tie(m_first, m_second) <=> std::tie(key.m_first, key.m_second);
  }

 protected:
  ExBinary(ExType node_type, Expr a, Expr b)
      : ExBase(node_type), m_first(std::move(a)), m_second(std::move(b)) {}

  Expr m_first;
  Expr m_second;
};

/// x^y, where neither is a constant and x is no power.
class ExPower2 final : public ExBinary {
 public:
  ExPower2(Expr x, Expr y) : ExBinary(EX_POWER2, std::move(x), std::move(y)) {}

  ExBase* clone() const override;
  void destroy() override;

  Real compute() const override { return std::pow(get_value(m_first), get_value(m_second)); }
  Expr expectation() override { return make_power2(m_first.expectation(), m_second.expectation()); }
  Expr expand() override { return make_power2(m_first.expand(), m_second.expand()); }

  // d(x^y) = x^(y - 1) y dx + x^y log(x) dy
  Expr derivative(const Expr& var) override {
    const Expr dx = m_first.derivative(var);
    const Expr dy = m_second.derivative(var);
    const Expr x = as_coefficient(m_first);
    const Expr y = as_coefficient(m_second);
    PartialSum sum;
    // Each half is built only if its operand depends on `var`. With a fixed exponent no logarithm
    // of the base is made, and the result is just x^(y - 1) y dx.
    if (dx != ex_zero)
      accumulate_product(1, multiply(make_power2(x, add_constant(y, -1)), y), dx, sum);
    if (dy != ex_zero) accumulate_product(1, multiply(make_power2(x, y), make_log(x)), dy, sum);
    return make_sum(std::move(sum));
  }

  Expr power_base() const override { return m_first; }
  Expr power_exponent() const override { return m_second; }
  // Goes through `make_power_any`, so that a whole constant `z` gives a product of the base.
  Expr power_of_base(const Expr& z) const override { return make_power_any(m_first, z); }

  void print_structure(std::ostream& os) const override {
    print_operand(os, m_first, Precedence::atom);
    print_operand(os << '^', m_second, Precedence::atom);
  }

  Precedence structure_precedence() const override { return Precedence::term; }
};

UniqueTable<ExPower2> power2_table;

// Returns the node already in the table for these operands, if there is one; `destroy` must
// therefore take the node out again.
ExBase* ExPower2::clone() const { return &power2_table.find_or_insert(*this); }

void ExPower2::destroy() { power2_table.erase(*this); }

bool is_int(Real x) {
  using Limits = std::numeric_limits<int>;
  // Makes the cast in `make_power_any` valid. NaN fails the first comparison; an infinity passes
  // it but fails the range.
  return x == std::floor(x) && x >= Limits::min() && x <= Limits::max();
}

}  // namespace

Expr make_power2(const Expr& x, const Expr& y) {
  // The base is examined first, so two constants also end in `make_exp_base`, which folds them:
  // 2^3 gives 8.
  switch (x.type()) {
    case EX_CONST:
      return make_exp_base(x->value, y);
    case EX_POWER:
      return make_power2(x.as<ExPower>().argument(), scale(y, x.as<ExPower>().rule().m_exponent));
    case EX_POWER2:
      // (u^v)^y becomes u^(v y). The new call looks at the product afresh, since it may have
      // become a constant, which belongs to `make_power`.
      return make_power2(x.as<ExPower2>().first(), multiply(x.as<ExPower2>().second(), y));
    default:
      return y.type() == EX_CONST ? make_power(x, y->value) : Expr(unique_node(ExPower2(x, y)));
  }
}

Expr make_power_any(const Expr& x, const Expr& y) {
  if (y.type() != EX_CONST) return make_power2(x, y);
  return is_int(y->value) ? integer_power(x, static_cast<int>(y->value)) : make_power(x, y->value);
}

}  // namespace zel
