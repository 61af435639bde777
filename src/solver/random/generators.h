#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "support/mersenne_twister.h"
#include "support/real.h"

namespace zel {

/// A distribution with a stream of its own.
class Random {
 public:
  /// A seed of 0 asks for one from the clocks.
  explicit Random(std::uint32_t seed);
  virtual ~Random() = default;

  virtual Real draw() = 0;

  /// Starts the stream again from its seed. A normal deviate held in reserve stays.
  void restart() { m_stream.seed(m_seed); }

 protected:
  Real uniform() { return m_stream.uniform(); }

 private:
  std::uint32_t m_seed;
  MersenneTwister m_stream;
};

/// The generators of the last statement that listed any, in the order written.
inline std::vector<std::unique_ptr<Random>> random_stack;

inline void clear_random_stack() { random_stack.clear(); }

// Each adds a generator to `random_stack`, or refuses its parameters.
[[nodiscard]] bool add_normal_random(Real mean, Real sd, std::uint32_t seed);
[[nodiscard]] bool add_uniform_random(Real a, Real b, std::uint32_t seed);
[[nodiscard]] bool add_expon_random(Real lambda, std::uint32_t seed);
[[nodiscard]] bool add_velk_random(Real lambda, Real sd, std::uint32_t seed);

/// From now on, standard normal deviates beyond `bound` are drawn again; 0 or less ends that.
[[nodiscard]] bool set_censor(Real bound);

/// Starts a table of `rows` rows, or of one if that is 0, with no generators yet.
void set_genrand_count(unsigned rows);

/// Writes the table, a column for each generator, and discards the generators.
void generate_random_numbers(std::ostream& out);

}  // namespace zel
