#pragma once

#include "command/names.h"

namespace zel {

/// Inside a `set` statement, words are looked up among the options and may be abbreviated. The
/// tokenizer switches this on, and the parser off.
inline bool option_mode = false;

/// The code of the next token of `input_state`, and its value; 0 at the end of the source. It reads
/// a line only when it needs a token from it.
int next_token(NamedExpr* value);

/// Reads the tokens that are left of the statement being read, up to its ";" or the end of the
/// source, unless the last token read ended it.
void skip_rest_of_statement();

}  // namespace zel
