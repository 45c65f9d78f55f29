// The test/reference map on a real X server (a private Xvfb), tried as a new user would: the
// bundled demonstration application loads a two-level data file (a 100 nm step on a tilted plane,
// with noise, written by the program's own writer) through its file manager and file dialog; the
// user sets "Peaks Midpoint" and plane removal in the map's settings and opens its data window
// with the filled plot and "AvgHgt (Test)" from the window's menus. The X server's screenshot
// shows the map in two flat levels, and an outside OCR program reads the average height of the
// test area as 100 nm within the noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "cells/cell_makers.h"
#include "core/record_alloc.h"
#include "demo_app_fixture.h"
#include "demo_windows.h"
#include "files/data_file/data_file.h"
#include "model/cells/param_cell.h"
#include "runtime/char_string.h"
#include "served_on_display.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"
#include "test_data.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/x11_window_fixture.h"
#include "views/data_vw.h"

namespace {

constexpr int kSide = 64, kRows = 48;

// The header a measurement with a 2.5 um pixel would record.
dfAttr header() {
  dfAttr a{};
  a.camera_width = kSide;
  a.camera_height = kRows;
  a.intf_scale_factor = 0.5f;
  a.wavelength_in = 632.8e-9f;
  a.obliquity_factor = 1;
  a.lateral_res = 2.5e-6f;
  a.phase_res = 1;
  return a;
}

// The map in counts: the right half 100 nm above the left, on a plane rising 0.3 nm a pixel along
// x and 0.2 nm a row, with noise of +-1.5 nm (three summed uniforms); counts is one nanometre.
int write_two_levels(const std::string& path, double counts) {
  datamat m{};
  m.window = {0, 0, kSide, kRows};
  if (int err = dm_alloc_data(&m)) return err;
  uint32_t seed = 4242;
  auto uniform = [&] {
    seed = seed * 1103515245u + 12345u;
    return (double((seed >> 16) % 1001) / 1000.0 - 0.5);
  };
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kSide; ++x) {
      const double nm = (x >= kSide / 2 ? 100.0 : 0.0) + 0.3 * x + 0.2 * y + uniform() + uniform() + uniform();
      m.matrix[y * kSide + x] = static_cast<int32_t>(std::lround(5000 + nm * counts));
    }
  swinfo sw{};
  sw.type = 1;
  const dfAttr a = header();
  const int err = df_write_data_file(path.c_str(), &sw, &a, nullptr, &m);
  dm_free_data(&m);
  return err;
}

class RefTstWindowOnX : public gptest::X11Fixture<DemoAppFixture, 1024, 768> {
 protected:
  demowin::TypeThePath dialogs_;
};

std::string joined(const std::vector<served::Word>& seen) {
  std::string s;
  for (const served::Word& w : seen) s += w.text + " ";
  return s;
}

// The number that follows the words on their line, and the word after it (its unit).
bool value_after(const std::vector<served::Word>& seen, const std::vector<std::string>& label, double* value,
                 std::string* unit) {
  for (size_t i = 0; i + label.size() < seen.size(); ++i) {
    bool match = true;
    for (size_t k = 0; k < label.size() && match; ++k) match = seen[i + k].text.rfind(label[k], 0) == 0;
    if (!match) continue;
    const served::Word& last = seen[i + label.size() - 1];
    for (size_t j = i + label.size(); j < seen.size(); ++j) {
      const served::Word& w = seen[j];
      if (std::abs(w.y - last.y) > last.h || w.x < last.x) continue;
      // OCR reads a zero of the program's font as the letter o at times.
      std::string digits = w.text;
      for (char& c : digits)
        if (c == 'o' || c == 'O') c = '0';
      char* end = nullptr;
      const double v = std::strtod(digits.c_str(), &end);
      if (end == digits.c_str()) continue;
      *value = v;
      *unit = j + 1 < seen.size() && std::abs(seen[j + 1].y - w.y) <= w.h ? seen[j + 1].text : "";
      return true;
    }
  }
  return false;
}

TEST_F(RefTstWindowOnX, ATwoLevelFileShowsItsStepAsTheTestAreasAverageHeight) {
  if (xvfb::find_program("tesseract").empty()) GTEST_SKIP() << "tesseract is not installed (scripts/setup installs it)";
  rt::CharString* why = loadAppFrom((std::string(TS_BUNDLED_CFG) + "/Demo.app").c_str(), &app_, &cfg_);
  ASSERT_EQ(why, nullptr) << why->str();
  userAbortFlag = 0;
  files_ = rt::make<FileManager>();
  app_->fileManager(files_);
  TempDir dir;
  // The counts of a nanometre under this header, from a first file of the same header.
  ASSERT_EQ(write_two_levels(dir / "setup.dat", 1.0), 0);
  rt::CharString* loaded = app_->loadDataFrom((dir / "setup.dat").c_str());
  ASSERT_EQ(loaded, nullptr) << loaded->str();
  rt::Object* height = app_->perform(rt::sel<"heightUnitsConverter">).obj();
  const double counts = convert_units(height, 1e-9, 15, 102);
  ASSERT_GT(counts, 1.0);
  ASSERT_EQ(write_two_levels(dir / "step.dat", counts), 0);

  root->originExtent(0, pt_make(1024, 768));
  window_ = AppVw::forApp(app_, cfg_);
  window_->attachTo(root);
  window_->outsideOrigin(pt_make(0, 0));
  window_->outsideExtent(pt_make(1020, 760));
  window_->show();
  cfg_->activateAll();
  auto* map = static_cast<DataCell*>(app_->lookupCell("APP/D_REF_TST_MAT"));
  ASSERT_NE(map, nullptr);
  // The map's data window from the application window's "New Data Window ..." menu, and in it
  // the filled plot and the test area's average height, each chosen from the window's menu; each
  // new window and item is placed where the test puts it, not swept out under the pointer.
  gp_backgroundModeFlag = 1;
  auto* cfg = static_cast<DataVwCfg*>(
      demowin::choose(cfg_, cfg_->dataViewMenuCltn(), "D_REF_TST_MAT", pt_make(20, 20), pt_make(700, 560)));
  gp_backgroundModeFlag = 0;
  ASSERT_NE(cfg, nullptr);
  ASSERT_TRUE(cfg->isKindOf(DataVwCfg::staticClass()));
  gp_backgroundModeFlag = 1;
  Config* plotCfg = demowin::choose(cfg, cfg->plotMenuCltn(), "D_FC_PLOT", pt_make(10, 10), pt_make(420, 380));
  Config* heightCfg = demowin::choose(cfg, cfg->resultMenuCltn(), "D_AVG_HT", pt_make(450, 40), pt_make(220, 24));
  gp_backgroundModeFlag = 0;
  ASSERT_NE(plotCfg, nullptr);
  ASSERT_NE(heightCfg, nullptr);
  window_->show();
  cfg_->activateAll();
  // The settings as the user enters them (the interferometer's removal cell names a plane by its
  // terms, piston and tilt).
  for (auto [path, value] : {std::pair{"APP/D_REF_TST_MAT/P_SEGMENTATION/P_SEGMENTATION_MODE", "Peaks Midpoint"},
                             std::pair{"APP/D_REF_TST_MAT/P_REM_SURF_TYPE", "PST TLT"}}) {
    auto* cell = static_cast<ParamCell*>(app_->lookupCell(path));
    ASSERT_NE(cell, nullptr) << path;
    if (rt::CharString* refused = cell->valueDescr(value)) {
      ADD_FAILURE() << path << ": " << refused->str();
      refused->free();
    }
  }
  // "Load Data": the file dialog takes the file's path.
  dialogs_.path = dir / "step.dat";
  fdlg::setFileDialogUser(&dialogs_);
  app_->perform(rt::sel<"loadData">);
  ASSERT_EQ(userAbortFlag, 0) << dialogs_.said;
  ASSERT_TRUE(map->dataValid()) << app_->perform(rt::sel<"errorNum">).integer();
  gp_sync(0);
  TempDir shots;
  xvfb::Xwd shot;
  ASSERT_TRUE(xvfb::screenshot(server_->display(), xid(), shots / "window.xwd", &shot));
  // The plot: its left and right quarters each mostly one colour, and not the same one.
  StdVw* data = demowin::window_on(window_, "D_REF_TST_MAT");
  ASSERT_NE(data, nullptr);
  StdVw* plot = demowin::window_on(data, "D_FC_PLOT");
  ASSERT_NE(plot, nullptr);
  Layer* area = plot->applicationLayer() ? plot->applicationLayer() : plot;
  auto dominant = [&](int x0, int x1) {
    std::map<uint32_t, long> n;
    long all = 0;
    const int h = int(area->bottom() - area->top());
    for (int y = int(area->top()) + h / 4; y < int(area->top()) + 3 * h / 4; ++y)
      for (int x = x0; x < x1; ++x) ++n[shot.at(x, y)], ++all;
    auto best = std::max_element(n.begin(), n.end(), [](auto& a, auto& b) { return a.second < b.second; });
    return std::pair{best->first, double(best->second) / double(all)};
  };
  const int left = int(area->left()), width = int(area->right() - area->left());
  const auto low = dominant(left + width / 8, left + 3 * width / 8);
  const auto high = dominant(left + 5 * width / 8, left + 7 * width / 8);
  EXPECT_NE(low.first, high.first) << "one level across the map";
  EXPECT_GT(low.second, 0.4);
  EXPECT_GT(high.second, 0.4);

  const std::vector<served::Word> seen = served::ocr_words(server_->display(), shot, shots.path());
  double value = 0;
  std::string unit;
  ASSERT_TRUE(value_after(seen, {"AvgHgt", "(Test)"}, &value, &unit)) << joined(seen);
  // The demonstration shows heights in waves of its 632.8 nm light, to two decimals: the step
  // within the noise (2 nm) and half the last digit.
  const std::map<std::string, double> per_nm = {{"nm", 1.0}, {"um", 1e-3}, {"wave", 1 / 632.8}, {"Wave", 1 / 632.8}};
  ASSERT_TRUE(per_nm.count(unit)) << "unit " << unit << " in " << joined(seen);
  EXPECT_NEAR(value, 100.0 * per_nm.at(unit), 2.0 * per_nm.at(unit) + 0.005) << joined(seen);
}

}  // namespace
