#pragma once

namespace zel {

[[noreturn]] void assertion_failed(const char* condition, const char* file, int line);

}  // namespace zel

/// Stops the program, in every build, when one of its own invariants is broken. A user's mistake
/// gets a message instead.
#define KESTRUM_ASSERT(condition) \
  ((condition) ? void() : ::zel::assertion_failed(#condition, __FILE__, __LINE__))

/// Marks an operation that nothing may call.
#define KESTRUM_UNREACHABLE() ::zel::assertion_failed("false", __FILE__, __LINE__)
