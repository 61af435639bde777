#pragma once

#include "command/names.h"

// name = [a, b; c, d]. The parser hands over the elements and the row breaks as it reads them.

namespace zel {

/// Appends a scalar, or the elements of a vector, to the last row.
void array_row_append(const NamedExpr& element);
void array_row_open();
void array_rows_clear();

/// Declares the rows as a vector if there is one, else as a matrix with short rows padded by zeros.
[[nodiscard]] bool array_literal_assign(const NamedExpr& name);

}  // namespace zel
