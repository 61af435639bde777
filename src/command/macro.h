#pragma once

#include "command/names.h"

// Calls of built-in and user-defined functions. A user's function is a macro: a call expands its
// body on the spot, and the result keeps no trace of the function.

namespace zel {

/// Opens the argument list of a call.
void push_arg_list();
[[nodiscard]] bool push_arg(const NamedExpr& argument);

/// Closes the list and calls the user's function of that name, or else the built-in one.
[[nodiscard]] bool apply_function(const NamedExpr& name, NamedExpr& result);
[[nodiscard]] bool apply_builtin_function(const NamedExpr& name, NamedExpr& result);

void clear_args_stack();

// A definition: its parameters, then its name, then its body.
[[nodiscard]] bool add_macro_arg(const NamedExpr& parameter);
[[nodiscard]] bool begin_macro_def(const NamedExpr& name);

/// Without a scalar for a body, the function is dropped.
void end_macro_def(const NamedExpr& body);

/// The parameter of that name while a body is being read; otherwise null.
const NamedExpr* lookup_macro_arg(const NamedExpr& name);

/// Deletes all functions, at the end of the run.
void clear_macros();

}  // namespace zel
