// Moving the solved model one period on, for tests and simulations. Nothing is bound here: the
// variables are given values, and the policy functions are evaluated from the store.

#include <iostream>

#include "solver/model.h"
#include "support/number_format.h"

namespace zel {

/// Loads the solution if need be, and sets the policies of period t. Returns the belief state, or 0
/// if the run cannot start.
unsigned PerModel::start_run(std::ostream& out) {
  if (!ready && solve_failed) {
    say("The last solve of the model ", name,
        " failed and left no solution: solve it again, or read one with load.");
    return 0;
  }
  if (!ready && !load_derivatives()) {
    say("Derivatives not computed nor loaded!");
    return 0;
  }
  set_arguments(pert);
  mu = SimpleVector<Expr>(endog);
  mu1 = SimpleVector<Expr>(endog1);
  step_order = transition_order();

  std::cout << "start:";
  for (const Expr& variable : x) std::cout << ' ' << variable->value;
  for (const Expr& variable : dummy) std::cout << ' ' << variable->value;
  std::cout << std::endl;
  use_report_format(out);

  const unsigned belief = find_belief_state(dummy);
  if (belief != 0) dmu.eval(x, mu, function_base(belief));
  return belief;
}

void PerModel::compute_next_state() const {
  for (const unsigned i : step_order) state1[i]->set_value(current_value(trans[i]));
}

/// Sets all variables of period t+1, each after those that it reads.
void PerModel::step_into(unsigned next_belief) const {
  for (std::size_t j = 0; j < dummy1.size(); ++j) dummy1[j]->set_value(beliefs[next_belief][j]);
  compute_next_state();
  dmu.eval(x1, mu1, function_base(next_belief));
}

/// Period t+1 becomes period t.
void PerModel::shift_state() const {
  const auto shift = [](std::span<const Expr> now, std::span<const Expr> next) {
    for (std::size_t i = 0; i < now.size(); ++i) now[i]->set_value(next[i]->value);
  };
  shift(state, state1);
  shift(endog, endog1);
  shift(dummy, dummy1);
}

}  // namespace zel
