#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "command/names.h"
#include "solver/model.h"

// The options of `set` that need more than an assignment, and the lists of distributions.

namespace zel {

/// Sets one of the model's file names.
void set_model_file(std::string PerModel::*file, const std::string& name);

[[nodiscard]] bool set_output_precision(const NamedExpr& digits);
[[nodiscard]] bool set_output_width(const NamedExpr& width);
[[nodiscard]] bool set_global_seed(const NamedExpr& seed);
[[nodiscard]] bool set_censor_bound(const NamedExpr& bound);

/// The word random_data. The distributions after it are ordinary keywords again.
void begin_random_data();

/// genrand rows
[[nodiscard]] bool begin_genrand(const NamedExpr& rows);

enum class Distribution { normal, uniform, expon, velk };

/// Adds a generator. Without a seed it takes one from the clocks.
[[nodiscard]] bool add_distribution(Distribution kind, std::initializer_list<NamedExpr> parameters,
                                    const NamedExpr* seed = nullptr);

}  // namespace zel
