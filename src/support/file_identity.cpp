#include "support/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

namespace zel {
namespace {

std::optional<FileIdentity> output_file;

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

bool same_file(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const std::optional<FileIdentity> file = file_identity(a);
  return file.has_value() && file == file_identity(b);
}

void remember_output_file(const std::string& name) {
  output_file = name.empty() ? std::nullopt : file_identity(name);
}

bool is_output_file(const std::optional<FileIdentity>& file) {
  return file.has_value() && file == output_file;
}

bool is_output_file(const std::string& name) { return is_output_file(file_identity(name)); }

bool is_standard_output(const std::optional<FileIdentity>& file) {
  return file.has_value() && file == file_identity(STDOUT_FILENO);
}

bool leads_to_standard_output(const std::string& name) {
  struct stat info {};
  const std::optional<FileIdentity> file = node_of(stat(name.c_str(), &info), info);
  struct stat output {};
  return file.has_value() && file == node_of(fstat(STDOUT_FILENO, &output), output);
}

const char* unreadable_role(const std::string& name) {
  if (is_output_file(name)) return " is the output file, and cannot be read.";
  if (leads_to_standard_output(name)) return " takes standard output, and cannot be read.";
  return nullptr;
}

}  // namespace zel
