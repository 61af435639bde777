#pragma once

#include <functional>
#include <iosfwd>
#include <string>

namespace zel {

/// Where reports go: the output file while one is open, and otherwise standard output.
std::ostream& output_stream();

/// Closes the output file and opens the named one, if any. A file starts afresh the first time that
/// it is named, under any of its names, and is appended to later.
bool set_output_file(const std::string& name);

/// Makes every name a first time again.
void forget_output_file_names();

/// Lets `write` add to the reports a text that the output file takes whole or not at all: where it
/// is a regular file, the text goes to memory, and the file is then replaced, in one step, by one
/// that holds what it held and the text. If that fails, the file is kept as it was, and the refusal
/// says so. Standard output, a device or a pipe takes the text as it is written.
[[nodiscard]] bool write_whole_to_output(const std::function<void(std::ostream&)>& write);

/// Delivers all that has been written, and says so if the file would not take it.
void flush_output();

}  // namespace zel
