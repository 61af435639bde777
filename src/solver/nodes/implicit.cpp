/*
 * An implicit function reads a store that is already solved. While `stage2_active` is set, its
 * expectation and expansion are the constant stored at the expansion point; otherwise it stays
 * symbolic under expansion, and its expectation evaluates the polynomial at the arguments' current
 * values. The expectation of a partial derivative is the stored coefficient in either mode.
 */
#include "solver/nodes/implicit.h"

#include <limits>
#include <utility>

#include "solver/nodes/partial.h"
#include "support/input_frame.h"

namespace zel {
namespace {

// Shared by all implicit functions: a message about one silences the others until it is rearmed.
bool order_message_given = false;

class ExImplicit;
using ExImplicitDeriv = ExPartial<ExImplicit, EX_IMPLICIT_DERIV>;

class ExImplicit final : public ExStored {
 public:
  static constexpr auto mark = "";

  ExImplicit(const char* function_name, unsigned id, std::shared_ptr<const Arguments> args,
             std::shared_ptr<const DerivStore> store)
      : ExStored(EX_IMPLICIT),
        m_function_name(function_name),
        m_id(id),
        m_pargs(std::move(args)),
        m_pvalu(std::move(store)) {
    name = function_name;
  }

  const Arguments& arguments() const override { return *m_pargs; }

  Expr partial(MultiIndex index) { return ExImplicitDeriv::make(*this, std::move(index)); }

  Expr coefficient(const MultiIndex& index) const {
    // A store of order 2 answers indices of orders 0 to 2; order 3 gives the message and NaN.
    if (index.order() <= m_pvalu->order()) return make_constant((*m_pvalu)[index][m_id]);
    if (!std::exchange(order_message_given, true))
      refuse("implicit function ", m_function_name, " has no derivative of order ", index.order(),
             ": its data end at order ", m_pvalu->order(), '.');
    // NaN carries through arithmetic, so a result built on the absent derivative does not pass for
    // a number.
    return make_constant(std::numeric_limits<Real>::quiet_NaN());
  }

  Expr expansion(const MultiIndex& index) const {
    return stage2_active ? coefficient(index) : Expr();
  }

  Expr derivative(const Expr& var) override {
    return chain_rule(*m_pargs, var, [&](unsigned i) { return partial(MultiIndex(1, i)); });
  }

  Expr expectation() override {
    if (stage2_active) return coefficient({});
    // The argument nodes must hold their values before the polynomial is evaluated, and they keep
    // them afterwards.
    for (const Expr& argument : *m_pargs) argument->set_value(current_value(argument));
    return make_constant(m_pvalu->eval_one(*m_pargs, m_id));
  }

  Expr expand() override { return stage2_active ? coefficient({}) : Expr(this); }

  std::vector<Expr> operands() const override { return {m_pargs->begin(), m_pargs->end()}; }

 private:
  const char* m_function_name;  ///< for the message; a definition can change the display name
  unsigned m_id;
  // Shared ownership keeps the list and the store alive as long as the node.
  std::shared_ptr<const Arguments> m_pargs;
  std::shared_ptr<const DerivStore> m_pvalu;
};

}  // namespace

Expr make_implicit(std::string_view name, unsigned id, std::shared_ptr<const Arguments> args,
                   std::shared_ptr<const DerivStore> store) {
  return Expr(new ExImplicit(intern_name(name), id, std::move(args), std::move(store)));
}

void rearm_implicit_order_message() { order_message_given = false; }

bool implicit_order_message_given() { return order_message_given; }

}  // namespace zel
