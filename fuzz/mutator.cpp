// A changed byte nearly always makes a syntax error. Half of the mutations therefore move whole
// words and statements, which keeps a model alive long enough to reach the solver.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

// Edits a fuzz input in place, or joins two of them, by cutting the text at word and semicolon
// boundaries. Both entry points copy the bytes into a string, change it with pieces found by pick,
// and copy it back through write_out, cut to max_size. The library mutator declared here takes the
// byte-level half.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

struct Piece {
  std::size_t start;
  std::size_t length;
};

// The dot belongs to a word, so 0.95 stays whole, while output_file is two words. The cast is
// needed because isalnum is undefined for negative values.
bool ends_word(char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '.'; }
bool ends_statement(char c) { return c == ';'; }

/// The run between two boundaries that lies at a random place.
Piece pick(std::string_view text, bool (*is_boundary)(char), std::minstd_rand& random) {
  std::size_t start = random() % (text.size() + 1);
  while (start > 0 && is_boundary(text[start - 1])) --start;
  // Both ends grow from here. In a+bc, position 4 gives {2, 2}, the word bc, but position 2 steps
  // back over the plus and gives {0, 1}, the word a.
  std::size_t end = start;
  while (start > 0 && !is_boundary(text[start - 1])) --start;
  while (end < text.size() && !is_boundary(text[end])) ++end;
  return {start, end - start};
}

std::size_t write_out(const std::string& text, std::uint8_t* data, std::size_t max_size) {
  const std::size_t size = std::min(text.size(), max_size);
  std::copy_n(text.begin(), size, data);
  return size;
}

void insert_statement(std::string& text, std::string_view source, std::minstd_rand& random) {
  const Piece from = pick(source, ends_statement, random);
  // Copied before the insertion, since source may be a view of text itself. Pieces exclude the
  // semicolon, so one is added: b put in front of a;b gives b;a;b.
  const std::string statement = std::string(source.substr(from.start, from.length)) + ';';
  text.insert(pick(text, ends_statement, random).start, statement);
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
  std::minstd_rand random(seed);
  std::string text(data, data + size);
  const Piece word = pick(text, ends_word, random);
  const Piece other = pick(text, ends_word, random);
  const std::string other_word = text.substr(other.start, other.length);
  const Piece statement = pick(text, ends_statement, random);
  switch (random() % 8) {
    case 0:
      text.replace(word.start, word.length, other_word);
      break;
    case 1:
      text.insert(word.start, other_word + "+-*/^"[random() % 5]);
      break;
    case 2:
      insert_statement(text, text, random);
      break;
    case 3:
      // One more character takes the semicolon along; erase stops at the end of the text if there
      // is none.
      text.erase(statement.start, statement.length + 1);
      break;
    default:
      return LLVMFuzzerMutate(data, size, max_size);
  }
  return write_out(text, data, max_size);
}

extern "C" std::size_t LLVMFuzzerCustomCrossOver(const std::uint8_t* first, std::size_t first_size,
                                                 const std::uint8_t* second,
                                                 std::size_t second_size, std::uint8_t* out,
                                                 std::size_t max_size, unsigned seed) {
  std::minstd_rand random(seed);
  std::string text(first, first + first_size);
  insert_statement(text, std::string(second, second + second_size), random);
  return write_out(text, out, max_size);
}
