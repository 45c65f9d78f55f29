/*
 * Checks which directories and files the program picks for its settings, and what it reports when
 * it cannot get them. The fixture gives a test an empty current directory, no environment
 * variables from outside and a forgotten set of directories. A test then builds a small tree,
 * points variables at parts of it and compares the answers. Directories are kept from the first
 * question on, so a test that changes the tree or the variables must call the reset before it asks
 * again. Tests that expect messages hold a CapturePrintf while they call.
 */
#include "core/fs/config_dirs.h"
#include "core/fs/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <cstdlib>
#include <string>

#include "core/errors.h"
#include "core/fs/dir_util.h"
#include "core/system/system_names.h"
#include "support/capture_printf.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

namespace config_dirs_test {

namespace {

constexpr const char* kVars[] = {"TB_INSTALL_DIR", "TB_CONFIG_DIR", "TB_RAMPS_DIR",
                                 "TB_SYSCHAR_DIR"};

// Runs each test in a fresh temporary directory as current directory, with the four variables
// unset and the kept directories forgotten.
class ConfigDirs : public testing::Test {
 protected:
  // The old directory is saved before the change, as TearDown needs it. The reset is needed
  // because an earlier test in the same process may have left its directories kept.
  void SetUp() override {
    ASSERT_NE(getcwd(saved_cwd_, sizeof saved_cwd_), nullptr);
    for (const char* v : kVars) unsetenv(v);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    tb_reset_config_dirs();
  }
  // Leaves the temporary directory while it still exists: gtest destroys the fixture, and dir_
  // with it, only after TearDown.
  void TearDown() override {
    (void)!chdir(saved_cwd_);
    for (const char* v : kVars) unsetenv(v);
    tb_reset_config_dirs();
  }
  // A failed creation is recorded but does not stop the test, so later checks may fail as a
  // consequence.
  std::string make(const std::string& rel) {
    std::string p = dir_ / rel;
    EXPECT_EQ(u_make_dir_path(p.c_str()), 0) << p;
    return p;
  }
  // Turns a null answer into readable text; building a std::string from a null pointer is
  // undefined.
  static std::string str(const char* s) { return s ? s : "(null)"; }
  TempDir dir_;
  char saved_cwd_[PATH_MAX];
};

TEST_F(ConfigDirs, DirectoriesFromTheEnvironmentOrBelowTheInstallation) {
  std::string inst = make("inst");
  setenv("TB_INSTALL_DIR", inst.c_str(), 1);
  // A missing bin or cfg falls back to the installation directory itself, whereas a missing ramps
  // or syschar is created below it.
  EXPECT_EQ(str(tb_get_install_dir()), inst);
  EXPECT_EQ(str(tb_get_bin_dir()), inst);     // no bin directory
  EXPECT_EQ(str(tb_get_config_dir()), inst);  // no cfg directory
  EXPECT_EQ(str(tb_get_ramps_dir()), inst + "/ramps");
  EXPECT_TRUE(u_dir_status((inst + "/ramps").c_str()));  // created on first use
  EXPECT_EQ(str(tb_get_syschar_dir()), inst + "/syschar");
  EXPECT_TRUE(u_dir_status((inst + "/syschar").c_str()));

  make("inst/bin");
  make("inst/cfg");
  EXPECT_EQ(str(tb_get_config_dir()), inst);  // kept from the first call
  tb_reset_config_dirs();
  EXPECT_EQ(str(tb_get_bin_dir()), inst + "/bin");
  EXPECT_EQ(str(tb_get_config_dir()), inst + "/cfg");

  tb_reset_config_dirs();
  // TB_INSTALL_DIR is still set and inst/cfg exists, so these answers also show that the specific
  // variables win. Neither level of r/deep exists yet, so the creation has to make the parent too.
  std::string cfg = make("elsewhere"), ramps = dir_ / "r/deep";
  setenv("TB_CONFIG_DIR", cfg.c_str(), 1);
  setenv("TB_RAMPS_DIR", ramps.c_str(), 1);
  setenv("TB_SYSCHAR_DIR", "/no/such/place/syschar", 1);
  EXPECT_EQ(str(tb_get_config_dir()), cfg);
  EXPECT_EQ(str(tb_get_ramps_dir()), ramps);
  EXPECT_TRUE(u_dir_status(ramps.c_str()));
  EXPECT_EQ(str(tb_get_syschar_dir()), "/no/such/place/syschar");  // a failed creation is ignored
}

TEST_F(ConfigDirs, InstallationFromTheExecutablesPlace) {
  CapturePrintf log;
  std::string exe = u_module_path();
  std::string dir = exe.substr(0, exe.rfind('/'));
  // Two cuts: /a/build/bin/tests gives /a/build/bin, then /a/build, the directory above the
  // executable's own.
  dir = dir.substr(0, dir.rfind('/'));
  EXPECT_EQ(str(tb_get_install_dir()), dir);
  EXPECT_EQ(log.text(), "Install directory: " + dir + "\n");
}

TEST_F(ConfigDirs, ConfigurationFilesAreLookedForHereFirst) {
  std::string cfg = make("cfg");
  setenv("TB_CONFIG_DIR", cfg.c_str(), 1);
  TempDir::write(cfg + "/only_cfg.txt", "");
  TempDir::write(cfg + "/both.txt", "");
  TempDir::write(dir_ / "both.txt", "");
  const char* path = nullptr;
  // both.txt lies in both places, so the answer proves the order. A miss further down must also
  // clear the path left by the find before it.
  EXPECT_EQ(tb_find_config_file("both.txt", &path), 0);
  EXPECT_EQ(str(path), "./both.txt");
  EXPECT_EQ(tb_find_config_file("only_cfg.txt", &path), 0);
  EXPECT_EQ(str(path), cfg + "/only_cfg.txt");
  EXPECT_EQ(tb_find_config_file("missing.txt", &path), ERR_CANT_READ_FILE);
  EXPECT_EQ(path, nullptr);
  std::string abs = cfg + "/only_cfg.txt";
  EXPECT_EQ(tb_find_config_file(abs.c_str(), &path), 0);
  EXPECT_EQ(tb_find_config_file("./only_cfg.txt", &path), ERR_CANT_READ_FILE);  // tried as it is
  EXPECT_EQ(tb_find_config_file("cfg", &path), ERR_CANT_READ_FILE);  // a directory is no file
  EXPECT_EQ(tb_find_config_file("", &path), ERR_INVALID_PARAM);
}

TEST_F(ConfigDirs, InitialisationFileFoundOrCreated) {
  std::string cfg = make("cfg");
  setenv("TB_CONFIG_DIR", cfg.c_str(), 1);
  int found = -1;
  char path[kIniPathBytes] = "junk";
  // Without the create flag a missing file is no error: the call succeeds, found is 0 and the old
  // path is emptied.
  EXPECT_EQ(tb_get_tessaray_ini_file_path(&found, 0, path), 0);
  EXPECT_EQ(found, 0);
  EXPECT_STREQ(path, "");
  TempDir::write(cfg + "/Tessaray.ini", "[Window]\n");
  EXPECT_EQ(tb_get_tessaray_ini_file_path(&found, 1, path), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(std::string(path), cfg + "/Tessaray.ini");
  unlink((cfg + "/Tessaray.ini").c_str());
  // The new file goes to the current directory although TB_CONFIG_DIR is set, and found stays 0
  // because the file was made, not found.
  EXPECT_EQ(tb_get_tessaray_ini_file_path(&found, 1, path), 0);
  EXPECT_EQ(found, 0);
  EXPECT_STREQ(path, "./Tessaray.ini");
  EXPECT_EQ(TempDir::read(dir_ / "Tessaray.ini"), "");
}

// The found path is copied whole up to 259 characters (with its zero, the 260-byte buffer); a
// longer one is refused rather than cut.
TEST_F(ConfigDirs, InitialisationFilePathLengthEdge) {
  struct Case {
    size_t length;
    bool taken;
  };
  for (Case c : {Case{258, true}, Case{259, true}, Case{260, false}}) {
    SCOPED_TRACE(c.length);
    // Without this the directory of the case before would still be kept and the new TB_CONFIG_DIR
    // ignored.
    tb_reset_config_dirs();
    // cfg + "/Tessaray.ini" is c.length characters long.
    std::string cfg = dir_.path() + "/";
    const size_t tail = std::string("/Tessaray.ini").size();
    // Pads with names of 100 characters, well below the usual limit for one name, and ends on a
    // name of 1 to 101, so never on a slash. With a start of 20 characters and a length of 259,
    // 226 are left: 101, 101 and a last name of 24. A temporary path that is already too long
    // fails the assertion below.
    while (cfg.size() + tail < c.length) {
      size_t left = c.length - tail - cfg.size();
      cfg += left > 101 ? std::string(100, 'd') + "/" : std::string(left, 'e');
    }
    ASSERT_EQ(cfg.size() + tail, c.length);
    std::error_code ec;
    std::filesystem::create_directories(cfg, ec);
    ASSERT_FALSE(ec);
    TempDir::write(cfg + "/Tessaray.ini", "");
    setenv("TB_CONFIG_DIR", cfg.c_str(), 1);
    CapturePrintf log;
    int found = -1;
    char path[kIniPathBytes] = "junk";
    EXPECT_EQ(tb_get_tessaray_ini_file_path(&found, 0, path), c.taken ? 0 : ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(found, c.taken ? 1 : 0);
    EXPECT_EQ(std::string(path), c.taken ? cfg + "/Tessaray.ini" : std::string());
  }
}

TEST_F(ConfigDirs, InitialisationFileThatCannotBeCreated) {
  // The link's target lies in a directory that does not exist, so creating through it fails even
  // for a user who may write everywhere.
  ASSERT_EQ(symlink("/no/such/target", (dir_ / "Tessaray.ini").c_str()), 0);
  CapturePrintf log;
  int found = -1;
  char path[kIniPathBytes];
  EXPECT_EQ(tb_get_tessaray_ini_file_path(&found, 1, path), ERR_CANT_CREATE_FILE);
  EXPECT_EQ(found, 0);
  EXPECT_STREQ(path, "");
  EXPECT_NE(log.text().find("tb_get_tessaray_ini_file_path: Cannot create file ./Tessaray.ini\n"),
            std::string::npos);
}

// A "Tessaray.ini" that is no regular file, here or in the configuration directory, is refused
// with its reason, and no empty one is made beside it.
TEST_F(ConfigDirs, InitialisationFileThatIsNoRegularFileIsRefused) {
  std::string cfg = make("cfg");
  setenv("TB_CONFIG_DIR", cfg.c_str(), 1);
  struct {
    Special kind;
    std::string dir;
    const char* why;
  } cases[] = {
      {Special::kFifo, ".", "a FIFO, not a regular file"},
      {Special::kFifo, cfg, "a FIFO, not a regular file"},
      {Special::kDevice, cfg, "a device, not a regular file"},
      {Special::kDirectory, ".", "a directory, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string ini = c.dir + "/Tessaray.ini";
    if (!make_special(c.kind, ini)) continue;  // this process may not make a device node
    CapturePrintf log;
    int found = -1;
    char path[kIniPathBytes] = "junk";
    EXPECT_EQ(tb_get_tessaray_ini_file_path(&found, 1, path), ERR_CANT_READ_FILE);
    EXPECT_EQ(found, 0);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(log.text(), "tb_get_tessaray_ini_file_path: " + ini + " refused: " + c.why + "\n");
    struct stat st;
    // For the cases in "." the entry seen is the special file itself; for those in cfg there must
    // be none. lstat looks at the entry without opening it or following a link.
    EXPECT_EQ(lstat("Tessaray.ini", &st) == 0, c.dir == ".");  // nothing made here
    // Cases share paths, so the entry has to go before the next one; remove also takes an empty
    // directory.
    ASSERT_EQ(remove(ini.c_str()), 0);
  }
}

// One value of an INI file, by the INI file reader's rules: names compared exactly, the first
// entry with the key in that section (a section may stand twice), commented-out key lines
// included; the value trimmed.
TEST_F(ConfigDirs, ReadsOneTrimmedValue) {
  TempDir::write(dir_ / "t.ini",
                 "[Analysis]\nMultiThread=  5 \t\nEmpty=\n#Hidden=7\n; Old = 8\n[Other]\nKey=x\n"
                 "[Analysis]\nLater=9\nMultiThread=6\n");
  const std::string f = dir_ / "t.ini";
  // MultiThread stands twice and the first, 5, wins over 6. Later is found although it is in the
  // second [Analysis]. An entry with nothing after the equals sign counts as missing.
  const struct {
    const char* section;
    const char* key;
    const char* value;  // nullptr: missing
  } rows[] = {
      {"Analysis", "MultiThread", "5"},  {"analysis", "multithread", nullptr}, {"Analysis", "Empty", nullptr},
      {"Analysis", "Hidden", "7"},       {"Analysis", "#Hidden", nullptr},     {"Analysis", "Old", "8"},
      {"Analysis", "Later", "9"},        {"Other", "MultiThread", nullptr},    {"Other", "Key", "x"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.section) + "/" + r.key);
    // Left unset on purpose of the check: a miss must itself write the empty string.
    char out[256];
    CapturePrintf log;
    EXPECT_EQ(u_read_ini_value(f.c_str(), r.section, r.key, 0, out, sizeof out), r.value != nullptr);
    EXPECT_STREQ(out, r.value ? r.value : "");
    EXPECT_EQ(log.text(), r.value ? "" : "Error reading value from INI file: fileName=" + f + ", sectionName=" +
                                             r.section + ", keyName=" + r.key + "\n");
  }
  // The reader's own answer is the untrimmed value; a quiet miss says nothing.
  EXPECT_EQ(ini_get_value("Old", "Analysis", f.c_str()), "8");
  EXPECT_EQ(ini_get_value("MultiThread", "Analysis", (dir_ / "none.ini").c_str()), "");
  CapturePrintf log;
  char out[256];
  EXPECT_FALSE(u_read_ini_value(f.c_str(), "Analysis", "Empty", 1, out, sizeof out));
  EXPECT_EQ(log.text(), "");
}

TEST_F(ConfigDirs, HostSuffixedNamesAndCurrentDirectory) {
  char host[kSystemNameBytes];
  u_get_computer_name(host, sizeof host);
  EXPECT_EQ(std::string(tb_get_host_suffix_name(1)), std::string(host) + ".1");
  EXPECT_EQ(std::string(tb_get_host_suffix_name(2)), std::string(host) + ".2");
  char real[PATH_MAX];
  // getcwd gives a path with its links resolved, so the expected path must be resolved as well.
  ASSERT_NE(realpath(dir_.path().c_str(), real), nullptr);
  EXPECT_STREQ(u_getcwd(), real);
}

}  // namespace

}  // namespace config_dirs_test
