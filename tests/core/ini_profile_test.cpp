/*
 * Tests reading and writing INI settings through real files, each test working in its own
 * temporary directory. Reads go either through a small helper that substitutes a default for a
 * missing key, or through the lookup call that reports found, missing or truncated. Write tests
 * compare the whole file text afterwards, so an unwanted change to a comment, blank line or
 * neighbouring key fails too. Rejected input must leave the file exactly as it was.
 */
#include "core/system/ini_profile.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/special_files.h"
#include "support/temp_dir.h"

namespace ini_profile_test {

namespace {

std::string get(const std::string& path, const char* section, const char* key,
                const char* dflt = "<none>") {
  char out[64];
  ini_get_string(path.c_str(), section, key, dflt, out, sizeof out);
  return out;
}

TEST(IniProfile, ReadsValuesWithoutRegardToCaseBlanksOrQuotes) {
  TempDir dir;
  std::string f = dir / "a.ini";
  // Line endings are mixed on purpose: the carriage return after "yes" must not end up in the
  // value.
  TempDir::write(f,
                 "; comment = not a key\r\n"
                 "[Sherlock]\r\n"
                 "  UseVCam =  yes \r\n"
                 "VCamWidth=800\n"
                 "Quoted=\" two words \"\n"
                 "[ VisionPro ]\n"
                 "Hostname=\n"
                 "Port\n"
                 "UseVCam=other section\n"
                 "[sherlock]\n"
                 "Later=ignored, the first section of a name wins\n");
  // Quotes protect the blanks inside them, so " two words " keeps both. "Hostname=" is present but
  // empty, while "Port" without an equals sign counts as missing.
  struct Case {
    const char *section, *key, *want;
  } cases[] = {
      {"Sherlock", "UseVCam", "yes"},       {"SHERLOCK", "usevcam", "yes"},
      {"Sherlock", "VCamWidth", "800"},     {"Sherlock", "Quoted", " two words "},
      {"visionpro", "Hostname", ""},        {"VisionPro", "Port", "<none>"},
      {"VisionPro", "UseVCam", "other section"}, {"Sherlock", "Later", "<none>"},
      {"Missing", "UseVCam", "<none>"},     {"Sherlock", "comment", "<none>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(get(f, c.section, c.key), c.want) << c.section << "/" << c.key;
}

TEST(IniProfile, LookupTellsMissingFromTruncated) {
  TempDir dir;
  std::string f = dir / "a.ini";
  TempDir::write(f, "[S]\nk=0123456789\n");
  // Five bytes hold four characters and the terminator, hence "0123" from a ten-character value.
  char out[5];
  EXPECT_EQ(ini_lookup(f.c_str(), "S", "k", out, sizeof out), INI_TRUNCATED);
  EXPECT_STREQ(out, "0123");
  char big[32];
  EXPECT_EQ(ini_lookup(f.c_str(), "S", "k", big, sizeof big), INI_FOUND);
  EXPECT_EQ(ini_lookup(f.c_str(), "S", "x", big, sizeof big), INI_MISSING);
  // The buffer still held the ten digits of the previous lookup, so a missing key must clear it.
  EXPECT_STREQ(big, "");
  EXPECT_EQ(ini_lookup((dir / "none.ini").c_str(), "S", "k", big, sizeof big), INI_MISSING);
  EXPECT_EQ(get(dir / "none.ini", "S", "k", nullptr), "");
}

// What is not a regular file of at most kIniMaxFileBytes reads as missing, at once (a FIFO without a
// writer would block), and is never rewritten: a FIFO or a device stays what it is.
TEST(IniProfile, OnlyRegularFilesWithinTheLimitAreReadOrRewritten) {
  TempDir dir;
  std::string big = dir / "big.ini";
  // The key "early" sits well inside the limit, so a reader that merely stopped at the limit would
  // find it. The text around the filler is 12 + 8 = 20 bytes, the excess checked at the end.
  TempDir::write(big, "[S]\nearly=1\n" + std::string(kIniMaxFileBytes, '#') + "\nlate=2\n");
  ASSERT_TRUE(make_special(Special::kFifo, dir / "fifo.ini"));
  bool device = make_special(Special::kDevice, dir / "zero.ini");
  for (const std::string& f : {big, dir / "fifo.ini", dir / "zero.ini"}) {
    if (f == dir / "zero.ini" && !device) continue;  // this process may not make a device node
    SCOPED_TRACE(f);
    struct stat before, after;
    ASSERT_EQ(lstat(f.c_str(), &before), 0);
    EXPECT_EQ(get(f, "S", "early"), "<none>");
    EXPECT_FALSE(ini_write_string(f.c_str(), "S", "k", "v"));
    ASSERT_EQ(lstat(f.c_str(), &after), 0);
    // An equal inode shows that no new file was moved over the path; the mode also carries the
    // file type.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mode, after.st_mode);
  }
  EXPECT_EQ(TempDir::read(big).size(), kIniMaxFileBytes + 20);
}

TEST(IniProfile, WritingReplacesAddsAndDeletesKeepingOtherLines) {
  TempDir dir;
  std::string f = dir / "w.ini";
  ASSERT_TRUE(ini_write_string(f.c_str(), "Window", "Placement", "1 2 3"));
  EXPECT_EQ(TempDir::read(f), "[Window]\nPlacement=1 2 3\n");
  TempDir::write(f, "; keep me\n[A]\nx=1\n\n[B]\ny=2\n");
  ASSERT_TRUE(ini_write_string(f.c_str(), "a", "X", "10"));
  ASSERT_TRUE(ini_write_string(f.c_str(), "A", "z", "3"));
  ASSERT_TRUE(ini_write_string(f.c_str(), "B", "w", "4"));
  ASSERT_TRUE(ini_write_string(f.c_str(), "C", "v", "5"));
  // A replaced key takes the caller's spelling, X for x. New keys go before the blank line that
  // closes their section, and a new section is set off by a blank line.
  EXPECT_EQ(TempDir::read(f), "; keep me\n[A]\nX=10\nz=3\n\n[B]\ny=2\nw=4\n\n[C]\nv=5\n");
  ASSERT_TRUE(ini_write_string(f.c_str(), "A", "x", nullptr));
  ASSERT_TRUE(ini_write_string(f.c_str(), "B", nullptr, nullptr));
  // Deleting from an absent section succeeds without creating it.
  ASSERT_TRUE(ini_write_string(f.c_str(), "Nope", "x", nullptr));
  // Removing [B] takes its header and keys but keeps the blank lines on either side, which leaves
  // two in a row.
  EXPECT_EQ(TempDir::read(f), "; keep me\n[A]\nz=3\n\n\n[C]\nv=5\n");
}

TEST(IniProfile, WritingRefusesTextThatWouldChangeTheFileStructure) {
  TempDir dir;
  std::string f = dir / "w.ini";
  TempDir::write(f, "[S]\nk=v\n");
  // Written as is, this value would start a new section on its second line.
  EXPECT_FALSE(ini_write_string(f.c_str(), "S", "k", "v\n[Evil]\nx=1"));
  EXPECT_FALSE(ini_write_string(f.c_str(), "S", "a=b", "v"));
  EXPECT_FALSE(ini_write_string(f.c_str(), "S", "[T]", "v"));
  EXPECT_FALSE(ini_write_string(f.c_str(), "S]x", "k", "v"));
  EXPECT_FALSE(ini_write_string(f.c_str(), "S", "", "v"));
  EXPECT_FALSE(ini_write_string((dir / "no/such/dir.ini").c_str(), "S", "k", "v"));
  EXPECT_EQ(TempDir::read(f), "[S]\nk=v\n");
}

TEST(IniProfile, ReplacementKeepsTheFileModeAndLeavesNoTemporary) {
  TempDir dir;
  std::string f = dir / "m.ini";
  TempDir::write(f, "[S]\n");
  chmod(f.c_str(), 0640);
  ASSERT_TRUE(ini_write_string(f.c_str(), "S", "k", "v"));
  struct stat st;
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(get(f, "S", "k"), "v");
  int entries = 0;
  DIR* d = opendir(dir.path().c_str());
  while (dirent* e = readdir(d))
    entries += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
  closedir(d);
  // The one entry is m.ini itself.
  EXPECT_EQ(entries, 1);  // no temporary file left beside it
}

}  // namespace

}  // namespace ini_profile_test
