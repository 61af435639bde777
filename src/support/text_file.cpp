/*
 * Filters another stream buffer into text that ends early at a byte 0 or an overlong line, and
 * reads it by lines. Each refill goes through `pass_on`, which counts lines and records a fault;
 * the characters before the fault are still delivered, and only the next refill fails. The fault
 * then stays, so a stream can report it after its reads have failed.
 */
#include "support/text_file.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <utility>

#include "support/file_identity.h"
#include "support/input_frame.h"

namespace zel {

std::string_view TextBuffer::fault() const {
  switch (fault_) {
    case Fault::byte_zero:
      return "holds a byte 0";
    case Fault::long_line:
      return "is longer than 16777216 bytes";
    case Fault::none:
      break;
  }
  return {};
}

TextBuffer::int_type TextBuffer::underflow() {
  static_assert(longest_line == 16777216, "the text of the fault gives the limit");
  if (fault_ != Fault::none) return stop_at_fault();
  // `sgetc` makes the other buffer fetch if it is empty, so at least one character is there even
  // where `in_avail` gives 0 or -1.
  if (traits_type::eq_int_type(from_->sgetc(), traits_type::eof())) return traits_type::eof();
  // Only what the other buffer holds already: asking for more would wait at a terminal.
  const std::streamsize held = std::clamp<std::streamsize>(from_->in_avail(), 1, buffer_.size());
  const auto got = static_cast<std::size_t>(from_->sgetn(buffer_.data(), held));
  const std::size_t passed = pass_on(buffer_.data(), got);
  if (passed == 0) return fault_ != Fault::none ? stop_at_fault() : traits_type::eof();
  setg(buffer_.data(), buffer_.data(), buffer_.data() + passed);
  return traits_type::to_int_type(buffer_[0]);
}

std::size_t TextBuffer::pass_on(const char* text, std::size_t size) {
  const auto* zero = static_cast<const char*>(std::memchr(text, '\0', size));
  const std::size_t before_zero = zero != nullptr ? static_cast<std::size_t>(zero - text) : size;
  std::size_t passed = 0;
  while (passed < before_zero) {
    const auto* end =
        static_cast<const char*>(std::memchr(text + passed, '\n', before_zero - passed));
    const std::size_t length =
        (end != nullptr ? static_cast<std::size_t>(end - text) : before_zero) - passed;
    // `line_length_` carries over what earlier calls passed of this line. The newline is not
    // counted, so a line of exactly `longest_line` bytes passes.
    if (line_length_ + length > longest_line) {
      fault_ = Fault::long_line;
      return passed + (longest_line - line_length_);
    }
    passed += length;
    if (end == nullptr) {
      line_length_ += length;
      break;
    }
    ++line_;
    line_length_ = 0;
    ++passed;
  }
  if (zero != nullptr) fault_ = Fault::byte_zero;
  return passed;
}

TextBuffer::int_type TextBuffer::stop_at_fault() {
  // A stream takes an exception from its buffer as a failed read, so the word or the line that
  // runs into the fault is not taken as read. This one never leaves the stream.
  if (!fault_thrown_) {
    fault_thrown_ = true;
    throw std::ios::failure("no text");
  }
  return traits_type::eof();
}

bool TextStream::said_fault(std::string_view consequence) const {
  if (!faulted()) return false;
  if (std::exchange(fault_said_, true)) return true;
  say("Line ", text.fault_line(), " of ", name_, ' ', text.fault(), consequence);
  return true;
}

bool TextStream::read_line(std::string& line) {
  line.clear();
  if (!good()) {
    setstate(std::ios::failbit);
    return false;
  }
  try {
    // Reading the buffer directly lets `std::bad_alloc` from `line` escape, where an extraction by
    // the stream would swallow it.
    for (int_type c = text.sbumpc(); !traits_type::eq_int_type(c, traits_type::eof());
         c = text.sbumpc()) {
      if (traits_type::eq_int_type(c, '\n')) return true;
      line += traits_type::to_char_type(c);
    }
  } catch (const std::ios::failure&) {  // a fault of the text, or a file that cannot be read
    setstate(std::ios::badbit);
    return false;
  }
  // A last line without a newline still counts as read; the next call then fails.
  setstate(line.empty() ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit);
  return !line.empty();
}

bool TextStream::can_be_read() {
  // An empty file sets only `eofbit` here, so it can be read.
  peek();
  return !fail() || faulted();
}

TextFile::TextFile(const std::string& name, Writer writer) : TextStream(&file, name) {
  if (writer == Writer::wait)
    file.open(name, std::ios::in);
  else
    open_to_read(file, name);
  if (!file.is_open()) setstate(std::ios::failbit);
}

TextStream& standard_input() {
  static TextStream input(std::cin.rdbuf(), "standard input");
  return input;
}

}  // namespace zel
