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
inline std::string output_delim = "  ";

/// Gives `os` the precision and the notation of the options. They stay with the stream.
void use_data_format(std::ostream& os);

/// The same for a report, which also replaces an empty delimiter by a comma, for good.
void use_report_format(std::ostream& os);

/// Writes one line: the values, each padded to `width`, with the delimiter between them.
void write_row(std::ostream& os, const SimpleVector<Real>& values, int width = 0);

/// The number of digits in the shortest decimal that reads back as `x`.
int significant_digits(Real x);

}  // namespace zel
