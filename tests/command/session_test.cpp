/*
 * Checks how a run treats its sources: the files and dashes on the command line, the files that
 * input nests inside them, and the names that outlive each one. The tests write small command
 * files, run the program on them, and compare exit status and output. Several cases turn on which
 * file a name leads to, because a run must not read what it is writing, nor write over its own
 * commands. Others end a source early or nest too deep, and check what the sources around it still
 * do.
 */
#include "program.h"

namespace zel {
namespace {

class Session : public ProgramTest {
 protected:
  // The trace adds the arguments to a failure, which tells apart the several runs that one test
  // makes.
  void expect_run(const std::string& arguments, const std::string& input, int status,
                  const std::string& output) const {
    SCOPED_TRACE(arguments);
    const Outcome outcome = run_with(arguments, input);
    EXPECT_EQ(outcome.status, status);
    EXPECT_EQ(outcome.output, output);
  }

  /// Writes the files 1 to `depth`, each of which inputs the next and then prints a dot.
  void write_chain(int depth) const {
    // The last file inputs nothing, so the loop stops before it. With a depth of 3 the output is
    // "bottom" and two dots, each dot printed once the file below has ended.
    for (int i = 1; i < depth; ++i)
      write_file(std::to_string(i), "input '" + std::to_string(i + 1) + "'; print '.';");
    write_file(std::to_string(depth), "print 'bottom';");
  }
};

TEST_F(Session, SourcesRunInTurnAndShareTheirNames) {
  write_file("a", "var x = 2; quit; var y = 0;\nvar z = 0;");
  write_file("b", "print x;\nprint y;\nprint z;");
  // quit ends all of a, including its second line, so neither y nor z exists later. Standard input
  // then changes x, and b sees the 3.
  expect_run("a - b", "start x = 3;", 0, "x = 3\nb:2: y undefined!\nb:3: z undefined!\n");
  // Without a dash among the arguments, standard input is left unread.
  expect_run("a", "print 'not read';", 0, "");
}

// Even --help is no option. In the second run exit drops the rest of its line, and the line after
// it still runs, with further dashes left to read it.
TEST_F(Session, EveryArgumentWithADashIsStandardInput) {
  expect_run("--help", "print q;", 0, "q undefined!\n");
  expect_run("- -x -", "print 1; exit; print 2;\nprint 3;", 0, "1\n3\n");
}

// The failure comes while the variables and the function of the first a are still defined, and the
// second a does not run. A directory has its own case because fopen can open one for reading on
// Linux, where the failure comes with the first read.
TEST_F(Session, AnUnreadableSourceEndsTheRunWithFailure) {
  write_file("a", "var x = 1, (p, q, sin(x)); f(u) = cos(u); print 1;");
  std::filesystem::create_directory(directory / "folder");
  expect_run("a missing a", "", 255, "1\nCannot open file missing\n");
  expect_run("folder a", "", 255, "Cannot open file folder\n");
}

// Each write to /dev/full fails for lack of space. Lost output gives status 1 even where a missing
// file would give 255, since the message about that file is lost as well. A run that writes
// nothing still succeeds.
TEST_F(Session, AFullStandardOutputEndsTheRunWithFailure) {
  write_file("loud", "print 1;");
  write_file("quiet", "var x = 1;");
  const std::string lost = "Cannot write to standard output.\n";
  const struct {
    const char* arguments;
    int status;
    std::string error;
  } cases[] = {
      {"loud >/dev/full", 1, lost},
      {"quiet missing >/dev/full", 1, lost},
      {"quiet >/dev/full", 0, ""},
      {"quiet missing", 255, ""},
  };
  for (const auto& [arguments, status, error] : cases) {
    SCOPED_TRACE(arguments);
    // The last argument is the text expected on standard error, the one place where the message
    // can still appear.
    EXPECT_EQ(run_with(arguments, "", error).status, status);
  }
}

TEST_F(Session, TheOutputFileIsNoCommandFileOfTheRun) {
  // Those still to come, those read already, and those that `input` read.
  const std::string refusal = " is a command file of this run, and cannot be the output file.\n";
  write_file("a", "set output_file 'b'; print 1;");
  write_file("b", "print 2;");
  // The first a names a file still to come, the second one a file already read. Both are refused,
  // so each 1 goes to standard output.
  expect_run("a b a", "", 0, "a:1: b" + refusal + "1\n2\na:1: b" + refusal + "1\n");
  // Opening an output file empties it, so unchanged contents show that the refusal came before the
  // opening.
  EXPECT_EQ(read_file("b"), "print 2;");
  write_file("c", "set output_file '.stdin'; print 1;");
  expect_run("c -", "print 2;", 0, "c:1: .stdin" + refusal + "1\n2\n");
  write_file("first", "print 1;");
  // Another spelling of the path must be recognised as the same file.
  write_file("second", "set output_file './first'; print 'clobbered';");
  expect_run("first second", "", 0, "1\nsecond:1: ./first" + refusal + "clobbered\n");
  EXPECT_EQ(read_file("first"), "print 1;");
  write_file("defs", "var x = 3;");
  expect_run("", "input 'defs'; set output_file 'defs'; print x;", 0, "defs" + refusal + "x = 3\n");
  EXPECT_EQ(read_file("defs"), "var x = 3;");

  // A file that the output file makes cannot be read while it is open.
  std::filesystem::remove(directory / "b");
  // b does not exist when a names it, so it is accepted and created. It is still open when its
  // turn as a source comes, and that ends the run.
  expect_run("a b", "", 255, "b is the output file, and cannot be read.\n");
}

TEST_F(Session, NoSourceIsTheFileOfStandardOutput) {
  // Each would run what the run writes, and might never end. Where standard output is a command
  // file, the refusal goes to standard error, so that the file keeps what the user wrote. One still
  // to come is refused before the first file runs.
  const std::string refusal = " takes standard output, and cannot be read.\n";
  const std::string both = "Standard input takes standard output as well, and cannot be read.\n";
  const std::string a = "print 'print 42;';\ninput 'log';";
  write_file("a", a);
  // The shell empties log for > before the program starts, and keeps it for >>, which explains the
  // two contents expected. A refused input statement lets the run go on with status 0, whereas a
  // refused source on the command line gives 255.
  const struct {
    std::string arguments, log_before;
    int status;
    std::string log_file, log, error;
  } cases[] = {
      {"a >log", "", 0, "log", "print 42;\na:2: log" + refusal, ""},
      {"a log >log", "print 2;", 255, "log", "", "log" + refusal},
      {"a log >>log", "print 2;", 255, "log", "print 2;", "log" + refusal},
      {"a >>a", "", 255, "a", a, "a" + refusal},
      {"<log >>log", "print 'print 42;';", 255, "log", "print 'print 42;';", both},
      {"a - <log >>log", "print 2;", 255, "log", "print 2;", both},
  };
  for (const auto& [arguments, log_before, status, log_file, log, error] : cases) {
    SCOPED_TRACE(arguments);
    // Each case needs its own contents, because the run before may have written to log.
    write_file("log", log_before);
    EXPECT_EQ(run_with(arguments, "", error).status, status);
    EXPECT_EQ(read_file(log_file), log);
  }

  // A pipe is read as well: it would wait for ever for what the run has still to write.
  const Outcome piped = run_piped("a /dev/stdout");
  EXPECT_EQ(piped.status, 255);
  // The output of a is absent: the pipe is refused before the first source runs.
  EXPECT_EQ(piped.output, "/dev/stdout" + refusal);
}

// Input ends inside a matrix literal, while a random variable group, a function and finished
// elements such as exp(x) are held. The syntax error must be the whole output, with a normal end
// after it.
TEST_F(Session, WhatIsStillHeldAtTheEndIsReleasedInOrder) {
  expect_run("", "var x = 1, (p, q, sin(x)); f(u) = cos(u); v = [exp(x), 1; tan(x),", 0,
             "syntax error\n");
}

TEST_F(Session, AMessageNamesTheLineOfTheLastTokenRead) {
  write_file("a",
             "# a comment\n"
             "\n"
             "var x = 1, x = 2\n"
             ";\n"
             "model order = 0\n"
             "  \n"
             "agent x\n"
             "print 1");
  expect_run("a", "", 0,
             "a:4: Try to redefined symbol x\n"
             "a:7: Order can not be zero.\n"
             "a:7: Try to redefined symbol x\n"
             "1\na:8: syntax error\n");
}

TEST_F(Session, ANestedFileRunsInTheMiddleOfItsLine) {
  write_file("outer", "\ninput 'inner'; print p;\nprint q;");
  write_file("inner", "\n\nprint r; quit; print 'not read';");
  const std::string output =
      "inner:3: r undefined!\nouter:2: p undefined!\nouter:3: q undefined!\n";
  expect_run("outer", "", 0, output);
  expect_run("", "input 'outer'; print s;", 0, output + "s undefined!\n");
}

TEST_F(Session, AStatementCutOffByTheEndOfItsFileLeavesNothingBehind) {
  // Runs a file that breaks off after the fragment, then more input in the same run, so that
  // anything left half read would show in the second part.
  const auto after = [&](const std::string& fragment, const std::string& input) {
    write_file("cut", fragment);
    return run("input 'cut'; " + input);
  };
  const std::string error = "cut:1: syntax error\n";
  EXPECT_EQ(after("set padding", "print 1;"), error + "1\n");
  // The elements 1, 2 and 3 must be gone, or they would turn up in the new v.
  EXPECT_EQ(after("v = [1, 2; 3,", "v = [4]; print v;"), error + "v = [ 4  ];\n\n");
  EXPECT_EQ(after("f(u, w", "f(u) = 2*u; print f(4);"), error + "8\n");
  // The parameter u must be forgotten along with the unfinished f, which can then be defined
  // afresh.
  EXPECT_EQ(after("f(u) = sin(u,", "print u; f(w) = w; print f(4);"),
            error + "cut:1: The macro f not defined!\nu undefined!\n4\n");
}

TEST_F(Session, FilesNestSixtyFourDeep) {
  write_chain(64);
  std::string dots;
  for (int i = 0; i < 63; ++i) dots += ".\n";
  // Standard input does not count as a level, so 64 files fit. File 64 prints "bottom", and the
  // other 63 print their dots on the way back.
  EXPECT_EQ(run("input '1'; print 'top';"), "bottom\n" + dots + "top\n");

  write_chain(65);
  // The refusal abandons all the nested files, so no dots follow it, and standard input goes on
  // with "top". The depth starts afresh after that: file 64 can then input 65.
  EXPECT_EQ(run("input '1'; print 'top';\ninput '64';"),
            "64:1: Cannot input 65: files are nested more than 64 deep.\ntop\nbottom\n.\n");
}

// If a refusal ended just the innermost input, each level would go on to its second line and the
// work would double per level, towards 2^64 runs. Since it drops back to the outermost source,
// that source meets two refusals and reaches its end.
TEST_F(Session, AFileThatInputsItselfTwiceEnds) {
  write_file("self", "input 'self';\ninput 'self';\nprint 'end';");
  const std::string refusal = "self:1: Cannot input self: files are nested more than 64 deep.\n";
  expect_run("self", "", 0, refusal + refusal + "end\n");
}

// The function keeps the x it was defined with: f(2) is 2*5 = 10, although the new x is 1. The bar
// between the items shows that the padding outlives clear too.
TEST_F(Session, ClearForgetsNamesAndKeepsFunctionsAndOptions) {
  expect_outputs({
      {"clear; clear;", ""},
      {"var x = 1; y = 2; v = [1]; clear; print x; print y; print v;",
       "x undefined!\ny undefined!\nv undefined!\n"},
      {"var x = 5; f(u) = u*x; set padding '|'; clear; var x = 1; print value(f(2)), x;",
       "10|x = 1\n"},
  });
}

}  // namespace
}  // namespace zel
