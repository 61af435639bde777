/*
 * Weighs a planned allocation against physical memory and the address space still left under the
 * process's limit, and raises the soft stack limit on request. The limit and the pages in use are
 * read afresh for each answer. Nothing is reserved, so an answer holds only for the moment.
 */
#include "support/capacity.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>

#include "support/input_frame.h"

namespace zel {
namespace {

/// The bytes of address space that the process has taken, or 0 if the system does not say.
Real address_space_in_use() {
  std::ifstream statm("/proc/self/statm");
  // Stays 0 if the file cannot be opened, and the whole limit then counts as free.
  Real pages = 0;
  statm >> pages;
  return pages * static_cast<Real>(sysconf(_SC_PAGESIZE));
}

rlim_t address_space_limit() {
  rlimit address_space{RLIM_INFINITY, RLIM_INFINITY};
  getrlimit(RLIMIT_AS, &address_space);
  return address_space.rlim_cur;
}

}  // namespace

Real memory_left() {
  const Real physical =
      static_cast<Real>(sysconf(_SC_PHYS_PAGES)) * static_cast<Real>(sysconf(_SC_PAGESIZE));
  const rlim_t limit = address_space_limit();
  if (limit == RLIM_INFINITY) return physical;
  return std::min(physical, static_cast<Real>(limit) - address_space_in_use());
}

bool address_space_limited() { return address_space_limit() != RLIM_INFINITY; }

bool check_capacity(std::string_view what, Real count, std::string_view items, Real bytes_each) {
  const Real bytes = count * bytes_each;
  if (count <= std::numeric_limits<int>::max() && bytes <= memory_left()) return true;
  return fail(what, " is too large: ", count, ' ', items, " would take ", bytes, " bytes.");
}

void reserve_stack(std::size_t bytes) {
  rlimit stack{};
  if (getrlimit(RLIMIT_STACK, &stack) != 0 || stack.rlim_cur >= bytes) return;
  // The soft limit may not exceed the hard one, so a larger request is cut down to it.
  stack.rlim_cur = std::min<rlim_t>(bytes, stack.rlim_max);
  setrlimit(RLIMIT_STACK, &stack);
}

}  // namespace zel
