/*
 * Checks how command-line words become stored options, how a raw command line is cut into words,
 * and how the working directory is chosen. The option tests go through one helper that clears the
 * stored options before parsing, then compare the return code, the stored list and the printed
 * text. The directory tests share a fixture that points the configuration and data directories
 * into a temporary tree and afterwards restores the environment and the current directory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "model/startup/program_entry.h"
#include "model/startup/startup_options.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace startup_options_test {

namespace {

// Clears the earlier result first, since tsGetOpts refuses a second call without a reset. Word 0
// is the program's own path, so the options start at word 1.
int parse(std::vector<const char*> words) {
  resetStartupOptions();
  words.insert(words.begin(), "/bin/tessaray");
  return tsGetOpts(int32_t(words.size()), words.data());
}

TEST(StartupOptions, TableHasTheThirtyTwoOptions) {
  EXPECT_EQ(optionTable.count, 32);
  EXPECT_STREQ(optionTable.rows[0].name, "-help");
  EXPECT_STREQ(optionTable.rows[31].name, "-oldSlicePrintFormat");
}

TEST(StartupOptions, StoresTheTableSpellingWithItsValue) {
  CapturePrintf log;
  EXPECT_EQ(parse({"+APP", "flat.app,run.dat", "-ignore", "+z", "0x11"}), 0);
  ASSERT_EQ(startupOptionList->count, 3);
  // Five words make three entries: +APP and +z each take the next word as their value, and -ignore
  // takes none.
  EXPECT_STREQ(startupOptionList->entries[0].name, "+app");
  EXPECT_STREQ(startupOptionList->entries[0].value, "flat.app,run.dat");
  EXPECT_STREQ(startupOptionList->entries[1].name, "-ignore");
  EXPECT_EQ(startupOptionList->entries[1].value, nullptr);
  EXPECT_EQ(parseOptionNumber(startupOptionList->entries[2].value), 0x11u);
  EXPECT_EQ(log.text(), "");
}

TEST(StartupOptions, BadWordsAreAllReportedAndParsingGoesOn) {
  CapturePrintf log;
  EXPECT_EQ(parse({"-bogus", "-z", "+app"}), 2);
  EXPECT_EQ(log.text(), "Unrecognized command line option -bogus\n+app needs a file name\n");
  // The valid -z between the two bad words is kept even though the call returns 2.
  ASSERT_EQ(startupOptionList->count, 1);
  EXPECT_STREQ(startupOptionList->entries[0].name, "-z");
}

// An option whose argument is missing at the end of the line says what it needs.
TEST(StartupOptions, MissingArgumentIsNamed) {
  struct Case {
    const char* word;
    const char* said;
  } cases[] = {
      {"+app", "+app needs a file name\n"},       {"-APP", "-app needs a file name\n"},
      {"+logfile", "+logfile needs a file name\n"}, {"+cfg", "+cfg needs a file name\n"},
      {"+z", "+z needs a number\n"},               {"-SWLI_Alloc", "-SWLI_Alloc needs a value\n"},
      {"-ignored", "Unrecognized command line option -ignored\n"},
  };
  // The tested word comes last, so nothing is left to serve as its argument. -ignored shows that a
  // longer word does not match the option -ignore.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    CapturePrintf log;
    EXPECT_EQ(parse({"-z", c.word}), 2);
    EXPECT_EQ(log.text(), c.said);
  }
}

TEST(StartupOptions, HelpWithAnErrorPrintsTheErrorThenTheList) {
  CapturePrintf log;
  // Help decides the return code: 1 here, where an unknown option alone gives 2.
  EXPECT_EQ(parse({"-nope", "-help"}), 1);
  const std::string& t = log.text();
  EXPECT_EQ(t.find("Unrecognized command line option -nope\n"), 0u);
  EXPECT_NE(t.find("-help\n    Print options and exit (ignore all other options)\n"), std::string::npos);
  EXPECT_NE(t.find("+app <appName>[,<datafile>]\n    Load and open application"), std::string::npos);
}

TEST(StartupOptions, SecondCallAndTooManyOptionsAreRefused) {
  CapturePrintf log;
  EXPECT_EQ(parse({}), 0);
  const char* words[] = {"x"};
  // Called directly, because parse would reset the state and the second call would be accepted.
  EXPECT_EQ(tsGetOpts(1, words), 2);
  EXPECT_EQ(log.text(), "tsGetOpts already called\n");
  // One word over the limit: the first 100 are stored and the last is refused.
  std::vector<const char*> many(101, "-z");
  EXPECT_EQ(parse(many), 2);
  EXPECT_NE(log.text().find("Too many command line options\n"), std::string::npos);
  EXPECT_EQ(startupOptionList->count, 100);
}

TEST(CommandLine, SplitsAtBlanksAndTabsWithoutQuoting) {
  int32_t count = 0;
  char** v = nullptr;
  ASSERT_EQ(splitCommandLine("  -app\t\"my file.app\"  -z ", &count, &v), 0);
  // Slot 0 comes before the four words of the line, hence five. The quotes stay as ordinary
  // characters, so the quoted name is cut at its blank.
  ASSERT_EQ(count, 5);
  EXPECT_STREQ(v[1], "-app");
  EXPECT_STREQ(v[2], "\"my");
  EXPECT_STREQ(v[3], "file.app\"");
  EXPECT_STREQ(v[4], "-z");
  freeArgs(&count, &v);
  ASSERT_EQ(splitCommandLine("", &count, &v), 0);
  // An empty line still yields slot 0.
  EXPECT_EQ(count, 1);
  freeArgs(&count, &v);
}

class WorkingDirectory : public testing::Test {
 protected:
  void SetUp() override {
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    start_ = buf;
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "TB_WORK_DIR"}) {
      const char* x = std::getenv(v);
      // An unset variable is saved as an empty string, which TearDown reads as a sign to unset it
      // again.
      saved_.push_back({v, x ? x : ""});
      unsetenv(v);
    }
    setenv("XDG_CONFIG_HOME", (tmp_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (tmp_ / "data").c_str(), 1);
  }
  void TearDown() override {
    // Leaves the temporary tree before tmp_ is destroyed with the fixture.
    ASSERT_EQ(chdir(start_.c_str()), 0);
    for (auto& [name, value] : saved_) {
      if (value.empty()) unsetenv(name.c_str());
      else setenv(name.c_str(), value.c_str(), 1);
    }
  }
  // Relies on SetUp having pointed XDG_CONFIG_HOME at this config directory. It does not create
  // dir, so a test can name a missing one.
  void writeRegistry(const std::string& dir) {
    ASSERT_EQ(system(("mkdir -p " + (tmp_ / "config/tessaray")).c_str()), 0);
    TempDir::write(tmp_ / "config/tessaray/registry.ini",
                   "[HKEY_CURRENT_USER\\Software\\Quor Corporation\\Tessaray]\nWorkingDirectory=" + dir + "\n");
  }
  TempDir tmp_;
  std::string start_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(WorkingDirectory, RegistryValueComesFirst) {
  ASSERT_EQ(system(("mkdir -p " + (tmp_ / "work")).c_str()), 0);
  writeRegistry(tmp_ / "work");
  const char* wd = setCwd();
  ASSERT_NE(wd, nullptr);
  EXPECT_EQ(std::string(wd), tmp_ / "work");
  EXPECT_TRUE(isDirWritable(wd));
}

TEST_F(WorkingDirectory, OtherwiseTheUsersDataDirectoryNeverTheCurrentOne) {
  writeRegistry(tmp_ / "missing");
  // Makes a writable directory current, so the result shows that it was passed over.
  ASSERT_EQ(chdir(tmp_.path().c_str()), 0);
  testing::internal::CaptureStderr();  // boxes at start-up go to the terminal
  const char* wd = setCwd();
  std::string said = testing::internal::GetCapturedStderr();
  ASSERT_NE(wd, nullptr);
  EXPECT_EQ(std::string(wd), tmp_ / "data/tessaray");
  struct stat st;
  ASSERT_EQ(stat(wd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_NE(said.find("Cannot set working directory"), std::string::npos) << said;
  // The environment's working directory comes before the data directory.
  ASSERT_EQ(system(("mkdir -p " + (tmp_ / "env")).c_str()), 0);
  // The registry still names the missing directory, so this value is reached only after that one
  // fails.
  setenv("TB_WORK_DIR", (tmp_ / "env").c_str(), 1);
  wd = setCwd();
  ASSERT_NE(wd, nullptr);
  EXPECT_EQ(std::string(wd), tmp_ / "env");
}

TEST_F(WorkingDirectory, TooLongAPathIsSaidSo) {
  // Each round adds 41 characters: a 20-character start passes 266 and stops at 307.
  std::string dir = tmp_.path();
  while (dir.size() < 270) dir += "/" + std::string(40, 'd');
  ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // A registry value that long is refused as a value; reach the directory through a short link.
  ASSERT_EQ(symlink(dir.c_str(), (tmp_ / "short").c_str()), 0);
  setenv("TB_WORK_DIR", (tmp_ / "short").c_str(), 1);
  testing::internal::CaptureStderr();
  // The link's own path is short, so the refusal comes from the length of the directory it leads
  // to.
  EXPECT_EQ(setCwd(), nullptr);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("The working directory path is too long ("), std::string::npos) << said;
}

}  // namespace

}  // namespace startup_options_test
