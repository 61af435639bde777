#include "solver/bindings.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "expression/leaves.h"
#include "solver/nodes/held.h"

namespace zel {
namespace {

Arguments concatenate(std::span<const Expr> first, std::span<const Expr> second) {
  Arguments both(first.size() + second.size());
  std::ranges::copy(second, std::ranges::copy(first, both.begin()).out);
  return both;
}

}  // namespace

PerModel::PassBindings::PassBindings(PerModel& model) : m_model(model) { model.set_random_flags(); }

PerModel::PassBindings::~PassBindings() {
  PerModel& m = m_model;
  for (const auto* list : {&m.state1, &m.endog, &m.endog1, &m.pert, &m.dummy, &m.dummy1})
    for (const Expr& symbol : *list) set_definition(symbol, Expr());
  if (!m.agent.null()) set_definition(m.agent, Expr());
  for (std::size_t i = 0; i < m.atom.size(); ++i) set_definition(m.atom[i], m.atomex[i]);
  m.clear_random_flags();
  m.mu = m.mu1 = m.transex = {};
  expect_derivatives = false;
}

KeptValues::KeptValues(std::vector<Expr> variables) : m_variables(std::move(variables)) {
  std::ranges::transform(m_variables, std::back_inserter(m_values), get_value);
}

KeptValues::~KeptValues() {
  for (std::size_t i = 0; i < m_variables.size(); ++i) m_variables[i]->set_value(m_values[i]);
}

void PerModel::set_arguments(std::span<const Expr> perturbations) {
  x = concatenate(state, perturbations);
  x1 = concatenate(state1, perturbations);
}

void PerModel::expand_transitions() {
  transex = SimpleVector<Expr>(trans.size());
  std::ranges::transform(trans, transex.begin(), &Expr::expand);
}

void PerModel::expand_equations(SymbolicDerivs::Block& block) const {
  for (unsigned i = 1; i <= nEndogVars; ++i) block[i] = euler[i - 1].residual.expand();
}

void PerModel::bind_next_state() const {
  for (unsigned i = 1; i <= nStateVars; ++i) set_definition(x1[i], hold(transex[i]));
}

/// Makes the agent variable stand for the equation's agent index, or for itself if it has none.
void PerModel::bind_agent(const Equation& equation) const {
  if (!agent.null()) set_definition(agent, equation.agent);
}

/// Calls `visit` with the number of each Euler equation while the agent variable stands for that
/// equation's index, and frees the agent variable after.
void PerModel::for_each_euler_equation(const std::function<void(unsigned)>& visit) const {
  for (unsigned i = 1; i <= nEndogVars; ++i) {
    bind_agent(euler[i - 1]);
    visit(i);
  }
  if (!agent.null()) set_definition(agent, Expr());
}

/// Writes the equations in terms of the nodes of `mu` and `mu1`. The t+1 states stay symbols there,
/// and are bound to their transitions only afterwards.
void PerModel::expand_in_policies(SymbolicDerivs::Block& block) {
  for (unsigned i = 1; nStateVars > 0 && i <= nEndogVars; ++i)
    set_definition(endog1[i - 1], hold(mu1[i]));
  expand_transitions();
  expand_equations(block);
  bind_next_state();
}

void PerModel::set_random_flags() const {
  for (const Expr& variable : randvars) variable->flags |= FLAG_RANDOM;
}

void PerModel::clear_random_flags() const {
  for (const Expr& variable : randvars) variable->flags &= ~FLAG_RANDOM;
}

}  // namespace zel
