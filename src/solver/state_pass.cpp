// Pass 1: the derivatives of the policy functions by the state variables, with the perturbation
// variables held at their current values.

#include <cmath>
#include <functional>
#include <iomanip>
#include <iostream>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "expression/algebra.h"
#include "expression/leaves.h"
#include "expression/sum.h"
#include "expression/sweep.h"
#include "solver/bindings.h"
#include "solver/model.h"
#include "solver/schur.h"

namespace zel {
Unknowns PerModel::state_unknowns(unsigned order) const {
  return {.pass = 1, .order = order, .nvars = nStateVars, .nknown = 0, .nfuncs = 1.0 * nEndogVars};
}

bool PerModel::compute_state_derivatives() {
  if (nStateVars == 0) return true;
  if (!state_unknowns(nOrder).check_size()) return false;
  say("Computing derivatives for state variables....");
  give_up_solution();
  beliefs = SimpleVector<BeliefPattern>(1);
  init_steady_state();
  set_arguments({});

  const PassBindings bindings(*this);
  for (const Expr& variable : pert) set_definition(variable, make_constant(variable->value));
  if (!within_memory(state_unknowns(1).where(), [&] { return compute_first_order(); }))
    return false;

  SymbolicDerivs derivs(nOrder, nStateVars, nEndogVars);
  make_policy_functions(mu, endog, x);
  make_policy_functions(mu1, endog1, x1);
  expand_in_policies(derivs.values());

  differentiate_once(derivs);
  for (unsigned order = 2; order <= nOrder; ++order)
    if (!timed_order(state_unknowns(order), [&] { return compute_order(order, derivs); }))
      return false;

  dmu.m_known_orders = nOrder + 1;
  ready = nPertVars == 0;
  // A whole solve names its file once pass 2 has ended.
  if (!write_derivatives(nPass == 0 && nPertVars > 0)) return false;
  pass1_file = deriv_file;
  pass1_error = lower_error;
  pass1_units = pair_units;
  pass1_perturbations.resize(pert.size());
  std::ranges::transform(pert, pass1_perturbations.begin(), [](const Expr& e) { return e->value; });
  return true;
}

void PerModel::init_steady_state() {
  dmu = DerivStore(nOrder, nStateVars, nEndogVars);
  std::ranges::transform(state, dmu.xstar().begin(), get_value);
  std::ranges::transform(endog, dmu.values().begin(), get_value);
  say("Policy function values");
  for (const Expr& variable : endog) say(variable, " = ", variable->value);
}

/// The variable of column `col` of the first-order system, at t or at t+1.
const Expr& PerModel::first_order_variable(unsigned col, bool next) const {
  if (col <= nStateVars) return next ? x1[col] : x[col];
  return (next ? endog1 : endog)[col - nStateVars - 1];
}

/// The rows of the first-order system: the Euler equations and then the transitions, expanded.
SimpleVector<Expr> PerModel::first_order_equations() {
  SimpleVector<Expr> equations(nEndogVars + nStateVars);
  expand_equations(equations);
  expand_transitions();
  for (unsigned k = 1; k <= nStateVars; ++k)
    equations[nEndogVars + k] = subtract(x1[k], transex[k]);
  return equations;
}

/// Fills B dw' = A dw, where w is the states followed by the policies, from the rows `equations`,
/// and `terms_A` and `terms_B` with the size of the terms that each entry is the sum of. Returns
/// whether the point, the equations' values there and the matrices are finite.
bool PerModel::linearise(const SimpleVector<Expr>& equations, Matrix& A, Matrix& B, Matrix& terms_A,
                         Matrix& terms_B) {
  bool finite = all_finite(dmu.xstar()) && all_finite(dmu.values());
  const auto fill_row = [&](unsigned row) {
    const Expr& equation = equations[row];
    finite = finite && std::isfinite(current_value(equation));  // log(-1) has a finite slope
    for (unsigned col = 1; col <= equations.size(); ++col) {
      const Expr now = equation.derivative(first_order_variable(col, false));
      const Expr next = equation.derivative(first_order_variable(col, true));
      A(row, col) = -current_value(now);
      B(row, col) = current_value(next);
      terms_A(row, col) = size_of_terms(now);
      terms_B(row, col) = size_of_terms(next);
    }
  };
  for_each_euler_equation(fill_row);
  for (unsigned row = nEndogVars + 1; row <= equations.size(); ++row) fill_row(row);

  // The solution reads the Euler equations at next period's states as the transitions give them,
  // which need not be the values declared for them.
  bind_next_state();
  for_each_euler_equation(
      [&](unsigned i) { finite = finite && std::isfinite(current_value(equations[i])); });
  for (unsigned k = 1; k <= nStateVars; ++k) set_definition(x1[k], Expr());
  return finite && all_finite(A) && all_finite(B);
}

/// The units of the states and the endogenous variables, as exponents of 2, in which the entries of
/// the first-order pair are all of a size; those that are not 0 at the expansion point are held at
/// their size there. An entry that is no more than the rounding of the terms it is summed from, as
/// `terms_A` and `terms_B` give them, is 0 in truth and does not count. Both follow any change of
/// the units in which the model is written.
std::vector<Real> PerModel::units_of_pair(const Matrix& A, const Matrix& B, const Matrix& terms_A,
                                          const Matrix& terms_B) const {
  SimpleVector<Real> held(A.cols());
  for (unsigned col = 1; col <= A.cols(); ++col) {
    const Real value = get_value(first_order_variable(col, false));
    held[col] = value != 0 ? std::log2(std::abs(value)) : std::numeric_limits<Real>::infinity();
  }
  constexpr Real rounding = 16 * std::numeric_limits<Real>::epsilon();
  const auto sound = [](Matrix M, const Matrix& terms) {
    std::ranges::transform(M, terms, M.begin(), [](Real entry, Real size) {
      return std::abs(entry) > rounding * size ? entry : 0;
    });
    return M;
  };
  const SimpleVector<Real> units = column_units(sound(A, terms_A), sound(B, terms_B), held);
  return {units.begin(), units.end()};
}

/// The error of a first-order policy relative to its scale, as `scales_of` measures it: the largest
/// of the errors of its entries over their scales, or where none has a scale, the largest error.
std::function<Real(const Matrix&, const Matrix&)> PerModel::measure_first_order() {
  return [this](const Matrix& P, const Matrix& errors) {
    for (const MultiIndex& index : multi_indices(1, nStateVars))
      for (unsigned i = 1; i <= nEndogVars; ++i) dmu[index][i] = P(i, index.last());
    const SimpleVector<Real> scales = scales_of(state_unknowns(1), dmu, pair_units);
    Real relative = 0;
    Real largest = 0;
    unsigned unknown = 0;
    for (unsigned j = 1; j <= nStateVars; ++j)
      for (unsigned i = 1; i <= nEndogVars; ++i) {
        largest = std::max(largest, errors(i, j));
        if (const Real scale = scales[++unknown]; scale > 0)
          relative = std::max(relative, errors(i, j) / scale);
      }
    return relative > 0 || largest == 0 ? relative : largest;
  };
}

bool PerModel::compute_first_order() {
  say(" compute 1st-order derivatives...");
  const unsigned nTotal = nStateVars + nEndogVars;
  Matrix A(nTotal, nTotal);
  Matrix B(nTotal, nTotal);
  Matrix terms_A(nTotal, nTotal);
  Matrix terms_B(nTotal, nTotal);
  const SimpleVector<Expr> equations = first_order_equations();
  const bool finite = linearise(equations, A, B, terms_A, terms_B);
  say("Matrix A =[\n", A, "]\n");
  say("Matrix B =[\n", B, "]\n");
  if (!finite) return state_unknowns(0).give_up(not_finite());
  warn_unless_steady(equations, A, B);

  // The units of the pair take the first LAPACK routine of the solve.
  if (!lapack_has_room()) return state_unknowns(1).give_up(out_of_memory);
  pair_units = units_of_pair(A, B, terms_A, terms_B);
  say(" solve Ricatti equations...");
  Matrix P(nEndogVars, nStateVars);
  if (const std::string failure =
          Lapack_schur_solve(A, B, terms_A, terms_B, P, measure_first_order(), lower_error);
      !failure.empty())
    return state_unknowns(1).give_up(failure);
  if (!all_finite(P)) return state_unknowns(1).give_up(not_finite());

  std::cout << "First order derivatives\n" << std::setprecision(7);
  for (const MultiIndex& index : multi_indices(1, nStateVars)) {
    for (unsigned i = 1; i <= nEndogVars; ++i) {
      dmu[index][i] = P(i, index.last());
      std::cout << "  " << dmu[index][i];
    }
    std::cout << '\n';
  }
  std::cout << '\n';
  warn_of_lost_digits(lower_error, "the first-order policy", 1, 1);
  dmu.m_known_orders = 2;
  return true;
}

/// Binds each variable to a new node for its policy function of `args`.
void PerModel::make_policy_functions(SimpleVector<Expr>& nodes, std::span<const Expr> variables,
                                     const Arguments& args) const {
  nodes = SimpleVector<Expr>(variables.size());
  for (unsigned i = 1; i <= nodes.size(); ++i) {
    nodes[i] = make_policy_function(i, args, dmu);
    nodes[i]->name = variables[i - 1]->name;
    set_definition(variables[i - 1], nodes[i]);
  }
}

bool PerModel::compute_order(unsigned order, SymbolicDerivs& derivs) {
  dmu.m_known_orders = order;
  const Unknowns unknowns = state_unknowns(order);
  if (!unknowns.check_system_size()) return false;
  expect_derivatives = order == nOrder;
  LinearSystem system(unknowns);
  say("Order: ", order, ", Total equations: ", system.A.rows());

  unsigned row = 0;
  for_each_block(system.unknowns, derivs, [&](const MultiIndex& index, auto& parent, auto& block) {
    // The equations have many factors in common, but their agents may see them differently.
    const Expr& var = x[index.last()];
    std::optional<Sweep> sweep;
    if (agent.null()) sweep.emplace(std::span<const Expr>(parent), var);
    for_each_euler_equation([&](unsigned i) {
      const Expr derivative = parent[i].derivative(var);
      if (order < nOrder) block[i] = derivative;
      system.set_row(++row, derivative.expectation());
      print_row_progress(index, i, row);
    });
  });
  return system.solve_into(dmu, lower_error, pair_units);
}

}  // namespace zel
