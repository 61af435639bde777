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

}  // namespace
}  // namespace zel
