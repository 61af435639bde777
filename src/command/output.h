#pragma once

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

/// Delivers all that has been written, and says so if the file would not take it.
void flush_output();

}  // namespace zel
