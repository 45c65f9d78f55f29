/*
 * Checks file and directory tests, creation of nested directories, and removal of a directory's
 * contents, all against real temporary directories. Results are confirmed on disk as well as by
 * return code, so a call that reports an error after doing part of the work is noticed. The length
 * tests probe both sides of the limits, and the removal tests make sure nothing behind a symbolic
 * link is lost.
 */
#include "core/fs/dir_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "core/errors.h"
#include "core/text/wide_mark.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace dir_util_test {

namespace {

// Uses lstat, so a symbolic link counts as existing by itself, whatever it points to.
bool exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

TEST(DirUtil, FileAndDirectoryTests) {
  TempDir dir;
  TempDir::write(dir / "caf\xC3\xA9.txt", "x");
  EXPECT_TRUE(u_file_status((dir / "caf\xC3\xA9.txt").c_str()));
  EXPECT_FALSE(u_file_status(dir.path().c_str()));
  EXPECT_FALSE(u_file_status((dir / "missing").c_str()));
  EXPECT_FALSE(u_file_status(nullptr));
  EXPECT_FALSE(u_file_status(""));
  std::string narrow = dir / "caf";
  // The leading mark tells the callee that the char pointer really leads to 16-bit text. Going
  // through unsigned char keeps bytes above 127 from being sign-extended.
  std::u16string wide(1, kWideMark);
  for (char c : narrow) wide.push_back(char16_t(static_cast<unsigned char>(c)));
  wide += u"\u00E9.txt";
  EXPECT_TRUE(u_file_status(reinterpret_cast<const char*>(wide.c_str())));
  EXPECT_TRUE(u_dir_status(dir.path().c_str()));
  EXPECT_FALSE(u_dir_status((dir / "caf\xC3\xA9.txt").c_str()));
}

TEST(DirUtil, MakesEveryMissingDirectoryOfAPath) {
  TempDir dir;
  char saved[PATH_MAX];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  // The relative paths below resolve against the working directory. It belongs to the whole
  // process, so it is put back at the end.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  mkdir("first", 0700);
  EXPECT_EQ(u_make_dir_path("first/second/third"), 0);
  EXPECT_TRUE(u_dir_status("first/second/third"));
  // Backslashes, slashes and runs of either all act as one separator.
  EXPECT_EQ(u_make_dir_path("first\\\\back\\slash//x"), 0);
  EXPECT_TRUE(u_dir_status("first/back/slash/x"));
  EXPECT_EQ(u_make_dir_path((dir / "abs/dir").c_str()), 0);
  EXPECT_TRUE(u_dir_status("abs/dir"));
  EXPECT_EQ(u_make_dir_path("first/second/third"), 0);  // nothing to do
  TempDir::write("file", "");
  EXPECT_EQ(u_make_dir_path("file/below"), ERR_CANT_CREATE_DIR);
  ASSERT_EQ(chdir(saved), 0);
}

TEST(DirUtil, LongPathsAreRefusedNotCut) {
  TempDir dir;
  // The last component alone is as long as the limit, so the whole path is over it.
  std::string p = dir / std::string(kMakeDirPathMax, 'd');
  CapturePrintf log;
  EXPECT_EQ(u_make_dir_path(p.c_str()), ERR_CANT_CREATE_DIR);
  EXPECT_FALSE(exists(p.substr(0, kMakeDirPathMax)));
  EXPECT_NE(log.text().find("u_make_dir_path: path longer than 80 characters"), std::string::npos);
  EXPECT_EQ(u_remove_dir_contents(std::string(kRemoveDirPathMax + 1, 'x').c_str(), "*.*"),
            ERR_INVALID_PARAM);
}

// An absolute path under base exactly n characters long, in components short enough for any
// file system.
std::string path_of_length(const std::string& base, size_t n) {
  std::string s = base + "/";
  while (s.size() < n) {
    size_t left = n - s.size();
    // A full component is added only if more than 101 characters are missing. At least one is then
    // left after the slash, so the path never ends in a separator.
    s += left > 101 ? std::string(100, 'p') + "/" : std::string(left, 'q');
  }
  return s;
}

// The two length limits at their edges: a path of 80 characters is made, of 81 refused; a
// directory of 260 characters is emptied, of 261 refused with its contents kept.
TEST(DirUtil, LengthLimitsHoldOnTheEdge) {
  struct Case {
    size_t length;
    bool accepted;
  };
  for (Case c : {Case{79, true}, Case{80, true}, Case{81, false}}) {
    TempDir dir;
    std::string p = path_of_length(dir.path(), c.length);
    ASSERT_EQ(p.size(), c.length);
    CapturePrintf log;
    EXPECT_EQ(u_make_dir_path(p.c_str()), c.accepted ? 0 : ERR_CANT_CREATE_DIR) << c.length;
    EXPECT_EQ(u_dir_status(p.c_str()), c.accepted) << c.length;
  }
  for (Case c : {Case{259, true}, Case{260, true}, Case{261, false}}) {
    TempDir dir;
    std::string p = path_of_length(dir.path(), c.length);
    ASSERT_EQ(p.size(), c.length);
    // Made with the standard library, since u_make_dir_path refuses paths this long.
    std::filesystem::create_directories(p);
    TempDir::write(p + "/f.txt", "");
    EXPECT_EQ(u_remove_dir_contents(p.c_str(), "*.*"), c.accepted ? 0 : ERR_INVALID_PARAM)
        << c.length;
    EXPECT_EQ(exists(p + "/f.txt"), !c.accepted) << c.length;
  }
}

TEST(DirUtil, RemovesMatchingEntriesAndWholeSubdirectoriesButNeverFollowsLinks) {
  TempDir dir, outside;
  TempDir::write(outside / "keep.txt", "precious");
  std::string d = dir / "work";
  mkdir(d.c_str(), 0700);
  TempDir::write(d + "/a.txt", "");
  TempDir::write(d + "/b.dat", "");
  mkdir((d + "/sub").c_str(), 0700);
  mkdir((d + "/sub/deeper").c_str(), 0700);
  TempDir::write(d + "/sub/deeper/c", "");
  ASSERT_EQ(symlink(outside.path().c_str(), (d + "/link").c_str()), 0);

  EXPECT_EQ(u_remove_dir_contents(d.c_str(), "*.txt"), 0);
  EXPECT_FALSE(exists(d + "/a.txt"));
  EXPECT_TRUE(exists(d + "/b.dat"));
  // This pattern also takes names without a dot, such as sub and link. The directory itself stays.
  EXPECT_EQ(u_remove_dir_contents((d + "/").c_str(), "*.*"), 0);
  EXPECT_FALSE(exists(d + "/b.dat"));
  EXPECT_FALSE(exists(d + "/sub"));
  EXPECT_FALSE(exists(d + "/link"));
  EXPECT_TRUE(exists(d));
  EXPECT_EQ(TempDir::read(outside / "keep.txt"), "precious");
  // A directory that does not exist counts as already empty.
  EXPECT_EQ(u_remove_dir_contents((dir / "missing").c_str(), "*.*"), 0);
}

TEST(DirUtil, RemovalStopsAtAnEntryThatCannotBeDeleted) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
  TempDir dir;
  std::string d = dir / "locked";
  mkdir(d.c_str(), 0700);
  TempDir::write(d + "/f", "");
  // Deleting a file needs write permission on its directory, not on the file.
  chmod(d.c_str(), 0500);
  EXPECT_EQ(u_remove_dir_contents(d.c_str(), "*"), ERR_FILE_READ_ONLY);
  // Restored so that the temporary directory can be removed afterwards.
  chmod(d.c_str(), 0700);
}

}  // namespace

}  // namespace dir_util_test
