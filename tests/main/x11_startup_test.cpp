// The built program on a real X server (a private Xvfb): its main window appears with the
// program's title and shows the desktop; closing it from the window manager or Control+C asks the
// quit question, which real clicks answer, in every state the program can be in; idle, the
// program does not wake up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/app_file_fixture.h"
#include "support/program_on_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using xvfb::Clock;
using std::chrono::milliseconds;
using xvfb::kPatience;

class ProgramOnDisplay : public xvfb::ProgramOnDisplayTest {
 protected:
  void SetUp() override {
    ProgramOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    TempDir::write(dir_ / "cfg/Tessaray.cfg", "# Tessaray default config\n");
    x_ = XOpenDisplay(shared_->display().c_str());
    ASSERT_NE(x_, nullptr);
  }
  void TearDown() override {
    ProgramOnDisplayTest::TearDown();
    if (x_) {
      // The next test starts on an empty screen.
      wait_for([&] { return mainWindow() == None; });
      XCloseDisplay(x_);
    }
  }
  void start(std::vector<std::string> args) { ProgramOnDisplayTest::start(TS_TESSARAY_BIN, std::move(args)); }

  // The top-level windows named name (mapped or not); with prefix, those whose name starts so.
  std::vector<Window> named(const char* name, bool prefix = false) {
    std::vector<Window> found;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &n)) return found;
    for (unsigned i = 0; i < n; ++i) {
      char* title = nullptr;
      if (XFetchName(x_, children[i], &title) && title) {
        std::string t = title;
        if (prefix ? t.rfind(name, 0) == 0 : t == name) found.push_back(children[i]);
        XFree(title);
      }
    }
    if (children) XFree(children);
    return found;
  }
  // The program's main window (its title tells the remote-control state after the name), None
  // when there is none.
  Window mainWindow() {
    std::vector<Window> w = named("Tessaray", true);
    return w.size() == 1 ? w[0] : None;
  }
  // The program's main window once it is viewable (None when it does not appear in time).
  Window viewableMain(const char* title = "Tessaray") {
    std::vector<Window> windows;
    bool up = wait_for([&] {
      windows = named(title);
      if (windows.size() != 1) return false;
      XWindowAttributes a;
      return XGetWindowAttributes(x_, windows[0], &a) && a.map_state == IsViewable;
    });
    return up ? windows[0] : None;
  }
  // The window manager's close request.
  void closeWindow(Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    XSendEvent(x_, w, False, 0, &ev);
    XSync(x_, False);
  }
  // The screen as 0x00RRGGBB pixels (empty when it cannot be dumped).
  std::vector<uint32_t> screen() {
    xvfb::Xwd shot;
    if (!xvfb::screenshot(shared_->display(), DefaultRootWindow(x_), dir_ / "screen.xwd", &shot) ||
        shot.width != 1024 || shot.height != 768)
      return {};
    return shot.pixels;
  }
  // The confirmer's yellow area on the screen: x0, y0, x1, y1 (inclusive); false when none shows.
  bool question(int box[4]) {
    std::vector<uint32_t> p = screen();
    int x0 = 1024, y0 = 768, x1 = -1, y1 = -1;
    for (int y = 0; y < 768 && !p.empty(); ++y)
      for (int x = 0; x < 1024; ++x)
        if (p[size_t(y) * 1024 + x] == kYellow) {
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    box[0] = x0, box[1] = y0, box[2] = x1, box[3] = y1;
    return x1 - x0 > 100 && y1 - y0 > 40;
  }
  // Waits for the quit question and clicks Yes (left quarter) or No (right quarter) of its lower
  // half, where the answers sit.
  void answerQuit(bool yes) {
    int b[4];
    ASSERT_TRUE(wait_for([&] { return question(b); })) << "no quit question\n" << TempDir::read(dir_ / "out.txt");
    int x = b[0] + (b[2] - b[0]) * (yes ? 1 : 3) / 4, y = b[1] + (b[3] - b[1]) * 3 / 4;
    ASSERT_EQ(xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}), 0);
  }
  void controlC(Window w) {
    ASSERT_EQ(xdotool({"mousemove", "400", "300"}), 0);
    ASSERT_EQ(xdotool({"key", "--window", std::to_string(w), "ctrl+c"}), 0);
  }

  // The desktop colour (0.1, 0.2, 0.2) and the confirmer's yellow (0.95, 0.95, 0) in 8-bit
  // components trunc(c x 255 + 0.5).
  static constexpr uint32_t kDesktop = 26 << 16 | 51 << 8 | 51;
  static constexpr uint32_t kYellow = 242 << 16 | 242 << 8;
  Display* x_ = nullptr;
};

TEST_F(ProgramOnDisplay, MainWindowShowsTheDesktopAndClosesAfterTheQuitQuestion) {
  start({});
  std::vector<Window> windows;
  ASSERT_TRUE(wait_for([&] {
    windows = named("Tessaray");
    if (windows.size() != 1) return false;
    XWindowAttributes a;
    return XGetWindowAttributes(x_, windows[0], &a) && a.map_state == IsViewable;
  })) << "no viewable window titled Tessaray\n" << TempDir::read(dir_ / "out.txt");
  // With no stored placement the window fills the screen.
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(x_, windows[0], &a));
  EXPECT_EQ(a.width, 1024);
  EXPECT_EQ(a.height, 768);
  // The window shows the desktop colour all over (the bare server shows its root pattern, and an
  // undrawn window black).
  xvfb::Xwd shot;
  std::string file = dir_ / "shot.xwd";
  bool shown = wait_for([&] {
    if (!xvfb::screenshot(shared_->display(), windows[0], file, &shot)) return false;
    for (uint32_t p : shot.pixels)
      if (p != kDesktop) return false;
    return shot.width == 1024 && shot.height == 768;
  });
  EXPECT_TRUE(shown) << "the screenshot is not the desktop colour";

  // The window manager's close request ends the program normally.
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = windows[0];
  ev.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(x_, "WM_DELETE_WINDOW", False));
  XSendEvent(x_, windows[0], False, 0, &ev);
  XSync(x_, False);
  answerQuit(true);
  EXPECT_EQ(wait_exit(), 0) << TempDir::read(dir_ / "out.txt");
  EXPECT_TRUE(wait_for([&] { return named("Tessaray").empty(); }));
  // The shut-down ran as usual: the placement was stored.
  EXPECT_NE(TempDir::read(dir_ / "cfg/Tessaray.ini").find("[Window]\nPlacement="), std::string::npos);
}

TEST_F(ProgramOnDisplay, PlacementIsKeptAtExitAndRestoredAtStart) {
  start({});
  Window w = viewableMain();
  ASSERT_NE(w, None) << TempDir::read(dir_ / "out.txt");
  XMoveResizeWindow(x_, w, 40, 30, 800, 600);
  XSync(x_, False);
  ASSERT_TRUE(wait_for([&] {
    XWindowAttributes a;
    return XGetWindowAttributes(x_, w, &a) && a.width == 800 && a.height == 600;
  }));
  usleep(300000);  // the program sees the new size
  closeWindow(w);
  answerQuit(true);
  ASSERT_EQ(wait_exit(), 0) << TempDir::read(dir_ / "out.txt");
  std::string ini = TempDir::read(dir_ / "cfg/Tessaray.ini");
  size_t at = ini.find("[Window]\nPlacement=");
  ASSERT_NE(at, std::string::npos) << ini;
  long v[11] = {};
  ASSERT_EQ(std::sscanf(ini.c_str() + at + 19, "%ld,%ld,%ld,%ld,%ld,%ld,%ld,%ld,%ld,%ld,%ld", &v[0], &v[1], &v[2],
                        &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10]),
            11)
      << ini;
  EXPECT_EQ(v[9] - v[7], 800) << ini;  // right - left of the normal position
  EXPECT_EQ(v[10] - v[8], 600) << ini;
  // The next start opens the window as it was left.
  start({});
  w = viewableMain();
  ASSERT_NE(w, None);
  XWindowAttributes a;
  ASSERT_TRUE(XGetWindowAttributes(x_, w, &a));
  EXPECT_EQ(a.width, 800);
  EXPECT_EQ(a.height, 600);
  closeWindow(w);
  answerQuit(true);
  ASSERT_EQ(wait_exit(), 0);
}

TEST_F(ProgramOnDisplay, ReadOnlyOrLinkedInitialisationFileIsRespected) {
  // Read-only: left as it is, and the failed write is logged.
  std::string ini = dir_ / "cfg/Tessaray.ini";
  std::string before = TempDir::read(ini);
  ASSERT_EQ(chmod(ini.c_str(), 0444), 0);
  start({});
  Window w = viewableMain();
  ASSERT_NE(w, None);
  closeWindow(w);
  answerQuit(true);
  ASSERT_EQ(wait_exit(), 0);
  EXPECT_EQ(TempDir::read(ini), before);
  struct stat st;
  ASSERT_EQ(stat(ini.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_NE(TempDir::read(dir_ / "work/TessaLog.txt").find("cannot write the window placement to " + ini),
            std::string::npos);
  // A link: the file it names gets the placement, the link stays a link.
  ASSERT_EQ(rename(ini.c_str(), (dir_ / "shared.ini").c_str()), 0);
  ASSERT_EQ(chmod((dir_ / "shared.ini").c_str(), 0644), 0);
  ASSERT_EQ(symlink((dir_ / "shared.ini").c_str(), ini.c_str()), 0);
  start({});
  w = viewableMain();
  ASSERT_NE(w, None);
  closeWindow(w);
  answerQuit(true);
  ASSERT_EQ(wait_exit(), 0);
  ASSERT_EQ(lstat(ini.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(TempDir::read(dir_ / "shared.ini").find("[Window]\nPlacement="), std::string::npos);
}

TEST_F(ProgramOnDisplay, BackgroundModeOpensNoWindow) {
  start({"-backgroundMode"});
  EXPECT_EQ(wait_exit(), 0) << TempDir::read(dir_ / "out.txt");
  EXPECT_TRUE(named("Tessaray").empty());
  EXPECT_NE(TempDir::read(dir_ / "work/TessaLog.txt").find("Desktop: Tessaray (background mode)\n"), std::string::npos);
  EXPECT_EQ(TempDir::read(dir_ / "cfg/Tessaray.ini").find("[Window]"), std::string::npos);  // no window, no placement
}

TEST_F(ProgramOnDisplay, ControlCAsksAndANoKeepsTheProgramRunning) {
  // The pointer rests where it was before the window opened: the key tells the program where it is,
  // and the question opens centred on it.
  ASSERT_EQ(xdotool({"mousemove", "600", "400"}), 0);
  start({});
  Window w = viewableMain();
  ASSERT_NE(w, None) << TempDir::read(dir_ / "out.txt");
  ASSERT_EQ(xdotool({"key", "--window", std::to_string(w), "ctrl+c"}), 0);
  int q[4];
  ASSERT_TRUE(wait_for([&] { return question(q); })) << TempDir::read(dir_ / "out.txt");
  EXPECT_NEAR((q[0] + q[2]) / 2, 600, 4);
  EXPECT_NEAR((q[1] + q[3]) / 2, 400, 4);
  answerQuit(false);
  // The question goes, the desktop shows again where it was, and the program goes on.
  int b[4];
  ASSERT_TRUE(wait_for([&] { return !question(b); }));
  std::vector<uint32_t> p = screen();
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p[300 * 1024 + 400], kDesktop);
  usleep(300000);
  EXPECT_EQ(waitpid(pid_, nullptr, WNOHANG), 0) << "the program ended after No";
  controlC(w);
  answerQuit(true);
  EXPECT_EQ(wait_exit(), 0) << TempDir::read(dir_ / "out.txt");
}

// Closing the window and Control+C reach the quit question whatever the program is doing: with
// remote control enabled (its title then tells the state) and with an application open.
TEST_F(ProgramOnDisplay, ClosingOrControlCEndsTheProgramInEveryState) {
  struct State {
    const char* name;
    std::string remoteControl;  // the remote-control configuration, none when empty
    std::vector<std::string> args;
    const char* title;
    std::string logged;  // a line of the log that belongs to the state
  };
  std::string app = dir_ / "work/demo.app";
  ASSERT_EQ(desktop_test::write_app_file(app, "Demo"), "");
  ASSERT_EQ(chmod((dir_ / "xdg").c_str(), 0700), 0);  // the socket's private directory
  const State states[] = {
      {"plain", "", {}, "Tessaray", "Desktop: Tessaray\n"},
      {"remote control enabled",
       "[TessarayRemoteControlServer]\nEnabled=yes\nAutoStart=YES\nProtocolSequence=ncalrpc\nEndPoint=x11close\n",
       {},
       "Tessaray - Remote Control - Idle",
       "Remote control: Server stopped\n"},
      {"an application opened", "", {"+app", app}, "Tessaray", "Opening App " + app + "\n"},
  };
  for (const State& st : states) {
    for (bool key : {false, true}) {
      SCOPED_TRACE(std::string(st.name) + (key ? ", Control+C" : ", closed"));
      std::string cfg = dir_ / "cfg/trc_server.ini";
      if (st.remoteControl.empty())
        unlink(cfg.c_str());
      else
        TempDir::write(cfg, st.remoteControl);
      start(st.args);
      Window w = viewableMain(st.title);
      ASSERT_NE(w, None) << TempDir::read(dir_ / "work/TessaLog.txt");
      if (key)
        controlC(w);
      else
        closeWindow(w);
      answerQuit(true);
      EXPECT_EQ(wait_exit(), 0) << TempDir::read(dir_ / "out.txt");
      std::string log = TempDir::read(dir_ / "work/TessaLog.txt");
      EXPECT_NE(log.find(st.logged), std::string::npos) << log;
      EXPECT_TRUE(wait_for([&] { return mainWindow() == None; }));
    }
  }
}

// Idle with only its window open, the program sleeps: its threads together take almost no
// processor time and are hardly ever woken.
TEST_F(ProgramOnDisplay, IdleProgramStaysAsleep) {
  start({});
  ASSERT_NE(viewableMain(), None) << TempDir::read(dir_ / "out.txt");
  auto usage = [&](long* switches) {
    *switches = 0;
    std::string task = "/proc/" + std::to_string(pid_) + "/task";
    std::string listing;
    xvfb::run_on(shared_->display(), {"ls", task}, &listing);
    for (size_t at = 0, nl; (nl = listing.find('\n', at)) != std::string::npos; at = nl + 1) {
      std::string status = TempDir::read(task + "/" + listing.substr(at, nl - at) + "/status");
      for (const char* key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
        size_t k = status.find(std::string("\n") + key);
        if (k != std::string::npos) *switches += std::atol(status.c_str() + k + 1 + std::strlen(key));
      }
    }
    std::string stat = TempDir::read("/proc/" + std::to_string(pid_) + "/stat");
    long utime = 0, stime = 0;
    size_t close = stat.rfind(')');
    std::sscanf(stat.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime);
    return utime + stime;
  };
  usleep(1500000);  // the start-up's last drawing and messages settle
  long switches0 = 0, switches1 = 0;
  long ticks0 = usage(&switches0);
  auto t0 = Clock::now();
  usleep(2000000);
  long ticks1 = usage(&switches1);
  double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  double share = double(ticks1 - ticks0) / double(sysconf(_SC_CLK_TCK)) / seconds;
  EXPECT_LT(share, 0.02) << "processor share while idle";
  EXPECT_LT(switches1 - switches0, 20) << "wake-ups while idle";
  closeWindow(mainWindow());
  answerQuit(true);
  EXPECT_EQ(wait_exit(), 0);
}

}  // namespace
