/*
 * Adds transitions, Euler equations and test equations to current_model, after checking that they
 * fit what it already holds. The checks form chains that end at the first refusal, with
 * require_model ahead of whatever dereferences current_model. An equation is stored as one
 * expression, left minus right, next to a matrix and an agent index that may be empty handles.
 * Where a new item could close a circle of definitions, it is put into the model, checked there
 * and taken out again on failure.
 */
#include "command/equations.h"

#include <algorithm>
#include <utility>

#include "command/model_commands.h"
#include "command/operands.h"
#include "expression/algebra.h"
#include "function/array.h"
#include "support/input_frame.h"

namespace zel {
namespace {

// True for an empty list too, so the first equation is free to bring the part or not. Once an
// equation lacks it, the callers refuse later ones that carry it.
bool all_have(const std::vector<Equation>& equations, Expr Equation::*part) {
  return std::ranges::none_of(equations, &Expr::null, part);
}

/// Once an Euler equation has an agent index, a matrix comes only together with one.
bool check_no_agents() {
  return std::ranges::all_of(current_model->euler, &Expr::null, &Equation::agent) ||
         refuse("You have to specify agent index!");
}

/// The matrix of an equation with an agent index is weighed where the agent variable stands for
/// that index. A test moves the variables to its start values after its items.
bool check_transition_matrix(const NamedExpr& operand, const Expr& index = {},
                             bool in_test = false) {
  const SimpleMatrix<Expr>* matrix = matrix_of(operand.e);
  if (matrix == nullptr && operand.e.null())  // after an operand error, which has been reported
    return refuse("The operand is empty, but a matrix is needed.");
  // An empty operand has been turned away above, so there is a node to dereference here.
  if (matrix == nullptr && operand.e->name != nullptr)
    return refuse(operand.e->name, " is not a matrix!");
  if (matrix == nullptr) return refuse(operand.e, " is not a matrix!");
  return current_model->check_given_matrix(operand.e, operand.name, index, in_test);
}

bool check_not_circular(const Expr& symbol) {
  const std::string circle = current_model->circular_definition(symbol);
  return circle.empty() || refuse(circle);
}

// This covers what the index expression itself reaches. A path through a transition is checked
// later, in add_euler_matrix_agent.
bool check_agent_index(const NamedExpr& index) {
  const Expr& agent = current_model->agent;
  return require_scalar(index) &&
         (!reachable_nodes(index.e).contains(agent.node()) ||
          refuse("An agent index cannot depend on the agent variable ", agent, '.'));
}

// With two endogenous variables, the third equation is refused.
bool room_for_euler() {
  return require_model() && (current_model->euler.size() < current_model->nEndogVars ||
                             refuse("More Euler equations than endogenous variables!"));
}

bool room_for_euler_matrix() {
  return room_for_euler() && (all_have(current_model->euler, &Equation::matrix) ||
                              refuse("Transition matrices and Euler equations not match!"));
}

bool append_euler(const NamedExpr& left, const NamedExpr& right, Expr matrix = {},
                  Expr index = {}) {
  NamedExpr equation;
  if (!make_equation(left, right, equation)) return false;
  current_model->euler.push_back({equation.e, std::move(matrix), std::move(index)});
  return true;
}

bool room_for_test_matrix() {
  return require_model() && (all_have(current_model->eqtest, &Equation::matrix) ||
                             refuse("Transition matrices and equations not match!"));
}

bool append_test(const NamedExpr& equation, Expr matrix, Expr index = {}) {
  if (!require_scalar(equation)) return false;
  current_model->eqtest.push_back({equation.e, std::move(matrix), std::move(index)});
  return true;
}

}  // namespace

bool make_equation(const NamedExpr& left, const NamedExpr& right, NamedExpr& result) {
  if (!require_scalar(left) || !require_scalar(right)) return false;
  result = {"", subtract(left.e, right.e)};
  return true;
}

bool add_transition(const NamedExpr& name, const NamedExpr& value) {
  if (!require_model()) return false;
  const Expr variable = find_symbol(name);
  if (variable.null()) return false;
  const std::vector<Expr>& state1 = current_model->state1;
  const auto found = std::ranges::find(state1, variable);
  if (found == state1.end()) return refuse(name.name, "is not a (t+1) state variable.");
  if (!require_scalar(value)) return false;

  // trans runs parallel to state1, so the transition of state1[2] is trans[2]. A second transition
  // for the same variable replaces the first.
  Expr& slot = current_model->trans[found - state1.begin()];
  // The check looks at the model as it stands, so the new value goes in first, and the old one is
  // kept to be put back after a refusal.
  Expr previous = std::exchange(slot, value.e);
  if (check_not_circular(variable)) return true;
  slot = std::move(previous);
  return false;
}

bool clear_trans() {
  if (!require_model()) return false;
  // Empties the slots but keeps their number, since add_transition indexes them by the position in
  // state1.
  std::ranges::fill(current_model->trans, Expr());
  return true;
}

bool add_euler(const NamedExpr& left, const NamedExpr& right) {
  return room_for_euler() && append_euler(left, right);
}

bool add_euler_matrix(const NamedExpr& left, const NamedExpr& right, const NamedExpr& matrix) {
  return room_for_euler_matrix() && check_no_agents() && check_transition_matrix(matrix) &&
         append_euler(left, right, matrix.e);
}

bool add_euler_matrix_agent(const NamedExpr& left, const NamedExpr& right, const NamedExpr& matrix,
                            const NamedExpr& index) {
  if (!room_for_euler_matrix()) return false;
  if (!all_have(current_model->euler, &Equation::agent))
    return refuse("Agent indices and Euler equations not matched!");
  if (!check_agent_index(index) || !check_transition_matrix(matrix, index.e) ||
      !append_euler(left, right, matrix.e, index.e))
    return false;
  // The index may also reach the agent variable through a transition.
  if (check_not_circular(current_model->agent)) return true;
  // Takes out the equation that append_euler has just added, which leaves the list as it was
  // before the call.
  current_model->euler.pop_back();
  return false;
}

bool set_discrete_trans(const NamedExpr& matrix) {
  if (!require_model() || !check_transition_matrix(matrix)) return false;
  current_model->discrete_trans = matrix.e;
  return true;
}

bool add_test_equation(const NamedExpr& equation) {
  // The matrix in force now is stored with the equation, so a later set_discrete_trans does not
  // change it. If none has been set, the equation gets an empty matrix, and room_for_test_matrix
  // then refuses tests that bring their own.
  return require_model() && append_test(equation, current_model->discrete_trans);
}

bool add_test_equation_matrix(const NamedExpr& equation, const NamedExpr& matrix) {
  return room_for_test_matrix() && check_no_agents() && check_transition_matrix(matrix, {}, true) &&
         append_test(equation, matrix.e);
}

bool add_test_equation_agent(const NamedExpr& equation, const NamedExpr& matrix,
                             const NamedExpr& index) {
  if (!room_for_test_matrix()) return false;
  if (!all_have(current_model->eqtest, &Equation::agent))
    return refuse("Agent indices and equations not match!");
  return check_agent_index(index) && check_transition_matrix(matrix, index.e, true) &&
         append_test(equation, matrix.e, index.e);
}

void select_all_euler() {
  if (!require_model()) return;
  // The loop works on copies, so filling in the matrix and moving the equation away leave the
  // Euler list unchanged. A second call appends the equations again.
  for (Equation equation : current_model->euler) {
    if (equation.matrix.null()) equation.matrix = current_model->discrete_trans;
    current_model->eqtest.push_back(std::move(equation));
  }
}

}  // namespace zel
