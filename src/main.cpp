#include <iostream>
#include <string>
#include <vector>

#include "command/session.h"
#include "support/number_format.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  zel::write_nan_unsigned();
  return zel::run_session(std::vector<std::string>(argv + 1, argv + argc));
}
