// Pass 1: the derivatives of the policy functions by the state variables, with the perturbation
// variables held at their current values.

#include <cmath>
#include <iomanip>
#include <iostream>
#include <optional>
#include <span>
#include <sstream>
#include <string>

#include "expression/algebra.h"
#include "expression/leaves.h"
#include "expression/sum.h"
#include "expression/sweep.h"
#include "solver/bindings.h"
#include "solver/model.h"
#include "solver/schur.h"

namespace zel {
namespace {

/// How far from 0 the equations may be at a steady state, and their first derivatives under the
/// first-order solution, relative to the size of their terms. Rounding leaves them below 1e-14 of
/// it. In the growth model, a steady state typed to 7 digits leaves them below 1e-7, and capital 1%
/// off puts its transition at 4e-5.
constexpr Real steady_tolerance = 1e-6;

/// The sum of the absolute values of the terms of `e` at the current values, or its own absolute
/// value if it is no sum. Rounding alone leaves a sum near 0 only to within a few ulps of this.
Real size_of_terms(const Expr& e) {
  if (e.type() != EX_ADD) return std::abs(current_value(e));
  const ExAdd& sum = e.as<ExAdd>();
  Real size = std::abs(sum.constant());
  for (const SumTerm& term : sum.seqn()) size += std::abs(term.coef() * current_value(term.argu()));
  return size;
}

bool is_near_zero(Real value, Real size) { return !(std::abs(value) > steady_tolerance * size); }

std::string shown(Real value) {
  std::ostringstream text;
  text << std::setprecision(7) << value;
  return text.str();
}

/// How a warning of this file ends.
constexpr const char* not_steady =
    ": the variables are not at a steady state, and the solution may be wrong.";

}  // namespace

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

/// Fills B dw' = A dw, where w is the states followed by the policies, from the rows `equations`.
/// Returns whether the point, the equations' values there and the matrices are finite.
bool PerModel::linearise(const SimpleVector<Expr>& equations, Matrix& A, Matrix& B) {
  bool finite = all_finite(dmu.xstar()) && all_finite(dmu.values());
  const auto fill_row = [&](unsigned row) {
    const Expr& equation = equations[row];
    finite = finite && std::isfinite(current_value(equation));  // log(-1) has a finite slope
    for (unsigned col = 1; col <= equations.size(); ++col) {
      A(row, col) = -current_value(equation.derivative(first_order_variable(col, false)));
      B(row, col) = current_value(equation.derivative(first_order_variable(col, true)));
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

/// The expansion is the model's only where its equations hold at the expansion point: says where
/// a transition does not give its state's value there, or an Euler equation is not 0 in a belief
/// state. Each is measured against its terms and its first-order terms, each slope of A and B
/// times its variable, so that an equation of one term, such as log(...) = 0, has a size too.
void PerModel::warn_unless_steady(const SimpleVector<Expr>& equations, const Matrix& A,
                                  const Matrix& B) const {
  const auto first_order_size = [&](unsigned row) {
    Real size = 0;
    for (unsigned col = 1; col <= equations.size(); ++col)
      size += std::abs(A(row, col) * get_value(first_order_variable(col, false))) +
              std::abs(B(row, col) * get_value(first_order_variable(col, true)));
    return size;
  };

  for_each_euler_equation([&](unsigned i) {
    const Real linear = first_order_size(i);
    const std::vector<Residual> means = weighed_residuals(euler[i - 1].matrix, [&] {
      return Residual{.value = current_value(equations[i]), .size = size_of_terms(equations[i])};
    });
    for (unsigned belief = 1; belief <= means.size(); ++belief)
      if (!is_near_zero(means[belief - 1].value, means[belief - 1].size + linear))
        say("Warning: at the expansion point Euler equation ", i, " is ",
            shown(means[belief - 1].value),
            means.size() > 1 ? " in belief state " + std::to_string(belief) : "", ", not 0",
            not_steady);
  });
  for (unsigned k = 1; k <= nStateVars; ++k) {
    const Real next = current_value(transex[k]);
    const Real now = get_value(x[k]);
    const Real size = std::abs(now) + size_of_terms(transex[k]) + first_order_size(nEndogVars + k);
    if (!is_near_zero(next - now, size))
      say("Warning: at the expansion point the transition of ", x1[k], " gives ", shown(next),
          ", but ", x[k], " is ", shown(now), not_steady);
  }
}

bool PerModel::compute_first_order() {
  say(" compute 1st-order derivatives...");
  const unsigned nTotal = nStateVars + nEndogVars;
  Matrix A(nTotal, nTotal);
  Matrix B(nTotal, nTotal);
  const SimpleVector<Expr> equations = first_order_equations();
  const bool finite = linearise(equations, A, B);
  say("Matrix A =[\n", A, "]\n");
  say("Matrix B =[\n", B, "]\n");
  if (!finite) return state_unknowns(0).give_up(not_finite());
  warn_unless_steady(equations, A, B);

  say(" solve Ricatti equations...");
  if (!lapack_has_room()) return state_unknowns(1).give_up(out_of_memory);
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

/// The first derivatives of the equations are printed as a check: at a solution they vanish, to
/// rounding, when the first order was found at a steady state. If not, says which is farthest from
/// 0 relative to the size of its terms.
void PerModel::differentiate_once(SymbolicDerivs& derivs) const {
  say("setup first-order derivatives of Euler equations");
  unsigned nfar = 0;
  Real farthest = 0;
  std::string worst;
  const auto differentiate = [&](const MultiIndex& index, auto& parent, auto& block) {
    for_each_euler_equation([&](unsigned i) {
      block[i] = parent[i].derivative(x[index.last()]);
      const Real value = current_value(block[i]);
      say(value, " = F", i, index);
      const Real size = size_of_terms(block[i]);
      if (is_near_zero(value, size)) return;
      ++nfar;
      if (const Real ratio = std::abs(value) / size; !(ratio <= farthest)) {
        farthest = ratio;
        std::ostringstream line;
        line << shown(value) << " = F" << i << index;
        worst = line.str();
      }
    });
  };
  for_each_block(state_unknowns(1), derivs, differentiate);
  if (nfar != 0)
    say("Warning: ", nfar,
        nfar == 1 ? " line of the first-order check is" : " lines of the first-order check are",
        " not near 0, the farthest ", worst, not_steady);
  std::cout << '\n';
}

bool PerModel::compute_order(unsigned order, SymbolicDerivs& derivs) {
  dmu.m_known_orders = order;
  if (!state_unknowns(order).check_system_size()) return false;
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
