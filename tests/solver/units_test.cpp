// A model's solution does not depend on the units that its author chose for its variables and
// equations.

#include <algorithm>
#include <functional>
#include <map>

#include "solver/fixture.h"

namespace zel {
namespace {

using Units = SolverTest;

/// The text with its comments taken out.
std::string without_comments(const std::string& text) {
  std::string result;
  bool comment = false;
  for (const char c : text) {
    comment = c == '#' ? true : c == '\n' ? false : comment;
    if (!comment) result += c;
  }
  return result;
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\n");
  return first == std::string::npos
             ? ""
             : text.substr(first, text.find_last_not_of(" \t\n") + 1 - first);
}

/// The pieces of `text` between the separators that stand outside all parentheses and brackets.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces(1);
  int depth = 0;
  for (const char c : text) {
    depth += c == '(' || c == '[' ? 1 : c == ')' || c == ']' ? -1 : 0;
    if (c == separator && depth == 0)
      pieces.emplace_back();
    else
      pieces.back() += c;
  }
  for (std::string& piece : pieces) piece = trimmed(piece);
  return pieces;
}

/// A model rewritten in other units: each variable of the data file and each endogenous variable is
/// a factor times the model's own, and each Euler equation is multiplied by a factor.
struct Rescaled {
  std::string text;
  Numbers variable_factors;  ///< in the order of the data file: states, then perturbations
  Numbers function_factors;  ///< of the endogenous variables
};

/// `factor` gives the power of 10 for each variable and each equation in turn.
Rescaled rescale(const std::string& model, const std::function<int()>& factor) {
  std::vector<std::string> statements = split(without_comments(model), ';');
  std::vector<std::string> perturbations;
  for (const std::string& statement : statements)
    if (statement.starts_with("pert ")) perturbations = split(statement.substr(5), ',');

  std::map<std::string, std::string> units;  // of each variable, at t and at t+1
  std::map<std::string, double> perturbation_factors;
  Numbers pert_factors;
  Rescaled result;
  const auto new_factor = [&] { return "1e" + std::to_string(factor()); };
  // `name` becomes a formula of the new variable, which is `name`_u.
  const auto declare = [&](const std::vector<std::string>& names, const std::string& unit) {
    std::string formulas;
    for (const std::string& name : names) {
      units[name] = unit;
      formulas += name + " = " + name + "_u/" + unit + "; ";
    }
    return formulas;
  };

  for (const std::string& statement : statements) {
    const std::string keyword = statement.substr(0, statement.find(' '));
    const std::string body = statement.substr(keyword.size());
    std::string rewritten;
    std::string formulas;
    const auto add = [&](const std::string& item) {
      rewritten += (rewritten.empty() ? keyword + ' ' : ", ") + item;
    };
    if (keyword == "state" || keyword == "endog") {
      for (const std::string& item : split(body, ',')) {
        const auto [names, value] = std::pair(split(item, '=')[0], split(item, '=')[1]);
        const std::vector<std::string> dates = names.starts_with("(")
                                                   ? split(names.substr(1, names.size() - 2), ',')
                                                   : std::vector{names};
        const std::string unit = new_factor();
        (keyword == "state" ? result.variable_factors : result.function_factors)
            .push_back(std::stod(unit));
        formulas += declare(dates, unit);
        std::string renamed = dates[0] + "_u";
        if (dates.size() == 2) renamed = '(' + renamed + ", " + dates[1] + "_u)";
        add(renamed + " = " + unit + "*(" + value + ')');
      }
    } else if (keyword == "var") {
      for (const std::string& item : split(body, ',')) {
        const std::string name = split(item, '=')[0];
        if (std::ranges::find(perturbations, name) == perturbations.end()) {
          add(item);
          continue;
        }
        const std::string unit = new_factor();
        perturbation_factors[name] = std::stod(unit);
        formulas += declare({name}, unit);
        add(name + "_u = " + unit + "*(" + split(item, '=')[1] + ')');
      }
    } else if (keyword == "pert") {
      for (const std::string& name : perturbations) {
        add(name + "_u");
        pert_factors.push_back(perturbation_factors.at(name));
      }
    } else if (keyword == "trans") {
      for (const std::string& item : split(body, ',')) {
        const std::string next = split(item, '=')[0];
        add(next + "_u = " + units.at(next) + "*(" + split(item, '=')[1] + ')');
      }
    } else if (keyword == "euler") {
      for (std::string item : split(body, ',')) {
        const bool with_matrix = item.starts_with('(');
        std::vector<std::string> parts =
            with_matrix ? split(item.substr(1, item.size() - 2), ',') : std::vector{item};
        const std::vector<std::string> sides = split(parts[0], '=');
        parts[0] = new_factor() + "*((" + sides[0] + ") - (" + sides[1] + ")) = 0";
        item = parts[0];
        for (std::size_t i = 1; i < parts.size(); ++i) item += ", " + parts[i];
        add(with_matrix ? '(' + item + ')' : item);
      }
    } else {
      rewritten = statement;
    }
    if (!rewritten.empty()) result.text += rewritten + ";\n";
    result.text += formulas.empty() ? "" : formulas + '\n';
  }
  result.variable_factors.insert(result.variable_factors.end(), pert_factors.begin(),
                                 pert_factors.end());
  return result;
}

/// The data file of a rescaled model in the model's own units: a derivative of function f by the
/// variables i, j, ... is multiplied by their factors and divided by f's.
Numbers in_model_units(Numbers file, const Rescaled& model) {
  const auto nvars = static_cast<std::size_t>(file.at(1));
  const auto nfuncs = static_cast<std::size_t>(file.at(2));
  EXPECT_EQ(nvars, model.variable_factors.size());
  std::size_t at = 3;
  for (std::size_t i = 0; i < nvars; ++i) file.at(at++) /= model.variable_factors[i];
  // The multi-indices of one order, in the order of the file: non-increasing, the first slowest.
  const std::function<void(int, std::size_t, double)> take = [&](int left, std::size_t below,
                                                                 double weight) {
    if (left == 0) {
      for (std::size_t f = 0; f < nfuncs; ++f)
        file.at(at++) *= weight / model.function_factors[f % model.function_factors.size()];
      return;
    }
    for (std::size_t i = 0; i < below; ++i)
      take(left - 1, i + 1, weight * model.variable_factors[i]);
  };
  for (int order = 0; order <= file[0]; ++order) take(order, nvars, 1);
  EXPECT_EQ(at, file.size());
  return file;
}

class EveryModel : public Units, public testing::WithParamInterface<std::string> {};

INSTANTIATE_TEST_SUITE_P(, EveryModel,
                         testing::Values("tests/models/asset_price", "tests/models/business_cycle",
                                         "tests/models/diverse_beliefs",
                                         "tests/models/drifting_shock", "tests/models/growth",
                                         "tests/models/market", "tests/models/regimes",
                                         "examples/growth", "bench/countries2_order4"),
                         [](const auto& model) {
                           std::string name = model.param;
                           std::ranges::replace(name, '/', '_');
                           return name;
                         });

TEST_P(EveryModel, HasTheSameSolutionInAnyUnits) {
  const std::string file = project_file(GetParam() + ".kes");
  const std::string model = file.substr(0, file.find("\nsolve;"));
  const std::size_t quote = model.find("name = \"") + 8;
  const std::string name = model.substr(quote, model.find('"', quote) - quote);
  run(model + "\nsolve;");
  const Numbers wanted = numbers_of(name + ".d");

  // Each variable and each equation takes the powers of 10 in turn, from a place of its own.
  constexpr int powers[] = {-12, -6, -1, 3, 9, 12};
  for (int start = 0; start < 6; ++start) {
    int next = start;
    const Rescaled rescaled = rescale(model, [&] { return powers[next++ % 6]; });
    remove_file(name + ".d");
    const std::string output = run(rescaled.text + "\nsolve;");
    ASSERT_TRUE(exists(name + ".d")) << rescaled.text << output;
    EXPECT_LT(relative_error(in_model_units(numbers_of(name + ".d"), rescaled), wanted), 1e-9)
        << rescaled.text;
    EXPECT_THAT(output, testing::Not(testing::HasSubstr("Warning"))) << rescaled.text;
  }
}

TEST_F(Units, AnEquationInSmallUnitsGivesItsOwnSolution) {
  // The Euler equation says u = scale (x1 - 4 x2) / 100.
  for (const std::string scale : {"1e-12", "1e-14"}) {
    run(R"(model name = "units", order = 1, state = 2, endog = 1, pert = 1; var sigma = 0;
      state (x1, x1n) = 0, (x2, x2n) = 0; endog (u, un) = 0; pert sigma;
      trans x1n = 0.7*x1 + 0.2*x2 - 0.003*(u/)" +
        scale + R"(), x2n = -0.3*x2 + 0.1*x1n;
      euler u/)" +
        scale + R"( = 0.01*x1 - 0.04*x2; set output_file precision 17; solve;)");
    const double size = std::stod(scale) / 100;
    EXPECT_THAT(numbers_of("units.d"),
                Near({1, 3, 1, 0, 0, 0, 0, size, -4 * size, 0}, 1e-10 * size))
        << scale;
  }
}

TEST_F(Units, EquationsInVeryDifferentUnitsGiveTheirOwnSolution) {
  // 0.3 u1 + 0.7 u2 = sigma, 0.17 u1 + c u2 + u3 = 0 and u2 + u3 = 2 sigma, in units 1e12 and 1e-7.
  for (const std::string c : {"0.39666666666666667", "0.39666666666670634"}) {
    run(R"(model name = "r", order = 1, state = 0, endog = 3, pert = 1; var sigma = 0;
      endog (u1, u1n) = 0, (u2, u2n) = 0, (u3, u3n) = 0; pert sigma; set output_file precision 17;
      euler 1e12*(0.3*u1 + 0.7*u2 - sigma) = 0, 1e12*(0.17*u1 + )" +
        c + R"(*u2 + u3) = 0, 1e-7*(u2 + u3 - 2*sigma) = 0; solve;)");
    // With u3 = 2 - u2 the first two leave 0.3 u1 + 0.7 u2 = 1 and 0.17 u1 + (c - 1) u2 = -2.
    const double determinant = 0.3 * (std::stod(c) - 1) - 0.7 * 0.17;
    const double u1 = ((std::stod(c) - 1) + 0.7 * 2) / determinant;
    const double u2 = (0.3 * -2 - 0.17) / determinant;
    EXPECT_THAT(numbers_of("r.d"), Near({1, 1, 3, 0, 0, 0, 0, u1, u2, 2 - u2}, 1e-10)) << c;
  }
}

}  // namespace
}  // namespace zel
