// A solve says when its numbers may have lost digits, and only then.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "solver/fixture.h"

namespace zel {
namespace {

using LostDigits = SolverTest;

/// The estimated errors of each order that the warnings of an output give.
std::map<int, double> warned_errors(const std::string& output) {
  const std::string warning = "Warning: the linear system of pass 2 at order ";
  const std::string lost = " may have lost ";
  const std::string about = " of its 16 digits: its estimated error is about ";
  std::map<int, double> errors;
  for (std::size_t at = output.find(warning); at != std::string::npos;
       at = output.find(warning, at + 1)) {
    const std::size_t order = at + warning.size();
    EXPECT_EQ(output.compare(order + 1, lost.size(), lost), 0) << output.substr(at);
    const std::size_t size = output.find(about, order) + about.size();
    EXPECT_EQ(output.compare(output.find(' ', size), 15, " of its scale.\n"), 0);
    errors[output[order] - '0'] = std::stod(output.substr(size));
  }
  return errors;
}

TEST_F(LostDigits, AVariableFixedByTwoNearlyEqualEquationsIsWarnedOfWhereItsErrorMayShow) {
  // u solves F(u) = 1.22808 alone. The second equation adds D (w - 0.7) to the first, so w = 0.7
  // and all its derivatives are 0; but the two right-hand sides differ by their rounding, which w
  // takes times 1/D.
  const std::string F =
      "u + 0.3*sin(u - 1.02 + 0.4*sigma*e) + 0.2*exp(0.7*sigma*e)*u^2 - 0.1*atan(u*sigma*e)";
  const auto model = [&](const std::string& name, const std::string& policies,
                         const std::string& equations) {
    return R"(model name = ")" + name + R"(", order = 4, endog = )" +
           std::to_string(std::ranges::count(policies, '=')) + R"(, pert = 1;
      var sigma = 0, e = [0, 1.5, 1.0, 3.2]; policy )" +
           policies + R"(; pert sigma; random e;
      euler )" +
           equations + R"(; set output_file precision 17; solve;)";
  };
  run(model("u", "u = 1.02", F + " = 1.228080"));
  const Numbers u = numbers_of("u.d");

  const struct {
    std::string w, second;
    std::set<int> warned;
    std::string line = "";  // one of the warnings in full
  } cases[] = {
      {"0.7",
       F + " + 1e-11*(w - 0.7) = 1.228080",
       {2, 3, 4},
       "\nWarning: the linear system of pass 2 at order 3 may have lost 12 of its 16 digits: its "
       "estimated error is about 0.00028 of its scale.\n"},
      {"0.7", F + " + 1e-9*(w - 0.7) = 1.228080", {2, 3, 4}},
      {"0.7", F + " + 1e-8*(w - 0.7) = 1.228080", {2, 3, 4}},
      {"0.7", F + " + 1e-6*(w - 0.7) = 1.228080", {}},
      // The second equation in units 1e-20 and w in 1e-12: the matrix as it is written is singular
      // to working precision, and no digit is lost.
      {"0.7e-12", "1e-20*(" + F + " + 0.1*(1e12*w - 0.7) - 1.228080) = 0", {}},
  };
  for (const auto& [w, second, warned, line] : cases) {
    const std::string output = run(model("w", "u = 1.02, w = " + w, F + " = 1.228080, " + second));
    const Numbers file = numbers_of("w.d");
    ASSERT_EQ(file.size(), 14U) << second << output;
    const std::map<int, double> errors = warned_errors(output);
    std::set<int> orders;
    for (const auto& [order, error] : errors) orders.insert(order);
    EXPECT_EQ(orders, warned) << second;
    EXPECT_THAT(output, testing::HasSubstr(line));
    for (int order = 1; order <= 4; ++order) {
      const double u_k = file[4 + 2 * order];
      const double w_k = file[5 + 2 * order];
      const double error = std::max(std::abs(u_k - u[4 + order]), std::abs(w_k));
      const double scale = std::max(std::abs(u_k), std::abs(w_k));
      // Where there is no warning the numbers are right to 1e-8 of their scale, and where there is
      // one its estimate is not below their error.
      const double allowed = errors.contains(order) ? errors.at(order) : 1e-8;
      EXPECT_LE(error, allowed * scale) << second << " at order " << order;
    }
  }
}

}  // namespace
}  // namespace zel
