// The segmentation helpers against scipy and numpy: level clips and filled areas, the surfaces to
// remove, the mask windows and the merged areas; the division of a map into its areas by islands
// (against scipy.ndimage.label) and by the editor's masks; the test/reference data set's
// parameter tree and its division as its cells ask for it.
#include "cells/testref/segmentation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>

#include "analysis/texture/statistics/areal_statistics.h"
#include "app/app.h"
#include "app/masks/mask_editor.h"
#include "masks/figure.h"
#include "cells/cell_makers.h"
#include "cells/testref/ph_ref_tst_dc.h"
#include "cells/testref/step_height_cells.h"
#include "instrument/acquisition/acq_parms.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/map_results.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/roughness_results.h"
#include "cells/managers/map_filter_step.h"
#include "cells/testref/area_segmentation.h"
#include "cells/testref/auto_ap_mgr.h"
#include "analysis/texture/statistics/histogram_peaks.h"
#include "cells/testref_reference.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/map/data_window.h"
#include "core/matrix_test_maps.h"
#include "core/record_alloc.h"
#include "core/window.h"
#include "files/data_file/data_file.h"
#include "support/temp_dir.h"
#include "model/cells/cell_tree_dump.h"
#include "model/cells/data_set.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "units/no_value.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "stub_source.h"
#include "test_data.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/str_pc.h"
#include "views/params/surf_pc.h"

namespace segmentation_test {

namespace {
using namespace matrix_test;

// 0..W*H-1 in row order.
void ramp(Map& m) {
  for (int i = 0; i < m.r.window.width * m.r.window.height; ++i) m.r.matrix[i] = i;
}

TEST(SegClipLevels, BoundsAndModes) {
  struct Row {
    const char* name;
    int32_t mode, low, high;
    int err;
    bool (*kept)(int32_t v);
  } const rows[] = {
      {"both open, fill", SEG_MASK_FILL, kNoData, kNoData, 0, [](int32_t) { return true; }},
      {"both open, unfill", SEG_MASK_UNFILL, kNoData, kNoData, 0, [](int32_t) { return true; }},
      {"both open, no holes", SEG_MASK_FILL_NO_HOLES, kNoData, kNoData, 0, [](int32_t) { return true; }},
      {"fill band", SEG_MASK_FILL, 20, 50, 0, [](int32_t v) { return v >= 20 && v <= 50; }},
      {"unfill band", SEG_MASK_UNFILL, 20, 50, 0, [](int32_t v) { return v < 20 || v > 50; }},
      {"unknown key unfills", 7, 20, 50, 0, [](int32_t v) { return v < 20 || v > 50; }},
      {"fill, low open", SEG_MASK_FILL, kNoData, 50, 0, [](int32_t v) { return v <= 50; }},
      {"unfill, low open: below the high level", SEG_MASK_UNFILL, kNoData, 50, 0, [](int32_t v) { return v >= 50; }},
      {"fill, high open", SEG_MASK_FILL, 30, kNoData, 0, [](int32_t v) { return v >= 30; }},
      {"fill, high below low", SEG_MASK_FILL, 50, 20, ERR_PARAM_OUT_OF_RANGE, nullptr},
      {"unfill, high equal low", SEG_MASK_UNFILL, 40, 40, ERR_PARAM_OUT_OF_RANGE, nullptr},
      {"no holes, high below low", SEG_MASK_FILL_NO_HOLES, 50, 20, ERR_PARAM_OUT_OF_RANGE, nullptr},
  };
  for (const Row& r : rows) {
    Map m(W(3, 4, 10, 10));
    ramp(m);
    EXPECT_EQ(seg_clip_levels(&m, r.mode, r.low, r.high), r.err) << r.name;
    for (int i = 0; i < 100; ++i) {
      const bool kept = r.err || r.kept(i);
      EXPECT_EQ(m.r.matrix[i], kept ? i : kNoData) << r.name << " at " << i;
    }
  }
}

TEST(SegClipLevels, FillNoHolesIsTheFilledBand) {
  // A ring of in-band heights with lower points inside it and a band touching the border: the
  // enclosed points join the area, the ones open to the border do not.
  Map m(W(0, 0, 24, 18));
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 24; ++x) {
      const double d = std::hypot(x - 9.0, y - 8.0);
      const bool ring = d >= 3.5 && d <= 6.5;
      const bool edge = x >= 20 && y >= 2 && y <= 14 && y != 7;
      m.at(x, y) = ring || edge ? 500 + (x * 7 + y) % 40 : (x + y) % 9 == 0 ? kNoData : 100 + x;
    }
  Map want(W(0, 0, 24, 18));
  std::memcpy(want.r.matrix, m.r.matrix, sizeof(int32_t) * 24 * 18);
  ASSERT_EQ(seg_clip_levels(&want, SEG_MASK_FILL, 450, 600), 0);
  const std::vector<double> ref = testref::reference("fill", {&want.r});
  ASSERT_EQ(ref.size(), 24u * 18u);
  ASSERT_EQ(seg_clip_levels(&m, SEG_MASK_FILL_NO_HOLES, 450, 600), 0);
  int inside = 0;
  for (int i = 0; i < 24 * 18; ++i) {
    EXPECT_EQ(m.r.matrix[i], int32_t(ref[size_t(i)])) << "at " << i % 24 << ", " << i / 24;
    inside += m.r.matrix[i] == 1;
  }
  EXPECT_GT(inside, 120) << "the disc inside the ring is filled";
}

// A cylinder-shaped surface with a little noise and holes, not centred on the window.
void surface(Map& m) {
  const windowInfo& w = m.r.window;
  for (int y = 0; y < w.height; ++y)
    for (int x = 0; x < w.width; ++x) {
      const double u = x - 7.3, v = y - 5.1;
      const int noise = int((x * 37 + y * 91) % 23) - 11;
      m.r.matrix[y * w.width + x] =
          (x * 5 + y * 3) % 17 == 0 ? kNoData
                                     : int32_t(std::lround(1500 + 40 * u - 25 * v + 3.5 * u * u + 1.25 * v * v - 2.0 * u * v)) + noise;
    }
}

TEST(SegRemovalFit, BitsAgainstLeastSquares) {
  Map m(W(4, 2, 21, 16));
  surface(m);
  struct Row {
    int32_t bits, mode, type;
  } const rows[] = {
      {SEG_REM_PST, 1, FIT_PISTON},
      {SEG_REM_TLT, 1, FIT_PLANE},
      {SEG_REM_PST | SEG_REM_TLT, 1, FIT_PLANE},
      {SEG_REM_PWR, 1, FIT_SPHERE},
      {SEG_REM_PST | SEG_REM_TLT | SEG_REM_PWR, 1, FIT_SPHERE},
      {SEG_REM_AST, 1, FIT_CYLINDER},
      {SEG_REM_AST | SEG_REM_PWR, 1, FIT_CYLINDER},
      {SEG_REM_AST | SEG_REM_TLT | SEG_REM_PST, 1, FIT_CYLINDER},
      {SEG_REM_PWX, 3, FIT_CYLINDER},
      {SEG_REM_PWY | SEG_REM_TWS, 3, FIT_CYLINDER},
      {SEG_REM_PST | SEG_REM_TLT | SEG_REM_PWX | SEG_REM_PWY | SEG_REM_TWS, 3, FIT_CYLINDER},
      {SEG_REM_TWS | SEG_REM_AST, 3, FIT_CYLINDER},  // the power bits come first
  };
  for (const Row& r : rows) {
    surfInfo s;
    std::memset(&s, 0x55, sizeof s);
    ASSERT_EQ(seg_removal_fit(&m, &m.r.window, &s, r.bits, r.mode, 0), 0) << r.bits;
    const std::vector<double> ref = testref::reference("removal " + std::to_string(r.bits), {&m.r});
    ASSERT_EQ(ref.size(), 7u);
    EXPECT_EQ(s.type, r.type) << r.bits;
    const double got[] = {s.offset, s.x_coef, s.y_coef, s.x2y2_coef, s.xy_coef, s.x2_coef, s.y2_coef};
    for (int k = 0; k < 7; ++k) EXPECT_NEAR(got[k], ref[size_t(k)], 1e-7 * (1 + std::fabs(ref[size_t(k)]))) << r.bits << " term " << k;
  }
}

TEST(SegRemovalFit, ModesThatFitNothing) {
  Map m(W(0, 0, 12, 12));
  surface(m);
  surfInfo s, before;
  std::memset(&s, 0x55, sizeof s);
  before = s;
  EXPECT_EQ(seg_removal_fit(&m, nullptr, &s, SEG_REM_TLT, 2, 0), ERR_NOT_IMPLEMENTED);
  EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
  EXPECT_EQ(seg_removal_fit(&m, nullptr, &s, SEG_REM_TLT, 0, 0), ERR_INVALID_PARAM);
  EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
  // No bits: only the type becomes piston, whatever the mode.
  EXPECT_EQ(seg_removal_fit(&m, nullptr, &s, 0, 2, 0), 0);
  EXPECT_EQ(s.type, FIT_PISTON);
  EXPECT_EQ(s.offset, before.offset);
  EXPECT_EQ(s.x_coef, before.x_coef);
}

TEST(SegRemovalFit, ModePlaneFallsBackToTheLeastSquaresPlane) {
  // Isolated points only: no neighbours give slopes, so the robust plane fails.
  Map m(W(0, 0, 14, 12));
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 14; ++x) m.at(x, y) = (x + y) % 2 ? kNoData : 200 + 9 * x - 4 * y + (x * y) % 3;
  surfInfo s{};
  // The window argument is not used: the fallback plane spans the whole map.
  const windowInfo part = W(0, 0, 7, 6);
  ASSERT_EQ(seg_removal_fit(&m, &part, &s, 0, 0, 1), 0);
  const std::vector<double> ref = testref::reference("removal 3", {&m.r});
  ASSERT_EQ(ref.size(), 7u);
  EXPECT_EQ(s.type, FIT_PLANE);
  EXPECT_NEAR(s.offset, ref[0], 1e-7);
  EXPECT_NEAR(s.x_coef, ref[1], 1e-9);
  EXPECT_NEAR(s.y_coef, ref[2], 1e-9);
  // Where the robust plane works the tilt of a clean plane comes back.
  Map p(W(0, 0, 14, 12));
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 14; ++x) p.at(x, y) = 300 + 6 * x + 2 * y;
  ASSERT_EQ(seg_removal_fit(&p, nullptr, &s, 0, 0, 1), 0);
  EXPECT_NEAR(s.x_coef, 6, 0.05);
  EXPECT_NEAR(s.y_coef, 2, 0.05);
}

TEST(SegMaskWindow, Outcomes) {
  const windowInfo data = W(2, 3, 20, 10);
  enum Shape { kNone, kFull, kRectInside, kCircle, kEmpty, kBeside };
  struct Row {
    const char* name;
    Shape shape;
    bool reference;
    int err, message, area, apply;
    windowInfo window;
  } const rows[] = {
      {"no mask", kNone, false, 0, 0, 0, 0, data},
      {"full mask", kFull, false, 0, 0, 1, 0, data},
      {"rectangle over the edge", kRectInside, false, 0, 0, 1, 0, W(10, 5, 12, 6)},
      {"circle", kCircle, false, 0, 0, 1, 1, W(7, 5, 9, 8)},
      {"empty test mask", kEmpty, false, 0, SEG_MSG_EMPTY_TEST_MASK, 0, 0, W(-1, -1, -1, -1)},
      {"test mask beside the data", kBeside, false, ERR_WINDOWS_DISJOINT, SEG_MSG_NO_POINTS_IN_TEST_MASK, 0, 0,
       W(-1, -1, -1, -1)},
      {"empty reference mask", kEmpty, true, 0, SEG_MSG_EMPTY_REF_MASK, 0, 0, W(-1, -1, -1, -1)},
      {"reference mask beside the data", kBeside, true, ERR_WINDOWS_DISJOINT, SEG_MSG_NO_POINTS_IN_REF_MASK, 0, 0,
       W(-1, -1, -1, -1)},
      {"reference circle", kCircle, true, 0, 0, 1, 1, W(7, 5, 9, 8)},
  };
  for (const Row& r : rows) {
    Mask mk(W(0, 0, 30, 20), 2);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) {
        bool in = false;
        switch (r.shape) {
          case kFull: in = true; break;
          case kRectInside: in = x >= 10 && x < 26 && y >= 5 && y < 11; break;
          case kCircle: in = std::hypot(x - 11, y - 9) <= 4.2; break;
          case kBeside: in = x >= 25 && y >= 15; break;
          default: break;
        }
        // Outside the shape, values that hold only other bits than the mask's own.
        mk.at(x, y) = in ? 2 : (x + y) % 3 == 0 ? 1 : (x * y) % 5 == 1 ? 5 : 0;
      }
    int32_t area = -5, apply = -5, message = 0;
    windowInfo out = W(-1, -1, -1, -1);
    const mask* given = r.shape == kNone ? nullptr : &mk;
    const int err = r.reference ? seg_ref_mask_window(given, &area, &apply, &data, &out, &message)
                                : seg_test_mask_window(given, &area, &apply, &data, &out, &message);
    EXPECT_EQ(err, r.err) << r.name;
    EXPECT_EQ(message, r.message) << r.name;
    EXPECT_EQ(area, r.area) << r.name;
    EXPECT_EQ(apply, r.apply) << r.name;
    EXPECT_TRUE(WindowIs(out, r.window)) << r.name;
  }
}

TEST(SegMergeAreas, SecondWinsAndAnEmptyFirstGivesTheSecond) {
  Map a(W(0, 0, 6, 4)), b(W(4, 2, 5, 5));
  a.fill(10);
  b.fill(20);
  a.at(1, 1) = kNoData;
  b.at(4, 2) = kNoData;  // a's value shows through
  datamat out;
  dm_init_data(&out);
  ASSERT_EQ(seg_merge_areas(&a.r, &b.r, &out), 0);
  EXPECT_TRUE(WindowIs(out.window, W(0, 0, 9, 7)));
  auto at = [&](int x, int y) { return out.matrix[y * out.window.width + x]; };
  EXPECT_EQ(at(0, 0), 10);
  EXPECT_EQ(at(1, 1), kNoData);
  EXPECT_EQ(at(5, 3), 20);
  EXPECT_EQ(at(4, 2), 10);
  EXPECT_EQ(at(8, 0), kNoData);
  EXPECT_EQ(at(0, 6), kNoData);
  datamat none;
  dm_init_data(&none);
  ASSERT_EQ(seg_merge_areas(&none, &b.r, &out), 0);
  EXPECT_TRUE(WindowIs(out.window, b.r.window));
  EXPECT_EQ(out.matrix[0], kNoData);
  EXPECT_EQ(out.matrix[1], 20);
  dm_free_data(&out);
}

// The outlier clip of an area: both sides, two passes (the second, with the rms the first left,
// takes the point the first could not see), no clip at a factor of 0.
TEST(SegAreaChains, OutlierClipTakesBothSidesInTwoPasses) {
  // 98 points of +1 and -1, +1000, -1000 and 8 about a piston fit: the first pass's rms is about
  // sqrt(2e6 / 101) = 141, so 3 times it takes the two 1000s only; the second's is about
  // sqrt((98 + 64) / 99) = 1.3, which takes the 8.
  auto fill = [](Map& m) {
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) m.at(x, y) = (x + y) % 2 ? 1 : -1;
    m.at(2, 3) = 1000, m.at(7, 6) = -1000, m.at(5, 5) = 8;
    m.at(9, 9) = kNoData;
  };
  Map m(W(0, 0, 10, 10));
  fill(m);
  ASSERT_EQ(seg_process_area(&m, 0, 0, 0, 0, 0, 3.0, FIT_PISTON, 0, 0), 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool gone = (x == 2 && y == 3) || (x == 7 && y == 6) || (x == 5 && y == 5) || (x == 9 && y == 9);
      EXPECT_EQ(m.at(x, y) >= kNoDataMin, gone) << x << "," << y;
    }
  Map kept(W(0, 0, 10, 10));
  fill(kept);
  ASSERT_EQ(seg_process_area(&kept, 0, 0, 0, 0, 0, 0.0, FIT_PISTON, 0, 0), 0);
  EXPECT_EQ(kept.at(2, 3), 1000);
  EXPECT_EQ(kept.at(3, 3), -1);
}

TEST(SegAreaChains, RemovalPeakValleyAndCleanUp) {
  Map empty(W(0, 0, 8, 8));
  empty.fill(kNoData);
  windowInfo w{};
  surfInfo removal{};
  removal.type = FIT_PLANE;
  removal.offset = 5;
  peakvalInfo pv{};
  EXPECT_EQ(seg_remove_pv(&empty, &w, &removal, &pv), ERR_ALL_BAD_DATA);
  EXPECT_EQ(seg_remove_pv(&empty, nullptr, &removal, &pv), ERR_INVALID_PARAM);
  EXPECT_EQ(seg_remove_pv(nullptr, &w, &removal, &pv), ERR_INVALID_PARAM);

  // Data in a sub-window: its window, the removal subtracted, then its peak and valley.
  Map m(W(0, 0, 10, 8));
  m.fill(kNoData);
  for (int y = 2; y < 6; ++y)
    for (int x = 3; x < 9; ++x) m.at(x, y) = 100 + 10 * x + y;
  surfInfo piston{};
  piston.type = FIT_PISTON;
  piston.offset = 100;
  ASSERT_EQ(seg_remove_pv(&m, &w, &piston, &pv), 0);
  EXPECT_TRUE(WindowIs(w, W(3, 2, 6, 4)));
  EXPECT_EQ(pv.peak, 85);
  EXPECT_EQ(pv.valley, 32);

  // Fit, removal, plane: the plane left after removing the area's own plane is flat.
  surfInfo fit{}, plane{};
  Map n(W(0, 0, 10, 8));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) n.at(x, y) = 100 + 10 * x + 3 * y;
  ASSERT_EQ(seg_removal_fit(&n, nullptr, &removal, SEG_REM_PST | SEG_REM_TLT, 1, 0), 0);
  ASSERT_EQ(seg_fit_remove_pv(&n, &w, FIT_SPHERE, &removal, &fit, &plane, &pv), 0);
  EXPECT_EQ(fit.type, FIT_SPHERE);
  EXPECT_NEAR(fit.x_coef, 10, 1e-9);
  EXPECT_NEAR(plane.x_coef, 0, 1e-9);
  EXPECT_NEAR(plane.offset, 0, 0.5);
  EXPECT_LE(pv.pv, 1);

  // Nothing switched on but the trim (none here), and a negative offset ignored.
  Map k(W(0, 0, 10, 8));
  ramp(k);
  ASSERT_EQ(seg_process_area(&k, 0, 0, 0, 0, -40, 0.0, FIT_PLANE, 0, 0), 0);
  for (int i = 0; i < 80; ++i) EXPECT_EQ(k.r.matrix[i], i);
  ASSERT_EQ(seg_process_area(&k, 0, 0, 0, 0, 40, 0.0, FIT_PLANE, 0, 0), 0);
  EXPECT_EQ(k.r.matrix[7], 47);
  ASSERT_EQ(seg_trim_despike_connect(&k, 0, 0, 0, 0.0, 0), 0);
  ASSERT_EQ(seg_filter_area(&k, 0, 5, 1, 0), 0);
  EXPECT_EQ(k.r.matrix[7], 47);
}

// Five patches of one flat level side by side in a 30 x 10 map, each area holding one of them:
// which of them the combined map takes back, by the areas' peak numbers.
TEST(SegProcessAreas, TheCombinedMapTakesEachPeakOnce) {
  SegAreas a;
  const windowInfo whole = W(0, 0, 30, 10);
  auto patch = [&](DataOwner& o, int k) {
    o.m.window = whole;
    ASSERT_EQ(dm_alloc_data(&o.m), 0);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 30; ++x) o.m.matrix[y * 30 + x] = x / 6 == k && y >= 2 && y < 8 ? 100 : kNoData;
  };
  a.tr.m.window = whole;
  ASSERT_EQ(dm_alloc_data(&a.tr.m), 0);
  patch(a.ref, 0);
  for (int k = 0; k < 5; ++k) patch(a.test[k], k + 1 < 5 ? k + 1 : 0);
  a.ref_valid = 1;
  for (int k = 0; k < 4; ++k) a.test_valid[k] = 1;
  SegAreaParams p;
  p.y_extent = 10;
  // R peak 2, T1 1, T2 0 (taken: 0 or more and new), T3 2 (R's: left out), T4 -1 (never taken).
  p.ref_peak = 2;
  p.test_peak[0] = 1, p.test_peak[1] = 0, p.test_peak[2] = 2, p.test_peak[3] = SEG_PEAK_SOURCE_COPY;
  ASSERT_EQ(seg_process_areas(p, &a), 0);
  const bool taken[5] = {true, true, true, false, false};  // patches of R, T1, T2, T3, T4
  const windowInfo& tw = a.tr.m.window;
  for (int k = 0; k < 5; ++k) {
    const int x = 6 * k + 2, y = 4;
    const bool inside = x >= tw.x && x < tw.x + tw.width && y >= tw.y && y < tw.y + tw.height;
    const bool has = inside && a.tr.m.matrix[(y - tw.y) * tw.width + (x - tw.x)] < kNoDataMin;
    EXPECT_EQ(has, taken[k]) << "patch " << k;
  }
  // Removal key 0 removes nothing and records no removed surface.
  EXPECT_EQ(a.removed_set, 0);
}

// R is raised by the reference offset and the test areas by the test offset; the fits come out in
// world orientation, turned about the last row of the camera; without a valid T1 the run ends
// with library error 332.
TEST(SegProcessAreas, OffsetsPerAreaAndFitsInWorldOrientation) {
  SegAreas a;
  const windowInfo whole = W(0, 0, 30, 10);
  // R flat at 100 in columns 0..5, rows 2..7; T1 rising 10 a row in columns 6..11, rows 1..4.
  auto fill = [&](DataOwner& o, auto value) {
    o.m.window = whole;
    ASSERT_EQ(dm_alloc_data(&o.m), 0);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 30; ++x) o.m.matrix[y * 30 + x] = value(x, y);
  };
  fill(a.tr, [](int, int) { return 0; });
  fill(a.ref, [](int x, int y) { return x < 6 && y >= 2 && y < 8 ? 100 : kNoData; });
  fill(a.test[0], [](int x, int y) { return x >= 6 && x < 12 && y >= 1 && y < 5 ? 100 + 10 * y : kNoData; });
  fill(a.test[4], [](int x, int y) { return x >= 18 && x < 24 && y >= 2 && y < 6 ? 100 : kNoData; });
  a.ref_valid = 1;
  a.test_valid[0] = a.test_valid[4] = 1;
  SegAreaParams p;
  p.y_extent = 10;
  p.ref_offset = 1000;
  p.test_offset = 50;
  p.ref_peak = 2, p.test_peak[0] = 1, p.test_peak[4] = 3;
  ASSERT_EQ(seg_process_areas(p, &a), 0);
  auto at = [](const datamat& m, int x, int y) {
    return m.matrix[(y - m.window.y) * m.window.width + (x - m.window.x)];
  };
  EXPECT_EQ(at(a.ref.m, 2, 4), 1100);
  EXPECT_EQ(at(a.test[0].m, 8, 3), 100 + 30 + 50);
  EXPECT_EQ(at(a.test[4].m, 20, 3), 150);
  // TR shrunk to the bounding box of the three patches.
  EXPECT_TRUE(same_window(a.tr.m.window, W(0, 1, 24, 7))) << a.tr.m.window.x << "," << a.tr.m.window.y << " "
                                                        << a.tr.m.window.width << "x" << a.tr.m.window.height;
  // T1's own plane: +10 a row down the map is -10 a row up the world; its centre, row
  // (1 + 4) / 2 = 2 of the map, is row 9 - 2 = 7 of the world.
  EXPECT_NEAR(a.fit[1].y_coef, -10.0, 1e-6);
  EXPECT_EQ(a.fit[1].center_y, 7);
  EXPECT_EQ(a.plane[1].center_y, 7);
  EXPECT_NEAR(a.fit[0].y_coef, 0.0, 1e-6);
  EXPECT_EQ(a.fit[0].center_y, 9 - (2 + 7) / 2);

  SegAreas none;
  fill(none.tr, [](int, int) { return 0; });
  fill(none.test[0], [](int x, int) { return x < 6 ? 100 : kNoData; });
  EXPECT_EQ(seg_process_areas(p, &none), 332);
}

// The fourteen angles between areas: pairs in the table's order, x and y from the areas' own
// surfaces, only between valid areas, never T5, and none without a positive lateral spacing.
TEST(SegProcessAreas, AnglesBetweenValidAreasOnly) {
  SegAreas a;
  a.fits_valid = 1;
  a.ref_valid = 1;
  for (int k = 0; k < 5; ++k) a.test_valid[k] = k != 1;  // T2 not valid
  for (int i = 0; i < 6; ++i) a.fit[i].x_coef = 1.5 * (i + 1), a.fit[i].y_coef = -0.7 * (i + 2);
  const int pairs[7][2] = {{0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};  // R, T1..T4
  const double r = 4;
  for (double spacing : {0.0, -1.0}) {
    double angles[14];
    std::fill(angles, angles + 14, kNoValue);
    seg_area_angles(a, spacing, angles);
    for (double v : angles) EXPECT_TRUE(is_no_value(v)) << spacing;
  }
  double angles[14];
  std::fill(angles, angles + 14, kNoValue);
  a.fit[5].x_coef = 1e6;  // T5's surface plays no part
  seg_area_angles(a, r, angles);
  for (int k = 0; k < 7; ++k) {
    const int i = pairs[k][0], j = pairs[k][1];
    if (i == 2 || j == 2) {
      EXPECT_TRUE(is_no_value(angles[2 * k])) << k;
      EXPECT_TRUE(is_no_value(angles[2 * k + 1])) << k;
      continue;
    }
    EXPECT_DOUBLE_EQ(angles[2 * k], std::atan2(a.fit[i].x_coef, r) - std::atan2(a.fit[j].x_coef, r)) << k;
    EXPECT_DOUBLE_EQ(angles[2 * k + 1], std::atan2(a.fit[i].y_coef, r) - std::atan2(a.fit[j].y_coef, r)) << k;
  }
}

TEST(SegSurfaceKeys, BothWays) {
  const int32_t to_fit[][2] = {{0, FIT_PLANE}, {1, FIT_SPHERE}, {2, FIT_CYLINDER}, {3, FIT_PISTON}, {-1, FIT_PISTON}};
  for (const auto& r : to_fit) EXPECT_EQ(seg_surface_to_fit_type(r[0]), r[1]) << r[0];
  const int32_t to_key[][2] = {{FIT_SPHERE, 1}, {FIT_CYLINDER, 2}, {FIT_PLANE, 0}, {FIT_PISTON, 0}, {9, 0}};
  for (const auto& r : to_key) EXPECT_EQ(seg_fit_type_to_surface(r[0]), r[1]) << r[0];
}

// ---- dividing a map into its areas

// The area holds exactly the source's values where `inside` says so, and no data elsewhere in
// window w.
::testing::AssertionResult AreaIs(const datamat& area, const datamat& source, const windowInfo& w,
                                  const std::function<bool(int, int)>& inside) {
  if (!area.matrix) return ::testing::AssertionFailure() << "no map";
  if (auto r = WindowIs(area.window, w); !r) return r;
  for (int y = w.y; y < w.y + w.height; ++y)
    for (int x = w.x; x < w.x + w.width; ++x) {
      const int32_t got = area.matrix[(y - w.y) * w.width + (x - w.x)];
      const int32_t src = source.matrix[(y - source.window.y) * source.window.width + (x - source.window.x)];
      const int32_t want = inside(x, y) ? src : kNoData;
      if (got != want) return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << got << " not " << want;
    }
  return ::testing::AssertionSuccess();
}

// The bounding window of the points where `inside` holds, within w.
windowInfo BoxOf(const windowInfo& w, const std::function<bool(int, int)>& inside) {
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
  for (int y = w.y; y < w.y + w.height; ++y)
    for (int x = w.x; x < w.x + w.width; ++x)
      if (inside(x, y)) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  return W(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// Islands of 30, 14, 9 and 6 points (the last too small to count) on a 24 x 16 map at (3, 2).
void islands_map(Map& m) {
  m.fill(kNoData);
  auto put = [&](int x, int y) { m.at(x, y) = 50 + 7 * x - 3 * y; };
  for (int y = 3; y < 8; ++y)
    for (int x = 4; x < 10; ++x) put(x, y);  // 6 x 5
  for (int x = 13; x < 22; ++x) put(x, 4);    // an L of 9 + 5
  for (int y = 5; y < 10; ++y) put(21, y);
  for (int y = 11; y < 14; ++y)
    for (int x = 5; x < 8; ++x) put(x, y);  // 3 x 3
  for (int y = 12; y < 15; ++y)
    for (int x = 15; x < 17; ++x) put(x, y);  // 2 x 3
}

// The switches at their edges: an offset of 1 is applied; a largest area alone reconnects; spike
// removal is on for 1 only; no bits (0 or below) is a piston; modes other than 1 and 3 refused.
TEST(SegAreaChains, SwitchesAtTheirEdges) {
  Map k(W(0, 0, 10, 8));
  ramp(k);
  ASSERT_EQ(seg_process_area(&k, 0, 0, 0, 0, 1, 0.0, FIT_PLANE, 0, 0), 0);
  EXPECT_EQ(k.r.matrix[7], 8);

  // Islands of 30, 14, 9 and 6 points: a largest area of 10 alone keeps the 9 and the 6.
  Map isl(W(3, 2, 24, 16));
  islands_map(isl);
  ASSERT_EQ(seg_process_area(&isl, 0, 0, 0, 0, 0, 0.0, FIT_PLANE, 0, 10), 0);
  int valid = 0;
  for (int32_t v : isl.values()) valid += v != kNoData;
  EXPECT_EQ(valid, 9 + 6);

  // A plane with one spike far above it: spike removal 1 takes it, 2 and 0 leave it.
  for (int32_t spikes : {0, 1, 2}) {
    Map p(W(0, 0, 12, 12));
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) p.at(x, y) = 100 + 3 * x + 2 * y + (x * 7 + y * 3) % 5;
    p.at(6, 6) = 100000;
    ASSERT_EQ(seg_trim_despike_connect(&p, 0, 0, spikes, 3.0, 0), 0) << spikes;
    EXPECT_EQ(p.at(6, 6), spikes == 1 ? kNoData : 100000) << spikes;
  }

  Map m(W(0, 0, 12, 12));
  surface(m);
  surfInfo s, before;
  std::memset(&s, 0x55, sizeof s);
  before = s;
  ASSERT_EQ(seg_removal_fit(&m, nullptr, &s, -1, 0, 0), 0) << "bits below 0 are none";
  EXPECT_EQ(s.type, FIT_PISTON);
  EXPECT_EQ(s.offset, before.offset);
  for (int32_t mode : {-1, 4}) {
    surfInfo r = before;
    EXPECT_EQ(seg_removal_fit(&m, nullptr, &r, SEG_REM_TLT, mode, 0), ERR_INVALID_PARAM) << mode;
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << mode;
  }
  surfInfo r3 = before;
  EXPECT_EQ(seg_removal_fit(&m, nullptr, &r3, SEG_REM_TLT, 3, 0), 0);
  EXPECT_EQ(r3.type, FIT_PLANE);
}

TEST(SegDivideAreas, IslandsAgainstScipyLabel) {
  Map src(W(3, 2, 24, 16));
  islands_map(src);
  const std::vector<double> ref = testref::reference("islands", {&src.r});
  ASSERT_GE(ref.size(), 1u);
  const int k = static_cast<int>(ref[0]);
  ASSERT_EQ(k, 3);
  ASSERT_EQ(ref.size(), 1u + 5u * k + 24u * 16u);
  auto rank = [&](int x, int y) { return static_cast<int>(ref[1 + 5 * k + (y - 2) * 24 + (x - 3)]); };
  auto island_window = [&](int n) {
    const double* b = &ref[1 + 5 * (n - 1)];
    return W(3 + int(b[1]), 2 + int(b[2]), int(b[3] - b[1]) + 1, int(b[4] - b[2]) + 1);
  };
  windowInfo data{};
  ASSERT_EQ(mt_find_data_window(&src.r, nullptr, &data), 0);
  auto valid = [&](int x, int y) { return src.at(x, y) != kNoData; };

  SegAreaParams p;
  p.mode = SEG_MODE_ISLANDS;
  p.ref_peak = 1;
  const int32_t tests[5] = {2, 3, SEG_PEAK_UNUSED, 0, 9};
  std::copy(tests, tests + 5, p.test_peak);
  SegAreas a;
  int32_t message = -1;
  ASSERT_EQ(seg_divide_areas(p, &src.r, {}, &a, &message), 0);
  EXPECT_EQ(message, 0);
  EXPECT_TRUE(AreaIs(a.tr.m, src.r, data, valid));
  EXPECT_TRUE(AreaIs(a.ref.m, src.r, island_window(1), [&](int x, int y) { return rank(x, y) == 1; }));
  EXPECT_TRUE(AreaIs(a.test[0].m, src.r, island_window(2), [&](int x, int y) { return rank(x, y) == 2; }));
  EXPECT_TRUE(AreaIs(a.test[1].m, src.r, island_window(3), [&](int x, int y) { return rank(x, y) == 3; }));
  EXPECT_EQ(a.test[2].m.matrix, nullptr);
  EXPECT_TRUE(AreaIs(a.test[3].m, src.r, data, valid));  // 0: the whole of TR
  EXPECT_TRUE(AreaIs(a.test[4].m, src.r, data, valid));  // above the count: TR as well
  EXPECT_NE(a.test[3].m.matrix, a.tr.m.matrix);          // a copy, not TR's buffer
  EXPECT_EQ(a.ref_valid, 1);
  const int32_t valid_flags[5] = {1, 1, 0, 1, 1};
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(a.test_valid[n], valid_flags[n]) << n;
    EXPECT_EQ(a.test_segmented[n], valid_flags[n]) << n;
  }

  // The outcome table: the same map divided again with other peak numbers, reusing the areas.
  struct Row {
    const char* name;
    int32_t ref_peak, t1_peak, t3_peak;
    int err, message;
    int32_t t5_peak = SEG_PEAK_UNUSED;
  } const rows[] = {
      {"T1 above the count is TR", 1, 7, SEG_PEAK_UNUSED, 0, 0},
      {"R at the count", 3, 1, SEG_PEAK_UNUSED, 0, 0},
      {"R above the count", 4, 1, SEG_PEAK_UNUSED, 0, SEG_MSG_TOO_FEW_PEAKS},
      {"a source copy outside the editor", 1, 1, SEG_PEAK_SOURCE_COPY, 0, SEG_MSG_PEAK_NUM_INCOMPATIBLE},
      {"a source copy as test 5 outside the editor", 1, 1, SEG_PEAK_UNUSED, 0, SEG_MSG_PEAK_NUM_INCOMPATIBLE,
       SEG_PEAK_SOURCE_COPY},
  };
  for (const Row& r : rows) {
    SegAreaParams q;
    q.mode = SEG_MODE_ISLANDS;
    q.ref_peak = r.ref_peak;
    q.test_peak[0] = r.t1_peak;
    q.test_peak[2] = r.t3_peak;
    q.test_peak[4] = r.t5_peak;
    EXPECT_EQ(seg_divide_areas(q, &src.r, {}, &a, &message), r.err) << r.name;
    EXPECT_EQ(message, r.message) << r.name;
    const bool ok = !r.err && !r.message;
    EXPECT_EQ(a.ref_valid, ok ? 1 : 0) << r.name;
    EXPECT_EQ(a.test_valid[0], ok ? 1 : 0) << r.name;
    if (ok && r.t1_peak > k) {
      EXPECT_TRUE(AreaIs(a.test[0].m, src.r, data, valid)) << r.name;
    }
    if (ok && r.ref_peak == k) {
      EXPECT_TRUE(AreaIs(a.ref.m, src.r, island_window(k), [&](int x, int y) { return rank(x, y) == k; })) << r.name;
    }
  }

  // Trim passes beyond the map's side change nothing more, and so many are not all run.
  for (int32_t passes : {1, 24, 2147483647}) {
    SegAreaParams q;
    q.mode = SEG_MODE_EDITOR;
    q.trim_count = passes;
    ASSERT_EQ(seg_divide_areas(q, &src.r, {true, nullptr, nullptr}, &a, &message), 0) << passes;
    const int64_t n = int64_t(a.tr.m.window.width) * a.tr.m.window.height;
    const int64_t kept = std::count_if(a.tr.m.matrix, a.tr.m.matrix + n, [](int32_t v) { return v != kNoData; });
    EXPECT_EQ(kept > 0, passes == 1) << passes;  // one pass leaves the inner parts of the islands
  }

  // Only islands below seven points: not enough data.
  Map small(W(0, 0, 10, 6));
  small.fill(kNoData);
  for (int x = 1; x < 4; ++x) small.at(x, 1) = small.at(x, 2) = 5;
  small.at(8, 4) = 5;
  SegAreaParams q;
  EXPECT_EQ(seg_divide_areas(q, &small.r, {}, &a, &message), ERR_NOT_ENOUGH_DATA);
  EXPECT_EQ(a.test_valid[0], 0);
}

TEST(SegDivideAreas, EditorMasks) {
  Map src(W(0, 0, 30, 20));
  src.fill(kNoData);
  for (int y = 2; y < 18; ++y)
    for (int x = 3; x < 27; ++x) src.at(x, y) = 1000 + 5 * x + 11 * y;
  src.at(10, 8) = kNoData;  // a hole inside the test circle
  Mask test(W(0, 0, 30, 20), 2), reference(W(0, 0, 30, 20), 2), empty(W(0, 0, 30, 20), 2);
  auto in_circle = [](int x, int y) { return std::hypot(x - 10, y - 9) <= 4.2; };
  auto in_rect = [](int x, int y) { return x >= 20 && x < 29 && y >= 0 && y < 6; };  // over the data's edge
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      test.at(x, y) = in_circle(x, y) ? 2 : 0;
      reference.at(x, y) = in_rect(x, y) ? 2 : 0;
    }
  auto valid = [&](int x, int y) { return src.at(x, y) != kNoData; };
  auto in_test = [&](int x, int y) { return in_circle(x, y) && valid(x, y); };
  auto in_ref = [&](int x, int y) { return in_rect(x, y) && valid(x, y); };
  const windowInfo whole = src.r.window;
  const windowInfo test_w = BoxOf(whole, in_test), ref_w = BoxOf(whole, in_ref);
  windowInfo tr_w{};
  wn_union(&test_w, &ref_w, &tr_w);

  SegAreaParams p;
  p.mode = SEG_MODE_EDITOR;
  p.ref_peak = 5;  // not used by the editor
  const int32_t tests[5] = {9, 1, 2, SEG_PEAK_SOURCE_COPY, 0};
  std::copy(tests, tests + 5, p.test_peak);
  SegAreas a;
  int32_t message = -1;
  ASSERT_EQ(seg_divide_areas(p, &src.r, {true, &test.r, &reference.r}, &a, &message), 0);
  EXPECT_EQ(message, 0);
  EXPECT_TRUE(AreaIs(a.tr.m, src.r, tr_w, valid));
  EXPECT_TRUE(AreaIs(a.test[0].m, src.r, test_w, in_test));
  EXPECT_TRUE(AreaIs(a.ref.m, src.r, ref_w, in_ref));
  EXPECT_TRUE(AreaIs(a.test[1].m, src.r, ref_w, in_ref));    // 1: a copy of R
  EXPECT_TRUE(AreaIs(a.test[2].m, src.r, test_w, in_test));  // 2: a copy of T1
  EXPECT_TRUE(AreaIs(a.test[3].m, src.r, whole, valid));     // -1: the whole source
  EXPECT_TRUE(AreaIs(a.test[4].m, src.r, tr_w, [&](int x, int y) { return in_test(x, y) || in_ref(x, y); }));
  EXPECT_EQ(a.ref_valid, 1);
  for (int n = 0; n < 5; ++n) EXPECT_EQ(a.test_valid[n] + a.test_segmented[n], 2) << n;

  // Neither mask: T1 is TR and not cut out; R has no map, so T2 (a copy of R) has none either and
  // T5 (the union) is T1 alone.
  ASSERT_EQ(seg_divide_areas(p, &src.r, {true, nullptr, nullptr}, &a, &message), 0);
  windowInfo data{};
  ASSERT_EQ(mt_find_data_window(&src.r, nullptr, &data), 0);
  EXPECT_TRUE(AreaIs(a.test[0].m, src.r, data, valid));
  EXPECT_EQ(a.test_segmented[0], 0);
  EXPECT_EQ(a.ref_valid, 0);
  EXPECT_EQ(a.ref.m.matrix, nullptr);
  EXPECT_EQ(a.test[1].m.matrix, nullptr);
  EXPECT_EQ(a.test_valid[1], 0);
  EXPECT_TRUE(AreaIs(a.test[4].m, src.r, data, valid));

  struct Row {
    const char* name;
    SegEditorMasks editor;
    int32_t mode;
    int err, message;
  } const rows[] = {
      {"no mask editor", {false, &test.r, nullptr}, SEG_MODE_EDITOR, 0, SEG_MSG_NO_MASK_EDITOR},
      {"reference without test", {true, nullptr, &reference.r}, SEG_MODE_EDITOR, 0, SEG_MSG_TEST_MASK_REQUIRED},
      {"empty test mask", {true, &empty.r, nullptr}, SEG_MODE_EDITOR, 0, SEG_MSG_EMPTY_TEST_MASK},
      {"empty reference mask", {true, &test.r, &empty.r}, SEG_MODE_EDITOR, 0, SEG_MSG_EMPTY_REF_MASK},
      {"unknown mode", {}, 6, ERR_INVALID_PARAM, 0},
  };
  for (const Row& r : rows) {
    SegAreaParams q;
    q.mode = r.mode;
    EXPECT_EQ(seg_divide_areas(q, &src.r, r.editor, &a, &message), r.err) << r.name;
    EXPECT_EQ(message, r.message) << r.name;
    EXPECT_EQ(a.test_valid[0] + a.ref_valid, 0) << r.name;
  }
}

TEST(SegDivideAreas, MessagesHaveTheirTexts) {
  const std::pair<int, const char*> rows[] = {
      {SEG_MSG_EMPTY_REF_MASK, " Empty reference mask. "},
      {SEG_MSG_EMPTY_TEST_MASK, " Empty test mask. "},
      {SEG_MSG_NO_POINTS_IN_REF_MASK, " No valid data points in reference mask region. "},
      {SEG_MSG_NO_POINTS_IN_TEST_MASK, " No valid data points in test mask region. "},
      {SEG_MSG_PEAK_NUM_INCOMPATIBLE, " Test peak number is incompatible with segmentation mode. "},
      {SEG_MSG_NO_MASK_EDITOR, " No mask editor. "},
      {SEG_MSG_TEST_MASK_REQUIRED, " Test mask required when using reference mask. "},
      {SEG_MSG_TOO_FEW_PEAKS, " Too few peaks in histogram. "},
  };
  for (const auto& [number, text] : rows) EXPECT_STREQ(messageText(number), text) << number;
}

// Three levels 0, 300 and 700 in column bands, with noise of three summed uniforms of +-10 and a
// hole every 17th point, on a 40 x 30 map.
// Uniform integers in [-10, 10] from a linear congruential sequence.
struct Uniform {
  uint32_t seed;
  int32_t operator()() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 16) % 21) - 10;
  }
};

void three_levels(Map& m) {
  Uniform uniform{12345};
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const int32_t base = x < 13 ? 0 : x < 27 ? 300 : 700;
      m.at(x, y) = (y * 40 + x) % 17 == 5 ? kNoData : base + uniform() + uniform() + uniform();
    }
}

TEST(SegDivideAreas, ByTheBandsOfTheHistogramPeaks) {
  Map src(W(0, 0, 40, 30));
  three_levels(src);
  constexpr int kBins = 72, kWindow = 3;
  static constexpr double kThreshold = 0.01;
  histoPeakList list;
  ASSERT_EQ(hi_get_peak_list(&src.r, kWindow, &kThreshold, 0, 0, kBins, 0, &list, 0), 0);
  ASSERT_EQ(list.count, 3);
  // The peaks sit on the three levels, to a bin and the noise's spread.
  const int32_t truth[3] = {0, 300, 700};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(list.items[k].level, truth[k], list.spacing + 10) << k;

  // The division by each kind of band: R the highest peak, T1 the lowest, T2 the middle one.
  auto band_of = [&](const int32_t band[2]) {
    return [&src, l = band[0], h = band[1]](int x, int y) {
      const int32_t v = src.at(x, y);
      return v != kNoData && v >= l && v <= h;
    };
  };
  SegAreaParams p;
  p.histogram_window = kWindow;
  p.histogram_threshold = kThreshold;
  p.histogram_bins = kBins;
  p.ref_peak = 1;
  p.test_peak[0] = 3;
  p.test_peak[1] = 2;
  p.levels[0][0] = -40, p.levels[0][1] = 40;  // relative to the peak, or absolute
  p.levels[1][0] = -40, p.levels[1][1] = 40;
  const int mids[3] = {2, 0, 1};  // list index (rising) of R, T1, T2
  for (int32_t mode : {SEG_MODE_PEAKS_MIDPOINT, SEG_MODE_PEAKS_FWHM, SEG_MODE_PEAKS_RELATIVE, SEG_MODE_HISTOGRAM}) {
    p.mode = mode;
    p.levels[2][0] = mode == SEG_MODE_HISTOGRAM ? 250 : -50;
    p.levels[2][1] = mode == SEG_MODE_HISTOGRAM ? 350 : 50;
    SegAreas a;
    int32_t message = -1;
    ASSERT_EQ(seg_divide_areas(p, &src.r, {}, &a, &message), 0) << mode;
    EXPECT_EQ(message, 0) << mode;
    EXPECT_EQ(a.peaks_found, 3) << mode;
    for (int i = 0; i < 3; ++i) {
      const histoPeak& pk = list.items[mids[i]];
      int32_t want[2] = {p.levels[i][0], p.levels[i][1]};
      if (mode == SEG_MODE_PEAKS_MIDPOINT) want[0] = pk.mid_lo_level, want[1] = pk.mid_hi_level;
      if (mode == SEG_MODE_PEAKS_FWHM) want[0] = pk.half_lo_level, want[1] = pk.half_hi_level;
      if (mode == SEG_MODE_PEAKS_RELATIVE) want[0] += pk.level, want[1] += pk.level;
      EXPECT_EQ(a.levels[i][0], want[0]) << mode << " area " << i;
      EXPECT_EQ(a.levels[i][1], want[1]) << mode << " area " << i;
      const datamat& area = i == 0 ? a.ref.m : a.test[i - 1].m;
      const auto inside = band_of(want);
      EXPECT_TRUE(AreaIs(area, src.r, BoxOf(src.r.window, inside), inside)) << mode << " area " << i;
    }
    EXPECT_EQ(a.ref_valid + a.test_valid[0] + a.test_valid[1] + a.test_segmented[0] + a.test_segmented[1], 5);
    EXPECT_EQ(a.test[2].m.matrix, nullptr);
    EXPECT_EQ(a.levels[3][0], kNoData);
  }

  struct Row {
    const char* name;
    int32_t mode, ref_peak, t1_peak, min_points, data;
    int err, message;
  } const rows[] = {
      {"all whole", SEG_MODE_HISTOGRAM, 0, 0, 0, 0, 0, 0},
      {"relative needs a reference peak", SEG_MODE_PEAKS_RELATIVE, 0, 1, 0, 0, 0, SEG_MSG_IMPROPER_REF_LEVELS},
      {"a test band upside down", SEG_MODE_HISTOGRAM, 1, 2, 0, 0, 0, SEG_MSG_IMPROPER_TEST_LEVELS},
      {"the last peak", SEG_MODE_PEAKS_MIDPOINT, 1, 3, 0, 0, 0, 0},
      {"one peak too many", SEG_MODE_PEAKS_MIDPOINT, 1, 4, 0, 0, 0, SEG_MSG_TOO_FEW_PEAKS},
      {"small peaks dropped", SEG_MODE_PEAKS_MIDPOINT, 1, 3, 100000, 0, 0, SEG_MSG_TOO_FEW_PEAKS},
      {"no intensities", SEG_MODE_PEAKS_MIDPOINT, 1, 1, 0, 1, ERR_NOT_IMPLEMENTED, 0},
  };
  for (const Row& r : rows) {
    SegAreaParams q = p;
    q.mode = r.mode;
    q.ref_peak = r.ref_peak;
    q.test_peak[0] = r.t1_peak;
    q.test_peak[1] = SEG_PEAK_UNUSED;
    q.min_peak_points = r.min_points;
    q.histogram_data = r.data;
    q.levels[1][0] = 100, q.levels[1][1] = r.message == SEG_MSG_IMPROPER_TEST_LEVELS ? 100 : 200;
    SegAreas a;
    int32_t message = -1;
    EXPECT_EQ(seg_divide_areas(q, &src.r, {}, &a, &message), r.err) << r.name;
    EXPECT_EQ(message, r.message) << r.name;
    const bool ok = !r.err && !r.message;
    EXPECT_EQ(a.test_valid[0], ok ? 1 : 0) << r.name;
    if (ok && r.t1_peak == 0) {  // both copies of TR
      EXPECT_TRUE(AreaIs(a.ref.m, src.r, src.r.window, [&](int x, int y) { return src.at(x, y) != kNoData; }));
      EXPECT_TRUE(AreaIs(a.test[0].m, src.r, src.r.window, [&](int x, int y) { return src.at(x, y) != kNoData; }));
    }
  }
  // A further test of peak number 0 is a copy of TR: valid, but not segmented, while T1 counts as
  // segmented either way.
  // Copies of the whole source (-1) belong to the editor: any further test asking one elsewhere
  // fails the run.
  for (int n = 1; n < 5; ++n) {
    SegAreaParams q = p;
    q.test_peak[n] = SEG_PEAK_SOURCE_COPY;
    SegAreas b;
    int32_t m = 0;
    EXPECT_EQ(seg_divide_areas(q, &src.r, {}, &b, &m), 0) << n;
    EXPECT_EQ(m, SEG_MSG_PEAK_NUM_INCOMPATIBLE) << n;
  }
  SegAreaParams whole = p;
  whole.mode = SEG_MODE_HISTOGRAM;
  whole.ref_peak = whole.test_peak[0] = whole.test_peak[1] = 0;
  SegAreas a;
  int32_t message = -1;
  ASSERT_EQ(seg_divide_areas(whole, &src.r, {}, &a, &message), 0);
  EXPECT_EQ(message, 0);
  EXPECT_EQ(a.test_valid[1], 1);
  EXPECT_EQ(a.test_segmented[1], 0);
  EXPECT_EQ(a.test_segmented[0], 1);
  // An intensity histogram separates its peaks by the intensity separation, not the height one
  // (here the intensities are the heights themselves: the same three peaks, or one), and counts
  // only where TR has data (the intensities 2000 where the heights have none make no fourth peak).
  Map inten(W(0, 0, 40, 30));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) inten.at(x, y) = src.at(x, y) == kNoData ? 2000 : src.at(x, y);
  for (int32_t apart : {0, 100000}) {
    SegAreaParams q = p;
    q.mode = SEG_MODE_PEAKS_MIDPOINT;
    q.ref_peak = q.test_peak[0] = 1;
    q.test_peak[1] = SEG_PEAK_UNUSED;
    q.histogram_data = 1;
    q.intensity = &inten.r;
    q.min_peak_separation = 100000 - apart;
    q.min_intensity_peak_separation = apart;
    SegAreas b;
    ASSERT_EQ(seg_divide_areas(q, &src.r, {}, &b, &message), 0) << apart;
    EXPECT_EQ(message, 0) << apart;
    if (apart == 0) {
      EXPECT_EQ(b.peaks_found, 3);
    } else {
      EXPECT_LT(b.peaks_found, 3);
    }
  }
}

}  // namespace

// ---- the test/reference data set: its parameter tree and its processing through the cells

namespace {

App* app_named(const char* cls) {
  const rt::Class* c = rt::class_named(cls);
  return c ? static_cast<App*>(c->create()) : nullptr;
}

// A data set under an application of the class given, reading its map from a stub source.
struct DataSetOn {
  App* app;
  StubSource* source = rt::make<StubSource>();
  PhRefTstDC* ds;
  explicit DataSetOn(const char* cls = "App") : app(app_named(cls)) {
    ds = PhRefTstDC::masterModelConverters(nullptr, app, nullptr, nullptr, nullptr);
    ds->dataSource(source);
    ds->dataSelector(rt::sel<"datamatPtr">)->dataValidSelector(rt::sel<"dataValid">);
  }
  ~DataSetOn() {
    ds->freeChildren();
    ds->free();
    source->free();
    app->free();
    userAbortFlag = 0;
  }
  template <class T>
  T* at(const std::string& path) {
    auto* c = static_cast<T*>(ds->lookupCell(("D_REF_TST_MAT/" + path).c_str()));
    EXPECT_NE(c, nullptr) << path;
    return c;
  }
  // Processes anew, as a request after a change does.
  void run(datamat* map) {
    source->map_ = map;
    userAbortFlag = 0;
    app->errorNum(0);
    ds->dataStale(1);
    ds->process();
  }
  const datamat& test(int n) { return *static_cast<const datamat*>(ds->perform(rt::intern("T" + std::to_string(n) + "_datamatPtr")).ptr()); }
  int64_t flag(const char* op) { return ds->perform(rt::intern(op)).integer(); }
};

const char* const kSeg = "P_SEGMENTATION/";

}  // namespace

namespace {
class RefTstStaleListener : public rt::Object {
  TS_OBJECT(RefTstStaleListener)
 public:
  std::vector<std::string> heard;
  void updateBecause(rt::Object*, rt::Sel aspect) override { heard.push_back(aspect.name()); }
};
}  // namespace
TS_CLASS(RefTstStaleListener, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

// The parameter tree as the tables give it: classes, labels, defaults, hidden cells and the data
// set listening to every value cell (a listing transcribed from the tables).
TEST(RefTstDataSet, ParameterTreeMatchesTheTranscribedListing) {
  DataSetOn d;
  std::istringstream dump(cell_tree_dump(d.ds));
  std::string got;
  for (std::string line; std::getline(dump, line);)
    if (line.rfind("D_REF_TST_MAT/P_", 0) == 0) got += line + "\n";
  std::ifstream in(std::string(TS_TEST_DATA) + "/cells/tree_PhRefTstDC_params.tsv");
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(got, want.str());
  // The group and its first child share an ident: the path names it twice to reach the child.
  EXPECT_TRUE(d.ds->lookupCell("D_REF_TST_MAT/P_FILTER")->isKindOf(MnuPC::staticClass()));
  EXPECT_TRUE(d.ds->lookupCell("D_REF_TST_MAT/P_FILTER/P_FILTER")->isKindOf(SelPC::staticClass()));
  auto* remove = d.at<SelPC>("P_REM_SURF_TYPE");
  EXPECT_TRUE(remove->isKindOf(SurfSelPC::staticClass()));
  EXPECT_EQ(remove->keyAt(remove->size() - 1), 8192);
  EXPECT_STREQ(remove->iSelectionSTR(remove->size() - 1), "4th Order");
  // Keys chosen by label: the spline list and the mask modes keep their irregular orders.
  auto* type = d.at<SelPC>("P_FILTER/P_FILTER_TYPE");
  type->selectionSTR("Gauss Spline Auto");
  EXPECT_EQ(type->selectionKey(), 7);
  EXPECT_EQ(type->selectionIndex(), 6);
  auto* fill = d.at<SelPC>(std::string(kSeg) + "P_TEST3/P_TEST3_FILL");
  fill->selectionSTR("Unfill");
  EXPECT_EQ(fill->selectionKey(), 0);
  EXPECT_EQ(fill->selectionIndex(), 2);
}

TEST(RefTstDataSet, NumberLimitsAsTheTablesGiveThem) {
  DataSetOn d;
  // NAN: no bound of that side stated.
  const struct {
    std::string path;
    double low, high;
  } limits[] = {
      {"P_TRIM_CNT", 0, NAN},
      {"P_DATA_FILL_MAX", -1, NAN},
      {"P_NOM_STEP_HT", 0, NAN},
      {"P_FILTER/P_CUTOFF_FREQ", 0, NAN},
      {"P_FILTER/P_CUTOFF_WAVE", 0, NAN},
      {"P_FILTER/P_HI_CUTOFF_FREQ", 0, NAN},
      {"P_FILTER/P_HI_CUTOFF_WAVE", 0, NAN},
      {"P_FILTER/P_SPLINE_TENSION", 0, 1},
      {"P_FILTER/P_SPLINE_BEATON_COEF", 0, NAN},
      {"P_FILTER/P_SPLINE_FILL", -2, NAN},
      {std::string(kSeg) + "P_MIN_AREA_SIZE", 0, NAN},
      {std::string(kSeg) + "P_HISTOGRAM/P_EXPECTED_PEAK_NUM", 0, NAN},
      {std::string(kSeg) + "P_HISTOGRAM/P_HISTOGRAM_MIN_PEAK_SEP", 0, NAN},
      {std::string(kSeg) + "P_HISTOGRAM/P_HISTOGRAM_MIN_INTENSITY_PEAK_SEP", 0, NAN},
      {std::string(kSeg) + "P_HISTOGRAM/P_HISTOGRAM_N_BINS", 0, NAN},
      {std::string(kSeg) + "P_HISTOGRAM/P_HISTOGRAM_THRESHOLD", 0, NAN},
      {std::string(kSeg) + "P_HISTOGRAM/P_MINIMUM_PEAK_AREA", 0, NAN},
      {std::string(kSeg) + "P_REFERENCE/P_REF_MIN_AREA_SIZE", 0, NAN},
      {std::string(kSeg) + "P_REFERENCE/P_REF_MAX_AREA_SIZE", 0, NAN},
      {std::string(kSeg) + "P_REFERENCE/P_REF_PEAK_NUM", 0, NAN},
      {std::string(kSeg) + "P_REFERENCE/P_REF_SIGMA_CLIP", 0, NAN},
      {std::string(kSeg) + "P_REFERENCE/P_REF_TRIM", 0, NAN},
      {std::string(kSeg) + "P_TEST/P_TEST_PEAK_NUM", 0, NAN},
      {std::string(kSeg) + "P_TEST/P_TEST_TRIM", 0, NAN},
      {std::string(kSeg) + "P_TEST2/P_TEST2_PEAK_NUM", -1, NAN},
      {std::string(kSeg) + "P_TEST5/P_TEST5_PEAK_NUM", -1, NAN},
      {std::string(kSeg) + "P_TEST3/P_TEST3_MAX_AREA_SIZE", 0, NAN},
      {std::string(kSeg) + "P_TEST4/P_TEST4_SIGMA_CLIP", 0, NAN},
  };
  for (const auto& l : limits) {
    auto* n = d.at<NumPC>(l.path);
    ASSERT_NE(n, nullptr) << l.path;
    if (!std::isnan(l.low)) {
      EXPECT_EQ(n->minNumber(), l.low) << l.path;
    }
    if (!std::isnan(l.high)) {
      EXPECT_EQ(n->maxNumber(), l.high) << l.path;
    }
  }
  // Widths and decimals as the tables give them (0: no width stated).
  const struct {
    std::string path;
    int32_t width, places;
  } shown[] = {
      {"P_TRIM_CNT", 0, 0},
      {"P_DATA_FILL_MAX", 5, 0},
      {"P_FILTER/P_CUTOFF_FREQ", 11, 5},
      {"P_FILTER/P_HI_CUTOFF_WAVE", 11, 5},
      {"P_FILTER/P_SPLINE_TENSION", 9, 6},
      {"P_FILTER/P_SPLINE_BEATON_COEF", 9, 6},
      {"P_FILTER/P_SPLINE_FILL", 9, 6},
      {std::string(kSeg) + "P_MIN_AREA_SIZE", 0, 0},
      {std::string(kSeg) + "P_HISTOGRAM/P_EXPECTED_PEAK_NUM", 5, 0},
      {std::string(kSeg) + "P_HISTOGRAM/P_HISTOGRAM_N_BINS", 0, 0},
      {std::string(kSeg) + "P_HISTOGRAM/P_HISTOGRAM_THRESHOLD", 0, 3},
      {std::string(kSeg) + "P_HISTOGRAM/P_MINIMUM_PEAK_AREA", 0, 0},
      {std::string(kSeg) + "P_REFERENCE/P_REF_MIN_AREA_SIZE", 0, 0},
      {std::string(kSeg) + "P_REFERENCE/P_REF_PEAK_NUM", 5, 0},
      {std::string(kSeg) + "P_TEST4/P_TEST4_SIGMA_CLIP", 5, 0},
      {std::string(kSeg) + "P_TEST2/P_TEST2_TRIM", 5, 0},
  };
  for (const auto& k : shown) {
    auto* n = d.at<NumPC>(k.path);
    ASSERT_NE(n, nullptr) << k.path;
    if (k.width) {
      EXPECT_EQ(n->defaultWidth(), k.width) << k.path;
    }
    EXPECT_EQ(n->defaultPrec(), k.places) << k.path;
  }
  // The peak numbers of tests 2 to 5 accept no value; the reference's and the test's start at 2 and 1.
  EXPECT_EQ(d.at<NumPC>(std::string(kSeg) + "P_TEST2/P_TEST2_PEAK_NUM")->hugeAllowed(), 1);
  EXPECT_EQ(d.at<NumPC>(std::string(kSeg) + "P_REFERENCE/P_REF_PEAK_NUM")->number(), 2);
  EXPECT_EQ(d.at<NumPC>(std::string(kSeg) + "P_TEST/P_TEST_PEAK_NUM")->number(), 1);
}

TEST(RefTstDataSet, InterferometersGetTheModeCellAndDiagnosticsShowTheHiddenCells) {
  {
    DataSetOn d("OrvaneApp");
    auto* remove = d.at<SurfPC>("P_REM_SURF_TYPE");
    ASSERT_TRUE(remove->isKindOf(SurfPC::staticClass()));
    EXPECT_EQ(remove->enabledModes(), 0x50);
    EXPECT_EQ(remove->selectionKey(), 0);
  }
  const int32_t was = startupSettings.diagnosticsEnabled;
  startupSettings.diagnosticsEnabled = 1;
  {
    DataSetOn d;
    for (const char* p : {"P_FILTER/P_FILTER_WINDOW_TYPE", "P_FILTER/P_FILTER_WINDOW_SHAPE", "P_NOM_STEP_HT",
                          "P_SCRIPT/P_AUTO_RUN_SCRIPT_RECURSION"})
      EXPECT_EQ(d.at<ParamCell>(p)->menuKey(), 2) << p;
  }
  startupSettings.diagnosticsEnabled = was;
}

// A name longer than its cell holds is refused and the cell keeps its text.
TEST(RefTstDataSet, OverLongNamesAreRefused) {
  DataSetOn d;
  const struct {
    std::string path;
    size_t most;
  } rows[] = {{std::string(kSeg) + "P_TEST2/P_TEST2_DATAFILE", 283},
              {std::string(kSeg) + "P_TEST5/P_T5_MASKS/P_T5_MASK_FILE", 40},
              {std::string(kSeg) + "P_TEST4/P_T4_MASKS/P_T4_MASKS_DIR", 80},
              {"P_SCRIPT/P_SCRIPT_FILE", 20}};
  for (const auto& r : rows) {
    auto* c = d.at<StrPC>(r.path);
    const std::string fits(r.most, 'a');
    c->string(fits.c_str());
    EXPECT_EQ(c->string(), fits) << r.path;
    if (rt::CharString* why = c->stringOrMessage(std::string(r.most + 1, 'b').c_str())) why->free();
    else ADD_FAILURE() << r.path << " took a text too long";
    EXPECT_EQ(c->string(), fits) << r.path;
  }
}

// The division the segmentation cells ask for reaches the areas the test maps read: the default
// (the editor's masks; none drawn, no editor yet) gives the whole data as T1; islands and
// histogram bands give the areas their peak numbers name.
TEST(RefTstDataSet, ProcessingDividesAsTheCellsSay) {
  DataSetOn d;
  // A 10 x 8 map whose data lie in (2, 1, 6, 5).
  Map framed(W(0, 0, 10, 8));
  framed.fill(kNoData);
  for (int y = 1; y < 6; ++y)
    for (int x = 2; x < 8; ++x) framed.at(x, y) = code(x, y);
  d.run(&framed.r);
  EXPECT_EQ(d.app->errorNum(), 0);
  ASSERT_TRUE(d.ds->dataValid());
  EXPECT_TRUE(AreaIs(d.test(1), framed.r, W(2, 1, 6, 5), [](int, int) { return true; }));
  EXPECT_EQ(d.flag("T1_dataValid"), 1);
  EXPECT_EQ(d.flag("T1_segmentingDone"), 0);
  EXPECT_EQ(d.ds->refValid(), 0);
  EXPECT_EQ(d.flag("T2_dataValid"), 0);
  // Nothing fills the mask histogram: a valid data set still has none to offer.
  const auto* hist = static_cast<const flt_pnt2_ary*>(d.ds->perform(rt::sel<"maskHistDataPtr">).ptr());
  ASSERT_NE(hist, nullptr);
  EXPECT_EQ(hist->items, nullptr);
  EXPECT_EQ(d.flag("maskHistDataValid"), 0);

  // Islands: T1 the largest, R (peak 2 by default) the next, T2 the third.
  Map islands(W(3, 2, 24, 16));
  islands_map(islands);
  d.at<SelPC>(std::string(kSeg) + "P_SEGMENTATION_MODE")->selectionSTR("Islands");
  d.at<NumPC>(std::string(kSeg) + "P_TEST2/P_TEST2_PEAK_NUM")->number(3);
  EXPECT_TRUE(d.ds->dataStale());
  d.run(&islands.r);
  EXPECT_EQ(d.app->errorNum(), 0);
  auto valid = [&](int x, int y) { return islands.at(x, y) != kNoData; };
  auto in_box = [&](const windowInfo& b) {
    return [&, b](int x, int y) { return valid(x, y) && x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height; };
  };
  EXPECT_TRUE(AreaIs(d.test(1), islands.r, W(4, 3, 6, 5), in_box(W(4, 3, 6, 5))));
  EXPECT_TRUE(AreaIs(*d.ds->refMap(), islands.r, W(13, 4, 9, 6), in_box(W(13, 4, 9, 6))));
  EXPECT_TRUE(AreaIs(d.test(2), islands.r, W(5, 11, 3, 3), in_box(W(5, 11, 3, 3))));
  EXPECT_EQ(d.flag("T1_segmentingDone") + d.flag("T2_segmentingDone") + d.flag("T2_dataValid"), 3);
  EXPECT_EQ(d.flag("T3_dataValid"), 0);
  // The unprefixed window and plane fit are the test area's; the unprefixed map and peak/valley
  // record the whole map's; the further tests have no result group.
  auto ptr = [&](const char* op) { return d.ds->perform(rt::intern(op)).ptr(); };
  EXPECT_EQ(ptr("windowInfoPtr"), ptr("T1_windowInfoPtr"));
  EXPECT_NE(ptr("windowInfoPtr"), ptr("TR_windowInfoPtr"));
  EXPECT_EQ(ptr("plnSurfInfoPtr"), ptr("T1_plnSurfInfoPtr"));
  EXPECT_EQ(ptr("datamatPtr"), ptr("TR_datamatPtr"));
  EXPECT_NE(ptr("datamatPtr"), ptr("T1_datamatPtr"));
  EXPECT_EQ(ptr("peakvalInfoPtr"), ptr("TR_peakvalInfoPtr"));
  for (const char* op : {"T2_peakvalDC", "T3_peakvalDC", "T4_peakvalDC", "T5_peakvalDC"})
    EXPECT_EQ(d.ds->perform(rt::intern(op)).obj(), nullptr) << op;
  // A reset clears the further areas' valid flags and leaves the segmenting flags.
  d.ds->reset(0);
  EXPECT_EQ(d.flag("T2_dataValid"), 0);
  EXPECT_EQ(d.flag("T1_segmentingDone") + d.flag("T2_segmentingDone"), 2);

  // Histogram bands (heights a count each): T1 the highest level, R the middle one, T2 unused.
  Map levels(W(0, 0, 40, 30));
  three_levels(levels);
  d.at<SelPC>(std::string(kSeg) + "P_SEGMENTATION_MODE")->selectionSTR("Histogram");
  d.at<NumPC>(std::string(kSeg) + "P_TEST2/P_TEST2_PEAK_NUM")->number(kNoValue);
  d.at<SelPC>(std::string(kSeg) + "P_HISTOGRAM/P_HISTOGRAM_FILTER_SIZE")->selectionKey(3);
  d.at<NumPC>(std::string(kSeg) + "P_HISTOGRAM/P_HISTOGRAM_N_BINS")->number(72);
  // The bands are levels of the histogram map: nothing taken off it, they are the heights.
  d.at<SelPC>(std::string(kSeg) + "P_HISTOGRAM/P_HISTOGRAM_REMOVE")->selectionSTR("None");
  d.at<NumPC>(std::string(kSeg) + "P_REFERENCE/P_REF_MASK_LO")->number(250);
  d.at<NumPC>(std::string(kSeg) + "P_REFERENCE/P_REF_MASK_HI")->number(350.9);  // truncated to 350
  d.at<NumPC>(std::string(kSeg) + "P_TEST/P_TST_MASK_LO")->number(650);
  d.at<NumPC>(std::string(kSeg) + "P_TEST/P_TST_MASK_HI")->number(750);
  d.run(&levels.r);
  EXPECT_EQ(d.app->errorNum(), 0);
  auto band = [&](int32_t lo, int32_t hi) {
    return [&, lo, hi](int x, int y) {
      const int32_t v = levels.at(x, y);
      return v != kNoData && v >= lo && v <= hi;
    };
  };
  EXPECT_TRUE(AreaIs(d.test(1), levels.r, BoxOf(levels.r.window, band(650, 750)), band(650, 750)));
  EXPECT_TRUE(AreaIs(*d.ds->refMap(), levels.r, BoxOf(levels.r.window, band(250, 350)), band(250, 350)));
  EXPECT_EQ(d.ds->areas().peaks_found, 3);
  EXPECT_EQ(d.flag("T2_dataValid"), 0);
  // T2, released this time, answers the test area's window, not the island's of the run before.
  const auto* t1w = static_cast<const windowInfo*>(ptr("T1_windowInfoPtr"));
  const auto* t2w = static_cast<const windowInfo*>(ptr("T2_windowInfoPtr"));
  EXPECT_EQ(std::make_tuple(t2w->x, t2w->y, t2w->width, t2w->height),
            std::make_tuple(t1w->x, t1w->y, t1w->width, t1w->height));
}

// Each area's accessors answer that area's own records: the maps, windows, peak/valley records
// and plane fits of R and T1..T5 are the records of the area their prefix names (T_ and T1_ the
// same), and each flag reads the flag of its own area.
TEST(RefTstDataSet, EveryAccessorAnswersItsOwnArea) {
  DataSetOn d;
  auto& areas = const_cast<SegAreas&>(d.ds->areas());
  auto ptr = [&](const std::string& op) { return d.ds->perform(rt::intern(op)).ptr(); };
  auto number = [&](const std::string& op) { return d.ds->perform(rt::intern(op)).integer(); };
  const std::string names[6] = {"R", "T1", "T2", "T3", "T4", "T5"};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(names[i]);
    const std::string& a = names[i];
    EXPECT_EQ(ptr(a + "_datamatPtr"), i == 0 ? static_cast<const void*>(&areas.ref.m) : &areas.test[i - 1].m);
    EXPECT_EQ(ptr(a + "_peakvalInfoPtr"), &areas.pv[i]);
    EXPECT_EQ(ptr(a + "_plnSurfInfoPtr"), &areas.plane[i]);
    if (i > 0) {
      EXPECT_EQ(ptr(a + "_windowInfoPtr"), &areas.window[i]);
    }
  }
  for (const char* family : {"_datamatPtr", "_peakvalInfoPtr", "_plnSurfInfoPtr", "_windowInfoPtr"})
    EXPECT_EQ(ptr(std::string("T") + family), ptr(std::string("T1") + family)) << family;
  // One flag up at a time (in a data set a run made valid): only its own area's accessor shows it.
  Map whole(W(0, 0, 10, 8));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) whole.at(x, y) = code(x, y);
  d.run(&whole.r);
  ASSERT_EQ(d.ds->dataValid(), 1);
  for (int up = 2; up <= 5; ++up) {
    SCOPED_TRACE(up);
    for (int n = 2; n <= 5; ++n) areas.test_valid[n - 1] = areas.test_segmented[n - 1] = n == up;
    for (int n = 2; n <= 5; ++n) {
      const std::string t = "T" + std::to_string(n);
      EXPECT_EQ(number(t + "_dataValid"), n == up) << t;
      EXPECT_EQ(number(t + "_segmentingDone"), n == up) << t;
    }
  }
  for (int n = 2; n <= 5; ++n) areas.test_valid[n - 1] = areas.test_segmented[n - 1] = 0;
  areas.test_segmented[0] = 1;
  EXPECT_EQ(number("T1_segmentingDone"), 1);
  EXPECT_EQ(number("T_segmentingDone"), 1);
  EXPECT_EQ(number("T2_segmentingDone"), 0);
  areas.test_segmented[0] = 0;
}

// A division that ends with a message shows it on the application, stops the update pass and
// leaves every area invalid.
TEST(RefTstDataSet, RefusalsReachTheApplication) {
  Map islands(W(3, 2, 24, 16));
  islands_map(islands);
  const struct {
    const char* name;
    const char* mode;
    double ref_peak, t3_peak;
    int32_t message;
  } rows[] = {
      {"relative without a reference peak", "Peaks Relative", 0, kNoValue, SEG_MSG_IMPROPER_REF_LEVELS},
      {"a source copy outside the editor", "Islands", 1, -1, SEG_MSG_PEAK_NUM_INCOMPATIBLE},
      {"more islands than there are", "Islands", 4, kNoValue, SEG_MSG_TOO_FEW_PEAKS},
      {"the last island", "Islands", 3, kNoValue, 0},
  };
  for (const auto& r : rows) {
    DataSetOn d;
    d.at<SelPC>(std::string(kSeg) + "P_SEGMENTATION_MODE")->selectionSTR(r.mode);
    d.at<NumPC>(std::string(kSeg) + "P_REFERENCE/P_REF_PEAK_NUM")->number(r.ref_peak);
    d.at<NumPC>(std::string(kSeg) + "P_TEST3/P_TEST3_PEAK_NUM")->number(r.t3_peak);
    // The islands lie on a plane: kept, without a count threshold, its histogram has peaks.
    d.at<SelPC>(std::string(kSeg) + "P_HISTOGRAM/P_HISTOGRAM_REMOVE")->selectionSTR("None");
    d.at<NumPC>(std::string(kSeg) + "P_HISTOGRAM/P_HISTOGRAM_THRESHOLD")->number(0);
    d.run(&islands.r);
    EXPECT_EQ(d.app->errorNum(), r.message) << r.name;
    EXPECT_EQ(userAbortFlag, r.message ? 1 : 0) << r.name;
    EXPECT_EQ(d.ds->dataValid(), r.message ? 0 : 1) << r.name;
    EXPECT_EQ(d.flag("T1_dataValid"), r.message ? 0 : 1) << r.name;
    EXPECT_EQ(d.ds->refValid(), r.message ? 0 : 1) << r.name;
  }
}

// TR is filtered before it is divided: a median low pass takes a spike out of every area; the
// filter's refusals reach the application, the moving-window band filter with its own text.
TEST(RefTstDataSet, TheCombinedMapIsFilteredFirst) {
  Map flat(W(0, 0, 20, 16));
  flat.fill(100);
  flat.at(10, 8) = 5000;
  DataSetOn d;
  d.at<SelPC>("P_FILTER/P_FILTER")->selectionSTR("Lo-Pass");
  d.at<SelPC>("P_FILTER/P_FILTER_TYPE")->selectionSTR("Median");
  d.run(&flat.r);
  ASSERT_TRUE(d.ds->dataValid());
  const datamat& t1 = d.test(1);
  ASSERT_NE(t1.matrix, nullptr);
  EXPECT_EQ(t1.matrix[(8 - t1.window.y) * t1.window.width + (10 - t1.window.x)], 100);
  EXPECT_EQ(flat.at(10, 8), 5000);  // the source is not touched

  const struct {
    const char* kind;
    const char* type;
    double res;
    int32_t message;
    const char* text;
  } rows[] = {
      {"Band Pass", "Average", 1e-6, 0, " Select FFT Filter Type when using this Filter control setting. "},
      {"Lo-Pass", "FFT Auto", 0, MAP_FILTER_MSG_LATERAL_CALIBRATION, nullptr},
      {"Hi-Pass", "FFT Fixed", 1e-6, MAP_FILTER_MSG_WAVELENGTH, nullptr},
  };
  for (const auto& r : rows) {
    d.app->lateralRes(r.res);
    d.app->errorMessageSTR("");
    d.at<SelPC>("P_FILTER/P_FILTER")->selectionSTR(r.kind);
    d.at<SelPC>("P_FILTER/P_FILTER_TYPE")->selectionSTR(r.type);
    d.run(&flat.r);
    EXPECT_FALSE(d.ds->dataValid()) << r.kind << " " << r.type;
    EXPECT_EQ(d.flag("T1_dataValid"), 0) << r.kind << " " << r.type;
    if (r.text)
      EXPECT_STREQ(d.app->errorMessageSTR(), r.text);
    else
      EXPECT_EQ(d.app->errorNum(), r.message) << r.kind << " " << r.type;
  }
}

// Each cut-off's frequency and wavelength stay reciprocal; every value cell of the tree, the
// masks directories and data files among them, makes the data set stale.
TEST(RefTstDataSet, CutoffPairsAndStaleness) {
  DataSetOn d;
  auto* lowFreq = d.at<NumPC>("P_FILTER/P_CUTOFF_FREQ");
  auto* lowWave = d.at<NumPC>("P_FILTER/P_CUTOFF_WAVE");
  auto* highFreq = d.at<NumPC>("P_FILTER/P_HI_CUTOFF_FREQ");
  auto* highWave = d.at<NumPC>("P_FILTER/P_HI_CUTOFF_WAVE");
  highWave->number(0.002);
  EXPECT_DOUBLE_EQ(highFreq->number(), 500.0);
  lowFreq->number(250);
  EXPECT_DOUBLE_EQ(lowWave->number(), 0.004);
  lowFreq->number(0);
  EXPECT_TRUE(is_no_value(lowFreq->number()));
  EXPECT_TRUE(is_no_value(lowWave->number()));
  EXPECT_DOUBLE_EQ(highFreq->number(), 500.0);

  Map flat(W(0, 0, 8, 6));
  flat.fill(7);
  d.run(&flat.r);
  ASSERT_FALSE(d.ds->dataStale());
  for (const char* path : {"P_SEGMENTATION/P_TEST4/P_T4_MASKS/P_T4_MASKS_DIR", "P_SEGMENTATION/P_TEST4/P_TEST4_DATAFILE",
                           "P_SCRIPT/P_SCRIPT_FILE"}) {
    d.ds->dataStale(0);
    d.at<StrPC>(path)->string("x");
    EXPECT_TRUE(d.ds->dataStale()) << path;
  }
  d.ds->dataStale(0);
  // The data set tells its own dependents that it went stale.
  auto* listener = static_cast<RefTstStaleListener*>(rt::class_named("RefTstStaleListener")->create());
  d.ds->addDependent(listener);
  d.at<NumPC>("P_SEGMENTATION/P_HISTOGRAM/P_MINIMUM_PEAK_AREA")->number(3);
  EXPECT_TRUE(d.ds->dataStale());
  EXPECT_NE(std::find(listener->heard.begin(), listener->heard.end(), "dataStale:"), listener->heard.end());
  d.ds->removeDependent(listener);
  listener->free();
  // The application's region offsets make it stale; its other news and the local editor's do not.
  const struct {
    rt::Object* sender;
    rt::Sel aspect;
    bool stale;
  } news[] = {{d.app, rt::sel<"testRegionOffset">, true},
              {d.app, rt::sel<"refRegionOffset">, true},
              {d.app, rt::sel<"lateralRes">, false},
              {d.ds->maskEditorL(), rt::sel<"changed">, false}};
  for (const auto& n : news) {
    d.ds->dataStale(0);
    n.sender->changed(n.aspect);
    EXPECT_EQ(bool(d.ds->dataStale()), n.stale) << n.aspect.name();
  }
  // The application's mask editor changing makes it stale, as the application announces it.
  d.app->createMaskEditor();
  d.ds->dataStale(0);
  d.app->changed(rt::sel<"maskEditor">);
  EXPECT_TRUE(d.ds->dataStale());
  d.ds->dataStale(0);
  d.ds->updateBecause(d.app->windows().maskEditor, rt::sel<"changed">);
  EXPECT_TRUE(d.ds->dataStale()) << "a change the editor itself announces";
}

namespace {
PhRefTstDC* rerun = nullptr;
int32_t running_after_nested = -1;
int analyse_again(rt::Object*, const char*, char*, int) {
  rerun->dataStale(1);
  userAbortFlag = 0;
  rerun->requestData();
  running_after_nested = rerun->scriptRunning();
  return 0;
}
}  // namespace

// A script that makes the analysis run again is refused by the nested run when recursion is not
// allowed, and the outer script's run keeps its guard until it ends; allowed, the nested run
// runs no script.
TEST(RefTstDataSet, AutomaticScriptAndItsRecursionGuard) {
  DataSetOn d;
  Map flat(W(0, 0, 8, 6));
  flat.fill(7);
  d.source->map_ = &flat.r;
  rerun = d.ds;
  DataSet::scriptRunner = analyse_again;
  d.at<BoolPC>("P_SCRIPT/P_AUTO_RUN_SCRIPT")->state(1);
  for (int32_t allowed : {0, 1}) {
    SCOPED_TRACE(allowed);
    d.at<SelPC>("P_SCRIPT/P_AUTO_RUN_SCRIPT_RECURSION")->selectionKey(allowed);
    d.app->errorMessageSTR("");
    running_after_nested = -1;
    d.run(&flat.r);
    EXPECT_EQ(running_after_nested, 1);
    EXPECT_EQ(d.ds->scriptRunning(), 0);
    EXPECT_EQ(d.ds->dataValid(), allowed);
    EXPECT_STREQ(d.app->errorMessageSTR(), allowed ? "" : " A script has caused recursion during analysis. ");
    // A failed script fails the run as any failure does: the message comes as text (-1), the
    // abort flag stops what runs, and the areas are no longer valid.
    if (!allowed) {
      EXPECT_EQ(d.app->errorNum(), -1);
      EXPECT_EQ(userAbortFlag, 1);
      EXPECT_EQ(d.flag("T1_dataValid"), 0);
    }
  }
  // Off: nothing runs.
  d.at<BoolPC>("P_SCRIPT/P_AUTO_RUN_SCRIPT")->state(0);
  running_after_nested = -1;
  d.run(&flat.r);
  EXPECT_EQ(running_after_nested, -1);
  EXPECT_TRUE(d.ds->dataValid());
  DataSet::scriptRunner = nullptr;
  rerun = nullptr;
}

// The attribute tree as its tables give it (a listing transcribed from them): read-only cells
// without values of their own until a run records what it used.
TEST(RefTstDataSet, AttributeTreeMatchesTheTranscribedListing) {
  DataSetOn d;
  std::istringstream dump(cell_tree_dump(d.ds));
  std::string got;
  for (std::string line; std::getline(dump, line);)
    if (line.rfind("D_REF_TST_MAT/A_", 0) == 0) got += line + "\n";
  std::ifstream in(std::string(TS_TEST_DATA) + "/cells/tree_PhRefTstDC_attribs.tsv");
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(got, want.str());
}

// A successful run records what it used, in whole numbers as it used them; a failed run records
// nothing; a level band the mode did not use and a setting the run skipped keep their values.
TEST(RefTstDataSet, AttributesRecordWhatASuccessfulRunUsed) {
  DataSetOn d;
  Map levels(W(0, 0, 40, 30));
  three_levels(levels);
  const std::string seg = kSeg;
  d.at<SelPC>(seg + "P_SEGMENTATION_MODE")->selectionSTR("Peaks Midpoint");
  d.at<SelPC>(seg + "P_HISTOGRAM/P_HISTOGRAM_REMOVE")->selectionSTR("None");
  d.at<SelPC>(seg + "P_HISTOGRAM/P_HISTOGRAM_FILTER_SIZE")->selectionKey(3);
  d.at<NumPC>(seg + "P_HISTOGRAM/P_HISTOGRAM_N_BINS")->number(72);
  d.at<NumPC>(seg + "P_TEST3/P_TEST3_PEAK_NUM")->number(2.9);
  d.at<NumPC>(seg + "P_TEST/P_TEST_TRIM")->number(1.7);
  d.at<NumPC>("P_TRIM_CNT")->number(0.9);
  d.at<SelPC>("P_REM_SURF_TYPE")->selectionSTR("4th Order");
  d.at<StrPC>(seg + "P_TEST4/P_T4_MASKS/P_T4_MASKS_DIR")->string("masks/");
  d.run(&levels.r);
  ASSERT_TRUE(d.ds->dataValid());
  auto num = [&](const std::string& path) { return d.at<NumPC>(path)->number(); };
  auto sel = [&](const std::string& path) { return d.at<SelPC>(path)->selectionKey(); };
  EXPECT_EQ(sel("A_SEGMENTATION/A_SEGMENTATION_MODE"), SEG_MODE_PEAKS_MIDPOINT);
  EXPECT_EQ(num("A_SEGMENTATION/A_TEST3/A_TEST3_PEAK_NUM"), 2);
  EXPECT_TRUE(is_no_value(num("A_SEGMENTATION/A_TEST2/A_TEST2_PEAK_NUM")));
  EXPECT_EQ(num("A_SEGMENTATION/A_TEST/A_TEST_TRIM"), 1);
  EXPECT_EQ(num("A_TRIM_CNT"), 0);
  EXPECT_EQ(num("A_SEGMENTATION/A_HISTOGRAM/A_HISTOGRAM_N_BINS"), 72);
  EXPECT_STREQ(d.at<SelPC>("A_REM_SURF_TYPE")->selectionSTR(), "4th Order");
  EXPECT_STREQ(d.at<StrPC>("A_SEGMENTATION/A_TEST4/A_T4_MASKS_DIR")->string(), "masks/");
  // The bands the midpoints gave, heights a count each; the filter was off and left its type.
  const SegAreas& a = d.ds->areas();
  EXPECT_EQ(num("A_SEGMENTATION/A_REFERENCE/A_REF_MASK_LO"), a.levels[0][0]);
  EXPECT_EQ(num("A_SEGMENTATION/A_TEST/A_TEST_MASK_HI"), a.levels[1][1]);
  EXPECT_EQ(sel("A_FILTER/A_FILTER"), 0);
  EXPECT_EQ(d.at<SelPC>("A_FILTER/A_FILTER_TYPE")->selectionIndex(), -1);
  const double refLow = num("A_SEGMENTATION/A_REFERENCE/A_REF_MASK_LO");

  // Islands use no band: the recorded bands stay. A refused run changes nothing. (The
  // fourth-order surface needs 15 points, more than the reference island has.)
  Map islands(W(3, 2, 24, 16));
  islands_map(islands);
  d.at<SelPC>(seg + "P_SEGMENTATION_MODE")->selectionSTR("Islands");
  d.at<SelPC>("P_REM_SURF_TYPE")->selectionSTR("None");
  d.run(&islands.r);
  ASSERT_TRUE(d.ds->dataValid());
  EXPECT_EQ(num("A_SEGMENTATION/A_REFERENCE/A_REF_MASK_LO"), refLow);
  EXPECT_EQ(num("A_SEGMENTATION/A_HISTOGRAM/A_HISTOGRAM_N_BINS"), 0);
  d.at<NumPC>(seg + "P_REFERENCE/P_REF_PEAK_NUM")->number(9);
  d.at<SelPC>("P_FILTER/P_FILTER")->selectionSTR("Lo-Pass");
  d.run(&islands.r);
  EXPECT_FALSE(d.ds->dataValid());
  EXPECT_EQ(sel("A_FILTER/A_FILTER"), 0);
  EXPECT_EQ(d.at<SelPC>("A_FILTER/A_FILTER_TYPE")->selectionIndex(), -1);
  EXPECT_EQ(num("A_SEGMENTATION/A_REFERENCE/A_REF_PEAK_NUM"), 2);
  // The filter's own record joins a run that succeeds.
  d.at<NumPC>(seg + "P_REFERENCE/P_REF_PEAK_NUM")->number(2);
  d.at<SelPC>("P_FILTER/P_FILTER_TYPE")->selectionSTR("Median");
  d.at<SelPC>("P_FILTER/P_FILTER_SIZE")->selectionKey(5);
  d.at<BoolPC>("P_FILTER/P_FILTER_TRIM")->state(0);  // trimmed, the small islands would go
  d.app->lateralRes(2e-6);
  d.run(&islands.r);
  ASSERT_TRUE(d.ds->dataValid());
  EXPECT_EQ(sel("A_FILTER/A_FILTER_TYPE"), 1);
  EXPECT_EQ(sel("A_FILTER/A_FILTER_SIZE"), 5);
  EXPECT_DOUBLE_EQ(num("A_FILTER/A_HI_CUTOFF_WAVE"), 1e-5);
  EXPECT_NEAR(num("A_FILTER/A_HI_CUTOFF_FREQ"), 1e5, 1e-6);
  EXPECT_EQ(d.at<BoolPC>("A_FILTER/A_FILTER_TRIM")->state(), 0);
}

// Each setting lands in its own attribute: whole numbers truncated, the threshold and the sigma
// clips as they were, keys as selected (values none of the defaults has, so a setting recorded
// into its neighbour's attribute shows).
TEST(RefTstDataSet, EachSettingLandsInItsOwnAttribute) {
  DataSetOn d;
  Map levels(W(0, 0, 40, 30));
  three_levels(levels);
  const std::string seg = kSeg;
  d.at<SelPC>(seg + "P_SEGMENTATION_MODE")->selectionSTR("Peaks Midpoint");
  d.at<SelPC>("P_DATA_FILL")->selectionSTR("On");
  d.at<NumPC>("P_DATA_FILL_MAX")->number(7.6);
  d.at<SelPC>("P_TRIM_MODE")->selectionSTR("Outside");
  d.at<BoolPC>("P_REMOVE_MODE")->state(1);
  d.at<NumPC>(seg + "P_MIN_AREA_SIZE")->number(3.8);
  d.at<NumPC>(seg + "P_HISTOGRAM/P_EXPECTED_PEAK_NUM")->number(3.7);
  d.at<SelPC>(seg + "P_HISTOGRAM/P_HISTOGRAM_FILTER_SIZE")->selectionKey(7);
  d.at<NumPC>(seg + "P_HISTOGRAM/P_HISTOGRAM_MIN_PEAK_SEP")->number(4.7);
  d.at<NumPC>(seg + "P_HISTOGRAM/P_HISTOGRAM_MIN_INTENSITY_PEAK_SEP")->number(6.9);
  d.at<NumPC>(seg + "P_HISTOGRAM/P_HISTOGRAM_THRESHOLD")->number(0.25);
  d.at<NumPC>(seg + "P_HISTOGRAM/P_MINIMUM_PEAK_AREA")->number(8.9);
  d.at<NumPC>(seg + "P_REFERENCE/P_REF_PEAK_NUM")->number(3.6);
  d.at<NumPC>(seg + "P_TEST/P_TEST_PEAK_NUM")->number(1.9);
  d.at<NumPC>(seg + "P_TEST5/P_TEST5_PEAK_NUM")->number(2.2);
  d.at<NumPC>(seg + "P_REFERENCE/P_REF_TRIM")->number(2.9);
  d.at<NumPC>(seg + "P_TEST3/P_TEST3_TRIM")->number(4.2);
  d.at<NumPC>(seg + "P_REFERENCE/P_REF_SIGMA_CLIP")->number(9.5);
  d.at<NumPC>(seg + "P_TEST/P_TEST_SIGMA_CLIP")->number(8.5);
  d.at<NumPC>(seg + "P_TEST4/P_TEST4_SIGMA_CLIP")->number(7.5);
  d.at<SelPC>(seg + "P_REFERENCE/P_SURFACE")->selectionSTR("Sphere");
  d.at<SelPC>(seg + "P_TEST2/P_TEST2_SURFACE")->selectionSTR("Cylinder");
  d.at<SelPC>(seg + "P_REFERENCE/P_REF_FILL")->selectionSTR("Fill (no holes)");
  d.at<SelPC>(seg + "P_TEST/P_TEST_FILL")->selectionSTR("Fill");
  d.at<StrPC>(seg + "P_TEST5/P_T5_MASKS/P_T5_MASK_FILE")->string("five.msk");
  d.run(&levels.r);
  ASSERT_TRUE(d.ds->dataValid());
  const struct {
    const char* path;
    double want;
  } numbers[] = {
      {"A_DATA_FILL_MAX", 7},
      {"A_SEGMENTATION/A_MIN_AREA_SIZE", 3},
      {"A_SEGMENTATION/A_HISTOGRAM/A_EXPECTED_PEAK_NUM", 3},
      // The separation as whole phase counts, one a metre under this application.
      {"A_SEGMENTATION/A_HISTOGRAM/A_HISTOGRAM_MIN_PEAK_SEP", 4},
      {"A_SEGMENTATION/A_HISTOGRAM/A_HISTOGRAM_MIN_INTENSITY_PEAK_SEP", 6},
      {"A_SEGMENTATION/A_HISTOGRAM/A_HISTOGRAM_THRESHOLD", 0.25},
      {"A_SEGMENTATION/A_HISTOGRAM/A_MINIMUM_PEAK_AREA", 8},
      {"A_SEGMENTATION/A_REFERENCE/A_REF_PEAK_NUM", 3},
      {"A_SEGMENTATION/A_TEST/A_TEST_PEAK_NUM", 1},
      {"A_SEGMENTATION/A_TEST5/A_TEST5_PEAK_NUM", 2},
      {"A_SEGMENTATION/A_REFERENCE/A_REF_TRIM", 2},
      {"A_SEGMENTATION/A_TEST3/A_TEST3_TRIM", 4},
      {"A_SEGMENTATION/A_TEST/A_TEST_TRIM", 0},
      {"A_SEGMENTATION/A_REFERENCE/A_REF_SIGMA_CLIP", 9.5},
      {"A_SEGMENTATION/A_TEST/A_TEST_SIGMA_CLIP", 8.5},
      {"A_SEGMENTATION/A_TEST4/A_TEST4_SIGMA_CLIP", 7.5},
      {"A_SEGMENTATION/A_TEST2/A_TEST2_SIGMA_CLIP", 0},
  };
  for (const auto& row : numbers) EXPECT_EQ(d.at<NumPC>(row.path)->number(), row.want) << row.path;
  const struct {
    const char* path;
    int32_t want;
  } keys[] = {
      {"A_FILL", 1},
      {"A_TRIM_MODE", 1},
      {"A_SEGMENTATION/A_HISTOGRAM/A_HISTOGRAM_FILTER_SIZE", 7},
      {"A_SEGMENTATION/A_REFERENCE/A_SURFACE", 1},
      {"A_SEGMENTATION/A_TEST/A_TEST_SURFACE", 0},
      {"A_SEGMENTATION/A_TEST2/A_TEST2_SURFACE", 2},
      {"A_SEGMENTATION/A_REFERENCE/A_REF_FILL", 2},
      {"A_SEGMENTATION/A_TEST/A_TEST_FILL", 1},
  };
  for (const auto& row : keys) EXPECT_EQ(d.at<SelPC>(row.path)->selectionKey(), row.want) << row.path;
  EXPECT_EQ(d.at<BoolPC>("A_REMOVE_MODE")->state(), 1);
  EXPECT_STREQ(d.at<StrPC>("A_SEGMENTATION/A_TEST5/A_T5_MASK_FILE")->string(), "five.msk");
  EXPECT_STREQ(d.at<StrPC>("A_SEGMENTATION/A_TEST5/A_T5_MASKS_DIR")->string(), ".\\");
  // With the fill off, the maximum keeps what the run before recorded.
  d.at<SelPC>("P_DATA_FILL")->selectionSTR("Off");
  d.at<NumPC>("P_DATA_FILL_MAX")->number(12);
  d.run(&levels.r);
  ASSERT_TRUE(d.ds->dataValid());
  EXPECT_EQ(d.at<SelPC>("A_FILL")->selectionKey(), 0);
  EXPECT_EQ(d.at<SelPC>("A_TRIM_MODE")->selectionKey(), 1);
  EXPECT_EQ(d.at<NumPC>("A_DATA_FILL_MAX")->number(), 7);
}

// The application's reference offset raises the reference area and its test offset the test
// areas; the areas' fits turn about the last row of the camera (the low half of its extent).
TEST(RefTstDataSet, RegionOffsetsOfTheApplicationAndWorldRows) {
  DataSetOn d("App2");
  ASSERT_NE(d.app, nullptr);
  d.app->worldCoordExtent((40u << 16) | 30u);
  // The phase correction of a metal's n and k gives each region its offset in counts.
  d.app->addParam(SelPC::withEntries("P_PHASE_CORRECTION", "Phase Correction:", {{0, "Off"}, {1, "Offset"}, {2, "n, k"}}));
  for (const char* ident : {"P_TEST_REGION_N", "P_TEST_REGION_K", "P_REF_REGION_N", "P_REF_REGION_K"}) {
    NumPC* c = rt::make<NumPC>();
    c->identSTR(ident);
    c->number(0);
    d.app->addParam(c);
  }
  Map levels(W(0, 0, 40, 30));
  three_levels(levels);
  d.at<SelPC>(std::string(kSeg) + "P_SEGMENTATION_MODE")->selectionSTR("Peaks Midpoint");
  auto means = [&] {
    d.run(&levels.r);
    EXPECT_TRUE(d.ds->dataValid());
    const SegAreas& a = d.ds->areas();
    return std::pair{a.pv[0].mean, a.pv[1].mean};
  };
  const auto [ref0, test0] = means();
  const SegAreas& a = d.ds->areas();
  const windowInfo& w = a.window[1];
  EXPECT_EQ(a.fit[1].center_y, 29 - (w.y + w.y + w.height - 1) / 2);
  static_cast<SelPC*>(d.app->valueCellWithIdent("P_PHASE_CORRECTION"))->selectionKey(2);
  auto set = [&](const char* ident, double v) { static_cast<NumPC*>(d.app->valueCellWithIdent(ident))->number(v); };
  set("P_REF_REGION_N", 0.2), set("P_REF_REGION_K", 8), set("P_TEST_REGION_N", 1.2), set("P_TEST_REGION_K", 0.8);
  const int64_t refOffset = d.app->perform(rt::sel<"refRegionOffset">).integer();
  const int64_t testOffset = d.app->perform(rt::sel<"testRegionOffset">).integer();
  ASSERT_GT(refOffset, 0);
  ASSERT_GT(testOffset, 0);
  ASSERT_NE(refOffset, testOffset);
  const auto [ref1, test1] = means();
  EXPECT_NEAR(ref1 - ref0, double(refOffset), 1e-6);
  EXPECT_NEAR(test1 - test0, double(testOffset), 1e-6);
}

// The nominal step height reaches the extended step only from a run in diagnostics mode: there the
// run takes "P_NOM_STEP_HT", the data set answers it by name and the extended step's wavelength
// error has a value; otherwise it stays 0 and the error has none.
TEST(RefTstDataSet, TheNominalStepHeightComesFromADiagnosticsRun) {
  const int32_t was = startupSettings.diagnosticsEnabled;
  for (int32_t diagnostics : {0, 1}) {
    SCOPED_TRACE(diagnostics);
    startupSettings.diagnosticsEnabled = diagnostics;
    DataSetOn d("OrvaneApp");
    // A measurement's fringe: 600 nm, scale 0.5, no obliquity.
    acqParms ap{};
    ap.valid = 1;
    ap.intf_scale_factor = 0.5;
    ap.wavelength_in[0] = 600e-9;
    ap.obliquity_factor = 1;
    ASSERT_EQ(d.app->perform(rt::sel<"setMemberVarsFromAcqParms:">, rt::Value::record(&ap, 0)).integer(), 0);
    Map levels(W(0, 0, 40, 30));
    three_levels(levels);
    d.at<SelPC>(std::string(kSeg) + "P_SEGMENTATION_MODE")->selectionSTR("Peaks Midpoint");
    d.at<NumPC>("P_NOM_STEP_HT")->number(1.5e-6);
    d.run(&levels.r);
    ASSERT_TRUE(d.ds->dataValid());
    EXPECT_EQ(d.ds->perform(rt::sel<"nominalStepHeight">).dbl(), diagnostics ? 1.5e-6 : 0.0);
    EXPECT_EQ(d.at<NumPC>("A_NOM_STEP_HT")->number(), diagnostics ? 1.5e-6 : 0.0);
    auto* ext = static_cast<ExtStepHtDC*>(d.ds->lookupCell("D_REF_TST_MAT/D_EXT_STEP_HT"));
    ASSERT_NE(ext, nullptr);
    ext->process();
    ASSERT_TRUE(ext->dataValid());
    EXPECT_EQ(is_no_value(ext->awe()), diagnostics == 0);
  }
  startupSettings.diagnosticsEnabled = was;
}

// The data set's buttons as their table gives them, each acting on the data set.
TEST(RefTstDataSet, ButtonTreeActsOnTheDataSet) {
  DataSetOn d;
  std::istringstream dump(cell_tree_dump(d.ds));
  std::string got;
  for (std::string line; std::getline(dump, line);) {
    if (line.rfind("D_REF_TST_MAT/B_", 0) != 0) continue;
    std::istringstream cols(line);
    std::string path, cls, label;
    std::getline(cols, path, '\t');
    std::getline(cols, cls, '\t');
    std::getline(cols, label, '\t');
    got += path.substr(14) + " " + cls + " " + label + "\n";
  }
  std::string want =
      "B_SAVE_DATA ActPC Save Data\nB_CLOSE_WIN ActPC Close Window\nB_SEGMENTATION MnuPC Segmentation\n";
  for (const char* n : {"2", "3", "4", "5"})
    want += std::string("B_SEGMENTATION/B_SEGMENTATION_") + n + " MnuPC Test " + n + "\nB_SEGMENTATION/B_SEGMENTATION_" +
            n + "/B_SELECT_TEST" + n + "_DATA ActPC Select Test " + n + " Data File\n";
  // The mask adjustment's button follows the data set's own.
  want += "B_MASK_ADJUST MnuPC Mask Adjust\nB_MASK_ADJUST/B_ADJUST_NOW ActPC Adjust Now\n";
  EXPECT_EQ(got, want);
  for (const char* path : {"B_SAVE_DATA", "B_CLOSE_WIN", "B_SEGMENTATION/B_SEGMENTATION_4/B_SELECT_TEST4_DATA"}) {
    auto* b = d.at<ActPC>(path);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->client(), d.ds) << path;
    EXPECT_TRUE(d.ds->respondsTo(b->actionSelector())) << path;
  }
  // "Adjust Now" reaches the application's editor through the data set: without one it says so,
  // with one and no method it moves nothing and says nothing.
  auto* adjust = d.at<ActPC>("B_MASK_ADJUST/B_ADJUST_NOW");
  ASSERT_NE(adjust, nullptr);
  for (bool editor : {false, true}) {
    if (editor) d.app->createMaskEditor();
    d.app->errorMessageSTR("");
    adjust->actuate();
    EXPECT_STREQ(d.app->errorMessageSTR(), editor ? "" : " No mask editor. ") << editor;
  }
}

namespace {

// Three levels 0, 1000 and 2000 in column bands on a plane rising 3 counts a column and falling 2
// a row, with the noise of three_levels and a hole every 17th point; the area each point belongs
// to (1 the middle band, 2 the top one, 3 the bottom one) in labels.
void tilted_steps(Map& m, Map& labels) {
  Uniform uniform{777};
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const int band = x < 13 ? 0 : x < 27 ? 1 : 2;
      labels.at(x, y) = band == 1 ? 1 : band == 2 ? 2 : 3;
      m.at(x, y) = (y * 40 + x) % 17 == 5 ? kNoData : 1000 * band + 3 * x - 2 * y + uniform() + uniform() + uniform();
    }
}

}  // namespace

// Every area is freed of the plane fitted on the reference: its points, mean, peak-to-valley, rms
// and Ra as the result cells show them, its planes before and after the removal (turned to world
// y) and the angles between areas equal numpy's least squares; TR is rebuilt from the areas.
TEST(RefTstDataSet, AreasLoseTheReferencePlaneAsNumpyFitsIt) {
  DataSetOn d;
  Map src(W(0, 0, 40, 30)), labels(W(0, 0, 40, 30));
  tilted_steps(src, labels);
  const std::string seg = kSeg;
  d.at<SelPC>(seg + "P_SEGMENTATION_MODE")->selectionSTR("Peaks Midpoint");
  d.at<SelPC>(seg + "P_HISTOGRAM/P_HISTOGRAM_REMOVE")->selectionSTR("None");
  d.at<SelPC>(seg + "P_HISTOGRAM/P_HISTOGRAM_FILTER_SIZE")->selectionKey(3);
  d.at<NumPC>(seg + "P_HISTOGRAM/P_HISTOGRAM_N_BINS")->number(72);
  d.at<NumPC>(seg + "P_TEST2/P_TEST2_PEAK_NUM")->number(3);
  d.at<NumPC>(seg + "P_TEST3/P_TEST3_PEAK_NUM")->number(2);  // the reference's level again
  d.at<SelPC>("P_REM_SURF_TYPE")->selectionSTR("Plane");
  d.app->lateralRes(2e-6);
  d.run(&src.r);
  ASSERT_TRUE(d.ds->dataValid()) << d.app->errorNum();
  rt::Object* height = d.app->perform(rt::sel<"heightUnitsConverter">).obj();
  const double r = convert_units(height, 2e-6, 15, 102);
  const std::vector<double> want =
      testref::reference("areas " + std::to_string(r), {&src.r, &labels.r});
  ASSERT_EQ(want.size(), 3u * 9 + 1 + 6);
  auto result = [&](const std::string& path) {
    auto* n = d.at<NumDC>(path);
    if (!n) return kNoValue;
    n->requestData();
    return n->number();
  };
  struct Area {
    const char* name;
    int index;  // into the data set's records: 0 R, 1.. T1..
    const char* points;
    const char* mean;
    const char* pv;
    const char* rms;
    const char* ra;
  } const areas[] = {
      {"R", 0, nullptr, nullptr, "D_PV_ATTR_REF/D_PV", "D_RMS_REF", "D_RA_REF"},
      {"T1", 1, "D_NP", "D_AVG_HT", "D_PV_ATTR_TEST/D_PV", "D_RMS_TEST", "D_RA_TEST"},
      {"T2", 2, nullptr, "D_AVGHT_TEST2", nullptr, nullptr, nullptr},
  };
  for (int k = 0; k < 3; ++k) {
    const Area& a = areas[k];
    SCOPED_TRACE(a.name);
    const double* w = &want[9 * k];
    const peakvalInfo& pv = *d.ds->areaPeakval(a.index);
    EXPECT_NEAR(pv.pv, w[2], 1.0);
    if (a.points) { EXPECT_EQ(result(a.points), w[0]); }
    if (a.mean) { EXPECT_NEAR(result(a.mean), w[1], 0.5); }
    if (a.pv) { EXPECT_NEAR(result(a.pv), w[2], 1.0); }
    if (a.rms) { EXPECT_NEAR(result(a.rms), w[3], 0.5); }
    if (a.ra) { EXPECT_NEAR(result(a.ra), w[4], 0.5); }
    if (a.index > 0) {  // the reference keeps its plane before the removal
      const surfInfo& after = *d.ds->areaPlane(a.index);
      EXPECT_NEAR(after.x_coef, w[5], 1e-2);
      EXPECT_NEAR(after.y_coef, w[6], 1e-2);
    }
  }
  EXPECT_NEAR(d.ds->areaPlane(0)->x_coef, want[7], 1e-9);
  EXPECT_NEAR(d.ds->areaPlane(0)->y_coef, want[8], 1e-9);
  // T1 and T2 lie on the reference's plane: what remains is their step, 1000 counts each way.
  EXPECT_NEAR(result("D_AVG_HT"), 1000, 5);
  EXPECT_NEAR(result("D_REF_PISTON"), want[27], 1e-6);
  const char* const angles[] = {"D_ANGLEX_RT", "D_ANGLEY_RT", "D_ANGLEX_TT2", "D_ANGLEY_TT2"};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(result(std::string("D_ANGLE_MNU/") + angles[i]), want[28 + i], 1e-9) << angles[i];
  // T3 repeats the reference: T1 against it is RT negated, T2 against it numpy's (T2, R).
  EXPECT_NEAR(result("D_ANGLE_MNU/D_ANGLEX_TT3"), -want[28], 1e-9);
  EXPECT_NEAR(result("D_ANGLE_MNU/D_ANGLEY_T2T3"), want[33], 1e-9);
  EXPECT_TRUE(is_no_value(result("D_ANGLE_MNU/D_ANGLEX_TT4")));
  EXPECT_NE(d.ds->removedSurfInfoPtr(), nullptr);
  // TR holds the three bands' points, freed of the plane.
  EXPECT_EQ(result("D_NP_TR"), want[0] + want[9] + want[18]);
  // Without a lateral resolution no angle has a value, not even the last run's.
  d.app->lateralRes(0);
  d.run(&src.r);
  ASSERT_TRUE(d.ds->dataValid()) << d.app->errorNum();
  for (const char* a : {"D_ANGLEX_RT", "D_ANGLEY_RT", "D_ANGLEX_TT2", "D_ANGLEY_T2T3"}) {
    auto* n = d.at<NumDC>(std::string("D_ANGLE_MNU/") + a);
    ASSERT_NE(n, nullptr) << a;
    n->dataStale(1);  // the run was started directly, not through the cell tree's update
    EXPECT_TRUE(is_no_value(result(std::string("D_ANGLE_MNU/") + a))) << a;
  }
}

// The result groups, value cells and plots as their table gives them (a listing transcribed from
// it): two groups named "D_SIZE", the first found by path; the step groups and the wedge out of
// the menus, the extended step listed only with diagnostics; each child reading its own area.
TEST(RefTstDataSet, ResultTreeMatchesTheTranscribedListing) {
  std::ifstream in(std::string(TS_TEST_DATA) + "/cells/tree_PhRefTstDC_results.tsv");
  std::stringstream file;
  file << in.rdbuf();
  const int32_t was = startupSettings.diagnosticsEnabled;
  for (int32_t diagnostics : {0, 1}) {
    SCOPED_TRACE(diagnostics);
    startupSettings.diagnosticsEnabled = diagnostics;
    DataSetOn d;
    std::istringstream dump(cell_tree_dump(d.ds));
    std::string got;
    for (std::string line; std::getline(dump, line);)
      if (line.rfind("D_REF_TST_MAT/D_", 0) == 0) got += line + "\n";
    std::string want = file.str();
    if (diagnostics) {
      const std::string hidden = "Ext Step Height\t0", listed = "Ext Step Height\t3";
      want.replace(want.find(hidden), hidden.size(), listed);
    }
    EXPECT_EQ(got, want);
    EXPECT_STREQ(d.at<DataCell>("D_SIZE")->labelSTR(), "Size (All)");
    struct Wiring {
      const char* path;
      const char* data;
      const char* valid;  // "": the data set's own
    } const rows[] = {
        {"D_PV_ATTR_ALL", "TR_peakvalInfoPtr", ""},   {"D_PV_ATTR_TEST", "T1_peakvalInfoPtr", ""},
        {"D_PV_ATTR_REF", "R_peakvalInfoPtr", "R_dataValid"},
        {"D_AVG_HT", "T1_datamatPtr", ""},            {"D_AVGHT_TEST4", "T4_datamatPtr", "T4_dataValid"},
        {"D_RMS_REF", "R_datamatPtr", "R_dataValid"}, {"D_RA_TEST", "T1_datamatPtr", ""},
        {"D_NP_TR", "TR_datamatPtr", ""},             {"D_TILT_REF", "R_plnSurfInfoPtr", "R_dataValid"},
        {"D_VOLUME", "T1_datamatPtr", ""},            {"D_FC_PLOT_REF", "R_datamatPtr", "R_dataValid"},
        {"D_HIST_PLOT", "TR_datamatPtr", ""},
    };
    for (const Wiring& w : rows) {
      auto* c = d.at<DataCell>(w.path);
      ASSERT_NE(c, nullptr);
      EXPECT_STREQ(c->dataSelector().name(), w.data) << w.path;
      if (*w.valid) { EXPECT_STREQ(c->dataValidSelector().name(), w.valid) << w.path; }
    }
    EXPECT_EQ(d.at<RmsDC>("D_RMS_TEST")->removePiston(), 1);
    EXPECT_EQ(d.at<RmsDC>("D_RMS_REF")->removePiston(), 0);
    EXPECT_EQ(d.at<RaDC>("D_RA_TEST")->removePiston(), 1);
    EXPECT_EQ(d.at<FcPlotDC>("D_FC_PLOT")->sliceAbility(), 0xFFFF);
    EXPECT_EQ(d.at<FcPlotDC>("D_FC_PLOT_REF")->sliceAbility(), 1);
    EXPECT_EQ(d.ds->perform(rt::sel<"T3_peakvalDC">).obj(), nullptr);
    EXPECT_EQ(d.ds->perform(rt::sel<"R_peakvalDC">).obj(), d.ds->lookupCell("D_REF_TST_MAT/D_PV_ATTR_REF"));
  }
  startupSettings.diagnosticsEnabled = was;
}

// With the fourth-order removal and no reference the surface taken off is the one fitted to the
// test area in this run, not one left from an earlier run: a fourth-order surface leaves the test
// area flat to the rounding; the areas' own surfaces are not fitted, so no angle has a value.
TEST(RefTstDataSet, TheFourthOrderSurfaceComesFromTheTestAreaWithoutAReference) {
  DataSetOn d;
  Map quartic(W(0, 0, 30, 24));
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 30; ++x) {
      const double u = x - 14.5, v = y - 11.5;
      quartic.at(x, y) = static_cast<int32_t>(std::lround(400 + 3 * u - 2 * v + 0.5 * u * v + 0.02 * u * u * u * v -
                                                          0.01 * v * v * v * v));
    }
  Map other(W(0, 0, 30, 24));
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 30; ++x) other.at(x, y) = 50 * x + 9 * y * y;
  d.at<SelPC>("P_REM_SURF_TYPE")->selectionSTR("4th Order");
  d.app->lateralRes(2e-6);
  // An earlier run fits another surface; this one has no reference (no mask editor, no masks).
  d.run(&other.r);
  ASSERT_TRUE(d.ds->dataValid());
  d.run(&quartic.r);
  ASSERT_TRUE(d.ds->dataValid()) << d.app->errorNum();
  EXPECT_EQ(d.ds->refValid(), 0);
  EXPECT_LE(d.ds->areaPeakval(1)->pv, 2);  // the map and the removal each rounded
  EXPECT_EQ(d.ds->removedSurfInfoPtr(), nullptr);
  for (const char* path : {"D_ANGLE_MNU/D_ANGLEX_RT", "D_ANGLE_MNU/D_ANGLEY_TT2", "D_REF_PISTON"}) {
    auto* n = d.at<NumDC>(path);
    n->requestData();
    EXPECT_TRUE(is_no_value(n->number())) << path;
  }
}

namespace {

// A data file of one data set written by the program's own writer: a 10 x 8 map at (3, 2) of
// 100 + 7x - 3y, taken with the pixel and phase resolution given on a camera of the size given.
int write_test_file(const std::string& path, float lateral, int16_t phase, int16_t width, int16_t height) {
  Map m(W(3, 2, 10, 8));
  for (int y = 2; y < 10; ++y)
    for (int x = 3; x < 13; ++x) m.at(x, y) = 100 + 7 * x - 3 * y;
  swinfo sw{};
  sw.type = 1;
  dfAttr a{};
  a.camera_width = width;
  a.camera_height = height;
  a.intf_scale_factor = 0.5f;
  a.wavelength_in = 632.8e-9f;
  a.obliquity_factor = 1;
  a.lateral_res = lateral;
  a.phase_res = phase;
  return df_write_data_file(path.c_str(), &sw, &a, nullptr, &m.r);
}

}  // namespace

// Test 2 from its data file: loaded when it was taken at the application's pixel and phase
// resolution, its camera size its extent and its whole path recorded; a file that does not fit
// fails the run with its message, which names the test and the file.
TEST(RefTstDataSet, TestTwoFromItsDataFile) {
  InTempDir cwd;
  DataSetOn d;
  d.app->dfattrPtr()->lateral_res = 2.5e-6f;
  d.app->dfattrPtr()->phase_res = 1;
  Map flat(W(0, 0, 20, 16));
  flat.fill(7);
  auto* file = d.at<StrPC>(std::string(kSeg) + "P_TEST2/P_TEST2_DATAFILE");
  const std::string name = "1 step-a.dat";
  ASSERT_EQ(write_test_file(name, 2.5e-6f, 1, 40, 30), 0);
  file->string(name.c_str());
  d.run(&flat.r);
  ASSERT_TRUE(d.ds->dataValid()) << d.app->errorMessageSTR();
  EXPECT_EQ(d.flag("T2_dataValid"), 1);
  EXPECT_EQ(d.flag("T2_worldCoordExtent"), (40 << 16) | 30);
  const datamat& t2 = d.test(2);
  ASSERT_NE(t2.matrix, nullptr);
  EXPECT_EQ(t2.window.x, 3);
  EXPECT_EQ(t2.window.width, 10);
  EXPECT_EQ(t2.matrix[1 * 10 + 2], 100 + 7 * 5 - 3 * 3);
  EXPECT_STREQ(d.at<StrPC>("A_SEGMENTATION/A_TEST2/A_TEST2_DATAFILE")->string(), name.c_str());
  // A wide name loads by its own path and is recorded as it is; one that names no file says so.
  const std::string wide = "(\xe6\xae\xb5\xe5\xb7\xae) Stufe-\xc3\xa4.dat";
  ASSERT_EQ(write_test_file(wide, 2.5e-6f, 1, 40, 30), 0);
  file->string(wide.c_str());
  d.run(&flat.r);
  ASSERT_TRUE(d.ds->dataValid()) << d.app->errorMessageSTR();
  EXPECT_EQ(d.flag("T2_dataValid"), 1);
  EXPECT_STREQ(d.at<StrPC>("A_SEGMENTATION/A_TEST2/A_TEST2_DATAFILE")->string(), wide.c_str());
  std::remove(wide.c_str());
  d.app->errorMessageSTR("");
  d.run(&flat.r);
  EXPECT_FALSE(d.ds->dataValid());
  EXPECT_EQ(std::string(d.app->errorMessageSTR()), " Test Window 2 load data error. Unable to load file " + wide + " ");
  // Given up, the test lies in the camera's frame again.
  file->string("");
  EXPECT_EQ(d.flag("T2_worldCoordExtent"), d.flag("worldCoordExtent"));

  const struct {
    const char* name;
    float lateral;
    int16_t phase, width;
    bool written;
    const char* text;
  } rows[] = {
      {"another pixel", 5e-6f, 1, 40, true,
       " Test 2 Data Window error. Lateral resolution mismatch. Unable to load 1 step-a.dat "},
      {"another phase resolution", 2.5e-6f, 2, 40, true,
       " Test 2 Data Window error. Phase resolution mismatch. Unable to load 1 step-a.dat "},
      {"no camera size", 2.5e-6f, 1, 0, true, " Invalid attribute information in data file. \n 1 step-a.dat "},
      {"no such file", 2.5e-6f, 1, 40, false, " Test Window 2 load data error. Unable to load file 1 step-a.dat "},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::remove(name.c_str());
    if (r.written) { ASSERT_EQ(write_test_file(name, r.lateral, r.phase, r.width, 30), 0); }
    file->string(name.c_str());
    d.app->errorMessageSTR("");
    d.run(&flat.r);
    EXPECT_FALSE(d.ds->dataValid());
    EXPECT_EQ(d.flag("T2_dataValid"), 0);
    EXPECT_EQ(d.app->errorNum(), -1);
    EXPECT_STREQ(d.app->errorMessageSTR(), r.text);
    EXPECT_EQ(userAbortFlag, 1);
    file->string("");
  }
  // The test's masks file is loaded into the data set's own editor; one that cannot be read fails
  // the run with the editor's words.
  ASSERT_NE(d.ds->maskEditorL(), nullptr);
  ASSERT_EQ(write_test_file(name, 2.5e-6f, 1, 40, 30), 0);
  file->string(name.c_str());
  d.at<StrPC>(std::string(kSeg) + "P_TEST2/P_T2_MASKS/P_T2_MASK_FILE")->string("none.mas");
  d.app->errorMessageSTR("");
  d.run(&flat.r);
  EXPECT_FALSE(d.ds->dataValid());
  EXPECT_EQ(std::string(d.app->errorMessageSTR()).rfind(" Error loading masks file", 0), 0u) << d.app->errorMessageSTR();
  d.at<StrPC>(std::string(kSeg) + "P_TEST2/P_T2_MASKS/P_T2_MASK_FILE")->string("");
  file->string("");
  // Islands never read data files.
  std::remove(name.c_str());
  file->string(name.c_str());
  d.at<SelPC>(std::string(kSeg) + "P_SEGMENTATION_MODE")->selectionSTR("Islands");
  d.at<NumPC>(std::string(kSeg) + "P_REFERENCE/P_REF_PEAK_NUM")->number(1);
  d.run(&flat.r);
  EXPECT_TRUE(d.ds->dataValid()) << d.app->errorMessageSTR();
}

// A test with a masks file of its own: the file's default mask, drawn in another editor of the
// application's camera and saved, is loaded into the data set's own editor and cuts the loaded
// area to the figure's pixels (those whose centres it covers); the application's editor masks
// nothing of it.
TEST(RefTstDataSet, ATestsOwnMasksCutItsLoadedArea) {
  InTempDir cwd;
  DataSetOn d;
  d.app->dfattrPtr()->lateral_res = 2.5e-6f;
  d.app->dfattrPtr()->phase_res = 1;
  ASSERT_EQ(write_test_file("step.dat", 2.5e-6f, 1, 40, 30), 0);
  // The application's camera: 320 x 240 pixels of 22 micrometres, rows counted up from the
  // bottom. A rectangle of 5 x 4 pixels on map columns 5 to 9 and map rows 4 to 7: its edges lie
  // half-way between pixels.
  constexpr double kMm = 0.022;
  auto* drawn = MaskEditor::newFrom(MaskEditor::staticClass(), d.app);
  drawn->dfltCursorExclude();
  Figure* f = drawn->makeRectangleFigureOf(float(5 * kMm), float(4 * kMm),
                                           {float((7 - 159.5) * kMm), float((239 - 5.5 - 119.5) * kMm)});
  f->isFilled(1);
  drawn->addFigure(f);
  auto* path = rt::make<rt::CharString>("t2.mas");
  rt::Object* refused = drawn->saveMasksTo(path);
  path->free();
  drawn->free();
  ASSERT_EQ(refused, nullptr) << static_cast<rt::CharString*>(refused)->str();
  const std::string seg = kSeg;
  d.at<StrPC>(seg + "P_TEST2/P_TEST2_DATAFILE")->string("step.dat");
  d.at<StrPC>(seg + "P_TEST2/P_T2_MASKS/P_T2_MASK_FILE")->string("t2.mas");
  Map flat(W(0, 0, 20, 16));
  flat.fill(7);
  d.run(&flat.r);
  ASSERT_TRUE(d.ds->dataValid()) << d.app->errorMessageSTR();
  ASSERT_EQ(d.flag("T2_dataValid"), 1);
  const datamat& t2 = d.test(2);
  ASSERT_NE(t2.matrix, nullptr);
  int wrong = 0, kept = 0;
  // The file's map covers columns 3 to 12 and rows 2 to 9.
  for (int y = t2.window.y; y < t2.window.y + t2.window.height; ++y)
    for (int x = t2.window.x; x < t2.window.x + t2.window.width; ++x) {
      const bool got = t2.matrix[(y - t2.window.y) * t2.window.width + (x - t2.window.x)] != kNoData;
      const bool want = x >= 5 && x <= 9 && y >= 4 && y <= 7;
      wrong += got != want;
      kept += got;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(kept, 20);
}

// The names a data-file cell takes, and the file choice: the whole path kept whatever its
// length, the cell showing the name of a file in the working directory however its directory is
// spelt, and 100 "*" for a long path elsewhere, which the check then reads from the choice.
TEST(RefTstDataSet, DataFileNamesAndTheChoice) {
  InTempDir cwd;
  DataSetOn d;
  auto* file = d.at<StrPC>(std::string(kSeg) + "P_TEST3/P_TEST3_DATAFILE");
  const struct {
    std::string text;
    int32_t valid;
  } names[] = {{"1 step-a.dat", 1},   {"  step.dat\t", 1}, {"(step.dat", 0},        {"", 0},
               {"step?.dat", 0},      {"dir\\step.dat", 1}, {"dir/step.dat", 1},     {"_step.dat", 0},
               {"/data/step.dat", 1},
               {std::string(276, 'a'), 1}, {std::string(277, 'a'), 0},
               // Wide names (characters beyond the narrow set, in UTF-8) are not checked
               // against the character sets; blanks round them still go.
               {"Stufe-\xc3\xa4.dat", 1}, {"(\xe6\xae\xb5\xe5\xb7\xae).dat", 1}, {" \xc3\xa4 ", 1},
               {std::string(278, 'a') + "\xc3\xa4", 1}};
  for (const auto& n : names) {
    file->string(n.text.c_str());
    EXPECT_EQ(d.ds->isTestWinDataFnValid(3), n.valid) << '"' << n.text << '"';
  }
  EXPECT_EQ(d.ds->isTestWinDataFnValid(6), 0);
  EXPECT_EQ(d.ds->isTestWinDataFnValid(1), 0);

  auto choose = [&](int32_t test, const std::string& path) {
    d.ds->perform(rt::intern("selectTest" + std::to_string(test) + "Data"));
    rt::CharString* s = rt::CharString::str(rt::CharString::staticClass(), path.c_str());
    d.ds->selectTestDataFile(s);
    s->free();
  };
  // Here, spelt with its directory twice over: the cell shows the name; test 3's only.
  choose(3, cwd.dir.path() + "/./step.dat");
  EXPECT_STREQ(file->string(), "step.dat");
  EXPECT_EQ(d.ds->testFileName(3), cwd.dir.path() + "/./step.dat");
  EXPECT_STREQ(d.at<StrPC>(std::string(kSeg) + "P_TEST4/P_TEST4_DATAFILE")->string(), "");
  // A path of 600 characters elsewhere: stars shown, the path kept whole and checked.
  std::string deep = cwd.dir.path();
  for (int i = 0; deep.size() < 560; ++i) {
    deep += "/" + std::string(100, char('a' + i));
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  // Elsewhere, a path of up to 80 characters is shown as it is; one more shows the stars.
  for (size_t length : {79, 80, 81}) {
    std::string p = "/elsewhere/";
    p += std::string(length - p.size() - 4, 'p') + ".dat";
    ASSERT_EQ(p.size(), length);
    choose(3, p);
    EXPECT_EQ(std::string(file->string()), length > 80 ? std::string(100, '*') : p) << length;
    EXPECT_EQ(d.ds->testFileName(3), p) << length;
  }
  const std::string far = deep + "/far.dat";
  choose(3, far);
  EXPECT_EQ(std::string(file->string()), std::string(100, '*'));
  EXPECT_EQ(d.ds->testFileName(3), far);
  EXPECT_EQ(d.ds->isTestWinDataFnValid(3), 0) << "longer than a name may be";
  // Loaded, the run records the whole path.
  d.app->dfattrPtr()->lateral_res = 2.5e-6f;
  d.app->dfattrPtr()->phase_res = 1;
  const std::string near = cwd.dir.path() + "/" + std::string(200, 'n') + "/t.dat";
  ASSERT_EQ(mkdir((cwd.dir.path() + "/" + std::string(200, 'n')).c_str(), 0700), 0);
  ASSERT_EQ(write_test_file(near, 2.5e-6f, 1, 40, 30), 0);
  choose(3, near);
  ASSERT_EQ(d.ds->isTestWinDataFnValid(3), 1);
  Map flat(W(0, 0, 20, 16));
  flat.fill(7);
  d.run(&flat.r);
  ASSERT_TRUE(d.ds->dataValid()) << d.app->errorMessageSTR();
  EXPECT_EQ(d.flag("T3_dataValid"), 1);
  EXPECT_EQ(std::string(d.at<StrPC>("A_SEGMENTATION/A_TEST3/A_TEST3_DATAFILE")->string()), near);
  // The loaded test keeps the file's frame while a name is given; cleared, it takes the camera's
  // (test 4's, which has no file).
  auto extent = [&](int n) { return d.flag(("T" + std::to_string(n) + "_worldCoordExtent").c_str()); };
  const int64_t camera = extent(4);
  ASSERT_NE(extent(3), camera);
  file->string("other.dat");
  EXPECT_NE(extent(3), camera);
  file->string("");
  EXPECT_EQ(extent(3), camera);
}

// The cut-offs the filter step records, by the worked examples: "FFT Auto" on a map whose smaller
// side is 100 pixels uses 10 and 30 cycles a side, 0.1 and 0.3 cycles a pixel; a median high pass
// of 7 at 2 um a pixel cuts at a wavelength of 7 pixels, 14 um (71428.6 1/m).
TEST(RefTstDataSet, TheFilterRecordsItsCutoffs) {
  Map wide(W(0, 0, 120, 100));
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 120; ++x) wide.at(x, y) = 1000 + ((x * 37 + y * 11) % 23);
  const struct {
    const char* kind;
    const char* type;
    double res;
    const char* attr;
    double want;
  } rows[] = {
      {"Band Pass", "FFT Auto", 1e-6, "A_FILTER/A_CUTOFF_FREQ", 0.1 / 1e-6},
      {"Band Pass", "FFT Auto", 1e-6, "A_FILTER/A_HI_CUTOFF_FREQ", 0.3 / 1e-6},
      {"Band Pass", "FFT Auto", 1e-6, "A_FILTER/A_HI_CUTOFF_WAVE", 1e-6 / 0.3},
      {"Hi-Pass", "Median", 2e-6, "A_FILTER/A_CUTOFF_WAVE", 1.4e-5},
      {"Hi-Pass", "Median", 2e-6, "A_FILTER/A_CUTOFF_FREQ", 1 / 1.4e-5},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.type) + " " + r.attr);
    DataSetOn d;
    d.app->lateralRes(r.res);
    d.at<SelPC>("P_FILTER/P_FILTER")->selectionSTR(r.kind);
    d.at<SelPC>("P_FILTER/P_FILTER_TYPE")->selectionSTR(r.type);
    d.at<SelPC>("P_FILTER/P_FILTER_SIZE")->selectionKey(7);
    d.run(&wide.r);
    ASSERT_TRUE(d.ds->dataValid()) << d.app->errorMessageSTR();
    EXPECT_NEAR(d.at<NumPC>(r.attr)->number(), r.want, 1e-9 * r.want);
  }
}

// The count settings that have no maximum where they are entered are held to the map in the
// processing: a billion histogram bins over a range of a billion levels and the largest hole of a
// billion points run like their bounds.
TEST(RefTstDataSet, CountsWithoutAMaximumAreHeldToTheMap) {
  DataSetOn d;
  Map levels(W(0, 0, 40, 30));
  three_levels(levels);
  levels.at(39, 29) = 1000000000;
  const std::string seg = kSeg;
  d.at<SelPC>(seg + "P_SEGMENTATION_MODE")->selectionSTR("Peaks Midpoint");
  d.at<SelPC>(seg + "P_HISTOGRAM/P_HISTOGRAM_REMOVE")->selectionSTR("None");
  d.at<SelPC>(seg + "P_HISTOGRAM/P_HISTOGRAM_FILTER_SIZE")->selectionKey(3);
  d.at<NumPC>(seg + "P_HISTOGRAM/P_HISTOGRAM_N_BINS")->number(1e9);
  d.at<NumPC>(seg + "P_REFERENCE/P_REF_PEAK_NUM")->number(0);
  d.at<NumPC>(seg + "P_TEST/P_TEST_PEAK_NUM")->number(0);
  d.at<SelPC>("P_DATA_FILL")->selectionSTR("On");
  d.at<NumPC>("P_DATA_FILL_MAX")->number(1e9);
  d.run(&levels.r);
  ASSERT_TRUE(d.ds->dataValid()) << d.app->errorMessageSTR();
  EXPECT_LE(d.at<NumPC>("A_SEGMENTATION/A_HISTOGRAM/A_HISTOGRAM_N_BINS")->number(), 40 * 30);
}

// With "Auto Aperture:" on, the reference area keeps only the points inside the aperture placed
// on its own data window: the points equal the aperture's pixel rule (a circle between its two
// radii about the window's centre, or a rectangle of whole pixels), the test area keeps its
// points, and the aperture used is recorded; impossible sizes fail the run with their message.
TEST(RefTstDataSet, ReferenceIsCutToItsAperture) {
  Map src(W(0, 0, 40, 30)), labels(W(0, 0, 40, 30));
  tilted_steps(src, labels);
  // The middle band is the reference: columns 13 to 26 of every row, its window's centre
  // (19.5, 14.5) and its smaller side 14.
  const double cx = 19.5, cy = 14.5, side = 14;
  struct Row {
    const char* name;
    int32_t shape;  // 0 circle, 1 rectangle
    double outer, inner;  // diameters, or widths with heights outerH and innerH
    double outerH, innerH;
    int32_t message;
    std::function<bool(int x, int y)> inside;
  } const rows[] = {
      {"disc", 0, 80, 0, 0, 0, 0,
       [&](int x, int y) {
         const double R = side * 80 / 100 / 2, d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
         return d2 < R * R;
       }},
      {"ring", 0, 100, 50, 0, 0, 0,
       [&](int x, int y) {
         const double R = side / 2, r = side * 50 / 100 / 2, d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
         return r * r < d2 && d2 < R * R;
       }},
      // 7 by 15 pixels from (int)(19.5 - 3.5 + 0.5) = 16 and (int)(14.5 - 7.5 + 0.5) = 7.
      {"rectangle", 1, 50, 0, 50, 0, 0, [](int x, int y) { return x >= 16 && x < 23 && y >= 7 && y < 22; }},
      {"no size", 0, 0, 0, 0, 0, auto_ap::kMsgPercentDiameters, nullptr},
  };
  const std::string seg = kSeg, ap = "P_AUTO_APERTURE_MENU/";
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    DataSetOn d;
    d.at<SelPC>(seg + "P_SEGMENTATION_MODE")->selectionSTR("Peaks Midpoint");
    d.at<SelPC>(seg + "P_HISTOGRAM/P_HISTOGRAM_REMOVE")->selectionSTR("None");
    d.at<SelPC>(seg + "P_HISTOGRAM/P_HISTOGRAM_FILTER_SIZE")->selectionKey(3);
    d.at<NumPC>(seg + "P_HISTOGRAM/P_HISTOGRAM_N_BINS")->number(72);
    d.at<BoolPC>(ap + "P_AUTO_APERTURE")->state(1);
    d.at<SelPC>(ap + "P_APERTURE_SHAPE")->selectionKey(r.shape);
    if (r.shape == 0) {
      d.at<NumPC>(ap + "P_APERTURE_CIRCLE/P_APERTURE_OD_SIZE")->number(r.outer);
      d.at<NumPC>(ap + "P_APERTURE_CIRCLE/P_APERTURE_ID_SIZE")->number(r.inner);
    } else {
      d.at<NumPC>(ap + "P_APERTURE_RECT/P_APERTURE_OWIDTH_SIZE")->number(r.outer);
      d.at<NumPC>(ap + "P_APERTURE_RECT/P_APERTURE_OHEIGHT_SIZE")->number(r.outerH);
      d.at<NumPC>(ap + "P_APERTURE_RECT/P_APERTURE_IWIDTH_SIZE")->number(r.inner);
      d.at<NumPC>(ap + "P_APERTURE_RECT/P_APERTURE_IHEIGHT_SIZE")->number(r.innerH);
    }
    d.run(&src.r);
    if (r.message) {
      EXPECT_FALSE(d.ds->dataValid());
      EXPECT_EQ(d.app->errorNum(), r.message);
      EXPECT_STREQ(messageText(d.app->errorNum()),
                   " Improper combination of Aperture OD (%) and Aperture ID (%) control values. ");
      EXPECT_EQ(d.flag("R_dataValid"), 0);
      continue;
    }
    ASSERT_TRUE(d.ds->dataValid()) << d.app->errorNum();
    const datamat& ref = *d.ds->refMap();
    int kept = 0, wanted = 0, wrong = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool want = labels.at(x, y) == 1 && src.at(x, y) != kNoData && r.inside(x, y);
        const bool in = x >= ref.window.x && x < ref.window.x + ref.window.width && y >= ref.window.y &&
                        y < ref.window.y + ref.window.height;
        const bool got = in && ref.matrix[(y - ref.window.y) * ref.window.width + (x - ref.window.x)] != kNoData;
        wanted += want;
        kept += got;
        wrong += want != got;
      }
    EXPECT_EQ(wrong, 0) << kept << " kept, " << wanted << " wanted";
    EXPECT_GT(wanted, 20);
    // The test area is not cut.
    int test = 0, top = 0;
    const datamat& t1 = d.test(1);
    for (int i = 0; i < t1.window.width * t1.window.height; ++i) test += t1.matrix[i] != kNoData;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) top += labels.at(x, y) == 2 && src.at(x, y) != kNoData;
    EXPECT_EQ(test, top);
    EXPECT_EQ(d.at<BoolPC>("A_AUTO_APERTURE_MENU/A_AUTO_APERTURE")->state(), 1);
    EXPECT_EQ(d.at<SelPC>("A_AUTO_APERTURE_MENU/A_APERTURE_SHAPE")->selectionKey(), r.shape);
    EXPECT_DOUBLE_EQ(d.at<NumPC>("A_AUTO_APERTURE_MENU/A_APERTURE_CTR_X")->number(), cx);
  }
}

// In "Editor" mode the mask adjustment moves the editor's figures onto the raised square it finds
// before the masks are read: a square test figure of the square's size drawn elsewhere then cuts
// out exactly the square, judged by its known edges; without a method the figure stays where it
// was drawn, and an adjustment without figures fails the run with its words.
TEST(RefTstDataSet, EditorMasksFollowTheAdjustedFigures) {
  // The application's camera: 320 x 240 pixels of 22 micrometres. The square rises 500 counts
  // over columns 200 to 239 and map rows 60 to 99 of a tilted plane.
  constexpr int kW = 320, kH = 240, kX0 = 200, kY0 = 60, kSide = 40;
  constexpr double kMm = 0.022;
  auto mesa = [](int x, int y) { return x >= kX0 && x < kX0 + kSide && y >= kY0 && y < kY0 + kSide; };
  struct Row {
    const char* name;
    int32_t method;  // 0 none, 3 peak region
    bool figure;
    const char* text;  // the failure shown, or null
    bool onMesa;
  } const rows[] = {
      {"peak region", 3, true, nullptr, true},
      {"no method", 0, true, nullptr, false},
      {"peak region without figures", 3, false, " Error adjusting mask. \n There are no mask figures to adjust. ", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    DataSetOn d;
    datamat* map = static_cast<datamat*>(d.app->datamatPtr());
    map->window = W(0, 0, kW, kH);
    ASSERT_EQ(dm_alloc_data(map), 0);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) map->matrix[y * kW + x] = 5000 + 2 * x - y + (mesa(x, y) ? 500 : 0);
    d.app->createMaskEditor();
    auto* editor = static_cast<MaskEditor*>(d.app->windows().maskEditor);
    ASSERT_NE(editor, nullptr);
    // Drawn centred on camera pixel (80, 69) counted from the bottom row, map row 170.
    if (r.figure) {
      editor->dfltCursorExclude();
      Figure* f = editor->makeSquareFigureOf(float(kSide * kMm), {float((80 - 159.5) * kMm), float((69 - 119.5) * kMm)});
      f->isFilled(1);
      editor->addFigure(f);
      editor->defineTstMask();
    }
    d.at<SelPC>("P_MASK_ADJUST/P_ADJUST_METHOD")->selectionKey(r.method);
    d.at<NumPC>("P_MASK_ADJUST/P_PEAK_REGION/P_PEAK_REGION_LO_CLIP")->numberInUnits(250, 102);
    d.app->errorMessageSTR("");
    d.run(map);
    if (r.text) {
      EXPECT_FALSE(d.ds->dataValid());
      EXPECT_EQ(d.app->errorNum(), -1);
      EXPECT_STREQ(d.app->errorMessageSTR(), r.text);
      continue;
    }
    ASSERT_TRUE(d.ds->dataValid()) << d.app->errorNum() << d.app->errorMessageSTR();
    const datamat& t1 = d.test(1);
    int points = 0, onMesa = 0;
    for (int y = t1.window.y; y < t1.window.y + t1.window.height; ++y)
      for (int x = t1.window.x; x < t1.window.x + t1.window.width; ++x)
        if (t1.matrix[(y - t1.window.y) * t1.window.width + (x - t1.window.x)] != kNoData) ++points, onMesa += mesa(x, y);
    EXPECT_GT(points, kSide * kSide * 9 / 10);
    if (r.onMesa) {
      // The figure's edges lie on the square's, to the pixel its outline is drawn with.
      EXPECT_NEAR(t1.window.x, kX0, 1);
      EXPECT_NEAR(t1.window.y, kY0, 1);
      EXPECT_NEAR(t1.window.x + t1.window.width, kX0 + kSide, 1);
      EXPECT_NEAR(t1.window.y + t1.window.height, kY0 + kSide, 1);
      EXPECT_GE(onMesa, points - 2 * 2 * kSide);
      EXPECT_EQ(d.at<SelPC>("A_MASK_ADJUST/A_ADJUSTMENT_METHOD")->selectionKey(), 3);
    } else {
      EXPECT_EQ(onMesa, 0);
      EXPECT_NEAR(t1.window.x + t1.window.width / 2.0, 80, 1);
      EXPECT_NEAR(t1.window.y + t1.window.height / 2.0, 170, 1);
    }
  }
}

}  // namespace segmentation_test
