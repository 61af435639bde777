/*
 * Ends the recursion over an expression graph with constants, symbols and moment variables. A
 * constant lives in const_pool and returns there when its last handle drops. While bound, a symbol
 * passes evaluation, differentiation and printing on to its definition; otherwise it is a plain
 * leaf with its own value. The product rule tests derivatives against ex_zero by address, so
 * leaves return that shared handle and not a new constant 0.
 */
#include "expression/leaves.h"

#include <cmath>
#include <limits>
#include <ostream>

#include "support/assertion.h"
#include "support/number_format.h"
#include "support/unique_table.h"

namespace zel {

// These are the only nodes made before main() and the only ones released after it. They follow
// their pool in one file, so the order in which files are initialised does not matter.
Pool const_pool(sizeof(ExConst));
Expr ex_zero = make_constant(0);
Expr ex_one = make_constant(1);
Expr ex_minus_one = make_constant(-1);

void release_globals() {
  ex_zero = Expr();
  ex_one = Expr();
  clear_all_tables();
}

Expr ExLeaf::derivative(const Expr& var) { return var.node() == this ? ex_one : ex_zero; }

Expr ExLeaf::expectation() { return make_constant(value); }

void ExLeaf::print_structure(std::ostream& os) const { os << "$M" << this << '$'; }

Expr make_constant(Real value) { return Expr(unique_node(ExConst(value))); }

ExBase* ExConst::clone() const { return new (const_pool.take()) ExConst(*this); }

// clone() built the node by placement new in a pool slot, so the destructor is run by hand before
// the slot goes back; `delete` would be wrong here.
void ExConst::destroy() {
  this->~ExConst();
  const_pool.give_back(this);
}

Expr ExConst::derivative(const Expr& /*var*/) { return ex_zero; }

void ExConst::print_structure(std::ostream& os) const { os << InFull{value}; }

Precedence ExConst::precedence() const {
  return std::signbit(value) ? Precedence::term : Precedence::atom;
}

ExSymbol::ExSymbol(const char* display_name, Real initial_value)
    : ExLeaf(EX_SYMBOL, initial_value) {
  name = display_name;
}

// FLAG_VALID is left alone: a symbol whose value is already cached keeps returning it from
// get_value until reset() clears the flag.
void set_definition(const Expr& e, Expr definition) {
  KESTRUM_ASSERT(e.type() == EX_SYMBOL);
  e.as<ExSymbol>().m_definition = std::move(definition);
}

void ExSymbol::reset() {
  ExLeaf::reset();
  if (bound()) m_definition->reset();
}

Real ExSymbol::compute() const { return bound() ? get_value(m_definition) : value; }

Expr ExSymbol::derivative(const Expr& var) {
  return bound() ? m_definition.derivative(var) : ExLeaf::derivative(var);
}

Expr ExSymbol::expectation() {
  return bound() ? m_definition.expectation() : ExLeaf::expectation();
}

Real ExSymbol::moment(Real n) { return bound() ? m_definition->moment(n) : std::pow(value, n); }

Expr ExSymbol::expand() { return bound() ? m_definition.expand() : Expr(this); }

void ExSymbol::print(std::ostream& os) const {
  if (bound())
    os << m_definition;
  else
    ExLeaf::print(os);
}

void ExSymbol::print_structure(std::ostream& os) const { os << "$S" << this << '$'; }

Precedence ExSymbol::precedence() const {
  return bound() ? m_definition->precedence() : Precedence::atom;
}

ExMoment::ExMoment(const char* display_name, std::span<const Real> moments)
    : ExLeaf(EX_MOMENT), m_moments(moments) {
  name = display_name;
}

Expr ExMoment::expectation() { return make_constant(moment(1)); }

Real ExMoment::moment(Real n) {
  if ((flags & FLAG_RANDOM) == 0) return n == 1 ? value : std::pow(value, n);
  // Negative, fractional and NaN orders must leave here, before the cast to unsigned below: -1 and
  // 0.5 both give NaN.
  if (n < 0 || n != std::floor(n)) return std::numeric_limits<Real>::quiet_NaN();
  if (n == 0) return 1;
  return n <= m_moments.size() ? m_moments[static_cast<unsigned>(n)] : 0;
}

}  // namespace zel
