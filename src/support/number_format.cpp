#include "support/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iomanip>
#include <ostream>
#include <string_view>

namespace zel {

void use_data_format(std::ostream& os) {
  os << std::setprecision(output_precision)
     << (use_scientific ? std::scientific : std::defaultfloat);
}

void use_report_format(std::ostream& os) {
  if (output_delim.empty()) output_delim = ", ";
  use_data_format(os);
}

// std::to_chars gives the text that the stream would, several times faster.
void write_row(std::ostream& os, const SimpleVector<Real>& values, int width) {
  const auto notation = (os.flags() & std::ios::scientific) != 0 ? std::chars_format::scientific
                                                                 : std::chars_format::general;
  const auto precision = static_cast<int>(os.precision());
  std::array<char, longest_number + 16> text;  // the digits, a sign, a point and an exponent
  for (unsigned i = 1; i <= values.size(); ++i) {
    if (i > 1) os << output_delim;
    char* end = std::to_chars(text.begin(), text.end(), values[i], notation, precision).ptr;
    os << std::setw(width) << std::string_view(text.begin(), end);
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
