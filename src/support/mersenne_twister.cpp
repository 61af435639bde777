/*
 * Produces 32-bit random numbers from a state of 624 words, and keeps one generator that
 * seed_global_random and draw_uniform share. Both ways of seeding fill the state and then reload
 * it, which also sets the read position to 0. rand_int32 tempers one word per call and reloads
 * once all are used.
 */
#include "support/mersenne_twister.h"

#include <ctime>
#include <fstream>

namespace zel {
namespace {

MersenneTwister global_random;

std::uint32_t hash_bytes(std::uint32_t word) {
  std::uint32_t hash = 0;
  // The lowest byte goes in first and so gets the largest weight: a word of 1 hashes to 257^3 =
  // 16974593.
  for (unsigned shift = 0; shift < 32; shift += 8) hash = hash * 257 + ((word >> shift) & 0xffU);
  return hash;
}

}  // namespace

void MersenneTwister::seed(std::uint32_t s) {
  constexpr std::uint32_t multiplier = 69069;
  for (std::uint32_t& word : m_state) {
    word = (s & 0xffff0000U) | ((multiplier * s) >> 16);
    s = multiplier * (multiplier * s + 1) + 1;
  }
  reload();
}

void MersenneTwister::seed_from_system() {
  static std::uint32_t calls = 0;
  std::ifstream device("/dev/urandom", std::ios::binary);
  if (device.read(reinterpret_cast<char*>(m_state.data()), sizeof m_state))
    reload();
  else
    seed(time_seed(calls));
}

std::uint32_t MersenneTwister::time_seed(std::uint32_t time, std::uint32_t clock,
                                         std::uint32_t& calls) {
  return (hash_bytes(time) + calls++) ^ hash_bytes(clock);
}

std::uint32_t MersenneTwister::time_seed(std::uint32_t& calls) {
  const auto clock = static_cast<std::uint32_t>(std::clock());
  return time_seed(static_cast<std::uint32_t>(std::time(nullptr)), clock, calls);
}

void MersenneTwister::reload() {
  constexpr unsigned middle = 397;
  // The update works in place and in this order: from k = 227 on, k + 397 wraps round to words
  // that this pass has already replaced.
  for (unsigned k = 0; k < degree; ++k) {
    const std::uint32_t y = (m_state[k] & 0x80000000U) | (m_state[(k + 1) % degree] & 0x7fffffffU);
    m_state[k] = m_state[(k + middle) % degree] ^ (y >> 1) ^ ((y & 1U) != 0 ? 0x9908b0dfU : 0U);
  }
  m_next = 0;
}

std::uint32_t MersenneTwister::rand_int32() {
  if (m_next == degree) reload();
  std::uint32_t y = m_state[m_next++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680U;
  y ^= (y << 15) & 0xefc60000U;
  return y ^ (y >> 18);
}

void seed_global_random(std::uint32_t s) {
  if (s != 0) global_random.seed(s);
}

Real draw_uniform() { return global_random.uniform(); }

}  // namespace zel
