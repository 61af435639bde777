#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "expression/node.h"

// Where tests and simulations get the values of the random variables: from the generators of
// `random_stack`, one for each variable, or from a file of numbers.

namespace zel {

/// Discards the generators, and chooses the ones to come as the source.
void reset_random_data();

/// Chooses a file as the source.
void set_random_data_file(const std::string& name);

/// The file that is the source, if one is.
std::string random_data_file();

/// Starts the source from its beginning for `n` variables, or says why it cannot.
[[nodiscard]] bool prepare_random_draws(std::size_t n);

/// Gives each variable its next value. Returns false at the end of the data.
[[nodiscard]] bool draw_random_values(std::span<const Expr> variables);

void close_random_stream();

}  // namespace zel
