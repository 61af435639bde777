#pragma once

#include <algorithm>
#include <cmath>
#include <ctime>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "expression/node.h"
#include "solver/lapack.h"
#include "solver/taylor/packed_deriv.h"
#include "support/input_frame.h"

// Once the lower orders are known, the derivatives of the equations of one order are linear in the
// policy derivatives of that order. This is the part of solving them that all passes share.

namespace zel {

/// The derivatives that one pass finds at one order. They are numbered from 1 by multi-index, and
/// within that by function.
struct Unknowns {
  int pass;
  unsigned order;
  unsigned nvars;
  unsigned nknown;  ///< derivatives by this many leading variables alone are not among them
  Real nfuncs;

  Real known() const { return count_multi_indices(order, nknown) * nfuncs; }
  Real count() const { return count_multi_indices(order, nvars) * nfuncs - known(); }
  MultiIndexWalk indices() const { return multi_indices(order, nvars, nknown); }

  /// Whether a store up to this order and this order's system fit into memory; says so if not.
  [[nodiscard]] bool check_size() const;
  /// The same for this order's system alone, beside all that the pass holds already.
  [[nodiscard]] bool check_system_size() const;

  /// "in pass 1 at order 3".
  [[nodiscard]] std::string where() const;

  /// Says that they could not be found, and why. Returns false.
  bool give_up(std::string_view reason) const;
};

/// Why a solve stops at a value that is not finite. An implicit function that has said where its
/// data end has said why, and then the hint about the steady state would mislead.
std::string_view not_finite();

template <class Numbers>
bool all_finite(const Numbers& numbers) {
  return std::ranges::all_of(numbers, [](Real x) { return std::isfinite(x); });
}

/// Adds the equation eq = 0 to row `row` of A X = B. `eq` is a number plus multiples of unknowns;
/// the first `shift` entries of the order are known and have no column.
void extract_linear_equation(unsigned row, const Expr& eq, Matrix& A, Matrix& B, std::size_t shift);

/// The scale against which the error of each of `unknowns` is measured, once `store` holds them:
/// the order's largest derivative, in units of the variables and the functions that do not
/// depend on the units in which the model is written, mapped back to the unknown's own. `pair`
/// holds the exponents of 2 of the units of the states and then of the endogenous variables that
/// the first-order pair gives, or nothing; `slopes` those of the transitions by the perturbation
/// variables, as `PerModel::transition_slopes` gives them, or nothing. A derivative that is 0 in
/// truth so has the scale of the order, and its rounding does not count as all its digits.
SimpleVector<Real> scales_of(const Unknowns& unknowns, const DerivStore& store,
                             std::span<const Real> pair, std::span<const Real> slopes = {});

/// A X = B for the unknowns X.
struct LinearSystem {
  /// All zero, with a row for each unknown, or with one in `parts` of those rows.
  explicit LinearSystem(const Unknowns& wanted, unsigned parts = 1);

  void set_row(unsigned row, const Expr& eq);

  [[nodiscard]] bool check_finite() const;

  /// Solves the system, lists the solution and puts it into `store`; or says why it cannot. On
  /// entry `error` is the estimated error of the orders that the system is built from, relative
  /// to their scales; the solve adds its own, and warns where the sum is above
  /// `lost_digits_above`. `pair` and `slopes` give units as `scales_of` takes them.
  [[nodiscard]] bool solve_into(DerivStore& store, Real& error, std::span<const Real> pair,
                                std::span<const Real> slopes = {});

  Unknowns unknowns;
  Matrix A;
  Matrix B;
  /// How far each entry of A and B may be off, as a share of itself, beside the rounding of the
  /// solve: 0 where they were computed here, more where they were read from a file.
  Real entry_rounding = 0;
};

/// Announces a row as the `number`-th of its multi-index.
void print_row_progress(const MultiIndex& index, unsigned number, unsigned row);

/// Calls `visit(index, parent, block)` for each multi-index of the unknowns. `parent` holds the
/// derivatives from which those of `block` follow by the index's last variable. It is released
/// after its last use, so that at most two orders are alive.
template <class Visit>
void for_each_block(const Unknowns& unknowns, SymbolicDerivs& derivs, Visit visit) {
  for (const MultiIndex& index : unknowns.indices()) {
    const MultiIndex prefix = index.parent();
    SymbolicDerivs::Block& parent = derivs[prefix];
    visit(index, parent, derivs[index]);
    if (index.last() == (prefix.order() == 0 ? unknowns.nvars : prefix.last())) parent.fill(Expr());
  }
}

/// Why a solve stops where memory runs out.
constexpr std::string_view out_of_memory = "memory ran out.";

/// Runs `step`, a part of a solve. Memory that runs out in it fails the step as any other reason
/// does, once all that the step had built is gone: says so, naming `where` it was ("in pass 2"),
/// and returns false. The solve then ends as failed, and the run goes on.
template <class Step>
[[nodiscard]] bool within_memory(const std::string& where, Step step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return fail("Solve failed ", where, ": ", out_of_memory);
  }
}

/// Runs `compute` between the two announcements of an order, unless it fails.
template <class Compute>
[[nodiscard]] bool timed_order(const Unknowns& unknowns, Compute compute) {
  const unsigned order = unknowns.order;
  say("\nComputing ", order, "-order derivatives...");
  const std::clock_t start = std::clock();
  if (!within_memory(unknowns.where(), compute)) return false;
  const Real seconds = static_cast<Real>(std::clock() - start) / CLOCKS_PER_SEC;
  say("\nDone with computing ", order, "-order derivatives.\nTime use = ", seconds);
  return true;
}

}  // namespace zel
