#include "support/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace zel {
namespace {

std::optional<FileIdentity> output_file;  ///< of any kind

/// Of any kind of file: a pipe, a terminal or a socket is known by its device and inode as well.
std::optional<FileIdentity> node_of(int status, const struct stat& info) {
  if (status != 0) return std::nullopt;
  return FileIdentity{.device = info.st_dev, .inode = info.st_ino};
}

std::optional<FileIdentity> identity_of(int status, const struct stat& info) {
  if (status != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return node_of(status, info);
}

}  // namespace

std::optional<FileIdentity> file_identity(const std::string& name) {
  struct stat info {};
  return identity_of(stat(name.c_str(), &info), info);
}

std::optional<FileIdentity> file_identity(int descriptor) {
  struct stat info {};
  return identity_of(fstat(descriptor, &info), info);
}

std::optional<FileIdentity> node_identity(const std::string& name) {
  struct stat info {};
  return node_of(stat(name.c_str(), &info), info);
}

std::optional<FileIdentity> node_identity(int descriptor) {
  struct stat info {};
  return node_of(fstat(descriptor, &info), info);
}

bool same_file(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const std::optional<FileIdentity> file = file_identity(a);
  return file.has_value() && file == file_identity(b);
}

void remember_output_file(const std::string& name) {
  output_file = name.empty() ? std::nullopt : node_identity(name);
}

bool is_output_file(const std::optional<FileIdentity>& file) {
  return file.has_value() && file == output_file;
}

bool is_output_file(const std::string& name) { return is_output_file(node_identity(name)); }

bool is_standard_output(const std::optional<FileIdentity>& file) {
  return file.has_value() && file == file_identity(STDOUT_FILENO);
}

bool leads_to_standard_output(const std::string& name) {
  const std::optional<FileIdentity> file = node_identity(name);
  return file.has_value() && file == node_identity(STDOUT_FILENO);
}

bool standard_input_takes_standard_output() {
  struct stat input {};
  const std::optional<FileIdentity> file = node_of(fstat(STDIN_FILENO, &input), input);
  return file.has_value() && file == node_identity(STDOUT_FILENO) &&
         (S_ISREG(input.st_mode) || S_ISFIFO(input.st_mode));
}

const char* kind_that_keeps_nothing(const std::string& name) {
  struct stat info {};
  if (stat(name.c_str(), &info) != 0) return nullptr;  // made by the write, or refused by it
  if (S_ISREG(info.st_mode)) return nullptr;
  if (S_ISFIFO(info.st_mode)) return "a pipe";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  if (S_ISDIR(info.st_mode)) return "a directory";
  return "no regular file";
}

void open_to_read(std::filebuf& file, const std::string& name) {
  struct stat info {};
  if (stat(name.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode)) {
    file.open(name, std::ios::in);
    return;
  }
  // The open of a reader waits for a writer, so this process is one, for as long as the open takes.
  // A writer of its own opens without waiting once a reader is there.
  const int reader = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int writer = reader < 0 ? -1 : open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer >= 0) file.open(name, std::ios::in);
  for (const int descriptor : {writer, reader})
    if (descriptor >= 0) close(descriptor);
}

const char* unreadable_role(const std::string& name) {
  if (is_output_file(name)) return " is the output file, and cannot be read.";
  if (leads_to_standard_output(name)) return " takes standard output, and cannot be read.";
  return nullptr;
}

}  // namespace zel
