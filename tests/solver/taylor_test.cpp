/*
 * Checks the order in which multi-indices are walked, that their packed offsets follow that walk,
 * and that a Taylor series summed from derivatives stored by multi-index matches a known
 * exponential.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "expression/leaves.h"
#include "solver/taylor/multi_index.h"
#include "solver/taylor/packed_deriv.h"

namespace zel {
namespace {

std::string walk(unsigned order, unsigned nvars, unsigned nknown) {
  std::ostringstream text;
  for (const MultiIndex& index : multi_indices(order, nvars, nknown)) text << index << ' ';
  return text.str();
}

TEST(MultiIndex, IsWalkedWithTheLargestVariableChangingSlowest) {
  EXPECT_EQ(walk(3, 3, 0), "111 211 221 222 311 321 322 331 332 333 ");
  // With two variables known, only indices whose largest variable is 3 remain.
  EXPECT_EQ(walk(2, 3, 2), "31 32 33 ");
  EXPECT_EQ(walk(2, 3, 3), "");
}

TEST(MultiIndex, PositionsCountTheWalk) {
  for (const unsigned nvars : {1U, 2U, 7U}) {
    // The count runs on across orders: for two variables, order 1 takes 1 and 2, and order 2 takes
    // 3 to 5.
    std::size_t position = 1;
    for (unsigned order = 1; order <= 6; ++order)
      for (const MultiIndex& index : multi_indices(order, nvars))
        ASSERT_EQ(packed_offset(index, nvars), position++) << index << " of " << nvars;
  }
}

TEST(MultiIndex, StaysSortedWhenExtended) {
  std::ostringstream text;
  text << MultiIndex(3, 3).extended(2).extended(4).extended(1).extended(3);
  EXPECT_EQ(text.str(), "4332111");
}

TEST(DerivStore, SumsTheTaylorSeries) {
  // Function 2 is exp(u + 2 v + 3 w), where u, v and w are the distances from the point.
  DerivStore store(12, 3, 2);
  store.values()[2] = 1;
  for (unsigned order = 1; order <= 12; ++order)
    for (const MultiIndex& index : multi_indices(order, 3)) {
      // Each derivative at the point is the product of its variables' coefficients, so index 322
      // gives 3*2*2 = 12.
      store[index][2] = 1;
      for (const unsigned variable : index) store[index][2] *= variable;
    }
  Arguments x(3);
  for (unsigned i = 1; i <= 3; ++i) store.xstar()[i] = i;
  x[1] = Symbol(1.2);
  x[2] = Symbol(1.9);
  x[3] = Symbol(3.1);
  // The exponent is 0.2 - 2*0.1 + 3*0.1 = 0.3; terms past order 12 add about 3e-17, far below the
  // tolerance.
  EXPECT_NEAR(store.eval_one(x, 2), std::exp(0.3), 1e-14);
  EXPECT_EQ(store.eval_one(x, 1), 0);
}

}  // namespace
}  // namespace zel
