// A belief state is a pattern of 0 and 1 for the dummy variables. Each has its own policy
// functions, and an equation's transition matrix gives the odds of the next one.

#include <algorithm>
#include <cmath>
#include <sstream>

#include "expression/algebra.h"
#include "expression/leaves.h"
#include "function/array.h"
#include "solver/model.h"
#include "solver/nodes/implicit.h"
#include "support/capacity.h"
#include "support/input_frame.h"

namespace zel {
namespace {

/// Says what is wrong with a matrix, after the place of the statement if one is being read.
template <class... Pieces>
bool complain(bool in_statement, const Pieces&... pieces) {
  if (in_statement) print_error_prefix();
  return fail(pieces...);
}

/// The matrix as the user named it, or else its expression.
std::string matrix_text(const Expr& matrix, const std::string& name) {
  if (!name.empty()) return name;
  std::ostringstream text;
  text << matrix;
  return text.str();
}

/// Whether the rows are probability distributions; says which element or row is not.
bool check_probabilities(const Expr& matrix_node, const std::string& name, bool in_statement) {
  const SimpleMatrix<Expr>& matrix = *matrix_of(matrix_node);
  bool ok = true;
  for (unsigned row = 1; row <= matrix.rows(); ++row) {
    Real sum = 0;
    for (unsigned col = 1; col <= matrix.cols(); ++col) {
      const Real p = current_value(matrix(row, col));
      if (!(p >= -matrix_tolerance)) {
        ok = complain(in_statement, "element (", row, ',', col,
                      std::isnan(p) ? ") is not a number!" : ") is negative!");
        break;
      }
      sum += p;
    }
    if (std::abs(sum - 1) > matrix_tolerance)
      return complain(in_statement, "matrix ", matrix_text(matrix_node, name), ": row(", row,
                      ") not sum up to 1.");
  }
  return ok;
}

}  // namespace

bool check_transition_matrix(const Expr& matrix_node, const std::string& name, bool in_statement) {
  const SimpleMatrix<Expr>& matrix = *matrix_of(matrix_node);
  if (matrix.rows() != matrix.cols())
    return complain(in_statement, "matrix ", matrix_text(matrix_node, name),
                    " not square. rows:", matrix.rows(), ", cols:", matrix.cols());
  return check_probabilities(matrix_node, name, in_statement) ||
         complain(in_statement, matrix, '\n');
}

Real PerModel::count_belief_states() const { return std::exp2(dummy.size()); }

bool PerModel::check_belief_capacity() const {
  return check_capacity("The set of belief states", count_belief_states(), "states",
                        static_cast<Real>(sizeof(BeliefPattern) + dummy.size() * sizeof(int)));
}

/// State b has the binary digits of 2^n - b, the first dummy variable being the most significant.
/// So the first state is all ones and the last all zeros.
void PerModel::make_belief_states() {
  const std::size_t n = dummy.size();
  beliefs = SimpleVector<BeliefPattern>(std::size_t{1} << n);
  for (unsigned b = 1; b <= nDiscState(); ++b)
    for (std::size_t digit = n; digit-- > 0;)
      beliefs[b].push_back(static_cast<int>((nDiscState() - b) >> digit & 1U));
}

bool PerModel::check_matrix_size(const Expr& matrix, const std::string& user) const {
  const auto nstates = static_cast<std::size_t>(count_belief_states());
  if (matrix.null())
    return fail(user, " has no transition matrix, but the model has ", nstates, " belief states.");
  const unsigned size = matrix_of(matrix)->rows();
  return size == nstates || fail(user, " has a transition matrix of size ", size,
                                 ", but the model has ", nstates, " belief states.");
}

/// A matrix is checked where it is declared, but the values of its entries may have moved since.
/// The name that it was given then may have gone, or stand for another matrix, since; its display
/// name goes with it.
bool PerModel::check_matrix(const Expr& matrix, const std::string& user) const {
  return check_matrix_size(matrix, user) &&
         check_transition_matrix(matrix, matrix->name != nullptr ? matrix->name : "", false);
}

/// Whether each equation has the matrix that it needs, if it needs one. An equation with an agent
/// index weighs by its matrix where the agent variable has the value of that index.
bool PerModel::check_matrices(std::span<const Equation> equations, const char* kind) const {
  if (!beliefs_move()) return true;
  const Real idle_agent = get_value(agent);
  bool ok = true;
  for (std::size_t i = 0; ok && i < equations.size(); ++i) {
    const Equation& equation = equations[i];
    if (!agent.null() && !equation.agent.null()) agent->set_value(current_value(equation.agent));
    ok = check_matrix(equation.matrix, kind + (" equation " + std::to_string(i + 1)));
    if (!agent.null()) agent->set_value(idle_agent);
  }
  return ok;
}

/// The state whose pattern is the current values of `dummies`; 0, with a message, if none is.
unsigned PerModel::find_belief_state(std::span<const Expr> dummies) const {
  if (beliefs[1].size() != dummies.size()) {
    say("The solution has no belief states for the dummy variables: only pass 2 makes them.");
    return 0;
  }
  unsigned digits = 0;
  for (const Expr& variable : dummies) {
    if (variable->value != 0 && variable->value != 1) {
      say("No belief state has ", variable, " = ", variable->value, ": it must be 0 or 1.");
      return 0;
    }
    digits = 2 * digits + static_cast<unsigned>(variable->value);
  }
  return nDiscState() - digits;
}

Real PerModel::transition_probability(const Expr& matrix, unsigned belief, unsigned next) const {
  return beliefs_move() ? current_value((*matrix_of(matrix))(belief, next)) : 1;
}

/// Makes the dummy variables and the placeholders of one period stand for a belief state.
void PerModel::bind_belief_state(unsigned belief, std::span<const Expr> dummies,
                                 SimpleVector<FakeInfo>& records) const {
  for (std::size_t j = 0; j < dummies.size(); ++j)
    set_definition(dummies[j], beliefs[belief][j] == 1 ? ex_one : ex_zero);
  for (unsigned i = 1; i <= records.size(); ++i)
    records[i] = {.pvalu = &dmu, .id = function_base(belief) + i, .nknown = nStateVars};
}

void PerModel::set_atom_values() const {
  for (std::size_t i = 0; i < atom.size(); ++i) atom[i]->set_value(current_value(atomex[i]));
}

/// The expectation of `term()` in a belief state, averaged over the next belief state. Each term is
/// reduced while its own next state is bound.
Expr PerModel::average_over_beliefs(unsigned belief, const Expr& matrix,
                                    const std::function<Expr()>& term) {
  stage2_active = true;
  bind_belief_state(belief, dummy, info);
  PartialSum average;
  for (unsigned next = 1; next <= count_next_beliefs(); ++next) {
    if (nStateVars > 0) bind_belief_state(next, dummy1, info1);
    set_atom_values();
    const Real probability = transition_probability(matrix, belief, next);
    if (probability != 0) accumulate_term(probability, term().expectation(), average);
  }
  info.fill({});
  info1.fill({});
  stage2_active = false;
  return make_sum(std::move(average));
}

Expr PerModel::belief_expectation(const Expr& eq, unsigned belief, const Expr& matrix) {
  return average_over_beliefs(belief, matrix, [&] { return eq; });
}

Expr PerModel::belief_derivative(const Expr& eq, unsigned belief, const Expr& matrix,
                                 const Expr& var) {
  return average_over_beliefs(belief, matrix, [&] { return eq.derivative(var); });
}

}  // namespace zel
