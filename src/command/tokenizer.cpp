/*
 * Turns the text of the current source into tokens. next_token skips blanks and comments, reading
 * lines as it needs them, and lets the first character decide between a number, a string, a word
 * and a character that stands for itself. Words are looked up among the options while option_mode
 * is on, and otherwise among the commands. The last token is kept in input_state, which tells
 * skip_rest_of_statement whether the statement has already ended.
 */
#include "command/tokenizer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "command/grammar.h"
#include "expression/leaves.h"
#include "support/input_frame.h"
#include "support/text_file.h"

namespace zel {
namespace {

struct Keyword {
  std::string_view word;
  int token;
};

constexpr auto command_keywords = std::to_array<Keyword>({
    {"agent", AGENT},       {"atom", ATOM},     {"clear", CLEAR},       {"const", CONST},
    {"deriv", DERIV},       {"diff", DIFF},     {"discrete", DISCRETE}, {"endog", ENDOG},
    {"euler", EULER},       {"exit", EXIT},     {"expon", EXPON},       {"genrand", GENRAND},
    {"implicit", IMPLICIT}, {"input", INPUT},   {"load", LOAD},         {"model", MODEL},
    {"name", NAME},         {"normal", NORMAL}, {"order", ORDER},       {"param", CONST},
    {"pass", PASS},         {"pert", PERT},     {"policy", ENDOG},      {"print", PRINT},
    {"quit", EXIT},         {"random", RANDOM}, {"set", SET},           {"simulate", SIMULATE},
    {"solve", SOLVE},       {"start", START},   {"stat", STAT},         {"state", STATE},
    {"sumstat", STAT},      {"test", TEST},     {"trans", TRANS},       {"type", TYPE},
    {"uniform", UNIFORM},   {"value", VALUE},   {"var", VAR},           {"velk", VELK},
});

// No option may begin another: the shorter one would then match twice even when written in full,
// and could not be found.
constexpr auto option_keywords = std::to_array<Keyword>({
    {"censor", CENSOR},
    {"delim", DELIM},
    {"deriv_data", DERIV_DATA},
    {"digits", DIGITS},
    {"discrete", DISCRETE},
    {"draws_limit", DRAWS_LIMIT},
    {"input_data", INPUT_DATA},
    {"off", OFF},
    {"on", ON},
    {"output_file", OUTPUT_FILE},
    {"padding", PADDING},
    {"pass", PASS},
    {"precision", DIGITS},
    {"random_data", RANDOM_DATA},
    {"scientific", SCIENTIFIC},
    {"seed", SEED},
    {"serno", SERNO},
    {"simu_limit", DRAWS_LIMIT},
    {"trans", TRANS},
    {"width", WIDTH},
});

int lookup_command(std::string_view word) {
  const auto* found = std::ranges::find(command_keywords, word, &Keyword::word);
  return found != command_keywords.end() ? found->token : IDENT;
}

/// A word stands for an option if that is the only one to begin with it.
int lookup_option(std::string_view word) {
  const auto begins_with_word = [&](const Keyword& option) {
    return option.word.starts_with(word);
  };
  // The word d begins five options and pa two, so both come back as IDENT, as an unknown word
  // does; dr begins only draws_limit and is taken for it.
  if (std::ranges::count_if(option_keywords, begins_with_word) != 1) return IDENT;
  return std::ranges::find_if(option_keywords, begins_with_word)->token;
}

/// The character at the reading position; 0 at the end of the line.
int peek(const InputFrame& in) { return static_cast<unsigned char>(in.line[in.pos]); }

/// Moves past blanks, comments and line ends. False at the end of the source.
bool skip_to_token(InputFrame& in) {
  while (true) {
    while (std::isspace(peek(in)) != 0) ++in.pos;
    // peek also gives 0 for a NUL inside the line, so the end is told by the position instead.
    if (in.pos < in.line.size() && peek(in) != '#') return true;
    in.pos = 0;
    if (!in.stream->read_line(in.line)) {
      in.line.clear();  // what there is of a line that ends in a fault is not run
      in.stream->said_fault(", so nothing more of it is read.");
      return false;
    }
    ++in.line_no;
  }
}

bool read_number(InputFrame& in, NamedExpr& value) {
  const char* start = &in.line[in.pos];
  char* end = nullptr;
  const Real number = std::strtod(start, &end);
  // A lone point is no number; read_token then returns it as a plain character.
  if (end == start) return false;
  in.pos += end - start;
  value.e = make_constant(number);
  return true;
}

/// A string ends at the quote that began it, or with the line.
int read_string(InputFrame& in, NamedExpr& value) {
  // With no closing quote, find gives npos and min turns that into the size of the line, so the
  // string takes all that is left. A quote of the other kind may stand inside.
  const std::size_t end = std::min(in.line.find(in.line[in.pos], in.pos + 1), in.line.size());
  value.name = in.line.substr(in.pos + 1, end - in.pos - 1);
  in.pos = std::min(end + 1, in.line.size());
  // A NUL would cut a file name short.
  return value.name.find('\0') == std::string::npos ? STRING : YYUNDEF;
}

int read_word(InputFrame& in, NamedExpr& value) {
  while (std::isalnum(peek(in)) != 0 || peek(in) == '_') value.name += in.line[in.pos++];
  const int token = option_mode ? lookup_option(value.name) : lookup_command(value.name);
  // Switched on after the lookup, so the next word is the first to be sought among the options.
  if (token == SET) option_mode = true;
  return token;
}

int read_token(NamedExpr* value) {
  InputFrame& in = input_state;
  *value = {};
  if (!skip_to_token(in)) return YYEOF;
  const int c = peek(in);
  if ((c == '.' || std::isdigit(c) != 0) && read_number(in, *value)) return NUMBER;
  if (c == '"' || c == '\'') return read_string(in, *value);
  if (std::isalpha(c) != 0) return read_word(in, *value);
  ++in.pos;
  // A NUL byte must not come back as 0, which would pass for the end of the source.
  return c != 0 ? c : YYUNDEF;
}

}  // namespace

int next_token(NamedExpr* value) { return input_state.last_token = read_token(value); }

void skip_rest_of_statement() {
  // The test comes before the read: once a ";" has been read, one more token would eat into the
  // next statement. A ";" inside a string or comment does not stop the loop, as it is no token of
  // its own.
  NamedExpr value;
  while (input_state.last_token != ';' && input_state.last_token != YYEOF) next_token(&value);
}

}  // namespace zel
