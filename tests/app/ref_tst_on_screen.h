// The test/reference map as a user looks at a step on it: its data window opened from the
// application window's menu with the filled plot and "AvgHgt (Test)", "Peaks Midpoint" and plane
// removal entered in its settings, and what the X server's screenshot then shows: the plot in two
// flat levels and the average height an outside OCR program reads.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/views/app_vw.h"
#include "demo_windows.h"
#include "model/cells/param_cell.h"
#include "runtime/char_string.h"
#include "served_on_display.h"
#include "support/xvfb.h"
#include "toolkit/platform/gp_window.h"
#include "views/data_vw.h"

namespace reftst {

// The map's data window at origin from the application window's "New Data Window ..." menu, and
// in it the filled plot and the test area's average height, each chosen from the window's menu
// and placed where the test puts it, not swept out under the pointer.
inline void open_windows(AppVwCfg* app, PT origin) {
  gp_backgroundModeFlag = 1;
  auto* cfg = static_cast<DataVwCfg*>(
      demowin::choose(app, app->dataViewMenuCltn(), "D_REF_TST_MAT", origin, pt_make(700, 560)));
  gp_backgroundModeFlag = 0;
  ASSERT_NE(cfg, nullptr);
  ASSERT_TRUE(cfg->isKindOf(DataVwCfg::staticClass()));
  gp_backgroundModeFlag = 1;
  Config* plot = demowin::choose(cfg, cfg->plotMenuCltn(), "D_FC_PLOT", pt_make(10, 10), pt_make(420, 380));
  Config* height = demowin::choose(cfg, cfg->resultMenuCltn(), "D_AVG_HT", pt_make(450, 40), pt_make(220, 24));
  gp_backgroundModeFlag = 0;
  ASSERT_NE(plot, nullptr);
  ASSERT_NE(height, nullptr);
}

// The settings as the user enters them (the interferometer's removal cell names a plane by its
// terms, piston and tilt).
inline void enter_settings(App* app) {
  const std::string map = std::string(app->identSTR()) + "/D_REF_TST_MAT/";
  for (auto [path, value] : {std::pair{"P_SEGMENTATION/P_SEGMENTATION_MODE", "Peaks Midpoint"},
                             std::pair{"P_REM_SURF_TYPE", "PST TLT"}}) {
    auto* cell = static_cast<ParamCell*>(app->lookupCell((map + path).c_str()));
    ASSERT_NE(cell, nullptr) << path;
    if (rt::CharString* refused = cell->valueDescr(value)) {
      ADD_FAILURE() << path << ": " << refused->str();
      refused->free();
    }
  }
}

// The screenshot of the application window shows the map's plot in two levels, its left and
// right quarters each mostly one colour and not the same one, and "AvgHgt (Test)" reads the step
// within the noise (both nanometres) and half the last of its two decimals.
inline void expect_step_shown(const std::string& display, Layer* window, const xvfb::Xwd& shot,
                              const std::string& dir, double wave_nm, double step_nm, double noise_nm) {
  StdVw* data = demowin::window_on(window, "D_REF_TST_MAT");
  ASSERT_NE(data, nullptr);
  StdVw* plot = demowin::window_on(data, "D_FC_PLOT");
  ASSERT_NE(plot, nullptr);
  Layer* area = plot->applicationLayer() ? plot->applicationLayer() : plot;
  const int left = int(area->left()), width = int(area->right() - area->left());
  const int top = int(area->top()), h = int(area->bottom() - area->top());
  const auto low = served::dominant_colour(shot, left + width / 8, left + 3 * width / 8, top + h / 4, top + 3 * h / 4);
  const auto high =
      served::dominant_colour(shot, left + 5 * width / 8, left + 7 * width / 8, top + h / 4, top + 3 * h / 4);
  EXPECT_NE(low.first, high.first) << "one level across the map";
  EXPECT_GT(low.second, 0.4);
  EXPECT_GT(high.second, 0.4);
  // The screen's rows from the data window's items down: the boxes of its title bar, right above
  // the result's label, stay out of the read.
  Layer* inside = data->applicationLayer() ? data->applicationLayer() : data;
  xvfb::Xwd items;
  items.width = shot.width;
  items.height = shot.height - int(inside->top());
  ASSERT_GT(items.height, 0);
  items.pixels.assign(shot.pixels.begin() + ptrdiff_t(inside->top()) * shot.width, shot.pixels.end());
  const std::vector<served::Word> seen = served::ocr_words(display, items, dir);
  double value = 0;
  std::string unit;
  ASSERT_TRUE(served::value_after(seen, {"AvgHgt", "(Test)"}, &value, &unit)) << served::joined(seen);
  const double per = served::per_nanometre(unit, wave_nm);
  ASSERT_GT(per, 0) << "unit " << unit << " in " << served::joined(seen);
  EXPECT_NEAR(value, step_nm * per, noise_nm * per + 0.005) << served::joined(seen);
}

}  // namespace reftst
