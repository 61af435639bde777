#pragma once

#include <array>
#include <cstdint>

#include "support/real.h"

namespace zel {

/// The MT19937 generator, seeded by a linear congruence with the multiplier 69069. The seeding is
/// not that of std::mt19937, and results that users have published depend on it.
class MersenneTwister {
 public:
  MersenneTwister() { seed_from_system(); }
  explicit MersenneTwister(std::uint32_t s) { seed(s); }

  void seed(std::uint32_t s);

  /// Seeds from the system's random device or, failing that, from the clocks.
  void seed_from_system();

  std::uint32_t rand_int32();

  /// Uniform on [0, 1]; both ends occur.
  Real uniform() { return rand_int32() * 2.3283064370807974e-10; }

  /// A hash of two clock readings and of `calls`, which it increases, so that seeds made within
  /// one tick differ.
  static std::uint32_t time_seed(std::uint32_t time, std::uint32_t clock, std::uint32_t& calls);

  /// The same for the present readings of the calendar and of the processor clock.
  static std::uint32_t time_seed(std::uint32_t& calls);

 private:
  static constexpr unsigned degree = 624;

  void reload();

  std::array<std::uint32_t, degree> m_state{};
  unsigned m_next = 0;
};

/// Reseeds the run's shared generator; 0 leaves it as it is.
void seed_global_random(std::uint32_t s);

/// The shared generator's next number in [0, 1].
Real draw_uniform();

}  // namespace zel
