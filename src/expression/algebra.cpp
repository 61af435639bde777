#include "expression/algebra.h"

#include <algorithm>
#include <cmath>

#include "expression/leaves.h"

namespace zel {
namespace {

void accumulate_factor(const ProductFactor& factor, PartialProduct& product) {
  if (!insert_factor_kai(product.factors, {&factor, 1})) product.coefficient = 0;
}

bool is_random_sum(const Expr& e) {
  bool random = false;
  if (e.type() == EX_ADD)
    for_each_monomial(e, [&](Real /*coefficient*/, Factors factors) {
      for (const ProductFactor& factor : factors) random |= factor.argu().type() == EX_MOMENT;
    });
  return random;
}

bool same_sum(const ExAdd& a, const ExAdd& b) {
  return a.constant() == b.constant() && compare_factors(a.seqn(), b.seqn()) == 0;
}

/// The number of terms of e^n multiplied out, C(n + t - 1, t - 1) for the t terms of e. Once that
/// is above `most`, some number above it.
Real terms_of_power(const ExAdd& e, Real n, Real most) {
  const auto t = static_cast<Real>(e.seqn().size() + (e.constant() != 0 ? 1 : 0));
  Real terms = 1;
  for (Real i = 1; i < t && terms <= most; ++i) terms *= (n + i) / i;
  return terms;
}

/// The powers of one moment variable, or of a sum that holds one, among a product's factors.
struct BasePowers {
  Expr base;
  Real whole = 0;       ///< the sum of its whole powers
  FactorList powers{};  ///< its powers x^y, each with the whole power that the product takes of it
};

bool same_base(const Expr& a, const Expr& b) {
  return a == b ||
         (a.type() == EX_ADD && b.type() == EX_ADD && same_sum(a.as<ExAdd>(), b.as<ExAdd>()));
}

/// product *= e^n, for a whole number n other than 0, but the powers of a moment variable or of a
/// sum that holds one go to `bases`, one entry for equal bases.
void gather_power(Real n, const Expr& e, PartialProduct& product, std::vector<BasePowers>& bases) {
  if (e.type() == EX_MULT) {
    for (const ProductFactor& factor : e.as<ExMult>().seqn())
      gather_power(n * factor.coef(), factor.argu(), product, bases);
    return;
  }
  if (e.type() == EX_ADD && e.as<ExAdd>().is_multiple()) {
    const SumTerm& term = e.as<ExAdd>().seqn().front();
    product.coefficient *= raise(term.coef(), n);
    return gather_power(n, term.argu(), product, bases);
  }
  const auto is_random = [](const Expr& x) { return x.type() == EX_MOMENT || is_random_sum(x); };
  const Expr power_base = e.null() ? Expr() : e->power_base();
  const bool is_power = !power_base.null() && is_random(power_base);
  if (!is_power && !is_random(e)) return accumulate_power(n, e, product);

  const Expr& base = is_power ? power_base : e;
  auto entry =
      std::ranges::find_if(bases, [&](const BasePowers& b) { return same_base(b.base, base); });
  if (entry == bases.end()) entry = bases.insert(entry, {base});
  if (is_power)
    entry->powers.emplace_back(e, n);
  else
    entry->whole += n;
}

}  // namespace

void accumulate_term(Real x, const Expr& e, PartialSum& sum) {
  if (x == 0) return;
  switch (e.type()) {
    case EX_NONE:
      break;
    case EX_CONST:
      if (e->value != 0) sum.constant += x * e->value;
      break;
    case EX_ADD:
      insert_terms(sum, x, e.as<ExAdd>());
      break;
    default:
      insert_term(sum, {e, x});
  }
}

bool has_finite_numbers(const Expr& e) {
  bool finite = true;
  for_each_monomial(
      e, [&](Real coefficient, Factors /*factors*/) { finite &= std::isfinite(coefficient); });
  return finite;
}

void accumulate_product(Real x, Factors a, const Expr& b, PartialSum& sum) {
  if (x == 0) {
    // With the switch set, this 0 may be the value of something that varies, like the first factor
    // of sqrt(v) sqrt(v). It does not cancel an infinite slope.
    if (expect_derivatives && !has_finite_numbers(b)) sum.constant = std::nan("");
    return;
  }
  if (a.empty()) return accumulate_term(x, b, sum);
  FactorList merged;
  for_each_monomial(b, [&](Real coefficient, Factors factors) {
    merged.assign(a.begin(), a.end());
    if (insert_factor_kai(merged, factors))
      accumulate_term(x * coefficient, make_product(merged, 1), sum);
  });
}

void accumulate_product(Real x, const Expr& a, const Expr& b, PartialSum& sum) {
  if (a.type() == EX_CONST) return accumulate_product(x * a->value, Factors(), b, sum);
  for_each_monomial(a, [&](Real coefficient, Factors factors) {
    accumulate_product(x * coefficient, factors, b, sum);
  });
}

// A factor of 0 does not cut the product short: 0 times infinity is NaN whichever of the two has
// the lower address.
void accumulate_power(Real n, const Expr& e, PartialProduct& product) {
  if (e.null()) {
    product.coefficient = 0;
  } else if (e.type() == EX_CONST) {
    product.coefficient *= raise(e->value, n);
  } else if (e.type() == EX_ADD && e.as<ExAdd>().is_multiple()) {
    const SumTerm& term = e.as<ExAdd>().seqn().front();
    product.coefficient *= raise(term.coef(), n);
    accumulate_power(n, term.argu(), product);
  } else if (e.type() == EX_MULT) {
    for (const ProductFactor& factor : e.as<ExMult>().seqn())
      accumulate_factor({factor.argu(), n * factor.coef()}, product);
  } else {
    accumulate_factor({e, n}, product);
  }
}

Expr add(const Expr& a, const Expr& b) {
  PartialSum sum;
  accumulate_term(1, a, sum);
  accumulate_term(1, b, sum);
  return make_sum(std::move(sum));
}

Expr subtract(const Expr& a, const Expr& b) { return add(a, scale(b, -1)); }

Expr add_constant(const Expr& e, Real c) {
  PartialSum sum{c};
  accumulate_term(1, e, sum);
  return make_sum(std::move(sum));
}

Expr scale(const Expr& e, Real c) {
  PartialSum sum;
  accumulate_term(c, e, sum);
  return make_sum(std::move(sum));
}

Expr multiply(const Expr& a, const Expr& b) {
  PartialSum sum;
  accumulate_product(1, a, b, sum);
  return make_sum(std::move(sum));
}

Expr integer_power(const Expr& e, int n) {
  if (n == 0) return ex_one;
  if (n == 1) return e;
  PartialProduct power;
  accumulate_power(n, e, power);
  return make_product(power.factors, power.coefficient);
}

Expr ExAdd::expectation() {
  PartialSum sum{m_constant};
  for (const SumTerm& term : m_terms) {
    const Expr expected = term.argu().expectation();
    if (expected.type() == EX_CONST)
      sum.constant += term.coef() * expected->value;  // also of infinity and 0
    else
      accumulate_term(term.coef(), expected, sum);
  }
  return make_sum(std::move(sum));
}

// Distinct moment variables are independent, so their moments multiply.
Expr ExMult::expectation() {
  PartialProduct product;
  for (const ProductFactor& factor : m_factors) {
    const Expr& base = factor.argu();
    if (base.type() == EX_MOMENT && (base->flags & FLAG_KEEP) == 0)
      product.coefficient *= base->moment(factor.coef());
    else
      accumulate_power(factor.coef(), base.expectation(), product);
  }
  return make_product(product.factors, product.coefficient);
}

Expr ExAdd::expand() {
  PartialSum sum{m_constant};
  for (const SumTerm& term : m_terms) accumulate_term(term.coef(), term.argu().expand(), sum);
  return make_sum(std::move(sum));
}

// A factor that becomes a sum stays one factor. But one with moment variables and a positive power
// is multiplied out, so that their powers meet: E[(1 + e)^2] is 1 + E[e^2], not E[1 + e]^2. The
// powers of such a sum, or of a moment variable, are joined first, so that the product is one
// function of it however it is written: (1 + e)^2 / (1 + e) is just 1 + e, and
// (1 + e)^2 (1 + e)^0.5 is (1 + e)^2.5, whose mean is E[1 + e]^2.5 as for any other function.
Expr ExMult::expand() {
  PartialProduct product;
  std::vector<BasePowers> bases;
  for (const ProductFactor& factor : m_factors)
    gather_power(factor.coef(), factor.argu().expand(), product, bases);

  // The work grows as the power times the terms of the result. A power that would take too long
  // keeps the mean, as a negative one does.
  constexpr Real most_work = 1e6;
  Real terms = 1;
  std::vector<Expr> multiplied;
  for (const BasePowers& base : bases) {
    Real n = base.whole;
    if (base.powers.size() == 1 && n == 0) {
      accumulate_power(base.powers[0].coef(), base.powers[0].argu(), product);
      continue;
    }
    if (!base.powers.empty()) {
      Expr exponent = make_constant(n);
      for (const ProductFactor& power : base.powers)
        exponent = add(exponent, scale(power.argu()->power_exponent(), power.coef()));
      if (exponent.type() != EX_CONST || exponent->value != std::floor(exponent->value)) {
        accumulate_power(1, base.powers[0].argu()->power_of_base(exponent), product);
        continue;
      }
      n = exponent->value;
    }
    if (base.base.type() != EX_ADD) {
      if (n != 0) accumulate_power(n, base.base, product);
      continue;
    }
    const Real more = n >= 1 ? terms * terms_of_power(base.base.as<ExAdd>(), n, most_work) : 0;
    if (n == 1 || (n > 1 && n * more <= most_work)) {
      terms = more;
      multiplied.insert(multiplied.end(), static_cast<std::size_t>(n), base.base);
    } else if (n != 0) {
      accumulate_power(n, base.base, product);
    }
  }
  Expr result = make_product(product.factors, product.coefficient);
  for (const Expr& sum : multiplied) result = multiply(result, sum);
  return result;
}

}  // namespace zel
