/*
 * Turns program runs and the files they write into values that solver tests can compare. A test
 * joins model text and statements, runs them, and gets back either the text printed after a marker
 * or the numbers parsed from a file. The derivative comparison walks both files group by group,
 * led by the header of the wanted one.
 */
#include "solver/fixture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace zel {

Numbers numbers_in(const std::string& text) {
  std::istringstream in(text);
  Numbers numbers;
  for (double x = 0; in >> x;) numbers.push_back(x);
  EXPECT_TRUE(in.eof()) << "not all numbers: " << text;
  return numbers;
}

double relative_error(const Numbers& got, const Numbers& wanted) {
  // The header holds the order, the number of variables and the number of functions. These fix the
  // layout, so they must agree exactly.
  if (wanted.size() < 3 || got.size() != wanted.size() ||
      !std::equal(got.begin(), got.begin() + 3, wanted.begin()))
    return std::numeric_limits<double>::infinity();

  double worst = 0;
  std::size_t at = 3;
  const auto compare_next = [&](std::size_t count) {
    // The floor also keeps a group of zeros from dividing by zero.
    double scale = 1e-3;
    double error = 0;
    for (; count > 0; --count, ++at) {
      scale = std::max(scale, std::abs(wanted.at(at)));
      error = std::max(error, std::abs(got[at] - wanted[at]));
    }
    worst = std::max(worst, error / scale);
  };
  const auto nvars = static_cast<std::size_t>(wanted[1]);
  compare_next(nvars);
  auto count = static_cast<std::size_t>(wanted[2]);
  for (unsigned order = 0; order <= wanted[0]; ++order) {
    compare_next(count);
    // Mixed derivatives are stored once: 2 functions of 2 variables have 2, 4, then 6 numbers.
    // Multiplying first keeps the division exact.
    count = count * (nvars + order) / (order + 1);
  }
  EXPECT_EQ(at, wanted.size());
  return worst;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // Without a match, find gives npos and replace throws std::out_of_range.
  return text.replace(text.find(from), from.size(), to);
}

std::string masked(const std::string& text, const std::string& pattern, const std::string& mask) {
  std::istringstream in(text);
  std::string result;
  for (std::string line; std::getline(in, line);)
    result += (testing::Value(line, testing::MatchesRegex(pattern)) ? mask : line) + '\n';
  return result;
}

std::string SolverTest::declare(const std::string& model) {
  return replaced(project_file("tests/models/" + model + ".kes"), "\nsolve;", "\n");
}

Numbers SolverTest::known_solution(const std::string& model) {
  return numbers_in(project_file("tests/models/" + model + ".expected"));
}

std::string SolverTest::run_after(const std::string& setup, const std::string& statements) const {
  const std::string output = run(setup + "\nprint \"--8<--\";\n" + statements);
  const std::size_t mark = output.find("--8<--\n");
  EXPECT_NE(mark, std::string::npos) << output;
  // The marker and its newline are 7 characters.
  return output.substr(mark + 7);
}

Numbers SolverTest::results(const std::string& setup, const std::string& statements) const {
  run(setup + "\nset output_file precision 17; set serno off; set output_file \"results\";\n" +
      statements);
  return numbers_of("results");
}

void SolverTest::expect_endings(const std::string& setup, std::initializer_list<Case> cases) const {
  for (const auto& [input, ending] : cases)
    EXPECT_THAT(run_after(setup, input), testing::EndsWith(ending)) << input;
}

}  // namespace zel
