#include "core/fs/file_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/errors.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace file_util_test {

namespace {

class FileUtil : public testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(FileUtil, CopyReplacesDestinationWithSameBytesAndMode) {
  std::string data(200000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
  TempDir::write(dir_ / "src", data);
  chmod((dir_ / "src").c_str(), 0640);
  TempDir::write(dir_ / "dst", "old contents that are longer than nothing");
  EXPECT_EQ(u_copy_file((dir_ / "src").c_str(), (dir_ / "dst").c_str()), 0);
  EXPECT_EQ(TempDir::read(dir_ / "dst"), data);
  struct stat st;
  ASSERT_EQ(stat((dir_ / "dst").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir_.entries().size(), 2u);  // no temporary left behind
}

TEST_F(FileUtil, CopyFailureKeepsDestinationAndReports) {
  TempDir::write(dir_ / "dst", "keep me");
  CapturePrintf cap;
  EXPECT_EQ(u_copy_file((dir_ / "missing").c_str(), (dir_ / "dst").c_str()), ERR_CANT_WRITE_FILE);
  EXPECT_EQ(cap.text(), "u_copy_file failed: win_err = 2\n");
  EXPECT_EQ(u_copy_file((dir_ / "dst").c_str(), (dir_ / "no/such/dir/x").c_str()),
            ERR_CANT_WRITE_FILE);
  EXPECT_EQ(TempDir::read(dir_ / "dst"), "keep me");
  EXPECT_EQ(dir_.entries().size(), 1u);
}

// Numbered lines of 20 bytes each ("line 0001 .........\n").
std::string numbered_lines(int count) {
  std::string s;
  char buf[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, "line %04d .........\n", i);
    s += buf;
  }
  return s;
}

TEST_F(FileUtil, LogIsCutToItsTailAtLineStarts) {
  struct {
    int lines;  // 20 bytes each
    int32_t limit, keep;
    int kept_from;  // first line kept, -1: nothing cut
  } cases[] = {
      {60, 1000, 500, 35},  // 1200 bytes: drop 700 bytes = 35 lines, keep the last 500
      {45, 1000, 490, 21},  // 900 bytes: below the limit, only appended
      {45, 900, 490, 21},   // at the limit: drop 410 bytes, which ends inside line 20
      {45, 0, 10, -1},      // no limit
      {45, 900, 0, -1},     // nothing to keep: no cut
      {45, 900, 900, -1},   // keep not below the size: no cut
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines, limit " << c.limit << " keep " << c.keep);
    std::string original = numbered_lines(c.lines);
    TempDir::write(dir_ / "log.txt", original);
    chmod((dir_ / "log.txt").c_str(), 0604);
    EXPECT_EQ(u_log_to_file((dir_ / "log.txt").c_str(), "new entry\n", c.limit, c.keep), 0);
    bool below = int64_t(original.size()) < c.limit;
    std::string want = (c.kept_from < 0 || below ? original : original.substr(size_t(c.kept_from) * 20)) + "new entry\n";
    EXPECT_EQ(TempDir::read(dir_ / "log.txt"), want);
    struct stat st;
    ASSERT_EQ(stat((dir_ / "log.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    EXPECT_EQ(dir_.entries().size(), 1u);
  }
}

TEST_F(FileUtil, LogWithoutTextOnlyTrimsAndNewLogIsCreated) {
  TempDir::write(dir_ / "log.txt", numbered_lines(60));
  EXPECT_EQ(u_log_to_file((dir_ / "log.txt").c_str(), nullptr, 1000, 500), 0);
  EXPECT_EQ(TempDir::read(dir_ / "log.txt"), numbered_lines(60).substr(700));
  EXPECT_EQ(u_log_to_file((dir_ / "fresh.txt").c_str(), "first\n", 1000, 500), 0);
  EXPECT_EQ(TempDir::read(dir_ / "fresh.txt"), "first\n");
}

TEST_F(FileUtil, LogThatCannotBeOpenedReports) {
  CapturePrintf cap;
  std::string bad = dir_ / "no/such/dir/log.txt";
  EXPECT_EQ(u_log_to_file(bad.c_str(), "x", 0, 0), ERR_FILE_IO);
  EXPECT_EQ(cap.text(), "u_log_to_file: error accessing file '" + bad + "'\n");
  // A directory in the log's place is neither removed nor written.
  mkdir((dir_ / "adir").c_str(), 0755);
  EXPECT_EQ(u_log_to_file((dir_ / "adir").c_str(), "x", 0, 0), ERR_FILE_IO);
  struct stat st;
  ASSERT_EQ(stat((dir_ / "adir").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// A log to be cut whose temporary name cannot be had (a file name of 250 characters leaves no room
// for the temporary's within the system's 255) is reported with the Part's text, and the log keeps
// every line: nothing is appended to a log that could not be cut.
TEST_F(FileUtil, LogWhoseTemporaryNameCannotBeHadIsKeptWhole) {
  const std::string path = dir_ / std::string(250, 'L');
  const std::string original = numbered_lines(60);
  TempDir::write(path, original);
  CapturePrintf cap;
  EXPECT_EQ(u_log_to_file(path.c_str(), "new entry\n", 1000, 500), ERR_CANT_CREATE_FILE);
  EXPECT_EQ(cap.text(), "u_log_to_file: cannot obtain temp file name\n");
  EXPECT_EQ(TempDir::read(path), original);
  EXPECT_EQ(dir_.entries().size(), 1u);
}

}  // namespace

}  // namespace file_util_test
