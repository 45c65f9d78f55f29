// The ABS geometry application as the program opens it: a synthetic two-rail slider saved as a
// data file is loaded, and the application's own slider analysis finds the generator's regions
// and levels the air-bearing surface.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/slider_reference.h"
#include "app/app.h"
#include "cells/slider/slider_all_cell.h"
#include "core/record_owner.h"
#include "files/data_file/data_file.h"
#include "files/data_file/data_file_header.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/char_string.h"
#include "runtime/ord_cltn.h"
#include "runtime/class.h"
#include "support/temp_dir.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace mag_hd_app_test {

namespace {

std::string take(rt::CharString* m) {
  std::string s = m ? m->str() : "";
  if (m) m->free();
  return s;
}

TEST(MagHdApp, LoadedSliderIsAnalysedByTheApplicationsOwnCells) {
  resetStartupOptions();
  const SliderReference ref = read_slider_fixture("slider_regions.txt");
  const SliderMap& s = ref.maps.at("two");
  const SliderMap& want = ref.maps.at("two.codes");
  // Heights of 1 nm a count (4096 counts a fringe of 4.096 um), pixels of 1 um, and a tilt.
  datamat dm{};
  dm.window = {0, 0, int16_t(s.w), int16_t(s.h)};
  ASSERT_EQ(dm_alloc_data(&dm), 0);
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) {
      const int32_t v = s.v[size_t(y * s.w + x)];
      dm.matrix[y * s.w + x] = v == kNoData ? kNoData : v + int32_t(std::lround(400 + 3.25 * x - 1.75 * y));
    }
  dfAttr attr{};
  attr.camera_width = int16_t(s.w);
  attr.camera_height = int16_t(s.h);
  attr.intf_scale_factor = 1;
  attr.wavelength_in = 4.096e-6f;
  attr.obliquity_factor = 1;
  attr.lateral_res = 1e-6f;
  attr.phase_res = 0;
  swinfo sw{};
  sw.type = 1;
  TempDir dir;
  const std::string path = dir / "slider.dat";
  ASSERT_EQ(df_write_data_file(path.c_str(), &sw, &attr, nullptr, &dm), 0);
  dm_free_data(&dm);

  App* app = rt::class_named("MagHdApp")->perform(rt::sel<"new">).as<App>();
  ASSERT_NE(app, nullptr);
  userAbortFlag = 0;
  auto* cell = dynamic_cast<MHSliderAllDC*>(app->lookupCell("APP/D_MH_SLIDER_ALL_MAT"));
  ASSERT_NE(cell, nullptr);
  static_cast<SelPC*>(cell->param("P_SLIDER_TYPE"))->selectionKey(0);
  static_cast<SelPC*>(cell->param("P_TAPER_MODE"))->selectionKey(0);
  static_cast<NumPC*>(cell->param("P_POLE_TIP_CUT"))->number(5e-6);
  ASSERT_EQ(take(app->loadDataFrom(path.c_str())), "");
  // The analysis reads the mask editor's mask, and follows the editor once it is made.
  app->createMaskEditor();
  ASSERT_NE(app->windows().maskEditor, nullptr);
  EXPECT_TRUE(app->windows().maskEditor->dependents() && app->windows().maskEditor->dependents()->contains(cell));
  userAbortFlag = 0;
  EXPECT_NEAR(app->units().heightUnitsConverter()->perform(rt::sel<"convert:from:to:">, 1.0, int32_t{102}, int32_t{15}).dbl(),
              1e-9, 1e-15);
  cell->requestData();
  ASSERT_EQ(cell->dataValid(), 1);
  ASSERT_EQ(cell->regionMapValid(), 1);
  const auto& got = *static_cast<const shortmat*>(cell->regionMap());
  int wrong = 0;
  for (int y = 0; y < got.window.height; ++y)
    for (int x = 0; x < got.window.width; ++x) {
      const int ax = x + got.window.x, ay = y + got.window.y;
      wrong += got.matrix[y * got.window.width + x] != int16_t(want.v[size_t(ay * want.w + ax)]);
    }
  EXPECT_EQ(wrong, 0);
  // The rails of the output have no plane left: a least-squares plane over ids 130 and 144
  // (normal equations, Cramer's rule) has no slope and no height at the map's centre.
  const datamat& out = *cell->datamatPtr();
  double a[3][3] = {}, b[3] = {};
  for (int y = 0; y < out.window.height; ++y)
    for (int x = 0; x < out.window.width; ++x) {
      const int rx = x + out.window.x - got.window.x, ry = y + out.window.y - got.window.y;
      if (rx < 0 || ry < 0 || rx >= got.window.width || ry >= got.window.height) continue;
      const int code = got.matrix[ry * got.window.width + rx];
      const int32_t v = out.matrix[y * out.window.width + x];
      if (v == kNoData || ((code & 130) != 130 && (code & 144) != 144)) continue;
      const double p[3] = {1, double(x + out.window.x), double(y + out.window.y)};
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) a[i][j] += p[i] * p[j];
        b[i] += p[i] * v;
      }
    }
  auto det = [](const double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  double coef[3];
  for (int k = 0; k < 3; ++k) {
    double q[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q[i][j] = j == k ? b[i] : a[i][j];
    coef[k] = det(q) / det(a);
  }
  EXPECT_NEAR(coef[1], 0, 0.01);
  EXPECT_NEAR(coef[2], 0, 0.01);
  EXPECT_NEAR(coef[0] + coef[1] * s.w / 2 + coef[2] * s.h / 2, 0, 0.6);
  // The slider map of the rails takes that output through its parent.
  auto* rails = static_cast<DataCell*>(app->perform(rt::sel<"MHSliderDC">).obj());
  ASSERT_NE(rails, nullptr);
  rails->requestData();
  EXPECT_EQ(rails->dataValid(), 1);
  // Below it the maps of the two rails; a two-rail slider has no centre rail map.
  for (const char* rail : {"D_TL_RAIL_MAT", "D_BR_RAIL_MAT"}) {
    auto* map = static_cast<DataCell*>(
        app->lookupCell((std::string("APP/D_MH_SLIDER_ALL_MAT/D_MH_SLIDER_MAT/") + rail).c_str()));
    ASSERT_NE(map, nullptr) << rail;
    map->requestData();
    EXPECT_EQ(map->dataValid(), 1) << rail;
  }
  auto* centre = static_cast<DataCell*>(app->lookupCell("APP/D_MH_SLIDER_ALL_MAT/D_MH_SLIDER_MAT/D_C_RAIL_MAT"));
  ASSERT_NE(centre, nullptr);
  centre->requestData();
  EXPECT_EQ(centre->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), 0);
  // The TPC cell has nothing to say of a two-rail slider; the ski jump's factory settings are
  // refused (its A1 is not beyond its A2).
  auto* tpc = static_cast<DataCell*>(app->lookupCell("APP/D_MH_SLIDER_ALL_MAT/D_TPC"));
  ASSERT_NE(tpc, nullptr);
  tpc->requestData();
  EXPECT_EQ(tpc->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), 0);
  auto* ski = static_cast<DataCell*>(app->lookupCell("APP/D_MH_SLIDER_ALL_MAT/D_SKI_JMP"));
  ASSERT_NE(ski, nullptr);
  ski->requestData();
  EXPECT_EQ(ski->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), 1019);
  // Slider type "None": the full map is cropped and kept without regions, and the rails' map has
  // nothing to take from it; neither tells the user anything or stops what asked.
  app->errorNum(0);
  userAbortFlag = 0;
  static_cast<SelPC*>(cell->param("P_SLIDER_TYPE"))->selectionKey(14);
  cell->setDataStaleAll(1);
  cell->requestData();
  EXPECT_EQ(cell->dataValid(), 1);
  EXPECT_EQ(cell->regionMapValid(), 0);
  rails->requestData();
  EXPECT_EQ(rails->dataValid(), 0);
  EXPECT_EQ(app->errorNum(), 0);
  EXPECT_EQ(userAbortFlag, 0);
  userAbortFlag = 0;
  app->free();
  resetStartupOptions();
}

}  // namespace

}  // namespace mag_hd_app_test
