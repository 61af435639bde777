#pragma once

#include <span>
#include <string>

#include "command/names.h"

namespace zel {

/// Runs the command files in turn, and then releases everything. No argument, or one that begins
/// with "-", stands for standard input. Returns the exit status: 1 if standard output could not be
/// written, else -1 if a file cannot be read, and otherwise 0, whatever became of its statements.
int run_session(std::span<const std::string> arguments);

/// Runs one such source. False if it cannot be read.
[[nodiscard]] bool run_source(const std::string& argument);

/// The statement input "file".
void include_file(const NamedExpr& file);

/// The statement clear. Functions, options and the output file stay.
void clear_session();

/// Follows every statement.
void finish_statement();

/// Follows a statement that was not read to its end, and drops all that it had collected.
void abandon_statement();

}  // namespace zel
