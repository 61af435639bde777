/*
 * Starts the built executable on a pseudo-terminal and talks to it through the master end, as a
 * person typing would. SetUp opens the pair and spawns the child; a test then types with
 * expect_answer and closes with expect_end, which reaps the child. Both read through read_screen,
 * which notes in m_hung_up whether reading stopped at a hang-up or only at the time limit.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <string>

namespace zel {
namespace {

/// The real executable at a pseudo-terminal that neither echoes nor translates line ends.
class Terminal : public testing::Test {
 protected:
  void SetUp() override {
    m_keyboard = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_TRUE(m_keyboard >= 0 && grantpt(m_keyboard) == 0 && unlockpt(m_keyboard) == 0);
    const int terminal = open(ptsname(m_keyboard), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode{};
    ASSERT_EQ(tcgetattr(terminal, &mode), 0);
    // Only echo goes. Input is still handed over line by line, and a typed \x04 still means end of
    // input.
    mode.c_lflag &= ~ECHO;
    // With output processing on, each "\n" would come back as "\r\n" and the comparisons would
    // fail.
    mode.c_oflag &= ~OPOST;
    ASSERT_EQ(tcsetattr(terminal, TCSANOW, &mode), 0);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 lose the close-on-exec flag, so the child keeps these three streams
    // and neither original descriptor.
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
      posix_spawn_file_actions_adddup2(&actions, terminal, stream);
    std::string program = KESTRUM_PROGRAM;
    const std::array<char*, 2> arguments{program.data(), nullptr};
    EXPECT_EQ(posix_spawn(&m_child, program.c_str(), &actions, nullptr, arguments.data(), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    // The master sees a hang-up only when the last descriptor of the terminal is closed, so a copy
    // kept here would leave expect_end waiting for the time limit.
    close(terminal);
  }

  void TearDown() override {
    // A pid of 0 means nothing to stop; kill(0, ...) would hit the test's own process group.
    if (m_child > 0) {
      kill(m_child, SIGKILL);
      waitpid(m_child, nullptr, 0);
    }
    close(m_keyboard);
  }

  /// Types the text, and expects the answer without typing any more.
  void expect_answer(const std::string& text, const std::string& answer) {
    ASSERT_EQ(write(m_keyboard, text.data(), text.size()), std::ssize(text));
    // Reads no further than the length of the answer. Surplus output stays queued and fails the
    // next call, and an empty answer reads nothing.
    std::string shown;
    while (shown.size() < answer.size() && read_screen(shown)) continue;
    EXPECT_EQ(shown, answer) << text;
  }

  /// Expects the program to end by itself, with nothing more to say.
  void expect_end() {
    std::string shown;
    while (read_screen(shown)) continue;
    EXPECT_EQ(shown, "");
    // A time-out leaves the text empty too; only the flag proves that the program closed the
    // terminal.
    ASSERT_TRUE(m_hung_up);
    int status = -1;
    waitpid(m_child, &status, 0);
    m_child = 0;
    EXPECT_EQ(status, 0);
  }

 private:
  /// Appends one character. The limit only turns a wait that would never end into a failure.
  bool read_screen(std::string& shown) {
    pollfd screen{.fd = m_keyboard, .events = POLLIN, .revents = 0};
    // poll also returns 1 for a hang-up, so the read below has to tell that from a character.
    if (poll(&screen, 1, 60'000) != 1) return false;
    char c = 0;
    m_hung_up = read(m_keyboard, &c, 1) != 1;
    if (!m_hung_up) shown += c;
    return !m_hung_up;
  }

  int m_keyboard = -1;
  pid_t m_child = 0;
  bool m_hung_up = false;
};

TEST_F(Terminal, EachAnswerComesAsSoonAsItsStatementIsComplete) {
  expect_answer("var x = 2; print x;\n", "x = 2\n");
  expect_answer("print 1; print 2 *\n", "1\n");
  expect_answer("3;\n", "6\n");
  expect_answer("print y;\n", "y undefined!\n");
  // The error is reported at once, but the bad statement lasts until the semicolon typed next,
  // after which print 4 runs.
  expect_answer("var 3\n", "syntax error\n");
  expect_answer("; print 4;\n", "4\n");
  expect_answer("agent i\n", "No model defined!\n");
  expect_answer("input '';\n", "Cannot open file \n");
  expect_answer("quit\n", "");
  expect_end();
}

TEST_F(Terminal, IsACommandFileOfTheRun) {
  // Standard input and standard output are both this terminal.
  const std::string refusal = " is a command file of this run, and cannot be the output file.\n";
  expect_answer("set output_file '/dev/stdin'; print 1;\n", "/dev/stdin" + refusal + "1\n");
  expect_answer("set output_file '/dev/stdout'; print 2;\n", "/dev/stdout" + refusal + "2\n");
  expect_answer("quit\n", "");
  expect_end();
}

TEST_F(Terminal, OneEndOfInputEndsTheRunEvenInsideAStatement) {
  // On an empty line a single \x04 makes one read return 0 bytes. A program that read again would
  // wait for more typing.
  expect_answer("var x =\n\x04", "syntax error\n");
  expect_end();
}

}  // namespace
}  // namespace zel
