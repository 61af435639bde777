/*
 * Random variables get their values from one of two sources, picked by `random_from_file`: the
 * generators of `random_stack` or a file of numbers. A run calls `prepare_random_draws` first,
 * which rewinds the source, then `draw_random_values` once for each set of values, and
 * `close_random_stream` at the end.
 */
#include "solver/random/random_data.h"

#include <optional>

#include "solver/random/generators.h"
#include "support/file_identity.h"
#include "support/input_frame.h"
#include "support/text_file.h"

namespace zel {
namespace {

// Until a source is chosen this is a file without a name, which `open_random_file` refuses.
bool random_from_file = true;
std::string random_file_name;
std::optional<TextFile> random_stream;  ///< open while a run draws from the file

bool restart_generators(std::size_t n) {
  if (random_stack.size() != n)
    return refuse("random generators and random variables not match (", random_stack.size(), '|',
                  n);
  for (const auto& generator : random_stack) generator->restart();
  return true;
}

bool open_random_file() {
  if (random_file_name.empty()) return refuse("random data file not specified.");
  if (const char* role = unreadable_role(random_file_name)) return refuse(random_file_name, role);
  random_stream.emplace(random_file_name);
  if (!random_stream->can_be_read()) {
    random_stream.reset();
    return refuse(random_file_name, " open file failed.");
  }
  say("Read random data from file ", random_file_name);
  return true;
}

}  // namespace

void reset_random_data() {
  clear_random_stack();
  random_from_file = false;
}

void set_random_data_file(const std::string& name) {
  random_file_name = name;
  random_from_file = true;
}

std::string random_data_file() { return random_from_file ? random_file_name : ""; }

// Without random variables no source is needed, so none is checked or opened.
bool prepare_random_draws(std::size_t n) {
  return n == 0 || (random_from_file ? open_random_file() : restart_generators(n));
}

// `random_stream` must be open, or the stack hold a generator for each variable. Data that end
// before the first variable stop the run without a message, but after 2 of 3 values the set is
// reported as incomplete, with those 2 variables already changed.
bool draw_random_values(std::span<const Expr> variables) {
  for (std::size_t i = 0; i < variables.size(); ++i) {
    Real value = 0;
    if (!random_from_file)
      value = random_stack[i]->draw();
    else if (!(*random_stream >> value))
      return !random_stream->said_fault(", so the draws end there.") && i > 0 &&
             fail(random_file_name, ": incomplete input data.");
    variables[i]->set_value(value);
  }
  return true;
}

void close_random_stream() { random_stream.reset(); }

}  // namespace zel
