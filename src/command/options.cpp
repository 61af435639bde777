/*
 * Carries out options and distribution statements by converting their operands to numbers and
 * handing these to the output settings, the model or the random generators. Conversion comes
 * first, so an operand that is refused changes no setting and adds no generator. The refusal is
 * reported by the conversion itself, and the functions here only pass the failure on.
 */
#include "command/options.h"

#include <limits>
#include <optional>
#include <vector>

#include "command/model_commands.h"
#include "command/operands.h"
#include "command/tokenizer.h"
#include "solver/random/generators.h"
#include "solver/random/random_data.h"
#include "support/mersenne_twister.h"
#include "support/number_format.h"

namespace zel {
namespace {

/// Any 32-bit value will do, written with a sign or without.
bool assign_seed(std::uint32_t& seed, const NamedExpr& operand) {
  // The bounds join the signed and unsigned 32-bit ranges, and the cast below wraps modulo 2^32:
  // -1 and 4294967295 give the same seed.
  const auto value = integer_value(operand, "seed", std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::uint32_t>::max());
  if (value) seed = static_cast<std::uint32_t>(*value);
  return value.has_value();
}

}  // namespace

void set_model_file(std::string PerModel::*file, const std::string& name) {
  // Without a model the name is dropped, and require_model() has reported it.
  if (require_model()) current_model->*file = name;
}

bool set_output_precision(const NamedExpr& digits) {
  return assign_count(output_precision, digits, "precision", longest_number);
}

bool set_output_width(const NamedExpr& width) {
  return assign_count(output_width, width, "width", longest_number);
}

bool set_global_seed(const NamedExpr& seed) {
  std::uint32_t s = 0;
  if (!assign_seed(s, seed)) return false;
  seed_global_random(s);
  return true;
}

bool set_censor_bound(const NamedExpr& bound) {
  const std::optional<Real> number = numeric_value(bound);
  return number && set_censor(*number);
}

void begin_random_data() {
  reset_random_data();
  option_mode = false;
}

bool begin_genrand(const NamedExpr& rows) {
  unsigned count = 0;
  if (!assign_count(count, rows, "number of rows")) return false;
  set_genrand_count(count);
  return true;
}

bool add_distribution(Distribution kind, std::initializer_list<NamedExpr> parameters,
                      const NamedExpr* seed) {
  std::vector<Real> p;
  for (const NamedExpr& parameter : parameters) {
    const std::optional<Real> number = numeric_value(parameter);
    if (!number) return false;
    p.push_back(*number);
  }
  // Stays 0 if the statement gives no seed.
  std::uint32_t s = 0;
  if (seed != nullptr && !assign_seed(s, *seed)) return false;
  // The number of parameters is not checked here: the caller must pass one for `expon` and two for
  // the other kinds.
  switch (kind) {
    case Distribution::normal:
      return add_normal_random(p[0], p[1], s);
    case Distribution::uniform:
      return add_uniform_random(p[0], p[1], s);
    case Distribution::expon:
      return add_expon_random(p[0], s);
    case Distribution::velk:
      return add_velk_random(p[0], p[1], s);
  }
  KESTRUM_UNREACHABLE();
}

}  // namespace zel
