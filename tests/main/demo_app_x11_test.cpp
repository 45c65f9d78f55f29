// The first vertical slice as a user works it, on a private Xvfb: the program started with the
// bundled cfg/ opens its demonstration application; a click on "Load Data", the sample's path
// typed into the file dialog and Return draw the sample's height map. The map area of the
// screenshot equals, pixel for pixel, matplotlib's picture of the same file with the plot's colour
// set, range and zoom (tools/fc_plot_matplotlib.py); the colour scale stands beside it and the PV
// and rms items show values. A window the user moves and saves stays where it was put through
// saves, restarts, the build's copying of cfg/ and closing and opening, and the bundled file stays
// as shipped. The README's load step works as written, a refused name's message continues on the
// file dialog's next line instead of running off its edge, and after a failed load the message
// line says so within its width. With the CAN interferometer chosen, "Align View" shows the
// camera's picture and a click on "MEASURE" measures.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "support/program_on_display.h"
#include "support/remote_reply.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/platform/gp_palette.h"
#include "test_data.h"

namespace demo_app_x11_test {

namespace {

// Where the demonstration application's layout puts things, relative to its window's top left
// corner (the window opens where it was saved, (8, 8), inside the desktop that fills the screen).
constexpr int kAppX = 8, kAppY = 8;
constexpr int kButtonX = 30 + 20, kButtonY = 70 + 8;  // inside the "Load Data" button
constexpr int kPvY = 80, kRmsY = 130, kItemX = 750;  // the number items' top left corners
constexpr int kAlignX = 30 + 20, kAlignY = 100 + 8;  // inside the "Align View" button
constexpr int kMeasureX = 30 + 20, kMeasureY = 130 + 8;  // inside the "MEASURE" button
constexpr uint32_t kErrorTitle = 230u << 16;  // the title bar of an error box (0.9, 0, 0)

struct Colours {
  std::vector<uint32_t> set;  // the plot's colour set (set 2, the plot's default)
  uint32_t noData = 0, darkGrey = 0;
};

uint32_t rgb_of(int32_t index) {
  uint8_t r = 0, g = 0, b = 0;
  gp_getRGB(index, &r, &g, &b);
  return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// The program's colours on a 24-bit screen, as its colour map makes them.
Colours program_colours() {
  Colours c;
  gdi::SetScreenFormat(gdi::ScreenFormat{1024, 768, 24});
  if (gp_initPaletteState() != 0) return c;
  if (ColorMap* map = ColorMap::createFor(nullptr)) {
    const int32_t start = ColorMap::colorSetStart(2);
    for (int e = 0; e < ColorMap::colorSetSize(2); ++e) c.set.push_back(rgb_of(map->colorIndexAt(start + e)));
    c.noData = rgb_of(map->colorIndexAt(map->blackIndex()));
    c.darkGrey = rgb_of(map->colorIndexAt(map->darkGreyIndex()));
    map->free();
  }
  gp_freePaletteState();
  return c;
}

// Pixels that differ between two screenshots inside a rectangle.
long changed(const xvfb::Xwd& a, const xvfb::Xwd& b, int x0, int y0, int w, int h) {
  long n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += a.at(x, y) != b.at(x, y);
  return n;
}

class DemoOnDisplay : public xvfb::ProgramOnDisplayTest {
 protected:
  void SetUp() override {
    ProgramOnDisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    useConfiguration(TS_BUNDLED_CFG);
    if (HasFatalFailure()) return;
  }
  // Waits until the screen shows the picture, pixel for pixel; answers the pixels still unlike it.
  long until_shown(const xvfb::Xwd& picture) {
    xvfb::Xwd now;
    long unlike = -1;
    wait_for([&] {
      if (!shot(&now)) return false;
      // Plain pointers: test code is built unoptimised, and this runs on every screenshot.
      const uint32_t *a = now.pixels.data(), *b = picture.pixels.data();
      unlike = 0;
      for (size_t i = 0; i < now.pixels.size(); ++i) unlike += a[i] != b[i];
      return unlike == 0;
    });
    return unlike;
  }
  // A click on the button whose 110 x 25 box lies at (30, boxY) in the window, at the point
  // (x, y): a press the program drops while it is still busy starting up is given again until
  // the button shows it (a press not taken makes no click, and the release given before the next
  // press finds no press to end), then released. *pressed is the screen showing the press.
  void click_taken(int x, int y, int boxY, const xvfb::Xwd& before, xvfb::Xwd* pressed) {
    ASSERT_TRUE(inputUntil({"mousemove", std::to_string(kAppX + x), std::to_string(kAppY + y), "mousedown", "1"},
                           [&] { return shot(pressed) && changed(before, *pressed, kAppX + 30, kAppY + boxY, 110, 25) > 20; },
                           {"mouseup", "1"}))
        << "the button shows no press\n" << log();
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
  }
  // Save Application from the application window's menu, chosen as a user chooses it.
  // Each step of the walk is given once the screen has settled and waited for until it shows: the
  // menu open, then its entry lit.
  void save_application() {
    const size_t before = count(log(), "Application saved to ");
    xvfb::Xwd shown;
    ASSERT_TRUE(inputShows({"mousemove", "100", "500", "mousedown", "3"}, &shown)) << "no menu";
    ASSERT_TRUE(inputShows({"mousemove", "160", "636"}, &shown)) << "\"Save Application\" not lit";
    ASSERT_EQ(xdotool({"mouseup", "3"}), 0);
    ASSERT_TRUE(wait_for([&] { return count(log(), "Application saved to ") > before; })) << log();
  }
  void quit() {
    kill(pid_, SIGTERM);
    ASSERT_NE(wait_exit(), -1);
  }
  static size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

// The top left corner of a dark grey frame of w x h pixels (the camera field's edge around the
// map picture), or false.
bool find_frame(const xvfb::Xwd& s, uint32_t grey, int w, int h, int* fx, int* fy) {
  for (int y = 0; y + h <= s.height; ++y)
    for (int x = 0; x + w <= s.width; ++x) {
      if (s.at(x, y) != grey || (x > 0 && s.at(x - 1, y) == grey)) continue;
      int run = 0;
      while (x + run < s.width && s.at(x + run, y) == grey) ++run;
      if (run != w) continue;
      bool edges = true;
      for (int k = 0; k < h && edges; ++k) edges = s.at(x, y + k) == grey && s.at(x + w - 1, y + k) == grey;
      for (int k = 0; k < w && edges; ++k) edges = s.at(x + k, y + h - 1) == grey;
      if (edges) {
        *fx = x, *fy = y;
        return true;
      }
    }
  return false;
}


TEST_F(DemoOnDisplay, LoadDataDrawsTheSamplesMapAsMatplotlibDoes) {
  const Colours colours = program_colours();
  ASSERT_FALSE(colours.set.empty());
  const std::string sample = dir_ / "TiltedSphere.dat";
  ASSERT_EQ(system((std::string("cp ") + TS_BUNDLED_CFG + "/TiltedSphere.dat " + sample).c_str()), 0);

  start(TS_TESSARAY_BIN, {});
  ASSERT_TRUE(wait_for([&] { return log().find("Opening App Demo.app") != std::string::npos; })) << log();
  // The application's window is drawn: its title bar's blue runs along its top.
  xvfb::Xwd before;
  ASSERT_TRUE(wait_for([&] { return shot(&before) && before.at(kAppX + 300, kAppY + 8) == 0x0000FF; }))
      << "the demonstration application's window did not open\n" << log();
  ASSERT_TRUE(settled(&before));  // its windows and items are drawn
  int fx = 0, fy = 0;
  xvfb::Xwd dialog;  // the file dialog opens: far more of the screen changes than the button
  ASSERT_NO_FATAL_FAILURE(click_taken(kButtonX, kButtonY, 70, before, &dialog));
  ASSERT_TRUE(wait_for([&] { return shot(&dialog) && changed(before, dialog, 0, 0, dialog.width, dialog.height) > 20000; }))
      << "no file dialog";
  ASSERT_TRUE(settled(&dialog));
  ASSERT_EQ(xdotool({"type", "--delay", "20", sample}), 0);
  ASSERT_EQ(xdotool({"key", "Return"}), 0);

  // The map is drawn once the frame holds the picture: compared with matplotlib's, pixel for
  // pixel, over the whole 320 x 240 field (one screen pixel per point: the plot's zoom here).
  const std::string json = dir_ / "case.json";
  {
    std::ofstream f(json);
    f << "{\"file\": \"" << sample << "\", \"zoom\": 1, \"remove\": \"plane\", \"no_data\": \"#";
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06x", colours.noData);
    f << hex << "\", \"set\": [";
    for (size_t i = 0; i < colours.set.size(); ++i) {
      std::snprintf(hex, sizeof hex, "%06x", colours.set[i]);
      f << (i ? ", " : "") << "\"#" << hex << "\"";
    }
    f << "]}";
  }
  const std::string png = dir_ / "matplotlib.png", raw = dir_ / "matplotlib.rgb";
  ASSERT_EQ(system((std::string("/usr/bin/python3 ") + TS_TOOLS_DIR + "/fc_plot_matplotlib.py " + json + " " + png + " > /dev/null").c_str()), 0);
  ASSERT_EQ(system(("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                    "open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert('RGB').tobytes())\" " +
                    png + " " + raw)
                       .c_str()),
            0);
  const std::string rgb = TempDir::read(raw);
  ASSERT_EQ(rgb.size(), size_t(320 * 240 * 3));
  auto expected = [&](int x, int y) {
    const auto* p = reinterpret_cast<const uint8_t*>(rgb.data()) + (size_t(y) * 320 + size_t(x)) * 3;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  xvfb::Xwd after;
  long wrong = -1;
  wait_for([&] {
    if (!shot(&after) || !find_frame(after, colours.darkGrey, 322, 242, &fx, &fy)) return false;
    wrong = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) wrong += after.at(fx + 1 + x, fy + 1 + y) != expected(x, y);
    return wrong == 0;
  });
  EXPECT_EQ(wrong, 0) << "pixels of the map unlike matplotlib's\n" << log();

  // The colour scale: right of the map, a column running through most of the set's colours.
  size_t most = 0;
  const std::set<uint32_t> inSet(colours.set.begin(), colours.set.end());
  for (int x = fx + 322; x < std::min(1024, fx + 322 + 200); ++x) {
    std::set<uint32_t> seen;
    for (int y = fy - 40; y < fy + 300 && y < 768; ++y)
      if (y >= 0 && inSet.count(after.at(x, y))) seen.insert(after.at(x, y));
    most = std::max(most, seen.size());
  }
  EXPECT_GT(most, colours.set.size() / 2) << "no colour scale beside the map";

  // The PV and rms items show their values now: their value areas changed.
  EXPECT_GT(changed(before, after, kAppX + kItemX, kAppY + kPvY, 200, 24), 20) << "the PV item stayed blank";
  EXPECT_GT(changed(before, after, kAppX + kItemX, kAppY + kRmsY, 200, 24), 20) << "the rms item stayed blank";
}

// The file dialog's title band: its top row, left end, width and height (its line height).
struct Band {
  int x = 0, y = 0, w = 0, h = 0;
  uint32_t white = 0;  // the dialog's background, right of the name line's end
};
bool find_title_band(const xvfb::Xwd& s, Band* b) {
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x + 500 < s.width; ++x) {
      int run = 0;
      while (x + run < s.width && s.at(x + run, y) == 0) ++run;
      if (run < 500 || run > 520) {
        x += run;
        continue;
      }
      b->x = x, b->y = y, b->w = run, b->h = 0;
      while (y + b->h < s.height && s.at(x + run - 1, y + b->h) == 0) ++b->h;
      b->white = s.at(x + run - 1, y + b->h + 1);
      return b->h > 8;
    }
  return false;
}

// Pixels of a line of the dialog's header (0 the title) unlike its white background.
long ink(const xvfb::Xwd& s, const Band& b, int line) {
  long n = 0;
  for (int y = b.y + line * b.h; y < b.y + (line + 1) * b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) n += s.at(x, y) != b.white;
  return n;
}

TEST_F(DemoOnDisplay, TheReadmesLoadStepWorksAsWrittenAndAFailedLoadSaysWhyInItsSpace) {
  // scripts/run puts the sample where the file dialogs start, the working directory.
  ASSERT_EQ(system((std::string("cp ") + TS_BUNDLED_CFG + "/TiltedSphere.dat " + (dir_ / "work/")).c_str()), 0);
  const std::string bad(90, 'x');
  TempDir::write(dir_ / ("work/" + bad + ".dat"), std::string(3000, '\x5a'));
  start(TS_TESSARAY_BIN, {});
  xvfb::Xwd before, now;
  ASSERT_TRUE(wait_for([&] { return shot(&before) && before.at(kAppX + 300, kAppY + 8) == 0x0000FF; })) << log();
  ASSERT_TRUE(settled(&before));
  auto load_data = [&] {
    ASSERT_EQ(xdotool({"mousemove", std::to_string(kAppX + kButtonX), std::to_string(kAppY + kButtonY), "click", "1"}), 0);
  };
  // A name the dialog refuses: its message takes the line below too, and no line runs to the edge.
  ASSERT_NO_FATAL_FAILURE(click_taken(kButtonX, kButtonY, 70, before, &now));
  Band band;
  ASSERT_TRUE(wait_for([&] { return shot(&now) && find_title_band(now, &band); })) << "no file dialog";
  EXPECT_EQ(ink(now, band, 3), 0) << "the second message line shows something before any message";
  ASSERT_EQ(xdotool({"type", "--delay", "20", "cfg/TiltedSphere.dat"}), 0);
  ASSERT_EQ(xdotool({"key", "Return"}), 0);
  // The dialog comes back after the refusal, with its message.
  Band again;
  ASSERT_TRUE(wait_for([&] {
    return settled(&now) && find_title_band(now, &again) && again.y == band.y && ink(now, band, 2) > 0;
  })) << "the dialog did not come back with a message";
  EXPECT_GT(ink(now, band, 3), 0) << "the refusal's message does not go on to its second line";
  for (int line = 1; line < 6; ++line)
    for (int y = band.y + line * band.h; y < band.y + (line + 1) * band.h; ++y)
      EXPECT_EQ(now.at(band.x + band.w - 1, y), band.white) << "line " << line << " runs into the dialog's edge";
  // The README's step as written: the sample's name alone.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(xdotool({"key", "BackSpace"}), 0);
  ASSERT_EQ(xdotool({"type", "--delay", "20", "TiltedSphere.dat"}), 0);
  ASSERT_EQ(xdotool({"key", "Return"}), 0);
  EXPECT_TRUE(wait_for([&] { return shot(&now) && changed(before, now, kAppX + kItemX, kAppY + kPvY, 200, 24) > 20; }))
      << "the sample's PV is not shown\n" << log();
  // A file that cannot be loaded: the message line no longer tells of the load going on but of
  // its end, within its width.
  constexpr int kLineY = kAppY + 678, kLineX = kAppX + 6, kLineW = 970;
  const uint32_t lineBack = now.at(kLineX + kLineW - 2, kLineY + 10);
  xvfb::Xwd loaded = now;
  load_data();
  ASSERT_TRUE(wait_for([&] { return shot(&now) && find_title_band(now, &band); }));
  ASSERT_EQ(xdotool({"type", "--delay", "5", bad + ".dat"}), 0);
  ASSERT_EQ(xdotool({"key", "Return"}), 0);
  // The error box opens; on a loaded machine drawing it can take seconds, so its OK is pressed
  // again until the message line tells of the load's end (a Return with no box up does nothing).
  auto rightmost_ink = [&] {
    int r = 0;
    for (int y = kLineY; y < kLineY + 16; ++y)
      for (int x = kLineX; x < kLineX + kLineW; ++x)
        if (now.at(x, y) != lineBack) r = std::max(r, x);
    return r;
  };
  // OK is pressed once the load has ended: its error box shows, or the message line has new words
  // telling of it.
  ASSERT_TRUE(wait_for([&] {
    if (!shot(&now)) return false;
    const uint32_t* p = now.pixels.data();  // plain pointers: test code is unoptimised
    return std::count(p, p + now.pixels.size(), kErrorTitle) > 1000 ||
           (changed(loaded, now, kLineX, kLineY, kLineW, 16) > 50 && rightmost_ink() > kLineX + kLineW / 2);
  })) << "neither an error box nor the message line tells of the load's end\n" << log();
  wait_for([&] {
    if (!settled(&now)) return false;
    if (rightmost_ink() > kLineX + kLineW / 2) return true;
    EXPECT_EQ(xdotool({"key", "Return"}), 0);  // the error's OK
    usleep(500000);
    return false;
  });
  ASSERT_TRUE(settled(&now));
  EXPECT_GT(changed(loaded, now, kLineX, kLineY, kLineW, 16), 50) << "the message line did not change";
  const int rightmost = rightmost_ink();
  EXPECT_LT(rightmost, kLineX + kLineW - 4) << "the message runs out of its line";
  // "Loading Data file" alone would end in the line's first quarter.
  EXPECT_GT(rightmost, kLineX + kLineW / 2) << "the message line does not say what became of the load";
  // Opening and loading log no line that reads like a failed assertion.
  EXPECT_EQ(log().find("HUGE_VAL"), std::string::npos) << log();
}

TEST_F(DemoOnDisplay, AMovedWindowStaysWhereItWasPutThroughSavesBuildsAndReopening) {
  const std::string bundled = TempDir::read(std::string(TS_BUNDLED_CFG) + "/Demo.app");
  start(TS_TESSARAY_BIN, {});
  xvfb::Xwd pristine, moved;
  ASSERT_TRUE(wait_for([&] { return shot(&pristine) && pristine.at(kAppX + 300, kAppY + 8) == 0x0000FF; })) << log();
  ASSERT_TRUE(settled(&pristine));
  // The control window dragged by its title bar, 40 right and 300 down: each move waited for until
  // the window's outline has followed the pointer.
  ASSERT_EQ(xdotool({"mousemove", "60", "48", "mousedown", "1"}), 0);
  ASSERT_TRUE(settled(&moved));
  ASSERT_TRUE(inputShows({"mousemove", "80", "200"}, &moved)) << "no outline follows the pointer";
  ASSERT_TRUE(inputShows({"mousemove", "100", "348"}, &moved)) << "no outline follows the pointer";
  ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
  ASSERT_TRUE(settled(&moved));
  ASSERT_NE(moved.pixels, pristine.pixels) << "the drag moved nothing";
  // The user's file goes to the working directory; the bundled one is left as shipped.
  save_application();
  EXPECT_NE(log().find("Application saved to " + (dir_ / "work/Demo.app") + "\n"), std::string::npos) << log();
  quit();
  EXPECT_TRUE(TempDir::read(dir_ / "cfg/Demo.app") == bundled) << "the bundled file was written";
  // A build brings its copy of cfg/ up to date; the saved change is still there after it.
  ASSERT_EQ(system((std::string("cmake -DSRC=") + TS_BUNDLED_CFG + " -DDST=" + (dir_ / "cfg") + " -P " + TS_SOURCE_DIR + "/cmake/bundled_cfg.cmake")
                       .c_str()),
            0);
  // Three rounds of start, save and quit, then three of closing and opening the window: each shows
  // the windows where the user put them, to the pixel.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("start " + std::to_string(round));
    start(TS_TESSARAY_BIN, {});
    EXPECT_EQ(until_shown(moved), 0) << log();
    save_application();
    quit();
  }
  start(TS_TESSARAY_BIN, {});
  ASSERT_EQ(until_shown(moved), 0) << log();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("reopening " + std::to_string(round));
    xvfb::Xwd closed;
    ASSERT_TRUE(inputShows({"mousemove", "994", "19", "click", "1"}, &closed)) << "the close box closed nothing";
    ASSERT_EQ(xdotool({"mousemove", "57", "740", "click", "--repeat", "2", "--delay", "80", "1"}), 0);  // its icon
    EXPECT_EQ(until_shown(moved), 0) << log();
  }
  EXPECT_TRUE(TempDir::read(dir_ / "cfg/Demo.app") == bundled) << "the bundled file was written";
}

// Escape during a title-bar drag puts the window back where it was.
TEST_F(DemoOnDisplay, EscapeDuringATitleBarDragPutsTheWindowBack) {
  start(TS_TESSARAY_BIN, {});
  xvfb::Xwd pristine, now;
  ASSERT_TRUE(wait_for([&] { return shot(&pristine) && pristine.at(kAppX + 300, kAppY + 8) == 0x0000FF; })) << log();
  ASSERT_TRUE(settled(&pristine));
  ASSERT_EQ(xdotool({"mousemove", "60", "48", "mousedown", "1"}), 0);
  ASSERT_TRUE(settled(&now));
  ASSERT_TRUE(inputShows({"mousemove", "100", "348"}, &now)) << "no outline follows the pointer";
  ASSERT_EQ(xdotool({"key", "Escape"}), 0);
  ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
  EXPECT_TRUE(wait_for([&] { return shot(&now) && now.pixels == pristine.pixels; })) << "the window did not go back";
}

// A plot's menu held open by the right button and released with the pointer outside the main
// window (made smaller than the screen) closes: the screen under it is as before the press.
TEST_F(DemoOnDisplay, AMenuReleasedOutsideTheWindowCloses) {
  start(TS_TESSARAY_BIN, {});
  xvfb::Xwd before, open, after;
  ASSERT_TRUE(wait_for([&] { return shot(&before) && before.at(kAppX + 300, kAppY + 8) == 0x0000FF; })) << log();
  // The main window, as the window manager would find it.
  std::string id;
  ASSERT_TRUE(wait_for([&] {
    FILE* p = popen(("DISPLAY=" + shared_->display() + " xdotool search --name '^Tessaray'").c_str(), "r");
    char line[64] = "";
    if (p && !std::fgets(line, sizeof line, p)) line[0] = 0;
    if (p) pclose(p);
    id = std::string(line).substr(0, std::string(line).find('\n'));
    return !id.empty();
  }));
  ASSERT_EQ(xdotool({"windowsize", id, "800", "600"}), 0);
  ASSERT_EQ(xdotool({"mousemove", "20", "700", "click", "1"}), 0);  // outside: nothing happens
  ASSERT_TRUE(settled(&before));
  ASSERT_EQ(xdotool({"mousemove", "300", "200", "mousedown", "3"}), 0);  // in the filled plot
  ASSERT_TRUE(settled(&open));
  ASSERT_GT(changed(before, open, 290, 190, 160, 140), 1000) << "no menu opened";
  // No wait between the moves and the release: the server hands them to the program in the order
  // given, and the held menu follows the pointer by those events.
  ASSERT_EQ(xdotool({"mousemove", "500", "300"}), 0);
  ASSERT_EQ(xdotool({"mousemove", "900", "700"}), 0);
  ASSERT_EQ(xdotool({"mouseup", "3"}), 0);
  ASSERT_TRUE(settled(&after));
  EXPECT_EQ(changed(before, after, 290, 190, 160, 140), 0) << "the menu stayed";
  quit();
}

// The README's way to live video: with the bundled CAN interferometer's calibration file chosen
// in Tessaray.ini, "Align View" opens the camera's picture over the application (the fringes of
// the simulated sphere: a grey picture of a 4:3 camera field with many levels), and Escape closes
// it, leaving the screen as it was. The bundled default instrument has no board: the button shows
// nothing there.
TEST_F(DemoOnDisplay, AlignViewShowsTheCameraOfTheCanInterferometer) {
  const std::string ini = TempDir::read(dir_ / "cfg/Tessaray.ini");
  const std::string sim = "CalibrationFile=SimInstrument.cal";
  ASSERT_NE(ini.find(sim), std::string::npos);
  for (const bool can : {false, true}) {
    SCOPED_TRACE(can ? "CanRqi.cal" : "SimInstrument.cal");
    std::string edited = ini;
    if (can) edited.replace(edited.find(sim), sim.size(), "CalibrationFile=CanRqi.cal");
    TempDir::write(dir_ / "cfg/Tessaray.ini", edited);
    start(TS_TESSARAY_BIN, {});
    xvfb::Xwd before, open, after;
    ASSERT_TRUE(wait_for([&] { return shot(&before) && before.at(kAppX + 300, kAppY + 8) == 0x0000FF; })) << log();
    ASSERT_TRUE(settled(&before));
    auto button = [&](const xvfb::Xwd& s) { return changed(before, s, kAppX + 30, kAppY + 100, 110, 25); };
    ASSERT_NO_FATAL_FAILURE(click_taken(kAlignX, kAlignY, 100, before, &open));
    // The grey pixels the click brought: their box and their levels (live frames may differ from
    // one screenshot to the next).
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    long grey = 0;
    std::set<uint32_t> levels;
    auto measure = [&] {
      x0 = open.width, y0 = open.height, x1 = -1, y1 = -1, grey = 0;
      levels.clear();
      for (int y = 0; y < open.height; ++y)
        for (int x = 0; x < open.width; ++x) {
          const uint32_t v = open.at(x, y);
          if (v == before.at(x, y) || (v >> 16) != (v & 0xFF) || ((v >> 8) & 0xFF) != (v & 0xFF)) continue;
          ++grey, levels.insert(v & 0xFF);
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
      return x1 - x0 + 1 >= 320 && levels.size() > 64;
    };
    if (can) {
      EXPECT_TRUE(wait_for([&] { return shot(&open) && measure(); })) << log();
    } else {
      // The click taken whole: the button drawn up again, its work (done at once, right after) on
      // the settled screen.
      ASSERT_TRUE(wait_for([&] { return shot(&open) && button(open) == 0; })) << "the button stayed pressed";
      ASSERT_TRUE(settled(&open));
      measure();
    }
    if (!can) {
      EXPECT_EQ(changed(before, open, 0, 0, open.width, open.height), 0) << "no board, no camera view";
    } else {
      const int w = x1 - x0 + 1, h = y1 - y0 + 1;
      EXPECT_GE(w, 320) << log();
      EXPECT_EQ(w * 3, h * 4) << "the camera's field";
      EXPECT_GT(grey, long(w) * h * 9 / 10) << "a picture filling the field";
      EXPECT_GT(levels.size(), 64u) << "fringes from dark to bright";
      ASSERT_EQ(xdotool({"key", "Escape"}), 0);
      ASSERT_TRUE(settled(&after));
      EXPECT_EQ(changed(before, after, 0, 0, after.width, after.height), 0) << "the view closed";
    }
    quit();
  }
}

// Measure clicked in the program on the CAN interferometer: the map the program then saves for a
// remote client has, after numpy's piston and tilt removal, the PV and rms the program shows (the
// phase-count floor of 0.04 nm on the PV's two points, a millionth on the rms), every point valid.
TEST_F(DemoOnDisplay, AClickOnMeasureMeasuresTheCanInterferometer) {
  std::string ini = TempDir::read(dir_ / "cfg/Tessaray.ini");
  const std::string sim = "CalibrationFile=SimInstrument.cal";
  ASSERT_NE(ini.find(sim), std::string::npos);
  ini.replace(ini.find(sim), sim.size(), "CalibrationFile=CanRqi.cal");
  TempDir::write(dir_ / "cfg/Tessaray.ini", ini);
  TempDir::write(dir_ / "cfg/trc_server.ini",
                 "[TessarayRemoteControlServer]\nEnabled=yes\nAutoStart=YES\nProtocolSequence=ncalrpc\n"
                 "EndPoint=rqi\nScriptDataDirs=" + (dir_ / "work") + "\n");
  start(TS_TESSARAY_BIN, {});
  xvfb::Xwd before;
  ASSERT_TRUE(wait_for([&] { return shot(&before) && before.at(kAppX + 300, kAppY + 8) == 0x0000FF; })) << log();
  ASSERT_TRUE(settled(&before));
  xvfb::Xwd pressed;
  ASSERT_NO_FATAL_FAILURE(click_taken(kMeasureX, kMeasureY, 130, before, &pressed));
  ASSERT_TRUE(wait_for([&] { return log().find(" Measure done. ") != std::string::npos; })) << log();
  const std::string data = dir_ / "work/measured.dat";
  std::string script = "savedata(0, \"" + data + "\")\n";
  for (const char* item : {"PeakValley/Results/PV", "rms"})
    script += remote::printValue(std::string("Surface Wavefront Map/Results/") + item, "nm");
  TempDir::write(dir_ / "work/client.scr", script);
  auto output = [](const std::string& command) {
    std::string text;
    if (FILE* p = popen(command.c_str(), "r")) {
      char buf[512];
      while (size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
      pclose(p);
    }
    return text;
  };
  const std::string c = output("XDG_RUNTIME_DIR=" + (dir_ / "xdg") + " " + TS_REMOTE_BIN +
                               " --endpoint rqi --app file " + (dir_ / "work/client.scr"));
  const remote::Reply reply = remote::parseReply(c);
  ASSERT_TRUE(reply.done) << c << log();
  ASSERT_EQ(reply.numbers.size(), 4u) << c;
  const double shown_pv = reply.value(0) * 1e-9, shown_rms = reply.value(1) * 1e-9;
  const std::string check = output(std::string("/usr/bin/python3 ") + TS_MEASURE_E2E_REFERENCE + " " + data);
  double pv = -1, rms = -1;
  long long valid = -1;
  ASSERT_EQ(std::sscanf(check.c_str(), "%lf %lf %lld", &pv, &rms, &valid), 3) << check;
  EXPECT_EQ(valid, 640 * 480);
  EXPECT_GT(pv, 1e-6) << "the sphere shows";
  EXPECT_NEAR(shown_pv, pv, 0.04e-9);
  EXPECT_NEAR(shown_rms, rms, 1e-6 * rms);
  quit();
}

}  // namespace

}  // namespace demo_app_x11_test
