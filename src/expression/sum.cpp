/*
 * Turns loosely gathered terms into canonical sums and works on the finished nodes. Callers fill a
 * `PartialSum` in any order, and `make_sum` sorts and merges its terms before it decides whether a
 * sum node is needed at all. Such a node lives in room taken from `sum_pool`, and `destroy`
 * returns that room.
 */
#include "expression/sum.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "expression/leaves.h"
#include "support/number_format.h"

namespace zel {
namespace {

/// Sorts the terms, joins those of one node and drops those that cancel.
void merge_terms(std::vector<SumTerm>& terms) {
  // Brings equal nodes side by side, so that one pass can join them: 2x, 3y, -2x becomes the runs
  // x (total 0, dropped) and y (3, kept).
  std::ranges::sort(terms, {}, &SumTerm::argu);
  auto kept = terms.begin();
  for (auto run = terms.begin(); run != terms.end();) {
    SumTerm total = std::move(*run);
    for (++run; run != terms.end() && run->argu() == total.argu(); ++run)
      total.set_coef(total.coef() + run->coef());
    // `kept` never overtakes `run`, so this overwrites only terms that were already moved from or
    // added up.
    if (total.coef() != 0) *kept++ = std::move(total);
  }
  terms.erase(kept, terms.end());
}

}  // namespace

Pool sum_pool(sizeof(ExAdd));

void insert_terms(PartialSum& sum, Real x, const ExAdd& addend) {
  // The test also keeps an infinite `x` from making NaN out of a zero constant.
  if (addend.constant() != 0) sum.constant += x * addend.constant();
  // The terms of a finished sum are neither constants nor sums, as `insert_term` requires. If `x`
  // is 0 they go in with coefficient 0, and `merge_terms` drops them later.
  for (const SumTerm& term : addend.seqn()) insert_term(sum, {term.argu(), term.coef() * x});
}

Expr make_sum(PartialSum&& sum) {
  merge_terms(sum.terms);
  if (sum.terms.empty()) return sum.constant == 0 ? ex_zero : make_constant(sum.constant);
  // Only a coefficient of exactly 1 lets the term stand alone; 2x is still a sum node, one for
  // which `is_multiple` holds.
  if (sum.constant == 0 && sum.terms.size() == 1 && sum.terms[0].coef() == 1)
    return sum.terms[0].argu();
  return Expr(new (sum_pool.take()) ExAdd(std::move(sum)));
}

std::vector<Expr> nodes_of(std::span<const WeightedNode> records) {
  std::vector<Expr> nodes;
  nodes.reserve(records.size());
  for (const WeightedNode& record : records) nodes.push_back(record.argu());
  return nodes;
}

ExAdd::ExAdd(PartialSum&& sum)
    : ExBase(EX_ADD), m_terms(std::move(sum.terms)), m_constant(sum.constant) {
  m_terms.shrink_to_fit();
}

void ExAdd::destroy() {
  // The room belongs to the pool, so the destructor is called by hand to release the terms, and
  // must come first.
  this->~ExAdd();
  sum_pool.give_back(this);
}

Real ExAdd::compute() const {
  Real total = m_constant;
  for (const SumTerm& term : m_terms) total += get_value(term.argu()) * term.coef();
  return total;
}

void ExAdd::print_structure(std::ostream& os) const {
  // True until something is printed, so the first term gets no " + ". Terms -2x and y with
  // constant 0 print as "-2 * x + y".
  bool leading = m_constant == 0;
  if (!leading) os << InFull{m_constant};
  for (const SumTerm& term : m_terms) {
    const bool negative = term.coef() < 0;
    if (!std::exchange(leading, false))
      os << (negative ? " - " : " + ");
    else if (negative)
      os << '-';
    if (std::abs(term.coef()) != 1) os << InFull{std::abs(term.coef())} << " * ";
    print_operand(os, term.argu(), term.coef() == 1 ? Precedence::sum : Precedence::term);
  }
}

std::vector<Expr> ExAdd::operands() const { return nodes_of(m_terms); }

// With constant -5 and a term 2x at x = 3 this gives 5 + 6 = 11, though the sum itself is 1.
Real size_of_terms(const Expr& e) {
  if (e.type() != EX_ADD) return std::abs(current_value(e));
  const ExAdd& sum = e.as<ExAdd>();
  Real size = std::abs(sum.constant());
  for (const SumTerm& term : sum.seqn()) size += std::abs(term.coef() * current_value(term.argu()));
  return size;
}

}  // namespace zel
