// Data centres, hole centroids, hole filling and automatic aperture masks.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/texture/regions/aperture_mask.h"
#include "analysis/texture/regions/data_centre.h"
#include "analysis/texture/regions/enclosed_fill.h"
#include "core/errors.h"
#include "core/map/matrix_rotate.h"
#include "core/matrix_test_maps.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"
#include "core/row_access.h"

namespace data_centre_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

template <typename F>
void paint(Map& m, F inside) {
  const windowInfo& w = m.r.window;
  for (int y = w.y; y < w.y + w.height; ++y)
    for (int x = w.x; x < w.x + w.width; ++x) m.at(x, y) = inside(x, y) ? 7 : kNoData;
}

// A ring about (32, 31) with radii 8 and 20 in a 64 x 64 map whose window starts at (0, 0).
bool ring(int x, int y) {
  const double d = std::hypot(x - 32.0, y - 31.0);
  return d >= 8 && d <= 20;
}

TEST(FindCenter, MethodsOnARing) {
  Map m(W(0, 0, 64, 64));
  paint(m, ring);
  struct Case {
    int method;
    double r_low, r_high;
    double tolerance;
  };
  const Case cases[] = {
      {CENTER_DATA_WINDOW, 0, 0, 0},          {CENTER_ENCLOSING_CIRCLE, 19.99, 20.01, 1e-3},
      {CENTER_CENTROID, 0, 0, 1e-9},          {CENTER_FILLED_CENTROID, 0, 0, 1e-9},
      {CENTER_INNER_RIM, 8.0, 9.0, 0.2},      {CENTER_OUTER_EDGE, 20.0, 21.5, 0.2},
  };
  for (const Case& c : cases) {
    double x = -5, y = -5, r = -5;
    ASSERT_EQ(mt_find_center(&m, &x, &y, &r, c.method, 1), 0) << "method " << c.method;
    EXPECT_NEAR(x, 32, c.tolerance) << "method " << c.method;
    EXPECT_NEAR(y, 31, c.tolerance) << "method " << c.method;
    EXPECT_GE(r, c.r_low) << "method " << c.method;
    EXPECT_LE(r, c.r_high) << "method " << c.method;
  }
  double x = -5, y = -5, r = -5;
  EXPECT_EQ(mt_find_center(&m, &x, &y, &r, CENTER_INNER_RIM, 0), ERR_INVALID_PARAM);
  EXPECT_EQ(mt_find_center(&m, &x, &y, &r, CENTER_OUTER_EDGE, 0), ERR_INVALID_PARAM);
  EXPECT_EQ(mt_find_center(&m, &x, &y, &r, 9, 1), 0);
  EXPECT_EQ(x, -5) << "an unknown method sets nothing";
  EXPECT_EQ(r, 0);
  // A disc with a hole right of its centre: the centroid is the mean of the points left, the
  // filled centroid the disc's own centre.
  Map holed(W(0, 0, 41, 41));
  double sum = 0;
  int n = 0;
  for (int py = 0; py < 41; ++py)
    for (int px = 0; px < 41; ++px) {
      const bool disc = (px - 20) * (px - 20) + (py - 20) * (py - 20) <= 100;
      const bool hole = (px - 24) * (px - 24) + (py - 20) * (py - 20) <= 9;
      holed.at(px, py) = disc && !hole ? 5 : kNoData;
      if (disc && !hole) sum += px, ++n;
    }
  ASSERT_EQ(mt_find_center(&holed, &x, &y, &r, CENTER_CENTROID, 0), 0);
  EXPECT_NEAR(x, sum / n, 1e-6);
  ASSERT_EQ(mt_find_center(&holed, &x, &y, &r, CENTER_FILLED_CENTROID, 0), 0);
  EXPECT_NEAR(x, 20, 1e-6);
}

TEST(FindCenter, LargestRegionDecidesAndEmptyMaps) {
  Map m(W(100, 50, 40, 30));
  // A 10 x 10 block and, apart from it, a 3 x 3 one.
  paint(m, [](int x, int y) {
    return (x >= 110 && x < 120 && y >= 60 && y < 70) || (x >= 130 && x < 133 && y >= 52 && y < 55);
  });
  double x, y, r;
  ASSERT_EQ(mt_find_center(&m, &x, &y, &r, CENTER_DATA_WINDOW, 1), 0);
  EXPECT_DOUBLE_EQ(x, 114.5);
  EXPECT_DOUBLE_EQ(y, 64.5);
  ASSERT_EQ(mt_find_center(&m, &x, &y, &r, CENTER_DATA_WINDOW, 0), 0);
  EXPECT_DOUBLE_EQ(x, 121) << "both areas count without the flag";
  EXPECT_DOUBLE_EQ(y, 60.5);
  m.fill(kNoData);
  EXPECT_EQ(mt_find_center(&m, &x, &y, &r, CENTER_CENTROID, 1), ERR_NOT_ENOUGH_DATA);
  EXPECT_EQ(mt_find_center(&m, &x, &y, &r, CENTER_DATA_WINDOW, 0), ERR_ALL_BAD_DATA);
}

TEST(FindCenter, SmallestRims) {
  // A block with a single missing point: the trace round it meets its four side neighbours.
  Map m(W(0, 0, 9, 9));
  paint(m, [](int x, int y) { return !(x == 4 && y == 4); });
  double x, y, r;
  ASSERT_EQ(mt_find_center(&m, &x, &y, &r, CENTER_INNER_RIM, 1), 0);
  EXPECT_NEAR(x, 4, 1e-9);
  EXPECT_NEAR(y, 4, 1e-9);
  EXPECT_NEAR(r, 1, 1e-9);
  // Three points in an L trace a circle of radius 0.71.
  Map ell(W(0, 0, 5, 5));
  paint(ell, [](int x, int y) { return (x == 0 && y <= 1) || (x == 1 && y == 0); });
  EXPECT_EQ(mt_find_center(&ell, &x, &y, &r, CENTER_INNER_RIM, 1), ERR_CANT_CALC_INNER_RADIUS);
  EXPECT_EQ(r, 0);
  Map dot(W(0, 0, 5, 5));
  paint(dot, [](int x, int y) { return x == 2 && y == 2; });
  EXPECT_EQ(mt_find_center(&dot, &x, &y, &r, CENTER_INNER_RIM, 1), ERR_CANT_CALCULATE)
      << "one traced point: no circle";
}

TEST(HoleCentroid, OfTheHoleAtAPointAndItsErrors) {
  Map m(W(10, 10, 20, 12));
  // A block with a 4 x 2 hole at columns 15..18, rows 13..14, and an open area around it.
  paint(m, [](int x, int y) {
    const bool block = x >= 12 && x < 26 && y >= 11 && y < 20;
    const bool hole = x >= 15 && x <= 18 && y >= 13 && y <= 14;
    return block && !hole;
  });
  sizeInfo s{};
  ASSERT_EQ(mt_hole_centroid_at(&m, nullptr, 16, 14, &s), 0);
  EXPECT_DOUBLE_EQ(s.centroid_x, 16.5);
  EXPECT_DOUBLE_EQ(s.centroid_y, 13.5);
  EXPECT_EQ(s.max_width, 4);
  EXPECT_EQ(s.max_height, 2);
  EXPECT_EQ(mt_hole_centroid_at(&m, nullptr, 20, 15, &s), ERR_CENTRIOD_ON_DATA);
  EXPECT_EQ(mt_hole_centroid_at(&m, nullptr, 28, 15, &s), ERR_POINT_OFF_OF_PART);
  EXPECT_EQ(mt_hole_centroid_at(&m, nullptr, 5, 15, &s), ERR_POINT_OUT_OF_WINDOW);
  windowInfo part = W(10, 10, 8, 8), wide = W(0, 0, 50, 50);
  EXPECT_EQ(mt_hole_centroid_at(&m, &part, 20, 15, &s), ERR_POINT_OUT_OF_WINDOW) << "outside the given window";
  EXPECT_EQ(mt_hole_centroid_at(&m, &wide, 16, 14, &s), ERR_IMPROPER_WINDOW);
  datamat none;
  dm_init_data(&none);
  EXPECT_EQ(mt_hole_centroid_at(&none, nullptr, 0, 0, &s), ERR_INVALID_PARAM);
}

TEST(FillHoles, RingFillsButAnOpenSlotDoesNot) {
  Map m(W(0, 0, 64, 64));
  paint(m, ring);
  ASSERT_EQ(mt_mask_fill_holes(&m), 0);
  EXPECT_EQ(m.at(32, 31), 1) << "the hole";
  EXPECT_EQ(m.at(50, 31), 1) << "the ring";
  EXPECT_EQ(m.at(1, 1), kNoData);
  // A slot from the hole out to the open area keeps the hole open.
  Map slotted(W(0, 0, 64, 64));
  paint(slotted, [](int x, int y) { return ring(x, y) && !(y == 31 && x > 32); });
  ASSERT_EQ(mt_mask_fill_holes(&slotted), 0);
  EXPECT_EQ(slotted.at(32, 31), kNoData);
  EXPECT_EQ(slotted.at(32, 20), 1);
}

TEST(FillHoles, EnclosedWithinAWindowOnly) {
  Shorts s(W(0, 0, 7, 5));
  s.fill(kNoRegion);
  // A frame of 3 around columns 1..5, rows 0..4 enclosing columns 2..4, rows 1..3.
  for (int y = 0; y < 5; ++y)
    for (int x = 1; x <= 5; ++x)
      if (y == 0 || y == 4 || x == 1 || x == 5) s.at(x, y) = 3;
  windowInfo cut = W(0, 2, 7, 3);
  ASSERT_EQ(mt_fill_enclosed(&s, &cut, 3), 0);
  EXPECT_EQ(s.at(3, 3), kNoRegion) << "the window's edge row opens the hole";
  ASSERT_EQ(mt_fill_enclosed(&s, nullptr, 3), 0);
  EXPECT_EQ(s.at(3, 2), 3);
  EXPECT_EQ(s.at(0, 2), kNoRegion);
  windowInfo outside = W(5, 0, 7, 5);
  EXPECT_EQ(mt_fill_enclosed(&s, &outside, 3), ERR_IMPROPER_WINDOW);
}

TEST(MaskHoleInfo, MissingPointsUnderTheMask) {
  Map m(W(0, 0, 10, 10));
  m.fill(5);
  m.at(3, 3) = kNoData;
  m.at(5, 3) = kNoData;
  m.at(9, 9) = kNoData;  // not under the mask
  Mask k(W(0, 0, 10, 10));
  for (int y = 2; y <= 6; ++y)
    for (int x = 2; x <= 6; ++x) k.at(x, y) = 1;
  sizeInfo s{};
  ASSERT_EQ(mt_mask_hole_info(&m, &k, &s), 0);
  EXPECT_DOUBLE_EQ(s.centroid_x, 4);
  EXPECT_DOUBLE_EQ(s.centroid_y, 3);
  Mask far(W(40, 40, 4, 4));
  EXPECT_EQ(mt_mask_hole_info(&m, &far, &s), ERR_IMPROPER_WINDOW);
}

struct ApertureMask {
  mask m;
  ApertureMask() { dm_init_mask(&m); }
  ~ApertureMask() { dm_free_mask(&m); }
  uint8_t at(int x, int y) { return *mt_mask_elem(&m, int16_t(x), int16_t(y)); }
  int count() {
    int n = 0;
    for (int y = m.window.y; y < m.window.y + m.window.height; ++y)
      for (int x = m.window.x; x < m.window.x + m.window.width; ++x) n += at(x, y) == 2;
    return n;
  }
  windowInfo bounds() {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    for (int y = m.window.y; y < m.window.y + m.window.height; ++y)
      for (int x = m.window.x; x < m.window.x + m.window.width; ++x)
        if (at(x, y)) {
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    return W(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
  }
};

TEST(Apertures, CircleAndRingInPixelsAndPercent) {
  ApertureMask a;
  windowInfo w = W(0, 0, 200, 100);
  ASSERT_EQ(mask_make_circle_aperture(&a.m, &w, 100, 50, 0, 50, 0), 0);
  EXPECT_EQ(a.m.bits, 2);
  EXPECT_EQ(a.at(100, 50), 2);
  EXPECT_EQ(a.at(124, 50), 2);
  EXPECT_EQ(a.at(125, 50), 0) << "radius 25: 50 % of the smaller side, halved";
  EXPECT_TRUE(same(a.bounds(), W(76, 26, 49, 49)));
  ASSERT_EQ(mask_make_circle_aperture(&a.m, &w, 100, 50, 10, 20, 1), 0);
  EXPECT_EQ(a.at(100, 50), 0);
  EXPECT_EQ(a.at(105, 50), 0) << "on the inner circle";
  EXPECT_EQ(a.at(106, 50), 2);
  EXPECT_EQ(a.at(110, 50), 0) << "on the outer circle";
  ASSERT_EQ(mask_make_circle_aperture(&a.m, &w, 100, 50, 0.5, 0.5, 1), 0);
  EXPECT_EQ(a.count(), 0);
}

// A size counts from 1 up: a diameter or side of exactly 1 draws, 0.99 draws nothing.
TEST(Apertures, SizesFromOneAndTheRoundingOfEachRectangle) {
  ApertureMask a;
  windowInfo w = W(0, 0, 40, 40);
  struct Circle {
    double inner, outer;
    uint8_t centre;
    int count;
  };
  const Circle circles[] = {
      {0, 1, 2, 1},      // radius 0.5: only the centre pixel lies within
      {0, 0.99, 0, 0},   // below 1: no outer circle, and no inner one either
      {1, 10, 0, 68},    // inner radius 0.5 takes the centre out (69 points within 5, less one)
      {0.99, 10, 2, 69}, // below 1 the inner circle is none and the centre stays in
  };
  for (const Circle& c : circles) {
    ASSERT_EQ(mask_make_circle_aperture(&a.m, &w, 20, 20, c.inner, c.outer, 1), 0);
    EXPECT_EQ(a.at(20, 20), c.centre) << c.inner << " / " << c.outer;
    EXPECT_EQ(a.count(), c.count) << c.inner << " / " << c.outer;
  }
  struct Rect {
    double cx, wi, hi, wo, ho;
    windowInfo drawn;
    int count;
  };
  const Rect rects[] = {
      {20, 0, 0, 1, 1, W(20, 20, 1, 1), 1},
      {20, 0, 0, 0.99, 5, W(0, 0, 0, 0), 0},
      {20, 0, 0, 5, 0.99, W(0, 0, 0, 0), 0},
      // The outer corner rounds to the nearest pixel: floor(20.6 - 5 + 0.5) = 16.
      {20.6, 0, 0, 10, 6, W(16, 17, 10, 6), 60},
      {20.4, 0, 0, 10, 6, W(15, 17, 10, 6), 60},
  };
  for (const Rect& r : rects) {
    ASSERT_EQ(mask_make_rect_aperture(&a.m, &w, r.cx, 20, r.wi, r.hi, r.wo, r.ho, 0, 1), 0);
    EXPECT_EQ(a.count(), r.count) << r.cx << " " << r.wo << " x " << r.ho;
    if (r.count) {
      EXPECT_TRUE(same(a.bounds(), r.drawn)) << r.cx << " " << r.wo << " x " << r.ho;
    }
  }
  // The inner corner is cut down, not rounded: floor(20.6 - 2) = 18, so column 18 is cleared.
  ASSERT_EQ(mask_make_rect_aperture(&a.m, &w, 20.6, 20, 4, 2, 10, 6, 0, 1), 0);
  EXPECT_EQ(a.at(18, 19), 0);
  EXPECT_EQ(a.at(21, 19), 0);
  EXPECT_EQ(a.at(22, 19), 2);
  EXPECT_EQ(a.count(), 52);
  // An inner side of 1 still cuts; 0.99 cuts nothing.
  ASSERT_EQ(mask_make_rect_aperture(&a.m, &w, 20, 20, 1, 1, 10, 6, 0, 1), 0);
  EXPECT_EQ(a.count(), 59);
  ASSERT_EQ(mask_make_rect_aperture(&a.m, &w, 20, 20, 1, 0.99, 10, 6, 0, 1), 0);
  EXPECT_EQ(a.count(), 60);
}

TEST(Apertures, RectangleFrameAndTurnedRectangle) {
  ApertureMask a;
  windowInfo w = W(0, 0, 40, 40);
  ASSERT_EQ(mask_make_rect_aperture(&a.m, &w, 20.0, 20.0, 0, 0, 10, 6, 0, 1), 0);
  EXPECT_TRUE(same(a.bounds(), W(15, 17, 10, 6)));
  EXPECT_EQ(a.count(), 60);
  ASSERT_EQ(mask_make_rect_aperture(&a.m, &w, 20.0, 20.0, 4, 2, 10, 6, 0, 1), 0);
  EXPECT_EQ(a.count(), 52);
  EXPECT_EQ(a.at(18, 19), 0) << "the inner rectangle starts at floor(20 - 2), floor(20 - 1)";
  EXPECT_EQ(a.at(17, 19), 2);
  // Per cent of the window's width and height; a window of another size resizes the mask.
  windowInfo w2 = W(10, 0, 40, 20);
  ASSERT_EQ(mask_make_rect_aperture(&a.m, &w2, 30.0, 10.0, 0, 0, 50, 50, 0, 2), 0);
  EXPECT_TRUE(same(a.m.window, w2));
  EXPECT_TRUE(same(a.bounds(), W(20, 5, 20, 10)));
  // A quarter turn stands the rectangle on end.
  ASSERT_EQ(mask_make_rect_aperture(&a.m, &w, 20.0, 20.0, 0, 0, 10, 6, 90, 1), 0);
  EXPECT_EQ(a.count(), 60);
  windowInfo b = a.bounds();
  EXPECT_EQ(b.width, 6);
  EXPECT_EQ(b.height, 10);
  ASSERT_EQ(mask_make_rect_aperture(&a.m, &w, 20.0, 20.0, 0, 0, 20, 2, 45, 1), 0);
  b = a.bounds();
  EXPECT_NEAR(b.width, 15, 2) << "a thin bar turned by 45 degrees";
  EXPECT_NEAR(b.height, 15, 2);
  // The bar turns the way the library's rotation turns a map by the same angle: the points of
  // the upright bar as a map, rotated by 30 degrees about the centre, lie in the same diagonal
  // quadrants as the turned aperture's.
  auto diagonal = [](auto inside) {
    int same = 0, other = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (inside(x, y)) ((x - 20) * (y - 20) > 0 ? same : other) += (x - 20) * (y - 20) != 0;
    return same - other;
  };
  ASSERT_EQ(mask_make_rect_aperture(&a.m, &w, 20.0, 20.0, 0, 0, 20, 2, 0, 1), 0);
  datamat bar;
  dm_init_data(&bar);
  bar.window = w;
  ASSERT_EQ(dm_alloc_data(&bar), 0);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) bar.matrix[y * 40 + x] = a.at(x, y) ? 1 : kNoData;
  double rx = 20, ry = 20;
  ASSERT_EQ(mt_rotate_by_angle(&bar, nullptr, &rx, &ry, 30, 0), 0);
  const int library = diagonal([&](int x, int y) { return bar.matrix[y * 40 + x] < kNoDataMin; });
  dm_free_data(&bar);
  ASSERT_EQ(mask_make_rect_aperture(&a.m, &w, 20.0, 20.0, 0, 0, 20, 2, 30, 1), 0);
  const int turned = diagonal([&](int x, int y) { return a.at(x, y) != 0; });
  ASSERT_NE(library, 0);
  EXPECT_EQ(turned > 0, library > 0) << turned << " " << library;
  // An inner rectangle in per cent takes the window's height for its height: a 50 % by 50 %
  // frame in a 40 x 20 window clears 20 x 10 of the 800 points.
  ASSERT_EQ(mask_make_rect_aperture(&a.m, &w2, 30.0, 10.0, 50, 50, 100, 100, 0, 2), 0);
  EXPECT_EQ(a.count(), 800 - 200);
}

}  // namespace

}  // namespace data_centre_test
