/*
 * Collects an array literal in array_rows while it is being read, and then declares it under a
 * name. Elements go to the last row, and array_literal_assign uses up the rows. Because they
 * outlive a call, a literal that is given up halfway needs array_rows_clear.
 */
#include "command/array_literal.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "expression/leaves.h"
#include "function/array.h"
#include "support/input_frame.h"

namespace zel {
namespace {

using Row = std::vector<Expr>;

std::vector<Row> array_rows;

// Matrix indices start at 1, row indices at 0. The literal [1, 2; 3] has width 2 and gives the
// rows 1, 2 and 3, 0.
Expr make_matrix(const std::vector<Row>& rows, std::size_t width) {
  SimpleMatrix<Expr> matrix(static_cast<unsigned>(rows.size()), static_cast<unsigned>(width));
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = 0; j < width; ++j)
      matrix(i + 1, j + 1) = j < rows[i].size() ? rows[i][j] : ex_zero;
  return ExMatrix::make(std::move(matrix));
}

}  // namespace

void array_row_append(const NamedExpr& element) {
  if (array_rows.empty()) array_row_open();
  if (is_scalar(element.e))
    array_rows.back().push_back(element.e);
  else if (element.e.type() == EX_VECTOR)
    std::ranges::copy(element.e.as<ExVector>().elements(), std::back_inserter(array_rows.back()));
  else
    refuse("operants not match.");
}

void array_row_open() { array_rows.emplace_back(); }

void array_rows_clear() { array_rows.clear(); }

bool array_literal_assign(const NamedExpr& name) {
  // Emptied before the checks, so a refused literal leaves no rows for the next one.
  const std::vector<Row> rows = std::exchange(array_rows, {});
  std::size_t width = 0;
  for (const Row& row : rows) width = std::max(width, row.size());
  if (!check_new_symbol(name) || width == 0) return false;
  declare_symbol(name, rows.size() == 1 ? ExVector::make(SimpleVector<Expr>(rows.front()))
                                        : make_matrix(rows, width));
  return true;
}

}  // namespace zel
