// Scripts read the machine's free disk space and memory (against Python's os module), set the
// gauge's system distance, the scan calibration factor and calibration lines, write the
// calibration file (read back by the calibration reader), and are stopped by an Escape the user
// posts or by the console's interrupt, through the hooks the program gives the interpreter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/remote/remote_access_record.h"
#include "app/script/app_script_hooks.h"
#include "app/script/app_script_interface.h"
#include "app_build.h"
#include "core/sys_info.h"
#include "files/syscal/syscal.h"
#include "hardware/interf_hw.h"
#include "model/startup/abort_check.h"
#include "model/startup/event_queue.h"
#include "model/startup/startup_services.h"
#include "script/session.h"
#include "script_run.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace app_script_system_test {

namespace {

std::string failed(const std::string& text) { return "200:\n" + text + "\n"; }

// What /usr/bin/python3 prints for the expression (os imported).
double python(const std::string& expression) {
  const std::string cmd = "/usr/bin/python3 -c \"import os; print(" + expression + ")\"";
  std::FILE* p = popen(cmd.c_str(), "r");
  double v = -1;
  if (!p || std::fscanf(p, "%lf", &v) != 1) ADD_FAILURE() << cmd;
  if (p) pclose(p);
  return v;
}

// The reference values enter the script, which compares them with its own answers.
std::string number(double v) {
  char t[64];
  std::snprintf(t, sizeof t, "%.17g", v);
  return t;
}

TEST(ScriptSystem, DiskAndMemoryAsTheSystemCountsThem) {
  TempDir dir;
  App* app = build("OrvaneApp");
  // Drive C is the root file system, and the current drive.
  const double root = python("os.statvfs('/').f_bavail * os.statvfs('/').f_frsize");
  const double ram = python("os.sysconf('SC_PHYS_PAGES') * os.sysconf('SC_PAGE_SIZE')");
  // Other programs write to the same disk meanwhile (a build writes a gigabyte in seconds): within
  // 1 GiB, which still tells bytes from kilobytes or blocks on any disk with room to build on. A
  // drive not there, and a directory that names no drive, fail.
  EXPECT_EQ(run_script_lines(app, "10 print abs(getdiskfree(\"C:\\\\\") - " + number(root) + ") < 1073741824\n"
                                  "20 print abs(getdiskfree(\"\") - " + number(root) + ") < 1073741824\n"
                                  "30 print getramsize() = " + number(ram) + "\n"
                                  "40 print getdiskfree(\"Q:\\\\\")\n50 print getdiskfree(\"" + dir.path() + "\")\n"),
            "1\n1\n1\n" + failed("getdiskfree failed") + failed("getdiskfree failed"));
  app->free();
}

// What a calibration read leaves owned in a record.
void release(sysInfo* si) {
  syscal_reset(si);
  can_free_info(si);
  si_free_text(&si->calFilePath);
  si_free_text(&si->rampConfigFile);
}

struct CalRig {
  sysInfo si{};
  App* app = build("OrvaneApp");
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  CalRig() {
    syscal_reset(&si);
    app->errorReportMode(App::kReportLog);
    app->instrHardware(hw);
  }
  ~CalRig() {
    app->instrHardware(nullptr);
    app->free();
    hw->free();
    if (si.ftp) ftp_free_info(&si);
    release(&si);
  }
  CalRig(const CalRig&) = delete;
  CalRig& operator=(const CalRig&) = delete;
  std::string run(const std::string& lines) { return run_script_lines(app, lines); }
};

TEST(ScriptSystem, SystemDistanceAndScanCalibrationInTheirRanges) {
  CalRig r;
  EXPECT_EQ(r.run("10 print getdistsys()\n"), failed(" Active instrument is not an FTP. "));
  ASSERT_EQ(ftp_alloc_info(&r.si), 0);
  EXPECT_EQ(r.run("10 metric\n20 setdistsys(25.4)\n30 print getdistsys()\n40 setdistsys(30)\n50 setdistsys(maxreal)\n"),
            "25.4\n" + failed("1.1811 is out of range [-1,1]") + failed("inf is out of range [-1,1]"));
  EXPECT_DOUBLE_EQ(r.si.ftp->sys[2], 1.0);
  EXPECT_EQ(r.run("10 setscancal(1.2)\n20 setscancal(1.15)\n30 print getscancal()\n"),
            failed("1.2 is out of range [0.85,1.15]") + "1.15\n");
  EXPECT_EQ(r.si.scanCal[0], 1.15);
}

// Both ends of each range are inside it; the next digit beyond either is refused.
TEST(ScriptSystem, RangeEndsAreInside) {
  CalRig r;
  ASSERT_EQ(ftp_alloc_info(&r.si), 0);
  EXPECT_EQ(r.run("10 english\n20 setdistsys(-1)\n30 print getdistsys()\n40 setdistsys(1)\n50 print getdistsys()\n"
                  "60 setdistsys(1.00001)\n70 setdistsys(-1.00001)\n80 print getdistsys()\n"),
            "-1\n1\n" + failed("1.00001 is out of range [-1,1]") + failed("-1.00001 is out of range [-1,1]") + "1\n");
  EXPECT_EQ(r.run("10 setscancal(0.85)\n20 print getscancal()\n30 setscancal(0.84999)\n40 setscancal(1.15001)\n"
                  "50 print getscancal()\n"),
            "0.85\n" + failed("0.84999 is out of range [0.85,1.15]") +
                failed("1.15001 is out of range [0.85,1.15]") + "0.85\n");
  EXPECT_EQ(r.run("10 print len(getdiag$(1))\n20 print getdiag$(-1)\n"), "0\n" + failed(" Invalid option value "));
}

// Calibration lines reset to the defaults; a text longer than the reader takes is refused; the
// file written reads back with the values set.
TEST(ScriptSystem, CalibrationLinesAndTheFileWritten) {
  CalRig r;
  TempDir dir;
  r.si.scanCal[0] = 1.1;
  EXPECT_EQ(r.run("10 setcalinfo(\"DEFAULTS\")\n"), "");
  EXPECT_EQ(r.si.scanCal[0], 1.0);
  const std::string part = "\"" + std::string(170, 'a') + "\"";
  EXPECT_EQ(r.run("10 setcalinfo(" + part + " & " + part + " & " + part + " & \"a\")\n"),
            failed(" The calibration text is longer than 510 characters. "));
  ASSERT_EQ(syscal_read_record(&r.si, (std::string(TS_BUNDLED_CFG) + "/CanRqi.cal").c_str()), 0);
  const std::string file = dir / "machine.1";
  EXPECT_EQ(r.run("10 setscancal(0.93)\n20 writecalfile(\"" + file + "\")\n"), "");
  auto back = std::make_unique<sysInfo>();
  syscal_reset(back.get());
  ASSERT_EQ(syscal_read_record(back.get(), file.c_str()), 0);
  EXPECT_EQ(back->scanCal[0], 0.93);
  release(back.get());
  // No name: the record's own calibration file.
  const std::string own = dir / "own.cal";
  std::filesystem::copy_file(std::string(TS_BUNDLED_CFG) + "/CanRqi.cal", own);
  ASSERT_EQ(syscal_read_record(&r.si, own.c_str()), 0);
  EXPECT_EQ(r.run("10 setscancal(0.97)\n20 writecalfile(\"\")\n"), "");
  auto again = std::make_unique<sysInfo>();
  syscal_reset(again.get());
  ASSERT_EQ(syscal_read_record(again.get(), own.c_str()), 0);
  EXPECT_EQ(again->scanCal[0], 0.97);
  release(again.get());
}

// A remote client's restricted session changes the calibration only where the remote settings
// allow it; the program's own sessions always may.
TEST(ScriptSystem, ARestrictedSessionChangesTheCalibrationOnlyWhenAllowed) {
  CalRig r;
  TempDir dir;
  const std::string script = dir / "c.scr";
  std::ofstream(script) << "5 on error gosub 9000\n10 setscancal(0.95)\n20 setcalinfo(\"DEFAULTS\")\n"
                        << "30 writesdoint8(72, 8192, 0, 1)\n8990 end\n9000 print errm$\n9010 error return\n";
  bi_host host{};
  host.app_call = &app_script_call;
  bi_set_host(&host);
  const std::string refused = " Changing the instrument is not allowed in this session. ";
  for (int allowed : {0, 1}) {
    SCOPED_TRACE(allowed);
    traServerInfo.instrumentWritesAllowed = int16_t(allowed);
    r.si.scanCal[0] = 1.0;
    r.si.board_type = 8;
    char printed[512] = {};
    bi_value stop{};
    EXPECT_EQ(bi_run_restricted_session(r.app, script.c_str(), 1, dir.path().c_str(), printed, &stop), 0) << printed;
    const std::string out = printed;
    if (allowed) {
      EXPECT_EQ(out.find(refused), std::string::npos) << out;
      EXPECT_EQ(r.si.scanCal[0], 1.0) << "0.95, then the defaults";
    } else {
      EXPECT_NE(out.find(refused + "\n" + refused + "\n" + refused), std::string::npos) << out;
      EXPECT_EQ(r.si.scanCal[0], 1.0);
    }
  }
  traServerInfo.instrumentWritesAllowed = 0;
  bi_set_host(nullptr);
  EXPECT_EQ(r.run("10 setscancal(0.95)\n"), "");
  EXPECT_EQ(r.si.scanCal[0], 0.95);
}

TEST(ScriptSystem, DiagnosticTextAndOptions) {
  App* app = build("OrvaneApp");
  EXPECT_EQ(run_script_lines(app, "10 rundiag(1, 2)\n20 d$ = getdiag$(0)\n25 print len(d$)\n30 print getdiag$(2)\n"),
            "0\n" + failed(" Invalid option value "));
  app->free();
}

// ---- the abort hooks

int g_clock_calls = 0;
int g_escape_at = -1;   // the clock call at which the user's Escape is posted
int g_signal_at = -1;   // ... at which the console's interrupt arrives
time_t g_now = 5000;
time_t steppingClock() {
  ++g_clock_calls;
  if (g_clock_calls == g_escape_at) ev_put_event({EV_KEYBOARD, 27, 27});
  if (g_clock_calls == g_signal_at) std::raise(SIGINT);
  return ++g_now;  // every check looks at the events
}

bi_host g_host{};
void interrupt(int) { g_host.request_abort(); }

// Runs the script with the program's hooks; what it printed.
std::string runWithHooks(App* app, const std::string& lines) {
  app_script_hooks(&g_host);
  bi_set_host(&g_host);
  const std::filesystem::path script =
      std::filesystem::temp_directory_path() / ("hooks_" + std::to_string(::getpid()) + ".scr");
  std::ofstream(script) << lines;
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  (void)bi_run_file(app, script.c_str(), nullptr, out, nullptr);
  std::fclose(out);
  bi_set_host(nullptr);
  std::filesystem::remove(script);
  std::string s(text, size);
  std::free(text);
  return s;
}

TEST(ScriptSystem, ALoopEndsAtTheStatementAfterAnEscapeOrAnInterrupt) {
  App* app = build("OrvaneApp");
  time_t (*keep)() = abortClockHook;
  abortClockHook = &steppingClock;
  struct sigaction was {};
  struct sigaction handler {};
  handler.sa_handler = &interrupt;
  sigaction(SIGINT, &handler, &was);
  for (const char* what : {"escape", "interrupt"}) {
    SCOPED_TRACE(what);
    ev_reset();
    resetAbortClock();
    userAbortFlag = 0;
    g_clock_calls = 0;
    g_escape_at = *what == 'e' ? 50 : -1;
    g_signal_at = *what == 'i' ? 50 : -1;
    const std::string out = runWithHooks(app, "10 i = i + 1\n20 if i < 100000 then goto 10\n30 print \"ran out\"\n");
    EXPECT_EQ(out.find("ran out"), std::string::npos) << out;
    EXPECT_NE(out.find("Processing aborted"), std::string::npos) << out;
    // The check after the one that raised it stops the run: two more clock reads at most.
    EXPECT_LE(g_clock_calls, 51) << out;
  }
  sigaction(SIGINT, &was, nullptr);
  abortClockHook = keep;
  userAbortFlag = 0;
  ev_reset();
  app->free();
}

// While the remote-access server runs, each run-time error's message is what its clients read back,
// cut to 511 characters; otherwise that text is left alone.
TEST(ScriptSystem, RemoteClientsReadTheLastScriptError) {
  App* app = build("OrvaneApp");
  remoteAccessRecordT record{};
  remoteAccessRecordT* keep = remoteAccessRecord;
  remoteAccessRecord = &record;
  std::memset(traLastScriptError, 0, sizeof traLastScriptError);
  runWithHooks(app, "10 x = 1/0\n");
  EXPECT_STREQ(traLastScriptError, "");
  record.running1 = 1;
  runWithHooks(app, "10 x = 1/0\n");
  EXPECT_STREQ(traLastScriptError, "Attempt to divide by zero.");
  const std::string part(200, 'x');
  runWithHooks(app, "10 dim a$[200], b$[700]\n20 a$ = \"" + part + "\"\n30 b$ = a$ & a$ & a$\n40 error b$\n");
  EXPECT_EQ(std::string(traLastScriptError), (part + part + part).substr(0, 511));
  remoteAccessRecord = keep;
  std::memset(traLastScriptError, 0, sizeof traLastScriptError);
  app->free();
}

}  // namespace

}  // namespace app_script_system_test
