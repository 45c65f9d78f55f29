// Interpolated, wide and circular profiles, the circle-centre search and plot conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "analysis/texture/profiles/profile_extraction.h"
#include "core/errors.h"
#include "core/matrix_test_maps.h"
#include "core/record_alloc.h"

namespace profile_extraction_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

struct Profile {
  slice s;
  explicit Profile(int32_t n) {
    dm_init_slice(&s);
    s.count = n;
    if (n) {
      EXPECT_EQ(dm_alloc_slice(&s), 0);
    }
  }
  ~Profile() { dm_free_slice(&s); }
  std::vector<int32_t> values() const {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < s.count; ++i) v.push_back(s.items[i].z);
    return v;
  }
};

TEST(ProfileExtraction, PlaneInterpolationAndInterpolatedLines) {
  Map m(W(10, 20, 4, 3));
  for (int y = 20; y < 23; ++y)
    for (int x = 10; x < 14; ++x) m.at(x, y) = 10 * (x - 10) + 100 * (y - 20);
  int32_t* rows[3];
  for (int r = 0; r < 3; ++r) rows[r] = m.r.matrix + 4 * r;
  EXPECT_EQ(mt_interp_at(2, 1, rows), 120);
  EXPECT_EQ(mt_interp_at(1.5, 0.25, rows), 40) << "a plane is reproduced: 15 + 25";
  m.at(12, 20) = kNoData;
  EXPECT_EQ(mt_interp_at(2, 0.5, rows), kNoData) << "one missing neighbour on an integral column";
  EXPECT_EQ(mt_interp_at(1, 0.5, rows), 60);
  Profile p(5);
  int first, last;
  mt_interp_line_slice(&m, 9, 21, 13, 21, &p.s, &first, &last);
  EXPECT_EQ(p.values(), (std::vector<int32_t>{kNoData, 100, 110, 120, 130}));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 4);
  EXPECT_EQ(p.s.items[4].x, 13);
}

// Point i of an interpolated line lies at p1 + i * (p2 - p1) / (n - 1): a line of n pixels between
// whole pixels lands on every pixel, the position and the value being that pixel's, also where a
// fraction i / (n - 1) taken first would fall short of it (15 / 22 * 22 is 14.999...).
TEST(ProfileExtraction, InterpolatedLinesLandOnTheirPixels) {
  Map m(W(0, 0, 30, 30));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) m.at(x, y) = 10 * x + 1000 * y;
  struct Case {
    int x1, y1, x2, y2;
  };
  for (const Case c : {Case{0, 1, 22, 1}, Case{0, 0, 23, 23}, Case{2, 26, 2, 0}, Case{26, 3, 0, 3}}) {
    const int n = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)) + 1;
    Profile p(n);
    int first, last;
    mt_interp_line_slice(&m, c.x1, c.y1, c.x2, c.y2, &p.s, &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, n - 1);
    for (int i = 0; i < n; ++i) {
      const int x = c.x1 + i * (c.x2 - c.x1) / (n - 1), y = c.y1 + i * (c.y2 - c.y1) / (n - 1);
      ASSERT_EQ(p.s.items[i].x, x) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2 << " point " << i;
      ASSERT_EQ(p.s.items[i].y, y) << i;
      ASSERT_EQ(p.s.items[i].z, 10 * x + 1000 * y) << i;
    }
  }
}

TEST(ProfileExtraction, WideLinesNeedMoreThanHalfTheirSamples) {
  Map m(W(0, 0, 10, 7));
  m.fill(60);
  // Width 5: five samples across a horizontal line at row 3 (rows 1 .. 5).
  Profile p(3);
  int first, last;
  mt_wide_line_slice(&m, 2, 3, 4, 3, 5, &p.s, &first, &last);
  EXPECT_EQ(p.values(), (std::vector<int32_t>{60, 60, 60}));
  for (int y : {4, 5}) m.at(3, y) = kNoData;
  m.at(4, 5) = kNoData;
  m.at(4, 1) = 63;
  mt_wide_line_slice(&m, 2, 3, 4, 3, 5, &p.s, &first, &last);
  EXPECT_EQ(p.values(), (std::vector<int32_t>{60, 60, 60})) << "three of five; the mean 60.75 truncates";
  m.at(3, 3) = kNoData;
  mt_wide_line_slice(&m, 2, 3, 4, 3, 5, &p.s, &first, &last);
  EXPECT_EQ(p.values()[1], kNoData) << "exactly half of the other samples is not enough";
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 2);
  Profile none(2);
  mt_wide_line_slice(&m, 2, 3, 2, 3, 5, &none.s, &first, &last);
  EXPECT_EQ(none.values(), (std::vector<int32_t>{kNoData, kNoData}));
}

TEST(ProfileExtraction, CirclesAndTheirCentre) {
  Map m(W(10, 0, 5, 5));
  m.fill(7);
  Profile c(4);
  mt_circle_slice(&m, HUGE_VAL, HUGE_VAL, 1, &c.s);
  // Centre (12, 2) absolute, (2, 2) relative; angle 0 first, then towards smaller rows.
  EXPECT_EQ(c.s.items[0].x, 3);
  EXPECT_EQ(c.s.items[0].y, 2);
  EXPECT_EQ(c.s.items[1].x, 2);
  EXPECT_EQ(c.s.items[1].y, 1);
  EXPECT_EQ(c.values(), std::vector<int32_t>(4, 7));
  sm_set_arc_positions(1, &c.s);
  EXPECT_EQ(c.s.items[3].x, 5);  // 3 * 2 pi / 4 + 0.5

  // A cone about (30.25, 20.5): the circle about its apex has the smallest spread.
  Map cone(W(0, 0, 61, 41));
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 61; ++x) cone.at(x, y) = int32_t(std::lround(1000 * std::hypot(x - 30.25, y - 20.5)));
  double cx, cy;
  int pv, valid;
  ASSERT_EQ(mt_find_circle_center(&cone, 90, 12, &cx, &cy, &pv, &valid), 0);
  EXPECT_NEAR(cx, 30.25, 0.07);
  EXPECT_NEAR(cy, 20.5, 0.07);
  EXPECT_EQ(valid, int(2 * M_PI * 12));
  ASSERT_EQ(mt_find_circle_center(&cone, 90, 30, &cx, &cy, &pv, &valid), ERR_NOT_ENOUGH_DATA);
  EXPECT_EQ(cx, HUGE_VAL);
  // A circle is taken when more than the percentage of its points are valid: all of them are
  // never more than 100 percent.
  EXPECT_EQ(mt_find_circle_center(&cone, 99, 12, &cx, &cy, &pv, &valid), 0);
  EXPECT_EQ(mt_find_circle_center(&cone, 100, 12, &cx, &cy, &pv, &valid), ERR_NOT_ENOUGH_DATA);
  // An apex that only the fourth refinement round (steps of 1/16 pixel) reaches.
  Map fine(W(0, 0, 61, 41));
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 61; ++x)
      fine.at(x, y) = int32_t(std::lround(1000 * std::hypot(x - 30.3125, y - 20.4375)));
  ASSERT_EQ(mt_find_circle_center(&fine, 90, 12, &cx, &cy, &pv, &valid), 0);
  EXPECT_NEAR(cx, 30.3125, 0.03);
  EXPECT_NEAR(cy, 20.4375, 0.03);
}

TEST(ProfileExtraction, ConversionsAndJoins) {
  Profile a(3), b(2);
  const slice_pt pa[] = {{0, 0, 5}, {3, 4, kNoData}, {6, 8, 7}};
  const slice_pt pb[] = {{6, 8, 9}, {6, 9, 1}};
  std::copy(pa, pa + 3, a.s.items);
  std::copy(pb, pb + 2, b.s.items);
  flt_pnt2 pts[3];
  flt_pnt2_ary out{3, 3, pts};
  sm_convert_slice(&a.s, &out);
  EXPECT_EQ(pts[1].x, 5.0f);
  EXPECT_EQ(pts[1].y, kNoFloat);
  EXPECT_EQ(pts[2].x, 10.0f);
  sm_convert_linear_y_slice(&a.s, &out, 4);
  EXPECT_EQ(pts[2].x, 4.0f);
  const int_pnt2 verts[] = {{0, 0}, {3, 4}, {6, 0}};
  Profile poly(3);
  const slice_pt pp[] = {{0, 0, 1}, {3, 4, 2}, {6, 0, 3}};
  std::copy(pp, pp + 3, poly.s.items);
  sm_convert_poly_slice(&poly.s, &out, verts, 3);
  EXPECT_EQ(pts[2].x, 10.0f) << "length along the polyline, not the straight distance";
  EXPECT_FALSE(sm_is_horizontal(&a.s));
  EXPECT_TRUE(sm_is_vertical(&b.s));
  ASSERT_EQ(sm_append(&b.s, &a.s), 0);
  EXPECT_EQ(a.s.count, 4) << "the shared joining point appears once";
  EXPECT_EQ(a.s.items[3].z, 1);
  EXPECT_EQ(a.s.items[0].z, 5);
  EXPECT_EQ(sm_append(nullptr, &a.s), ERR_INVALID_PARAM);
}

}  // namespace

}  // namespace profile_extraction_test
