// How well the solution satisfies equations at one point: their means over draws of the next
// period.

#include <vector>

#include "solver/bindings.h"
#include "solver/model.h"
#include "solver/random/random_data.h"
#include "support/number_format.h"

namespace zel {

void PerModel::test(unsigned limit, std::ostream& out) {
  say("Testing equations...");
  if (eqtest.empty()) return say("No computation has been done!");
  const unsigned belief = start_run(out);
  if (belief == 0 || !check_matrices(eqtest, "Test") || !prepare_random_draws(randvars.size()))
    return;

  // The agent variable stands for each equation's index only while the test lasts.
  const KeptValues idle(agent.null() ? std::vector<Expr>() : std::vector{agent});
  SimpleVector<Real> means(eqtest.size());
  SimpleMatrix<Real> weights(count_next_beliefs(), static_cast<unsigned>(eqtest.size()));
  SimpleMatrix<Real> values(count_next_beliefs(), static_cast<unsigned>(eqtest.size()));
  const Real idle_agent = get_value(agent);
  const unsigned wanted = randvars.empty() ? 1 : limit;
  unsigned draws = 0;
  for (; draws < wanted && draw_random_values(randvars); ++draws)
    if (!add_test_draw(belief, idle_agent, weights, values, means)) {
      close_random_stream();
      return say("The test stops at draw ", draws + 1, " and writes no means.");
    }
  close_random_stream();

  if (draws == 0) return say("The random data hold no complete draw, so nothing was tested.");
  for (Real& total : means) total /= draws;
  write_row(out, means);
}

/// Adds each equation's value under the current draw, averaged over the next belief state. An
/// equation without an agent index sees the agent variable at `idle_agent`. Column k of `weights`
/// and `values` takes the probabilities and the values of equation k, one row for each next state.
/// False, with a message, if those probabilities are no distribution; then nothing is added.
bool PerModel::add_test_draw(unsigned belief, Real idle_agent, SimpleMatrix<Real>& weights,
                             SimpleMatrix<Real>& values, SimpleVector<Real>& totals) const {
  const unsigned nnext = count_next_beliefs();
  // Without belief states to move between there is no row to check, and each value adds at once.
  const bool weighed = beliefs_move();
  for (unsigned next = 1; next <= nnext; ++next) {
    for (unsigned k = 1; k <= totals.size(); ++k) {
      const Equation& equation = eqtest[k - 1];
      if (!agent.null()) {
        // The index may read the t+1 dummy variables, and the next period the agent variable.
        if (nStateVars > 0) set_next_belief(next);
        agent->set_value(equation.agent.null() ? idle_agent : current_value(equation.agent));
      }
      // Only the agent can make the next period differ from one equation to another.
      if (nStateVars > 0 && (k == 1 || !agent.null())) step_into(next);
      const Real p = transition_probability(equation.matrix, belief, next);
      const Real value = p != 0 ? current_value(equation.residual) : 0;
      if (!weighed) {
        totals[k] += p * value;
        continue;
      }
      weights(next, k) = p;
      values(next, k) = value;
    }
  }
  if (!weighed) return true;
  for (unsigned k = 1; k <= totals.size(); ++k)
    if (!check_transition_row(eqtest[k - 1].matrix, belief, {&weights(1, k), nnext})) return false;
  for (unsigned k = 1; k <= totals.size(); ++k)
    for (unsigned next = 1; next <= nnext; ++next)
      if (weights(next, k) != 0) totals[k] += weights(next, k) * values(next, k);
  return true;
}

}  // namespace zel
