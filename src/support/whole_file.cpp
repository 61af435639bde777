#include "support/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace zel {
namespace {

/// The mode that a stream gives a file that it creates.
mode_t mode_of_new_file() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

/// The name of the file at the end of the links that `name` leads through.
std::string resolved(const std::string& name) {
  const std::unique_ptr<char, decltype(&std::free)> path(realpath(name.c_str(), nullptr),
                                                         &std::free);
  return path ? std::string(path.get()) : name;
}

}  // namespace

WholeFile::WholeFile(const std::string& name) : target_(name) {
  struct stat info {};
  if (stat(name.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) {
      stream_.open(name);
      return;
    }
    existed_ = true;
    target_ = resolved(name);
    if (access(target_.c_str(), W_OK) != 0) return;
  } else if (errno != ENOENT || lstat(name.c_str(), &info) == 0) {
    // A link that leads nowhere yet: a stream creates the file where it leads.
    stream_.open(name);
    return;
  }

  temporary_ = target_ + ".XXXXXX";
  descriptor_ = mkstemp(temporary_.data());
  if (descriptor_ < 0) return;
  // The new file is the old one to the user: it keeps the old one's permissions, and its owner and
  // group where the system allows.
  if (existed_ && fchown(descriptor_, info.st_uid, info.st_gid) != 0) {
  }
  if (fchmod(descriptor_, existed_ ? info.st_mode & 0777 : mode_of_new_file()) == 0)
    stream_.open(temporary_);
  if (!stream_.is_open()) discard();
}

WholeFile::~WholeFile() {
  if (descriptor_ >= 0) discard();
}

void WholeFile::discard() {
  stream_.close();
  close(descriptor_);
  descriptor_ = -1;
  std::remove(temporary_.c_str());
}

bool WholeFile::commit() {
  stream_.close();
  if (temporary_.empty()) return !stream_.fail();
  // A rename can reach the disk before the data does: the data is brought there first.
  if (stream_.fail() || fsync(descriptor_) != 0 || close(std::exchange(descriptor_, -1)) != 0 ||
      rename(temporary_.c_str(), target_.c_str()) != 0) {
    discard();
    return false;
  }
  return true;
}

}  // namespace zel
