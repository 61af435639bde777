// The program runs in one thread, LAPACK included.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "program.h"

namespace zel {
namespace {

using Lapack = ProgramTest;

/// The "Threads:" line of a process's status.
std::string threads_of(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("Threads:")) return line;
  return "no Threads line";
}

// A threaded build of LAPACK, which the system may choose at run time over the serial one, starts
// a thread for each core as soon as it is loaded. The program solves a model and then opens a
// named pipe to read more statements from it, which holds it there until the test opens the other
// end: it has run LAPACK, and has as many threads as it will ever have.
TEST_F(Lapack, ThePausedProgramHasOneThread) {
  write_file("model.kes", project_file("tests/models/growth.kes") + R"(input "pause";)");
  ASSERT_EQ(mkfifo((directory / "pause").c_str(), 0600), 0);

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(directory.c_str()) == 0 && freopen("/dev/null", "r", stdin) &&
        freopen("output", "w", stdout) && freopen("error", "w", stderr))
      execl(KESTRUM_PROGRAM, KESTRUM_PROGRAM, "model.kes", nullptr);
    _exit(127);
  }

  // Opening the pipe without blocking succeeds once the program has opened it to read.
  int writer = -1;
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    writer = open((directory / "pause").c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0 || errno != ENXIO) break;
    ended = waitpid(pid, &status, WNOHANG) == pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (writer >= 0) {
    EXPECT_EQ(threads_of(pid), "Threads:\t1");
    close(writer);  // the program reads the end of the file, and goes on
  } else if (ended) {
    ADD_FAILURE() << "The program ended before it reached the pause";
  } else {
    ADD_FAILURE() << "The program did not open the pipe: " << std::strerror(errno);
    kill(pid, SIGKILL);
  }
  if (!ended) {
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(read_file("error"), "");
  EXPECT_NE(read_file("output").find("Policy function values"), std::string::npos);
}

}  // namespace
}  // namespace zel
