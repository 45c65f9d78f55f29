#include "core/fs/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/errors.h"
#include "support/temp_dir.h"

namespace {

class Replacing : public testing::Test {
 protected:
  static unsigned mode_of(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : ~0u;
  }
  static int put(ReplacingFile& out, const char* text) {
    return std::fputs(text, out.file()) >= 0 ? 0 : -1;
  }
  TempDir dir;
};

TEST_F(Replacing, CommitReplacesAndKeepsThePermissions) {
  std::string target = dir / "map.dat";
  TempDir::write(target, "old");
  chmod(target.c_str(), 0640);
  ReplacingFile out;
  ASSERT_EQ(out.open(target.c_str()), 0);
  put(out, "new contents");
  EXPECT_EQ(TempDir::read(target), "old");  // nothing changes before the commit
  EXPECT_EQ(dir.entries().size(), 2u);
  EXPECT_EQ(out.commit(), 0);
  EXPECT_EQ(out.error(), 0);
  EXPECT_EQ(TempDir::read(target), "new contents");
  EXPECT_EQ(mode_of(target), 0640u);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"map.dat"});

  // A new file gets what fopen would give it; set_mode overrides, and sync changes nothing seen.
  std::string fresh = dir / "fresh.dat";
  ASSERT_EQ(out.open(fresh.c_str()), 0);
  EXPECT_EQ(mode_of(out.temp_path()), ReplacingFile::new_file_mode());
  put(out, "x");
  EXPECT_TRUE(out.set_mode(0604));
  EXPECT_EQ(out.commit(true), 0);
  EXPECT_EQ(TempDir::read(fresh), "x");
  EXPECT_EQ(mode_of(fresh), 0604u);
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(ReplacingFile::new_file_mode(), 0666u & ~unsigned(mask));
}

TEST_F(Replacing, WithoutCommitTheOldFileStays) {
  std::string target = dir / "keep.txt";
  TempDir::write(target, "keep me");
  {
    ReplacingFile out;
    ASSERT_EQ(out.open(target.c_str()), 0);
    put(out, "lost");
  }
  EXPECT_EQ(TempDir::read(target), "keep me");
  ReplacingFile out;
  ASSERT_EQ(out.open(target.c_str()), 0);
  put(out, "lost too");
  out.abandon();
  EXPECT_EQ(out.file(), nullptr);
  EXPECT_EQ(out.commit(), ERR_CANT_WRITE_FILE);  // nothing open
  EXPECT_EQ(TempDir::read(target), "keep me");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.txt"});
}

TEST_F(Replacing, LinksAreWrittenThroughAndWidePathsAccepted) {
  std::string real = dir / "real.txt", link = dir / "link.txt";
  TempDir::write(real, "old");
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  ReplacingFile out;
  ASSERT_EQ(out.open(link.c_str()), 0);
  put(out, "through the link");
  ASSERT_EQ(out.commit(), 0);
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(TempDir::read(real), "through the link");

  std::u16string units(1, char16_t(0xFEFF));
  units.append(dir.path().begin(), dir.path().end());
  units += u"/wide\u00E9.txt";
  ASSERT_EQ(out.open(reinterpret_cast<const char*>(units.c_str())), 0);
  put(out, "wide");
  ASSERT_EQ(out.commit(), 0);
  EXPECT_EQ(TempDir::read(dir / "wide\xC3\xA9.txt"), "wide");
}

TEST_F(Replacing, PlacesThatCannotTakeTheFileAreRefused) {
  ASSERT_EQ(mkdir((dir / "adir").c_str(), 0755), 0);
  struct {
    const char* what;
    std::string path;
    int error;
  } cases[] = {
      {"a directory", dir / "adir", EISDIR},
      {"a missing directory", dir / "no/such/file", ENOENT},
      {"an empty path", "", ENOENT},
      {"a path too long", dir / std::string(kNativePathMax, 'x'), ENAMETOOLONG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReplacingFile out;
    EXPECT_EQ(out.open(c.path.c_str()), ERR_CANT_CREATE_FILE);
    EXPECT_EQ(out.file(), nullptr);
    EXPECT_EQ(out.error(), c.error);
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"adir"});
}

}  // namespace
