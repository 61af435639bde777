#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include "expression/sweep.h"
#include "function/builders.h"
#include "function/unary.h"
#include "notation.h"
#include "solver/nodes/fake.h"
#include "solver/nodes/recursive.h"

namespace zel {
namespace {

/// The slope of n sines, each of the one before, at x.
Real slope_of_sines(Real x, int n) {
  Real slope = 1;
  for (int i = 0; i < n; ++i) {
    slope *= std::cos(x);
    x = std::sin(x);
  }
  return slope;
}

/// x and n sines, each of the one before.
std::vector<Expr> chain_of_sines(const Expr& x, int n) {
  std::vector<Expr> links{x};
  for (int i = 1; i <= n; ++i) links.push_back(make_sin(links.back()));
  return links;
}

/// Whether a derivative made as `product` has a holder besides this handle.
bool kept(const Expr& product) { return product->count > 1; }

/// The derivative of link n of `links` by its first, as differentiating makes it.
Expr link_slope(const std::vector<Expr>& links, int n) {
  Expr slope = make_cos(links[0]);
  for (int i = 1; i < n; ++i) slope = make_cos(links[i]) * slope;
  return slope;
}

/// Stands for its argument. When differentiated, it counts the call and, once it has its
/// argument's derivative, runs `look`, so that a test can see what a sweep holds meanwhile.
class Probe final : public ExBase {
 public:
  Probe(Expr arg, std::function<void()> look)
      : ExBase(EX_HELD), m_arg(std::move(arg)), m_look(std::move(look)) {}

  Real compute() const override { return get_value(m_arg); }
  Expr derivative(const Expr& var) override {
    ++calls;
    Expr slope = m_arg.derivative(var);
    m_look();
    return slope;
  }
  Expr expectation() override { return m_arg.expectation(); }
  Expr expand() override { return m_arg.expand(); }
  void print_structure(std::ostream& os) const override { os << m_arg; }
  std::vector<Expr> operands() const override { return {m_arg}; }

  unsigned calls = 0;

 private:
  Expr m_arg;
  std::function<void()> m_look;
};

TEST(Handle, AnEmptyOneCountsAsZero) {
  const Expr empty;
  const Symbol x("x", 2);
  EXPECT_EQ(get_value(empty), 0);
  EXPECT_TRUE(empty.expectation().null());
  EXPECT_EQ(empty.derivative(x), ex_zero);
  EXPECT_EQ(empty.expand(), ex_zero);
  EXPECT_EQ(empty * x, ex_zero);
  EXPECT_EQ(empty + x, x);
  EXPECT_EQ(text_of(make_log(empty)), "log((nil))");
}

TEST(Handle, CanBeAssignedAnOperandOfItsOwnNode) {
  Expr e = make_sin(make_cos(Symbol("x", 0)));
  e = e.as<ExUnary>().argument();
  EXPECT_EQ(text_of(e), "cos(x)");
  EXPECT_EQ(e->count, 1U);
}

TEST(ValueCache, KeepsTheFirstValueWhileTheExpectationFollowsTheLeaves) {
  const Symbol x("x", 1.5);
  const Expr sum = 2 + 3 * x;
  EXPECT_EQ(get_value(sum), 6.5);
  x->set_value(2);
  sum->reset();
  EXPECT_EQ(x->flags & FLAG_VALID, 0U);
  EXPECT_EQ(get_value(sum), 6.5);
  EXPECT_EQ(current_value(sum), 8);
}

TEST(Symbols, ABoundOneStandsForItsDefinition) {
  const Symbol x("x", 1);
  const Symbol y("y", 4);
  const Expr square = x * x;
  set_definition(x, 2 * y);
  EXPECT_EQ(current_value(square), 64);
  EXPECT_EQ(current_value(square.derivative(y)), 32);
  EXPECT_EQ(square.derivative(x), ex_zero);
  EXPECT_EQ(text_of(square.expand()), "4 * y^2");
  set_definition(x, Expr());
  EXPECT_EQ(current_value(square), 1);
  EXPECT_EQ(square.derivative(Symbol("x", 1)), ex_zero) << "a namesake is another variable";
}

TEST(MomentVariables, StandForTheirMomentsOnlyWhileFlagged) {
  const Expr e = random_variable({0.5, 3});
  const Expr other = random_variable({2, 7});
  e->set_value(4);
  EXPECT_EQ(current_value(e), 0.5);
  EXPECT_EQ(current_value(1 + 2 * e), 2);
  EXPECT_EQ(current_value(e * e * other), 6);
  EXPECT_EQ(current_value(integer_power(e, 3)), 0);
  EXPECT_TRUE(std::isnan(current_value(integer_power(e, -1))));
  e->flags &= ~FLAG_RANDOM;
  EXPECT_EQ(current_value(e * e), 16);
  EXPECT_EQ(current_value(integer_power(e, -1)), 0.25);
}

TEST(MomentVariables, MeetInAProductAlsoAfterSubstitution) {
  const Expr e = random_variable({0, 1});
  const Symbol p("p", 0);
  const Symbol q("q", 0);
  const Expr body = p * q * e;
  set_definition(p, 2 + e);
  set_definition(q, 3 + e);
  EXPECT_EQ(current_value(body.expand()), 5);  // E[6 e + 5 e^2 + e^3]
}

TEST(MomentVariables, MeetInAPositivePowerOfASum) {
  const Expr e = random_variable({0.5, 2, 1});  // E[e], E[e^2], E[e^3]
  const Expr f = random_variable({0, 1});
  const Symbol p("p", 0);
  set_definition(p, 1 + e);
  const struct {
    Expr formula;
    Real expectation;
  } cases[] = {
      {integer_power(1 + e, 2), 4},                        // 1 + 2 E[e] + E[e^2]
      {p * p, 4},                                          // the same, after substitution
      {p * integer_power(1 + f, 2), 3},                    // E[1 + e] E[(1 + f)^2]
      {integer_power(1 + e, 3), 9.5},                      // 1 + 3 E[e] + 3 E[e^2] + E[e^3]
      {integer_power(1 + e, 2) / (1 + e), 1.5},            // 1 + e
      {integer_power(1 + e, 2) / integer_power(p, 2), 1},  // 1
      // Powers of equal bases are joined first, also those that are not whole.
      {integer_power(p, 2) * make_power(1 + e, 0.5), std::pow(1.5, 2.5)},
      {make_power(p, 2.5) * make_power(1 + e, 0.5), 9.5},
      {integer_power(p * f, 2) * make_power(1 + e, -0.5) * make_power(1 + f, 0.5),
       std::pow(1.5, 1.5)},  // E[(1 + e)^1.5] E[f^2] E[(1 + f)^0.5]
      // Functions and negative powers take the mean, and so do powers too large to multiply out.
      {integer_power(1 + e, -2), 1 / 2.25},
      {make_exp(1 + e), std::exp(1.5)},
      {integer_power(1 + f, 1000), 1},
  };
  for (const auto& [formula, expectation] : cases) {
    SCOPED_TRACE(text_of(formula));
    EXPECT_DOUBLE_EQ(current_value(formula.expand()), expectation);
  }
}

TEST(Expectation, LeavesAKeptNodeSymbolic) {
  const Symbol x("x", 2);
  const Symbol y("y", 3);
  x->flags |= FLAG_KEEP;
  EXPECT_EQ(text_of((y * make_sin(x) + y).expectation()), "3 + 3 * sin(x)");
}

TEST(Sweep, VisitsASharedNodeOnceAndThenForgetsIt) {
  const Symbol x("x", 0);
  Expr y = x;
  for (int i = 0; i < 100; ++i) y = make_sin(y) + make_cos(y);  // 2^100 paths

  for (const Real start : {0.3, 0.9}) {
    Real value = start;
    Real slope = 1;
    for (int i = 0; i < 100; ++i) {
      slope *= std::cos(value) - std::sin(value);
      value = std::sin(value) + std::cos(value);
    }
    x->set_value(start);
    EXPECT_NEAR(current_value(y.expand()), value, 1e-12);
    EXPECT_NEAR(top_order_derivative(y, x, 1) / slope, 1, 1e-10);
  }
  EXPECT_EQ(y.derivative(Symbol("z", 0)), ex_zero);
}

TEST(Sweep, KeepsTheDerivativesOfSharedNodesOnly) {
  // The derivative of each link of a chain is a product of cosines. Were each kept until the end,
  // the memory would grow with the square of the length.
  const Symbol x("x", 0.5);
  const Expr link1 = make_sin(x);
  const Expr link2 = make_sin(link1);  // held here as well, so that it could be met again
  const Expr chain = make_sin(make_sin(make_sin(link2)));
  const auto kept = [](const Expr& product) { return product->count > 1; };

  const Sweep sweep;
  const Expr slope = chain.derivative(x);
  EXPECT_TRUE(kept(make_cos(link1) * make_cos(x)));                     // of link2
  EXPECT_FALSE(kept(make_cos(link2) * make_cos(link1) * make_cos(x)));  // of the next link

  EXPECT_NEAR(current_value(slope), slope_of_sines(0.5, 5), 1e-15);
}

TEST(Sweep, GivesUpADerivativeAtItsLastAskWhoeverElseHoldsTheNode) {
  // Each link is also held from outside, as a name table holds named formulas. Only the node
  // above asks for a link's derivative, so it goes once that node has it.
  const Symbol x("x", 0.5);
  std::vector<Expr> links{x};
  for (int i = 1; i <= 4; ++i) links.push_back(make_sin(links.back()));
  const auto kept = [](const Expr& product) { return product->count > 1; };
  bool looked = false;
  const Expr top(new Probe(links[4], [&] {
    looked = true;
    EXPECT_FALSE(kept(make_cos(links[1]) * make_cos(x)));                       // of link 2
    EXPECT_FALSE(kept(make_cos(links[2]) * make_cos(links[1]) * make_cos(x)));  // of link 3
  }));

  const Expr slope = top.derivative(x);
  EXPECT_TRUE(looked);
  EXPECT_NEAR(current_value(slope), slope_of_sines(0.5, 4), 1e-15);
}

TEST(Sweep, DifferentiatesANodeOnceHoweverManyPathsAskForIt) {
  // The sums ask for the factors of their product terms, not for the products, so p is asked for
  // once by each sum although only the one product holds it.
  const Symbol x("x", 0.7);
  const Symbol y("y", 1.3);
  auto* probe = new Probe(make_sin(x), [] {});
  const Expr product = Expr(probe) * y;
  const Expr first = 1 + product;
  const Expr second = 2 + 3 * product;
  const Expr top = first * second + make_sin(make_sin(first));

  const Expr slope = top.derivative(x);
  EXPECT_EQ(probe->calls, 1U);
  const Real p = std::sin(0.7);
  const Real dp = std::cos(0.7);
  const Real f = 1 + p * 1.3;
  const Real g = 2 + 3 * p * 1.3;
  const Real wanted =
      1.3 * dp * g + f * 3 * 1.3 * dp + std::cos(std::sin(f)) * std::cos(f) * 1.3 * dp;
  EXPECT_NEAR(current_value(slope), wanted, 1e-14);
}

TEST(Sweep, CountsTheAsksOfPolicyFunctionsAndPlaceholders) {
  // The solver's equations hold its own nodes for the policy functions, whose chain rule asks for
  // their arguments. They must not keep the count from the links of a named chain beside them.
  const Symbol x("x", 0.5);
  const std::vector<Expr> links = chain_of_sines(x, 4);
  Arguments args(1);
  args[1] = x;
  DerivStore store(1, 1, 1);
  store.m_known_orders = 2;
  store[MultiIndex(1, 1)][1] = 0.25;
  const FakeInfo info{.pvalu = &store, .id = 1};

  for (const Expr& policy : {make_policy_function(1, args, store), make_fake("p", args, info)}) {
    bool looked = false;
    const Expr equation = policy - Expr(new Probe(links[4], [&] {
                            looked = true;
                            EXPECT_FALSE(kept(link_slope(links, 2)));
                            EXPECT_FALSE(kept(link_slope(links, 3)));
                          }));

    const Expr slope = equation.derivative(x);
    EXPECT_TRUE(looked);
    EXPECT_NEAR(current_value(slope.expectation()), 0.25 - slope_of_sines(0.5, 4), 1e-15);
  }
}

TEST(Sweep, ToldItsRootsKeepsADerivativeUntilTheLastRootHasAskedForIt) {
  // Two equations share the links of a named chain. The second asks for link 2 again, so its
  // derivative stays while the first equation is differentiated, and goes once the second has it.
  const Symbol x("x", 0.5);
  const Symbol y("y", 2);
  const std::vector<Expr> links = chain_of_sines(x, 4);
  bool looked = false;
  auto* probe = new Probe(links[4], [&] {
    looked = true;
    EXPECT_TRUE(kept(link_slope(links, 2)));
    EXPECT_FALSE(kept(link_slope(links, 3)));
  });
  const Expr roots[] = {Expr(probe) + y, y * links[2] + Expr(probe)};

  const Sweep sweep(roots, x);
  const Expr first = roots[0].derivative(x);
  const Expr second = roots[1].derivative(x);
  EXPECT_TRUE(looked);
  EXPECT_EQ(probe->calls, 1U);
  EXPECT_FALSE(kept(link_slope(links, 2)));
  EXPECT_NEAR(current_value(first), slope_of_sines(0.5, 4), 1e-15);
  EXPECT_NEAR(current_value(second), 2 * slope_of_sines(0.5, 2) + slope_of_sines(0.5, 4), 1e-15);
}

}  // namespace
}  // namespace zel
