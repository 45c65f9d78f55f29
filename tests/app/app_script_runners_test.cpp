// The script runners' outcomes as the user sees them, with a scripted user at the screen: which
// boxes come up (modal ones answered with Return, timed ones seen while they stay up on the fake
// clock), the abort flag afterwards and the output handed back, for every kind of run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/script/app_script_hooks.h"
#include "app/script/app_script_interface.h"
#include "app/script/app_script_runners.h"
#include "app/remote/remote_access_record.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/program_entry.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "script/session.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/fake_clock.h"
#include "toolkit/modal_script.h"
#include "toolkit/platform/gp_layer_hooks.h"
#include "toolkit/platform/gp_window.h"

namespace {

std::vector<std::string> g_timed;
const MsgBox* g_lastTimed = nullptr;

using layertest::shown_front;

// The timed boxes sleep on the fake clock; each is noted once while it is up.
void sleepOnFakeClock(int32_t ms) {
  fakeclock::now += ms / 1000.0;
  MsgBox* box = shown_front<MsgBox>();
  if (box && box != g_lastTimed && !box->is<Dialog>()) g_timed.push_back(box->messageText());
  g_lastTimed = box;
}

enum Runner { kMode1, kMode2, kCell };

struct Case {
  const char* name;
  const char* script;  // the file's lines; null: the file does not exist
  Runner runner;
  int messageMode;
  bool background;
  // Expected, with {P} for the script's path and T for the formatted printed text.
  std::vector<std::string> modal, timed;
  int abort;
  std::string output;  // mode 1 and 2; the message for the cell runner
};

std::string expand(std::string s, const std::string& path, const std::string& shown) {
  for (size_t at; (at = s.find("{P}")) != std::string::npos;) s.replace(at, 3, path);
  for (size_t at; (at = s.find("@T")) != std::string::npos;) s.replace(at, 2, shown);
  return s;
}

class ScriptRunners : public layertest::ModalScriptFixture {
 protected:
  void SetUp() override {
    ModalScriptFixture::SetUp();
    useFakeClock();
    static const TimerHooks hooks{fakeclock::clock, &sleepOnFakeClock, nullptr};
    timer_set_hooks(&hooks);
    keepSettings_ = startupSettings;
    dir_ = std::filesystem::temp_directory_path() / ("runners_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    bi_host host{};
    host.app_call = &app_script_call;
    bi_set_host(&host);
  }
  void TearDown() override {
    bi_set_host(nullptr);
    startupSettings = keepSettings_;
    traServerInfo.messageMode = 0;
    traServerInfo.printAppended = 0;
    userAbortFlag = 0;
    std::filesystem::remove_all(dir_);
    ModalScriptFixture::TearDown();
  }
  startupSettingsT keepSettings_;
  std::filesystem::path dir_;
};

TEST_F(ScriptRunners, EachOutcomeGivesItsBoxesAbortFlagAndOutput) {
  // What "print" leaves in the captured text, as a box shows it: each line after a blank.
  const std::string hi = " hi \n ";
  const std::vector<Case> cases = {
      {"stop 2 is quiet", "10 stop 2\n", kMode1, 1, false, {}, {}, 0, ""},
      {"stop 2 from a cell", "10 stop 2\n", kCell, 1, false, {}, {}, 0, " Error running script '{P}'. "},
      {"stop 0.7 has no status", "10 stop 0.7\n", kMode1, 1, false, {}, {}, 0, ""},
      {"stop -0.5 has no status", "10 stop -0.5\n", kMode1, 1, false, {}, {}, 0, ""},
      {"a text stop value is status 0", "10 stop \"done\"\n", kMode1, 1, false, {}, {}, 0, ""},
      {"stop -3 aborts", "10 stop -3\n", kMode1, 1, false, {" Script '{P}' aborted. "}, {}, 1, ""},
      {"stop -3 remotely: the same box, no abort", "10 stop -3\n", kMode2, 1, false, {" Script '{P}' aborted. "}, {}, 0, ""},
      {"stop -3 from a cell", "10 stop -3\n", kCell, 1, false, {}, {}, 0, " Script '{P}' aborted. "},
      {"status 5 with output: both boxes", "10 print \"hi\"\n20 stop 5\n", kMode1, 1, false,
       {" Script '{P}' returned status 5. \n Output: \n@T", " Output from script '{P}': \n@T"}, {}, 0, hi},
      {"status 5 from a cell", "10 stop 5\n", kCell, 1, false, {}, {}, 0, " Script '{P}' returned status 5. "},
      {"output remotely, mode 1", "10 print \"hi\"\n", kMode2, 1, false, {}, {"Output from script : {P}\n@T"}, 0, hi},
      {"output remotely, mode 2", "10 print \"hi\"\n", kMode2, 2, false, {}, {}, 0, hi},
      {"output remotely, mode 3", "10 print \"hi\"\n", kMode2, 3, false, {}, {}, 0, hi},
      {"output remotely, mode 4", "10 print \"hi\"\n", kMode2, 4, false, {}, {"Output from script : {P}\n@T"}, 0, hi},
      {"output of the user's run", "10 print \"hi\"\n", kMode1, 1, false, {" Output from script '{P}': \n@T"}, {}, 0, hi},
      {"a missing script", nullptr, kMode1, 1, false, {" Error running script '{P}'@E"}, {}, 1, "@E"},
      {"no boxes in the background", "10 x = 1 / 0\n", kMode1, 1, true, {}, {}, 1, "@E"},
      {"no output box in the background", "10 print \"hi\"\n", kMode1, 1, true, {}, {}, 0, hi},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = dir_ / ("s" + std::to_string(n++) + ".scr");
    if (c.script) std::ofstream(path) << c.script;
    startupSettings.backgroundMode = c.background;
    traServerInfo.messageMode = c.messageMode;
    std::vector<std::string> modal;
    for (size_t k = 0; k < c.modal.size(); ++k)
      then([&] {
        Dialog* d = shown_front<Dialog>();
        ASSERT_NE(d, nullptr);
        modal.push_back(d->messageText());
        screen.press(win::VK_RETURN);
      });
    g_timed.clear();
    g_lastTimed = nullptr;
    char output[kScriptTextSize] = "unset";
    if (c.runner == kCell)
      tqs_run_cell_script(nullptr, path.c_str(), output);
    else
      tqs_run_script_with_output(nullptr, path.c_str(), c.runner == kMode1 ? 1 : 2, output);
    EXPECT_EQ(userAbortFlag, c.abort);
    userAbortFlag = 0;
    EXPECT_TRUE(layertest::scriptSteps().empty()) << "fewer boxes than expected";
    layertest::scriptSteps().clear();
    // A failure's report is the interpreter's; what the runner adds around it is checked.
    const std::string report = c.runner == kCell ? std::string() : output;
    std::vector<std::string> wantModal, wantTimed;
    for (const std::string& m : c.modal) {
      std::string w = expand(m, path.string(), std::string(output));
      const size_t e = w.find("@E");
      if (e != std::string::npos) w.replace(e, 2, report.empty() ? ". " : ": \n" + report);
      wantModal.push_back(w);
    }
    for (const std::string& t : c.timed) wantTimed.push_back(expand(t, path.string(), output));
    EXPECT_EQ(modal, wantModal);
    EXPECT_EQ(g_timed, wantTimed);
    if (c.output == "@E")
      EXPECT_NE(std::string(output), "") << "a failure's report is handed back";
    else
      EXPECT_EQ(std::string(output), expand(c.output, path.string(), output));
  }
}

TEST_F(ScriptRunners, ARemoteFailureShowsItsReportForASecondAndLeavesNoAbort) {
  const std::filesystem::path path = dir_ / "bad.scr";
  std::ofstream(path) << "10 x = 1 / 0\n";
  for (int mode : {1, 2, 3, 4}) {
    traServerInfo.messageMode = mode;
    g_timed.clear();
    g_lastTimed = nullptr;
    char output[kScriptTextSize] = "";
    const double before = fakeclock::now;
    tqs_run_script_with_output(nullptr, path.c_str(), 2, output);
    EXPECT_EQ(userAbortFlag, 0) << mode;
    ASSERT_NE(output[0], '\0');
    const bool shows = mode == 1 || mode == 3;
    EXPECT_EQ(g_timed, shows ? std::vector<std::string>{std::string(output)} : std::vector<std::string>{}) << mode;
    if (shows) {
      EXPECT_NEAR(fakeclock::now - before, 1.0, 0.1) << mode;
    }
  }
}

// While a remote client's command runs the desktop's loop does not paint the main window, so a
// script's lines ask for its repaint; not while the server only waits, nor with the window
// minimised.
TEST_F(ScriptRunners, ARemoteCommandKeepsTheMainWindowPainted) {
  bi_host host{};
  app_script_hooks(&host);
  bi_set_host(&host);
  remoteAccessRecordT serving{};
  serving.running1 = 1;
  remoteAccessRecordT* const keep = remoteAccessRecord;
  remoteAccessRecord = &serving;
  const std::filesystem::path path = dir_ / "lines.scr";
  std::ofstream(path) << "10 x = 1\n20 x = 2\n";
  const win::HWND main = gp_mainHwnd();
  ASSERT_NE(main, nullptr);
  // The picture goes to the display at most every 50 ms: the rows that must not paint come first,
  // before anything has painted, so that a paint they wrongly asked for is not held back.
  const struct {
    const char* what;
    bool executing, minimised, painted;
  } rows[] = {{"minimised", true, true, false},
              {"the server waits", false, false, false},
              {"a command runs", true, false, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    win::ShowWindow(main, row.minimised ? win::SW_MINIMIZE : win::SW_RESTORE);
    win::ShowWindow(main, win::SW_SHOW);
    drain();
    const int64_t before = gp_repaintsHanded();
    tra_set_executing(row.executing);
    EXPECT_EQ(tqs_run_script(nullptr, path.c_str(), 0, nullptr, nullptr, nullptr, 0), 1);
    tra_set_executing(false);
    EXPECT_EQ(gp_repaintsHanded() > before, row.painted);
  }
  win::ShowWindow(main, win::SW_RESTORE);
  remoteAccessRecord = keep;
}

TEST_F(ScriptRunners, FormattedTextStartsEachLineWithABlankAndStopsAt511) {
  char out[kScriptTextSize];
  tqs_format_error_text("a\nb", out);
  EXPECT_STREQ(out, " a \n b");
  tqs_format_error_text("", out);
  EXPECT_STREQ(out, "");
  const std::string lines(300, '\n');
  tqs_format_error_text(lines.c_str(), out);
  EXPECT_EQ(std::strlen(out), 511u);
  // 1 blank, then 170 whole line feeds of three characters: the last one is cut after its blank.
  EXPECT_EQ(std::string(out, 4), "  \n ");
  EXPECT_EQ(out[510], ' ');
  EXPECT_EQ(out[509], '\n');
}

// The trace goes where the log goes when that is a terminal stream, and nowhere when the log
// goes elsewhere.
int g_runnersTraceLogged = 0;
int runnersLogElsewhere(const char*, ...) { return ++g_runnersTraceLogged, 0; }

TEST_F(ScriptRunners, TheTraceFollowsTheLog) {
  const std::filesystem::path path = dir_ / "traced.scr";
  std::ofstream(path) << "10 x = 1\n20 y = 2\n";
  const tb_printf_fn log = tb_printf;
  const int32_t options = startupSettings.diagnosticOptions;
  startupSettings.diagnosticOptions |= kDiagTraceScripts;
  double status = 0;
  char text[16] = "";
  const struct {
    tb_printf_fn printer;
    bool onStdout, onStderr;
  } cases[] = {{&runnersLogElsewhere, false, false}, {&tb_printf_stderr, false, true}, {&tb_printf_stdout, true, false}};
  for (const auto& c : cases) {
    tb_printf = c.printer;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(tqs_run_script(nullptr, path.c_str(), 0, nullptr, &status, text, sizeof text), 1);
    const std::string out = testing::internal::GetCapturedStdout(), err = testing::internal::GetCapturedStderr();
    tb_printf = log;
    EXPECT_EQ(!out.empty(), c.onStdout) << out;
    EXPECT_EQ(out.find("20") != std::string::npos, c.onStdout) << out;
    EXPECT_EQ(err.find("20") != std::string::npos, c.onStderr) << err;
  }
  startupSettings.diagnosticOptions = options;
}

TEST_F(ScriptRunners, ARunPutsBackWhatItChanged) {
  const std::filesystem::path path = dir_ / "flags.scr";
  std::ofstream(path) << "10 stop 4.5\n";
  interactiveMode = 1;
  double status = 0;
  char text[16] = "x";
  EXPECT_EQ(tqs_run_script(nullptr, path.c_str(), 0, nullptr, &status, text, sizeof text), 1);
  EXPECT_EQ(status, 4.5);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(interactiveMode, 1);
  EXPECT_EQ(scriptRunning, 0);
  std::ofstream(path) << "10 stop \"fine\"\n";
  EXPECT_EQ(tqs_run_script(nullptr, path.c_str(), 0, nullptr, &status, text, sizeof text), 1);
  EXPECT_EQ(status, 0);
  EXPECT_STREQ(text, "fine");
  EXPECT_EQ(tqs_run_script(nullptr, (dir_ / "none.scr").c_str(), 0, nullptr, &status, text, sizeof text), 0);
}

// A debug session talks to the user on the terminal the program was started from: when its input
// or output is no terminal (the log went to its file, or a pipe stands in for one), the log's
// streams go back to the starting terminal for the session and to the log file after it. Each
// case runs in a child of its own, whose streams are a terminal or a pipe as the row says.
std::string drainFd(int fd) {
  std::string got;
  char buf[4096];
  (void)fcntl(fd, F_SETFL, O_NONBLOCK);
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
  return got;
}

struct Stream {
  int ours = -1, theirs = -1;  // our end, the child's end
  // A terminal (a pseudo-terminal's two sides) or a pipe; input is the child's reading end.
  bool open(bool terminal, bool input) {
    if (terminal) {
      ours = posix_openpt(O_RDWR | O_NOCTTY);
      if (ours < 0 || grantpt(ours) != 0 || unlockpt(ours) != 0) return false;
      theirs = ::open(ptsname(ours), O_RDWR | O_NOCTTY);
      return theirs >= 0;
    }
    int p[2];
    if (pipe(p) != 0) return false;
    ours = input ? p[1] : p[0];
    theirs = input ? p[0] : p[1];
    return true;
  }
  void close() {
    for (int* fd : {&ours, &theirs})
      if (*fd >= 0) ::close(*fd), *fd = -1;
  }
};

// The session's side: a fresh copy of this program, so that no thread of the tests that ran before
// holds a lock the session needs.
constexpr const char* kSessionScript = "TS_DEBUG_SESSION_SCRIPT";
constexpr const char* kSessionLog = "TS_DEBUG_SESSION_LOG";

[[noreturn]] void runDebugSession(const char* script, const char* log) {
  std::snprintf(logFilePath, sizeof logFilePath, "%s", log);
  if (log[0] && redirectLogOutput(true) != 0) _exit(4);
  tqs_run_script_in_background(nullptr, script);
  std::printf("after the session\n");
  std::fflush(stdout);
  _exit(0);
}

TEST(DebugSession, TalksOnTheStartingTerminalWhenItsInputOrOutputIsNone) {
  if (const char* script = std::getenv(kSessionScript)) runDebugSession(script, std::getenv(kSessionLog));
  char self[4096];
  const ssize_t selfLength = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(selfLength, 0);
  self[selfLength] = '\0';
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("debug_session_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path script = dir / "debug.scr", log = dir / "tessaray.log";
  std::ofstream(script) << "10 x = 1\n";
  const struct {
    const char* what;
    bool inTerminal, outTerminal, logInFile;
    bool sessionOnTerminal, afterInLog;
  } rows[] = {
      {"a terminal for both, the log on it", true, true, false, true, false},
      {"a terminal for both, the log in its file", true, true, true, true, true},
      {"piped input, the log in its file", false, true, true, true, true},
      {"piped input, the log on the output's terminal", false, true, false, true, false},
      {"piped output, the log in its file", true, false, true, true, true},
      {"piped input and output, the log on them", false, false, false, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove(log);
    Stream in, out;
    ASSERT_TRUE(out.open(row.outTerminal, false));
    // One terminal serves input and output when both are terminals, as a user's would.
    const bool shared = row.inTerminal && row.outTerminal;
    if (!shared) {
      ASSERT_TRUE(in.open(row.inTerminal, true));
    }
    const int feed = shared ? out.ours : in.ours;
    const std::string typed = "print 6*7\nquit\n";
    ASSERT_EQ(write(feed, typed.data(), typed.size()), ssize_t(typed.size()));
    // The pipe's writing end: the session reads the lines, then the pipe's end.
    if (!row.inTerminal) ::close(in.ours), in.ours = -1;
    // Everything the child needs is made before it exists: between fork and exec it only moves
    // descriptors.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    environment.push_back(std::string(kSessionScript) + "=" + script.string());
    environment.push_back(std::string(kSessionLog) + "=" + (row.logInFile ? log.string() : ""));
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=DebugSession.TalksOnTheStartingTerminalWhenItsInputOrOutputIsNone";
    char* argv[] = {self, filter.data(), nullptr};
    const int reading = shared ? out.theirs : in.theirs;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (reading < 0 || dup2(reading, 0) < 0 || dup2(out.theirs, 1) < 0 || dup2(out.theirs, 2) < 0) _exit(3);
      execve(self, argv, envp.data());
      _exit(5);
    }
    if (in.theirs >= 0) ::close(in.theirs), in.theirs = -1;
    int status = -1;
    for (int i = 0; i < 1200 && waitpid(pid, &status, WNOHANG) != pid; ++i) usleep(25000);
    if (!WIFEXITED(status)) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    const std::string terminal = drainFd(out.ours);
    in.close();
    out.close();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << terminal;
    std::ifstream logStream(log);
    const std::string logged((std::istreambuf_iterator<char>(logStream)), std::istreambuf_iterator<char>());
    EXPECT_EQ(terminal.find("Welcome to TessaScript") != std::string::npos, row.sessionOnTerminal) << terminal;
    EXPECT_EQ(terminal.find("42") != std::string::npos, row.sessionOnTerminal) << terminal;
    EXPECT_EQ(logged.find("Welcome to TessaScript"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("after the session") != std::string::npos, row.afterInLog) << logged;
    EXPECT_EQ(terminal.find("after the session") != std::string::npos, !row.afterInLog) << terminal;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
