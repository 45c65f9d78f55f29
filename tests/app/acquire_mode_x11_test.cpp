// The PIFOC's switch from Phase to Scan on a real X server (a private Xvfb): the user's change of
// acquisition mode on the simulated PIFOC profiler, answered Yes, prepares the PIFOC by its
// exercise on the board's virtual clock, and the box of the preparation, as the X server's
// screenshot shows it and an outside OCR program reads it, counts the time remaining down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_cell_values.h"
#include "app/engine/app2.h"
#include "hardware/interf_hw.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "instrument/scan_profiler_rig.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/x11_window_fixture.h"
#include "views/params/sel_pc.h"
#include "views/plot_fixture.h"

namespace {

using namespace layertest;

// The lines an outside OCR program reads in a part of a screenshot, scaled up three times for the
// program's small font, dark text on light whichever way round the box draws it.
std::vector<std::string> ocr_lines(const std::string& display, const xvfb::Xwd& shot, int x0, int y0, int x1,
                                   int y1, const std::string& file) {
  std::vector<int> luma;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = shot.at(x, y);
      luma.push_back((299 * int((p >> 16) & 255) + 587 * int((p >> 8) & 255) + 114 * int(p & 255)) / 1000);
    }
  const auto [lo, hi] = std::minmax_element(luma.begin(), luma.end());
  const int mid = (*lo + *hi) / 2;
  const long light = std::count_if(luma.begin(), luma.end(), [mid](int v) { return v > mid; });
  const bool lightGround = light * 2 > long(luma.size());
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return {};
  const int w = x1 - x0, h = y1 - y0;
  std::fprintf(f, "P5\n%d %d\n255\n", w * 3, h * 3);
  std::vector<unsigned char> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool ground = (luma[size_t(y) * w + x] > mid) == lightGround;
      for (int k = 0; k < 3; ++k) row[size_t(x * 3 + k)] = ground ? 255 : 0;
    }
    for (int k = 0; k < 3; ++k) std::fwrite(row.data(), 1, row.size(), f);
  }
  std::fclose(f);
  std::string text;
  if (xvfb::run_on(display, {"tesseract", file, "-", "--psm", "6"}, &text) != 0) return {};
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
  return lines;
}

// The program's font dots its zeros, which the OCR program takes for a 6 or a 9 at times: in what
// is compared, those three are one digit.
std::string dotted_zeros(std::string s) {
  for (char& c : s)
    if (c == '6' || c == '9' || c == 'o' || c == 'O') c = '0';
  return s;
}

// "hh:mm:ss" of a number of seconds, as a clock shows them.
std::string hms(double seconds) {
  const long s = std::lround(seconds);
  char text[64];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

class PifocSwitchOnX : public plottest::Drawing<gptest::X11Fixture<LayerFixture, 800, 600>> {
 protected:
  bool drivesInput() const override { return false; }
  void SetUp() override {
    // The instrument first; the application after the window system it draws on.
    if (xvfb::Server::available()) rig = std::make_unique<ScanProfilerRig>();
    Drawing::SetUp();
    // The desktop the program's boxes centre on, the whole screen, in the program's colours.
    if (!started_) return;
    root->originExtent(0, pt_make(800, 600));
    colours()->putColorMap();
  }
  void TearDown() override {
    rig.reset();
    Drawing::TearDown();
  }
  std::unique_ptr<ScanProfilerRig> rig;
};

// What the test sees while the PIFOC is exercised: at chosen checks of the abort flag (two a
// cycle, after each of its moves), the X server's picture of the preparation's box and the board's
// time.
struct Watch {
  std::string display, dir;
  unsigned long window = 0;
  std::vector<int> at;  // the checks to look at (1 the first)
  int checks = 0;
  std::vector<double> times;  // the board's time at every check
  std::vector<std::string> shots;
};
Watch* g_watch = nullptr;
int watch_check(void*) {
  Watch& w = *g_watch;
  ++w.checks;
  w.times.push_back(inst_clock_sec());
  if (std::find(w.at.begin(), w.at.end(), w.checks) != w.at.end()) {
    gp_sync(0);
    const std::string file = w.dir + "/check" + std::to_string(w.checks) + ".xwd";
    xvfb::Xwd shot;
    w.shots.push_back(xvfb::screenshot(w.display, w.window, file, &shot) ? file : "");
  }
  return 0;
}
int answer_yes(const char*) { return 1; }

TEST_F(PifocSwitchOnX, ThePreparationCountsItsTimeDownOnTheScreen) {
  if (!started_) return;
  if (xvfb::find_program("tesseract").empty()) GTEST_SKIP() << "tesseract is not installed (scripts/setup installs it)";
  CapturePrintf cap;
  TempDir dir;
  ScanProfilerRig& r = *rig;
  ASSERT_EQ(r.result, 0) << cap.text();
  resetStartupOptions();
  userAbortFlag = 0;
  if (!r.si->frameGrabberType) r.si->frameGrabberType = 2;
  ASSERT_EQ(uz_write_pzt_type(r.si, 2), 0);  // in its phase configuration, not yet prepared
  r.si->phaseShiftKind = 2;
  r.pifoc.cooked = 0;
  r.pifoc.noGainCorrection = 0;  // one with the time-on gain correction, which is exercised
  auto* app = rt::make<App2>();
  InterfHw* hw = InterfHw::withSysInfo(nullptr, r.si);
  app->instrHardware(hw);
  SelPC* mode = SelPC::withEntries("P_ACQUISITION_MODE", "Acquisition Mode:", {});
  app->addParam(mode);
  hw->newClientApp(app);
  app->setAcquireModeSelections();
  app->setAcquireModePC();
  ASSERT_STREQ(mode->selectionLabel(), "Phase");
  app->saveAcquireMode();
  mode->selectionKey(2);  // the user picks "Scan" and answers Yes
  colours_->putColorMap();

  Watch watch;
  watch.display = server_->display();
  watch.dir = dir.path();
  watch.window = xid();
  watch.at = {1, 2, 5};
  g_watch = &watch;
  const int32_t interactive = interactiveMode;
  interactiveMode = 1;
  App::AskYesNo saved = App::setAcquireModeQuestion(&answer_yes);
  auto savedAbort = tb_check_abort;
  tb_check_abort = watch_check;
  app->setAcquireMode();
  tb_check_abort = savedAbort;
  App::setAcquireModeQuestion(saved);
  interactiveMode = interactive;
  g_watch = nullptr;
  EXPECT_EQ(app->errorNum(), 0) << cap.text();
  EXPECT_EQ(r.pifoc.cooked, 1);
  EXPECT_EQ(watch.checks, 60) << "thirty cycles";
  ASSERT_EQ(watch.shots.size(), 3u);

  // Four seconds a cycle before the first has been timed, the first move's half of it after it;
  // from the second cycle on, the cycles left at the board's time of the cycle before.
  const std::string expected[3] = {hms(120), hms(118), hms(28 * (watch.times[3] - watch.times[1]))};
  EXPECT_NE(dotted_zeros(expected[2]), dotted_zeros(hms(112))) << "the board's cycle is not the first guess";
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(expected[k]);
    xvfb::Xwd shot;
    ASSERT_TRUE(xvfb::read_xwd(watch.shots[k], &shot));
    const std::vector<std::string> lines =
        ocr_lines(watch.display, shot, 0, 0, shot.width, shot.height, dir / ("check" + std::to_string(k) + ".pgm"));
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    EXPECT_NE(all.find("Preparing for Scan mode."), std::string::npos) << all;
    EXPECT_NE(dotted_zeros(all).find("Time remaining: " + dotted_zeros(expected[k])), std::string::npos) << all;
  }
  // Afterwards the box is gone.
  gp_sync(0);
  xvfb::Xwd after;
  ASSERT_TRUE(xvfb::screenshot(watch.display, watch.window, dir / "after.xwd", &after));
  std::string left;
  for (const std::string& l : ocr_lines(watch.display, after, 0, 0, after.width, after.height, dir / "after.pgm"))
    left += l + "\n";
  EXPECT_EQ(left.find("Preparing"), std::string::npos) << left;
  app->instrHardware(nullptr);
  app->free();
  hw->free();
  resetStartupOptions();
}

}  // namespace
