// The built program on a real X server (a private Xvfb): its main window appears with the
// program's title, shows what the program drew, and closing it from the window manager ends the
// program normally.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using xvfb::Clock;
using xvfb::kPatience;

class ProgramOnDisplay : public testing::Test {
 protected:
  void SetUp() override {
    if (!xvfb::Server::available()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    ASSERT_TRUE(server_.start("1024x768x24")) << "the private X server did not start";
    ASSERT_EQ(system(("mkdir -p " + (dir_ / "cfg") + " " + (dir_ / "work") + " " + (dir_ / "xdg")).c_str()), 0);
    TempDir::write(dir_ / "cfg/Tessaray.ini", "[FFT]\nMax2DPower=3\nMax1DPower=4\n");
    TempDir::write(dir_ / "cfg/Tessaray.cfg", "# Tessaray default config\n");
    x_ = XOpenDisplay(server_.display().c_str());
    ASSERT_NE(x_, nullptr);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (x_) XCloseDisplay(x_);
  }

  void start(std::vector<std::string> args) {
    args.insert(args.begin(), TS_TESSARAY_BIN);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** p = environ; *p; ++p) {
      std::string s = *p;
      if (s.rfind("TB_", 0) == 0 || s.rfind("XDG_", 0) == 0 || s.rfind("DISPLAY=", 0) == 0) continue;
      env.push_back(s);
    }
    env.push_back("DISPLAY=" + server_.display());
    env.push_back("TB_CONFIG_DIR=" + (dir_ / "cfg"));
    env.push_back("TB_WORK_DIR=" + (dir_ / "work"));
    env.push_back("XDG_DATA_HOME=" + (dir_ / "data"));
    env.push_back("XDG_CONFIG_HOME=" + (dir_ / "xdg"));
    env.push_back("XDG_RUNTIME_DIR=" + (dir_ / "xdg"));
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, (dir_ / "work").c_str());
    posix_spawn_file_actions_addopen(&fa, 1, (dir_ / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    ASSERT_EQ(posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
  }

  // The top-level windows named name (mapped or not).
  std::vector<Window> named(const char* name) {
    std::vector<Window> found;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &n)) return found;
    for (unsigned i = 0; i < n; ++i) {
      char* title = nullptr;
      if (XFetchName(x_, children[i], &title) && title) {
        if (std::string(title) == name) found.push_back(children[i]);
        XFree(title);
      }
    }
    if (children) XFree(children);
    return found;
  }
  template <class F>
  bool wait_for(F done) {
    auto until = Clock::now() + kPatience;
    while (!done()) {
      if (Clock::now() > until) return false;
      usleep(50000);
    }
    return true;
  }
  // The program's main window once it is viewable (None when it does not appear in time).
  Window viewableMain() {
    std::vector<Window> windows;
    bool up = wait_for([&] {
      windows = named("Tessaray");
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
  // The program's exit status (128 + signal when killed), or -1 when it did not end in time.
  int wait_exit() {
    int st = 0;
    bool ended = wait_for([&] { return waitpid(pid_, &st, WNOHANG) == pid_; });
    if (!ended) return -1;
    pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }

  xvfb::Server server_;
  TempDir dir_;
  Display* x_ = nullptr;
  pid_t pid_ = -1;
};

TEST_F(ProgramOnDisplay, MainWindowAppearsShowsItsDrawingAndClosesTheProgram) {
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
  // The window shows the main window's white background all over (the bare server shows its
  // root pattern, and an undrawn window black).
  xvfb::Xwd shot;
  std::string file = dir_ / "shot.xwd";
  bool white = wait_for([&] {
    if (!xvfb::screenshot(server_.display(), windows[0], file, &shot)) return false;
    for (uint32_t p : shot.pixels)
      if (p != 0xFFFFFF) return false;
    return shot.width == 1024 && shot.height == 768;
  });
  EXPECT_TRUE(white) << "the screenshot is not the white background";

  // The window manager's close request ends the program normally.
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = windows[0];
  ev.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(x_, "WM_DELETE_WINDOW", False));
  XSendEvent(x_, windows[0], False, 0, &ev);
  XSync(x_, False);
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

}  // namespace
