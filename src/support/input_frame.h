#pragma once

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/file_identity.h"

namespace zel {

class TextStream;

/// How far one command source has been read.
struct InputFrame {
  std::size_t pos = 0;  ///< of the next character in `line`
  std::string line{};
  TextStream* stream = nullptr;
  std::string file_name{};  ///< empty for standard input
  unsigned line_no = 0;
  std::optional<FileIdentity> file{};  ///< of whatever kind of file the source is
  int last_token = ';';                ///< the code of the last token read, ';' before the first
};

/// The source being read.
inline InputFrame input_state;

/// The sources that wait for a nested file to end, the outermost first.
inline std::vector<InputFrame> input_stack;

/// The sources that the command line names after the one being read.
inline std::vector<FileIdentity> later_sources;

/// Every source that the run has begun to read, nested ones too, for as long as the run lasts: one
/// that is read to its end may still be read again, and holds what the user wrote. Standard input
/// is one of them once it is read, whatever it is: a file, a pipe, a FIFO, a terminal or a socket.
inline std::vector<FileIdentity> begun_sources;

/// Notes the source that `input_state` has just begun to read.
inline void note_begun_source() {
  if (input_state.file && std::ranges::count(begun_sources, *input_state.file) == 0)
    begun_sources.push_back(*input_state.file);
}

/// Whether the file is a command source of the run: one that has been read or is being read, or one
/// that the command line names still to come.
inline bool is_command_source(const FileIdentity& file) {
  return std::ranges::count(begun_sources, file) != 0 ||
         std::ranges::count(later_sources, file) != 0;
}

/// A stream on which a statement has begun a line that it has not yet ended.
inline std::ostream* unended_line = nullptr;

/// Ends that line, so that what follows does not run on from it.
inline void end_unended_line() {
  if (unended_line != nullptr) *std::exchange(unended_line, nullptr) << '\n';
}

/// Ends that line where it is on standard output, the stream of messages. A line in the output file
/// goes on, since no message is written there.
inline void end_message_line() {
  if (unended_line == &std::cout) end_unended_line();
}

/// Writes "file:line: " while a command file is read, on a line of its own.
inline void print_error_prefix() {
  end_message_line();
  if (!input_state.file_name.empty())
    std::cout << input_state.file_name << ':' << input_state.line_no << ": ";
}

/// Writes one line of progress to standard output, where it shows at once.
template <class... Pieces>
void say(const Pieces&... pieces) {
  end_message_line();
  (std::cout << ... << pieces) << std::endl;
}

/// Says why the solver cannot go on. Returns false, for the caller to pass on.
template <class... Pieces>
bool fail(const Pieces&... pieces) {
  say(pieces...);
  return false;
}

/// The same for a fault in the statement being read, whose place it adds.
template <class... Pieces>
bool refuse(const Pieces&... pieces) {
  print_error_prefix();
  return fail(pieces...);
}

}  // namespace zel
