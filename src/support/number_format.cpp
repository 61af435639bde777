#include "support/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iomanip>
#include <ostream>

namespace zel {

void use_data_format(std::ostream& os) {
  os << std::setprecision(output_precision)
     << (use_scientific ? std::scientific : std::defaultfloat);
}

void use_report_format(std::ostream& os) {
  if (output_delim.empty()) output_delim = ", ";
  use_data_format(os);
}

void write_row(std::ostream& os, const SimpleVector<Real>& values, int width) {
  for (unsigned i = 1; i <= values.size(); ++i) {
    if (i > 1) os << output_delim;
    os << std::setw(width) << values[i];
  }
  os << '\n';
}

int significant_digits(Real x) {
  std::array<char, 32> text{};
  char* end = std::to_chars(text.begin(), text.end(), x, std::chars_format::scientific).ptr;
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  return static_cast<int>(std::count_if(text.begin(), std::find(text.begin(), end, 'e'), is_digit));
}

}  // namespace zel
