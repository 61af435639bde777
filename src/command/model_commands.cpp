/*
 * Builds up the model that the statements describe. define_model points current_model at
 * session_model and sets it up from the model_opt_ values; while current_model is null,
 * require_model refuses the other statements. These find or declare variables, check their roles
 * and the room left, and append them to the lists of the model. Paired lists such as state and
 * state1 match by position, so they have to grow together.
 */
#include "command/model_commands.h"

#include <optional>
#include <utility>

#include "command/operands.h"
#include "expression/leaves.h"
#include "function/array.h"
#include "support/input_frame.h"

namespace zel {
namespace {

PerModel session_model;

struct VariablePair {
  Expr now;
  Expr next;
};

bool refuse_second_role(const NamedExpr& name) {
  return refuse(name.name, " cannot have two roles in the model.");
}

/// An existing variable that has no role yet; empty after a refusal.
Expr find_free_variable(const NamedExpr& name) {
  Expr variable = find_variable(name);
  if (variable.null() || !current_model->has_role(variable)) return variable;
  refuse_second_role(name);
  return {};
}

// Two equal names would both pass has_role, since neither variable has a role until the pair is
// appended.
bool check_distinct(const NamedExpr& now, const NamedExpr& next) {
  return now.name != next.name || refuse_second_role(now);
}

std::optional<VariablePair> find_free_pair(const NamedExpr& now, const NamedExpr& next) {
  if (find_symbol(now).null() || find_symbol(next).null() || find_free_variable(now).null() ||
      find_free_variable(next).null() || !check_distinct(now, next))
    return std::nullopt;
  return VariablePair{find_symbol(now), find_symbol(next)};
}

// Both names and the value are checked before the first declaration, so a refusal leaves no half
// of a pair behind. The two variables start from the same number.
std::optional<VariablePair> declare_pair(const NamedExpr& now, const NamedExpr& next,
                                         const NamedExpr& value) {
  if (!check_new_symbol(now) || !check_new_symbol(next) || !check_distinct(now, next))
    return std::nullopt;
  const std::optional<Real> number = numeric_value(value);
  if (!number) return std::nullopt;
  return VariablePair{declare_variable(now, *number), declare_variable(next, *number)};
}

// An empty pair stands for a refusal by the function that looked for it. It becomes the false
// result here, and neither list grows.
bool append_pair(const std::optional<VariablePair>& pair, std::vector<Expr>& now,
                 std::vector<Expr>& next) {
  if (!pair) return false;
  now.push_back(pair->now);
  next.push_back(pair->next);
  return true;
}

// The number given in the model statement is the limit: with 2 declared, a third variable is
// refused.
bool check_room(const std::vector<Expr>& list, unsigned declared, const char* kind) {
  return list.size() < declared || refuse("More ", kind, " variables than declared!");
}

bool room_for_state() {
  return require_model() && check_room(current_model->state, current_model->nStateVars, "state");
}

bool room_for_endog() {
  return require_model() &&
         check_room(current_model->endog, current_model->nEndogVars, "endogenous");
}

bool room_for_endog_pair() {
  // The lengths differ once a single variable has been added. With endog = {k, c} and endog1 =
  // {k1}, the next partner would land at index 1, beside c.
  return room_for_endog() && (current_model->endog.size() == current_model->endog1.size() ||
                              refuse("A pair of endogenous variables cannot follow a single one."));
}

bool append_state(const std::optional<VariablePair>& pair) {
  // A new state gets an empty transition slot at the index that it has in state1, where
  // add_transition looks for it.
  if (pair) current_model->trans.emplace_back();
  return append_pair(pair, current_model->state, current_model->state1);
}

/// The model's own namesake of an existing variable. The old one is bound to it, so that
/// expressions already written reach it.
Expr take_over(const Expr& variable) {
  Expr own = Symbol(variable->name, variable->value);
  set_definition(variable, own);
  return own;
}

bool check_model_options() {
  if (current_model->order_valid()) return refuse("Cannot redefine model! Use clear first.");
  if (model_opt_order == 0) return refuse("Order can not be zero.");
  if (model_opt_nendog == 0) return refuse("No endogenous varibale!");
  return model_opt_nstate + model_opt_npert != 0 ||
         refuse("No state variable and no pert variable!");
}

}  // namespace

bool require_model() { return current_model != nullptr || refuse("No model defined!"); }

bool define_model() {
  // Set before the checks, because check_model_options asks this model whether it is already in
  // use.
  current_model = &session_model;
  const bool valid = check_model_options();
  if (valid)
    current_model->init(std::move(model_opt_name), model_opt_order, model_opt_nendog,
                        model_opt_nstate, model_opt_npert);
  // Done after a refusal as well, so that the options do not carry over into the next model
  // statement. It also puts the name, which may have been moved from, back into a known state.
  reset_model_options();
  return valid;
}

void reset_model_options() {
  model_opt_name.clear();
  model_opt_order = model_opt_nendog = model_opt_nstate = model_opt_npert = 0;
}

bool add_state_pair(const NamedExpr& now, const NamedExpr& next) {
  return room_for_state() && append_state(find_free_pair(now, next));
}

bool define_state_pair(const NamedExpr& now, const NamedExpr& next, const NamedExpr& value) {
  return room_for_state() && append_state(declare_pair(now, next, value));
}

bool state_not_paired() { return refuse("State variables should be in pairs"); }

bool add_endog_pair(const NamedExpr& now, const NamedExpr& next) {
  if (!room_for_endog_pair()) return false;
  std::optional<VariablePair> pair = find_free_pair(now, next);
  // Both variables must have been found before either is taken over, since take_over changes the
  // old variable.
  if (pair) pair = {take_over(pair->now), take_over(pair->next)};
  return append_pair(pair, current_model->endog, current_model->endog1);
}

bool define_endog_pair(const NamedExpr& now, const NamedExpr& next, const NamedExpr& value) {
  return room_for_endog_pair() &&
         append_pair(declare_pair(now, next, value), current_model->endog, current_model->endog1);
}

bool add_endog_var(const NamedExpr& name) {
  if (!room_for_endog()) return false;
  const Expr variable = find_free_variable(name);
  if (variable.null()) return false;
  // endog grows here and endog1 does not, so room_for_endog_pair refuses pairs from now on.
  current_model->endog.push_back(take_over(variable));
  return true;
}

bool define_endog_var(const NamedExpr& name, const NamedExpr& value) {
  if (!require_model()) return false;
  // This is the declared number, so the statement is refused even before the first state has been
  // added.
  if (current_model->nStateVars != 0)
    return refuse("Endogenous variables not in pair for dynamic system.");
  if (!room_for_endog() || !check_new_symbol(name)) return false;
  const std::optional<Real> number = numeric_value(value);
  if (number) current_model->endog.push_back(declare_variable(name, *number));
  return number.has_value();
}

bool add_pert_var(const NamedExpr& name) {
  if (!require_model() ||
      !check_room(current_model->pert, current_model->nPertVars, "perturbation"))
    return false;
  const Expr variable = find_free_variable(name);
  if (variable.null()) return false;
  // The variable itself joins the model, without the namesake that an existing endogenous variable
  // gets.
  current_model->pert.push_back(variable);
  return true;
}

bool add_random_var(const NamedExpr& name) {
  if (!require_model()) return false;
  const Expr variable = find_symbol(name);
  if (variable.null()) return false;
  if (variable.type() != EX_MOMENT) return refuse(name.name, " is not a random variable");
  current_model->randvars.push_back(variable);
  return true;
}

// Both variables start at 0. There is no declared number for these pairs, and so no check_room.
bool define_discrete_pair(const NamedExpr& now, const NamedExpr& next) {
  return require_model() && append_pair(declare_pair(now, next, {"", ex_zero}),
                                        current_model->dummy, current_model->dummy1);
}

bool define_agent(const NamedExpr& name) {
  if (!require_model()) return false;
  if (!current_model->agent.null()) return refuse("Redefinition of agent variable!");
  if (!check_new_symbol(name)) return false;
  current_model->agent = declare_variable(name, 0);
  return true;
}

bool make_atom(const NamedExpr& name) {
  if (!require_model()) return false;
  const NamedExpr* entry = expr_table.find(name);
  if (entry == nullptr || !is_scalar(entry->e))
    return refuse(name.name, " is not an expandable expression");
  const Expr expression = entry->e;
  // With x at 3, the expression y = 2*x gives a symbol y with the value 6, which is then bound to
  // 2*x.
  const Expr symbol = declare_variable(name, current_value(expression));
  // A leaf such as a plain variable may be in use under its own name, so the new name goes to
  // composite nodes alone.
  if (is_composite(expression)) expression->name = symbol->name;
  set_definition(symbol, expression);
  // atom and atomex run parallel: the symbol at an index stands for the expression at the same
  // index.
  current_model->atom.push_back(symbol);
  current_model->atomex.push_back(expression);
  return true;
}

bool clear_random_vars() {
  if (!require_model()) return false;
  current_model->randvars.clear();
  return true;
}

}  // namespace zel
