// The solved model run forward in time. The Taylor polynomials are iterated as they are, unpruned.

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "function/array.h"
#include "solver/bindings.h"
#include "solver/model.h"
#include "solver/random/random_data.h"
#include "support/mersenne_twister.h"
#include "support/number_format.h"

namespace zel {
namespace {

/// Draws a column from `row`, the probabilities of row `current` of `matrix`; 0, with a report, if
/// the row does not reach the draw.
unsigned draw_next_state(unsigned current, std::span<const Real> row,
                         const SimpleMatrix<Expr>& matrix) {
  const Real u = draw_uniform();
  Real total = 0;
  unsigned last_possible = 0;
  for (unsigned j = 1; j <= row.size(); ++j) {
    const Real probability = row[j - 1];
    total += probability;
    if (probability > 0) last_possible = j;
    if (probability > 0 && u <= total) return j;
  }
  if (last_possible != 0 && u - total <= matrix_tolerance) return last_possible;
  say("U = ", u, ", A(", current, ") = [", matrix.row(current), ']');
  return 0;
}

/// Whether an entry of `matrix` depends on a variable of one of `lists`.
bool reads_any(const SimpleMatrix<Expr>& matrix,
               std::initializer_list<const std::vector<Expr>*> lists) {
  NodeSet read;
  for (unsigned i = 1; i <= matrix.rows(); ++i)
    for (unsigned j = 1; j <= matrix.cols(); ++j) read.merge(reachable_nodes(matrix(i, j)));
  return std::ranges::any_of(lists, [&](const std::vector<Expr>* list) {
    return std::ranges::any_of(
        *list, [&](const Expr& variable) { return read.contains(variable.node()); });
  });
}

}  // namespace

/// Without a matrix to draw from, the t+1 dummy variables stay as they are. The row is weighed as
/// a test weighs it, the t+1 dummies, states and endogenous variables standing for each next belief
/// state in turn if `reads_next`, and checked where it is drawn from, since the state may have
/// moved it.
unsigned PerModel::choose_next_belief(unsigned belief, bool reads_next) const {
  if (dummy.empty() || discrete_trans.null()) return find_belief_state(dummy1);
  const SimpleMatrix<Expr>& matrix = *matrix_of(discrete_trans);
  std::vector<Real> row(matrix.cols());
  std::optional<KeptValues> kept;
  if (reads_next) {
    std::vector<Expr> next = dummy1;
    for (const auto* list : {&state1, &endog1}) next.insert(next.end(), list->begin(), list->end());
    kept.emplace(std::move(next));
  }
  for (unsigned j = 1; j <= matrix.cols(); ++j) {
    if (reads_next) step_into(j);
    row[j - 1] = current_value(matrix(belief, j));
  }
  kept.reset();  // the draw reads the t+1 values as they were
  if (!check_transition_row(discrete_trans, belief, row)) return 0;
  return draw_next_state(belief, row, matrix);
}

void PerModel::simulate(unsigned limit, std::ostream& out) {
  if (nStateVars == 0) return say("No state variable, nothing to simulate.");
  say("Doing simulations...");
  if (eqtest.empty()) return say("No equation defined!");
  unsigned belief = start_run(out);
  if (belief == 0) return;
  if (!dummy.empty() && !discrete_trans.null() &&
      !check_matrix_size(discrete_trans, "The simulation"))
    return;
  if (!out) return say("Cannot write simulation output.");
  if (!prepare_random_draws(randvars.size())) return;

  const bool reads_next =
      !discrete_trans.null() && reads_any(*matrix_of(discrete_trans), {&dummy1, &state1, &endog1});
  SimpleVector<Real> row(eqtest.size());
  sumstat = SumStat(row.size());
  for (unsigned period = 1; period <= limit && out.good() && draw_random_values(randvars);
       ++period) {
    belief = choose_next_belief(belief, reads_next);
    if (belief == 0) {
      say("The simulation stops in period ", period, '.');
      break;
    }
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
