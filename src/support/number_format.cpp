/*
 * Turns numbers into text for data files, reports and messages. The two use_ functions set a
 * stream's notation and precision, which write_row and the InFull operator read back from the
 * stream, not from the options. write_row bypasses the stream's number facet and so drops the sign
 * of a NaN itself; write_nan_unsigned installs a facet that does so for doubles written with <<.
 */
#include "support/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <locale>
#include <ostream>
#include <string_view>

namespace zel {
namespace {

Real without_nan_sign(Real x) { return std::isnan(x) ? std::copysign(x, 1.0) : x; }

/// The text of a double, but NaN without a sign.
class UnsignedNan : public std::num_put<char> {
 protected:
  iter_type do_put(iter_type out, std::ios_base& format, char_type fill, double x) const override {
    return std::num_put<char>::do_put(out, format, fill, without_nan_sign(x));
  }
};

}  // namespace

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
  // Scientific notation at precision 1000 takes at most 1001 digits, a sign, a point and five
  // characters of exponent, 1008 in all. A higher precision would need a larger buffer.
  std::array<char, longest_number + 16> text;  // the digits, a sign, a point and an exponent
  for (unsigned i = 1; i <= values.size(); ++i) {
    if (i > 1) os << output_delim;
    const Real x = without_nan_sign(values[i]);
    char* end = std::to_chars(text.begin(), text.end(), x, notation, precision).ptr;
    // The width lapses after each insertion, so it is set again for every value.
    os << std::setw(width) << std::string_view(text.begin(), end);
  }
  os << '\n';
}

int significant_digits(Real x) {
  std::array<char, 32> text{};
  char* end = std::to_chars(text.begin(), text.end(), x, std::chars_format::scientific).ptr;
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  // Stopping at the 'e' leaves out the digits of the exponent: 0.25 becomes 2.5e-01 and counts 2.
  return static_cast<int>(std::count_if(text.begin(), std::find(text.begin(), end, 'e'), is_digit));
}

std::ostream& operator<<(std::ostream& os, InFull number) {
  constexpr Real every_whole = 0x1p53;  // below it, every whole number is a Real
  const Real x = number.value;
  const auto notation = os.flags() & std::ios::floatfield;
  // NaN differs from its own truncation and infinity exceeds the bound, so neither reaches the
  // integer conversion below.
  if (notation == std::ios::fixed || notation == std::ios::floatfield || x != std::trunc(x) ||
      std::abs(x) >= every_whole)
    return os << x;
  const std::streamsize shown = notation == std::ios::scientific
                                    ? os.precision() + 1
                                    : std::max<std::streamsize>(os.precision(), 1);
  // At precision 6 in the default notation, 123456 is below 10^6 and left to the stream, while
  // 4294967296 goes on to be written as an integer.
  if (std::abs(x) < std::pow(10.0, static_cast<Real>(shown))) return os << x;
  return os << static_cast<std::int64_t>(x);
}

void write_nan_unsigned() {
  std::locale::global(std::locale(std::locale(), new UnsignedNan));
  std::cout.imbue(std::locale());
}

}  // namespace zel
