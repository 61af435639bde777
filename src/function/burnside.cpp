/*
 * Computes the Burnside series and its derivatives, as numbers and as nodes.
 * `setup_burnside_coeffs` must accept the parameters first, since the evaluator relies on a < 0
 * and on a usable cutoff n. A series node holds the coefficients; a derivative node holds a series
 * node and an order, and passes its symbolic work back to that series. There `at` picks the form
 * of the result: a number, a series or a derivative node.
 */
#include "function/burnside.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "function/unary.h"

namespace zel {
namespace {

class ExBurnside final : public ExUnary {
 public:
  ExBurnside(Expr x, const BurnsideCoeffs& coeffs)
      : ExUnary(EX_BURNSIDE, std::move(x)), m_coeffs(coeffs) {}

  const BurnsideCoeffs& coeffs() const { return m_coeffs; }

  /// The k-th derivative of this series at `x`, which need not be its own argument.
  Expr at(const Expr& x, int k);

  /// The derivative by `var` of the k-th derivative of this series.
  Expr chain(const Expr& var, int k) {
    // Chain rule: the derivative of V^(k)(u) is V^(k+1)(u) du. Taking du first avoids making the
    // higher derivative when u does not depend on `var`.
    const Expr du = m_arg.derivative(var);
    return du == ex_zero ? ex_zero : multiply(at(as_coefficient(m_arg), k + 1), du);
  }

  // Makes a fresh copy each time, with no table, so equal series can be separate nodes.
  ExBase* clone() const override { return new ExBurnside(*this); }
  Real compute() const override { return burnside_series(m_coeffs, get_value(m_arg)); }
  Expr derivative(const Expr& var) override { return chain(var, 0); }
  Expr expectation() override { return at(m_arg.expectation(), 0); }
  Expr expand() override { return at(m_arg.expand(), 0); }
  void print_structure(std::ostream& os) const override { os << "burnside(" << m_arg << ')'; }

 private:
  BurnsideCoeffs m_coeffs;
};

/// A derivative of a series. Its argument is the series node.
class ExBurnsideDeriv final : public ExUnary {
 public:
  ExBurnsideDeriv(Expr series, int order)
      : ExUnary(EX_BURNSIDE_DERIV, std::move(series)), m_order(order) {}

  ExBase* clone() const override;
  void destroy() override;

  Real compute() const override {
    return burnside_series_derivative(series().coeffs(), get_value(x()), m_order);
  }
  Expr derivative(const Expr& var) override { return series().chain(var, m_order); }
  bool tally_asks(AskTally& tally) const override {
    // `derivative` passes over the series node and asks its argument directly, once, so the ask is
    // counted there.
    tally.add(x(), 1);
    return true;
  }
  Expr expectation() override { return series().at(x().expectation(), m_order); }
  Expr expand() override { return series().at(x().expand(), m_order); }
  void print_structure(std::ostream& os) const override {
    os << "burnside$" << m_order << '(' << x() << ')';
  }

  // The key of `burnside_deriv_table`: one node for each series node and order.
  std::strong_ordering compare(const ExBurnsideDeriv& key) const {
    return std::tie(m_arg, m_order) <=> std::tie(key.m_arg, key.m_order);
  }

 private:
  ExBurnside& series() const { return m_arg.as<ExBurnside>(); }
  const Expr& x() const { return series().argument(); }

  int m_order;
};

UniqueTable<ExBurnsideDeriv> burnside_deriv_table;

ExBase* ExBurnsideDeriv::clone() const { return &burnside_deriv_table.find_or_insert(*this); }

void ExBurnsideDeriv::destroy() { burnside_deriv_table.erase(*this); }

Expr ExBurnside::at(const Expr& x, int k) {
  if (x.type() == EX_CONST) return make_constant(burnside_series_derivative(m_coeffs, x->value, k));
  // `make_burnside` would make another series node, whose derivatives could not be shared with
  // those of this one. So an unchanged argument keeps this node.
  const Expr series = x == m_arg ? Expr(this) : make_burnside(x, m_coeffs);
  return k == 0 ? series : Expr(unique_node(ExBurnsideDeriv(series, k)));
}

Real square(Real x) { return x * x; }

}  // namespace

const char* setup_burnside_coeffs(BurnsideCoeffs& coeffs, Real beta, Real theta, Real mu, Real rho,
                                  Real sigma) {
  // The test for 0 avoids 0/0 when rho is 1 as well.
  const Real variance = sigma == 0 ? 0 : square(sigma / (1 - rho));  // of the sum of all future x
  const Real risk = square(theta) * variance;
  coeffs.rho = rho;
  coeffs.a = std::log(beta) + theta * mu + risk / 2;
  coeffs.b = theta * rho / (1 - rho);
  coeffs.xbar = mu + theta * variance;
  coeffs.c = risk == 0 ? 0 : square(rho) * risk / (1 - square(rho)) / 2;
  // Successive terms of the tail shrink by the factor exp(a), so the series converges only for a <
  // 0. Written with a negation, the test refuses NaN too, as from a negative beta.
  if (!(coeffs.a < 0)) return "a < 0, where a = log(beta) + theta*mu + (theta*sigma/(1 - rho))^2/2";

  // Chosen so that |rho|^n is about exp(-20), or 2e-9. For rho = 0.9 it is 189.8, hence n = 189.
  const Real cutoff = rho == 0 ? 0 : -20 / std::log(std::abs(rho));
  // Must come before the cast, which is undefined for a value out of range. It also refuses |rho|
  // >= 1, where the cutoff is negative or infinite.
  if (rho != 0 && !(cutoff >= 1 && cutoff <= std::numeric_limits<int>::max()))
    return "n > 0, where the number of terms n = -20/log(abs(rho)) must fit an integer";
  coeffs.n = static_cast<int>(cutoff);
  return nullptr;
}

Real burnside_series_derivative(const BurnsideCoeffs& coeffs, Real x, int k) {
  // These names bind by position, so they must follow the order of the fields in `BurnsideCoeffs`.
  const auto& [a, b, xbar, c, rho, n] = coeffs;
  const Real d = (x - xbar) * b;
  Real total = 0;
  Real rho_i = 1;
  for (int i = 1; i < n; ++i) {
    rho_i *= rho;
    const Real term = std::exp(i * a + (1 - rho_i) * d + (1 - square(rho_i)) * c);
    // Each derivative by x brings down the factor b (1 - rho^i). For k = 0 the power is 1, even if
    // that factor is 0.
    total += term * std::pow(b * (1 - rho_i), k);
  }
  // The terms from n on as a geometric series, exp(n a) / (1 - exp(a)). The series starts at 1, so
  // n = 0 must count as 1 here. `expm1` keeps the divisor accurate when a is close to 0.
  const Real tail = std::exp(std::max(n, 1) * a + d + c) / -std::expm1(a);
  return total + tail * std::pow(b, k);
}

Expr make_burnside(const Expr& x, const BurnsideCoeffs& coeffs) {
  return Expr(unique_node(ExBurnside(x, coeffs)));
}

}  // namespace zel
