// A data file written again is the same file to its users: its owner, group, permissions, ACL,
// extended attributes and links stay, and a write that fails or a run that a signal ends leaves
// it as it was.

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "solver/fixture.h"

namespace zel {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

/// Who runs the program, and under which limit on the size of files (in blocks of 512 bytes).
struct Runner {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  rlim_t file_blocks = RLIM_INFINITY;
};

/// What a user sees of a file: its owner, group, permissions, links, its inode, and its attributes.
struct Seen {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  nlink_t links;
  ino_t inode;
  std::map<std::string, std::string> attributes;
};

Seen seen(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  Seen file{info.st_uid, info.st_gid, info.st_mode, info.st_nlink, info.st_ino, {}};
  std::vector<char> names(4096);
  const ssize_t length = listxattr(path.c_str(), names.data(), names.size());
  for (const char* name = names.data(); name < names.data() + std::max<ssize_t>(length, 0);
       name += std::string_view(name).size() + 1) {
    std::string value(4096, '\0');
    value.resize(static_cast<std::size_t>(
        std::max<ssize_t>(getxattr(path.c_str(), name, value.data(), value.size()), 0)));
    file.attributes[name] = value;
  }
  return file;
}

/// An ACL in the form that the system keeps it: owner and group read and write, user `user` read
/// and write, others read.
std::string acl_giving(uid_t user) {
  struct Entry {
    std::uint16_t tag, permissions;
    std::uint32_t id;
  };
  constexpr std::uint32_t none = 0xffffffff;
  const Entry entries[] = {
      {0x01, 6, none}, {0x02, 6, user}, {0x04, 4, none}, {0x10, 6, none}, {0x20, 4, none}};
  std::string acl = {2, 0, 0, 0};
  for (const Entry& entry : entries)
    acl.append(reinterpret_cast<const char*>(&entry), sizeof entry);
  return acl;
}

class WriteBeside : public SolverTest {
 protected:
  /// Starts the program in `place` on `input` as `runner` says, with every signal at its default
  /// as a user's shell leaves it. Standard output goes to `output`, or else to a file of the
  /// directory, and standard error to a file.
  pid_t start(const std::string& place, const std::string& input, const Runner& runner,
              int output = -1) const {
    write_file(".stdin", input);
    const fs::path in = directory / ".stdin", out = directory / ".stdout",
                   error = directory / ".stderr";
    const pid_t child = fork();
    if (child != 0) return child;
    const rlimit limit{runner.file_blocks * 512, runner.file_blocks * 512};
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGXCPU, SIGUSR1, SIGALRM})
      std::signal(signal, SIG_DFL);
    if (chdir((directory / place).c_str()) != 0 || !freopen(in.c_str(), "r", stdin) ||
        !(output >= 0 ? dup2(output, STDOUT_FILENO) >= 0 : !!freopen(out.c_str(), "w", stdout)) ||
        !freopen(error.c_str(), "w", stderr) ||
        (runner.file_blocks != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0) ||
        setgroups(runner.groups.size(), runner.groups.data()) != 0 || setgid(runner.gid) != 0 ||
        setuid(runner.uid) != 0)
      _exit(126);
    execl(KESTRUM_PROGRAM, KESTRUM_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }

  /// Runs the program to its end, with standard output into a pipe, which no limit reaches. A
  /// signal that ends it fails the test.
  Outcome run_in(const std::string& place, const std::string& input, const Runner& runner) const {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    const pid_t child = start(place, input, runner, ends[1]);
    close(ends[1]);
    std::string output;
    std::array<char, 4096> chunk{};
    for (ssize_t n = 0; (n = read(ends[0], chunk.data(), chunk.size())) > 0;)
      output.append(chunk.data(), static_cast<std::size_t>(n));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(read_file(".stderr"), "");
    return {WEXITSTATUS(status), output};
  }

  /// The files of a place, but for those of the fixture.
  std::set<std::string> files_in(const std::string& place) const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory / place))
      if (!entry.path().filename().string().starts_with('.')) names.insert(entry.path().filename());
    return names;
  }

  /// Whether other users can run the program and reach the directory. The tests that need them
  /// run as root, which may become any user.
  bool others_can_run() const {
    if (geteuid() != 0) return false;
    fs::permissions(directory, fs::perms::others_exec, fs::perm_options::add);
    fs::create_directory(directory / "probe");
    return run_in("probe", "", {.uid = 2001, .gid = 2001, .groups = {}}).status == 0;
  }

  const std::string growth = declare("growth") + "solve;";
  /// The earlier file is larger than the first pass's, which fits into one block.
  const std::string earlier = std::string(1501, '#');
};

TEST_F(WriteBeside, ANewFileKeepsWhatTheOldOneHad) {
  if (!others_can_run()) GTEST_SKIP() << "needs root, and a program that other users may run";
  run(growth);
  const std::string solution = read_file("growth.d");
  const std::string kept = "Write derivative data failed.\nThe earlier growth.d is kept.\n";

  const Runner member{.uid = 2002, .gid = 2002, .groups = {3000}};
  struct Road {
    const char* name;
    uid_t directory_uid, file_uid;
    gid_t directory_gid, file_gid;
    mode_t directory_mode, file_mode;
    Runner runner;
    bool in_place;
    std::string attribute;  // an ACL, or a user's attribute
  };
  const Road cases[] = {
      {"a shared file of another user", 2001, 2001, 3000, 3000, 0775, 0664, member, true, ""},
      {"his own file of a shared group", 2002, 2002, 3000, 3000, 0755, 0664, member, false, ""},
      {"a group that he is not in", 2002, 2002, 2002, 4000, 0755, 0664, member, true, ""},
      {"an ACL", 2002, 2002, 2002, 2002, 0755, 0644, member, false, "system.posix_acl_access"},
      {"a user's attribute", 2002, 2002, 2002, 2002, 0755, 0640, member, false, "user.note"},
      {"a directory that takes no new file", 2002, 2002, 2002, 2002, 0555, 0644, member, true, ""},
      {"another hard link", 2002, 2002, 2002, 2002, 0755, 0644, member, true, "link"},
      {"root, with another's file", 0, 2001, 0, 3000, 0755, 0640, Runner(), false, ""},
  };
  for (const Road& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path place = directory / c.name;
    fs::create_directory(place);
    write_file(fs::path(c.name) / "growth.d", earlier);
    const fs::path file = place / "growth.d";
    if (c.attribute == "link") {
      fs::create_hard_link(file, place / "hard.d");
    } else if (!c.attribute.empty()) {
      const std::string value = c.attribute.starts_with("user") ? "kept" : acl_giving(2001);
      if (setxattr(file.c_str(), c.attribute.c_str(), value.data(), value.size(), 0) != 0) {
        std::cout << "The file system takes no " << c.attribute << ": not tried.\n";
        continue;
      }
    }
    for (const fs::path& path : {file, place / "hard.d"})
      if (fs::exists(path)) {
        ASSERT_EQ(chown(path.c_str(), c.file_uid, c.file_gid), 0);
      }
    ASSERT_EQ(chmod(file.c_str(), c.file_mode), 0);
    ASSERT_EQ(chown(place.c_str(), c.directory_uid, c.directory_gid), 0);
    ASSERT_EQ(chmod(place.c_str(), c.directory_mode), 0);
    const Seen before = seen(file);
    const std::set<std::string> names = files_in(c.name);

    // A write cut short by the limit, at the signal's default, puts the earlier file back.
    Runner limited = c.runner;
    limited.file_blocks = 1;
    const Outcome cut_short = run_in(c.name, growth, limited);
    EXPECT_EQ(cut_short.status, 0);
    EXPECT_THAT(cut_short.output, HasSubstr("\n" + kept));
    EXPECT_EQ(read_file(fs::path(c.name) / "growth.d"), earlier);
    const Seen cut = seen(file);
    EXPECT_EQ(cut.inode, before.inode);

    const Outcome whole = run_in(c.name, growth, c.runner);
    EXPECT_EQ(whole.status, 0);
    EXPECT_THAT(whole.output, Not(HasSubstr("Cannot")));
    EXPECT_EQ(read_file(fs::path(c.name) / "growth.d"), solution);
    for (const Seen& after : {cut, seen(file)}) {
      EXPECT_EQ(after.uid, before.uid);
      EXPECT_EQ(after.gid, before.gid);
      EXPECT_EQ(after.mode, before.mode);
      EXPECT_EQ(after.links, before.links);
      EXPECT_EQ(after.attributes, before.attributes);
    }
    EXPECT_EQ(seen(file).inode == before.inode, c.in_place);
    if (c.attribute == "link") {
      EXPECT_EQ(read_file(fs::path(c.name) / "hard.d"), solution);
    }
    EXPECT_EQ(files_in(c.name), names);
  }
}

TEST_F(WriteBeside, ANewFileHasWhatAnyNewFileThereHas) {
  // A default ACL of the directory gives every new file its entries, masked by the mode of the
  // creation, where the umask would have taken the group's write.
  fs::create_directory(directory / "shared");
  const std::string acl = acl_giving(2001);
  if (setxattr((directory / "shared").c_str(), "system.posix_acl_default", acl.data(), acl.size(),
               0) != 0)
    GTEST_SKIP() << "the file system takes no ACL";
  const int probe = open((directory / "shared/probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(probe, 0);
  close(probe);
  run(declare("growth") + R"(set deriv_data "shared/growth.d"; solve;)");
  const Seen made = seen(directory / "shared/growth.d"), any = seen(directory / "shared/probe");
  EXPECT_EQ(made.mode, any.mode);
  EXPECT_EQ(made.attributes, any.attributes);
  EXPECT_EQ(files_in("shared"), (std::set<std::string>{"growth.d", "probe"}));
}

TEST_F(WriteBeside, ALongNameTakesATemporaryNameThatFits) {
  run(growth);
  std::set<std::string> names = {"growth.d"};
  for (const std::size_t length : {249, 255}) {
    const std::string data = std::string(length - 2, 'g') + ".d";
    const std::string rows = std::string(length - 2, 'g') + ".r";
    EXPECT_THAT(run(declare("growth") + R"(set deriv_data ")" + data + R"("; solve;)" +
                    R"(set input_data deriv_data ")" + data + R"("; set output_file ")" + rows +
                    R"("; solve euler = 1, deriv = ")" + data + R"(";)"),
                Not(HasSubstr("Cannot")));
    EXPECT_EQ(read_file(data), read_file("growth.d")) << length;
    EXPECT_THAT(read_file(rows), testing::StartsWith("15 15\n")) << length;
    names.insert({data, rows});
  }
  EXPECT_EQ(files_in("."), names);
}

/// Sets or clears one of a file's flags; false where the file system refuses.
bool set_flag(const fs::path& path, int flag, bool set) {
  const int file = open(path.c_str(), O_RDONLY);
  int flags = 0;
  const bool done =
      file >= 0 && ioctl(file, FS_IOC_GETFLAGS, &flags) == 0 &&
      (flags = set ? flags | flag : flags & ~flag, ioctl(file, FS_IOC_SETFLAGS, &flags) == 0);
  if (file >= 0) close(file);
  return done;
}

TEST_F(WriteBeside, AFileThatCannotBeWrittenSaysWhyAndIsKept) {
  // A file that may only grow can be neither written over nor replaced: pass 1 says so at once.
  for (const int flag : {FS_IMMUTABLE_FL, FS_APPEND_FL}) {
    SCOPED_TRACE(flag);
    write_file("growth.d", earlier);
    if (!set_flag(directory / "growth.d", flag, true))
      GTEST_SKIP() << "the file system sets no such flag here";
    const std::string output = run(growth + R"(print "next";)");
    set_flag(directory / "growth.d", flag, false);
    EXPECT_THAT(output, HasSubstr("\nCannot open output file growth.d\nOperation not permitted: "
                                  "the earlier growth.d is kept.\nnext\n"));
    EXPECT_THAT(output, Not(HasSubstr("pert. variables")));
    EXPECT_EQ(read_file("growth.d"), earlier);
  }
}

TEST_F(WriteBeside, ASignalLeavesTheEarlierFileAndNoOther) {
  // A whole solve at order 9 takes a while in pass 2, while pass 1's file waits beside.
  const std::string long_solve = replaced(growth, "order = 5", "order = 9");
  for (const bool linked : {false, true}) {
    // A limit on the processor's time sends SIGXCPU, and a batch system SIGUSR1, before the end.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXCPU, SIGUSR1, SIGALRM}) {
      SCOPED_TRACE(strsignal(signal));
      remove_file("hard.d");
      write_file("growth.d", earlier);
      // Another link makes the file written in place, where the old bytes must come back.
      if (linked) fs::create_hard_link(directory / "growth.d", directory / "hard.d");
      const std::set<std::string> names = files_in(".");
      const pid_t child = start(".", long_solve, {});
      const auto waits_beside = [&] {
        return linked ? read_file("growth.d") != earlier : files_in(".").size() > names.size();
      };
      for (int wait = 0; wait < 60000 && !waits_beside(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const bool waited = waits_beside();
      kill(child, waited ? signal : SIGKILL);
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(waited) << "pass 1 wrote no file";
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
      EXPECT_EQ(read_file("growth.d"), earlier);
      EXPECT_EQ(files_in("."), names);
    }
  }
}

TEST_F(WriteBeside, StandardOutputPastTheLimitIsAFailedWrite) {
  for (const bool ignored : {false, true}) {
    remove_file("tiny.d");
    // The solve prints more than a block, and its file fits.
    const std::string command = "cd '" + directory.string() + "' && (ulimit -f 1; " +
                                (ignored ? "trap '' XFSZ; " : "") + "exec '" KESTRUM_PROGRAM +
                                "' <.stdin >.stdout 2>.stderr)";
    write_file(".stdin", tiny + "solve;");
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status)) << ignored;
    EXPECT_EQ(WEXITSTATUS(status), 1) << ignored;
    EXPECT_EQ(read_file(".stderr"), "Cannot write to standard output.\n");
    EXPECT_EQ(read_file(".stdout").size(), 512U);
    EXPECT_THAT(read_file("tiny.d"), testing::StartsWith("2 2 1\n"));
  }
}

}  // namespace
}  // namespace zel
