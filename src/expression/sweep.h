#pragma once

#include "expression/node.h"

namespace zel {

/// While a sweep is open, each node's derivative, expectation and expansion is made once and
/// remembered; when the outermost one closes, everything is forgotten. A derivative is remembered
/// only while it can be asked for again: in the sweep of a lone derivative, until the last node
/// above that asks for it has done so; in a sweep that holds several, while the node has more than
/// one holder.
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
