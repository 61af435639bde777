#pragma once

#include <sys/types.h>

#include <iosfwd>
#include <optional>
#include <string>

// A file may play one role at a time: a command file being read, the output file, a derivative data
// file. Names cannot show that two roles meet in one file, since links and paths give a file many
// names, so files are compared by what the system knows them by.

namespace zel {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;

  bool operator==(const FileIdentity&) const = default;
};

/// Of the regular file that the name leads to; none if it leads to no such file. Devices, pipes and
/// terminals have none: what is written to one destroys nothing. Only the one that standard output
/// writes to cannot be read, which `leads_to_standard_output` tells, and none that the run reads
/// commands from can be written, which `node_identity` tells.
std::optional<FileIdentity> file_identity(const std::string& name);

/// The same for what is open on a descriptor.
std::optional<FileIdentity> file_identity(int descriptor);

/// Of whatever the name leads to, of any kind: a pipe, a FIFO, a terminal, a socket or a device is
/// known by its device and inode as well. A command source is known so, since what is written to
/// it is read back as commands, or changes them.
std::optional<FileIdentity> node_identity(const std::string& name);
std::optional<FileIdentity> node_identity(int descriptor);

/// Whether the two names are one, or lead to one regular file.
bool same_file(const std::string& a, const std::string& b);

/// Notes the file that reports go to, or standard output for an empty name.
void remember_output_file(const std::string& name);

/// Whether the file is the output file.
bool is_output_file(const std::optional<FileIdentity>& file);
/// Whether the name leads to the output file, whatever kind of file that is.
bool is_output_file(const std::string& name);

/// Whether standard output writes to the file.
bool is_standard_output(const std::optional<FileIdentity>& file);

/// Whether the name leads to the file that standard output writes to, whatever kind of file that
/// is: read, a pipe gives back what the run writes or waits for it for ever, and a terminal or a
/// socket waits as well.
bool leads_to_standard_output(const std::string& name);

/// Whether standard input and standard output are one file or one FIFO, so that what the run
/// writes comes back as its commands. A terminal is both at once as well, and gives back only what
/// is typed.
bool standard_input_takes_standard_output();

/// The kind of file that the name leads to, as a phrase such as "a pipe", where it does not keep
/// what is written to it for a later reading; null for a regular file, or a name of no file yet.
const char* kind_that_keeps_nothing(const std::string& name);

/// Opens the named data file for reading, without waiting: a FIFO that no process writes to would
/// keep the open waiting for one for ever. Such a FIFO opens at once and reads as empty; one that a
/// process writes to reads what it writes.
void open_to_read(std::filebuf& file, const std::string& name);

/// No statement reads the output file, nor the file of standard output: it would read what it
/// writes, and might never end. Returns the text that follows the file's name in the refusal, or
/// null if the file can be read.
const char* unreadable_role(const std::string& name);

}  // namespace zel
