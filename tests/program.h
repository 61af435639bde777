#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

namespace zel {

/// A fixture that runs the real executable, in an empty directory of the test's own.
class ProgramTest : public testing::Test {
 protected:
  struct Outcome {
    int status;
    std::string output;
  };

  struct Case {
    std::string input;
    std::string output;
  };

  ProgramTest();
  ~ProgramTest() override;

  /// Runs the program with these arguments, as a shell would split them. Anything on standard
  /// error but `error`, where assertions and sanitizers report, fails the test.
  Outcome run_with(const std::string& arguments, const std::string& input = "",
                   const std::string& error = "") const;

  /// The same with standard output into a pipe, whose other end the shell reads to a file. A run
  /// that has not ended after a minute is killed, and fails with status 137.
  Outcome run_piped(const std::string& arguments, const std::string& input = "",
                    const std::string& error = "") const;

  /// The same with standard input a pipe as well, which `input` fills.
  Outcome run_fed(const std::string& arguments, const std::string& input = "",
                  const std::string& error = "") const;

  /// What the program prints for these statements on standard input. It must end with status 0.
  std::string run(const std::string& input) const;

  /// The same with every file that the program writes cut short at `blocks` of 512 bytes: a write
  /// beyond fails. The limit's signal is at its default, as every shell leaves it, unless
  /// `signal_ignored`. Standard output goes through a pipe, which the limit does not reach.
  std::string run_with_file_limit(const std::string& input, int blocks,
                                  bool signal_ignored = false) const;

  /// The same as `run_piped` with the address space of the program limited to `kib` KiB.
  Outcome run_with_memory_limit(const std::string& input, long kib) const;

  /// Runs each input in a process of its own, and expects exactly its output.
  void expect_outputs(std::initializer_list<Case> cases) const;

  void write_file(const std::string& name, const std::string& text) const;
  std::string read_file(const std::string& name) const;
  bool exists(const std::string& name) const;

  /// The text of a file of the project, such as "tests/models/growth.kes".
  static std::string project_file(const std::string& name);

  const std::filesystem::path directory;

 private:
  /// Runs the program in a subshell after the shell words `launch`, with standard output into a
  /// pipe whose other end the shell reads to a file, and standard input from `feed`: a redirection,
  /// or a command and "|".
  Outcome run_in_pipeline(const std::string& launch, const std::string& arguments,
                          const std::string& input, const std::string& error,
                          const std::string& feed = "<.stdin") const;
};

}  // namespace zel
