#include <gtest/gtest.h>

#include "expression/leaves.h"
#include "expression/sum.h"
#include "support/number_format.h"
#include "support/unique_table.h"

namespace {

/// Fails any test that leaves a pooled node behind. The leak sanitizer cannot see those.
class NoLiveNodes : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo& /*test*/) override {
    EXPECT_EQ(zel::const_pool.allocated(), 3U) << "only 0, 1 and -1 may remain";
    EXPECT_EQ(zel::sum_pool.allocated(), 0U);
    EXPECT_EQ(zel::count_table_entries(), 0U);
  }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  zel::write_nan_unsigned();  // as the program does
  testing::UnitTest::GetInstance()->listeners().Append(new NoLiveNodes);
  return RUN_ALL_TESTS();
}
