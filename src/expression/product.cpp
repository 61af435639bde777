/*
 * Builds products in canonical form, with one node for each distinct list of factors. Factors are
 * first merged into a sorted list, then make_product looks that list up in product_table and puts
 * a coefficient other than 1 into a sum around the product. compare_factors goes by position,
 * address and power, so a list that is not in the order of `precedes` would miss its equal and
 * become a second node.
 */
#include "expression/product.h"

#include <algorithm>
#include <limits>
#include <ostream>

#include "expression/leaves.h"
#include "support/number_format.h"
#include "support/unique_table.h"

namespace zel {
namespace {

UniqueTable<ExMult> product_table;

/// 0 for all but an indicator.
int pair_number(const Expr& e) { return e->type == EX_KAI ? e.as<ExPairedLeaf>().number() : 0; }

/// Pair numbers compare as unsigned, which puts 0 first and the negative ones last.
bool precedes(const Expr& a, const Expr& b) {
  const auto rank_a = static_cast<unsigned>(pair_number(a));
  const auto rank_b = static_cast<unsigned>(pair_number(b));
  return rank_a != rank_b ? rank_a < rank_b : a < b;
}

// The indicator's number must not be 0: ordinary factors have number 0, which equals -0, so they
// would pass for its complement.
bool holds_complement(Factors factors, const Expr& indicator) {
  return std::ranges::any_of(factors, [&](const ProductFactor& factor) {
    return pair_number(factor.argu()) == -pair_number(indicator);
  });
}

void print_power(std::ostream& os, Real power) {
  if (std::abs(power) <= std::numeric_limits<int>::max())
    os << '^' << static_cast<int>(power);
  else
    os << '^' << InFull{power};
}

}  // namespace

std::weak_ordering compare_factors(Factors a, Factors b) {
  return std::lexicographical_compare_three_way(
      a.begin(), a.end(), b.begin(), b.end(),
      [](const ProductFactor& x, const ProductFactor& y) -> std::weak_ordering {
        if (x.argu() != y.argu()) return x.argu() <=> y.argu();
        return total_order(x.coef(), y.coef());
      });
}

void insert_factor(FactorList& factors, const ProductFactor& factor) {
  const auto at = std::ranges::lower_bound(factors, factor.argu(), precedes, &ProductFactor::argu);
  if (at == factors.end() || at->argu() != factor.argu()) {
    factors.insert(at, factor);
    return;
  }
  // An indicator held to the power 1 and multiplied by its power 3 gives sign_of(1 + 1) = 1; by
  // its power -2 it gives sign_of(1 - 1) = 0 and is erased.
  const Real power = factor.argu()->type == EX_KAI ? sign_of(at->coef() + sign_of(factor.coef()))
                                                   : at->coef() + factor.coef();
  if (power == 0)
    factors.erase(at);
  else
    at->set_coef(power);
}

// On false, the factors before the clash are already in the list, so the caller must discard it.
bool insert_factor_kai(FactorList& factors, Factors run) {
  for (const ProductFactor& factor : run) {
    if (factor.argu()->type == EX_KAI && holds_complement(factors, factor.argu())) return false;
    insert_factor(factors, factor);
  }
  return true;
}

Expr make_product(Factors factors, Real coefficient) {
  if (coefficient == 0) return ex_zero;
  if (factors.empty()) return make_constant(coefficient);

  const bool plain = factors.size() == 1 && factors[0].coef() == 1;
  Expr product = plain ? factors[0].argu() : Expr(&product_table.find_or_insert(factors));
  if (coefficient == 1) return product;

  PartialSum multiple;
  // A single factor may itself be a sum: 3 times (1 + x) scales its terms into the new sum, which
  // keeps sums flat.
  if (product.type() == EX_ADD)
    insert_terms(multiple, coefficient, product.as<ExAdd>());
  else
    insert_term(multiple, {std::move(product), coefficient});
  return make_sum(std::move(multiple));
}

void ExMult::destroy() { product_table.erase(*this); }

Real ExMult::compute() const {
  Real total = 1;
  for (const ProductFactor& factor : m_factors) {
    const Expr& base = factor.argu();
    // The moment is not the power of the mean: if E[x] = 0 and E[x^2] = 1, then x^2 counts as 1,
    // not 0.
    total *= base.type() == EX_MOMENT ? base->moment(factor.coef())
                                      : raise(get_value(base), factor.coef());
  }
  return total;
}

void ExMult::print_structure(std::ostream& os) const {
  const char* separator = "";
  for (const ProductFactor& factor : m_factors) {
    os << std::exchange(separator, " * ");
    print_operand(os, factor.argu(), factor.coef() == 1 ? Precedence::term : Precedence::atom);
    if (factor.coef() != 1) print_power(os, factor.coef());
  }
}

}  // namespace zel
