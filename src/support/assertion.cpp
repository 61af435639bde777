/*
 * Reports a broken invariant on standard error, after flushing standard output because abort
 * flushes no streams.
 */
#include "support/assertion.h"

#include <cstdlib>
#include <iostream>

namespace zel {

void assertion_failed(const char* condition, const char* file, int line) {
  std::cout.flush();
  std::cerr << file << ':' << line << ": Assertion `" << condition << "' failed.\n";
  std::abort();
}

}  // namespace zel
