#include <csignal>
#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "command/session.h"
#include "support/number_format.h"

int main(int argc, char** argv) try {
  // A limit on the size of files fails the write that passes it, which each writer reports, where
  // the signal's default would end the run in the middle of it.
  std::signal(SIGXFSZ, SIG_IGN);
  std::ios::sync_with_stdio(false);
  zel::write_nan_unsigned();
  return zel::run_session(std::vector<std::string>(argv + 1, argv + argc));
} catch (const std::bad_alloc&) {
  // Outside every statement and source: as the run begins or ends.
  std::fputs("Memory ran out, and the run ends.\n", stderr);
  return 1;
}
