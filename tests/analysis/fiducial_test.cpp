// The fiducial searches on drawn maps: bumps and pits against a level, the strongest by volume, and
// holes enclosed by data, with their bounding windows and centroids in map coordinates.
#include <gtest/gtest.h>

#include "analysis/slider/fiducial.h"
#include "core/errors.h"
#include "test_maps.h"

namespace fiducial_test {

namespace {

windowInfo W(int x, int y, int w, int h) { return windowInfo{int16_t(x), int16_t(y), int16_t(w), int16_t(h)}; }

// A 60 x 40 map whose window starts at (100, 50), flat at 0, with rectangles (map coordinates) set.
struct Drawn : Map {
  Drawn() : Map(W(100, 50, 60, 40)) {}
  Drawn& rect(int x, int y, int w, int h, int32_t v) {
    for (int r = y; r < y + h; ++r)
      for (int c = x; c < x + w; ++c) at(r - 50, c - 100) = v;
    return *this;
  }
};

bool same(const windowInfo& a, const windowInfo& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(Fiducial, FeatureByLevel) {
  Drawn m;
  m.rect(110, 60, 4, 5, 100);
  windowInfo box{};
  double cx = 0, cy = 0;
  const windowInfo all = m.m.window;
  ASSERT_EQ(fid_find_feature_by_level(&m.m, &all, 1, 50, 0, 0, 0, 0, 0, &box, &cx, &cy), 0);
  EXPECT_TRUE(same(box, W(110, 60, 4, 5)));
  EXPECT_DOUBLE_EQ(cx, 111.5);
  EXPECT_DOUBLE_EQ(cy, 62);
  // Below -50 there is nothing, until a pit is there.
  EXPECT_EQ(fid_find_feature_by_level(&m.m, &all, 0, -50, 0, 0, 0, 0, 0, &box, &cx, &cy), ERR_NOT_ENOUGH_DATA);
  EXPECT_TRUE(same(box, W(0, 0, 0, 0)));
  m.rect(140, 80, 3, 3, -80);
  ASSERT_EQ(fid_find_feature_by_level(&m.m, &all, 0, -50, 0, 0, 0, 0, 0, &box, &cx, &cy), 0);
  EXPECT_TRUE(same(box, W(140, 80, 3, 3)));

  // Two bumps of equal volume above the cut (16 x 51 = 12 x 68): the larger area is taken.
  Drawn two;
  two.rect(105, 55, 4, 4, 100).rect(130, 70, 2, 6, 117);
  ASSERT_EQ(fid_find_feature_by_level(&two.m, &all, 1, 50, 0, 0, 0, 0, 0, &box, nullptr, nullptr), 0);
  EXPECT_TRUE(same(box, W(105, 55, 4, 4)));
  // A higher volume wins over a larger area; the width limit passes it over again.
  two.rect(130, 70, 2, 6, 200);
  ASSERT_EQ(fid_find_feature_by_level(&two.m, &all, 1, 50, 0, 0, 0, 0, 0, &box, nullptr, nullptr), 0);
  EXPECT_TRUE(same(box, W(130, 70, 2, 6)));
  ASSERT_EQ(fid_find_feature_by_level(&two.m, &all, 1, 50, 0, 0, 5, 0, 0, &box, nullptr, nullptr), 0);
  EXPECT_TRUE(same(box, W(105, 55, 4, 4)));
  // Max area 0 with min area 14: every area of 14 points or more; max area 13: none.
  ASSERT_EQ(fid_find_feature_by_level(&two.m, &all, 1, 50, 0, 0, 0, 14, 0, &box, nullptr, nullptr), 0);
  EXPECT_TRUE(same(box, W(105, 55, 4, 4)));
  EXPECT_EQ(fid_find_feature_by_level(&two.m, &all, 1, 50, 0, 0, 0, 1, 11, &box, nullptr, nullptr),
            ERR_NOT_ENOUGH_DATA);
}

TEST(Fiducial, DerivedLevelKeepsTheStrongBump) {
  // Noise of +-20 with one bump of 400: the mean plus three rms cuts the noise away.
  Drawn m;
  m.fill([](int r, int c) { return (r * 37 + c * 91) % 41 - 20; });
  m.rect(120, 70, 5, 5, 400);
  windowInfo box{};
  const windowInfo all = m.m.window;
  ASSERT_EQ(fid_find_feature_by_level(&m.m, &all, 1, kNoData, 3, 0, 0, 0, 0, &box, nullptr, nullptr), 0);
  EXPECT_TRUE(same(box, W(120, 70, 5, 5)));
}

TEST(Fiducial, FeatureRefusals) {
  Drawn m;
  windowInfo box{};
  const windowInfo all = m.m.window, beyond = W(100, 50, 61, 40);
  struct Case {
    const char* what;
    const windowInfo* w;
    int32_t level;
    double factor;
    int32_t max_width, min_area, max_area;
    int err;
  };
  const Case cases[] = {
      {"no window", nullptr, 50, 0, 0, 0, 0, ERR_INVALID_PARAM},
      {"no level, no factor", &all, kNoData, 0, 0, 0, 0, ERR_PARAM_OUT_OF_RANGE},
      {"negative width", &all, 50, 0, -1, 0, 0, ERR_PARAM_OUT_OF_RANGE},
      {"max area below min area", &all, 50, 0, 0, 20, 10, ERR_PARAM_OUT_OF_RANGE},
      {"window beyond the map", &beyond, 50, 0, 0, 0, 0, ERR_IMPROPER_WINDOW},
  };
  for (const Case& k : cases)
    EXPECT_EQ(fid_find_feature_by_level(&m.m, k.w, 1, k.level, k.factor, k.max_width, 0, k.min_area, k.max_area, &box,
                                        nullptr, nullptr),
              k.err)
        << k.what;
}

TEST(Fiducial, HolesEnclosedByData) {
  windowInfo box{};
  double cx = 0, cy = 0;
  Drawn full;
  EXPECT_EQ(fid_find_region(&full.m, nullptr, 0, 1, 0, 0, 0, 0, &box, &cx, &cy), ERR_NOT_ENOUGH_DATA);

  // A ring around a 5 x 5 hole, and the data missing outside the ring too: only the hole counts.
  Drawn ring;
  ring.fill([](int, int) { return kNoData; });
  ring.rect(110, 60, 9, 9, 7).rect(112, 62, 5, 5, kNoData);
  ASSERT_EQ(fid_find_region(&ring.m, nullptr, 0, 1, 0, 0, 0, 0, &box, &cx, &cy), 0);
  EXPECT_TRUE(same(box, W(112, 62, 5, 5)));
  EXPECT_DOUBLE_EQ(cx, 114);
  EXPECT_DOUBLE_EQ(cy, 64);

  // Holes 8 and 3 wide (the larger first): max width 4 finds the 3-wide one; the second from the
  // largest is the 3-wide one too; all holes together span both.
  Drawn two;
  two.rect(105, 55, 8, 4, kNoData).rect(140, 75, 3, 3, kNoData);
  ASSERT_EQ(fid_find_region(&two.m, nullptr, 0, 1, 4, 0, 0, 0, &box, &cx, &cy), 0);
  EXPECT_TRUE(same(box, W(140, 75, 3, 3)));
  ASSERT_EQ(fid_find_region(&two.m, nullptr, 0, 2, 0, 0, 0, 0, &box, &cx, &cy), 0);
  EXPECT_TRUE(same(box, W(140, 75, 3, 3)));
  ASSERT_EQ(fid_find_region(&two.m, nullptr, 1, 1, 0, 0, 0, 0, &box, &cx, &cy), 0);
  EXPECT_TRUE(same(box, W(105, 55, 38, 23)));
  // The third from the largest does not exist; the outputs stay as they were.
  EXPECT_EQ(fid_find_region(&two.m, nullptr, 0, 3, 0, 0, 0, 0, &box, &cx, &cy), ERR_NOT_ENOUGH_DATA);
  EXPECT_TRUE(same(box, W(105, 55, 38, 23)));
  // A hole open to the window's edge is no hole; a search window around the ring alone.
  Drawn open;
  open.rect(100, 60, 6, 4, kNoData);
  EXPECT_EQ(fid_find_region(&open.m, nullptr, 0, 1, 0, 0, 0, 0, &box, &cx, &cy), ERR_NOT_ENOUGH_DATA);
  const windowInfo around = W(108, 58, 13, 13);
  ASSERT_EQ(fid_find_region(&ring.m, &around, 0, 1, 0, 0, 0, 0, &box, &cx, &cy), 0);
  EXPECT_TRUE(same(box, W(112, 62, 5, 5)));
  EXPECT_EQ(fid_find_region(&ring.m, nullptr, 0, 0, 0, 0, 0, 0, &box, &cx, &cy), ERR_PARAM_OUT_OF_RANGE);
}

}  // namespace

}  // namespace fiducial_test
