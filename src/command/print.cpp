/*
 * Writes operands and the parts of the current model as readable text to output_stream().
 * print_item() chooses the form of a single operand by its type, while the model listings pass
 * has_entries() first and then show their expressions mostly through print_variable().
 * `unended_line` is shared state: it points to the stream while a printed line lacks its newline,
 * and is null once the line has ended.
 */
#include "command/print.h"

#include <ostream>
#include <utility>

#include "command/model_commands.h"
#include "command/output.h"
#include "function/array.h"
#include "support/input_frame.h"
#include "support/number_format.h"

namespace zel {
namespace {

/// Shows what a node is, not what it is called. Its operands keep their names.
void print_without_name(const Expr& e) {
  // The name is taken off the node itself, because a named node would print as its name instead of
  // its formula. It must be put back, since other expressions that hold this node show it by that
  // name.
  const char* name = std::exchange(e->name, nullptr);
  output_stream() << e;
  e->name = name;
}

void print_array_variable(const Expr& array) {
  print_without_name(array);
  output_stream() << ";\n";
  // The newline just written ends the line that print_item() had marked as open.
  unended_line = nullptr;
}

/// A variable that has lost its name to `clear` shows its code, as it does within an expression.
bool has_code(const Expr& e) { return e.type() == EX_SYMBOL || e.type() == EX_MOMENT; }

void print_variable(const Expr& e) {
  std::ostream& os = output_stream();
  // A named formula shows as name and formula, a variable as name and number. A formula without a
  // name gets no left side at all.
  if (!e.null() && e->name != nullptr)
    os << e->name << " = ";
  else if (has_code(e)) {
    e->print_structure(os);
    os << " = ";
  }
  // The null test must come first, because the last branch reads the node's value.
  if (e.null())
    os << "(undefined)";
  else if (is_composite(e))
    print_without_name(e);
  else
    os << InFull{e->value};
  os << '\n';
}

void print_variables(const char* heading, const std::vector<Expr>& variables) {
  output_stream() << heading << '\n';
  for (const Expr& variable : variables) {
    output_stream() << "  ";
    print_variable(variable);
  }
}

/// Whether there is a model with something in this list; says so if not.
template <class List>
bool has_entries(List PerModel::*list, const char* what) {
  // A missing model is a refusal, but an empty list is only noted in the report, so print_model()
  // can go on to its next section.
  if (!require_model()) return false;
  const bool empty = (current_model->*list).empty();
  if (empty) output_stream() << what << " not defined!\n";
  return !empty;
}

}  // namespace

void print_item(const NamedExpr& item) {
  std::ostream& os = output_stream();
  unended_line = &os;
  if (!item.name.empty()) os << item.name << " = ";
  const Expr& e = item.e;
  switch (e.type()) {
    case EX_NONE:
      os << "(undefined, type 0)";
      break;
    case EX_CONST:
    case EX_SYMBOL:
      // A symbol that stands for an expression shows its current number here, not its formula.
      os << InFull{current_value(e)};
      break;
    case EX_MOMENT:
      // Printed under its own name, a moment shows its value, as the name is already on the left.
      // Under another name, or none, the moment itself is shown. The null test must precede the
      // comparison, since a std::string cannot be compared with a null pointer.
      if (e->name != nullptr && item.name == e->name)
        os << InFull{e->value};
      else
        os << e;
      break;
    case EX_VECTOR:
    case EX_MATRIX:
      print_array_variable(e);
      break;
    case EX_KAI:  // a leaf, whose name is all there is to show of it
    case EX_IMPLICIT:
    case EX_IMPLICIT_DERIV:
      os << e;
      break;
    default:
      print_without_name(e);
  }
}

void print_string(const NamedExpr& text) {
  unended_line = &output_stream();
  *unended_line << text.name;
}

void print_char(char c) {
  output_stream() << c;
  // Other characters leave the mark as it was.
  if (c == '\n') unended_line = nullptr;
}

void print_next_item(const NamedExpr& item) {
  output_stream() << print_padding;
  print_item(item);
}

void print_next_string(const NamedExpr& text) {
  output_stream() << print_padding;
  print_string(text);
}

void print_state_vars() {
  if (!has_entries(&PerModel::state, "State variables")) return;
  print_variables("****State variables\n**current:", current_model->state);
  print_variables("**future:", current_model->state1);
  print_char('\n');
}

void print_endog_vars() {
  if (!has_entries(&PerModel::endog, "Endogenous variables")) return;
  print_variables("****Endogenous variables\n**current:", current_model->endog);
  // The future values are listed only if the model has state variables.
  if (current_model->nStateVars != 0) print_variables("**future:", current_model->endog1);
  print_char('\n');
}

void print_euler_equations() {
  if (!has_entries(&PerModel::euler, "Euler equations")) return;
  std::ostream& os = output_stream();
  os << "****Euler equations:\n";
  for (const Equation& equation : current_model->euler) {
    // The line starts with the residual's current value: for an unnamed x - y with x = 3 and y =
    // 1, it is 2, followed by the formula.
    os << InFull{current_value(equation.residual)} << " = ";
    print_variable(equation.residual);
    os << '\n';
  }
  // A mismatch is written into the report and does not stop the printing. It is not reached with
  // no equations at all, as has_entries() has then returned.
  if (current_model->euler.size() != current_model->endog.size())
    os << "Error: # Euler equations not equal to # endogenous variables!\n";
  os << '\n';
}

void print_transitions() {
  if (!has_entries(&PerModel::trans, "Transition equations")) return;
  std::ostream& os = output_stream();
  os << "****Transition equations:\n";
  // Transition i belongs to future state i, so `state1` must be at least as long as `trans`.
  for (std::size_t i = 0; i < current_model->trans.size(); ++i) {
    const Expr& transition = current_model->trans[i];
    os << "  " << current_model->state1[i] << " = ";
    // A plain variable shows just its name, where print_variable() would add its value. An empty
    // transition is not a symbol, and so prints as undefined.
    if (transition.type() != EX_SYMBOL)
      print_variable(transition);
    else if (transition->name != nullptr)
      os << transition->name << '\n';
    else
      os << transition << '\n';
  }
  os << '\n';
}

void print_pert_vars() {
  if (!has_entries(&PerModel::pert, "Perturbation variables")) return;
  print_variables("****Perturbation variable(s):", current_model->pert);
  print_char('\n');
}

void print_random_vars() {
  if (!has_entries(&PerModel::randvars, "Random variables")) return;
  print_variables("****Random variable(s):", current_model->randvars);
  print_char('\n');
}

void print_model() {
  if (!require_model()) return;
  const PerModel& model = *current_model;
  output_stream() << "MODEL:  " << (model.name.empty() ? "(unnamed)" : model.name)
                  << "\norder:      " << model.nOrder << "\nstate vars: " << model.nStateVars
                  << "\nendog vars: " << model.nEndogVars << "\npert vars:  " << model.nPertVars
                  << '\n';
  // Each section checks its own list, so a partly declared model prints too, with a note for each
  // list that is empty.
  print_state_vars();
  print_endog_vars();
  print_random_vars();
  print_pert_vars();
  print_transitions();
  print_euler_equations();
}

void print_derivs() {
  if (require_model()) current_model->print_derivatives(output_stream());
}

void print_stats() {
  if (require_model()) print_summary_stats(current_model->sumstat, output_stream());
}

}  // namespace zel
