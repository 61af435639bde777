#include <sys/stat.h>

#include "program.h"

namespace zel {
namespace {

using OutputFile = ProgramTest;

TEST_F(OutputFile, TheFirstUseOfANameEmptiesTheFileAndLaterOnesAppend) {
  write_file("r", "old\n");
  EXPECT_EQ(run("set output_file 'r'; print 1; set output_file; print 2;"
                "set output_file 's'; print 3; set output_file 'r'; print 4;"
                "set output_file ''; print 5;"),
            "2\n5\n");
  EXPECT_EQ(read_file("r"), "1\n4\n");
  EXPECT_EQ(read_file("s"), "3\n");
}

TEST_F(OutputFile, IsKnownUnderEachOfItsNames) {
  // The statements, and what the file r holds after them.
  const Case cases[] = {
      {"set output_file 'r'; print 1; set output_file './r'; print 2;", "1\n2\n"},
      {"set output_file 'r'; print 1; set output_file 'link'; print 2;", "1\n2\n"},
      {"set output_file 'r'; print 1; set output_file 'hard'; print 2;", "1\n2\n"},
      {"set output_file 'hard'; print 1; set output_file 's'; set output_file 'r'; print 3;",
       "1\n3\n"},
      // After clear a name is new, and so is the file under any other name.
      {"set output_file 'r'; print 1; clear; set output_file 'link'; print 2;", "2\n"},
  };
  for (const auto& [statements, file] : cases) {
    write_file("r", "old\n");
    std::filesystem::create_symlink("r", directory / "link");
    std::filesystem::create_hard_link(directory / "r", directory / "hard");
    EXPECT_EQ(run(statements), "") << statements;
    EXPECT_EQ(read_file("r"), file) << statements;
    std::filesystem::remove(directory / "link");
    std::filesystem::remove(directory / "hard");
  }
}

TEST_F(OutputFile, ClearKeepsTheFileOpenAndMakesEveryNameNew) {
  EXPECT_EQ(run("set output_file 'r'; print 1; set output_file 's'; print 2; clear; print 3;"
                "set output_file 'r'; print 4;"),
            "");
  EXPECT_EQ(read_file("r"), "4\n");
  EXPECT_EQ(read_file("s"), "2\n3\n");
}

TEST_F(OutputFile, MessagesStayOnStandardOutput) {
  EXPECT_EQ(run("set output_file 'r'; print 1, q; print state;"
                "model order = 1, endog = 1, pert = 1; print state;"),
            "q undefined!\nNo model defined!\n");
  EXPECT_EQ(read_file("r"), "1\n\nState variables not defined!\n\n");
}

// A message ends the open line of standard output, where it goes, and leaves the file's line alone.
TEST_F(OutputFile, AMessageDoesNotSplitTheLineOfThePrint) {
  EXPECT_EQ(run("x = 2; v = [1, 2]; w = [1, 2, 3]; set output_file 's';"
                "print x, v + w, x; print x, 'a', log(v), 3; print 1, q, 2; print 3;"),
            "sizes of vectors or matrics not match.\nv is a vector, but a scalar is needed.\n"
            "q undefined!\n");
  // The vector ends its own line, as it does in any print; an abandoned print ends its line once.
  EXPECT_EQ(read_file("s"), "x = 2, [ 1 2  ];\n, x = 2\nx = 2, a\n1\n3\n");
}

TEST_F(OutputFile, AfterAFailedOpenOutputGoesToStandardOutput) {
  EXPECT_EQ(run("set output_file 'r'; print 1; set output_file 'nowhere/r'; print 2;"),
            "Cannot open file 'nowhere/r'\n2\n");
  EXPECT_EQ(read_file("r"), "1\n");
}

TEST_F(OutputFile, IsReadOnlyOnceItIsClosed) {
  // Reading it while it is open would read what the reading writes, for ever.
  EXPECT_EQ(run("set output_file 'r'; print 'print 7;'; input 'r'; input './r';"
                "set output_file 's'; input 'r'; set output_file; input 'r';"),
            "r is the output file, and cannot be read.\n"
            "./r is the output file, and cannot be read.\n7\n");
  EXPECT_EQ(read_file("s"), "7\n");
}

TEST_F(OutputFile, IsNoCommandFileOfTheRun) {
  const std::string refusal = " is a command file of this run, and cannot be the output file.\n";
  write_file("outer", "print 1;\ninput 'inner';\nprint 3;");
  write_file("inner", "set output_file 'inner'; set output_file './outer';\nprint 2;");
  EXPECT_EQ(run_with("outer").output,
            "1\ninner:1: inner" + refusal + "inner:1: ./outer" + refusal + "2\n3\n");
  EXPECT_EQ(read_file("outer"), "print 1;\ninput 'inner';\nprint 3;");

  // Standard input is a file here. A refusal leaves the old output file open.
  EXPECT_EQ(run("set output_file 'r'; print 1; set output_file '.stdin'; print 2;"),
            ".stdin" + refusal);
  EXPECT_EQ(read_file("r"), "1\n2\n");
}

TEST_F(OutputFile, IsNeitherStandardOutputNorTheRandomDataFile) {
  // Here standard output is the file .stdout, which /dev/stdout leads to as well.
  write_file("draws", "0.5 0.25");
  const struct {
    std::string name, role;
  } cases[] = {
      {".stdout", " takes standard output"},
      {"/dev/stdout", " takes standard output"},
      {"./draws", " is the random data file"},
  };
  for (const auto& [name, role] : cases) {
    EXPECT_EQ(run("print q; set random_data 'draws'; set output_file 'r'; print 1;"
                  "set output_file '" +
                  name + "'; print 2;"),
              "q undefined!\n" + name + role + ", and cannot be the output file.\n")
        << name;
    EXPECT_EQ(read_file("r"), "1\n2\n") << name;
  }
  EXPECT_EQ(read_file("draws"), "0.5 0.25");

  // Once the draws come from generators, the file is free.
  run("set random_data 'draws'; set random_data normal(0, 1); set output_file 'draws'; print 3;");
  EXPECT_EQ(read_file("draws"), "3\n");
}

TEST_F(OutputFile, AFullDiskIsReportedForEachStatementThatWrites) {
  write_file("a", "set output_file '/dev/full';\nprint 1;\nvar x = 2;\nprint '" +
                      std::string(100'000, '.') + "';\nset output_file 'r'; print x;");
  EXPECT_EQ(run("input 'a';"),
            "a:2: Cannot write to file '/dev/full'\na:4: Cannot write to file '/dev/full'\n");
  EXPECT_EQ(read_file("r"), "x = 2\n");
}

TEST_F(OutputFile, OthersCannotWriteToANewFile) {
  const mode_t mask = umask(0);
  run("set output_file 'r';");
  umask(mask);
  EXPECT_EQ(std::filesystem::status(directory / "r").permissions(), std::filesystem::perms{0664});
}

TEST_F(OutputFile, TheFormatOfAReportStaysOnItsOwnStream) {
  EXPECT_EQ(run("model order = 1, endog = 1, pert = 1; set output_file precision 3;"
                "set output_file 'r'; print 1/3; print sumstat; print 1/3;"
                "set output_file; print 1/3; set output_file 's'; print 1/3;"),
            "Summary statistics not available.\n0.333333\n");
  EXPECT_EQ(read_file("r"), "0.333333\n\n0.333\n");
  EXPECT_EQ(read_file("s"), "0.333\n");
}

}  // namespace
}  // namespace zel
