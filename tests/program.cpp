/*
 * Runs the real executable through a shell in a temporary directory and returns its exit status
 * and standard output. Input goes to `.stdin` and the streams come back from `.stdout` and
 * `.stderr`, which each run overwrites. The piped and limited variants share one pipeline helper
 * and differ in the launch words and the feed they give it. Other files stay until the fixture is
 * destroyed, so a later run in the same test can read what an earlier one wrote.
 */
#include "program.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zel {
namespace {

std::filesystem::path make_directory() {
  std::string name = std::filesystem::temp_directory_path() / "kestrum-test-XXXXXX";
  // `mkdtemp` replaces the X's in place, so `name` is the created directory afterwards.
  if (mkdtemp(name.data()) == nullptr) std::abort();
  return name;
}

std::string contents_of(const std::filesystem::path& path) {
  std::ifstream file(path);
  EXPECT_TRUE(file.is_open()) << path;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

ProgramTest::ProgramTest() : directory(make_directory()) {}

ProgramTest::~ProgramTest() { std::filesystem::remove_all(directory); }

ProgramTest::Outcome ProgramTest::run_with(const std::string& arguments, const std::string& input,
                                           const std::string& error) const {
  write_file(".stdin", input);
  // With `exec` the program takes the shell's place, so a signal that kills it shows in `status`
  // itself and not as an exit code above 128. The arguments are left unquoted for the shell to
  // split.
  const std::string command = "cd '" + directory.string() + "' && exec '" KESTRUM_PROGRAM "' " +
                              "<.stdin >.stdout 2>.stderr " + arguments;
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(read_file(".stderr"), error);
  return {WEXITSTATUS(status), read_file(".stdout")};
}

ProgramTest::Outcome ProgramTest::run_in_pipeline(const std::string& launch,
                                                  const std::string& arguments,
                                                  const std::string& input,
                                                  const std::string& error,
                                                  const std::string& feed) const {
  // The pipeline's own status is that of cat, so the program's comes back in a file.
  write_file(".stdin", input);
  // A redirection follows the program's name, as in `launch program <.stdin`, while a command goes
  // ahead of the launch words, as in `cat .stdin | launch program`.
  const bool piped_in = feed.ends_with('|');
  // The parentheses confine `exec` and any limit in `launch` to a subshell. Without them `exec`
  // would replace the shell that has yet to write `.status`, and the limit would apply to that
  // shell too.
  const std::string command = "cd '" + directory.string() + "' && { (" +
                              (piped_in ? feed + " " : "") + launch + " '" KESTRUM_PROGRAM "' " +
                              (piped_in ? "" : feed + " ") + "2>.stderr " + arguments +
                              "); echo $? >.status; } | cat >.stdout";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(read_file(".stderr"), error);
  // `stoi` stops at the newline that `echo` adds, and throws if the file is empty.
  return {std::stoi(read_file(".status")), read_file(".stdout")};
}

ProgramTest::Outcome ProgramTest::run_piped(const std::string& arguments, const std::string& input,
                                            const std::string& error) const {
  return run_in_pipeline("timeout -s KILL 60", arguments, input, error);
}

ProgramTest::Outcome ProgramTest::run_fed(const std::string& arguments, const std::string& input,
                                          const std::string& error) const {
  return run_in_pipeline("timeout -s KILL 60", arguments, input, error, "cat .stdin |");
}

std::string ProgramTest::run(const std::string& input) const {
  const Outcome outcome = run_with("", input);
  EXPECT_EQ(outcome.status, 0);
  return outcome.output;
}

std::string ProgramTest::run_with_file_limit(const std::string& input, int blocks,
                                             bool signal_ignored) const {
  // An ignored signal stays ignored across `exec`, so a write beyond the limit then returns an
  // error instead of raising XFSZ.
  const Outcome outcome =
      run_in_pipeline("ulimit -f " + std::to_string(blocks) +
                          (signal_ignored ? " && trap '' XFSZ && exec" : " && exec"),
                      "", input, "");
  EXPECT_EQ(outcome.status, 0);
  return outcome.output;
}

ProgramTest::Outcome ProgramTest::run_with_memory_limit(const std::string& input, long kib) const {
  // The limit is set before `timeout` starts, and the program inherits it.
  return run_in_pipeline("ulimit -v " + std::to_string(kib) + " && exec timeout -s KILL 60", "",
                         input, "");
}

// The processes are separate but the directory is shared, so files left by one case are there for
// the next.
void ProgramTest::expect_outputs(std::initializer_list<Case> cases) const {
  for (const auto& [input, output] : cases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(run(input), output);
  }
}

void ProgramTest::write_file(const std::string& name, const std::string& text) const {
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // command reads it.
  std::ofstream(directory / name) << text;
}

std::string ProgramTest::read_file(const std::string& name) const {
  return contents_of(directory / name);
}

bool ProgramTest::exists(const std::string& name) const {
  return std::filesystem::exists(directory / name);
}

std::string ProgramTest::project_file(const std::string& name) {
  return contents_of(std::filesystem::path(KESTRUM_SOURCE_DIR) / name);
}

}  // namespace zel
