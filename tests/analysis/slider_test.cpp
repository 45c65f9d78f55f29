// The slider analyses on synthetic maps of known geometry, against numpy and scipy
// (tools/slider_reference.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "analysis/slider/ptr_region_stats.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "slider_reference.h"
#include "test_maps.h"

namespace {

windowInfo W(int x, int y, int w, int h) { return windowInfo{int16_t(x), int16_t(y), int16_t(w), int16_t(h)}; }

// A reference map placed at the given origin.
struct RefMap : Map {
  RefMap(const std::string& name, int x0, int y0)
      : Map(W(x0, y0, slider_reference().maps.at(name).w, slider_reference().maps.at(name).h)) {
    const auto& s = slider_reference().maps.at(name);
    std::copy(s.v.begin(), s.v.end(), m.matrix);
  }
};

struct MaskOwner {
  mask k{};
  explicit MaskOwner(windowInfo w) {
    dm_init_mask(&k);
    k.window = w;
    k.bits = 1;
    EXPECT_EQ(dm_alloc_mask(&k), 0);
  }
  ~MaskOwner() { dm_free_mask(&k); }
  bool in(int x, int y) {  // map coordinates
    windowInfo one = W(x, y, 1, 1);
    uint8_t* row = nullptr;
    mt_get_mask_rows(&k, &one, &row);
    return (*row & k.bits) != 0;
  }
};

TEST(PtrRegionStats, MatchesNumpyOverWindowsAndCounts) {
  RefMap poles("poles", 100, 200);
  const auto refs = slider_reference().with("stats");
  ASSERT_GE(refs.size(), 18u);
  for (const SliderRef* ref : refs) {
    std::istringstream k(ref->key);
    std::string word;
    int x, y, w, h, n;
    k >> word >> x >> y >> w >> h >> n;
    SCOPED_TRACE(ref->key);
    const auto& v = ref->values;
    const windowInfo win = W(100 + x, 200 + y, w, h);
    int32_t nn = n;
    double lo = 0, mean = 0, med = 0, hi = 0, nmean = 0;
    windowInfo chosen{};
    MaskOwner chosenMask(W(90, 190, 80, 60));
    ASSERT_EQ(rw_ptr_region_stats(&poles.m, &win, &nn, &lo, &mean, &med, &hi, &nmean, &chosen, &chosenMask.k), 0);
    EXPECT_EQ(lo, v[0]);
    EXPECT_NEAR(mean, v[1], 1e-9 * std::abs(v[1]));
    EXPECT_EQ(med, v[2]);
    EXPECT_EQ(hi, v[3]);
    EXPECT_NEAR(nmean, v[4], 1e-9 * std::abs(v[4]));
    EXPECT_EQ(nn, int32_t(v[5]));
    EXPECT_EQ(chosen.x, v[6]);
    EXPECT_EQ(chosen.y, v[7]);
    EXPECT_EQ(chosen.width, v[8]);
    EXPECT_EQ(chosen.height, v[9]);
    // The mask marks exactly the |n| chosen points: those at or beyond the n-th value.
    int marked = 0;
    for (int r = 190; r < 250; ++r)
      for (int c = 90; c < 170; ++c) marked += chosenMask.in(c, r);
    EXPECT_EQ(marked, std::abs(nn));
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        if (chosenMask.in(100 + x + c, 200 + y + r)) {
          const int32_t z = poles.at(y + r, x + c);
          ASSERT_TRUE(dm_valid(z));
          EXPECT_TRUE(c >= chosen.x - 100 - x && c < chosen.x - 100 - x + chosen.width);
        }
  }
}

TEST(PtrRegionStats, SmallCases) {
  struct Case {
    std::vector<int32_t> row;
    int32_t n;
    double median, nmean;
    int32_t nOut;
  };
  const Case cases[] = {
      {{42}, 5, 42, 42, 1},
      {{42}, -5, 42, 42, -1},
      {{10, 20}, 1, 15, 10, 1},
      {{1, 2, 3, 4}, -2, 2.5, 3.5, -2},
      {{7, kNoData, 3, 5}, 5, 5, 5, 3},
  };
  for (const Case& c : cases) {
    Map m(W(0, 0, int(c.row.size()), 1));
    std::copy(c.row.begin(), c.row.end(), m.m.matrix);
    int32_t n = c.n;
    double med = 0, nmean = 0;
    ASSERT_EQ(rw_ptr_region_stats(&m.m, &m.m.window, &n, nullptr, nullptr, &med, nullptr, &nmean, nullptr, nullptr), 0);
    EXPECT_EQ(med, c.median);
    EXPECT_EQ(nmean, c.nmean);
    EXPECT_EQ(n, c.nOut);
  }
}

TEST(PtrRegionStats, Refusals) {
  Map m(W(100, 200, 10, 8), 5);
  Map empty(W(0, 0, 4, 4), kNoData);
  MaskOwner small(W(101, 201, 3, 3));
  const windowInfo outside = W(95, 200, 10, 8);
  struct Case {
    const char* what;
    Map* map;
    windowInfo win;
    int32_t n;
    mask* mk;
    int err;
  };
  const Case cases[] = {
      {"n of 0", &m, m.m.window, 0, nullptr, ERR_BAD_PARAM},
      {"window outside the map", &m, outside, 3, nullptr, ERR_IMPROPER_WINDOW},
      {"no valid point", &empty, empty.m.window, 3, nullptr, ERR_NOT_ENOUGH_DATA},
      {"mask smaller than the window", &m, m.m.window, 3, &small.k, ERR_IMPROPER_WINDOW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t n = c.n;
    double mean = -1;
    EXPECT_EQ(rw_ptr_region_stats(&c.map->m, &c.win, &n, nullptr, &mean, nullptr, nullptr, nullptr, nullptr, c.mk),
              c.err);
    // Only the mask refusal comes after the statistics were written.
    EXPECT_EQ(mean, c.mk ? 5.0 : -1.0);
    EXPECT_EQ(n, c.n);
  }
}

}  // namespace
