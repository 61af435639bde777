#pragma once

#include <memory>
#include <string_view>

#include "solver/taylor/packed_deriv.h"

namespace zel {

/// Set while pass 2 reads an equation in one belief state. An implicit function then has its value
/// at the expansion point, whatever its arguments.
inline bool stage2_active = false;

/// Function `id` of a solved store, applied to `args`. Its value is the Taylor polynomial at the
/// arguments, but its derivatives are those at the expansion point. One beyond the store's order is
/// NaN, with a message.
Expr make_implicit(std::string_view name, unsigned id, std::shared_ptr<const Arguments> args,
                   std::shared_ptr<const DerivStore> store);

/// That message comes once, however often the derivative is needed, until this is called.
void rearm_implicit_order_message();

/// Whether it has come since.
bool implicit_order_message_given();

}  // namespace zel
