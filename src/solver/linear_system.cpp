#include "solver/linear_system.h"

#include <iomanip>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "expression/sum.h"
#include "solver/block_solve.h"
#include "solver/nodes/implicit.h"
#include "solver/nodes/recursive.h"
#include "support/assertion.h"
#include "support/capacity.h"

namespace zel {

bool Unknowns::check_size() const {
  constexpr Real block_overhead = 128;  // in the store, its symbolic twin and its evaluation
  return check_capacity("The derivative store of pass " + std::to_string(pass),
                        DerivStore::count_blocks(order, nvars) * nfuncs, "derivatives",
                        2 * sizeof(Real) + block_overhead / nfuncs) &&
         check_system_size();
}

bool Unknowns::check_system_size() const {
  // The matrix, the factors of its blocks where it has more than one, which are no more than half
  // of it, and the list of the entries beside them, at most an eighth of it in 4-byte indices.
  constexpr Real copies = 1 + 0.5 + 0.125 / 2;
  const bool by_schur = pass == 1 && order == 1;
  const Real nrows = by_schur ? nvars + nfuncs : count();
  return check_capacity(
      "The linear system of pass " + std::to_string(pass) + " at order " + std::to_string(order),
      nrows, "unknowns", copies * nrows * sizeof(Real));
}

std::string Unknowns::where() const {
  return "in pass " + std::to_string(pass) + " at order " + std::to_string(order);
}

bool Unknowns::give_up(std::string_view reason) const {
  return fail("Solve failed ", where(), ": ", reason);
}

std::string_view not_finite() {
  return implicit_order_message_given()
             ? "a value is not finite."
             : "a value is not finite. Is the steady state within every function's domain?";
}

void extract_linear_equation(unsigned row, const Expr& eq, Matrix& A, Matrix& B,
                             std::size_t shift) {
  const auto add_unknown = [&](const Expr& unknown, Real coef) {
    if (unknown.type() != EX_RECURSIVE)
      say(__FILE__, ':', __LINE__, ": Invalid expression: coef() = ", coef,
          ", type = ", unknown.type(), ", argu() = ", unknown, "\n  In: ", eq);
    KESTRUM_ASSERT(unknown.type() == EX_RECURSIVE);
    const std::size_t position = unknown.as<ExRecursive>().position();
    if (position <= shift)
      say(__FILE__, ':', __LINE__, ": Invalid expression:\n  shif0 = ", shift, ", idx = ", position,
          ", type = ", eq.type(), '\n', eq);
    KESTRUM_ASSERT(position > shift);
    A(row, position - shift) += coef;
  };
  switch (eq.type()) {
    case EX_NONE:
      break;
    case EX_CONST:
      B(row, 1) -= eq->value;
      break;
    case EX_ADD:
      B(row, 1) -= eq.as<ExAdd>().constant();
      for (const SumTerm& term : eq.as<ExAdd>().seqn()) add_unknown(term.argu(), term.coef());
      break;
    default:
      add_unknown(eq, 1);
  }
}

LinearSystem::LinearSystem(const Unknowns& wanted, unsigned parts)
    : unknowns(wanted),
      A(static_cast<unsigned>(wanted.count()) / parts, static_cast<unsigned>(wanted.count())),
      B(A.rows(), 1) {}

void LinearSystem::set_row(unsigned row, const Expr& eq) {
  extract_linear_equation(row, eq, A, B, static_cast<std::size_t>(unknowns.known()));
}

bool LinearSystem::check_finite() const {
  return (all_finite(A) && all_finite(B)) || unknowns.give_up(not_finite());
}

namespace {

constexpr Real no_unit = -std::numeric_limits<Real>::infinity();

/// log2 |x|, or `no_unit` where x is 0 or not finite.
Real log_size(Real x) { return x != 0 && std::isfinite(x) ? std::log2(std::abs(x)) : no_unit; }

/// The units of a store's variables and functions, as exponents of 2, against which errors are
/// measured: the same whatever units the model is written in.
struct Units {
  SimpleVector<Real> variables;
  SimpleVector<Real> functions;

  /// log2 of the factor that takes a derivative by `index` to the units.
  Real of(const MultiIndex& index) const {
    Real sum = 0;
    for (unsigned k = 1; k <= index.order(); ++k) sum += variables[index[k]];
    return sum;
  }
};

/// A variable or a function that is not 0 at the expansion point has its size there as its unit.
/// A state that is 0 there has the unit that the first-order pair gives it, where that is known,
/// or else the one it is written in; a function its largest first derivative by the states, or
/// failing that its largest derivative of any order. A perturbation variable takes the change that
/// moves some state by its unit through its transition, as `slopes` gives them. One that moves no
/// transition takes the change that moves some function by that function's unit, in the first
/// order below this one of its pure derivatives that has one, or else the unit it is written in.
/// Taken from the derivatives that are being solved for, or from those that are 0 in truth, such
/// as the first by a perturbation variable that scales a shock, it would weigh up their rounding.
/// Each but the last follows any change of the units in which the model is written.
Units units_of(const Unknowns& unknowns, const DerivStore& store, std::span<const Real> pair,
               std::span<const Real> slopes) {
  const unsigned nvars = store.nvars();
  const unsigned nfuncs = store.nfuncs();
  const unsigned nstates = unknowns.pass == 1 ? nvars : unknowns.nknown;
  Units units{SimpleVector<Real>(nvars), SimpleVector<Real>(nfuncs)};
  for (unsigned l = 1; l <= nstates; ++l) {
    const Real size = log_size(store.xstar()[l]);
    units.variables[l] = size != no_unit ? size : pair.size() >= nstates ? pair[l - 1] : 0;
  }
  const auto largest_derivative = [&](unsigned i, unsigned order, unsigned below) {
    Real unit = no_unit;
    for (const MultiIndex& index : multi_indices(order, below))
      if (const Real size = log_size(store[index][i]); size != no_unit)
        unit = std::max(unit, size + units.of(index));
    return unit;
  };
  for (unsigned i = 1; i <= nfuncs; ++i) {
    units.functions[i] = log_size(store.values()[i]);
    if (units.functions[i] == no_unit && nstates > 0)
      units.functions[i] = largest_derivative(i, 1, nstates);
  }

  for (unsigned l = nstates + 1; l <= nvars; ++l) {
    Real& unit = units.variables[l] = std::numeric_limits<Real>::infinity();
    if (slopes.size() >= (nvars - nstates) * nstates)
      for (unsigned k = 1; k <= nstates; ++k)
        if (const Real slope = slopes[(l - nstates - 1) * nstates + k - 1]; slope != no_unit)
          unit = std::min(unit, units.variables[k] - slope);
    MultiIndex pure;
    for (unsigned order = 1; order < unknowns.order && std::isinf(unit); ++order) {
      pure = pure.extended(l);
      for (unsigned i = 1; i <= nfuncs; ++i)
        if (const Real size = log_size(store[pure][i]);
            size != no_unit && units.functions[i] != no_unit)
          unit = std::min(unit, (units.functions[i] - size) / order);
    }
    if (!std::isfinite(unit)) unit = 0;
  }
  for (unsigned i = 1; i <= nfuncs; ++i)
    for (unsigned order = 1; order <= store.order() && units.functions[i] == no_unit; ++order)
      units.functions[i] = largest_derivative(i, order, nvars);
  // A function that is 0 to every order is measured against the largest of the others.
  Real largest = no_unit;
  for (const Real unit : units.functions) largest = std::max(largest, unit);
  for (Real& unit : units.functions)
    if (unit == no_unit) unit = largest;
  return units;
}

}  // namespace

SimpleVector<Real> scales_of(const Unknowns& unknowns, const DerivStore& store,
                             std::span<const Real> pair, std::span<const Real> slopes) {
  const Units units = units_of(unknowns, store, pair, slopes);
  const auto natural = [&](const MultiIndex& index, unsigned i) {
    return units.functions[i] == no_unit ? 0 : std::exp2(units.of(index) - units.functions[i]);
  };
  // The order's largest derivative, in those units.
  Real largest = 0;
  for (const MultiIndex& index : multi_indices(unknowns.order, store.nvars()))
    for (unsigned i = 1; i <= store.nfuncs(); ++i)
      largest = std::max(largest, std::abs(store[index][i]) * natural(index, i));
  SimpleVector<Real> scales(static_cast<unsigned>(unknowns.count()));
  unsigned unknown = 0;
  for (const MultiIndex& index : unknowns.indices())
    for (unsigned i = 1; i <= store.nfuncs(); ++i) {
      const Real weight = natural(index, i);
      scales[++unknown] = weight > 0 ? largest / weight : 0;
    }
  return scales;
}

bool LinearSystem::solve_into(DerivStore& store, Real& error, std::span<const Real> pair,
                              std::span<const Real> slopes) {
  if (!check_finite()) return false;
  if (!lapack_has_room()) return unknowns.give_up(out_of_memory);
  const auto scales = [&](const Matrix& x) {
    auto solution = x.begin();
    for (const MultiIndex& index : unknowns.indices())
      for (Real& derivative : store[index]) derivative = *solution++;
    return scales_of(unknowns, store, pair, slopes);
  };
  const LUSolve solved = solve_by_blocks(A, B, scales, entry_rounding);
  if (solved.singular()) return unknowns.give_up("the linear system is singular.");
  if (!all_finite(B)) return unknowns.give_up(not_finite());
  // An order is found from those below it, and adds its own error to theirs.
  error += solved.error;
  warn_of_lost_digits(error, "the linear system", unknowns.pass, unknowns.order);

  std::cout << "\n# " << unknowns.order << "-order derivatives, Total = " << B.rows() << '\n'
            << std::setprecision(7);
  for (const MultiIndex& index : unknowns.indices()) {
    std::cout << index;
    for (const Real derivative : store[index]) std::cout << " : " << derivative;
    std::cout << '\n';
  }
  std::cout << '\n';
  return true;
}

void print_row_progress(const MultiIndex& index, unsigned number, unsigned row) {
  say(index, " : ", number, " : ", row);
}

}  // namespace zel
