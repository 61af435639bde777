#include "command/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <locale>
#include <set>

#include "support/input_frame.h"

namespace zel {
namespace {

std::ofstream output_fstream;
std::string output_file_name;
std::set<std::string> output_file_names;

/// A stream would create the file writable by all.
void create_if_missing(const std::string& name) {
  const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0664);
  if (file >= 0) close(file);
}

}  // namespace

std::ostream& output_stream() { return output_fstream.is_open() ? output_fstream : std::cout; }

bool set_output_file(const std::string& name) {
  output_fstream.close();
  output_file_name = name;
  if (name.empty()) return true;
  const bool first_use = output_file_names.insert(name).second;
  create_if_missing(name);
  output_fstream.imbue(std::locale());  // made before main() set the number format
  output_fstream.open(name, first_use ? std::ios::trunc : std::ios::app);
  return output_fstream.is_open() || refuse("Cannot open file '", name, "'");
}

void forget_output_file_names() { output_file_names.clear(); }

void flush_output() {
  if (output_fstream.is_open() && !output_fstream.flush()) {
    refuse("Cannot write to file '", output_file_name, "'");
    // Drop the text that is stuck, so that only statements that write more are reported.
    output_fstream.close();
    output_fstream.open(output_file_name, std::ios::app);
  }
  std::cout.flush();
}

}  // namespace zel
