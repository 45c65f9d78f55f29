// A remote-access session of the program's server with a client written from the protocol alone
// (tools/ras_client.py): the status report a white-light analysis sends, the instrument's
// position reports and joystick taken while the client is served and given back, the program's
// exit hook ending a suspended server, the work files deleted where they live, and the CAN
// instrument's sleep mode while the server serves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "hardware/stage_control.h"
#include "app/app_host.h"
#include "app/engine/app2.h"
#include "app/remote/remote_access_record.h"
#include "app/remote/remote_access_server.h"
#include "app/script/app_script_interface.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/can/can_events.h"
#include "instrument/can/can_sleep_mode.h"
#include "instrument/can_sim.h"
#include "instrument/motion/motion.h"
#include "instrument/motion_sim.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "platform/ras/ras_server.h"
#include "platform/rpc/trc_protocol.h"
#include "runtime/class.h"
#include "script/session.h"
#include "support/capture_printf.h"
#include "support/script_cache.h"
#include "support/temp_working_dir.h"
#include "test_data.h"

namespace remote_access_session_test {
namespace {

struct QuietHost : AppHost {
  QuietHost() : previous(set_app_host(this)) {}
  ~QuietHost() override { set_app_host(previous); }
  void messageArea(App*, const char*) override {}
  void confirmError(const char* text) override { errors += text; }
  void showFor(const char*, double) override {}
  void pushBusy() override {}
  void popBusy() override {}
  void flushEvents() override {}
  AppHost* previous;
  std::string errors;
};

// The environment's private runtime directory, for the server's socket and work files.
struct RuntimeDir {
  std::string saved;
  bool had = false;
  explicit RuntimeDir(const std::string& dir) {
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) saved = v, had = true;
    EXPECT_EQ(mkdir(dir.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  ~RuntimeDir() {
    if (had)
      setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
};

bool wait_for_file(const std::string& path, int seconds = 60) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (access(path.c_str(), F_OK) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The client, step by step: each step ends by writing its answer to "stepN" and waits for "goN".
const std::string kClientSteps = R"(import os, sys, time
sys.path.insert(0, sys.argv[1])
import ras_client as r
here, socket_path = sys.argv[2], sys.argv[3]
def step(n, text):
    with open(os.path.join(here, "step%d.tmp" % n), "w") as f:
        f.write(text)
    os.rename(os.path.join(here, "step%d.tmp" % n), os.path.join(here, "step%d" % n))
    while not os.path.exists(os.path.join(here, "go%d" % n)):
        time.sleep(0.02)
def suspend_then_watch(c):
    # Suspends the server (step 3 its answer), then waits for the connection's end (step 4).
    c.put(r.msg(81))
    step(3, c.code())
    try:
        gone = c.sock.recv(1) == b""
    except OSError:
        gone = True
    step(4, "closed" if gone else "open")
for _ in range(600):
    if os.path.exists(socket_path):
        break
    time.sleep(0.05)
c = r.RasClient(path=socket_path)
)";

const std::string kClient = kClientSteps + R"(scan = sys.argv[4]
c.handshake("bench-9")
step(1, str(c.status()))
# Each message mode: acknowledged before it is taken, so a status request follows it.
for i, mode in enumerate((2, 3, 4, 1)):
    c.put(r.msg(mode))
    ack = c.code()
    step(11 + i, "%s %s" % (ack, c.status()))
kind, text = c.command('loadswli("%s")' % scan)
step(2, "%s|%s|%s" % (kind, text.strip(), " ".join(str(n) for n in c.reports)))
suspend_then_watch(c)
)";

// What both sessions need: a working directory with the server's settings and the client, the
// start-up's installation as the program makes it, and the program's own application interface
// for the client's scripts (as tests/app/script_run.h).
struct SessionRig {
  CapturePrintf cap;
  TempWorkingDir cwd;
  const std::string root = cwd.path();
  RuntimeDir runtime{root + "/run"};
  QuietHost host;
  bi_host script_host{};
  std::thread client;
  SessionRig(int readTimeout, const std::string& clientText) {
    EXPECT_EQ(mkdir((root + "/transfer").c_str(), 0700), 0);
    TempDir::write(root + "/traserver.cfg",
                   "READ TIMEOUT = " + std::to_string(readTimeout) + "\nTRANSFER DIR = " + root + "/transfer\n");
    TempDir::write(root + "/client.py", clientText);
    install_remote_access_services();
    resetStartupOptions();
    userAbortFlag = 0;
    script_host.app_call = &app_script_call;
    bi_set_host(&script_host);
  }
  ~SessionRig() {
    if (client.joinable()) client.join();
    bi_set_host(nullptr);
    userAbortFlag = 0;
  }
  SessionRig(const SessionRig&) = delete;
  SessionRig& operator=(const SessionRig&) = delete;
  // The client, given the server's socket and what follows it on its command line.
  void startClient(const std::string& more) {
    std::string run_dir;
    EXPECT_TRUE(trc_private_dir(&run_dir));
    const std::string command = "/usr/bin/python3 " + root + "/client.py " + TS_TOOLS_DIR + " " + root + " " +
                                run_dir + "/ras.sock " + more + " > " + root + "/client.log 2>&1";
    client = std::thread([command] { (void)std::system(command.c_str()); });
  }
  std::string answer(int n) {
    const std::string path = root + "/step" + std::to_string(n);
    EXPECT_TRUE(wait_for_file(path)) << n << " " << TempDir::read(root + "/client.log") << cap.text();
    return TempDir::read(path);
  }
  void go(int n) { TempDir::write(root + "/go" + std::to_string(n), ""); }
};

TEST(RemoteAccessSession, ReportsTheAnalysisAndGivesTheInstrumentBack) {
  SessionRig rig(30, kClient);
  CapturePrintf& cap = rig.cap;
  const std::string& root = rig.root;
  const std::string scan = root + "/transfer/tilt.swl";
  const ScriptAnswer made =
      run_python_cached(std::string(TS_TEST_DATA) + "/../../tools/make_swl_scan.py", {"tilt", script_output(scan)});
  ASSERT_TRUE(made.ok()) << made.text();
  // An instrument with a motion controller, its joystick and position reports on.
  SimMotion motion;
  ASSERT_NE(motion.handle, nullptr);
  TempDir::write(root + "/stage.cfg", "# the library reads its own configuration\n");
  TsxSystem tsx(root + "/stage.cfg");
  ASSERT_EQ(tsx.result, 0) << cap.text();
  mcInfo* mc = tsx.si->motionCtrlInfo;
  ASSERT_NE(mc, nullptr);
  ASSERT_EQ(mc_push_pos_report(mc, true), 0);
  const uint8_t joysticks = mc->joystick_bits, reports = mc->pos_report_on;
  const int32_t joystickTop = mc->joystick_top, reportTop = mc->pos_report_top;
  ASSERT_NE(joysticks, 0);
  ASSERT_NE(reports, 0);

  App2* app = static_cast<App2*>(rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<App>());
  InterfHw* hw = InterfHw::withSysInfo(nullptr, tsx.si);
  app->instrHardware(hw);

  std::string run_dir;
  ASSERT_TRUE(trc_private_dir(&run_dir));
  rig.startClient(scan);
  // The application's "Remote Access", on this thread as the GUI thread: it returns when the
  // client suspends the server.
  std::thread gui([app] { app->userRemoteAccess(); });
  auto answer = [&](int n) { return rig.answer(n); };
  auto go = [&](int n) { rig.go(n); };

  // A connected client: the state "waiting for a command", no position reports, no joystick,
  // and the stage under stage control (its measurements end at the stage's zeros).
  EXPECT_EQ(stageControlActive, 0);
  EXPECT_EQ(answer(1), "2");
  EXPECT_EQ(mc->pos_report_on, 0);
  EXPECT_EQ(mc->joystick_bits, 0);
  EXPECT_NE(stageControlActive, 0);
  EXPECT_EQ(mc->pos_report_top, reportTop + 1);
  EXPECT_EQ(mc->joystick_top, joystickTop + 1);
  go(1);
  // Modes 2 and 4 turn the messages to the local user off, 1 and 3 leave them on.
  EXPECT_EQ(noticesOff.load(), 0) << "the handshake's mode 3";
  const std::pair<int, int> quietByMode[] = {{2, 1}, {3, 0}, {4, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(answer(11 + i), "11 2") << quietByMode[i].first;
    EXPECT_EQ(noticesOff.load(), quietByMode[i].second) << "message mode " << quietByMode[i].first;
    go(11 + i);
  }
  // The scan's analysis tells the client that it starts ("84" and 2) before the reply.
  EXPECT_EQ(answer(2), "none||2") << cap.text();
  go(2);
  // Suspended (acknowledged with 11): the application has its instrument back as it was.
  EXPECT_EQ(answer(3), "11");
  gui.join();
  EXPECT_TRUE(tra_suspended());
  EXPECT_EQ(mc->joystick_top, joystickTop);
  EXPECT_EQ(mc->pos_report_top, reportTop);
  EXPECT_EQ(mc->joystick_bits, joysticks);
  EXPECT_EQ(mc->pos_report_on, reports);
  EXPECT_EQ(stageControlActive, 0);
  go(3);
  // The program's exit ends the suspended server: the client's connection closes.
  char line[256] = "";
  remote_access_services.terminateServer(line);
  EXPECT_FALSE(tra_suspended());
  EXPECT_EQ(answer(4), "closed");
  go(4);
  rig.client.join();
  // The session log, without the time-stamp switch, in the directory the server ran in.
  EXPECT_EQ(access((root + "/tsserver.log").c_str(), F_OK), 0);

  // The work files go from the private runtime directory; a file of the same name elsewhere stays.
  for (const char* f : kRasWorkFiles) TempDir::write(run_dir + "/" + f, "work");
  TempDir::write(root + "/singlecommand.scr", "mine");
  remote_access_services.deleteTempFiles();
  for (const char* f : kRasWorkFiles) EXPECT_NE(access((run_dir + "/" + f).c_str(), F_OK), 0) << f;
  EXPECT_EQ(TempDir::read(root + "/singlecommand.scr"), "mine");

  bi_set_host(nullptr);
  (void)mc_pop_pos_report(mc);
  app->instrHardware(nullptr);
  app->free();
  hw->free();
  userAbortFlag = 0;
}

// The client's side of the sleep-mode session: connected, then a single command that reads the
// diffuser disk's control register (node 70, 0x2000/0: 1 on, 0 off while the instrument
// sleeps), then the server suspended.
const std::string kSleepClient = kClientSteps + R"py(c.handshake("bench-7")
step(1, str(c.status()))
kind, text = c.command("x = readsdoint8(70, 8192, 0)")
step(2, "%s|%s" % (kind, text.strip()))
suspend_then_watch(c)
)py";

// Well inside the session's read time-out, so that a wait that fails leaves the client connected.
bool wait_until(const std::function<bool()>& done, int seconds = 30) {
  for (int i = 0; i < seconds * 50 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return done();
}

// While the server waits, the CAN instrument idle its time (one configured minute lasting 0.6 s
// here) is put to sleep: its diffuser disk stops. A client's script finds it awake (the register
// it reads says so), and once the server is suspended, or ends, the local user has it back awake.
TEST(RemoteAccessSession, TheServedInstrumentSleepsWhileIdleAndWakesForAScript) {
  SessionRig rig(120, kSleepClient);
  CapturePrintf& cap = rig.cap;

  SimCan sim;
  ASSERT_TRUE(sim.connect());
  sysInfo si{};
  si.board_type = 8, si.system_type = 23, si.sleepTimeout = 60, si.ddZoomAvail = 1;
  sim.set_node(70, 1, 0);
  sim.set<uint8_t>(70, 0x2000, 0, 1);
  auto disk = [&] { return le(sim.object(70, 0x2000, 0)); };
  can_sleep_time_scale = 0.01;
  ASSERT_EQ(0, CanCreateSyncObjects());
  ASSERT_EQ(0, can_start_sleep_mode(&si));
  App2* app = static_cast<App2*>(rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<App>());
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  app->instrHardware(hw);

  rig.startClient("");
  std::thread gui([app] { app->userRemoteAccess(); });
  auto answer = [&](int n) { return rig.answer(n); };
  auto go = [&](int n) { rig.go(n); };

  // Waiting for the client's command, with nobody touching the instrument: it goes to sleep.
  EXPECT_EQ(answer(1), "2");
  EXPECT_TRUE(wait_until([] { return can_is_asleep(); })) << cap.text();
  EXPECT_EQ(disk(), 0u);
  go(1);
  // The command is read, the instrument woken, then the script run: it reads the disk on.
  EXPECT_EQ(answer(2), "output|1") << cap.text();
  // Idle again after the reply: asleep again, and then the client stops the server.
  EXPECT_TRUE(wait_until([] { return can_is_asleep(); })) << cap.text();
  EXPECT_EQ(disk(), 0u);
  go(2);
  // The client suspends the server: the local user has the instrument back awake.
  EXPECT_EQ(answer(3), "11");
  gui.join();
  EXPECT_EQ(disk(), 1u) << "woken at the suspension";
  EXPECT_TRUE(wait_until([] { return !can_is_asleep(); }));
  // Asleep again (as the desktop puts it), then the program's exit ends the suspended server:
  // awake again.
  EXPECT_TRUE(wait_until([] { return can_sleep_mode_pending() != nullptr; }));
  EXPECT_EQ(can_enter_sleep_mode(&si), 0);
  EXPECT_EQ(disk(), 0u);
  char line[256] = "";
  remote_access_services.terminateServer(line);
  EXPECT_EQ(disk(), 1u) << "woken when the server ends";
  go(3);
  EXPECT_EQ(answer(4), "closed");
  go(4);
  rig.client.join();

  EXPECT_TRUE(can_stop_sleep_mode());
  can_sleep_time_scale = 1.0;
  app->instrHardware(nullptr);
  app->free();
  hw->free();
}

}  // namespace
}  // namespace remote_access_session_test
