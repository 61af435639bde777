#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "solver/taylor/packed_deriv.h"
#include "support/text_file.h"
#include "support/whole_file.h"

// A derivative data file holds, as text: the order and the numbers of variables and of functions;
// the expansion point; then one line for each block of the store, with an empty line before and
// after each order. The reader takes any white space between the numbers.
//
// These functions say why they fail, and a failed read leaves the store as it was.

namespace zel {

/// Writes the store to the named file, whole, or leaves the file as it was. Given `draft`, the new
/// file does not take the name yet: `*draft` holds it, finished, for the caller to name or undo.
[[nodiscard]] bool write_derivative_file(const DerivStore& store, const std::string& file_name,
                                         std::unique_ptr<WholeFile>* draft = nullptr);

/// Gives a finished file the name, or says why it could not.
[[nodiscard]] bool name_derivative_file(WholeFile& whole, const std::string& file_name);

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
