// The command runner of pattern, report and button commands: exit codes and the failure text, the
// trimmed line run whole by the shell, the refusal of a line too long for the runner, and the
// terminal an empty line opens (a stub terminal on PATH that records it was started).
#include "core/system/system_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/errors.h"
#include "support/temp_dir.h"

namespace system_command_test {

namespace {

// Sets an environment variable for the scope and puts back what was there.
struct EnvVar {
  std::string name, old;
  bool had;
  EnvVar(const char* n, const char* value) : name(n) {
    const char* v = std::getenv(n);
    had = v != nullptr;
    if (had) old = v;
    if (value) setenv(n, value, 1);
    else unsetenv(n);
  }
  ~EnvVar() {
    if (had) setenv(name.c_str(), old.c_str(), 1);
    else unsetenv(name.c_str());
  }
};

TEST(SystemCommand, ExitCodesAndTheFailureTextWithOrWithoutABuffer) {
  TempDir dir;
  const std::string out = dir / "out.txt";
  const struct {
    std::string line;
    int result;
    std::string written;
  } rows[] = {
      {"exit 3", 3, ""},
      {" \t\n printf '%s' \"$0\" > '" + out + "' \n", 0, "/bin/sh"},  // trimmed, one argument of sh -c
      {"/no/such/program", 127, ""},
      {"echo " + std::string(400, 'w') + " > '" + out + "'", 0, std::string(400, 'w') + "\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line.substr(0, 40));
    unlink(out.c_str());
    char message[kScCommandMessageBytes];
    std::snprintf(message, sizeof message, "stale");
    EXPECT_EQ(sc_run_system_command(r.line.c_str(), nullptr, 0, message), r.result);
    EXPECT_STREQ(message, r.result ? "System command failed" : "");
    EXPECT_EQ(access(out.c_str(), F_OK) == 0 ? TempDir::read(out) : "", r.written);
    // Without a buffer the failure is still the result.
    unlink(out.c_str());
    EXPECT_EQ(sc_run_system_command(r.line.c_str(), nullptr, 0, nullptr), r.result);
  }
}

TEST(SystemCommand, ALineLongerThanTheRunnerTakesIsRefusedNotCut) {
  TempDir dir;
  const std::string cut = dir / "cut";
  // Cut at 511 characters this line would create the file "cut"; whole, it names another.
  std::string line = "touch '" + cut + "'";
  line += std::string(512 - line.size(), 'x');
  ASSERT_GT(line.size(), size_t(kScCommandLineMax));
  char message[kScCommandMessageBytes];
  EXPECT_EQ(sc_run_system_command(line.c_str(), nullptr, 0, message), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_STREQ(message, "System command failed");
  EXPECT_NE(access(cut.c_str(), F_OK), 0);
  // 511 characters are the most a line may hold.
  for (const size_t n : {510, 511, 512}) {
    SCOPED_TRACE(n);
    const std::string colon = ": " + std::string(n - 2, 'x');
    EXPECT_EQ(sc_run_system_command(colon.c_str(), nullptr, 0, message), n <= 511 ? 0 : ERR_PARAM_OUT_OF_RANGE);
  }
  // Blanks around a line that fits do not count.
  const std::string fits = std::string(300, ' ') + "touch '" + cut + "'" + std::string(300, ' ');
  EXPECT_EQ(sc_run_system_command(fits.c_str(), nullptr, 0, message), 0);
  EXPECT_EQ(access(cut.c_str(), F_OK), 0);
}

TEST(SystemCommand, AnEmptyLineOpensTheTerminalAndWaitsForIt) {
  TempDir dir;
  const std::string bin = dir / "bin", mark = dir / "opened";
  mkdir(bin.c_str(), 0700);
  auto stub = [&](const std::string& name, const std::string& body) {
    const std::string path = bin + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0700);
  };
  stub("x-terminal-emulator", "sleep 0.2; echo default >> '" + mark + "'");
  stub("myterm", "echo mine >> '" + mark + "'; exit 4");
  EnvVar path("PATH", (bin + ":/usr/bin:/bin").c_str());
  char message[kScCommandMessageBytes];
  {
    EnvVar term("TERMINAL", nullptr);
    EXPECT_EQ(sc_run_system_command(" \t ", nullptr, 0, message), 0);
    EXPECT_EQ(TempDir::read(mark), "default\n");  // waited for: the stub's line is there
    EXPECT_EQ(sc_run_system_command(nullptr, nullptr, 0, message), 0);
    EXPECT_EQ(TempDir::read(mark), "default\ndefault\n");
  }
  {
    EnvVar term("TERMINAL", "myterm");
    EXPECT_EQ(sc_run_system_command("", nullptr, 0, message), 4);
    EXPECT_STREQ(message, "System command failed");
    EXPECT_EQ(TempDir::read(mark), "default\ndefault\nmine\n");
  }
  {
    EnvVar term("TERMINAL", nullptr);
    EnvVar none("PATH", dir.path().c_str());
    EXPECT_NE(sc_run_system_command("", nullptr, 0, message), 0);
    EXPECT_STREQ(message, "System command failed");
  }
}

}  // namespace

}  // namespace system_command_test
