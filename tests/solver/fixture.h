#pragma once

#include <gmock/gmock.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "program.h"

namespace zel {

using Numbers = std::vector<double>;

/// All numbers of a text that holds nothing else.
Numbers numbers_in(const std::string& text);

/// The largest difference between two derivative data files, each relative to the largest wanted
/// value of its order, or to 1e-3 if that is more. Infinite if their shapes differ.
double relative_error(const Numbers& got, const Numbers& wanted);

/// The text with the first occurrence of `from`, which must be there, replaced.
std::string replaced(std::string text, const std::string& from, const std::string& to);

/// The text with `mask` in place of each line that the regular expression matches in full.
std::string masked(const std::string& text, const std::string& pattern, const std::string& mask);

inline auto Near(const Numbers& wanted, double tolerance) {
  return testing::Pointwise(testing::DoubleNear(tolerance), wanted);
}

/// A model to solve by hand: y = 4 x + 4 sigma + (4 x^2 + 64/3 x sigma + 256/3 sigma^2) / 2.
inline const std::string tiny = R"(
  model name = "tiny", order = 2, state = 1, endog = 1, pert = 1;
  var sigma = 0, e = [1, 2];
  state (x, x1) = 0; endog (y, y1) = 0; pert sigma; random e;
  trans x1 = x/2 + sigma*e;
  euler y = 3*x + 7*x1^2 + y1/2;
)";

/// A model with a state x, an endogenous variable v, a dummy d and a shock e, without its
/// transition, its matrix and its Euler equation.
inline const std::string with_dummy = R"(
  model name = "m", order = 2, state = 1, endog = 1, pert = 1;
  var sigma = 0, e = [0, 1];
  state (x, x1) = 0; endog (v, v1) = 0; discrete (d, d1); pert sigma; random e;
)";

class SolverTest : public ProgramTest {
 protected:
  /// A model of tests/models without its `solve`. It writes all its digits.
  static std::string declare(const std::string& model);
  static Numbers known_solution(const std::string& model);

  /// What `statements` print when they follow `setup` in one run.
  std::string run_after(const std::string& setup, const std::string& statements) const;

  /// The numbers that they write to the output file.
  Numbers results(const std::string& setup, const std::string& statements) const;

  /// Runs each input after `setup` in a process of its own, and expects its output to end so.
  void expect_endings(const std::string& setup, std::initializer_list<Case> cases) const;

  Numbers numbers_of(const std::string& file) const { return numbers_in(read_file(file)); }
  void remove_file(const std::string& name) const { std::filesystem::remove(directory / name); }
};

}  // namespace zel
