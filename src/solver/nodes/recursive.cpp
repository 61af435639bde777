/*
 * Each node ties an argument list to one entry of a store, and equal nodes are shared through a
 * table. Differentiating extends the index by one variable; an expectation turns the node into a
 * number once its entry is known.
 */
#include "solver/nodes/recursive.h"

#include <utility>

namespace zel {
namespace {

UniqueTable<ExRecursive> recursive_table;

}  // namespace

// `m_pdata` is found from the member `m_index`, since the parameter has been moved from by then.
ExRecursive::ExRecursive(const Arguments& args, MultiIndex index, const FakeInfo& info)
    : ExStored(EX_RECURSIVE),
      m_pargs(&args),
      m_index(std::move(index)),
      m_info(info),
      m_pdata(&info.entry(m_index)) {}

ExBase* ExRecursive::clone() const { return &recursive_table.find_or_insert(*this); }

void ExRecursive::destroy() { recursive_table.erase(*this); }

Real ExRecursive::compute() const {
  KESTRUM_ASSERT(m_info.knows(m_index));
  return *m_pdata;
}

Expr ExRecursive::derivative(const Expr& var) {
  return chain_rule(*m_pargs, var, [&](unsigned i) {
    ExRecursive partial(*m_pargs, m_index.extended(i), m_info);
    partial.name = name;
    return as_coefficient(Expr(unique_node(partial)));
  });
}

Expr ExRecursive::expectation() {
  return m_info.knows(m_index) ? make_constant(*m_pdata) : Expr(this);
}

std::size_t ExRecursive::position() const {
  // With 3 functions, the index at position 2 has entries 7, 8 and 9 for ids 1 to 3.
  return position_in_order(m_index) * m_info.pvalu->nfuncs() + m_info.id;
}

std::strong_ordering ExRecursive::compare(const ExRecursive& key) const {
  constexpr std::compare_three_way order;
  // The entry's address settles store, index and function together.
  return m_pargs != key.m_pargs ? order(m_pargs, key.m_pargs) : order(m_pdata, key.m_pdata);
}

Expr make_recursive(const Arguments& args, MultiIndex index, const FakeInfo& info) {
  return Expr(unique_node(ExRecursive(args, std::move(index), info)));
}

Expr make_policy_function(unsigned id, const Arguments& args, const DerivStore& store) {
  Expr function = make_recursive(args, MultiIndex(), {&store, id, 0});
  // A count of 1 shows that no equal node was in use already.
  KESTRUM_ASSERT(function->count == 1);
  return function;
}

}  // namespace zel
