// A data file is replaced whole or not at all: a disk that fills up during the write leaves the
// earlier file as it was.

#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <set>

#include "solver/fixture.h"

namespace zel {
namespace {

namespace fs = std::filesystem;
using testing::EndsWith;
using testing::HasSubstr;

class DataFileWrite : public SolverTest {
 protected:
  /// The files that the runs have made, but for those of the fixture.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
      if (entry.path().filename().string()[0] != '.') names.insert(entry.path().filename());
    return names;
  }

  fs::perms mode_of(const std::string& name) const {
    return fs::status(directory / name).permissions() & fs::perms::all;
  }

  const std::string growth = declare("growth");
  const std::string kept = "Write derivative data failed.\nThe earlier growth.d is kept.\n";
};

TEST_F(DataFileWrite, CutShortLeavesTheEarlierFileByteForByte) {
  const std::string from_file = R"(set input_data deriv_data "growth.d";)";
  run(growth + "solve;" + from_file +
      R"(set output_file "rows"; solve euler = 1, deriv = "growth.d";)");
  const std::string solution = read_file("growth.d");
  ASSERT_GT(solution.size(), 512U);
  const std::set<std::string> before = files();

  // The limit's signal at its default, as every shell leaves it, and ignored.
  for (const bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "ignored" : "default");
    for (const char* solve : {"solve pass = 2;", R"(solve deriv = "growth.d", input = "rows";)"}) {
      EXPECT_THAT(run_with_file_limit(growth + from_file + solve, 1, ignored),
                  HasSubstr("\n" + kept))
          << solve;
      EXPECT_EQ(read_file("growth.d"), solution) << solve;
      EXPECT_EQ(files(), before) << solve;
      EXPECT_EQ(run(growth + "load;"), "Load derivatives from file....\n");
    }

    // Pass 1's file is smaller, and fits, but a whole solve puts back the file that it found.
    EXPECT_THAT(run_with_file_limit(growth + "solve; print \"next\";", 1, ignored),
                HasSubstr("\n" + kept + "next\n"));
    EXPECT_EQ(read_file("growth.d"), solution);
    EXPECT_EQ(files(), before);
  }
}

TEST_F(DataFileWrite, CutShortMakesNoFileWhereThereWasNone) {
  run(growth + "solve;");
  const std::set<std::string> before = files();
  EXPECT_THAT(run_with_file_limit(growth + R"(set input_data deriv_data "growth.d";
                                              set deriv_data "new.d"; solve pass = 2;)",
                                  1),
              EndsWith("Write derivative data failed.\nnew.d is not written.\n"));
  EXPECT_EQ(files(), before);

  // Nor where a link leads nowhere yet; once written, the file is where it leads, and the link
  // stays.
  fs::create_directory(directory / "store");
  fs::create_symlink("store/linked.d", directory / "linked.d");
  const std::string linked = R"(set input_data deriv_data "growth.d"; set deriv_data "linked.d";
                                solve pass = 2;)";
  EXPECT_THAT(run_with_file_limit(growth + linked, 1),
              EndsWith("Write derivative data failed.\nlinked.d is not written.\n"));
  EXPECT_TRUE(fs::is_empty(directory / "store"));
  run(growth + linked);
  EXPECT_LT(relative_error(numbers_of("store/linked.d"), known_solution("growth")), 1e-8);
  EXPECT_TRUE(fs::is_symlink(directory / "linked.d"));
  fs::remove_all(directory / "store");
  fs::remove(directory / "linked.d");

  // Nor does a whole solve leave the file of its first pass.
  remove_file("growth.d");
  EXPECT_THAT(run_with_file_limit(growth + "solve;", 1),
              EndsWith("Write derivative data failed.\ngrowth.d is not written.\n"));
  EXPECT_TRUE(files().empty());
}

// The coefficients of `solve euler` go to the output file, after what it holds, whole or not at
// all.
TEST_F(DataFileWrite, CoefficientsCutShortLeaveTheOutputFileAsItWas) {
  run(growth + "solve;");
  const std::string rows = R"(set input_data deriv_data "growth.d"; set output_file "rows";
                              print "before"; solve euler = 1, deriv = "growth.d"; print "after";
                              set output_file; set output_file "./rows"; print "again";)";
  run(growth + rows);
  const std::string written = read_file("rows");
  ASSERT_GT(written.size(), 512U);
  // The file under the name is a new one, which a later name of it appends to as well.
  EXPECT_THAT(written, testing::StartsWith("before\n15 15\n"));
  EXPECT_THAT(written, EndsWith("\nafter\nagain\n"));
  const std::set<std::string> before = files();

  EXPECT_THAT(run_with_file_limit(growth + rows, 1),
              HasSubstr("\nCannot write to file 'rows', which is kept as it was.\n"));
  EXPECT_EQ(read_file("rows"), "before\nafter\nagain\n");
  EXPECT_EQ(files(), before);
}

TEST_F(DataFileWrite, ANewFileReplacesTheOldOneAsTheUserKnewIt) {
  run(tiny + "solve;");
  const std::string solution = read_file("tiny.d");

  // The permissions of the old file stay, and a new one has those that the user's mask gives.
  fs::permissions(directory / "tiny.d", fs::perms::owner_read | fs::perms::group_read);
  fs::permissions(directory / "tiny.d", fs::perms::owner_write, fs::perm_options::add);
  run(tiny + R"(set output_file precision 3; solve; set deriv_data "new.d"; solve;)");
  EXPECT_NE(read_file("tiny.d"), solution);
  EXPECT_EQ(mode_of("tiny.d"),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(mode_of("new.d"), static_cast<fs::perms>(0666 & ~mask));

  // A link stays a link, to the file that it led to, which holds the new data.
  fs::create_directory(directory / "store");
  fs::rename(directory / "tiny.d", directory / "store/tiny.d");
  fs::create_symlink("store/tiny.d", directory / "tiny.d");
  run(tiny + "solve;");
  EXPECT_TRUE(fs::is_symlink(directory / "tiny.d"));
  EXPECT_EQ(read_file("store/tiny.d"), solution);
  EXPECT_EQ(files(), (std::set<std::string>{"new.d", "store", "tiny.d"}));
  EXPECT_EQ(std::distance(fs::directory_iterator(directory / "store"), fs::directory_iterator()),
            1);
}

}  // namespace
}  // namespace zel
