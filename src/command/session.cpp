#include "command/session.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <new>
#include <utility>
#include <vector>

#include "command/array_literal.h"
#include "command/definitions.h"
#include "command/grammar.h"
#include "command/macro.h"
#include "command/model_commands.h"
#include "command/operands.h"
#include "command/output.h"
#include "command/run_commands.h"
#include "command/tokenizer.h"
#include "expression/leaves.h"
#include "function/kai.h"
#include "solver/nodes/implicit.h"
#include "solver/random/generators.h"
#include "support/capacity.h"
#include "support/file_identity.h"
#include "support/input_frame.h"
#include "support/text_file.h"

namespace zel {
namespace {

constexpr std::size_t deepest_input = 64;
constexpr std::size_t stack_per_level = 2048;  // several times what any operation takes

/// Runs the next statements of the source, as `parse_input` does. A statement in which memory runs
/// out ends there, once all that it held is freed, and the next one runs: a solve has said which
/// pass and order failed, and whatever else failed is said here.
int parse_within_memory() {
  try {
    return parse_input();
  } catch (const std::bad_alloc&) {
    refuse("Memory ran out, so the rest of the statement was skipped.");
    skip_rest_of_statement();
    return 1;
  }
}

/// False if the stream cannot be read. A directory shows that only when it is tried.
bool read_source(TextStream& stream, const std::string& file_name,
                 const std::optional<FileIdentity>& file) {
  input_state = {.stream = &stream, .file_name = file_name, .file = file};
  note_begun_source();
  while (parse_within_memory() != 0) abandon_statement();
  return !stream.bad() || stream.faulted();
}

bool read_file(const std::string& name) {
  TextFile file(name, TextFile::Writer::wait);
  return file.is_open() && read_source(file, name, node_identity(name));
}

/// Refuses a command file that standard output writes to. Said there, the refusal would change the
/// file, or come back as a command, so it goes to standard error.
template <class... Pieces>
bool refuse_on_error(const Pieces&... pieces) {
  (std::cerr << ... << pieces) << '\n';
  return false;
}

/// False, after saying why, if the source would read what the run writes.
bool check_source(const std::string& argument) {
  // Standard input, being a command source, can never have become the output file.
  if (argument.starts_with('-'))
    return !standard_input_takes_standard_output() ||
           refuse_on_error("Standard input takes standard output as well, and cannot be read.");
  if (const char* role = unreadable_role(argument))
    return is_standard_output(file_identity(argument)) ? refuse_on_error(argument, role)
                                                       : fail(argument, role);
  return true;
}

/// The source that includes a nested one, put back however the nested one ends.
class Including {
 public:
  Including() { input_stack.push_back(input_state); }
  Including(const Including&) = delete;
  Including& operator=(const Including&) = delete;
  ~Including() {
    input_state = std::move(input_stack.back());
    input_stack.pop_back();
  }
};

bool read_nested(const std::string& name) {
  const Including including;
  return read_file(name);
}

std::optional<FileIdentity> source_identity(const std::string& argument) {
  return argument.starts_with('-') ? node_identity(STDIN_FILENO) : node_identity(argument);
}

/// Runs one source of the command line. Memory that runs out outside a statement, as the source is
/// opened, ends that source alone.
bool run_whole_source(const std::string& argument) {
  try {
    return run_source(argument);
  } catch (const std::bad_alloc&) {
    say("Memory ran out, so ", argument.starts_with('-') ? "standard input" : argument,
        " was not read to its end.");
    return true;
  }
}

/// Each in turn, while those that follow it are kept from being overwritten. Every one is known
/// before the first runs, so one that the run could not read is refused before anything is written
/// to it.
bool run_sources(std::span<const std::string> arguments) {
  if (!std::ranges::all_of(arguments, check_source)) return false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    later_sources.clear();
    for (const std::string& later : arguments.subspan(i + 1))
      if (const std::optional<FileIdentity> file = source_identity(later))
        later_sources.push_back(*file);
    if (!run_whole_source(arguments[i])) return false;
  }
  return true;
}

void skip_rest_of(InputFrame& source) {
  source.pos = source.line.size();
  source.stream->setstate(std::ios::eofbit);
}

}  // namespace

int run_session(std::span<const std::string> arguments) {
  reserve_stack(deepest_expression * stack_per_level);
  const bool all_read = arguments.empty() ? run_whole_source("-") : run_sources(arguments);
  clear_macros();
  clear_session();
  clear_kai_pairs();
  array_rows_clear();
  release_globals();
  // A full disk would otherwise lose the whole run without a word.
  if (!std::cout.flush()) {
    std::cerr << "Cannot write to standard output.\n";
    return 1;
  }
  return all_read ? 0 : -1;
}

bool run_source(const std::string& argument) {
  if (!check_source(argument)) return false;
  if (argument.starts_with('-'))
    return read_source(standard_input(), "", node_identity(STDIN_FILENO)) ||
           fail("Cannot open file ", argument);
  return read_file(argument) || fail("Cannot open file ", argument);
}

void include_file(const NamedExpr& file) {
  if (input_stack.size() == deepest_input) {
    refuse("Cannot input ", file.name, ": files are nested more than ", deepest_input, " deep.");
    // Were only this one refused, a file that inputs itself twice would be read 2^64 times.
    skip_rest_of(input_state);
    std::for_each(input_stack.begin() + 1, input_stack.end(), skip_rest_of);
    return;
  }
  if (const char* role = unreadable_role(file.name)) {
    refuse(file.name, role);
    return;
  }
  if (!read_nested(file.name)) refuse("Cannot open file ", file.name);
}

void clear_session() {
  if (current_model != nullptr) current_model->clear();
  symbol_table.clear();
  expr_table.clear();
  forget_output_file_names();
  free_all_loaded();
  clear_random_stack();
}

void finish_statement() {
  rearm_implicit_order_message();
  flush_output();
}

void abandon_statement() {
  option_mode = false;
  clear_moment_values();
  clear_new_names();
  clear_arguments();
  clear_args_stack();
  end_macro_def({});
  array_rows_clear();
  reset_solve_options();
  reset_model_options();
  end_unended_line();
  finish_statement();
}

}  // namespace zel
