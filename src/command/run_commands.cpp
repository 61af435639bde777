/*
 * Runs the solve, load, implicit, test and simulate statements on the current model. Operands
 * arrive one call at a time and wait in the variables below until a closing call, such as
 * solve_command or define_implicit, uses and empties them. ex_stack serves two statements, as the
 * arguments of implicit and as the start variables of test, so neither may leave anything in it.
 * Start values fill the listed variables in turn, and each full round runs one test.
 */
#include "command/run_commands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "command/definitions.h"
#include "command/model_commands.h"
#include "command/operands.h"
#include "command/output.h"
#include "solver/nodes/implicit.h"
#include "solver/taylor/derivative_file.h"
#include "support/file_identity.h"
#include "support/input_frame.h"
#include "support/text_file.h"

namespace zel {
namespace {

constexpr unsigned default_draws_limit = 100;

// The options of the `solve` statement being read.
unsigned solve_opt_order = 0;
std::optional<unsigned> solve_opt_euler;
std::optional<unsigned> solve_opt_pass;
std::string solve_opt_deriv;
std::vector<std::string> solve_inputs;

unsigned pending_pass = 0;  ///< from `set pass`
unsigned draws_limit = default_draws_limit;

/// The functions made from a store share it, so it outlasts this list if they do.
std::map<std::string, std::shared_ptr<const DerivStore>> loaded_derivs;

std::vector<NamedExpr> new_names;
std::vector<NamedExpr> ex_stack;
std::size_t start_index = 0;  ///< the entry of `ex_stack` that takes the next start value

bool check_model() {
  return require_model() && (current_model->check() || refuse("Check model failed."));
}

// The pass and order go into the model before the remaining checks, so they stay there even when
// the solve is then refused.
bool run_solve() {
  if (!require_model()) return false;
  PerModel& model = *current_model;
  // A pass given in the statement hides the pending one: with 2 pending and 1 given, nPass becomes
  // 1. With neither, the 0 leaves nPass as it was.
  if (const unsigned pass = solve_opt_pass.value_or(pending_pass); pass != 0) model.nPass = pass;
  if (solve_opt_order != 0) model.nOrder = solve_opt_order;
  if ((solve_opt_euler || !solve_inputs.empty()) && solve_opt_deriv.empty())
    return refuse("missing filename for lower order derivatives");
  if (!check_model()) return false;

  // An Euler equation comes first: with one given, solve_inputs is not used and neither solve call
  // below runs.
  if (solve_opt_euler)
    return write_whole_to_output([&](std::ostream& out) {
      model.compute_equation_coefficients(out, *solve_opt_euler, solve_opt_deriv);
    });
  if (!solve_inputs.empty())
    model.solve_from_coefficients(solve_inputs, solve_opt_deriv);
  else
    model.solve();
  return true;
}

bool check_implicit_count(const char* what, std::size_t given, unsigned expected) {
  return given == expected ||
         refuse("number of ", what, " not match (got ", given, ", should be ", expected, ')');
}

bool make_implicit_functions(const std::string& store_name) {
  const auto found = loaded_derivs.find(store_name);
  if (found == loaded_derivs.end()) return refuse(store_name, ": derivativ data not existed!");
  const auto& store = found->second;
  if (!check_implicit_count("functions", new_names.size(), store->nfuncs()) ||
      !check_implicit_count("arguments", ex_stack.size(), store->nvars()))
    return false;

  // All the functions share this one copy of the arguments, since ex_stack is emptied when the
  // statement ends.
  const auto args = std::make_shared<Arguments>(ex_stack.size());
  std::ranges::transform(ex_stack, args->begin(), &NamedExpr::e);
  unsigned id = 0;
  // Functions are numbered from 1 in the order of the names, so for f and g, f is 1 and g is 2.
  // The first definition that fails stops the rest, and those made before it are not undone here.
  return std::ranges::all_of(new_names, [&](const NamedExpr& name) {
    return define_expression(name, {"", make_implicit(name.name, ++id, args, store)});
  });
}

bool check_start_variables() {
  return std::ranges::all_of(ex_stack, [](const NamedExpr& item) {
    if (holds_value(item.e)) return true;
    return item.name.empty() ? refuse(item.e, " is not a variable")
                             : refuse(item.name, " is not a variable");
  });
}

// With variables a and b, the values 1 2 3 4 set a to 1 and b to 2, run a test, then set a to 3
// and b to 4 and run another. ex_stack must not be empty.
bool assign_start_value(Real value) {
  resolve_variable(ex_stack[start_index].e)->set_value(value);
  if (++start_index < ex_stack.size()) return true;
  // Back to 0 before the check, so that after a refused model finish_test_start does not report a
  // complete point as incomplete.
  start_index = 0;
  if (!check_model()) return false;
  current_model->test(draws_limit, output_stream());
  return true;
}

/// The number that a whole word of a start file writes, if it is a finite one.
std::optional<Real> finite_number(const std::string& word) {
  char* end = nullptr;
  const Real x = std::strtod(word.c_str(), &end);
  // strtod stops at the first character it cannot use, so 1.5x leaves end short of the word and is
  // refused. A word such as nan, inf or 1e999 is read whole but is not finite.
  if (end != word.c_str() + word.size() || !std::isfinite(x)) return std::nullopt;
  return x;
}

/// A word of a data file as a message shows it: its start, with bytes that would not print
/// replaced.
std::string shown_word(const std::string& word) {
  constexpr std::size_t longest = 40;
  std::string shown = word.substr(0, longest);
  std::ranges::replace_if(
      shown, [](char c) { return std::isprint(static_cast<unsigned char>(c)) == 0; }, '?');
  return word.size() > longest ? shown + "..." : shown;
}

/// Every number of the file; none, after saying why, when a word is not a finite number or there is
/// no number at all. The file is read whole before any point is tested, so a bad word anywhere
/// tests nothing and moves no variable.
std::optional<std::vector<Real>> read_start_file(TextStream& file, const std::string& file_name) {
  std::vector<Real> values;
  unsigned line_no = 0;
  for (std::string line; file.read_line(line);) {
    ++line_no;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      const std::optional<Real> value = finite_number(word);
      if (!value) {
        fail("Line ", line_no, " of ", file_name, " holds \"", shown_word(word),
             "\", which is not a finite number, so nothing was tested.");
        return std::nullopt;
      }
      values.push_back(*value);
    }
  }
  // The loop also ends when reading fails. Without this check the numbers read up to then would
  // pass for the whole file.
  if (file.said_fault(", so nothing was tested.")) return std::nullopt;
  if (values.empty()) {
    fail(file_name, " holds no start values, so nothing was tested.");
    return std::nullopt;
  }
  return values;
}

bool read_start_values(const std::string& file_name) {
  if (!check_model()) return false;
  if (file_name.empty()) return fail("Test input filename not specified!");
  if (const char* role = unreadable_role(file_name)) return fail(file_name, role);
  TextFile file(file_name);
  if (!file.can_be_read()) return fail("Fail to open input file ", file_name);
  if (ex_stack.empty())
    return refuse("No start variables are given for the values in ", file_name, '.');
  if (!check_start_variables()) return false;
  const std::optional<std::vector<Real>> values = read_start_file(file, file_name);
  // Six values for two variables run three tests; a seventh leaves start_index at 1, which
  // finish_test_start reports. A failed step stops the rest.
  return values && std::ranges::all_of(*values, assign_start_value);
}

}  // namespace

bool set_solve_order(const NamedExpr& order) { return assign_order(solve_opt_order, order); }

bool set_solve_euler(const NamedExpr& equation) {
  return assign_count(solve_opt_euler, equation, "number of the Euler equation");
}

bool set_solve_pass(const NamedExpr& pass) { return assign_count(solve_opt_pass, pass, "pass", 2); }

bool set_pass(const NamedExpr& pass) { return assign_count(pending_pass, pass, "pass", 2); }

void set_solve_deriv_file(const NamedExpr& file) { solve_opt_deriv = file.name; }

void add_solve_input(const NamedExpr& file) { solve_inputs.push_back(file.name); }

// pending_pass is left alone, because abandon_statement calls this too, and a solve not read to
// its end must not use up the pass that was set.
void reset_solve_options() {
  solve_opt_order = 0;
  solve_opt_euler.reset();
  solve_opt_pass.reset();
  solve_opt_deriv.clear();
  solve_inputs.clear();
}

// The options and the pending pass are dropped even if the solve is refused, so none carries over
// to the next one.
void solve_command() {
  run_solve();
  reset_solve_options();
  pending_pass = 0;
}

void load_command() {
  if (check_model()) current_model->load_derivatives();
}

void load_or_solve() {
  if (check_model() && !current_model->load_derivatives()) current_model->solve();
}

bool load_named_derivs(const NamedExpr& name, const NamedExpr& file) {
  if (loaded_derivs.contains(name.name)) return refuse(name.name, " already existed.");
  if (file.name.empty()) return refuse("Derivative file not specified.");
  if (const char* role = unreadable_role(file.name)) return refuse(file.name, role);
  TextFile in(file.name);
  if (!in) return refuse("Cannnot open file ", file.name);
  auto store = std::make_shared<DerivStore>();
  // A faulted stream gets no message here, only the false result. The store enters the list after
  // a full read, so a failed one leaves the name free.
  if (!read_derivative_data(*store, in))
    return !in.faulted() && refuse("Error reading file ", file.name);
  loaded_derivs[name.name] = std::move(store);
  return true;
}

void free_all_loaded() { loaded_derivs.clear(); }

bool push_new_name(const NamedExpr& name) {
  if (!check_new_symbol(name)) return false;
  new_names.push_back(name);
  return true;
}

void clear_new_names() { new_names.clear(); }

// Any scalar will do here, as implicit takes expressions; whether a start variable can hold a
// value is checked later, by check_start_variables.
bool push_argument(const NamedExpr& argument) {
  if (!require_scalar(argument)) return false;
  ex_stack.push_back(argument);
  return true;
}

void clear_arguments() {
  ex_stack.clear();
  start_index = 0;
}

void define_implicit(const NamedExpr& store_name) {
  make_implicit_functions(store_name.name);
  clear_arguments();
  clear_new_names();
}

bool set_draws_limit(const NamedExpr& limit) {
  if (!assign_count(draws_limit, limit, "limit of draws")) return false;
  // A limit of 0 brings back the default, 100.
  if (draws_limit == 0) draws_limit = default_draws_limit;
  return true;
}

void reset_tests() {
  if (!require_model()) return;
  current_model->eqtest.clear();
  finish_test_start();
}

void test_command() {
  if (check_model()) current_model->test(draws_limit, output_stream());
}

void simulate_command() {
  if (check_model()) current_model->simulate(draws_limit, output_stream());
}

// The whole list is checked before a value is set, so an unfit variable anywhere in it keeps even
// the first value from being assigned.
bool test_start_value(const NamedExpr& value) {
  if (!require_model() || !check_start_variables()) return false;
  const std::optional<Real> number = numeric_value(value);
  return number && assign_start_value(*number);
}

// After seven values for three variables this says (3,1): three variables, and one value since the
// last full round. The index has to be read before clear_arguments sets it to 0.
void finish_test_start() {
  if (start_index != 0) say("Incomplete data (", ex_stack.size(), ',', start_index, ')');
  clear_arguments();
}

void test_from_file(const NamedExpr& file) {
  read_start_values(file.name);
  finish_test_start();
}

}  // namespace zel
