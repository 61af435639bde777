// Whether the expansion point is one that the expansion belongs to: the model's equations hold
// there, and no shock acts there. A solve that finds otherwise says so, and goes on.

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "expression/algebra.h"
#include "expression/leaves.h"
#include "expression/product.h"
#include "expression/sum.h"
#include "solver/bindings.h"
#include "solver/model.h"

namespace zel {
namespace {

/// How far from 0 the equations may be at a steady state, and their first derivatives under the
/// first-order solution, relative to their size. Rounding leaves them below 1e-14 of it. In the
/// growth model, a steady state typed to 7 digits leaves them below 1e-7, and capital 1% off puts
/// its transition at 3e-5.
constexpr Real steady_tolerance = 1e-6;

bool is_near_zero(Real value, Real size) { return !(std::abs(value) > steady_tolerance * size); }

std::string shown(Real value) {
  std::ostringstream text;
  text << std::setprecision(7) << value;
  return text.str();
}

/// The arguments in `e` of the functions whose mean the passes take as the function of the mean of
/// the argument: those of every function node, and each sum raised to a negative power. Sums and
/// products of whole powers of shocks they average exactly.
std::vector<Expr> averaged_arguments(const Expr& e) {
  std::vector<Expr> arguments;
  for (const ExBase* node : reachable_nodes(e)) {
    if (node->type == EX_MULT) {
      for (const ProductFactor& factor : static_cast<const ExMult*>(node)->seqn())
        if (factor.coef() < 0 && factor.argu().type() == EX_ADD) arguments.push_back(factor.argu());
    } else if (node->type == EX_POWER || node->type == EX_POWER2 ||
               (node->type >= EX_LOG && node->type <= EX_ABS) || node->type == EX_BURNSIDE ||
               node->type == EX_BURNSIDE_DERIV) {
      std::ranges::copy(node->operands(), std::back_inserter(arguments));
    }
  }
  return arguments;
}

bool is_zero(const Expr& e) { return e == ex_zero || (e.type() == EX_CONST && e->value == 0); }

/// How a warning of the steady state check ends.
constexpr const char* not_steady =
    ": the variables are not at a steady state, and the solution may be wrong.";

/// For each equation, its slopes times the scales of their variables.
std::vector<Real> first_order_sizes(const Matrix& slopes, std::span<const Real> scales) {
  std::vector<Real> sizes(slopes.rows(), 0);
  for (unsigned r = 1; r <= slopes.rows(); ++r)
    for (unsigned c = 1; c <= slopes.cols(); ++c) sizes[r - 1] += slopes(r, c) * scales[c - 1];
  return sizes;
}

/// The scale of each variable at the point, in its own units, from `slopes` (r, c), the magnitude
/// of the slope of equation r in variable c, and `magnitudes`, those of the variables. A variable
/// that is not 0 there has its magnitude. One at 0 has the largest change that moves no equation in
/// which it has a slope by more than the variables already scaled move it, found from those
/// outward. Where none of a connected set of variables has a magnitude, as at a point where all are
/// 0, the first takes its unit and the others follow from it. So a slope times its scale follows
/// the units of its equation whatever those of its variable, and the ratios of the scales of a set
/// without magnitudes do too.
std::vector<Real> variable_scales(const Matrix& slopes, std::span<const Real> magnitudes) {
  std::vector<Real> scales(magnitudes.begin(), magnitudes.end());
  const auto spread = [&] {
    for (bool found = true; found;) {
      found = false;
      const std::vector<Real> row_sizes = first_order_sizes(slopes, scales);
      for (unsigned c = 1; c <= slopes.cols(); ++c) {
        if (scales[c - 1] != 0) continue;
        Real scale = INFINITY;
        for (unsigned r = 1; r <= slopes.rows(); ++r)
          if (slopes(r, c) != 0 && row_sizes[r - 1] != 0)
            scale = std::min(scale, row_sizes[r - 1] / slopes(r, c));
        if (std::isfinite(scale) && scale > 0) {
          scales[c - 1] = scale;
          found = true;
        }
      }
    }
  };
  spread();
  for (Real& scale : scales)
    if (scale == 0) {
      scale = 1;
      spread();
    }
  return scales;
}

/// Says if Euler equation `i` is not near 0 in a belief state, by its mean `residual` there and
/// its first-order size, naming the belief state if the model has `several`; true if it holds.
bool warn_of_euler_equation(unsigned i, const Residual& residual, Real first_order, unsigned belief,
                            bool several) {
  if (is_near_zero(residual.value, residual.size + first_order)) return true;
  say("Warning: at the expansion point Euler equation ", i, " is ", shown(residual.value),
      several ? " in belief state " + std::to_string(belief) : "", ", not 0", not_steady);
  return false;
}

}  // namespace

/// The expansion is the model's only where its equations hold at the expansion point: says where
/// a transition does not give its state's value there, or an Euler equation is not 0 in a belief
/// state. Each is measured against its terms and its slopes in A and B times the scales of their
/// variables, so that an equation of one term, such as log(...) = 0, has a size too, and one at a
/// point where its variables are 0.
void PerModel::warn_unless_steady(const SimpleVector<Expr>& equations, const Matrix& A,
                                  const Matrix& B) {
  const unsigned n = equations.size();
  Matrix slopes(n, n);
  std::vector<Real> magnitudes(n);
  for (unsigned c = 1; c <= n; ++c) {
    magnitudes[c - 1] = std::max(std::abs(get_value(first_order_variable(c, false))),
                                 std::abs(get_value(first_order_variable(c, true))));
    for (unsigned r = 1; r <= n; ++r) slopes(r, c) = std::abs(A(r, c)) + std::abs(B(r, c));
  }
  const std::vector<Real> scales = variable_scales(slopes, magnitudes);
  const std::vector<Real> first_order = first_order_sizes(slopes, scales);

  steady_sizes.equations.assign(nEndogVars, 0);
  steady_sizes.states.assign(scales.begin(), scales.begin() + nStateVars);
  steady_sizes.held = true;
  for_each_euler_equation([&](unsigned i) {
    steady_sizes.equations[i - 1] = size_of_terms(equations[i]) + first_order[i - 1];
    const std::vector<Residual> means = weighed_residuals(euler[i - 1].matrix, [&] {
      return Residual{.value = current_value(equations[i]), .size = size_of_terms(equations[i])};
    });
    for (unsigned belief = 1; belief <= means.size(); ++belief)
      if (!warn_of_euler_equation(i, means[belief - 1], first_order[i - 1], belief,
                                  means.size() > 1))
        steady_sizes.held = false;
  });
  for (unsigned k = 1; k <= nStateVars; ++k) {
    const Real next = current_value(transex[k]);
    const Real now = get_value(x[k]);
    const Real size = std::abs(now) + size_of_terms(transex[k]) + first_order[nEndogVars + k - 1];
    if (is_near_zero(next - now, size)) continue;
    steady_sizes.held = false;
    say("Warning: at the expansion point the transition of ", x1[k], " gives ", shown(next),
        ", but ", x[k], " is ", shown(now), not_steady);
  }
}

/// A model without state variables has no pass 1: pass 2 evaluates its Euler equations at the
/// values of the endogenous variables and the perturbation variables, in each belief state, with
/// the shocks at their moments. Says where one is not 0 there, measured as pass 1 measures.
void PerModel::warn_unless_steady_without_states() const {
  if (nStateVars > 0) return;
  std::vector<Expr> columns = endog;
  columns.insert(columns.end(), endog1.begin(), endog1.end());
  const auto ncols = static_cast<unsigned>(columns.size());
  std::vector<Real> magnitudes(ncols);
  std::ranges::transform(columns, magnitudes.begin(),
                         [](const Expr& v) { return std::abs(v->value); });

  std::vector<Expr> equations(nEndogVars);
  std::ranges::transform(euler, equations.begin(),
                         [](const Equation& equation) { return equation.residual.expand(); });
  const KeptValues kept(dummy);
  for (unsigned belief = 1; belief <= nDiscState(); ++belief) {
    for (std::size_t j = 0; j < dummy.size(); ++j) dummy[j]->set_value(beliefs[belief][j]);
    Matrix slopes(nEndogVars, ncols);
    std::vector<Residual> residuals(nEndogVars);
    for_each_euler_equation([&](unsigned i) {
      for (unsigned c = 1; c <= ncols; ++c)
        slopes(i, c) = std::abs(current_value(equations[i - 1].derivative(columns[c - 1])));
      residuals[i - 1] = {.value = current_value(equations[i - 1]),
                          .size = size_of_terms(equations[i - 1])};
    });
    const std::vector<Real> first_order =
        first_order_sizes(slopes, variable_scales(slopes, magnitudes));
    for (unsigned i = 1; i <= nEndogVars; ++i)
      warn_of_euler_equation(i, residuals[i - 1], first_order[i - 1], belief, nDiscState() > 1);
  }
}

/// The first derivatives of the equations are printed as a check: at a solution they vanish, to
/// rounding, when the first order was found at a steady state. If not, says which is farthest from
/// 0 relative to its size: its terms, and the size of its equation over the scale of its state, so
/// that a line of one term of rounding has a size too. Where the steady state holds, they are the
/// rows of the linearised model under the first-order policy, so one that is not near 0 tells that
/// the policy does not solve it, as where the roots that it is taken from split a complex pair.
void PerModel::differentiate_once(SymbolicDerivs& derivs) const {
  say("setup first-order derivatives of Euler equations");
  unsigned nfar = 0;
  Real farthest = 0;
  std::string worst;
  const auto differentiate = [&](const MultiIndex& index, auto& parent, auto& block) {
    for_each_euler_equation([&](unsigned i) {
      block[i] = parent[i].derivative(x[index.last()]);
      const Real value = current_value(block[i]);
      say(value, " = F", i, index);
      const Real size = size_of_terms(block[i]) +
                        steady_sizes.equations[i - 1] / steady_sizes.states[index.last() - 1];
      if (is_near_zero(value, size)) return;
      ++nfar;
      if (const Real ratio = std::abs(value) / size; !(ratio <= farthest)) {
        farthest = ratio;
        std::ostringstream line;
        line << shown(value) << " = F" << i << index;
        worst = line.str();
      }
    });
  };
  for_each_block(state_unknowns(1), derivs, differentiate);
  if (nfar != 0)
    say("Warning: ", nfar,
        nfar == 1 ? " line of the first-order check is" : " lines of the first-order check are",
        " not near 0, the farthest ", worst,
        steady_sizes.held ? ": the first-order policy does not solve the linearised model, and the "
                            "solution may be wrong."
                          : not_steady);
  std::cout << '\n';
}

/// The passes take a function of a shock as that function of its mean, which is exact only where
/// the perturbation variables that scale the shocks are 0. Names each that is not 0 and scales a
/// shock that still acts at the point: one whose derivative by some random variable, in some
/// equation or transition, or in the argument of a function that the passes take at its mean, is
/// not 0 once the perturbation variables take their values. So `sigma*exp(tau*e)` names tau where
/// it is not 0, even at sigma = 0; `sigma*tau*e`, which the passes average exactly, does not.
void PerModel::warn_where_shocks_act() const {
  if (std::ranges::all_of(pert, [](const Expr& p) { return p->value == 0; })) return;
  std::vector<Expr> formulas;
  for (const Equation& equation : euler) formulas.push_back(equation.residual);
  formulas.insert(formulas.end(), trans.begin(), trans.end());

  std::vector<bool> scales_shock(pert.size(), false);
  const auto blame = [&](const Expr& slope) {
    const NodeSet read = reachable_nodes(slope);
    for (std::size_t j = 0; j < pert.size(); ++j)
      if (pert[j]->value != 0 && read.contains(pert[j].node())) scales_shock[j] = true;
  };
  for (const Expr& formula : formulas) {
    const Expr free = formula.expand();
    std::vector<Expr> slopes;  // by a shock, of an argument that the passes take at its mean
    for (const Expr& argument : averaged_arguments(free)) {
      const NodeSet read = reachable_nodes(argument);
      for (const Expr& shock : randvars)
        if (read.contains(shock.node())) slopes.push_back(argument.derivative(shock));
    }
    for (const Expr& p : pert) set_definition(p, make_constant(p->value));
    const Expr held = formula.expand();
    std::vector<bool> acts;
    for (const Expr& slope : slopes) acts.push_back(!is_zero(slope.expand()));
    for (const Expr& p : pert) set_definition(p, Expr());
    for (const Expr& shock : randvars)
      if (held.derivative(shock) != ex_zero) blame(free.derivative(shock));
    for (std::size_t i = 0; i < slopes.size(); ++i)
      if (acts[i]) blame(slopes[i]);
  }
  for (std::size_t j = 0; j < pert.size(); ++j)
    if (scales_shock[j])
      say("Warning: the perturbation variable ", pert[j], " is ", shown(pert[j]->value),
          ", not 0, at the expansion point, but it scales a shock, which the solve takes at its "
          "mean there: the solution may be wrong. Set ",
          pert[j], " to 0 before the solve.");
}

std::vector<Real> PerModel::transition_slopes() const {
  std::vector<Expr> expanded(trans.size());
  std::ranges::transform(trans, expanded.begin(),
                         [](const Expr& t) { return t.null() ? Expr() : t.expand(); });
  std::vector<Real> slopes;
  slopes.reserve(pert.size() * nStateVars);
  for (const Expr& p : pert)
    for (unsigned k = 1; k <= nStateVars; ++k) {
      const Expr slope = expanded[k - 1].null() ? Expr() : expanded[k - 1].derivative(p);
      const Real square = slope.null() ? 0 : current_value(multiply(slope, slope));
      slopes.push_back(square > 0 && std::isfinite(square)
                           ? std::log2(square) / 2
                           : -std::numeric_limits<Real>::infinity());
    }
  return slopes;
}

}  // namespace zel
