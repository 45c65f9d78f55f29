// The segmentation helpers against scipy and numpy: level clips and filled areas, the surfaces to
// remove, the mask windows and the merged areas.
#include "cells/testref/segmentation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/testref_reference.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/matrix_test_maps.h"
#include "core/record_alloc.h"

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
  ASSERT_EQ(seg_removal_fit(&m, nullptr, &s, 0, 0, 1), 0);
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
        mk.at(x, y) = in ? 2 : 0;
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

TEST(SegSurfaceKeys, BothWays) {
  const int32_t to_fit[][2] = {{0, FIT_PLANE}, {1, FIT_SPHERE}, {2, FIT_CYLINDER}, {3, FIT_PISTON}, {-1, FIT_PISTON}};
  for (const auto& r : to_fit) EXPECT_EQ(seg_surface_to_fit_type(r[0]), r[1]) << r[0];
  const int32_t to_key[][2] = {{FIT_SPHERE, 1}, {FIT_CYLINDER, 2}, {FIT_PLANE, 0}, {FIT_PISTON, 0}, {9, 0}};
  for (const auto& r : to_key) EXPECT_EQ(seg_fit_type_to_surface(r[0]), r[1]) << r[0];
}

}  // namespace
