/*
 * A placeholder keeps pointers to an argument list and a selection record, and reads the record
 * only when an expectation or expansion is taken. Its partial derivatives are normally symbolic
 * nodes that ask the placeholder again later, so one differentiated equation serves each selection
 * in turn.
 */
#include "solver/nodes/fake.h"

#include <utility>

namespace zel {
namespace {

class ExFake;
using ExFakeDeriv = ExPartial<ExFake, EX_FAKE_DERIV>;

/// A derivative as a number if it is known, and otherwise as an unknown.
Expr fake_deriv_value(const Arguments& args, const MultiIndex& index, const FakeInfo& info) {
  KESTRUM_ASSERT(nullptr != info.pvalu);
  // With `nknown` 2, an entry of an order not yet solved is a number if its first variable is 1 or
  // 2, and an unknown if it is 3.
  return info.knows(index) ? make_constant(info.entry(index)) : make_recursive(args, index, info);
}

class ExFake final : public ExStored {
 public:
  static constexpr auto mark = "&";

  ExFake(const Arguments& args, const FakeInfo& info)
      : ExStored(EX_FAKE), m_pargs(&args), m_pinfo(&info) {}

  const Arguments& arguments() const override { return *m_pargs; }

  Expr partial(MultiIndex index) {
    // Under `expect_derivatives` the result is fixed to the present selection; the symbolic node
    // follows later ones.
    return expect_derivatives ? coefficient(index) : ExFakeDeriv::make(*this, std::move(index));
  }

  Expr coefficient(const MultiIndex& index) const {
    return fake_deriv_value(*m_pargs, index, *m_pinfo);
  }

  Expr expansion(const MultiIndex& index) const {
    // An empty result makes `ExPartial::expand` keep the node.
    return m_pinfo->pvalu != nullptr ? make_recursive(*m_pargs, index, *m_pinfo) : Expr();
  }

  Expr derivative(const Expr& var) override {
    return chain_rule(*m_pargs, var, [&](unsigned i) { return partial(MultiIndex(1, i)); });
  }

  Expr expectation() override { return coefficient({}); }

  Expr expand() override {
    Expr policy = expansion({});
    if (policy.null()) return Expr(this);
    policy->name = name;
    return policy;
  }

  void print(std::ostream& os) const override { print_marked(os, mark); }

 private:
  const Arguments* m_pargs;
  const FakeInfo* m_pinfo;
};

}  // namespace

Expr make_fake(const char* name, const Arguments& args, const FakeInfo& info) {
  Expr placeholder(new ExFake(args, info));
  placeholder->name = name;
  return placeholder;
}

}  // namespace zel
