#pragma once

#include <fstream>
#include <string>

// A file that is written whole either holds all that was written to it or is as it was before: a
// disk that fills up, or a limit on the size of files, must not leave half of a new file in place
// of an earlier one.
//
// The new contents go to a file of a name of their own beside the named one, in the same directory,
// and that file takes the name, in one step, only when all of it has reached the disk. What is not
// a regular file (a device, a pipe) is written in place, as it is named: it holds nothing to lose,
// and writing to it is what was asked for.

namespace zel {

class WholeFile {
 public:
  /// Opens the new file. Where the name leads through links, the file at the end of them is the one
  /// replaced, and the links stay. An existing file that could not be written in place cannot be
  /// replaced either.
  explicit WholeFile(const std::string& name);
  /// Removes the new file unless it has taken the name.
  ~WholeFile();
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  [[nodiscard]] bool is_open() const { return stream_.is_open(); }
  std::ostream& stream() { return stream_; }

  /// Ends the writing, and gives the new file the name if every byte was written. If not, the named
  /// file is left as it was.
  [[nodiscard]] bool commit();

  /// Whether the file is written as it is named, being no regular file.
  [[nodiscard]] bool in_place() const { return temporary_.empty(); }
  /// Whether a regular file of the name was there to be replaced, and so is still there after a
  /// commit that failed.
  [[nodiscard]] bool replaces() const { return existed_; }

 private:
  void discard();

  std::string target_;     ///< the file to replace, at the end of any links
  std::string temporary_;  ///< the new file beside it; empty where the file is written in place
  int descriptor_ = -1;    ///< open on the new file while it has not taken the name
  bool existed_ = false;   ///< whether there was a regular file to replace
  std::ofstream stream_;
};

}  // namespace zel
