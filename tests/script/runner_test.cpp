// The command-line runner run headless: its output, and its exit status from the script.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/temp_dir.h"
#include "test_data.h"

namespace runner_test {

namespace {

struct Outcome {
  int status;
  std::string out;
};

// The runner's standard output, with its error stream too unless only the output is asked for.
Outcome RunRunner(const std::string& args, bool errors_too = true) {
  std::string command = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(TS_SCRIPT_BIN) + "' " + args +
                        (errors_too ? " 2>&1" : " 2>/dev/null");
  FILE* p = popen(command.c_str(), "r");
  Outcome r{-1, {}};
  char buf[1024];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(Runner, ExitsWithTheScriptsStatus) {
  TempDir dir;
  TempDir::write(dir / "ok.scr", "10 input n\n20 print n * 2\n");
  TempDir::write(dir / "in.txt", "21\n");
  Outcome r = RunRunner("'" + (dir / "ok.scr") + "' < /dev/null");
  EXPECT_EQ(r.status, 1);  // no input: the run ends in an error
  EXPECT_NE(r.out.find("Ran out of input."), std::string::npos) << r.out;
  r = RunRunner("'" + (dir / "ok.scr") + "' < '" + (dir / "in.txt") + "'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "42\n");
  TempDir::write(dir / "stop.scr", "10 print \"x\";\n20 stop 7\n");
  r = RunRunner("'" + (dir / "stop.scr") + "'");
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(r.out, "x\n");
  TempDir::write(dir / "bad.scr", "10 x = \"a\" - 1\n");
  EXPECT_EQ(RunRunner("'" + (dir / "bad.scr") + "'").status, 1);
  EXPECT_EQ(RunRunner("'" + (dir / "none.scr") + "'").status, 1);
  EXPECT_EQ(RunRunner("--bogus").status, 2);
}

// Help asked for in any of its spellings is an answer, not a wrong command line: the usage and
// each option on the standard output, status 0. A wrong option still gets the usage on the error
// stream and status 2.
TEST(Runner, HelpIsAnAnswer) {
  struct Row {
    const char* args;
    int status;
    bool out;  // the text comes on the standard output
  } const rows[] = {{"-h", 0, true}, {"-help", 0, true}, {"--help", 0, true}, {"--bogus", 2, false}, {"", 2, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    const Outcome both = RunRunner(row.args);
    const Outcome out = RunRunner(row.args, false);
    EXPECT_EQ(both.status, row.status);
    EXPECT_EQ(both.out.rfind("usage: tessaray-script [--com N=DEVICE]... [--restricted DIRS] FILE\n", 0), 0u) << both.out;
    EXPECT_EQ(out.out.empty(), !row.out) << out.out;
    if (!row.out) continue;
    for (const char* option : {"-i ", "--com N=DEVICE", "--restricted DIRS"})
      EXPECT_NE(out.out.find(option), std::string::npos) << option;
  }
}

}  // namespace

}  // namespace runner_test
