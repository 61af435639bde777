#pragma once

#include <sys/stat.h>

#include <memory>
#include <ostream>
#include <string>

// A file that is written whole either holds all that was written to it or is as it was before: a
// disk that fills up, a limit on the size of files, or a signal that ends the run must not leave
// half of a new file in place of an earlier one.
//
// The new contents go to a file of a name of their own beside the named one, in the same directory,
// and that file takes the name, in one step, only when all of it has reached the disk. It is the
// old file to the user: it is given the old one's permissions, group, extended attributes (and so
// its ACL) and, where the system allows, its owner. Where it cannot be (another hard link leads to
// the old file, its owner or group cannot be given, an attribute cannot be copied, or the directory
// takes no new file), the old file is written over in place, and its bytes are held in memory so
// that a write cut short puts them back. What is not a regular file (a device, a pipe) is written
// as it is named: it holds nothing to lose, and writing to it is what was asked for.
//
// A signal whose default ends the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM,
// SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF) ends it as it would, but only once every file that
// is being written is as it was before: the new file beside is removed, the old bytes are put back.

namespace zel {

/// Opens the named file for writing, with these flags beside, as open(2) would, but where it is a
/// pipe that no program reads, fails at once with ENXIO rather than wait for a reader. What is
/// written to it after waits as it would.
[[nodiscard]] int open_without_waiting(const std::string& name, int flags = 0);

class WholeFile {
 public:
  /// Opens the new file. Where the name leads through links, the file at the end of them is the one
  /// replaced, and the links stay.
  explicit WholeFile(const std::string& name);
  /// Gives up what was written, unless the file has taken the name.
  ~WholeFile();
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  [[nodiscard]] bool is_open() const;
  /// Why the file could not be opened, as `errno` gave it.
  [[nodiscard]] int open_error() const { return open_error_; }
  std::ostream& stream() { return stream_; }

  /// Ends the writing, and gives the new file the name if every byte was written. If not, the named
  /// file is as it was.
  [[nodiscard]] bool commit() { return finish() && take_name(); }

  /// Ends the writing and brings every byte to the disk, but leaves the name with the old file
  /// until `take_name`: meanwhile `reading_name` holds the new contents (where the old file is
  /// written over, followed by any of its bytes beyond them). A failure gives them up.
  [[nodiscard]] bool finish();
  /// Gives the finished file the name. A failure gives it up.
  [[nodiscard]] bool take_name();
  /// Gives up the new contents, and leaves the old file as it was. Returns false where its bytes
  /// could not be put back.
  bool undo();
  /// Gives up the new contents, once the file of the name has been written again since: what it
  /// held before this file was written is not put back.
  void forget();

  /// Where the new contents can be read once they are finished.
  [[nodiscard]] const std::string& reading_name() const;
  /// Whether the file is written as it is named, being no regular file.
  [[nodiscard]] bool is_device() const { return device_; }
  /// Whether a regular file of the name was there to be replaced, and so is still there after a
  /// write that failed.
  [[nodiscard]] bool replaces() const { return existed_; }
  /// Whether a write that failed left the old file other than it was, its bytes not put back.
  [[nodiscard]] bool damaged() const { return damaged_; }

  /// What the signal handler undoes. Its members are set before it is known to the handler.
  struct Pending;
  class Buffer;

 private:
  enum class Road { closed, beside, over, device };

  bool open_beside(const struct stat* old);
  /// Gives up the new contents, and puts the old bytes back where `put_back_old`. Returns false
  /// where they could not be.
  bool give_up(bool put_back_old);
  bool open_over();
  void close_descriptor();

  Road road_ = Road::closed;
  std::string target_;  ///< the file to replace, at the end of any links
  bool device_ = false;
  bool existed_ = false;
  bool damaged_ = false;
  int open_error_ = 0;
  std::unique_ptr<Pending> pending_;
  std::unique_ptr<Buffer> buffer_;
  std::ostream stream_;
};

}  // namespace zel
