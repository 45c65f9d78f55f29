/*
 * Checks where the registry file is placed and how string values are read from it. The fixture
 * points XDG_CONFIG_HOME at a temporary directory before each test and puts the variable back
 * afterwards. The tests write registry.ini by hand and look values up through reg_read_string.
 */
#include "core/system/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace registry_test {

namespace {

class Registry : public testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    had_ = old != nullptr;
    // Copied, because the setenv below may invalidate the pointer getenv gave.
    if (had_) saved_ = old;
    setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    mkdir((dir_ / "tessaray").c_str(), 0700);
  }
  void TearDown() override {
    // Unset and empty are different states, so a variable that was absent is removed again.
    if (had_)
      setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  TempDir dir_;
  bool had_ = false;
  std::string saved_;
};

TEST_F(Registry, FileLivesUnderTheUsersConfigurationDirectory) {
  char path[512];
  ASSERT_TRUE(reg_file_path(path, sizeof path));
  EXPECT_EQ(std::string(path), dir_ / "tessaray/registry.ini");
  char tiny[8];
  // A path that does not fit is refused, and the buffer is left empty rather than cut short.
  EXPECT_FALSE(reg_file_path(tiny, sizeof tiny));
  EXPECT_STREQ(tiny, "");
}

TEST_F(Registry, ReadsStringValuesOfAKeyAndRefusesWhatDoesNotFit) {
  TempDir::write(dir_ / "tessaray/registry.ini",
                 "[HKEY_CURRENT_USER\\Software\\Quor Corporation\\Tessaray]\n"
                 "WorkingDirectory=/home/op/work\n"
                 "[HKEY_LOCAL_MACHINE\\Software\\Quor\\Tessaray]\n"
                 "WorkingDirectory=/srv/work\n");
  char out[64];
  // Key and value name are lower case here and capitalised in the file: matching ignores case.
  EXPECT_TRUE(reg_read_string(REG_HKEY_CURRENT_USER, "software\\quor corporation\\tessaray",
                              "workingdirectory", out, sizeof out));
  EXPECT_STREQ(out, "/home/op/work");
  EXPECT_TRUE(reg_read_string(REG_HKEY_LOCAL_MACHINE, "Software\\Quor\\Tessaray",
                              "WorkingDirectory", out, sizeof out));
  EXPECT_STREQ(out, "/srv/work");
  // This key stands only under the other root, and a lookup must not cross over.
  EXPECT_FALSE(reg_read_string(REG_HKEY_CURRENT_USER, "Software\\Quor\\Tessaray",
                               "WorkingDirectory", out, sizeof out));
  char small[8];
  // The value has 13 characters and needs 14 bytes with its terminator; 8 are offered.
  EXPECT_FALSE(reg_read_string(REG_HKEY_CURRENT_USER, "Software\\Quor Corporation\\Tessaray",
                               "WorkingDirectory", small, sizeof small));
  EXPECT_STREQ(small, "");
  EXPECT_FALSE(reg_read_string(reg_root(9), "x", "y", out, sizeof out));
}

}  // namespace

}  // namespace registry_test
