#pragma once

#include <string>

#include "command/names.h"

// The statements that run the model or bring solved ones in, and what they collect on the way.

namespace zel {

// solve. Its options last for one statement.
[[nodiscard]] bool set_solve_order(const NamedExpr& order);
[[nodiscard]] bool set_solve_euler(const NamedExpr& equation);
[[nodiscard]] bool set_solve_pass(const NamedExpr& pass);
void set_solve_deriv_file(const NamedExpr& file);
void add_solve_input(const NamedExpr& file);
void solve_command();
void reset_solve_options();

/// set pass: waits for the next `solve` that is read to its end.
[[nodiscard]] bool set_pass(const NamedExpr& pass);

void load_command();
void load_or_solve();

// implicit, and the stores that it takes its functions from.
bool load_named_derivs(const NamedExpr& name, const NamedExpr& file);
void free_all_loaded();
[[nodiscard]] bool push_new_name(const NamedExpr& name);
void clear_new_names();
void define_implicit(const NamedExpr& store_name);

/// Takes an argument of `implicit`, or a variable of the `start` list of `test`.
[[nodiscard]] bool push_argument(const NamedExpr& argument);
void clear_arguments();

// test and simulate
[[nodiscard]] bool set_draws_limit(const NamedExpr& limit);
void reset_tests();
void test_command();
void simulate_command();

/// Gives the next start variable its value, and runs a test after the last.
[[nodiscard]] bool test_start_value(const NamedExpr& value);
void finish_test_start();

/// The same with the values of a file.
void test_from_file(const NamedExpr& file);

}  // namespace zel
