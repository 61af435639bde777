/*
 * Random numbers come from a stack of generators, each with a stream of its own, so one column's
 * draws never shift another's. The add functions check their parameters and push onto
 * `random_stack`, and a refusal leaves the stack as it was. A table takes three steps in order:
 * `set_genrand_count` empties the stack, the add functions fill it, and `generate_random_numbers`
 * draws row by row and empties it again. The censoring bound is shared by all normal deviates and
 * read at each draw, so it also affects generators that already exist.
 */
#include "solver/random/generators.h"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <optional>
#include <utility>

#include "support/input_frame.h"
#include "support/number_format.h"

namespace zel {
namespace {

/// Below this bound, finding a deviate within it would take thousands of draws.
constexpr Real smallest_censor_bound = 0.001;

bool censor_on = false;
Real censor_bound = 0;
// Rows still to be written; `generate_random_numbers` counts it down as it goes.
unsigned genrand_count = 0;
std::uint32_t time_seed_calls = 0;

class NormalRandom : public Random {
 public:
  NormalRandom(std::uint32_t seed, Real mean, Real sd) : Random(seed), m_mean(mean), m_sd(sd) {}

  Real draw() override {
    // The bound applies before scaling: with mean 10, sd 2 and bound 1.5, draws lie between 7 and
    // 13.
    Real z = normal_deviate();
    while (censor_on && std::abs(z) > censor_bound) z = normal_deviate();
    return z * m_sd + m_mean;
  }

 private:
  /// The polar method, which makes two deviates at a time.
  Real normal_deviate() {
    if (m_cached) return *std::exchange(m_cached, std::nullopt);
    while (true) {
      const Real w1 = 2 * uniform() - 1;
      const Real w2 = 2 * uniform() - 1;
      const Real s = w1 * w1 + w2 * w2;  // never 0: no uniform number is exactly one half
      // Only points in the unit disc are kept, where log(s) <= 0 and the root below is real. For
      // w1 = 0.6 and w2 = 0.5, s = 0.61 and r is about 1.273, so 0.637 is returned and 0.764 is
      // kept for the next call.
      if (s > 1) continue;
      const Real r = std::sqrt(-2 * std::log(s) / s);
      m_cached = w1 * r;
      return w2 * r;
    }
  }

  std::optional<Real> m_cached;
  Real m_mean;
  Real m_sd;
};

class UniformRandom final : public Random {
 public:
  UniformRandom(std::uint32_t seed, Real a, Real b)
      : Random(seed), m_low(a), m_high(b), m_width(b - a) {}

  /// Where b - a overflows, u b + (1 - u) a still lies between the ends.
  Real draw() override {
    const Real u = uniform();
    return std::isfinite(m_width) ? u * m_width + m_low : u * m_high + (1 - u) * m_low;
  }

 private:
  Real m_low;
  Real m_high;
  Real m_width;
};

/// Exponential with the mean lambda.
class ExponRandom final : public Random {
 public:
  ExponRandom(std::uint32_t seed, Real lambda) : Random(seed), m_lambda(lambda) {}

  Real draw() override {
    // The logarithm of 0 would make the draw infinite. A u of 0.5 gives about 0.693 lambda.
    Real u = uniform();
    while (u == 0) u = uniform();
    return -std::log(u) * m_lambda;
  }

 private:
  Real m_lambda;
};

/// The magnitude of a normal number, with a sign that is positive with probability lambda.
class VelkRandom final : public NormalRandom {
 public:
  VelkRandom(std::uint32_t seed, Real lambda, Real sd)
      : NormalRandom(seed, 0, sd), m_lambda(lambda) {}

  Real draw() override {
    // With mean 0, this is a censored normal draw scaled by sd. The sign then takes one more
    // uniform number from the same stream, so changing the order of the two would change the
    // sequence for a given seed.
    const Real magnitude = std::abs(NormalRandom::draw());
    return uniform() <= m_lambda ? magnitude : -magnitude;
  }

 private:
  Real m_lambda;
};

struct Parameter {
  const char* name;
  Real value;
};

/// Appends the generator, unless a parameter is infinite or not a number: so would its draws be.
template <class Generator, std::same_as<Parameter>... Parameters>
bool add_generator(const char* distribution, std::uint32_t seed, Parameters... parameters) {
  for (const Parameter& parameter : {parameters...})
    if (!std::isfinite(parameter.value))
      return refuse("In ", distribution, " distribution ", parameter.name, " = ", parameter.value,
                    " is not a finite number.");
  random_stack.push_back(std::make_unique<Generator>(seed, parameters.value...));
  return true;
}

}  // namespace

// The seed actually used is kept, even one from the clocks, so that `restart` can repeat the
// stream.
Random::Random(std::uint32_t seed)
    : m_seed(seed != 0 ? seed : MersenneTwister::time_seed(time_seed_calls)), m_stream(m_seed) {}

bool add_normal_random(Real mean, Real sd, std::uint32_t seed) {
  // A NaN passes this comparison and is refused by `add_generator`.
  if (sd <= 0) return refuse("Normal standard error d = ", sd, " < 0.");
  return add_generator<NormalRandom>("normal", seed, Parameter{"mean", mean}, Parameter{"sd", sd});
}

bool add_uniform_random(Real a, Real b, std::uint32_t seed) {
  if (a >= b) return refuse("In uniform distribution b = ", b, " is not greater than a = ", a);
  return add_generator<UniformRandom>("uniform", seed, Parameter{"a", a}, Parameter{"b", b});
}

bool add_expon_random(Real lambda, std::uint32_t seed) {
  if (lambda <= 0)
    return refuse("In exponential distribution lambda = ", lambda, " is not greater than 0.");
  return add_generator<ExponRandom>("exponential", seed, Parameter{"lambda", lambda});
}

bool add_velk_random(Real lambda, Real sd, std::uint32_t seed) {
  if (lambda < 0 || lambda > 1)
    return refuse("In velk distribution lambda = ", lambda, " is not in interval [0,1].");
  return add_generator<VelkRandom>("velk", seed, Parameter{"lambda", lambda}, Parameter{"sd", sd});
}

bool set_censor(Real bound) {
  // Written as a negation so that NaN, which fails both comparisons, is refused too.
  if (!(bound <= 0 || bound >= smallest_censor_bound))
    return refuse("The censoring bound must be at least ", smallest_censor_bound,
                  ", or 0 for none, not ", bound, '.');
  censor_on = bound > 0;
  censor_bound = std::max<Real>(bound, 0);
  return true;
}

void set_genrand_count(unsigned rows) {
  genrand_count = std::max(rows, 1U);
  clear_random_stack();
}

void generate_random_numbers(std::ostream& out) {
  say("Begin generating ", genrand_count, " groups of random numbers");
  if (random_stack.empty()) {
    refuse("No random variable defined!");
    return;
  }
  use_data_format(out);
  SimpleVector<Real> row(random_stack.size());
  // A failed stream ends the table early.
  for (; genrand_count > 0 && out.good(); --genrand_count) {
    std::ranges::transform(random_stack, row.begin(), &Random::draw);
    write_row(out, row);
  }
  clear_random_stack();
}

}  // namespace zel
