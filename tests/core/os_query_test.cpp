/*
 * Checks the system queries against answers taken from the system itself or from files made in a
 * temporary directory. Buffer sizes are part of the contract here: several cases pass one too
 * small and pin down whether the answer is cut short or refused. The cases also touch state of the
 * whole process, namely an environment variable and the current directory, so within a test the
 * set-up must precede the query.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fs/volume_path.h"
#include "core/system/registry_value.h"
#include "core/system/system_names.h"
#include "support/temp_dir.h"

namespace os_query_test {

namespace {

TEST(SystemNames, ModulePathAndNamesComeFromTheSystem) {
  std::string exe = u_module_path();
  EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "test_core_system");
  // The zeroed array and the size one less keep the name terminated even where gethostname cuts
  // it.
  char host[256] = {0};
  gethostname(host, sizeof host - 1);
  // Cuts at the first dot, so "node.lan" becomes "node"; without a dot, strcspn gives the length
  // and the terminator is rewritten.
  host[std::strcspn(host, ".")] = 0;
  char name[kSystemNameBytes];
  ASSERT_EQ(u_get_computer_name(name, sizeof name), 0);
  EXPECT_STREQ(name, host);
  // Room for three characters and the terminator: the name is cut, yet the answer is still 0.
  char three[4];
  EXPECT_EQ(u_get_computer_name(three, sizeof three), 0);
  EXPECT_EQ(std::string(three), std::string(host).substr(0, 3));
  char user[kSystemNameBytes];
  ASSERT_NE(u_get_user_name(user), nullptr);
  EXPECT_STREQ(u_get_user_name(nullptr), user);
  EXPECT_GT(std::strlen(user), 0u);
}

TEST(RegistryValue, ReadsTheUsersRegistryFile) {
  TempDir dir;
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  mkdir((dir / "tessaray").c_str(), 0700);
  TempDir::write(dir / "tessaray/registry.ini",
                 "[HKEY_CURRENT_USER\\Software\\Quor\\Tessaray]\nWorkingDirectory=/data\n");
  char buf[261];
  EXPECT_EQ(u_read_registry(REG_HKEY_CURRENT_USER, "Software\\Quor\\Tessaray", "WorkingDirectory",
                            buf, sizeof buf),
            0);
  EXPECT_STREQ(buf, "/data");
  // One part of the key differs, so no section of the file matches and the answer is 1.
  EXPECT_EQ(u_read_registry(REG_HKEY_CURRENT_USER, "Software\\Quor Corporation\\Tessaray",
                            "WorkingDirectory", buf, sizeof buf),
            1);
  // Filled beforehand, so that the empty text below proves the call wrote to it.
  char text[64] = "x";
  EXPECT_EQ(u_file_internal_name(u_module_path(), text), 1);
  EXPECT_STREQ(text, "");
}

TEST(VolumePath, RootsDrivesAndVolumes) {
  struct Case {
    const char* path;
    int want;
    const char* root;
  } cases[] = {{"/usr/lib", 1, "/"}, {" \t/x", 1, "/"}, {"\\share\\x", 1, "/"},
               {"rel/x", 0, ""},     {"", 0, ""},      {"C:", 0, ""}};
  for (const Case& c : cases) {
    // The old content must be replaced by an empty text even when the answer is 0.
    char root[8] = "junk";
    EXPECT_EQ(u_path_root(c.path, root, sizeof root), c.want) << c.path;
    EXPECT_STREQ(root, c.root) << c.path;
  }
  char tiny[1];
  EXPECT_EQ(u_path_root("/x", tiny, sizeof tiny), 0);
  char drives[8];
  EXPECT_EQ(u_logical_drives(sizeof drives, drives), 2);
  // The literal gives three bytes: the slash, its terminator and the zero ending the list. The
  // count of 2 leaves out that last zero, which is why a size of 2 is refused below.
  EXPECT_EQ(std::memcmp(drives, "/\0", 3), 0);
  EXPECT_EQ(u_logical_drives(2, drives), 0);
  EXPECT_EQ(u_check_volume("/tmp"), 0);
  EXPECT_EQ(u_check_volume("relative"), 2);
}

TEST(VolumePath, RelativeFormsAgainstTheCurrentDirectory) {
  TempDir dir;
  char saved[PATH_MAX];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  mkdir((dir / "sub").c_str(), 0700);
  ASSERT_EQ(chdir((dir / "sub").c_str()), 0);
  char cwd[PATH_MAX];
  // Read back instead of taken from dir, since getcwd gives the path with symbolic links resolved.
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  std::string here = cwd, parent = here.substr(0, here.rfind('/'));
  struct Case {
    std::string path;
    int want;
    std::string text;
  } cases[] = {
      {"plain.txt", 1, "plain.txt"},
      {here + "/a.txt", 1, "a.txt"},
      {here + "/deeper/b.txt", 1, "deeper/b.txt"},
      {parent + "/c.txt", 1, "../c.txt"},
      {"/c.txt", 1, "/c.txt"},  // the relative form would be longer
      {"rel/dir/", 0, ""},
      {"other/d.txt", 1, "other/d.txt"},
  };
  for (const Case& c : cases) {
    char text[PATH_MAX];
    EXPECT_EQ(u_relative_path(c.path.c_str(), text, sizeof text), c.want) << c.path;
    EXPECT_EQ(text, c.text) << c.path;
  }
  ASSERT_EQ(chdir(saved), 0);
}

TEST(VolumePath, CreateDirectoryTellsExistingEntries) {
  TempDir dir;
  EXPECT_EQ(u_create_directory((dir / "new").c_str()), 0);
  EXPECT_EQ(u_create_directory((dir / "new").c_str()), 17);
  TempDir::write(dir / "file", "x");
  EXPECT_EQ(u_create_directory((dir / "file").c_str()), 17);
  // A missing parent is not created.
  EXPECT_EQ(u_create_directory((dir / "no/such").c_str()), -1);
  EXPECT_EQ(u_create_directory(""), -1);
}

}  // namespace

}  // namespace os_query_test
