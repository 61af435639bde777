#pragma once

#include <cstddef>
#include <string_view>

#include "support/real.h"

namespace zel {

/// Whether `count` items of `bytes_each` can be indexed and fit into this process's memory. If
/// not, says that `what` is too large, in `items` and in bytes. The sizes are reals so that working
/// them out cannot overflow.
[[nodiscard]] bool check_capacity(std::string_view what, Real count, std::string_view items,
                                  Real bytes_each);

/// The bytes that a new allocation may take: no more than the machine has, nor than is left of the
/// process's limit on its address space.
Real memory_left();

/// Whether the process has a limit on its address space.
bool address_space_limited();

/// Lets the stack grow to this size, as far as the system allows.
void reserve_stack(std::size_t bytes);

}  // namespace zel
