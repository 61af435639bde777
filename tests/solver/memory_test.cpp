// An allocation that fails ends its statement with a message, and the run goes on. Under a limit on
// the address space, a solve that cannot fit is refused before it allocates, and one that runs out
// of memory on the way fails as a solve: it says where, writes no file in part, and the statement
// after it runs. The address sanitizer needs far more address space than these limits leave, so
// these tests run only without it.

#include <filesystem>
#include <string>

#include "solver/fixture.h"

namespace zel {
namespace {

using testing::AnyOf;
using testing::EndsWith;
using testing::HasSubstr;

class MemoryLimit : public SolverTest {
 protected:
  void SetUp() override {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer does not run under a limit on the address space";
#endif
  }

  /// The benchmark file, followed by a statement that must run.
  static std::string bench(const std::string& name) {
    return project_file("bench/" + name + ".kes") + "\nprint 'next';\n";
  }

  /// The files in the directory but those of the fixture.
  std::size_t count_files() const {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
      count += entry.path().filename().string()[0] != '.';
    return count;
  }
};

const auto failed_for_memory =
    AnyOf(HasSubstr(" is too large: "), HasSubstr(": memory ran out.\n"));

TEST_F(MemoryLimit, TheLargestBenchmarkIsRefusedAndTheRunGoesOn) {
  // 600 MB hold the benchmark's system of 539 MB, but not beside all that the solve holds then.
  const Outcome outcome = run_with_memory_limit(bench("countries8_order3"), 600000);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_THAT(outcome.output, failed_for_memory);
  EXPECT_THAT(outcome.output, EndsWith("next\n"));
  EXPECT_FALSE(exists("countries8_order3.d"));
}

TEST_F(MemoryLimit, ASolveThatRunsOutWritesNoPartialFile) {
  // Limits from one that leaves no room for LAPACK's own work to one that holds the whole solve, so
  // that memory runs out before the solve, in each pass, and not at all. A file is written whole or
  // not at all: where pass 2 fails, the file of pass 1 stays, as for any failure of pass 2.
  const std::string model = bench("countries2_order5");
  run(replaced(model, "solve;", "solve pass = 1;"));
  const Numbers pass1 = numbers_of("countries2_order5.d");
  run(model);
  const Numbers solved = numbers_of("countries2_order5.d");
  const std::size_t files = count_files();
  const auto holds = [&](const Numbers& wanted) {
    // Terms are summed in the order of their addresses, which differ from run to run.
    return relative_error(numbers_of("countries2_order5.d"), wanted) < 1e-12;
  };
  bool failed = false;
  bool succeeded = false;
  for (long kib = 150000; kib <= 270000; kib += 6000) {
    SCOPED_TRACE(kib);
    const std::string before = read_file("countries2_order5.d");
    const Outcome outcome = run_with_memory_limit(model, kib);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_THAT(outcome.output, EndsWith("next\n"));
    EXPECT_EQ(count_files(), files);
    if (testing::Value(outcome.output, failed_for_memory)) {
      failed = true;
      EXPECT_TRUE(read_file("countries2_order5.d") == before || holds(pass1));
    } else {
      succeeded = true;
      EXPECT_TRUE(holds(solved));
    }
  }
  EXPECT_TRUE(failed && succeeded);
}

}  // namespace
}  // namespace zel
