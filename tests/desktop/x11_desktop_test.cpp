// The built program's desktop on a real X server (a private Xvfb), seen through screenshots taken
// by the X server's own dump and worked with xdotool: the icons of the application list along the
// bottom, the window of the application the list opens, and an application opened from its icon
// and closed with its close gadget.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "desktop/app_file_fixture.h"
#include "support/program_on_display.h"

namespace {

// Colours of the scheme in 8-bit components trunc(c x 255 + 0.5): the desktop (0.1, 0.2, 0.2),
// the icons (0.94, 0.94, 0.74), the title bars (0, 0, 1) with their text in the scheme's white
// (0.98), the confirmer's yellow (0.95, 0.95, 0).
constexpr uint32_t kDesktop = 26 << 16 | 51 << 8 | 51;
constexpr uint32_t kIcon = 240 << 16 | 240 << 8 | 189;
constexpr uint32_t kTitle = 255;
constexpr uint32_t kWhite = 250 << 16 | 250 << 8 | 250;
constexpr uint32_t kYellow = 242 << 16 | 242 << 8;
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
    return shot.pixels;
  }
  // Where the colour shows on the screen (within the rows from y0 down to y1).
  Box find(uint32_t color, const std::vector<uint32_t>& p, int y0 = 0, int y1 = kH) {
    Box b;
    for (int y = y0; y < y1 && !p.empty(); ++y)
      for (int x = 0; x < kW; ++x)
        if (p[size_t(y) * kW + size_t(x)] == color) {
          b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
          ++b.count;
        }
    return b;
  }
  Box find(uint32_t color) { return find(color, screen()); }
  void click(int x, int y) {
    ASSERT_EQ(xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}), 0);
  }
  std::string log() { return TempDir::read(dir_ / "work/TessaLog.txt") + TempDir::read(dir_ / "out.txt"); }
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
  usleep(500000);  // the last drawing of the start-up
  p = screen();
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
  usleep(300000);
  icon = find(kIcon);
  EXPECT_FALSE(find(kTitle).found());
  click(icon.cx(), icon.cy());
  Box title;
  ASSERT_TRUE(wait_for([&] {
    std::vector<uint32_t> p = screen();
    title = find(kTitle, p);
    return title.found() && !find(kIcon, p).found();
  })) << "the window did not open in place of the icon\n"
      << log();
  usleep(300000);
  title = find(kTitle);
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

}  // namespace
