/*
 * Pins the generator to fixed words, to std::mt19937 started from a hand-built state, and to the
 * seeding rules of the global sequence.
 */
#include "support/mersenne_twister.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace zel {
namespace {

TEST(MersenneTwister, GivesTheKnownOutputs) {
  MersenneTwister generator(4357);
  for (std::uint32_t word : {2867219139U, 1585203162U, 3113124129U})
    EXPECT_EQ(generator.rand_int32(), word);
  generator.seed(1);
  for (std::uint32_t word : {3556162021U, 4012392791U, 221657543U})
    EXPECT_EQ(generator.rand_int32(), word);
}

TEST(MersenneTwister, FollowsTheStandardEngineFromTheSameStateAcrossReloads) {
  // For this seed the low half of word 0 shows whether 1 is added before or after the shift.
  std::stringstream state;
  std::uint32_t s = 22779;
  // Each pass makes two steps of s * 69069 + 1 modulo 2^32. For i = 0, 69069 * 22779 is 24007 *
  // 65536 - 1, so the shift gives 24006 (0x5dc6); adding 1 first would give 24007.
  for (int i = 0; i < 624; ++i, s = 475559465U * s + 69070U)
    state << (i == 0 ? 0x5dc6U : (s >> 16 << 16) + (69069U * s >> 16)) << ' ';
  // libstdc++ reads this as the position: 624 marks the state as used up, so the first draw
  // reloads it.
  state << 624;
  std::mt19937 standard;
  ASSERT_TRUE(state >> standard);

  MersenneTwister generator(22779);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(generator.rand_int32(), standard()) << i;
}

TEST(MersenneTwister, TimeSeedsWithinOneTickDiffer) {
  std::uint32_t calls = 0;
  EXPECT_EQ(MersenneTwister::time_seed(1, 0, calls), 16974593U);
  EXPECT_EQ(MersenneTwister::time_seed(1, 0, calls), 16974594U);
}

TEST(MersenneTwister, SeedZeroLeavesTheGlobalSequenceAlone) {
  seed_global_random(1);
  EXPECT_DOUBLE_EQ(draw_uniform(), 3556162021.0 / 4294967295.0);
  // Zero must not reseed: the next draw is the second word of seed 1, not the first again.
  seed_global_random(0);
  EXPECT_DOUBLE_EQ(draw_uniform(), 4012392791.0 / 4294967295.0);
}

}  // namespace
}  // namespace zel
