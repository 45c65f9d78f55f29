/*
 * Pins down how paths are split into directory and base name, in narrow and wide text. Tables of
 * paths go through getdirname, getbasename and their wide forms, while the helpers supply the
 * current directory expected for a path without a separator. Wide text may begin with a marker,
 * U+FFFE or U+FEFF, and the two wide functions treat it differently: the directory keeps what its
 * path had, the base name gets one if it has none.
 */
#include "core/fs/path_util.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/text/wide_mark.h"
#include "support/capture_printf.h"

namespace path_util_test {

namespace {

std::string cwd() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? buf : "";
}

// Turns each byte into one unit without decoding, which equals the real text for ASCII paths.
std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

TEST(PathSplit, DirectoryPart) {
  struct {
    const char* path;
    std::string dir;
  } cases[] = {
      {"C:\\name.dat", "C:"},  // a drive's backslash is an ordinary separator
      {"dir/sub/file.dat", "dir/sub"},
      {"a\\b/c", "a\\b"},      // the last slash wins over backslashes
      {"a/b\\c", "a"},
      {"\\\\host\\share\\f", "\\\\host\\share"},
      {"/file", ""},
      {"dir/", "dir"},
      {"plain.dat", cwd()},  // no separator: the current directory
  };
  for (const auto& c : cases) EXPECT_EQ(getdirname(c.path), c.dir) << c.path;
  EXPECT_STREQ(getdirname(nullptr), "");
  // The longest directory returned has 260 characters; one of 261 gives an empty text, not a
  // shortened path.
  std::string long_dir(261, 'd');
  EXPECT_STREQ(getdirname((long_dir + "/f").c_str()), "");
  EXPECT_EQ(getdirname((long_dir.substr(1) + "/f").c_str()), long_dir.substr(1));
}

// A current directory that is gone cannot be read: both forms say so through the diagnostic hook
// and answer an empty text rather than a stale or partial path. In a child process, so that this
// process keeps its own directory.
TEST(PathSplitDeathTest, CurrentDirectoryThatCannotBeRead) {
  // This style runs the test program anew for the child instead of only forking it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto orphaned = [] {
    char dir[] = "/tmp/ts_getdirname_XXXXXX";
    // Linux lets a process stay in a directory that has been removed, and getcwd then fails. Exit
    // code 2 tells a failed set-up from a wrong answer, which is 1.
    if (!mkdtemp(dir) || chdir(dir) != 0 || rmdir(dir) != 0) std::_Exit(2);
    // Both calls are made before the results are joined: inside one && a failure of the first
    // would skip the second and its message.
    const bool narrow_empty = *getdirname("name") == 0;
    const bool wide_empty = *getdirnameW(u"name") == 0;
    std::_Exit(narrow_empty && wide_empty ? 0 : 1);
  };
  EXPECT_EXIT(orphaned(), testing::ExitedWithCode(0),
              "getdirname: getcwd failed\n(.|\n)*getdirnameW: _wgetcwd failed\n");
}

TEST(PathSplit, DirectoryResultIsPerThread) {
  const char* mine = getdirname("one/two");
  // Joined before the comparison, so the other thread has surely written its result; a buffer
  // shared by both would now hold "three/four".
  std::thread([] { getdirname("three/four/five"); }).join();
  EXPECT_STREQ(mine, "one");
}

TEST(PathSplit, WideDirectoryKeepsTheMarkerOfItsPath) {
  EXPECT_EQ(std::u16string(getdirnameW(u"\uFFFEC:\\d\\n.dat")), u"\uFFFEC:\\d");
  EXPECT_EQ(std::u16string(getdirnameW(u"\uFEFFa/b")), u"\uFEFFa");
  EXPECT_EQ(std::u16string(getdirnameW(u"a/b")), u"a");
  // Even when the directory comes from the system and not from the path, the path's marker is put
  // in front.
  EXPECT_EQ(std::u16string(getdirnameW(u"\uFFFEname")), u"\uFFFE" + widen(cwd()));
  EXPECT_EQ(std::u16string(getdirnameW(u"name")), widen(cwd()));
  EXPECT_EQ(std::u16string(getdirnameW(nullptr)), u"");
}

TEST(PathSplit, BaseName) {
  struct {
    const char* path;
    const char* suffix;
    const char* name;
  } cases[] = {
      {"dir/part.dat", ".dat", "part"},
      {"C:\\dir\\part.dat", ".dat", "part"},
      {"dir/part.dat", "longer-than-name.dat", "part.dat"},
      {"dir/part.DAT", ".dat", "part.DAT"},  // case-sensitive
      {"dir/.dat", ".dat", ""},
      {"part.dat", nullptr, "part.dat"},
      {"dir/", nullptr, ""},
  };
  // A suffix is removed only on an exact match at the end, and one longer than the name leaves it
  // whole. A name equal to its suffix becomes empty.
  for (const auto& c : cases) {
    char* name = getbasename(c.path, c.suffix);
    ASSERT_NE(name, nullptr) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
  }
  EXPECT_EQ(getbasename(nullptr, ".dat"), nullptr);
}

TEST(PathSplit, WideBaseNameIsAlwaysMarked) {
  struct {
    const char16_t* path;
    const char16_t* suffix;
    std::u16string name;
  } cases[] = {
      {u"d\\part.dat", u".dat", u"\uFFFEpart"},
      {u"\uFFFEd/part.dat", u"\uFFFE.dat", u"\uFFFEpart"},  // marked suffix compared unmarked
      {u"\uFEFFpart.dat", u".dat", u"\uFEFFpart"},          // a name already marked stays as is
      {u"\uFFFE.dat", u".dat", u"\uFFFE"},
      {u"part.dat", nullptr, u"\uFFFEpart.dat"},
  };
  for (const auto& c : cases) {
    char16_t* name = getbasenameW(c.path, c.suffix);
    // Must stop the test here, as building a std::u16string from null is undefined.
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), c.name);
    EXPECT_TRUE(u_text_is_wide(name));
  }
}

TEST(PathSplit, NarrowBufferCarryingWideText) {
  std::u16string path = u"\uFFFEdir/x";
  EXPECT_TRUE(u_text_is_wide(path.c_str()));
  // A little-endian machine stores U+FFFE as the bytes FE FF, so FE followed by the terminator is
  // only half a marker.
  EXPECT_FALSE(u_text_is_wide("\xfe"));
  EXPECT_FALSE(u_text_is_wide(""));
  EXPECT_FALSE(u_text_is_wide("dir/x"));
}

}  // namespace

}  // namespace path_util_test
