// The solved model run forward in time. The Taylor polynomials are iterated as they are, unpruned.

#include "function/array.h"
#include "solver/model.h"
#include "solver/random/random_data.h"
#include "support/mersenne_twister.h"
#include "support/number_format.h"

namespace zel {
namespace {

/// Draws a column from row `current`; 0, with a report, if the row does not reach the draw.
unsigned draw_next_state(unsigned current, const SimpleMatrix<Expr>& matrix) {
  const Real u = draw_uniform();
  Real total = 0;
  unsigned last_possible = 0;
  for (unsigned j = 1; j <= matrix.cols(); ++j) {
    const Real probability = current_value(matrix(current, j));
    total += probability;
    if (probability > 0) last_possible = j;
    if (probability > 0 && u <= total) return j;
  }
  if (last_possible != 0 && u - total <= matrix_tolerance) return last_possible;
  say("U = ", u, ", A(", current, ") = [", matrix.row(current), ']');
  return 0;
}

}  // namespace

/// Without a matrix to draw from, the t+1 dummy variables stay as they are.
unsigned PerModel::choose_next_belief(unsigned belief) const {
  if (dummy.empty() || discrete_trans.null()) return find_belief_state(dummy1);
  compute_next_state();  // the probabilities may depend on it
  return draw_next_state(belief, *matrix_of(discrete_trans));
}

void PerModel::simulate(unsigned limit, std::ostream& out) {
  if (nStateVars == 0) return say("No state variable, nothing to simulate.");
  say("Doing simulations...");
  if (eqtest.empty()) return say("No equation defined!");
  unsigned belief = start_run(out);
  if (belief == 0) return;
  if (!dummy.empty() && !discrete_trans.null() && !check_matrix(discrete_trans, "The simulation"))
    return;
  if (!out) return say("Cannot write simulation output.");
  if (!prepare_random_draws(randvars.size())) return;

  SimpleVector<Real> row(eqtest.size());
  sumstat = SumStat(row.size());
  for (unsigned period = 1; period <= limit && out.good() && draw_random_values(randvars);
       ++period) {
    belief = choose_next_belief(belief);
    if (belief == 0) break;
    step_into(belief);
    for (unsigned k = 1; k <= row.size(); ++k) row[k] = current_value(eqtest[k - 1].residual);
    if (print_serno) out << period << output_delim;
    write_row(out, row);
    sumstat.add(row);
    shift_state();
  }
  close_random_stream();
}

}  // namespace zel
