#pragma once

#include <string>

#include "solver/taylor/packed_deriv.h"
#include "support/text_file.h"

// A derivative data file holds, as text: the order and the numbers of variables and of functions;
// the expansion point; then one line for each block of the store, with an empty line before and
// after each order. The reader takes any white space between the numbers.
//
// These functions say why they fail, and a failed read leaves the store as it was.

namespace zel {

[[nodiscard]] bool write_derivative_file(const DerivStore& store, const std::string& file_name);

/// Says nothing of a bad header, nor of which file it reads: the caller adds that. A file that is
/// no text has said so.
[[nodiscard]] bool read_derivative_data(DerivStore& store, TextStream& in);

/// Reads from `in`, which is open on the named file.
[[nodiscard]] bool read_derivative_file(DerivStore& store, TextStream& in,
                                        const std::string& file_name);

[[nodiscard]] bool load_derivative_file(DerivStore& store, const std::string& file_name);

/// For a store that was read from a file, a bound on the relative error of its numbers.
Real relative_rounding(const DerivStore& store);

}  // namespace zel
