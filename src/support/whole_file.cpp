#include "support/whole_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <random>
#include <span>
#include <streambuf>
#include <string_view>
#include <utility>
#include <vector>

#include "support/assertion.h"

namespace zel {

struct WholeFile::Pending {
  std::string temporary;  ///< beside: the new file; empty where the old one is written over
  int descriptor = -1;    ///< over: the file being written over
  std::string old;        ///< over: the bytes that it held
  /// Over: how far from the start the file may no longer hold its old bytes.
  std::atomic<std::size_t> reach = 0;

  /// Gives the old bytes back, and returns whether all of them are there again. It does only what a
  /// signal handler may.
  bool put_back() const {
    const std::size_t end = std::min(reach.load(), old.size());
    for (std::size_t done = 0; done < end;) {
      const ssize_t n = pwrite(descriptor, old.data() + done, end - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return ftruncate(descriptor, static_cast<off_t>(old.size())) == 0 && fsync(descriptor) == 0;
  }

  void undo() const {
    if (temporary.empty())
      put_back();
    else
      unlink(temporary.c_str());
  }
};

namespace {

// The writes that a signal must undo. Two at a time are the most that the program makes: the
// first pass's file of a whole solve, and the second's.
std::array<std::atomic<const WholeFile::Pending*>, 4> pending_writes{};

/// The signals whose default ends the run, that a user, a pipe, a timer or a limit may send. A
/// reader of standard output that has gone, as `head` does, sends SIGPIPE; a limit on the time of
/// the processor (`ulimit -t`) sends SIGXCPU; batch systems warn of the end of a job by SIGUSR1 or
/// SIGUSR2 before they end it.
constexpr std::array ending_signals{SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGALRM,
                                    SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

extern "C" void undo_and_end(int signal) {
  // The latest first: a file written twice gets back what it held before the first write.
  for (auto slot = pending_writes.rbegin(); slot != pending_writes.rend(); ++slot)
    if (const WholeFile::Pending* write = slot->load()) write->undo();
  // The handler was reset on entry, so the signal now ends the program, and its status tells so.
  raise(signal);
}

/// Handles the ending signals, but for one that the run was started with ignored, or that has a
/// handler already, such as a profiler's.
void handle_ending_signals() {
  struct sigaction action {};
  action.sa_handler = undo_and_end;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (const int signal : ending_signals) sigaddset(&action.sa_mask, signal);
  for (const int signal : ending_signals) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) == 0 && (old.sa_flags & SA_SIGINFO) == 0 &&
        old.sa_handler == SIG_DFL)
      sigaction(signal, &action, nullptr);
  }
}

/// Holds the ending signals off while a file appears and is made known to the handler, or goes.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : ending_signals) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_{};
};

void make_known(const WholeFile::Pending* write) {
  static std::once_flag handled;
  std::call_once(handled, handle_ending_signals);
  const auto free =
      std::ranges::find(pending_writes, nullptr, [](const auto& slot) { return slot.load(); });
  KESTRUM_ASSERT(free != pending_writes.end());
  free->store(write);
}

void make_unknown(const WholeFile::Pending* write) {
  for (auto& slot : pending_writes)
    if (slot.load() == write) slot.store(nullptr);
}

/// Makes a file of a name that none has, from a template that ends in "XXXXXX", as mkostemp does.
/// Where no file was there before, it is made with the mode that a stream gives a file that it
/// creates, so that the umask, or the default ACL of the directory, gives it what any new file
/// there has; where one was, only its owner may open it until it has been given the old one's.
int make_temporary(std::string& name, bool new_file) {
  if (!new_file) return mkostemp(name.data(), O_CLOEXEC);
  static constexpr std::string_view letters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::minstd_rand draw(std::random_device{}());
  std::uniform_int_distribution<std::size_t> letter(0, letters.size() - 1);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    for (char& c : std::span(name).last(6)) c = letters[letter(draw)];
    const int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
}

/// The name of the file at the end of the links that `name` leads through.
std::string resolved(const std::string& name) {
  const std::unique_ptr<char, decltype(&std::free)> path(realpath(name.c_str(), nullptr),
                                                         &std::free);
  return path ? std::string(path.get()) : name;
}

/// Whether the system lets the file only grow (`chattr +a`), so that it can be neither written
/// over nor replaced; `errno` then tells so. Where it has no such flags, it has none of them.
bool only_appended(const std::string& name) {
  const int descriptor = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  int flags = 0;
  const bool appended = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL);
  close(descriptor);
  if (appended) errno = EPERM;
  return appended;
}

/// Where a chain of links leads, when it leads to no file: the name that writing through it makes.
std::string end_of_links(std::string name) {
  struct stat info {};
  while (lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    std::string link(static_cast<std::size_t>(info.st_size) + 1, '\0');
    const ssize_t length = readlink(name.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<std::size_t>(length) >= link.size()) break;
    link.resize(static_cast<std::size_t>(length));
    const std::size_t slash = name.rfind('/');
    name = link.starts_with('/') || slash == std::string::npos ? link
                                                               : name.substr(0, slash + 1) + link;
  }
  return name;
}

/// A template for mkstemp beside `target`, which fits in its directory however long its name.
std::string temporary_template(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const long longest = pathconf(directory.c_str(), _PC_NAME_MAX);
  const std::size_t room = (longest > 7 ? static_cast<std::size_t>(longest) : 255) - 7;
  std::string base = target.substr(slash + 1);
  if (base.size() > room) {
    base.resize(room);
    // Not in the middle of a character of UTF-8.
    while (!base.empty() && (static_cast<unsigned char>(base.back()) & 0xC0) == 0x80)
      base.pop_back();
    if (!base.empty() && (static_cast<unsigned char>(base.back()) & 0x80) != 0) base.pop_back();
  }
  return (slash == std::string::npos ? "" : directory) + base + ".XXXXXX";
}

/// The names of the extended attributes of a file, by its name or by a descriptor.
std::vector<std::string> attribute_names(const std::string& name, int descriptor, bool& read) {
  std::vector<char> list(256);
  ssize_t length = 0;
  while ((length = descriptor < 0 ? listxattr(name.c_str(), list.data(), list.size())
                                  : flistxattr(descriptor, list.data(), list.size())) < 0 &&
         errno == ERANGE)
    list.resize(list.size() * 4);
  read = length >= 0 || errno == ENOTSUP;
  std::vector<std::string> names;
  for (const char* next = list.data(); next < list.data() + std::max<ssize_t>(length, 0);
       next += names.back().size() + 1)
    names.emplace_back(next);
  return names;
}

/// Gives the file open on `to` exactly the extended attributes of the file at `from`, its ACL among
/// them. False if one cannot be read or given.
bool copy_attributes(const std::string& from, int to) {
  bool read = false;
  const std::vector<std::string> names = attribute_names(from, -1, read);
  if (!read) return false;
  // A new file may have been given some, such as an ACL by default of its directory.
  for (const std::string& name : attribute_names("", to, read))
    if (std::ranges::count(names, name) == 0 && fremovexattr(to, name.c_str()) != 0) return false;
  std::vector<char> value;
  for (const std::string& name : names) {
    ssize_t size = getxattr(from.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    size = getxattr(from.c_str(), name.c_str(), value.data(), value.size());
    if (size < 0 ||
        fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0)
      return false;
  }
  return true;
}

/// Whether the new file can be made the old one to the user: its owner, group, permissions and
/// attributes. Only the owner can give a file a group, and only one that he is in.
bool give_what_it_had(int descriptor, const std::string& target, const struct stat& old) {
  struct stat now {};
  if (fstat(descriptor, &now) != 0) return false;
  if (old.st_uid != now.st_uid || old.st_gid != now.st_gid) {
    const uid_t owner = old.st_uid == now.st_uid ? static_cast<uid_t>(-1) : old.st_uid;
    if (fchown(descriptor, owner, old.st_gid) != 0) return false;
  }
  // An ACL sets the permissions too, and the mode then sets its mask as it was.
  return copy_attributes(target, descriptor) && fchmod(descriptor, old.st_mode & 07777) == 0;
}

}  // namespace

/// Writes to a descriptor through a buffer of its own, and keeps the reason of the first failure:
/// after it, nothing more is written.
class WholeFile::Buffer : public std::streambuf {
 public:
  Buffer(int descriptor, std::atomic<std::size_t>* reach)
      : descriptor_(descriptor), reach_(reach), space_(1 << 16) {
    setp(space_.data(), space_.data() + space_.size());
  }

  [[nodiscard]] bool failed() const { return error_ != 0; }
  [[nodiscard]] std::size_t written() const { return written_; }

 protected:
  int_type overflow(int_type c) override {
    if (!empty_buffer()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  int sync() override { return empty_buffer() ? 0 : -1; }

 private:
  bool empty_buffer() {
    const char* next = pbase();
    const char* const end = pptr();
    setp(space_.data(), space_.data() + space_.size());
    if (failed()) return false;
    // While a write is under way, the old bytes may be gone as far as it may reach; once it has
    // returned, as far as it did. Beyond that lie old bytes that a limit may forbid to write again.
    const std::size_t reached = reach_ != nullptr ? reach_->load() : 0;
    if (reach_ != nullptr)
      reach_->store(std::max(reached, written_ + static_cast<std::size_t>(end - next)));
    while (next < end) {
      const ssize_t n = write(descriptor_, next, static_cast<std::size_t>(end - next));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? errno : ENOSPC;
        break;
      }
      next += n;
      written_ += static_cast<std::size_t>(n);
    }
    if (reach_ != nullptr) reach_->store(std::max(reached, written_));
    return !failed();
  }

  int descriptor_;
  std::atomic<std::size_t>* reach_;
  std::vector<char> space_;
  std::size_t written_ = 0;
  int error_ = 0;
};

int open_without_waiting(const std::string& name, int flags) {
  const int descriptor = open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | flags, 0666);
  if (descriptor >= 0) fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  return descriptor;
}

WholeFile::WholeFile(const std::string& name)
    : target_(name), pending_(std::make_unique<Pending>()), stream_(nullptr) {
  struct stat info {};
  if (stat(name.c_str(), &info) == 0) {
    if (S_ISREG(info.st_mode)) {
      existed_ = true;
      target_ = resolved(name);
      // One that may not be written in place may not be replaced either.
      if (access(target_.c_str(), W_OK) != 0 || only_appended(target_)) {
        open_error_ = errno;
        return;
      }
      // Where another name leads to the old file, or another user owns it, it is written over.
      const bool beside = info.st_nlink == 1 && (info.st_uid == geteuid() || geteuid() == 0);
      if (!(beside && open_beside(&info)) && open_error_ == 0) open_over();
      return;
    }
  } else if (errno == ENOENT) {
    // A link that leads nowhere yet makes the file where it leads.
    target_ = end_of_links(name);
    open_beside(nullptr);
    return;
  }
  // A device or a pipe. A pipe that no program reads would keep the open waiting for ever.
  pending_->descriptor = open_without_waiting(name, O_CREAT | O_TRUNC);
  if (pending_->descriptor < 0) {
    open_error_ = errno;
    return;
  }
  road_ = Road::device;
  device_ = true;
  buffer_ = std::make_unique<Buffer>(pending_->descriptor, nullptr);
  stream_.rdbuf(buffer_.get());
}

/// Makes the new file beside the old one. Where none was there, a refusal is final; where one was,
/// a directory that takes no new file, or a new file that cannot have what the old one had, leaves
/// the old one to be written over.
bool WholeFile::open_beside(const struct stat* old) {
  std::string temporary = temporary_template(target_);
  int descriptor = -1;
  {
    const SignalsHeld held;
    descriptor = make_temporary(temporary, old == nullptr);
    if (descriptor >= 0) {
      pending_->temporary = temporary;
      make_known(pending_.get());
    }
  }
  if (descriptor < 0) {
    const int error = errno;
    if (old == nullptr || (error != EACCES && error != EROFS && error != EPERM))
      open_error_ = error;
    return false;
  }
  if (old != nullptr && !give_what_it_had(descriptor, target_, *old)) {
    close(descriptor);
    pending_->undo();
    make_unknown(pending_.get());
    pending_->temporary.clear();
    return false;
  }
  pending_->descriptor = descriptor;
  road_ = Road::beside;
  buffer_ = std::make_unique<Buffer>(descriptor, nullptr);
  stream_.rdbuf(buffer_.get());
  return true;
}

/// Opens the old file to be written over, once its bytes are held.
bool WholeFile::open_over() {
  const int descriptor = open(target_.c_str(), O_RDWR | O_CLOEXEC);
  if (descriptor < 0) {
    open_error_ = errno;
    return false;
  }
  std::string& old = pending_->old;
  struct stat info {};
  if (fstat(descriptor, &info) == 0) old.reserve(static_cast<std::size_t>(info.st_size));
  std::array<char, 1 << 16> chunk{};
  for (ssize_t n = 0; (n = read(descriptor, chunk.data(), chunk.size())) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      open_error_ = errno;
      close(descriptor);
      return false;
    }
    old.append(chunk.data(), static_cast<std::size_t>(n));
  }
  if (lseek(descriptor, 0, SEEK_SET) != 0) {
    open_error_ = errno;
    close(descriptor);
    return false;
  }
  pending_->descriptor = descriptor;
  {
    const SignalsHeld held;
    make_known(pending_.get());
  }
  road_ = Road::over;
  buffer_ = std::make_unique<Buffer>(descriptor, &pending_->reach);
  stream_.rdbuf(buffer_.get());
  return true;
}

WholeFile::~WholeFile() {
  if (road_ != Road::closed) undo();
}

bool WholeFile::is_open() const { return road_ != Road::closed; }

const std::string& WholeFile::reading_name() const {
  return road_ == Road::beside ? pending_->temporary : target_;
}

void WholeFile::close_descriptor() {
  if (pending_->descriptor >= 0) close(std::exchange(pending_->descriptor, -1));
}

bool WholeFile::finish() {
  if (road_ == Road::closed) return false;
  bool written = static_cast<bool>(stream_.flush()) && !buffer_->failed();
  // A rename can reach the disk before the data does: the data is brought there first.
  if (written && road_ != Road::device) written = fsync(pending_->descriptor) == 0;
  if (written && road_ == Road::beside)
    written = close(std::exchange(pending_->descriptor, -1)) == 0;
  if (!written) undo();
  return written;
}

bool WholeFile::take_name() {
  if (road_ == Road::closed) return false;
  if (road_ == Road::beside && rename(pending_->temporary.c_str(), target_.c_str()) != 0) {
    undo();
    return false;
  }
  // The old bytes beyond the new end go only now: until then a later write of the same file, cut
  // short, can still put back all that it held, whatever the limit on the size of files.
  if (road_ == Road::over && buffer_->written() < pending_->old.size()) {
    pending_->reach = pending_->old.size();
    if (ftruncate(pending_->descriptor, static_cast<off_t>(buffer_->written())) != 0 ||
        fsync(pending_->descriptor) != 0) {
      undo();
      return false;
    }
  }
  bool closed = true;
  if (pending_->descriptor >= 0) closed = close(std::exchange(pending_->descriptor, -1)) == 0;
  {
    const SignalsHeld held;
    make_unknown(pending_.get());
  }
  road_ = Road::closed;
  return closed;
}

bool WholeFile::undo() { return give_up(true); }

void WholeFile::forget() { give_up(false); }

bool WholeFile::give_up(bool put_back_old) {
  if (road_ == Road::closed) return true;
  const SignalsHeld held;
  if (road_ == Road::over && put_back_old && !pending_->put_back()) damaged_ = true;
  if (road_ == Road::beside) pending_->undo();
  close_descriptor();
  make_unknown(pending_.get());
  road_ = Road::closed;
  return !damaged_;
}

}  // namespace zel
