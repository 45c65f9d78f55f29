// The built program's desktop on a real X server (a private Xvfb), seen through screenshots taken
// by the X server's own dump and worked with xdotool: the icons of the application list along the
// bottom, the window of the application the list opens, an application opened from its icon and
// closed with its close gadget, what the pop-up menus and the quit question show while a person
// holds them open, and the interferometer application made through New Application that measures
// the configured instrument.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "desktop/app_file_fixture.h"
#include "support/program_on_display.h"
#include "support/run_shell.h"
#include "support/script_cache.h"
#include "support/served_board.h"
#include "test_data.h"

namespace x11_desktop_test {

namespace {

// Colours of the scheme in 8-bit components trunc(c x 255 + 0.5): the desktop (0.1, 0.2, 0.2),
// the icons (0.94, 0.94, 0.74), the title bars (0, 0, 1) with their text in the scheme's white
// (0.98), the confirmer's yellow (0.95, 0.95, 0).
constexpr uint32_t kDesktop = 26 << 16 | 51 << 8 | 51;
constexpr uint32_t kIcon = 240 << 16 | 240 << 8 | 189;
constexpr uint32_t kTitle = 255;
constexpr uint32_t kWhite = 250 << 16 | 250 << 8 | 250;
constexpr uint32_t kYellow = 242 << 16 | 242 << 8;
// The menus: entries on the background (0, 0.25, 0.25), the title bar and the entry under the
// pointer in the foreground (0, 0.71, 0.71), a frame lit (0.2, 0.47, 0.6) on its top and left
// and shaded (0, 0.2, 0.27) on its bottom and right.
constexpr uint32_t kMenu = 64 << 8 | 64;
constexpr uint32_t kLit = 181 << 8 | 181;
constexpr uint32_t kFrameLit = 51 << 16 | 120 << 8 | 153;
constexpr uint32_t kFrameShade = 51 << 8 | 69;
constexpr uint32_t kBlack = 0;
constexpr int kW = 1024, kH = 768;

struct Box {
  int x0 = kW, y0 = kH, x1 = -1, y1 = -1;
  int count = 0;
  bool found() const { return count > 0; }
  int cx() const { return (x0 + x1) / 2; }
  int cy() const { return (y0 + y1) / 2; }
};

class DesktopOnDisplay : public xvfb::ProgramOnDisplayTest {
 protected:
  void TearDown() override {
    // A case that failed while it held a menu open leaves the button up for the next test.
    if (HasFailure() && shared_) (void)xdotool({"mouseup", "3"});
    ProgramOnDisplayTest::TearDown();
    // The next test starts on an empty screen.
    if (shared_) wait_for([&] { return !find(kTitle).found() && !find(kIcon).found(); });
  }
  void start() { ProgramOnDisplayTest::start(TS_TESSARAY_BIN, {}); }
  std::vector<uint32_t> screen() {
    xvfb::Xwd shot;
    const std::string file = dir_ / "screen.xwd";
    if (xvfb::run_on(shared_->display(), {"xwd", "-silent", "-root", "-out", file}) != 0 ||
        !xvfb::read_xwd(file, &shot) || shot.width != kW || shot.height != kH)
      return {};
    return std::move(shot.pixels);
  }
  // Where the colour shows on the screen (within the rows from y0 down to y1).
  Box find(uint32_t color, const std::vector<uint32_t>& p, int y0 = 0, int y1 = kH) {
    Box b;
    // Through a plain pointer: test code is built unoptimised, and the waits look at many screens.
    for (int y = y0; y < y1 && !p.empty(); ++y) {
      const uint32_t* row = p.data() + size_t(y) * kW;
      for (int x = 0; x < kW; ++x)
        if (row[x] == color) {
          b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
          ++b.count;
        }
    }
    return b;
  }
  Box find(uint32_t color) { return find(color, screen()); }
  void click(int x, int y) {
    ASSERT_EQ(xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}), 0);
  }
  std::string log() { return TempDir::read(dir_ / "work/TessaLog.txt") + TempDir::read(dir_ / "out.txt"); }
  bool running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
  static size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  }

  // A pop-up menu as the screen shows it: its frame (outside corners) and its rows of text, each
  // by its middle line and whether it is lit (the title bar, the entry under the pointer).
  struct Menu {
    Box frame;
    std::vector<int> rows;
    std::vector<bool> lit;
  };
  // The menus on the screen from the one opened at the press point on, from left to right: a
  // frame begins with a lit column at least 30 pixels high and ends at the first shaded column
  // right of it (window frames left of or above the press point are not menus); a menu of one
  // entry is lower, and is looked for with a lower least height where no window can be mistaken
  // for one.
  std::vector<Menu> menus(const std::vector<uint32_t>& p, int press_x, int press_y, int least = 30) {
    std::vector<Menu> found;
    if (p.empty()) return found;
    const uint32_t* px = p.data();
    auto at = [px](int x, int y) { return px[size_t(y) * kW + size_t(x)]; };
    for (int x = std::max(press_x - 2, 1); x < kW; ++x)
      for (int y = std::max(press_y - 2, 0); y < kH; ++y) {
        // The scan of every pixel in place, not through a call each (test code is unoptimised).
        const uint32_t* here = px + size_t(y) * kW + size_t(x);
        if (*here != kFrameLit || here[-1] == kFrameLit) continue;
        const int y0 = y;
        while (y < kH && at(x, y) == kFrameLit) ++y;
        if (y - y0 < least) continue;
        Menu m;
        m.frame.x0 = x, m.frame.y0 = y0, m.frame.y1 = y - 1, m.frame.count = 1;
        int right = x + 2;
        while (right < kW && at(right, y0 + 4) != kFrameShade) ++right;
        m.frame.x1 = right;
        // Text is white, or black on a lit row; lines of one row lie less than 4 pixels apart.
        std::vector<std::pair<int, int>> spans;
        for (int r = y0 + 2; r < m.frame.y1 - 1; ++r) {
          bool text = false;
          for (int c = x + 2; c < right && !text; ++c) text = at(c, r) == kWhite || at(c, r) == kBlack;
          if (!text) continue;
          if (spans.empty() || r - spans.back().second >= 4) spans.emplace_back(r, r);
          spans.back().second = r;
        }
        for (auto [top, bottom] : spans) {
          m.rows.push_back((top + bottom) / 2);
          m.lit.push_back(at(x + 3, m.rows.back()) == kLit);
        }
        found.push_back(m);
      }
    return found;
  }
  // Whether the menus hold a menu at the level whose row is lit.
  static bool lit(const std::vector<Menu>& seen, size_t level, size_t row) {
    return level < seen.size() && row < seen[level].lit.size() && seen[level].lit[row];
  }
  // Control+C, then Yes on the quit question; the program ends normally.
  void quit() {
    ASSERT_EQ(xdotool({"mousemove", "500", "100"}), 0);
    ASSERT_EQ(xdotool({"key", "ctrl+c"}), 0);
    Box q;
    ASSERT_TRUE(wait_for([&] {
      q = find(kYellow);
      return q.x1 - q.x0 > 100 && q.y1 - q.y0 > 40;
    })) << "no quit question\n"
        << log();
    click(q.x0 + (q.x1 - q.x0) / 4, q.y0 + (q.y1 - q.y0) * 3 / 4);
    EXPECT_EQ(wait_exit(), 0) << log();
  }
  // The bundled configuration on its simulated CAN interferometer, with the remote-control server
  // on the endpoint "rqi" serving scripts from the work folder.
  void bundled_can_interferometer() {
    ASSERT_EQ(system((std::string("cp -r ") + TS_BUNDLED_CFG + "/* " + (dir_ / "cfg/")).c_str()), 0);
    std::string ini = TempDir::read(dir_ / "cfg/Tessaray.ini");
    for (auto [from, to] : {std::pair<const char*, const char*>{"Max2DPower=6", "Max2DPower=3"},
                            {"Max1DPower=8", "Max1DPower=4"},
                            {"CalibrationFile=SimInstrument.cal", "CalibrationFile=CanRqi.cal"}}) {
      ASSERT_NE(ini.find(from), std::string::npos) << from;
      ini.replace(ini.find(from), std::string(from).size(), to);
    }
    TempDir::write(dir_ / "cfg/Tessaray.ini", ini);
    TempDir::write(dir_ / "cfg/Tessaray.cfg", "# Tessaray default config\n");
    remote_server();
  }
  // The remote-control server on the endpoint "rqi", serving scripts from the work folder.
  void remote_server() {
    TempDir::write(dir_ / "cfg/trc_server.ini",
                   "[TessarayRemoteControlServer]\nEnabled=yes\nAutoStart=YES\nProtocolSequence=ncalrpc\n"
                   "EndPoint=rqi\nScriptDataDirs=" + (dir_ / "work") + "\n");
  }
  // A remote client's script run in the active application; the client's answer.
  std::string remote_script(const std::string& text) {
    TempDir::write(dir_ / "work/client.scr", text);
    return run_shell("XDG_RUNTIME_DIR=" + (dir_ / "xdg") + " " + TS_REMOTE_BIN + " --endpoint rqi --app file " +
                     (dir_ / "work/client.scr"));
  }
  // Once the desktop shows: New Application > the family's row (0 "RQI", 1 "Peralux") and that
  // entry of its sub-menu of `entries`, chosen with the pointer as a person does, until the
  // application's window opens.
  void open_from_new_application(size_t family, size_t entries, size_t entry) {
    std::vector<uint32_t> before;
    ASSERT_TRUE(wait_for([&] { return find(kDesktop, before = screen()).count > kW * kH / 2; })) << log();
    const auto act = [&](std::vector<std::string> a) { return xdotool(a) == 0; };
    ASSERT_TRUE(act({"mousemove", "900", "60", "click", "1"}));  // the start-up logo goes
    ASSERT_FALSE(find(kTitle).found()) << "no application yet";
    const int x = 300, y = 300;
    std::vector<Menu> seen;
    ASSERT_TRUE(inputUntil({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "3"},
                           [&] { return (seen = menus(screen(), x, y, 12)).size() == 1; }, {"mouseup", "3"}))
        << log();
    // New Application (the eighth entry under the title), then the family.
    for (size_t level = 0; level < 2; ++level) {
      const Menu m = seen.back();
      const size_t row = level == 0 ? 8 : family;
      ASSERT_LT(row, m.rows.size());
      const std::string y_row = std::to_string(m.rows[row]);
      // Onto the row, and once it is lit into its right end, where its sub-menu opens.
      ASSERT_TRUE(act({"mousemove", std::to_string(m.frame.x0 + 6), y_row}));
      ASSERT_TRUE(wait_for([&] { return lit(menus(screen(), x, y, 12), level, row); })) << "row " << row << " not lit";
      ASSERT_TRUE(act({"mousemove", std::to_string(m.frame.x1 - 3), y_row}));
      ASSERT_TRUE(wait_for([&] { return (seen = menus(screen(), x, y, 12)).size() == level + 2; }))
          << "no sub-menu at level " << level << "\n" << log();
    }
    const Menu sub = seen.back();
    ASSERT_EQ(sub.rows.size(), entries) << "the family's submenu";
    ASSERT_LT(entry, sub.rows.size());
    const std::string y_row = std::to_string(sub.rows[entry]);
    // Let go on the entry once it is lit under the pointer.
    ASSERT_TRUE(act({"mousemove", std::to_string(sub.frame.x0 + 10), y_row}));
    ASSERT_TRUE(wait_for([&] { return lit(menus(screen(), x, y, 12), 2, entry); })) << "entry " << entry << " not lit";
    ASSERT_TRUE(act({"mouseup", "3"}));
    ASSERT_TRUE(wait_for([&] { return find(kTitle).found(); })) << "no application window opened\n" << log();
  }
  // The RQI submenu holds RQI and the family's applications.
  void open_from_rqi_menu(size_t entry) { open_from_new_application(0, 13, entry); }
  // The remote client's script measures and saves slot 0; the outside reader finds a map of the
  // camera mode's size with the instrument's simulated sphere in it, every point valid.
  void measured_sphere_is_saved(int width, int height) {
    const std::string data = dir_ / "work/measured.dat";
    const std::string out = remote_script("measure\nsavedata(0, \"" + data + "\")\n");
    EXPECT_EQ(out.rfind("status 0x00000000 (done)\n", 0), 0u) << out << log();
    const std::string check = run_shell(std::string("/usr/bin/python3 ") + TS_MEASURE_E2E_REFERENCE + " " + data);
    double pv = -1, rms = -1;
    long long valid = -1;
    ASSERT_EQ(std::sscanf(check.c_str(), "%lf %lf %lld", &pv, &rms, &valid), 3) << check << log();
    EXPECT_EQ(run_shell(std::string("/usr/bin/python3 -c 'import sys; sys.path.insert(0, \"") + TS_TOOLS_DIR +
                        "\"); import read_data_file; p, a = read_data_file.read(sys.argv[1]); print(*p.shape[::-1])' " +
                        data),
              std::to_string(width) + " " + std::to_string(height) + "\n");
    EXPECT_EQ(valid, width * height);
    EXPECT_GT(pv, 1e-6) << "the sphere shows";
  }
};

// The list opens one application and shows the other as an icon: the screenshot shows one framed
// window with its title bar over the desktop and one icon at the lower left, nothing else.
TEST_F(DesktopOnDisplay, ScreenshotShowsTheListedApplications) {
  ASSERT_EQ(desktop_test::write_app_file(dir_ / "work/shown.app", "Shown"), "");
  ASSERT_EQ(desktop_test::write_app_file(dir_ / "work/iconic.app", "Iconic"), "");
  TempDir::write(dir_ / "cfg/Tessaray.cfg", "# Tessaray default config\n+shown.app,-\niconic.app,-\n");
  start();
  std::vector<uint32_t> p;
  Box title, icon;
  ASSERT_TRUE(wait_for([&] {
    p = screen();
    title = find(kTitle, p);
    icon = find(kIcon, p);
    return title.found() && icon.found();
  })) << log();
  xvfb::Xwd drawn;
  ASSERT_TRUE(settled(&drawn));  // the last drawing of the start-up
  p = drawn.pixels;
  title = find(kTitle, p);
  icon = find(kIcon, p);
  // One title bar, of one window in the middle of the screen.
  EXPECT_GT(title.x1 - title.x0, 200);
  EXPECT_LT(title.y1 - title.y0, 24);
  EXPECT_LT(std::abs(title.cx() + 18 - kW / 2), 40) << "the bar ends where the gadgets begin";
  // The title is written in it (white on blue).
  EXPECT_GT(find(kWhite, p, title.y0, title.y1 + 1).count, 20);
  // One icon at the lower left, in the second place of the row (the first stays with the open
  // application's icon, for when its window closes), with its text.
  EXPECT_GT(icon.x0, 100);
  EXPECT_LT(icon.x0, 140);
  EXPECT_GT(icon.y1, kH - 40);
  EXPECT_LT(icon.x1 - icon.x0, 120);
  EXPECT_LT(icon.y1 - icon.y0, 50);
  EXPECT_GT(find(0, p, icon.y0, icon.y1 + 1).count, 20) << "the icon's label";
  // Above the icon row and outside the window, the desktop colour.
  for (int y = 0; y < icon.y0 - 20; y += 7)
    for (int x = 0; x < kW; x += 7)
      if (y < title.y0 - 4 || x < title.x0 - 4 || x > title.x1 + 60) {
        ASSERT_EQ(p[size_t(y) * kW + size_t(x)], kDesktop) << x << "," << y;
      }
  quit();
}

// A person opens the application from its icon, then closes it with its close gadget: the
// window goes and the icon is back where it was.
TEST_F(DesktopOnDisplay, ApplicationOpensFromItsIconAndCloses) {
  ASSERT_EQ(desktop_test::write_app_file(dir_ / "work/demo.app", "Demo"), "");
  TempDir::write(dir_ / "cfg/Tessaray.cfg", "# Tessaray default config\ndemo.app,-\n");
  start();
  Box icon;
  ASSERT_TRUE(wait_for([&] { return (icon = find(kIcon)).found(); })) << log();
  xvfb::Xwd drawn;
  ASSERT_TRUE(settled(&drawn));
  icon = find(kIcon, drawn.pixels);
  EXPECT_FALSE(find(kTitle).found());
  Box title;
  ASSERT_TRUE(inputUntil({"mousemove", std::to_string(icon.cx()), std::to_string(icon.cy()), "click", "1"}, [&] {
    std::vector<uint32_t> p = screen();
    title = find(kTitle, p);
    return title.found() && !find(kIcon, p).found();
  })) << "the window did not open in place of the icon\n"
      << log();
  ASSERT_TRUE(settled(&drawn));
  title = find(kTitle, drawn.pixels);
  // The close gadget is the last of the two gadgets right of the bar (16 pixels each, 2 apart).
  click(title.x1 + 1 + 18 + 8, title.y0 + 9);
  Box back;
  ASSERT_TRUE(wait_for([&] {
    std::vector<uint32_t> p = screen();
    back = find(kIcon, p);
    return back.found() && !find(kTitle, p).found();
  })) << "the window did not close\n"
      << log();
  EXPECT_EQ(back.x0, icon.x0);
  EXPECT_EQ(back.y0, icon.y0);
  quit();
}

// What a person holds open, and what the X server's screenshot then shows. A menu row presses the
// right button (on the desktop, or in an application's window) and keeps it down while the pointer
// cascades into the sub-menu of the given entry of each menu; every menu is then on the screen in
// its frame, the title bar and each entry gone through lit, the other entries in the menu colour,
// each sub-menu beside the entry that opened it. Releasing away from the menus chooses nothing and
// puts back what they covered. A question row asks to quit with Control+C and answers with a key:
// Escape is No, Return the default button, Yes.
struct HeldMenu {
  bool titled;
  size_t entries;
};
struct ScreenCase {
  const char* name;
  bool in_application;
  std::vector<int> cascade;
  std::vector<HeldMenu> held;
  const char* answer;
  bool quits;
};
const ScreenCase kScreenCases[] = {
    {"the main menu", false, {}, {{true, 10}}, nullptr, false},
    {"into Desktop", false, {8}, {{true, 10}, {false, 9}}, nullptr, false},
    {"into Desktop and Options", false, {8, 8}, {{true, 10}, {false, 9}, {false, 5}}, nullptr, false},
    {"an application window's menu", true, {}, {{true, 12}}, nullptr, false},
    {"into New Data Window", true, {11}, {{true, 12}, {false, 8}}, nullptr, false},
    {"the quit question, Escape", false, {}, {}, "Escape", false},
    {"the quit question, Return", false, {}, {}, "Return", true},
};

TEST_F(DesktopOnDisplay, WhatIsHeldOpenIsOnTheScreen) {
  ASSERT_EQ(desktop_test::write_app_file(dir_ / "work/demo.app", "Demo"), "");
  for (const ScreenCase& c : kScreenCases) {
    SCOPED_TRACE(c.name);
    TempDir::write(dir_ / "cfg/Tessaray.cfg",
                   c.in_application ? "# Tessaray default config\n+demo.app,-\n" : "# Tessaray default config\n");
    start();
    std::vector<uint32_t> before;
    Box window;
    ASSERT_TRUE(wait_for([&] {
      before = screen();
      window = find(kTitle, before);
      return find(kDesktop, before).count > kW * kH / 2 && window.found() == c.in_application;
    })) << log();
    const auto act = [&](std::vector<std::string> a) { return xdotool(a) == 0; };
    // The screen once the start-up drawing has settled; the start-up logo goes with the first
    // press (a click on the empty desktop).
    xvfb::Xwd drawn;
    ASSERT_TRUE(settled(&drawn));
    ASSERT_TRUE(act({"mousemove", "900", "60", "click", "1"}));
    ASSERT_TRUE(settled(&drawn));
    before = drawn.pixels;

    if (c.answer) {
      Box q;
      ASSERT_TRUE(inputUntil({"mousemove", "500", "300", "key", "ctrl+c"}, [&] { return (q = find(kYellow)).found(); }))
          << "no quit question\n"
          << log();
      ASSERT_TRUE(settled(&drawn));
      q = find(kYellow, drawn.pixels);
      EXPECT_GT(q.x1 - q.x0, 100);
      EXPECT_GT(q.y1 - q.y0, 40);
      EXPECT_GT(find(kBlack, drawn.pixels, q.y0, q.y1).count, 200) << "the question and its answers";
      ASSERT_TRUE(act({"key", c.answer}));
      if (c.quits) {
        EXPECT_EQ(wait_exit(), 0) << log();
        continue;
      }
      EXPECT_TRUE(wait_for([&] { return !find(kYellow).found(); })) << "the question stays";
      // A program that took the No for a Yes would be ending by the time its screen has settled.
      ASSERT_TRUE(settled(&drawn));
      EXPECT_TRUE(running()) << "a No keeps the program";
      EXPECT_EQ(differing(drawn.pixels, before), 0) << "what the question covered is back";
    } else {
      const int x = c.in_application ? window.cx() : 300, y = c.in_application ? window.y1 + 60 : 300;
      std::vector<Menu> seen;
      ASSERT_TRUE(inputUntil({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "3"},
                             [&] { return (seen = menus(screen(), x, y)).size() == 1; }, {"mouseup", "3"}))
          << "no menu on the screen\n"
          << log();
      for (size_t level = 0; level < c.cascade.size(); ++level) {
        const Menu m = seen.back();
        const size_t row = size_t(c.cascade[level]) + (c.held[level].titled ? 1 : 0);
        ASSERT_LT(row, m.rows.size());
        const std::string y_row = std::to_string(m.rows[row]);
        // Onto the row, and once it is lit into its right end, where its sub-menu opens.
        ASSERT_TRUE(act({"mousemove", std::to_string(m.frame.x0 + 6), y_row}));
        ASSERT_TRUE(wait_for([&] { return lit(menus(screen(), x, y), level, row); })) << "row " << row << " not lit";
        ASSERT_TRUE(act({"mousemove", std::to_string(m.frame.x1 - 3), y_row}));
        ASSERT_TRUE(wait_for([&] { return (seen = menus(screen(), x, y)).size() == level + 2; }))
            << "no sub-menu of row " << row << "\n"
            << log();
      }
      ASSERT_TRUE(settled(&drawn));
      const std::vector<uint32_t> held = drawn.pixels;
      seen = menus(held, x, y);
      ASSERT_EQ(seen.size(), c.held.size());
      for (size_t i = 0; i < seen.size(); ++i) {
        const Menu& m = seen[i];
        const Box& f = m.frame;
        EXPECT_EQ(held[size_t(f.y0) * kW + size_t(f.cx())], kFrameLit) << "menu " << i << ": the frame's top";
        EXPECT_EQ(held[size_t(f.y1) * kW + size_t(f.cx())], kFrameShade) << "menu " << i << ": the frame's bottom";
        ASSERT_EQ(m.rows.size(), c.held[i].entries + (c.held[i].titled ? 1 : 0)) << "menu " << i;
        for (size_t r = 0; r < m.rows.size(); ++r) {
          const bool title = c.held[i].titled && r == 0;
          const bool through = i < c.cascade.size() && r == size_t(c.cascade[i]) + (c.held[i].titled ? 1 : 0);
          EXPECT_EQ(held[size_t(m.rows[r]) * kW + size_t(f.x0 + 3)], title || through ? kLit : kMenu)
              << "menu " << i << ", row " << r;
        }
        if (i > 0) {
          const Menu& parent = seen[i - 1];
          EXPECT_LE(std::abs(f.x0 - parent.frame.x1), 2) << "menu " << i << " beside its parent";
          const size_t from = size_t(c.cascade[i - 1]) + (c.held[i - 1].titled ? 1 : 0);
          EXPECT_LE(std::abs(m.rows[0] - parent.rows[from]), 4) << "menu " << i << " level with its entry";
        }
      }
      // Let go away from every menu: the release is taken where it is given, whether or not the
      // move before it has been drawn.
      ASSERT_TRUE(act({"mousemove", "900", "60", "mouseup", "3"}));
      EXPECT_TRUE(wait_for([&] { return menus(screen(), x, y).empty(); })) << "a menu stays";
      ASSERT_TRUE(settled(&drawn));
      EXPECT_EQ(differing(drawn.pixels, before), 0) << "what the menus covered is back, and nothing was chosen";
    }
    ProgramOnDisplayTest::TearDown();
  }
}

// New Application > "RQI" > "RQI" chosen as a person chooses it makes the interferometer
// application on the instrument the configuration names (the bundled CAN interferometer): its
// window opens, and a remote client's Measure on it measures that instrument.
TEST_F(DesktopOnDisplay, NewApplicationRqiMakesTheInterferometerApplicationThatMeasures) {
  ASSERT_NO_FATAL_FAILURE(bundled_can_interferometer());
  start();
  ASSERT_NO_FATAL_FAILURE(open_from_rqi_menu(0));
  ASSERT_NO_FATAL_FAILURE(measured_sphere_is_saved(640, 480));
  quit();
}

// New Application > "Peralux" > "Peralux" chosen with the pointer makes the Peralux application
// on the generated Peralux instrument (its Tarn board on the register bus, its attenuator served
// on a terminal): a remote client's Measure on it measures the simulated sphere.
TEST_F(DesktopOnDisplay, NewApplicationPeraluxMakesThePeraluxApplicationThatMeasures) {
  const ScriptAnswer generate = run_python_cached(
      TS_MAKE_SCENARIO, {script_input(std::string(TS_SCENARIOS) + "/peralux_board.ini"), script_output(dir_ / "cfg")});
  ASSERT_TRUE(generate.ok()) << generate.text();
  const ScriptAnswer ramps = run_python_cached(
      TS_MAKE_RAMPS, {script_output(dir_ / "cfg/ramps"), "--serial 100012 --pifoc 0 --rate 30 60 --tarn"});
  ASSERT_TRUE(ramps.ok()) << ramps.text();
  ServedBoard attenuator(dir_ / "cfg/sim_attenuator.ini");
  ASSERT_FALSE(attenuator.port().empty());
  TempDir::write(dir_ / "cfg/Tessaray.ini",
                 "[FFT]\nMax2DPower=3\nMax1DPower=4\n[Instrument]\nCalibrationFile=simperalux.1\n"
                 "AcquisitionLibrary=libDuVud.so\nRegisterBusLibrary=" + std::string(TS_SIM_REGBUS) +
                     "\n[SerialPorts]\nCOM5=" + attenuator.port() + "\n");
  TempDir::write(dir_ / "cfg/Tessaray.cfg", "# Tessaray default config\n");
  remote_server();
  start();
  // "Peralux" is the second family of New Application; its submenu holds the one application.
  ASSERT_NO_FATAL_FAILURE(open_from_new_application(1, 1, 0));
  // The camera's 60 Hz mode, half the width and height.
  ASSERT_NO_FATAL_FAILURE(measured_sphere_is_saved(320, 240));
  quit();
}

// New Application > "RQI" > "Two Sphere" chosen with the pointer, as a person does: the
// two-sphere application opens in its window.
TEST_F(DesktopOnDisplay, TwoSphereOpensFromTheRqiMenu) {
  TempDir::write(dir_ / "cfg/Tessaray.cfg", "# Tessaray default config\n");
  start();
  // "Two Sphere" is the twelfth entry of "RQI".
  ASSERT_NO_FATAL_FAILURE(open_from_rqi_menu(11));
  const Box window = find(kTitle);
  EXPECT_GT(window.x1 - window.x0, 200);
  EXPECT_TRUE(running()) << log();
  quit();
}

// The two-sphere test in the program as an operator runs it: "Two Sphere" opened from the menu on
// the simulated CAN interferometer, the fiducial loaded, each set-up put before the instrument
// (the scenario's surface file swapped, as the part is turned) and measured through the
// application's buttons, then Calculate; the saved result is the part the forward model made.
TEST_F(DesktopOnDisplay, TwoSphereMeasuredThroughItsModesRecoversThePart) {
  ASSERT_NO_FATAL_FAILURE(bundled_can_interferometer());
  constexpr int kCamW = 640, kCamH = 480, kCx = kCamW / 2 + 7, kCy = kCamH / 2 - 5;
  const std::string model = dir_ / "model";
  ASSERT_EQ(system(("mkdir -p " + model).c_str()), 0);
  const std::string made = run_shell(std::string("/usr/bin/python3 ") + TS_PROCEDURE_MODEL + " two_sphere " +
                                     std::to_string(kCamW) + " " + std::to_string(kCamH) + " " + std::to_string(kCx) +
                                     " " + std::to_string(kCy) + " " + model + " forward 2>&1");
  ASSERT_EQ(made, "") << made;
  // The set-up before the instrument: the model's heights as the scenario's surface file, written
  // beside it and renamed over it.
  const std::string surface = dir_ / "cfg/setup.txt";
  const auto put = [&](int mode) {
    const std::string raw = TempDir::read(model + "/mode" + std::to_string(mode) + ".bin");
    EXPECT_EQ(raw.size(), size_t(kCamW) * kCamH * sizeof(double));
    std::vector<double> h(raw.size() / sizeof(double));
    std::memcpy(h.data(), raw.data(), h.size() * sizeof(double));
    std::string text;
    text.reserve(h.size() * 17);
    char v[32];
    for (size_t i = 0; i < h.size(); ++i) {
      std::snprintf(v, sizeof v, (i + 1) % kCamW ? "%.9e " : "%.9e\n", h[i]);
      text += v;
    }
    TempDir::write(surface + ".new", text);
    return std::rename((surface + ".new").c_str(), surface.c_str()) == 0;
  };
  ASSERT_TRUE(put(0));
  // The flat part of the bundled scenario's sphere and tilt; the set-up's surface alone.
  std::string knobs = TempDir::read(dir_ / "cfg/DuVud.ini");
  for (const char* key : {"radius = ", "tilt_x = ", "tilt_y = "}) {
    const size_t at = knobs.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    knobs.replace(at, knobs.find('\n', at) - at, std::string(key) + "0");
  }
  TempDir::write(dir_ / "cfg/DuVud.ini", knobs + "surface_file = setup.txt\n");
  // The fiducial at the centre of the turns, counted in rows from the top.
  const std::string fids = dir_ / "work/centre.csv";
  TempDir::write(fids, "# Quor Fiducials CSV File\nCameraSize,640,480\nA1," + std::to_string(kCx) + "," +
                           std::to_string(kCy) + "\n");
  start();
  ASSERT_NO_FATAL_FAILURE(open_from_rqi_menu(11));
  // "Mask Data" opens the mask editor, which takes the fiducials file.
  std::string out = remote_script("clickon(getid(\"Buttons/Mask Data\"))\nloadfids(\"" + fids + "\")\n");
  ASSERT_EQ(out.rfind("status 0x00000000 (done)\n", 0), 0u) << out << log();
  const char* modes[] = {"CatsEye", "Confocal 0", "Confocal 90", "Confocal 180", "Confocal 270"};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(modes[k]);
    ASSERT_TRUE(put(k));
    out = remote_script(std::string("clickon(getid(\"Buttons/") + modes[k] +
                        "\"))\nclickon(getid(\"Buttons/MEASURE\"))\n");
    ASSERT_EQ(out.rfind("status 0x00000000 (done)\n", 0), 0u) << out << log();
  }
  const std::string data = dir_ / "work/part.dat";
  out = remote_script("clickon(getid(\"Buttons/Calculate\"))\nsavedata(0, \"" + data + "\")\n");
  ASSERT_EQ(out.rfind("status 0x00000000 (done)\n", 0), 0u) << out << log();
  // The result's origin on the camera from the file's header (big-endian, bytes 64 and 66).
  const std::string saved = TempDir::read(data);
  ASSERT_GT(saved.size(), 68u) << log();
  const auto be16 = [&](size_t at) { return int(int16_t(uint16_t(uint8_t(saved[at])) << 8 | uint8_t(saved[at + 1]))); };
  const std::string check = run_shell(std::string("/usr/bin/python3 ") + TS_PROCEDURE_MODEL + " check_map " + data +
                                      " " + std::to_string(be16(64)) + " " + std::to_string(be16(66)) + " " + model +
                                      "/part.bin 2>&1");
  double rms = -1, worst = -1, truth = -1, points = -1;
  ASSERT_EQ(std::sscanf(check.c_str(), "%lf %lf %lf %lf", &rms, &worst, &truth, &points), 4) << check << log();
  std::printf("[ procedure] two sphere in the program: rms(result - part) %.3g m, part rms %.3g m, %g points\n", rms,
              truth, points);
  EXPECT_GT(points, 0.3 * kCamW * kCamH);
  EXPECT_GT(truth, 3e-9) << "a part worth recovering";
  EXPECT_LT(rms, 0.05 * truth);
  quit();
}

}  // namespace

}  // namespace x11_desktop_test
