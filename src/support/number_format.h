#pragma once

#include <iosfwd>
#include <string>

#include "support/real.h"
#include "support/simple_matrix.h"

namespace zel {

/// The largest precision, and the largest width.
inline constexpr int longest_number = 1000;

// The options for data files and reports.
inline int output_width = 0;
inline int output_precision = 7;
inline bool use_scientific = false;
inline bool print_serno = true;
inline constexpr const char* default_delim = "  ";
inline std::string output_delim = default_delim;

/// Gives `os` the precision and the notation of the options. They stay with the stream.
void use_data_format(std::ostream& os);

/// The same for a report, which also replaces an empty delimiter by a comma, for good.
void use_report_format(std::ostream& os);

/// Writes one line: the values, each padded to `width`, with the delimiter between them.
void write_row(std::ostream& os, const SimpleVector<Real>& values, int width = 0);

/// The number of digits in the shortest decimal that reads back as `x`.
int significant_digits(Real x);

/// A number of a formula or a value, which writes as the stream would write it; but a whole number
/// below 2^53 that has more digits than the stream shows is written in full, and so reads as
/// itself: x^4294967296, not x^4.29497e+09.
struct InFull {
  Real value;
};

std::ostream& operator<<(std::ostream& os, InFull number);

/// Makes standard output and every stream made from now on write NaN as "nan". The sign of a NaN
/// differs between processors, and so would the text.
void write_nan_unsigned();

}  // namespace zel
