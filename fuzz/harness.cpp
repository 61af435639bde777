// The libFuzzer target. An input is a command file, followed by up to three data files that it may
// read as "a", "b" and "c"; a line %% separates them.

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "command/macro.h"
#include "command/model_commands.h"
#include "command/session.h"
#include "expression/leaves.h"
#include "expression/sum.h"
#include "function/kai.h"
#include "support/assertion.h"
#include "support/unique_table.h"

namespace {

namespace fs = std::filesystem;

/// Standard output and every file fill up after this many bytes, which ends long tables early.
constexpr long capacity = 100'000;

class LimitedSink : public std::streambuf {
  int_type overflow(int_type c) override {
    return xsputn(nullptr, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* /*text*/, std::streamsize n) override {
    return (m_room -= n) > 0 ? n : 0;
  }
  long m_room = capacity;
};

/// For one input: an empty working directory, and no more than `capacity` in any output.
class Sandbox {
 public:
  Sandbox() : m_home(fs::current_path()), m_console(std::cout.rdbuf(&m_sink)) {
    m_scratch = fs::temp_directory_path() / "kestrum-fuzz-XXXXXX";
    KESTRUM_ASSERT(mkdtemp(m_scratch.data()) != nullptr);
    fs::current_path(m_scratch);
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_limit);
    const rlimit small{capacity, m_limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
  }

  ~Sandbox() {
    setrlimit(RLIMIT_FSIZE, &m_limit);
    std::cout.rdbuf(m_console);
    fs::current_path(m_home);
    fs::remove_all(m_scratch);
  }

 private:
  fs::path m_home;
  std::string m_scratch;
  LimitedSink m_sink;
  std::streambuf* m_console;
  rlimit m_limit{};
};

/// Every path comes from a string, and a string lies between a quote and the end of its line. With
/// no slash there, no path leads out of the working directory. Nor can the program put a slash into
/// a file that it then reads: it prints a quotient as a power.
std::string confined(std::string_view input) {
  std::string text(input);
  bool after_quote = false;
  for (char& c : text) {
    after_quote = c != '\n' && (after_quote || c == '"' || c == '\'');
    if (after_quote && c == '/') c = '_';
  }
  return text;
}

void write_files(std::string_view input) {
  constexpr std::string_view separator = "\n%%\n";
  for (const char* name : {"commands", "a", "b", "c"}) {
    const std::size_t end = input.find(separator);
    std::ofstream(name) << confined(input.substr(0, end));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + separator.size());
  }
}

/// Puts back all that lasts beyond `clear`, and checks that no node is left.
void reset_program() {
  fs::remove("reset");
  std::ofstream("reset") << R"(
      set output_file; set output_file precision 7; set output_file width 0; set delim "  ";
      set padding ", "; set scientific off; set serno on; set pass 0; set censor 0; set seed 1;
      set draws_limit 0; set random_data ""; clear; model order = 1, endog = 1, state = 1;
      set input_data deriv_data ""; test 0; clear;)";
  KESTRUM_ASSERT(zel::run_source("reset"));
  zel::clear_macros();
  zel::clear_kai_pairs();
  zel::current_model = nullptr;
  KESTRUM_ASSERT(zel::const_pool.allocated() == 3 && zel::sum_pool.allocated() == 0);
  KESTRUM_ASSERT(zel::count_table_entries() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Sandbox sandbox;
  write_files({reinterpret_cast<const char*>(data), size});
  KESTRUM_ASSERT(zel::run_source("commands"));
  reset_program();
  return 0;
}
