// The documents test runs what a document shows, and fails where it shows another output.

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "program.h"

namespace zel {
namespace {

using DocumentsTest = ProgramTest;

TEST_F(DocumentsTest, FailsWhereAShownOutputIsWrong) {
  // The terms of an "unordered" line may come in any order, but each keeps its sign and its
  // factors, and a number below 1e-12 in size counts as 0.
  const std::string sums = "var x = 1, y = 2;\nprint 3*x - 2*y;\nprint exp(x + 2*y) - 1e-14;";
  struct Shown {
    std::string statements, output;
    bool right;
  };
  const Shown shown[] = {
      {"print 2^3, 1/4;", "\n8, 0.25", true},
      {"print 2^3, 1/4;", "\n8, 0.5", false},
      {"print 2^3, 1/4;", "\n0.25, 8", false},
      {sums, "unordered\n-2 * y + 3 * x\nexp(y * 2 + x)", true},
      {sums, "unordered\n3 * y - 2 * x", false},
      {sums, "unordered\n-3 * x + 2 * y", false},
      {sums, "unordered\n3 * x - 2 * y\nexp(2 * x + y)", false},
      {sums, "unordered\n3 * x - 2 * y\nexp(x + 2 * y) + 1", false},
  };
  for (const auto& [statements, output, right] : shown) {
    const std::string document =
        "```kes a.kes\n" + statements + "\n```\n```text output " + output + "\n```\n";
    write_file("document.md", document);
    const std::string command = "cd '" + directory.string() +
                                "' && '" KESTRUM_SOURCE_DIR
                                "/tests/run_documents.sh' '" KESTRUM_PROGRAM
                                "' document.md >checked 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), right ? 0 : 1) << document << read_file("checked");
  }
}

}  // namespace
}  // namespace zel
