// A file that is read by lines or by words ends at its first byte 0, or at a line longer than any
// that the program reads or writes. Neither is text, and reading on could take all the memory or
// never end: each reader says where its file stopped being text, at once, and the run goes on.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "solver/fixture.h"

namespace zel {
namespace {

using namespace std::string_literals;

class NotText : public SolverTest {
 protected:
  NotText() {
    // A gigabyte of zeros that takes no room on disk, and a line just too long.
    write_file("sparse", "");
    std::filesystem::resize_file(directory / "sparse", std::size_t{1} << 30);
    write_file("long", std::string((std::size_t{1} << 24) + 1, '1') + "\nprint 'not read';\n");
  }

  /// Runs `input` with standard output into a pipe, so that a run that hangs is killed.
  std::string run_guarded(const std::string& input) const {
    const Outcome outcome = run_piped("", input);
    EXPECT_EQ(outcome.status, 0);
    return outcome.output;
  }

  /// A FIFO that a writer fills with digits and no line end, until the reader closes it.
  void make_endless(const std::string& name) const {
    const std::string command = "cd '" + directory.string() + "' && mkfifo " + name +
                                " && (timeout 60 sh -c 'yes 1 | tr -d \"\\n\" >" + name +
                                "' >/dev/null 2>&1 &)";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
};

TEST_F(NotText, EndsACommandFileWhereItStopsBeingText) {
  const std::string zero = " holds a byte 0, so nothing more of it is read.\n";
  const std::string too_long = " is longer than 16777216 bytes, so nothing more of it is read.\n";
  write_file("cut", "print 1;\nprint 2; print 3, \0 4;\nprint 5;"s);
  const struct {
    std::string input;
    std::string output;
  } cases[] = {
      {"input '/dev/zero';", "Line 1 of /dev/zero" + zero},
      {"input '/dev/full';", "Line 1 of /dev/full" + zero},
      {"input 'sparse';", "Line 1 of sparse" + zero},
      {"input 'long';", "Line 1 of long" + too_long},
      {"input 'endless';", "Line 1 of endless" + too_long},
      // Nothing of the line that holds the fault runs, and the source ends there.
      {"input 'cut';", "1\nLine 2 of cut" + zero},
      {"input 'in\0';\nprint 'not read';"s, "Line 1 of standard input" + zero},
      {"print 0;\n\0 start x = 0;"s, "0\nLine 2 of standard input" + zero},
  };
  for (const auto& [input, output] : cases) {
    SCOPED_TRACE(input);
    if (input.find("endless") != std::string::npos) make_endless("endless");
    // The source that inputs the file goes on.
    const bool nested = input.starts_with("input") && input.find('\0') == std::string::npos;
    EXPECT_EQ(run_guarded(input + "\nprint 'next';"), output + (nested ? "next\n" : ""));
  }
}

TEST_F(NotText, EndsACommandSourceOfTheCommandLineAndTheNextOneRuns) {
  write_file("next", "print 'next';");
  const Outcome outcome = run_piped("/dev/zero next - next <sparse");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output,
            "Line 1 of /dev/zero holds a byte 0, so nothing more of it is read.\nnext\n"
            "Line 1 of standard input holds a byte 0, so nothing more of it is read.\nnext\n");
}

TEST_F(NotText, EndsEveryDataFileWhereItStopsBeingText) {
  const std::string setup = tiny + "solve; var p = 0;";
  const std::string zero = "Line 1 of /dev/zero holds a byte 0";
  const std::string too_long = "Line 1 of long is longer than 16777216 bytes";
  expect_endings(
      setup,
      {
          // Start values: none is taken, and x keeps its value.
          {"test y start x = '/dev/zero'; print x;", zero + ", so nothing was tested.\nx = 0\n"},
          {"test y start x = '/dev/full';",
           "Line 1 of /dev/full holds a byte 0, so nothing was tested.\n"},
          {"test y start x = 'sparse';",
           "Line 1 of sparse holds a byte 0, so nothing was tested.\n"},
          {"test y start x = 'long';", too_long + ", so nothing was tested.\n"},
          // Derivative data, by each road that reads them.
          {"load d = '/dev/zero';", zero + ", so it is not read.\n"},
          {"set deriv_data 'long'; load;", "Load derivatives from file....\n" + too_long +
                                               ", so it is not read.\nLoad derivatives failed!\n"},
          {"set input_data deriv_data 'sparse'; solve pass = 2;",
           "Load known derivatives from file....\nLine 1 of sparse holds a byte 0, so it is not "
           "read.\nLoad derivatives failed!\nderivatives for perturbation variables not "
           "computed!\n"},
          // Random data end their draws.
          {"set random_data '/dev/zero'; test y;",
           "Read random data from file /dev/zero\n" + zero +
               ", so the draws end there.\nThe random data hold no complete draw, so nothing was "
               "tested.\n"},
          // Coefficient files.
          {"solve deriv = 'tiny.d', input = 'long';", too_long + ", so it is not read.\n"},
      });
}

}  // namespace
}  // namespace zel
