#pragma once

#include <string_view>

#include "support/real.h"

namespace zel {

/// Whether `count` items of `bytes_each` can be indexed and fit into this process's memory. If
/// not, says that `what` is too large, in `items` and in bytes. The sizes are reals so that working
/// them out cannot overflow.
[[nodiscard]] bool check_capacity(std::string_view what, Real count, std::string_view items,
                                  Real bytes_each);

}  // namespace zel
