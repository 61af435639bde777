#include <iostream>
#include <string>
#include <vector>

#include "command/session.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return zel::run_session(std::vector<std::string>(argv + 1, argv + argc));
}
