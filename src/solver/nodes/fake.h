#pragma once

#include "solver/nodes/recursive.h"

namespace zel {

/// A placeholder for the policy function that `info` selects at the moment. An equation over
/// placeholders is differentiated once, and then read in each belief state by rewriting `info`,
/// which must select a function whenever an expectation is taken.
///
/// `args` and `info` must outlive the node.
Expr make_fake(const char* name, const Arguments& args, const FakeInfo& info);

}  // namespace zel
