#pragma once

#include <array>
#include <cstddef>
#include <fstream>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>

// Every file that the program reads by lines or by words is text: no line of a command file, data
// file, coefficient file or start file holds a byte 0, and none comes near `longest_line`. A file
// that breaks either rule is no such file, such as a device that never ends or a binary file given
// by mistake, and reading it to the end could take all the memory or never end. Its reading stops
// at once, as at the end of the file, and the reader can say where.

namespace zel {

/// The longest line that a file read as text may hold. A row of a coefficient file this long would
/// belong to a system of some 800,000 unknowns, whose matrix alone would take 5 TB.
inline constexpr std::size_t longest_line = std::size_t{1} << 24;

/// Passes on the characters of another buffer up to the first byte 0, or up to the limit of the
/// first line longer than `longest_line`, and ends there. It counts lines, so that it can tell on
/// which line it ended.
class TextBuffer : public std::streambuf {
 public:
  explicit TextBuffer(std::streambuf* from) : from_(from) {}

  /// Why the text ended early, such as "holds a byte 0"; empty if it did not.
  [[nodiscard]] std::string_view fault() const;
  /// The line on which it did, counted from 1.
  [[nodiscard]] unsigned fault_line() const { return line_; }

 protected:
  int_type underflow() override;

 private:
  enum class Fault { none, byte_zero, long_line };

  /// How many of the characters come before the fault that ends the text, if one does, counting
  /// their lines.
  std::size_t pass_on(const char* text, std::size_t size);
  /// Makes the read that has run into the fault fail, and each later one find the end.
  int_type stop_at_fault();

  std::streambuf* from_;
  std::array<char, 8192> buffer_{};
  std::size_t line_length_ = 0;  ///< of the last line passed on, so far
  unsigned line_ = 1;            ///< of the next character to pass on
  Fault fault_ = Fault::none;
  bool fault_thrown_ = false;
};

namespace detail {
struct TextBufferHolder {
  explicit TextBufferHolder(std::streambuf* from) : text(from) {}
  TextBuffer text;
};
}  // namespace detail

/// A stream of text named `name` in messages.
class TextStream : private detail::TextBufferHolder, public std::istream {
 public:
  TextStream(std::streambuf* from, std::string name)
      : TextBufferHolder(from), std::istream(&text), name_(std::move(name)) {}
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;

  /// Whether the text has ended at a byte 0 or at a line too long.
  [[nodiscard]] bool faulted() const { return !text.fault().empty(); }

  /// If it has, says so, for instance "Line 3 of f.txt holds a byte 0", followed by `consequence`
  /// (", so nothing was tested."), and returns true.
  bool said_fault(std::string_view consequence) const;

  /// Reads the next line, without its end, as `std::getline` does. But where memory runs out for
  /// the line, that is not taken for the end of the text: the exception goes on to the caller.
  [[nodiscard]] bool read_line(std::string& line);

  /// Whether a read can begin: a directory opens, and fails only at the first read. A text that
  /// ends at once in a fault can be read, and says why it ends.
  [[nodiscard]] bool can_be_read();

  [[nodiscard]] const std::string& name() const { return name_; }

 private:
  std::string name_;
  mutable bool fault_said_ = false;  ///< a reader that tries again is not told twice
};

namespace detail {
struct FileBufferHolder {
  std::filebuf file;
};
}  // namespace detail

/// A file opened to be read as text.
class TextFile : private detail::FileBufferHolder, public TextStream {
 public:
  /// How a FIFO is opened: a command file waits for a program to write to it, as the shell's
  /// commands do; a data file is read as it stands, and where none writes to it, it holds nothing.
  enum class Writer { wait, none_needed };

  explicit TextFile(const std::string& name, Writer writer = Writer::none_needed);

  [[nodiscard]] bool is_open() const { return file.is_open(); }
};

/// Standard input, read as text. There is one for the whole run, so that what it has read ahead
/// stays for the next source that reads standard input.
TextStream& standard_input();

}  // namespace zel
