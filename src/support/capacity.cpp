#include "support/capacity.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "support/input_frame.h"

namespace zel {
namespace {

Real memory_limit() {
  const Real physical =
      static_cast<Real>(sysconf(_SC_PHYS_PAGES)) * static_cast<Real>(sysconf(_SC_PAGESIZE));
  rlimit address_space{RLIM_INFINITY, RLIM_INFINITY};
  getrlimit(RLIMIT_AS, &address_space);
  return std::min(physical, static_cast<Real>(address_space.rlim_cur));
}

}  // namespace

bool check_capacity(std::string_view what, Real count, std::string_view items, Real bytes_each) {
  const Real bytes = count * bytes_each;
  if (count <= std::numeric_limits<int>::max() && bytes <= memory_limit()) return true;
  return fail(what, " is too large: ", count, ' ', items, " would take ", bytes, " bytes.");
}

void reserve_stack(std::size_t bytes) {
  rlimit stack{};
  if (getrlimit(RLIMIT_STACK, &stack) != 0 || stack.rlim_cur >= bytes) return;
  stack.rlim_cur = std::min<rlim_t>(bytes, stack.rlim_max);
  setrlimit(RLIMIT_STACK, &stack);
}

}  // namespace zel
