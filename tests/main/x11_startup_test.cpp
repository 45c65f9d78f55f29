// The built program on a real X server (a private Xvfb): its main window appears with the
// program's title and shows the desktop; closing it from the window manager or Control+C asks the
// quit question, which real clicks answer, in every state the program can be in; idle, the
// program does not wake up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "desktop/app_file_fixture.h"
#include "support/ocr_words.h"
#include "support/script_cache.h"
#include "support/program_on_display.h"
#include "support/served_board.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include "test_data.h"

extern char** environ;

namespace x11_startup_test {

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
    return std::move(shot.pixels);
  }
  // The confirmer's yellow area on the screen: x0, y0, x1, y1 (inclusive); false when none shows.
  // The area is a filled box: yellow text (the start-up logo's headings) is not one.
  bool question(int box[4]) {
    std::vector<uint32_t> p = screen();
    int x0 = 1024, y0 = 768, x1 = -1, y1 = -1;
    long count = 0;
    // Through a plain pointer: test code is built unoptimised, and the waits look at many screens.
    for (int y = 0; y < 768 && !p.empty(); ++y) {
      const uint32_t* row = p.data() + size_t(y) * 1024;
      for (int x = 0; x < 1024; ++x)
        if (row[x] == kYellow) {
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
          ++count;
        }
    }
    box[0] = x0, box[1] = y0, box[2] = x1, box[3] = y1;
    return x1 - x0 > 100 && y1 - y0 > 40 && 2 * count > long(x1 - x0 + 1) * long(y1 - y0 + 1);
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

  // The bundled simulated camera held by another program of the user's, through its lock in the
  // user's private runtime directory: the lock's descriptor (the hold ends when it is closed).
  int holdCamera() {
    EXPECT_EQ(system((std::string("cp -r ") + TS_BUNDLED_CFG + "/* " + (dir_ / "cfg/")).c_str()), 0);
    // The bundled list without its demonstration application: these tests are about the instrument.
    TempDir::write(dir_ / "cfg/Tessaray.cfg", "# Tessaray default config\n");
    std::string ini = TempDir::read(dir_ / "cfg/Tessaray.ini");  // small FFT plans
    ini.replace(ini.find("Max2DPower=6"), 12, "Max2DPower=3");
    ini.replace(ini.find("Max1DPower=8"), 12, "Max1DPower=4");
    TempDir::write(dir_ / "cfg/Tessaray.ini", ini);
    EXPECT_EQ(chmod((dir_ / "xdg").c_str(), 0700), 0);
    EXPECT_EQ(system(("mkdir -p -m 700 " + (dir_ / "xdg/tessaray")).c_str()), 0);
    int other = open((dir_ / "xdg/tessaray/QUORTSCAL.lock").c_str(), O_RDWR | O_CREAT, 0600);
    EXPECT_GE(other, 0);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    return other;
  }
  // The start-up's question about the held camera, an error box with its red title bar, stands
  // on the window.
  bool cameraQuestionAsked() {
    std::vector<uint32_t> p = screen();
    return std::count(p.data(), p.data() + p.size(), kErrorTitle) > 1000;  // plain pointers: test code is unoptimised
  }
  // Waits for the program's main window and the camera question on it; the window, or None.
  Window cameraQuestion() {
    const std::string said = "Cannot get exclusive access to frame grabber.";
    Window w = None;
    const bool logged =
        wait_for([&] { return TempDir::read(dir_ / "work/TessaLog.txt").find(said) != std::string::npos; });
    EXPECT_TRUE(logged) << TempDir::read(dir_ / "work/TessaLog.txt");
    const bool shown = logged && wait_for([&] { return (w = mainWindow()) != None; });
    const bool asked = shown && wait_for([&] { return cameraQuestionAsked(); });
    EXPECT_TRUE(asked) << "the question is not on the screen";
    return asked ? w : None;
  }
  // The desktop colour (0.1, 0.2, 0.2) and the confirmer's yellow (0.95, 0.95, 0) in 8-bit
  // components trunc(c x 255 + 0.5).
  static constexpr uint32_t kDesktop = 26 << 16 | 51 << 8 | 51;
  static constexpr uint32_t kYellow = 242 << 16 | 242 << 8;
  static constexpr uint32_t kIconYellow = 0xF0F0BD;
  // The title bar of an error box (0.9, 0, 0).
  static constexpr uint32_t kErrorTitle = 230u << 16;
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
  // The window shows the desktop colour (the bare server shows its root pattern, and an undrawn
  // window black) with the start-up logo centred on it: everything that is not the desktop's
  // colour lies in one box around the middle.
  xvfb::Xwd shot;
  std::string file = dir_ / "shot.xwd";
  int box[4] = {};
  auto notDesktop = [&] {
    box[0] = 1024, box[1] = 768, box[2] = -1, box[3] = -1;
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x)
        if (shot.at(x, y) != kDesktop)
          box[0] = std::min(box[0], x), box[1] = std::min(box[1], y), box[2] = std::max(box[2], x),
          box[3] = std::max(box[3], y);
    return box[2] >= 0;
  };
  bool logo = wait_for([&] {
    return xvfb::screenshot(shared_->display(), windows[0], file, &shot) && shot.width == 1024 &&
           shot.height == 768 && notDesktop() && shot.at(0, 0) == kDesktop;
  });
  EXPECT_TRUE(logo) << "no logo on the desktop";
  EXPECT_NEAR((box[0] + box[2]) / 2, 512, 2);
  EXPECT_NEAR((box[1] + box[3]) / 2, 384, 2);
  EXPECT_GT(box[2] - box[0], 200) << "the logo's lines are at least this wide";
  EXPECT_GT(box[3] - box[1], 200) << "thirteen lines";
  // The first press takes it away: the desktop colour all over.
  ASSERT_EQ(xdotool({"mousemove", "20", "20", "click", "1"}), 0);
  bool shown = wait_for([&] {
    return xvfb::screenshot(shared_->display(), windows[0], file, &shot) && shot.width == 1024 &&
           shot.height == 768 && !notDesktop();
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
  // The shut-down ran as usual: the placement was stored. Having none at the first start is no
  // error.
  EXPECT_NE(TempDir::read(dir_ / "cfg/Tessaray.ini").find("[Window]\nPlacement="), std::string::npos);
  const std::string log = TempDir::read(dir_ / "work/TessaLog.txt");
  EXPECT_NE(log.find("Main window: no saved placement\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Error reading value"), std::string::npos) << log;
}

// The main window carries its icon for the window system: the name and, as the picture, the
// desktop's icon face: a 96 x 40 pale yellow label field in a 2-pixel border of the foreground
// colour (0, 0.71, 0.71), the window's title in black in its middle.
TEST_F(ProgramOnDisplay, TheMainWindowCarriesItsIconForTheWindowSystem) {
  start({});
  const Window w = viewableMain();
  ASSERT_NE(w, None) << TempDir::read(dir_ / "out.txt");
  // The window shows before the desktop has finished starting: the icon follows it.
  char* name = nullptr;
  ASSERT_TRUE(wait_for([&] {
    if (name) XFree(name), name = nullptr;
    return XGetIconName(x_, w, &name) && name;
  })) << "no icon name";
  EXPECT_STREQ(name, "Tessaray");
  XFree(name);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* raw = nullptr;
  ASSERT_TRUE(wait_for([&] {
    if (raw) XFree(raw), raw = nullptr;
    return XGetWindowProperty(x_, w, XInternAtom(x_, "_NET_WM_ICON", False), 0, 1 << 20, False, XA_CARDINAL, &type,
                              &format, &count, &after, &raw) == Success &&
           raw && count >= 2;
  })) << "no icon picture";
  ASSERT_EQ(format, 32);
  // Format 32 comes to the client as longs.
  const auto* v = reinterpret_cast<const unsigned long*>(raw);
  ASSERT_GE(count, 2u);
  const unsigned long width = v[0], height = v[1];
  ASSERT_EQ(width, 100u);
  ASSERT_EQ(height, 44u);
  ASSERT_EQ(count, 2 + width * height);
  auto at = [&](unsigned long x, unsigned long y) { return uint32_t(v[2 + y * width + x] & 0xFFFFFFFFu); };
  const uint32_t border = 0xFF000000u | 181 << 8 | 181, face = 0xFF000000u | kIconYellow, ink = 0xFF000000u;
  for (unsigned long i = 0; i < 2; ++i) {
    EXPECT_EQ(at(i, 22), border) << i;
    EXPECT_EQ(at(width - 1 - i, 22), border) << i;
    EXPECT_EQ(at(50, i), border) << i;
    EXPECT_EQ(at(50, height - 1 - i), border) << i;
  }
  EXPECT_EQ(at(2, 2), face);
  EXPECT_EQ(at(width - 3, height - 3), face);
  // The label: black, centred in the face, the rest of the face pale yellow.
  long black = 0, other = 0, left = long(width), right = -1;
  for (unsigned long y = 2; y < height - 2; ++y)
    for (unsigned long x = 2; x < width - 2; ++x) {
      const uint32_t p = at(x, y);
      if (p == ink) {
        ++black;
        left = std::min(left, long(x)), right = std::max(right, long(x));
      } else if (p != face) {
        ++other;
      }
    }
  EXPECT_GT(black, 40) << "the title's letters";
  EXPECT_EQ(other, 0);
  EXPECT_NEAR((left + right) / 2.0, width / 2.0, 2.0);
  XFree(raw);
  closeWindow(w);
  answerQuit(true);
  EXPECT_EQ(wait_exit(), 0) << TempDir::read(dir_ / "out.txt");
}

// Start, quit, start: the second window has the first one's size and place, as the X server
// sees them, whether the first filled the screen (no stored placement) or the user moved and
// sized it.
TEST_F(ProgramOnDisplay, PlacementIsKeptAtExitAndRestoredAtStart) {
  struct Case {
    const char* name;
    bool moved;  // the first window is moved to (40, 30) and sized 800 x 600
    int x, y, width, height;
  } const cases[] = {
      {"first start, filling the screen", false, 0, 0, 1024, 768},
      {"moved and sized by the user", true, 40, 30, 800, 600},
  };
  // The window's rectangle on the screen, as the server has it.
  auto geometry = [&](Window w, int r[4]) {
    XWindowAttributes a;
    Window child;
    return XGetWindowAttributes(x_, w, &a) &&
           XTranslateCoordinates(x_, w, DefaultRootWindow(x_), 0, 0, &r[0], &r[1], &child) &&
           (r[2] = a.width, r[3] = a.height, true);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir::write(dir_ / "cfg/Tessaray.ini", "[FFT]\nMax2DPower=3\nMax1DPower=4\n");
    start({});
    Window w = viewableMain();
    ASSERT_NE(w, None) << TempDir::read(dir_ / "out.txt");
    if (c.moved) {
      XMoveResizeWindow(x_, w, c.x, c.y, unsigned(c.width), unsigned(c.height));
      XSync(x_, False);
    }
    int first[4] = {};
    ASSERT_TRUE(wait_for([&] {
      return geometry(w, first) && first[0] == c.x && first[1] == c.y && first[2] == c.width && first[3] == c.height;
    })) << first[0] << "," << first[1] << " " << first[2] << "x" << first[3];
    // No wait for the program to see the new place: the server queued its news of it to the
    // program before the close request, and the program takes its window events in order.
    closeWindow(w);
    answerQuit(true);
    ASSERT_EQ(wait_exit(), 0) << TempDir::read(dir_ / "out.txt");
    start({});
    w = viewableMain();
    ASSERT_NE(w, None);
    int second[4] = {};
    EXPECT_TRUE(wait_for([&] {
      return geometry(w, second) && std::equal(second, second + 4, first);
    })) << second[0] << "," << second[1] << " " << second[2] << "x" << second[3] << "\n"
        << TempDir::read(dir_ / "cfg/Tessaray.ini");
    closeWindow(w);
    answerQuit(true);
    ASSERT_EQ(wait_exit(), 0);
    EXPECT_TRUE(wait_for([&] { return mainWindow() == None; }));
  }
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

// The bundled simulated camera held by another program of the user's: the program says so on the
// screen and goes on without it when the user does not quit.
TEST_F(ProgramOnDisplay, CameraInUseIsSaidOnTheScreen) {
  const int other = holdCamera();
  ASSERT_GE(other, 0);
  start({});
  const Window w = cameraQuestion();
  ASSERT_NE(w, None);
  auto asked = [&] { return cameraQuestionAsked(); };
  // No: go on without it (typed until the question has it).
  ASSERT_TRUE(wait_for([&] {
    if (!asked()) return true;
    xdotool({"key", "--window", std::to_string(w), "Escape"});
    usleep(400000);
    return false;
  }));
  ASSERT_NE(viewableMain(), None);
  ASSERT_EQ(xdotool({"mousemove", "20", "20", "click", "1"}), 0);  // the logo goes
  EXPECT_TRUE(wait_for([&] {
    std::vector<uint32_t> p = screen();
    return !p.empty() && p[384 * 1024 + 512] == kDesktop;
  })) << "the question stayed";
  EXPECT_EQ(waitpid(pid_, nullptr, WNOHANG), 0) << "the program ended after No";
  closeWindow(mainWindow());
  answerQuit(true);
  EXPECT_EQ(wait_exit(), 0) << TempDir::read(dir_ / "out.txt");
  close(other);
}

// An interrupt or termination request while the start-up's question about the held camera is up
// ends the program through its orderly exit within moments, as at any other time, whatever the
// shell that started the test left ignored.
TEST_F(ProgramOnDisplay, ASignalEndsTheProgramWhileTheStartUpAsks) {
  const SigintIgnoredOnEntry as_a_background_job;
  const int other = holdCamera();
  ASSERT_GE(other, 0);
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
    unlink((dir_ / "work/TessaLog.txt").c_str());
    start({});
    ASSERT_NE(cameraQuestion(), None) << TempDir::read(dir_ / "out.txt");
    const auto asked = Clock::now();
    ASSERT_EQ(kill(pid_, sig), 0);
    // Timed to the orderly exit's last log line: what the process does after it (the sanitizers'
    // checks at exit) is no part of honouring the request.
    const std::string ended = "Program ended on signal " + std::to_string(sig);
    for (int i = 0; i < 1000 && TempDir::read(dir_ / "work/TessaLog.txt").find(ended) == std::string::npos; ++i)
      usleep(10000);
    const double seconds = std::chrono::duration<double>(Clock::now() - asked).count();
    // A program that went on asking would have to be killed.
    if (seconds > 9) kill(pid_, SIGKILL);
    // The orderly exit ends with status 256 + the signal; the parent sees its low byte.
    EXPECT_EQ(wait_exit(), sig) << TempDir::read(dir_ / "out.txt");
    EXPECT_LT(seconds, 2.0);
    EXPECT_TRUE(wait_for([&] { return mainWindow() == None; }));
  }
  close(other);
}

// A termination request while the user holds a menu open or the quit question is up ends the
// program through its orderly exit within moments: the loops that wait for the menu's release or
// the question's answer are woken and let go. A menu let go then chooses nothing, even with the
// pointer on an entry: "New Application" under the pointer would put a new application's icon on
// the desktop.
TEST_F(ProgramOnDisplay, ASignalEndsTheProgramWhileAMenuIsHeldOrTheQuitQuestionAsks) {
  enum class Held { kMenu, kMenuOnEntry, kQuestion };
  for (const Held held : {Held::kMenu, Held::kMenuOnEntry, Held::kQuestion}) {
    SCOPED_TRACE(held == Held::kMenu         ? "the main menu held"
                 : held == Held::kMenuOnEntry ? "the main menu held on New Application"
                                             : "the quit question");
    unlink((dir_ / "work/TessaLog.txt").c_str());
    start({});
    const Window w = viewableMain();
    ASSERT_NE(w, None) << TempDir::read(dir_ / "out.txt");
    ASSERT_EQ(xdotool({"mousemove", "20", "20", "click", "1"}), 0);  // the logo goes
    std::vector<uint32_t> settled;
    ASSERT_TRUE(wait_for([&] {
      settled = screen();
      return !settled.empty() && settled[384 * 1024 + 512] == kDesktop;
    }));
    const bool menu = held != Held::kQuestion;
    if (menu) {
      std::vector<uint32_t> opened;
      ASSERT_EQ(xdotool({"mousemove", "400", "300", "mousedown", "3"}), 0);
      ASSERT_TRUE(wait_for([&] {
        opened = screen();
        return !opened.empty() && opened != settled;
      })) << "no menu on the screen";
      if (held == Held::kMenuOnEntry) {
        // The menu hangs from the pointer, its title on top and a row of 18 pixels for each
        // entry: "New Application" is the eighth below the title.
        ASSERT_EQ(xdotool({"mousemove", "420", "454"}), 0);
        ASSERT_TRUE(wait_for([&] {
          std::vector<uint32_t> p = screen();
          return !p.empty() && p != opened;
        })) << "the entry did not light";
      }
    } else {
      controlC(w);
      int b[4];
      ASSERT_TRUE(wait_for([&] { return question(b); })) << TempDir::read(dir_ / "out.txt");
    }
    const auto asked = Clock::now();
    ASSERT_EQ(kill(pid_, SIGTERM), 0);
    const std::string ended = "Program ended on signal " + std::to_string(SIGTERM);
    // A new application's icon: its pale yellow at the desktop's lower left.
    bool chosen = false;
    for (int i = 0; i < 1000 && TempDir::read(dir_ / "work/TessaLog.txt").find(ended) == std::string::npos; ++i) {
      if (held == Held::kMenuOnEntry) {
        const std::vector<uint32_t> p = screen();
        long icon = 0;
        for (size_t y = 700; y < 768 && !p.empty(); ++y)
          for (size_t x = 0; x < 200; ++x) icon += p[y * 1024 + x] == kIconYellow;
        chosen = chosen || icon > 1000;
      }
      usleep(10000);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - asked).count();
    if (seconds > 9) kill(pid_, SIGKILL);
    if (menu) {
      EXPECT_EQ(xdotool({"mouseup", "3"}), 0);
    }
    EXPECT_FALSE(chosen) << "the entry under the pointer was chosen";
    EXPECT_EQ(wait_exit(), SIGTERM) << TempDir::read(dir_ / "out.txt");
    EXPECT_LT(seconds, 2.0);
    EXPECT_TRUE(wait_for([&] { return mainWindow() == None; }));
  }
}

// While the start-up's question about the held camera waits for an answer, the program sleeps:
// under 2 % of a core over 5 seconds, as an idle program.
TEST_F(ProgramOnDisplay, TheStartUpQuestionWaitsWithoutSpinning) {
  const int other = holdCamera();
  ASSERT_GE(other, 0);
  // On the bundled CAN interferometer, whose bridge has threads and devices of its own.
  std::string ini = TempDir::read(dir_ / "cfg/Tessaray.ini");
  const std::string sim = "CalibrationFile=SimInstrument.cal";
  ASSERT_NE(ini.find(sim), std::string::npos);
  ini.replace(ini.find(sim), sim.size(), "CalibrationFile=CanRqi.cal");
  TempDir::write(dir_ / "cfg/Tessaray.ini", ini);
  ASSERT_EQ(system((std::string("cp ") + TS_BUNDLED_CFG + "/Tessaray.cfg " + (dir_ / "cfg/")).c_str()), 0);
  start({});
  ASSERT_NE(cameraQuestion(), None) << TempDir::read(dir_ / "out.txt");
  auto ticks = [&] {
    const std::string stat = TempDir::read("/proc/" + std::to_string(pid_) + "/stat");
    long utime = 0, stime = 0;
    const size_t close = stat.rfind(')');
    if (close != std::string::npos)
      std::sscanf(stat.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime);
    return utime + stime;
  };
  const long ticks0 = ticks();
  const auto t0 = Clock::now();
  usleep(5000000);  // the span measured, not a wait for an event
  const long ticks1 = ticks();
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  const double share = double(ticks1 - ticks0) / double(sysconf(_SC_CLK_TCK)) / seconds;
  EXPECT_LT(share, 0.02) << "processor share while the question waits";
  EXPECT_TRUE(cameraQuestionAsked()) << "the question went away unanswered";
  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  EXPECT_EQ(wait_exit(), SIGTERM) << TempDir::read(dir_ / "out.txt");
  close(other);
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
  usleep(300000);  // a program that ends at the No has ended within this span: the span is what is checked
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
      // The user's own remote-control settings (the bundled folder has none here).
      ASSERT_EQ(system(("mkdir -p -m 700 " + (dir_ / "xdg/tessaray")).c_str()), 0);
      std::string cfg = dir_ / "xdg/tessaray/trc_server.ini";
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
      // Each wake-up ends in a voluntary switch as the thread goes back to sleep; the involuntary
      // ones count how often a busy machine preempted a running thread, which is not ours to judge.
      const std::string key = "\nvoluntary_ctxt_switches:";
      size_t k = status.find(key);
      if (k != std::string::npos) *switches += std::atol(status.c_str() + k + key.size());
    }
    std::string stat = TempDir::read("/proc/" + std::to_string(pid_) + "/stat");
    long utime = 0, stime = 0;
    size_t close = stat.rfind(')');
    std::sscanf(stat.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime);
    return utime + stime;
  };
  // The start-up's last drawing and messages settle: a fifth of a second with no processor time
  // and at most one wake-up of its threads.
  long switches0 = 0, switches1 = 0;
  long ticks0 = usage(&switches0);
  ASSERT_TRUE(wait_for([&] {
    usleep(200000);
    const long before = switches0, ticks = ticks0;
    ticks0 = usage(&switches0);
    return ticks0 == ticks && switches0 - before <= 1;
  })) << "the program never rests";
  auto t0 = Clock::now();
  usleep(2000000);  // the idle span measured, not a wait for an event
  long ticks1 = usage(&switches1);
  double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  double share = double(ticks1 - ticks0) / double(sysconf(_SC_CLK_TCK)) / seconds;
  EXPECT_LT(share, 0.02) << "processor share while idle";
  EXPECT_LT(switches1 - switches0, 20) << "wake-ups while idle";
  closeWindow(mainWindow());
  answerQuit(true);
  EXPECT_EQ(wait_exit(), 0);
}

// A profiler whose stage has an axis that never finds its home (the search runs on until its
// 50 s time limit): the start-up asks whether to home, shows the search, and Escape typed on the
// window, or a remote-control client's abort, ends it within moments with the reason in a box; the
// program then goes on to its desktop. The remote-control server listens during the start-up: a
// client's request that comes meanwhile waits and is served once the program is up.
TEST_F(ProgramOnDisplay, EscapeOrARemoteAbortEndsTheStartUpSearchForAHomeThatIsNeverFound) {
  std::string scenario = TempDir::read(std::string(TS_SCENARIOS) + "/vktr_pifoc.ini");
  const std::string y = "[axis Y]\nnode = 2\npitch = 100000\nhome_type = 1\n";
  ASSERT_NE(scenario.find(y), std::string::npos);
  scenario.replace(scenario.find(y), y.size(), y + "home_found = 0\nhome_seconds = 600\n");
  const std::string z = "home_type = 5\n";  // the focus axis is homed already
  scenario.replace(scenario.find(z), z.size(), z + "homed = 1\n");
  TempDir::write(dir_ / "scenario.ini", scenario);
  ASSERT_TRUE(run_python_cached(TS_MAKE_SCENARIO, {script_input(dir_ / "scenario.ini"), script_output(dir_ / "cfg")}).ok());
  ASSERT_TRUE(
      run_python_cached(TS_MAKE_RAMPS, {script_output(dir_ / "cfg/ramps"), "--serial 100005 --pifoc 4711 --rate 30"}).ok());
  auto log = [&] { return TempDir::read(dir_ / "work/TessaLog.txt"); };
  // How many pixels of the colour the screen shows (a box's title bar: green for a message or a
  // question, red for an error).
  auto shown = [&](uint32_t colour) {
    std::vector<uint32_t> p = screen();
    return std::count(p.data(), p.data() + p.size(), colour);  // plain pointers: test code is unoptimised
  };
  constexpr uint32_t kGreen = 230 << 8, kRed = kErrorTitle;
  // The remote-control client, with the program's runtime directory; its output in out (with
  // then = "&", started in the background).
  auto client = [&](const std::string& args, const std::string& out, const char* then = "") {
    return system(("XDG_RUNTIME_DIR=" + (dir_ / "xdg") + " " + TS_REMOTE_BIN + " --endpoint homing " + args +
                   " > " + (dir_ / out) + " 2>&1 " + then)
                      .c_str());
  };
  // The connections the program's server has taken: the kernel lists each accepted one as
  // connected (state 03) under the name its listening socket was bound to, in the program's private
  // runtime directory; the listening socket itself is not connected.
  auto accepted = [&] {
    const std::string table = TempDir::read("/proc/net/unix"), mine = dir_ / "xdg/tessaray/";
    int n = 0;
    for (size_t at = 0, nl; (nl = table.find('\n', at)) != std::string::npos; at = nl + 1) {
      const std::string line = table.substr(at, nl - at);
      char state[8] = "", path[4096] = "";
      if (std::sscanf(line.c_str(), "%*s %*s %*s %*s %*s %7s %*s %4095s", state, path) == 2 &&
          std::strcmp(state, "03") == 0 && std::string(path).rfind(mine, 0) == 0)
        ++n;
    }
    return n;
  };
  for (const bool remote : {false, true}) {
    SCOPED_TRACE(remote ? "a remote client's abort" : "Escape on the window");
    unlink((dir_ / "work/TessaLog.txt").c_str());
    if (remote)
      TempDir::write(dir_ / "cfg/trc_server.ini",
                     "[TessarayRemoteControlServer]\nEnabled=yes\nAutoStart=YES\nProtocolSequence=ncalrpc\n"
                     "EndPoint=homing\n");
    ServedBoard board(dir_ / "cfg/sim_board.ini");
    ASSERT_FALSE(board.port().empty());
    TempDir::write(dir_ / "cfg/Tessaray.ini",
                   "[FFT]\nMax2DPower=3\nMax1DPower=4\n[Instrument]\nCalibrationFile=simpifoc.1\n"
                   "AcquisitionLibrary=libDuVud.so\n[SerialPorts]\nCOM4=" + board.port() + "\n");
    start({});
    Window w = None;
    ASSERT_TRUE(wait_for([&] { return (w = mainWindow()) != None; }));
    // The question stands on the screen before the desktop's loop runs.
    ASSERT_TRUE(wait_for([&] { return log().find("Effective motion config file") != std::string::npos; })) << log();
    ASSERT_TRUE(wait_for([&] { return shown(kGreen) > 2000; })) << "the question is not on the screen\n" << log();
    // YES: home them (typed until the question, which follows the motion controller's box, has it).
    ASSERT_TRUE(wait_for([&] {
      if (log().find(" Finding all home positions. ") != std::string::npos) return true;
      xdotool({"key", "--window", std::to_string(w), "Return"});
      usleep(400000);
      return false;
    })) << log();
    // The search runs from here on, under its box, until its time limit.
    EXPECT_TRUE(wait_for([&] { return shown(kGreen) > 2000; })) << "the search is not shown";
    if (remote) {
      // A request the program cannot take while it starts up waits for it.
      unlink((dir_ / "early.txt").c_str());
      ASSERT_EQ(client("active", "early.txt", "&"), 0);
      // Its connection taken, its request follows at once: long before the start-up can end, which
      // needs the abort and the answer to its box.
      ASSERT_TRUE(wait_for([&] { return accepted() > 0; })) << "the early client's connection was not taken";
    }
    const auto asked = Clock::now();
    if (remote) {
      ASSERT_EQ(client("abort 1", "abort.txt"), 0) << TempDir::read(dir_ / "abort.txt");
      EXPECT_EQ(TempDir::read(dir_ / "abort.txt"), "status 0x00000000 (done)\n");
    } else {
      ASSERT_EQ(xdotool({"key", "--window", std::to_string(w), "Escape"}), 0);
    }
    ASSERT_TRUE(wait_for([&] { return log().find("ERR_TIDEBASE_ABORTED") != std::string::npos; })) << log();
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(5)) << "the search did not end at the Escape";
    EXPECT_EQ(log().find("found no home"), std::string::npos) << log();
    // The reason stands in an error box until it is taken away.
    ASSERT_TRUE(wait_for([&] { return shown(kRed) > 1000; })) << "no error box";
    EXPECT_TRUE(wait_for([&] {
      if (shown(kRed) == 0) return true;
      xdotool({"key", "--window", std::to_string(w), "Return"});
      usleep(400000);
      return false;
    })) << "the error box stayed";
    EXPECT_EQ(waitpid(pid_, nullptr, WNOHANG), 0) << "the program ended";
    if (remote) {
      EXPECT_TRUE(wait_for([&] { return !TempDir::read(dir_ / "early.txt").empty(); }));
      EXPECT_EQ(TempDir::read(dir_ / "early.txt"), "status 0x00000000 (done)\n");
      ASSERT_EQ(client("state", "state.txt"), 0);
      EXPECT_EQ(TempDir::read(dir_ / "state.txt"), "status 0x00000000 (done)\nstate 2\n")
          << "the abort of the start-up is not kept for later";
    }
    closeWindow(mainWindow());
    answerQuit(true);
    EXPECT_EQ(wait_exit(), 0) << TempDir::read(dir_ / "out.txt");
    EXPECT_TRUE(wait_for([&] { return mainWindow() == None; }));
  }
}

// A profiler whose board's serial port cannot be opened: the question on the screen says the
// instrument cannot be talked to, which port and why (the log has the port's error too), not that
// something went wrong inside the program; answered No twice the program goes on without the
// instrument.
TEST_F(ProgramOnDisplay, ABoardWhosePortCannotBeOpenedIsReportedInWords) {
  ASSERT_TRUE(run_python_cached(TS_MAKE_SCENARIO, {script_input(std::string(TS_SCENARIOS) + "/vktr_pifoc.ini"),
                                                   script_output(dir_ / "cfg")})
                  .ok());
  TempDir::write(dir_ / "cfg/Tessaray.ini",
                 "[FFT]\nMax2DPower=3\nMax1DPower=4\n[Instrument]\nCalibrationFile=simpifoc.1\n"
                 "AcquisitionLibrary=libDuVud.so\n[SerialPorts]\nCOM4=" + (dir_ / "no-such-tty") + "\n");
  auto log = [&] { return TempDir::read(dir_ / "work/TessaLog.txt"); };
  auto errorBox = [&] {
    std::vector<uint32_t> p = screen();
    return std::count(p.data(), p.data() + p.size(), kErrorTitle) > 1000;  // plain pointers: test code is unoptimised
  };
  start({});
  Window w = None;
  ASSERT_TRUE(wait_for([&] { return (w = mainWindow()) != None; }));
  ASSERT_TRUE(wait_for([&] { return log().find("ERR_CANT_OPEN_SERIAL") != std::string::npos; })) << log();
  ASSERT_TRUE(wait_for(errorBox)) << "no question on the screen\n" << log();
  EXPECT_EQ(log().find(" Internal error "), std::string::npos) << log();
  // The question names the port's device and the system's reason, as an outside OCR program reads
  // them.
  if (!xvfb::find_program("tesseract").empty()) {
    std::string read;
    EXPECT_TRUE(wait_for([&] {
      xvfb::Xwd shot;
      if (!xvfb::screenshot(shared_->display(), DefaultRootWindow(x_), dir_ / "screen.xwd", &shot)) return false;
      read = served::joined(served::ocr_words(shared_->display(), shot, dir_.path()));
      // The port's name in the program's small font reads as "ComM4" at times: its device names
      // it, whose "no-" reads as "no0-" beside some names of the test's folder.
      return read.find("Cannot open serial port") != std::string::npos &&
             read.find("such-tty") != std::string::npos && read.find("such file or directory") != std::string::npos;
    })) << read;
  }
  // No retry, then go on without the instrument: each question is answered once it reads keys.
  ASSERT_TRUE(wait_for([&] {
    if (log().find("FFT configuration") != std::string::npos) return true;  // the start-up went on
    if (errorBox()) xdotool({"key", "--window", std::to_string(w), "Escape"});
    usleep(400000);
    return false;
  })) << log();
  EXPECT_EQ(log().find(" Internal error "), std::string::npos) << log();
  EXPECT_EQ(waitpid(pid_, nullptr, WNOHANG), 0) << "the program ended";
  closeWindow(mainWindow());
  answerQuit(true);
  EXPECT_EQ(wait_exit(), 0) << TempDir::read(dir_ / "out.txt");
}

}  // namespace

}  // namespace x11_startup_test
