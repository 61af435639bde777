#include "command/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iostream>
#include <iterator>
#include <locale>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command/model_commands.h"
#include "support/file_identity.h"
#include "support/input_frame.h"
#include "support/whole_file.h"

namespace zel {
namespace {

std::ofstream output_fstream;
std::string output_file_name;

// The files that have been the output file since the run began or was cleared, by their names and,
// since a file has many names, by what the system knows them by. A name whose file would not open
// is used too.
std::set<std::string> output_file_names;
std::vector<FileIdentity> output_files;

bool is_used(const std::string& name) {
  const std::optional<FileIdentity> file = file_identity(name);
  return output_file_names.contains(name) || (file && std::ranges::count(output_files, *file) != 0);
}

/// A stream would create the file writable by all.
void create_if_missing(const std::string& name) {
  const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0664);
  if (file >= 0) close(file);
}

/// Refuses a file that already plays a role that writing to it would spoil.
bool check_free_for_output(const std::string& name) {
  // Standard output and the output file, for one, would write over each other.
  if (const char* role = role_in_run(name))
    return refuse(name, role, ", and cannot be the output file.");
  const std::optional<FileIdentity> file = file_identity(name);
  if (!file || current_model == nullptr) return true;
  // The file that the model's solution goes to, and the one from which pass 2 takes pass 1's.
  for (const std::string& data : {current_model->derivative_file(), current_model->known_file})
    if (file_identity(data) == file)
      return refuse(name,
                    " is a derivative data file of the model, and cannot be the output file.");
  return true;
}

/// Closes the output file, and opens the named one, if any.
bool open_output_file(const std::string& name, std::ios::openmode mode) {
  output_fstream.close();
  output_file_name = name;
  if (!name.empty()) {
    create_if_missing(name);
    // A pipe that no program reads would keep the open waiting for ever. One that is read is held
    // open until the stream has it too, so that its reader does not meet its end in between.
    struct stat info {};
    int held = -1;
    if (stat(name.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
      held = open_without_waiting(name);
      if (held < 0) {
        remember_output_file("");
        return false;
      }
    }
    output_fstream.imbue(std::locale());  // made before main() set the number format
    output_fstream.open(name, mode);
    if (held >= 0) close(held);
  }
  remember_output_file(output_fstream.is_open() ? name : "");
  return name.empty() || output_fstream.is_open();
}

/// Counts the file of the name among those that have been the output file.
void note_output_file(const std::string& name) {
  if (const std::optional<FileIdentity> file = file_identity(name))
    if (std::ranges::count(output_files, *file) == 0) output_files.push_back(*file);
}

/// Replaces the output file with one that holds what it holds now and then `text`. A file that
/// cannot be read back cannot be replaced. Where that fails, says so, and whether the file is as
/// it was.
bool append_whole(const std::string& text) {
  flush_output();
  WholeFile whole(output_file_name);
  std::ifstream held(output_file_name, std::ios::binary);
  if (whole.is_open() && held.is_open()) {
    const auto copied =
        std::copy(std::istreambuf_iterator<char>(held), std::istreambuf_iterator<char>(),
                  std::ostreambuf_iterator<char>(whole.stream()));
    if (!copied.failed() && whole.stream() << text && whole.commit()) return true;
  }
  if (whole.is_open()) whole.undo();
  if (whole.damaged())
    return refuse("Cannot write to file '", output_file_name,
                  "', which could not be put back as it was.");
  return refuse("Cannot write to file '", output_file_name, "', which is kept as it was.");
}

}  // namespace

std::ostream& output_stream() { return output_fstream.is_open() ? output_fstream : std::cout; }

bool set_output_file(const std::string& name) {
  if (name.empty()) return open_output_file(name, std::ios::app);
  // A refused name leaves the old file open, and its reports go on where they went.
  if (!check_free_for_output(name)) return false;
  const bool first_use = !is_used(name);
  output_file_names.insert(name);
  if (!open_output_file(name, first_use ? std::ios::trunc : std::ios::app))
    return errno == ENXIO ? refuse("Cannot open file '", name, "': no program reads from it.")
                          : refuse("Cannot open file '", name, "'");
  note_output_file(name);
  return true;
}

bool write_whole_to_output(const std::function<void(std::ostream&)>& write) {
  if (!output_fstream.is_open() || !file_identity(output_file_name)) {
    write(output_stream());
    return true;
  }
  // The text is written as the output file would have it, and leaves it the format that it sets.
  std::ostringstream text;
  text.copyfmt(output_fstream);
  write(text);
  output_fstream.copyfmt(text);
  if (text.view().empty()) return true;
  if (!append_whole(text.str())) return false;
  // The file that takes the name is a new one: the stream follows it there.
  if (!open_output_file(output_file_name, std::ios::app))
    return refuse("Cannot open file '", output_file_name, "'");
  note_output_file(output_file_name);
  return true;
}

void forget_output_file_names() {
  output_file_names.clear();
  output_files.clear();
}

void flush_output() {
  if (output_fstream.is_open() && !output_fstream.flush()) {
    refuse("Cannot write to file '", output_file_name, "'");
    // Drop the text that is stuck, so that only statements that write more are reported.
    open_output_file(output_file_name, std::ios::app);
  }
  std::cout.flush();
}

}  // namespace zel
