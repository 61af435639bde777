// Pass 1: the derivatives of the policy functions by the state variables, with the perturbation
// variables held at their current values.

#include <iomanip>
#include <iostream>
#include <optional>
#include <span>

#include "expression/algebra.h"
#include "expression/leaves.h"
#include "expression/sweep.h"
#include "solver/bindings.h"
#include "solver/model.h"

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
  if (!compute_first_order()) return false;

  SymbolicDerivs derivs(nOrder, nStateVars, nEndogVars);
  make_policy_functions(mu, endog, x);
  make_policy_functions(mu1, endog1, x1);
  expand_in_policies(derivs.values());

  differentiate_once(derivs);
  for (unsigned order = 2; order <= nOrder; ++order)
    if (!timed_order(order, [&] { return compute_order(order, derivs); })) return false;

  dmu.m_known_orders = nOrder + 1;
  ready = nPertVars == 0;
  if (!write_derivatives()) return false;
  pass1_file = deriv_file;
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

/// Fills B dw' = A dw, where w is the states followed by the policies. The rows are the Euler
/// equations and then the transitions. Returns whether the point, the equations' values there and
/// the matrices are finite.
bool PerModel::linearise(Matrix& A, Matrix& B) {
  SimpleVector<Expr> equations(nEndogVars + nStateVars);
  expand_equations(equations);
  expand_transitions();
  for (unsigned k = 1; k <= nStateVars; ++k)
    equations[nEndogVars + k] = subtract(x1[k], transex[k]);

  bool finite = all_finite(dmu.xstar()) && all_finite(dmu.values());
  const auto fill_row = [&](unsigned row) {
    const Expr& equation = equations[row];
    finite = finite && std::isfinite(current_value(equation));  // log(-1) has a finite slope
    for (unsigned col = 1; col <= equations.size(); ++col) {
      const bool is_state = col <= nStateVars;
      const Expr& now = is_state ? x[col] : endog[col - nStateVars - 1];
      const Expr& next = is_state ? x1[col] : endog1[col - nStateVars - 1];
      A(row, col) = -current_value(equation.derivative(now));
      B(row, col) = current_value(equation.derivative(next));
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

bool PerModel::compute_first_order() {
  say(" compute 1st-order derivatives...");
  const unsigned nTotal = nStateVars + nEndogVars;
  Matrix A(nTotal, nTotal);
  Matrix B(nTotal, nTotal);
  const bool finite = linearise(A, B);
  say("Matrix A =[\n", A, "]\n");
  say("Matrix B =[\n", B, "]\n");
  if (!finite) return state_unknowns(0).give_up(not_finite());

  say(" solve Ricatti equations...");
  Matrix P(nEndogVars, nStateVars);
  if (const std::string failure = Lapack_schur_solve(A, B, P); !failure.empty())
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

/// The first derivatives of the equations are printed as a check: at a solution they vanish.
void PerModel::differentiate_once(SymbolicDerivs& derivs) const {
  say("setup first-order derivatives of Euler equations");
  const auto differentiate = [&](const MultiIndex& index, auto& parent, auto& block) {
    for_each_euler_equation([&](unsigned i) {
      block[i] = parent[i].derivative(x[index.last()]);
      say(current_value(block[i]), " = F", i, index);
    });
  };
  for_each_block(state_unknowns(1), derivs, differentiate);
  std::cout << '\n';
}

bool PerModel::compute_order(unsigned order, SymbolicDerivs& derivs) {
  dmu.m_known_orders = order;
  expect_derivatives = order == nOrder;
  LinearSystem system(state_unknowns(order));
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
  return system.solve_into(dmu);
}

}  // namespace zel
