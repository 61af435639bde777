#pragma once

#include <string>

#include "command/names.h"

// The print statement. It writes to the output stream, in whatever number format that has.

namespace zel {

/// What stands between two items.
inline std::string print_padding = ", ";

void print_item(const NamedExpr& item);
void print_string(const NamedExpr& text);
void print_char(char c);

// The same for an item that is not the first.
void print_next_item(const NamedExpr& item);
void print_next_string(const NamedExpr& text);

// The listings of the model.
void print_state_vars();
void print_endog_vars();
void print_euler_equations();
void print_transitions();
void print_pert_vars();
void print_random_vars();
void print_model();
void print_derivs();
void print_stats();

}  // namespace zel
