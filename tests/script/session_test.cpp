// Whole sessions through bi_run_session: status, captured output and stop value, nesting,
// limits and allocation failures.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/hooks.h"
#include "script/session.h"
#include "support/counting_alloc.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace session_test {

namespace {

std::string Data(const char* name) { return std::string(TS_TEST_DATA) + "/script/" + name; }

struct Outcome {
  int32_t status;
  std::string output;
  bi_value stop;
};

Outcome RunScript(const std::string& path, void* owner = nullptr) {
  Outcome r{};
  char text[512];
  r.status = bi_run_session(owner, path.c_str(), 0, 1, nullptr, text, &r.stop);
  r.output = text;
  return r;
}

void FreeStop(bi_value& v) {
  if (v.type == BI_STRING) dm_free(v.value.s);
  v = bi_value{};
}

struct HostScope {
  explicit HostScope(const bi_host& host) { bi_set_host(&host); }
  ~HostScope() { bi_set_host(nullptr); }
};

TEST(Session, ControlStatementsRunToTheirStopValue) {
  Outcome r = RunScript(Data("control.scr"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output,
            "sum15\n"
            "block if taken\n"
            "small\n"
            "second\n"
            "1.5 1.5 1.5 txt\n"
            "again 1.5\n"
            "recovered 101 240\n"
            "handler 101\n"
            "after error return\n"
            "done\n");
  EXPECT_EQ(r.stop.type, BI_REAL);
  EXPECT_EQ(r.stop.value.d, 30.0);
}

TEST(Session, CapturedOutputIsTheFirstTenLinesInEightyColumns) {
  Outcome r = RunScript(Data("twelve.scr"));
  EXPECT_EQ(r.status, 0);
  std::string expected;
  for (int i = 1; i <= 10; ++i) expected += "line" + std::to_string(i) + "\n";
  EXPECT_EQ(r.output, expected);
  r = RunScript(Data("wide.scr"));
  EXPECT_EQ(r.output, "a       b\n" + std::string(80, 'x') + "\n");
}

// The output text's edges: six lines of 80 columns leave 26 characters of its 512, so a seventh
// line of 25 characters and its line feed does not fit while one of 24 does; a character that
// cannot be printed is a blank, a carriage return ends the line, and a tab near the end fills
// only to the 80th column.
TEST(Session, CapturedOutputFillsTheTextToItsLastCharacter) {
  const std::string full(80, 'w');
  std::string six;
  for (int i = 0; i < 6; ++i) six += "print \"" + full + "\"\n";
  TempDir dir;
  for (auto [last, fits] : {std::pair{25, false}, std::pair{24, true}}) {
    SCOPED_TRACE(last);
    TempDir::write(dir / "room.scr", six + "print \"" + std::string(size_t(last), 'z') + "\"\nprint \"after\"\n");
    Outcome r = RunScript(dir / "room.scr");
    EXPECT_EQ(r.status, 0);
    std::string want;
    for (int i = 0; i < 6; ++i) want += full + "\n";
    if (fits) want += std::string(size_t(last), 'z') + "\n";
    EXPECT_EQ(r.output, want);
  }
  TempDir::write(dir / "odd.scr",
                 "print \"a\" & chr$(1) & \"b\" & chr$(127) & \"c\"\n"
                 "print \"kept\" & chr$(13) & \"dropped\"\n"
                 "print \"" + std::string(77, 'y') + "\" & chr$(9) & \"q\"\n");
  Outcome r = RunScript(dir / "odd.scr");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "a b c\nkept\n" + std::string(77, 'y') + "   \n");
}

TEST(Session, StringStopValuesBelongToTheCaller) {
  Outcome r = RunScript(Data("stop_string.scr"));
  ASSERT_EQ(r.stop.type, BI_STRING);
  EXPECT_STREQ(r.stop.value.s, "text!");
  FreeStop(r.stop);
  char text[512];
  EXPECT_EQ(bi_run_session(nullptr, Data("stop_string.scr").c_str(), 0, 1, nullptr, text, nullptr), 0);
}

TEST(Session, FailuresGiveStatusOneWithTheReport) {
  Outcome r = RunScript(Data("parse_error.scr"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "20 print x y\n-----------^--- parse error\n");
  r = RunScript(Data("runtime_error.scr"));
  EXPECT_EQ(r.status, 1);
  // Captured lines have their tabs expanded.
  EXPECT_EQ(r.output, "before\nError executing line 20\n   20   x = 1/0\nAttempt to divide by zero.\n");
  r = RunScript(Data("missing.scr"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "Error: Cannot open file '" + Data("missing.scr") + "'\n");
  r = RunScript("");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "");
}

// A script without line numbers runs as a program (loops span lines); its command lines still run
// as the file is read. A command that fails while the file loads fails the run.
TEST(Session, ScriptsWithoutLineNumbersRunAsPrograms) {
  struct Case {
    const char* text;
    int32_t status;
    const char* output;
    double stop;
  };
  const Case cases[] = {
      {"x = 6*7\nprint x\nfor i = 1 to 2\n  print i\nnext i\nstop x\n", 0, "42\n1\n2\n", 42},
      {"n = 0\nagain: n = n + 1\nif n < 3 then goto again\nprint n\n", 0, "3\n", 0},
      {"OPTION \"q\"\nprint 5\n", 0, "5\n", 0},
      {"print 1\nLOAD \"/nonexistent/x.scr\"\n", 1,
       "LOAD \"/nonexistent/x.scr\"\n\nError: Cannot open file '/nonexistent/x.scr'\n", 0},
      {"\n\n", 1, "Error: Workspace empty.\n", 0},
      {"10 print 1\nprint 2\n", 0, "2\n1\n", 0},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir::write(dir / "u.scr", c.text);
    Outcome r = RunScript(dir / "u.scr");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.stop.type == BI_REAL ? r.stop.value.d : 0, c.stop);
    FreeStop(r.stop);
  }
}

// A script that prints without end keeps only the first 64 KiB of its output on disk; output
// that cannot be written at all fails the run with the reason instead of the lost lines.
TEST(Session, CapturedOutputIsBoundedAndItsLossReported) {
  TempDir dir;
  const char* old = getenv("TMPDIR");
  std::string saved = old ? old : "";
  setenv("TMPDIR", dir.path().c_str(), 1);
  static std::string tmp;
  static off_t largest;
  static int checks;
  tmp = dir.path();
  largest = 0;
  checks = 0;
  bi_host host{};
  // The user aborts after some thousand statements; meanwhile the capture file is measured.
  host.check_abort = [](void*) {
    if (DIR* d = opendir(tmp.c_str())) {
      while (dirent* e = readdir(d)) {
        struct stat st;
        if (std::string(e->d_name).rfind("TQS_", 0) == 0 && stat((tmp + "/" + e->d_name).c_str(), &st) == 0)
          largest = std::max(largest, st.st_size);
      }
      closedir(d);
    }
    return ++checks > 6000 ? 1 : 0;
  };
  {
    HostScope scope(host);
    TempDir::write(dir / "loop.scr", "10 print \"" + std::string(69, 'x') + "\"\n20 goto 10\n");
    Outcome r = RunScript(dir / "loop.scr");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output.substr(0, 70), std::string(69, 'x') + "\n");
  }
  EXPECT_GT(largest, 60000);
  EXPECT_LE(largest, 65536);
  // A file size limit of 100 bytes: the output cannot be written.
  rlimit keep;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &keep), 0);
  sighandler_t keepSignal = signal(SIGXFSZ, SIG_IGN);
  rlimit small = keep;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  TempDir::write(dir / "long.scr", "10 for i = 1 to 30\n20 print \"0123456789\"\n30 next i\n40 stop 1\n");
  Outcome r = RunScript(dir / "long.scr");
  setrlimit(RLIMIT_FSIZE, &keep);
  signal(SIGXFSZ, keepSignal);
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "Cannot write the script's output: File too large");
}

TEST(Session, CaptureFileThatCannotBeMade) {
  const char* old = getenv("TMPDIR");
  std::string saved = old ? old : "";
  setenv("TMPDIR", "/nonexistent-dir", 1);
  Outcome r = RunScript(Data("control.scr"));
  if (old) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output.rfind("Cannot create temporary file /nonexistent-dir/TQS_", 0), 0u) << r.output;
}

// A host whose abort check runs a nested session once, as the runscript built-in does.
struct Nesting {
  static inline int calls = 0;
  static inline void* app_seen = nullptr;
  static inline Outcome inner{};
  static int CheckAbort(void*) {
    if (++calls == 2) {
      app_seen = bi_current_application();
      inner = RunScript(Data("inner.scr"), &inner);
    }
    return 0;
  }
};

TEST(Session, NestedSessionsLeaveTheOuterOneAsItWas) {
  bi_host host{};
  host.check_abort = Nesting::CheckAbort;
  HostScope scope(host);
  int owner = 0;
  Outcome outer = RunScript(Data("outer.scr"), &owner);
  EXPECT_EQ(Nesting::app_seen, &owner);
  EXPECT_EQ(Nesting::inner.status, 0);
  EXPECT_EQ(Nesting::inner.output, "inner\n");
  EXPECT_STREQ(Nesting::inner.stop.value.s, "inner done");
  FreeStop(Nesting::inner.stop);
  EXPECT_EQ(outer.status, 0);
  EXPECT_EQ(outer.output, "56\n");
  EXPECT_EQ(bi_current_application(), nullptr);
}

// A host that nests sessions without end, as a script that runs itself would.
struct Recursion {
  static inline int depth = 0;
  static inline int deepest = 0;
  static inline std::string refusal;
  static inline int total = 0;
  static int CheckAbort(void*) {
    if (++total > 200) return 0;  // every statement checks; a few hundred nested runs suffice
    int here = ++depth;
    if (here > deepest) deepest = here;
    Outcome r = RunScript(Data("outer.scr"));
    if (r.status == 1 && refusal.empty()) refusal = r.output;
    depth--;
    return 0;
  }
};

TEST(Session, SelfNestingEndsInAnErrorNotAStackOverflow) {
  bi_host host{};
  host.check_abort = Recursion::CheckAbort;
  HostScope scope(host);
  Outcome r = RunScript(Data("outer.scr"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Recursion::refusal, "Script sessions nested too deeply");
  EXPECT_EQ(Recursion::deepest, 16);  // the outer session and 15 nested ones; the 17th is refused
}

TEST(Session, RemoteClientsGetTheErrorText) {
  static std::string copied;
  bi_host host{};
  host.remote_access_running = [] { return 1; };
  host.set_script_error_text = [](const char* text) { copied = text; };
  HostScope scope(host);
  RunScript(Data("runtime_error.scr"));
  EXPECT_EQ(copied, "Attempt to divide by zero.");
}

TEST(Session, AllocationFailureIsAnErrorNeverAnExit) {
  size_t needed;
  {
    CountingAllocator counting;
    Outcome r = RunScript(Data("control.scr"));
    ASSERT_EQ(r.status, 0);
    needed = counting.allocations();
  }
  for (size_t n = 0; n < needed; ++n) {
    CountingAllocator counting;
    counting.fail_after(static_cast<long>(n));
    Outcome r = RunScript(Data("control.scr"));
    EXPECT_TRUE(r.status == 0 || r.status == 1) << n;
    if (r.status == 0) {
      EXPECT_EQ(r.stop.value.d, 30.0) << n;
    }
    EXPECT_EQ(counting.live_blocks(), 0u) << "after failing allocation " << n;
  }
}

// A session that neither talks to a user nor captures takes the program's standard channels: it
// is interactive (the welcome text) exactly when its input is a terminal, and it prompts on input
// that is no terminal only with option p, which the script it loads may set.
TEST(Session, WithoutCaptureTheInputDecidesWhetherTheSessionIsInteractive) {
  TempDir dir;
  TempDir::write(dir / "p.scr", "option \"p\"\n");
  TempDir::write(dir / "plain.scr", "x = 1\n");
  TempDir::write(dir / "in.txt", "print 5\n");
  const std::string welcome = "Welcome to TessaScript\nType 'help' if you need it.\n";
  const struct {
    const char* what;
    const char* script;
    bool terminal;
    bool welcomed, prompted;
  } cases[] = {
      {"a file without option p", "plain.scr", false, false, false},
      {"a file with option p", "p.scr", false, false, true},
      {"a terminal", "plain.scr", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir / "out.txt";
    int master = -1, slave = -1;
    if (c.terminal) {
      master = posix_openpt(O_RDWR | O_NOCTTY);
      ASSERT_GE(master, 0);
      ASSERT_EQ(grantpt(master), 0);
      ASSERT_EQ(unlockpt(master), 0);
      slave = open(ptsname(master), O_RDWR | O_NOCTTY);
      ASSERT_GE(slave, 0);
      ASSERT_EQ(write(master, "print 5\nquit\n", 13), 13);
    }
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int in = c.terminal ? slave : open((dir / "in.txt").c_str(), O_RDONLY);
      const int to = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || to < 0 || dup2(in, 0) < 0 || dup2(to, 1) < 0) _exit(3);
      (void)bi_run_session(nullptr, (dir / c.script).c_str(), 0, 0, nullptr, nullptr, nullptr);
      std::fflush(stdout);
      _exit(0);
    }
    int status = -1;
    for (int i = 0; i < 400 && waitpid(pid, &status, WNOHANG) != pid; ++i) usleep(25000);
    if (!WIFEXITED(status)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string shown = TempDir::read(out);
    EXPECT_EQ(shown.rfind(welcome, 0) == 0, c.welcomed) << shown;
    EXPECT_EQ(shown.find("TessaScript> ") != std::string::npos, c.prompted) << shown;
    EXPECT_NE(shown.find("5\n"), std::string::npos) << shown;
  }
}

}  // namespace

}  // namespace session_test
