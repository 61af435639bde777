/*
 * Checks how a pool sizes its blocks and reuses elements, and that destroying it with an element
 * still out ends the process.
 */
#include "support/pool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace zel {
namespace {

TEST(Pool, BlockSizeFollowsTheEnvironmentWithinLimits) {
  // A block is 8 bytes plus whole elements, rounded up: 10000 / 32 gives 313 elements, and 313 *
  // 32 + 8 = 10024. Small, negative or unreadable settings act as 4096; huge ones stop at 16 MiB.
  const std::pair<const char*, std::size_t> cases[] = {
      {"4096", 4104},
      {"100", 4104},
      {"-5", 4104},
      {"abc", 4104},
      {"4097", 4136},
      {"10000", 10024},
      {"99999999999999999999999", (16U << 20) + 8}};
  for (const auto& [setting, bytes] : cases) {
    setenv("POOLBLOCKSIZE", setting, 1);
    EXPECT_EQ(Pool(32).block_size(), bytes) << setting;
    EXPECT_EQ(Pool(13, 100).block_size(), 8U + 7 * 16) << "a given size wins over " << setting;
  }
  unsetenv("POOLBLOCKSIZE");
  EXPECT_EQ(Pool(56).block_size(), 4152U);
}

TEST(Pool, HandsOutDistinctElementsAcrossBlocksAndReusesThem) {
  Pool pool(0, 64);
  std::set<void*> taken;
  // A hundred distinct addresses cannot lie in one 64-byte block, so the pool has to grow.
  for (int i = 0; i < 100; ++i) taken.insert(pool.take());
  ASSERT_EQ(taken.size(), 100U);
  for (void* element : taken) pool.give_back(element);
  void* again = pool.take();
  EXPECT_TRUE(taken.contains(again));
  // An element still out would trip the assertion when the pool is destroyed.
  pool.give_back(again);
}

TEST(PoolDeathTest, ReleasingALiveElementStopsWithFileAndLine) {
  EXPECT_DEATH(static_cast<void>(Pool(8).take()), "pool.cpp:[0-9]+: .*0 == m_allocated");
}

#ifdef __SANITIZE_ADDRESS__
TEST(PoolDeathTest, TheSanitizerSeesAUseAfterGiveBack) {
  Pool pool(16);
  void* element = pool.take();
  pool.give_back(element);
  // volatile keeps the compiler from dropping the write.
  EXPECT_DEATH(static_cast<volatile char*>(element)[9] = 1, "use-after-poison");
}
#endif

}  // namespace
}  // namespace zel
