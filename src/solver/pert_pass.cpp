// Pass 2: the derivatives that involve a perturbation variable, in every belief state. Those by the
// state variables alone come from the file of pass 1.

#include <algorithm>
#include <optional>
#include <span>

#include "expression/leaves.h"
#include "expression/sweep.h"
#include "solver/bindings.h"
#include "solver/model.h"
#include "solver/nodes/fake.h"
#include "solver/taylor/derivative_file.h"
#include "support/file_identity.h"

namespace zel {

Unknowns PerModel::pert_unknowns(unsigned order) const {
  return {.pass = 2,
          .order = order,
          .nvars = nStateVars1,
          .nknown = nStateVars,
          .nfuncs = nEndogVars * count_belief_states()};
}

bool PerModel::compute_pert_derivatives() {
  say("Computing derivatives for pert. variables....");
  lower_error = 0;
  pair_units.clear();
  pert_slopes.clear();
  if (!start_pert_pass()) return nPertVars == 0;
  if (nPass == 2) warn_where_shocks_act();

  const PassBindings bindings(*this);
  pert_slopes = transition_slopes();
  warn_unless_steady_without_states();
  SymbolicDerivs derivs = setup_pert_derivatives();
  if (!check_pert_values(derivs)) return false;
  for (unsigned order = 1; order <= nOrder; ++order)
    if (!timed_order(pert_unknowns(order), [&] { return compute_pert_order(order, derivs); }))
      return false;
  return finish_pert_pass();
}

/// Whether the pass fits into memory, and each equation has the matrix and the agent that it needs.
/// Its rows are checked once the values of the expansion point are known.
bool PerModel::check_pert_pass() const {
  if (nPertVars == 0) return true;
  if (!check_belief_capacity() || !check_matrices(euler, "Euler")) return false;
  // Only the first equations can have an agent index.
  const auto lacking = std::ranges::find(euler, Expr(), &Equation::agent);
  if (!agent.null() && lacking != euler.begin() && lacking != euler.end())
    return fail("Euler equation ", lacking - euler.begin() + 1,
                " has no agent index, but those before it have.");
  return pert_unknowns(nOrder).check_size();
}

/// Shapes the store for pass 2 and fills in what is known, once each row that the pass weighs by
/// is found to be a probability distribution at the point that pass 1 gives, and `read_more`, if
/// given, has read what else the caller needs. False if there is nothing to do, or no way to do
/// it; then the solution is as it was.
bool PerModel::start_pert_pass(const std::function<bool()>& read_more) {
  if (nPertVars == 0) return fail("No perturbation variable, nothing to compute.");
  say("nPertVars: ", nPertVars, ", nStateVars: ", nStateVars, ", nTotalVars: ", nStateVars1);
  set_arguments(pert);

  DerivStore known(0, 0, nEndogVars);
  std::ranges::transform(endog, known.values().begin(), get_value);
  if (nStateVars > 0 && !load_known_derivatives(known)) return false;
  if (!check_weighed_rows({known.values().data(), nEndogVars})) return false;
  if (read_more && !read_more()) return false;

  give_up_solution();
  make_belief_states();
  dmu = DerivStore(nOrder, nStateVars1, nEndogVars * nDiscState());
  std::ranges::transform(x, dmu.xstar().begin(), get_value);
  copy_known_derivatives(known);
  return true;
}

bool PerModel::load_for_pert_pass(DerivStore& store, const std::string& file) {
  if (load_derivative_file(store, file)) return true;
  say("Load derivatives failed!");
  return fail("derivatives for perturbation variables not computed!");
}

/// A complete solution serves as well as the result of pass 1, which it contains.
bool PerModel::load_known_derivatives(DerivStore& known) {
  say("Load known derivatives from file....");
  // In a whole solve, pass 1's file has not taken its name yet.
  if (!load_for_pert_pass(known, pass1_draft ? pass1_draft->reading_name() : known_file))
    return false;
  const auto has_shape_of = [&](const Unknowns& top) {
    return known.order() == top.order && known.nvars() == top.nvars && known.nfuncs() == top.nfuncs;
  };
  if (!has_shape_of(state_unknowns(nOrder)) && !has_shape_of(pert_unknowns(nOrder)))
    return fail(known_file, " does not fit the model: its order, variables and functions are ",
                known.order(), ", ", known.nvars(), " and ", known.nfuncs(), ", but pass 1 gives ",
                nOrder, ", ", nStateVars, " and ", nEndogVars, '.');
  // The perturbation variables belong to the point of pass 1 too, but only this run knows them.
  const bool from_pass1 = known.nvars() == nStateVars && same_file(known_file, pass1_file);
  // Pass 2 builds on pass 1, is no better than it, and measures in its units.
  if (from_pass1) {
    lower_error = pass1_error;
    pair_units = pass1_units;
  }
  return check_expansion_point(known, known_file,
                               from_pass1 ? pass1_perturbations : std::span<const Real>());
}

/// Whether the variables are at the point of `store`, followed by the values `held`, to the
/// rounding of the file.
bool PerModel::check_expansion_point(const DerivStore& store, const std::string& file,
                                     std::span<const Real> held) const {
  const Real rounding = relative_rounding(store);
  const unsigned nstored = store.nvars();
  for (unsigned i = 1; i <= nstored + held.size(); ++i) {
    const Real stored = i <= nstored ? store.xstar()[i] : held[i - nstored - 1];
    if (!(std::abs(x[i]->value - stored) <= rounding * std::abs(stored)))
      return fail(file, " has its expansion point at ", x[i], " = ", stored, ", but ", x[i],
                  " is now ", x[i]->value,
                  ". Go back to that point, or run pass 1 at a new steady state.");
  }
  return true;
}

/// Every belief state gets the same derivatives by the state variables.
void PerModel::copy_known_derivatives(const DerivStore& known) {
  const auto copy = [&](const MultiIndex& index) {
    for (unsigned belief = 1; belief <= nDiscState(); ++belief)
      std::copy_n(known[index].begin(), nEndogVars, &dmu[index][function_base(belief) + 1]);
  };
  copy({});
  for (unsigned order = 1; order <= known.order(); ++order)
    for (const MultiIndex& index : multi_indices(order, nStateVars)) copy(index);
}

/// Binds each variable to a new placeholder for its policy function of `args`.
void PerModel::make_placeholders(SimpleVector<Expr>& nodes, std::span<const Expr> variables,
                                 const Arguments& args, SimpleVector<FakeInfo>& records) const {
  nodes = SimpleVector<Expr>(nEndogVars);
  records = SimpleVector<FakeInfo>(nEndogVars);
  for (unsigned i = 1; i <= nEndogVars; ++i) {
    nodes[i] = make_fake(variables[i - 1]->name, args, records[i]);
    set_definition(variables[i - 1], nodes[i]);
  }
}

/// Binds the variables, and returns the equations in terms of the placeholders.
SymbolicDerivs PerModel::setup_pert_derivatives() {
  for (const Expr& symbol : atom) set_definition(symbol, Expr());
  make_placeholders(mu, endog, x, info);
  if (nStateVars > 0) make_placeholders(mu1, endog1, x1, info1);
  SymbolicDerivs derivs(nOrder, nStateVars1, nEndogVars);
  expand_in_policies(derivs.values());
  return derivs;
}

/// An equation can have finite derivatives where it has no value itself.
bool PerModel::check_pert_values(const SymbolicDerivs& derivs) {
  bool finite = all_finite(dmu.xstar()) && all_finite(dmu.values());
  for (unsigned i = 1; i <= nEndogVars; ++i) {
    bind_agent(euler[i - 1]);
    for (unsigned belief = 1; belief <= nDiscState(); ++belief) {
      const Expr residual = belief_expectation(derivs.values()[i], belief, euler[i - 1].matrix);
      finite = finite && std::isfinite(get_value(residual));
    }
  }
  return finite || pert_unknowns(0).give_up(not_finite());
}

void PerModel::print_pert_heading(unsigned order) const {
  const Unknowns unknowns = pert_unknowns(order);
  say("Order: ", order, ", nStateVars1: ", nStateVars1,
      ", Known derivatives: ", static_cast<std::size_t>(unknowns.known()),
      ", Total equations: ", static_cast<std::size_t>(unknowns.count()));
}

/// Takes the equations of `derivs` one order further, and hands `sink`, if there is one, the
/// expectation of each derivative in each belief state. Empty equations are passed over.
///
/// Below the top order one symbolic derivative serves all belief states. At the top it is cheaper
/// to differentiate in each, with numbers for the coefficients.
void PerModel::form_pert_rows(unsigned order, SymbolicDerivs& derivs, const RowSink& sink) {
  const bool top = order == nOrder;
  dmu.m_known_orders = order;
  expect_derivatives = top;
  const auto form_rows = [&](const MultiIndex& index, auto& parent, auto& block) {
    // The equations share a sweep if they are all read under the same bindings.
    const Expr& var = x[index.last()];
    std::optional<Sweep> sweep;
    if (dummy.empty() && agent.null()) sweep.emplace(std::span<const Expr>(parent), var);

    unsigned number = 0;
    for (unsigned i = 1; i <= nEndogVars; ++i) {
      if (parent[i].null()) continue;
      const Equation& equation = euler[i - 1];
      bind_agent(equation);
      if (!top) block[i] = parent[i].derivative(var);
      for (unsigned belief = 1; sink && belief <= nDiscState(); ++belief)
        sink(index, ++number,
             top ? belief_derivative(parent[i], belief, equation.matrix, var)
                 : belief_expectation(block[i], belief, equation.matrix));
    }
  };
  for_each_block(pert_unknowns(order), derivs, form_rows);
}

bool PerModel::compute_pert_order(unsigned order, SymbolicDerivs& derivs) {
  print_pert_heading(order);
  const Unknowns unknowns = pert_unknowns(order);
  if (!unknowns.check_system_size()) return false;
  LinearSystem system(unknowns);
  unsigned row = 0;
  form_pert_rows(order, derivs, [&](const MultiIndex& index, unsigned number, const Expr& eq) {
    print_row_progress(index, number, ++row);
    system.set_row(row, eq);
  });
  return system.solve_into(dmu, lower_error, pair_units, pert_slopes);
}

/// The solution is usable even if its file cannot be written.
bool PerModel::finish_pert_pass() {
  dmu.m_known_orders = nOrder + 1;
  ready = check_derivatives();
  KESTRUM_ASSERT(ready);
  return write_derivatives();
}

}  // namespace zel
