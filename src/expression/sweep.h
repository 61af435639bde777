#pragma once

#include "expression/node.h"

namespace zel {

/// While a sweep is open, each node's derivative, expectation and expansion is made once and
/// remembered; when the outermost one closes, everything is forgotten. A derivative is remembered
/// only where the node has more than one holder, since only such a node can be met again.
///
/// Each of those operations on a handle opens a sweep of its own. A caller may open one around
/// several of them, provided that no value, binding or flag changes meanwhile.
class Sweep {
 public:
  Sweep();
  Sweep(const Sweep&) = delete;
  Sweep& operator=(const Sweep&) = delete;
  ~Sweep();
};

}  // namespace zel
