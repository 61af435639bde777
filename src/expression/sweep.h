#pragma once

#include <span>

#include "expression/node.h"

namespace zel {

/// While a sweep is open, each node's derivative, expectation and expansion is made once and
/// remembered; when the outermost one closes, everything is forgotten. A derivative is remembered
/// only while it can be asked for again: where the sweep knows in advance which derivatives it will
/// take, until the last node above that asks for it has done so; elsewhere, while the node has more
/// than one holder.
///
/// Each of those operations on a handle opens a sweep of its own. A caller may open one around
/// several of them, provided that no value, binding or flag changes meanwhile.
class Sweep {
 public:
  Sweep();
  /// A sweep in which the caller will ask once for the derivative by `var` of each of `roots`, and
  /// for no other derivative by `var`. Opened inside another sweep, or while derivatives are
  /// expected, it is a plain one.
  Sweep(std::span<const Expr> roots, const Expr& var);
  Sweep(const Sweep&) = delete;
  Sweep& operator=(const Sweep&) = delete;
  ~Sweep();
};

}  // namespace zel
