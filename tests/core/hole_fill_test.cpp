// Hole filling, bad-point maps, and the region search behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/phase_connect/phase_connect.h"
#include "core/record_alloc.h"
#include "core/region/hole_fill.h"
#include "core/system/parallel_bands.h"
#include "matrix_test_maps.h"
#include "support/capture_printf.h"

namespace hole_fill_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

TEST(HoleFill, SinglePointFills) {
  Map m(W(0, 0, 5, 4));
  m.fill(0);
  m.at(1, 1) = 5, m.at(2, 1) = kNoData, m.at(3, 1) = 8;
  m.at(1, 2) = -5, m.at(2, 2) = kNoData, m.at(3, 2) = -8;
  m.at(2, 0) = kNoData;  // first row: only the all-rows fill reaches it
  EXPECT_EQ(mt_fill_holes_rows(&m), 2);
  EXPECT_EQ(m.at(2, 1), 6);
  EXPECT_EQ(m.at(2, 2), -6);
  EXPECT_EQ(m.at(2, 0), kNoData);
  EXPECT_EQ(mt_fill_holes_rows_all(&m), 1);
  EXPECT_EQ(m.at(2, 0), 0);

  Map c(W(0, 0, 3, 5));
  c.fill(10);
  c.at(1, 1) = kNoData;
  c.at(1, 2) = kNoData;   // two holes one above the other: neither has two valid vertical neighbours
  c.at(0, 2) = kNoData;   // first column: only the all-columns fill reaches it
  c.at(2, 3) = 0x7FFFFFF9;  // invalid but not a hole: never filled, and no valid neighbour either
  c.at(2, 2) = kNoData;
  EXPECT_EQ(mt_fill_holes_cols(&c), 0);
  EXPECT_EQ(mt_fill_holes_cols_all(&c), 1);
  EXPECT_EQ(c.at(0, 2), 10);
  EXPECT_EQ(c.at(2, 3), 0x7FFFFFF9);
  EXPECT_EQ(c.at(2, 2), kNoData);
}

TEST(HoleFill, StraightFillsDoNotChainButTheDiagonalDoes) {
  // Two holes side by side: neither has two valid neighbours, and neither fill makes one.
  Map m(W(0, 0, 6, 3));
  m.fill(kNoData);
  m.at(1, 1) = 2, m.at(4, 1) = 4;
  EXPECT_EQ(mt_fill_single_holes(&m), 0);

  // Diagonal pattern: valid upper-right and lower-left, the other corners invalid.
  Map d(W(0, 0, 4, 4));
  const int32_t N = kNoData;
  const int32_t v[16] = {N, N, 8, N,   //
                         N, N, N, N,   //
                         4, N, N, N,   //
                         N, N, N, N};
  std::copy(v, v + 16, d.r.matrix);
  // (1, 1) takes (8 + 4) / 2 = 6; then (2, 2)'s upper-left is... (1, 1), now valid, with the
  // lower-right (3, 3) invalid: no pattern. (1, 2)? Its upper-right (2, 1) is a hole. Only the
  // chain down the anti-diagonal is possible: (2, 1)'s corners are (1, 0) N, (3, 0) N.
  EXPECT_EQ(mt_fill_holes_diag(&d), 1);
  EXPECT_EQ(d.at(1, 1), 6);

  // Chaining: a point filled in one row is a valid corner for the next row.
  Map e(W(0, 0, 5, 5));
  const int32_t w[25] = {N, N, N, 10, N,  //
                         N, N, N, N, N,   //
                         N, 2, N, N, N,   //
                         N, N, N, N, N,   //
                         N, N, N, N, N};
  std::copy(w, w + 25, e.r.matrix);
  EXPECT_EQ(mt_fill_holes_diag(&e), 1);
  EXPECT_EQ(e.at(2, 1), 6);

  // All four corners valid: not filled.
  Map f(W(0, 0, 3, 3));
  f.fill(kNoData);
  f.at(0, 0) = f.at(2, 0) = f.at(0, 2) = f.at(2, 2) = 1;
  EXPECT_EQ(mt_fill_holes_diag(&f), 0);
}

// A map large enough for the straight fills in bands on the shared workers (odd sides; single
// holes, pairs across and down, and small blotches, against a tilted and curved surface): both
// variants with and without a size limit give the same map on one thread and on four.
TEST(HoleFill, LargeMapSameOnOneAndFourThreads) {
  Map base(W(2, 1, 701, 433));
  for (int y = 1; y < 434; ++y)
    for (int x = 2; x < 703; ++x) base.at(x, y) = 50 * x - 30 * y + (x * y) / 16;
  uint32_t u = 99;
  for (int k = 0; k < 9000; ++k) {
    u = u * 1664525u + 1013904223u;
    const int x = 2 + int((u >> 8) % 701), y = 1 + int((u >> 20) % 433), shape = int(u % 4);
    for (int dy = 0; dy <= (shape == 2 || shape == 3 ? 1 + shape : 0); ++dy)
      for (int dx = 0; dx <= (shape == 1 || shape == 3 ? 1 + shape : 0); ++dx)
        if (x + dx < 703 && y + dy < 434) base.at(x + dx, y + dy) = kNoData;
  }
  for (auto fill : {mt_fill_data_holes, mt_fill_data_holes2})
    for (int32_t limit : {-1, 6}) {
      std::vector<int32_t> got[2];
      for (int i = 0; i < 2; ++i) {
        Map m(base.r.window);
        const std::vector<int32_t> start = base.values();
        std::copy(start.begin(), start.end(), m.r.matrix);
        u_set_parallel_threads(i == 0 ? 1 : 4);
        EXPECT_EQ(fill(&m, limit), 0);
        u_set_parallel_threads(0);
        got[i] = m.values();
      }
      EXPECT_TRUE(got[0] == got[1]) << "limit " << limit;
      EXPECT_NE(got[0], base.values());
    }
}

TEST(HoleFill, BadPointMaps) {
  Map m(W(1, 1, 3, 1)), out(W(1, 1, 3, 1)), other(W(0, 0, 3, 1));
  m.r.matrix[0] = 5, m.r.matrix[1] = kNoData, m.r.matrix[2] = 0x7FFFFFFF;
  ASSERT_EQ(mt_bad_point_map(&m, &out), 0);
  EXPECT_EQ(out.values(), (std::vector<int32_t>{kNoData, 1, 1}));
  ASSERT_EQ(mt_good_bad_segementation(&m, &out, 7, 9), 0);
  EXPECT_EQ(out.values(), (std::vector<int32_t>{9, 7, 7}));
  CapturePrintf cap;
  EXPECT_EQ(mt_bad_point_map(&m, &other), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(cap.text(), "mt_good_bad_segementation: windows not matched\n");
}

// A tilted plane over 20 x 16 with a circle of holes cut around it so that the invalid outside
// touches every edge of the window.
// Positions are camera pixels; the window may lie anywhere.
struct PlaneMap {
  Map m;
  static int32_t z(int x, int y) { return 1000 + 30 * x - 17 * y; }
  explicit PlaneMap(int x0 = 0, int y0 = 0) : m(W(x0, y0, 20, 16)) {
    for (int y = y0; y < y0 + 16; ++y)
      for (int x = x0; x < x0 + 20; ++x) m.at(x, y) = z(x, y);
  }
  void hole(int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) m.at(x, y) = kNoData;
  }
};

TEST(HoleFill, EnclosedRegionsFromLocalFits) {
  PlaneMap p;
  p.hole(5, 5, 3, 3);     // 9 points
  p.hole(12, 8, 4, 3);    // 12 points
  p.m.at(9, 0) = kNoData;  // one point in the first row: no single-point pass reaches it
  p.m.at(3, 12) = 0x7FFFFFFA;
  ASSERT_EQ(mt_fill_data_holes(&p.m, 10), 0);
  for (int y = 5; y < 8; ++y)
    for (int x = 5; x < 8; ++x) EXPECT_NEAR(p.m.at(x, y), PlaneMap::z(x, y), 1) << x << "," << y;
  EXPECT_EQ(p.m.at(12, 8), kNoData) << "larger than the limit";
  // The one-point region takes the truncated mean of the valid points of its frame (8 .. 12, 0 .. 4).
  EXPECT_EQ(p.m.at(9, 0), (25 * PlaneMap::z(10, 2) - PlaneMap::z(9, 0)) / 24);
  EXPECT_EQ(p.m.at(3, 12), 0x7FFFFFFA);

  ASSERT_EQ(mt_fill_data_holes(&p.m, -1), 0);
  for (int y = 8; y < 11; ++y)
    for (int x = 12; x < 16; ++x) EXPECT_NEAR(p.m.at(x, y), PlaneMap::z(x, y), 1) << x << "," << y;

  PlaneMap q;
  q.hole(5, 5, 3, 3);
  const auto before = q.m.values();
  ASSERT_EQ(mt_fill_data_holes(&q.m, 0), 0);
  EXPECT_EQ(q.m.values(), before) << "limit 0 does nothing at all";
}

TEST(HoleFill, ApertureAndEdgeRegions) {
  // Data in a disc that touches no edge: the invalid outside is one region whose box is the
  // window; it is never filled, while the enclosed hole is.
  Map m(W(0, 0, 24, 24));
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) m.at(x, y) = std::hypot(x - 11.5, y - 11.5) < 10 ? 500 : kNoData;
  m.at(11, 11) = m.at(12, 11) = m.at(11, 12) = m.at(12, 12) = kNoData;
  ASSERT_EQ(mt_fill_data_holes(&m, -1), 0);
  EXPECT_EQ(m.at(0, 0), kNoData);
  EXPECT_EQ(m.at(11, 11), 500);

  // The areal variant with -2 leaves a notch that is open to the edge; with -1 it fills it.
  for (int32_t limit : {-2, -1}) {
    PlaneMap p;
    p.hole(6, 6, 2, 2);
    p.hole(0, 9, 2, 2);  // notch at the left edge
    ASSERT_EQ(mt_fill_data_holes2(&p.m, limit), 0);
    EXPECT_NEAR(p.m.at(6, 6), PlaneMap::z(6, 6), 1);
    if (limit == -2) {
      EXPECT_EQ(p.m.at(0, 9), kNoData);
    }
    else EXPECT_NEAR(p.m.at(0, 9), PlaneMap::z(0, 9), 1);
  }
}

// The truncated mean of the plane over a frame, without the points that are holes.
int32_t plane_mean(int fx, int fy, int fw, int fh, std::vector<std::pair<int, int>> holes) {
  int64_t sum = 0, n = 0;
  for (int y = fy; y < fy + fh; ++y)
    for (int x = fx; x < fx + fw; ++x)
      if (std::find(holes.begin(), holes.end(), std::make_pair(x, y)) == holes.end()) sum += PlaneMap::z(x, y), ++n;
  return int32_t(sum / n);  // all positive: truncation is the floor
}

// A one-point region that the single passes cannot reach takes the mean of its frame, which
// shows the frame's every edge: one pixel before the region and three after it, short of the
// map's last two columns and rows; for the areal variant one pixel around it, cut at the edges.
TEST(HoleFill, OnePointRegionsTakeTheMeanOfTheirFrame) {
  struct {
    const char* what;
    bool areal;
    int x, y;
    int fx, fy, fw, fh;  // the frame, camera pixels
  } cases[] = {
      {"first row, inside", false, 9, 0, 8, 0, 5, 5},
      {"first row, near the right edge", false, 16, 0, 15, 0, 3, 5},
      {"first column, near the bottom", false, 0, 12, 0, 11, 5, 3},
      {"areal, top-left corner", true, 0, 0, 0, 0, 3, 3},
      {"areal, bottom-right corner", true, 19, 15, 18, 14, 2, 2},
      {"areal, top-right corner", true, 19, 0, 18, 0, 2, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlaneMap p;
    p.m.at(c.x, c.y) = kNoData;
    ASSERT_EQ((c.areal ? mt_fill_data_holes2 : mt_fill_data_holes)(&p.m, -1), 0);
    EXPECT_EQ(p.m.at(c.x, c.y), plane_mean(c.fx, c.fy, c.fw, c.fh, {{c.x, c.y}}));
  }
  // The last column of a map is beyond any frame the first filler makes: the point stays.
  PlaneMap q;
  q.m.at(19, 0) = kNoData;
  ASSERT_EQ(mt_fill_data_holes(&q.m, -1), 0);
  EXPECT_EQ(q.m.at(19, 0), kNoData);
}

// The size limit is the largest region filled; -1 has none, and 0 fills nothing.
TEST(HoleFill, SizeLimitIsTheLargestRegionFilled) {
  struct {
    int32_t limit;
    bool filled;
  } cases[] = {{8, false}, {9, true}, {10, true}, {-1, true}, {0, false}};
  for (auto fill : {mt_fill_data_holes, mt_fill_data_holes2})
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "limit " << c.limit);
      PlaneMap p;
      p.hole(5, 5, 3, 3);  // 9 points
      ASSERT_EQ(fill(&p.m, c.limit), 0);
      if (c.filled) {
        EXPECT_NEAR(p.m.at(6, 6), PlaneMap::z(6, 6), 1);
      } else {
        EXPECT_EQ(p.m.at(6, 6), kNoData);
      }
    }
}

// With -2 the areal variant leaves a region that touches any one of the four edges.
TEST(HoleFill, EdgeRegionsKeptOnEveryEdge) {
  struct {
    const char* edge;
    int x, y;  // a 2 x 2 notch
  } cases[] = {{"left", 0, 7}, {"top", 9, 0}, {"right", 18, 7}, {"bottom", 9, 14}, {"one in", 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    PlaneMap p;
    p.hole(c.x, c.y, 2, 2);
    ASSERT_EQ(mt_fill_data_holes2(&p.m, -2), 0);
    if (std::string(c.edge) == "one in") {
      EXPECT_NEAR(p.m.at(c.x, c.y), PlaneMap::z(c.x, c.y), 1);
    } else {
      EXPECT_EQ(p.m.at(c.x, c.y), kNoData);
    }
  }
}

// The diagonal fill's second pattern: valid upper-left and lower-right, the others invalid.
TEST(HoleFill, DiagonalFillFromTheOtherCorners) {
  const int32_t N = kNoData;
  struct {
    int32_t v[9];
    int32_t want;  // the centre after the fill
  } cases[] = {
      {{4, N, N, N, N, N, N, N, 9}, 6},   // (4 + 9) / 2
      {{-4, N, N, N, N, N, N, N, -9}, -6},
      {{N, N, 8, N, N, N, 4, N, N}, 6},
      {{4, N, 1, N, N, N, N, N, 9}, N},   // a third corner valid
      {{4, N, N, N, N, N, 1, N, 9}, N},
      {{4, N, N, N, N, N, N, N, N}, N},
  };
  // The centre at each place of a row: inside a vector of points and in the row's tail.
  for (const auto& c : cases)
    for (int cx = 1; cx <= 9; ++cx) {
      Map d(W(0, 0, 11, 3));
      d.fill(N);
      for (int k = 0; k < 9; ++k) d.at(cx - 1 + k % 3, k / 3) = c.v[k];
      EXPECT_EQ(mt_fill_holes_diag(&d), c.want == N ? 0 : 1) << cx;
      EXPECT_EQ(d.at(cx, 1), c.want) << cx;
    }
}

TEST(HoleFill, WindowsAwayFromTheOrigin) {
  // The regions are filled where they are, whatever the window's place among camera pixels: an
  // enclosed hole, and a notch in the window's first two columns.
  for (int x0 : {0, 37}) {
    PlaneMap p(x0, 5);
    p.hole(x0 + 5, 10, 3, 3);
    p.hole(x0, 14, 2, 2);
    const auto before = p.m.values();
    ASSERT_EQ(mt_fill_data_holes(&p.m, -1), 0);
    for (int y = 5; y < 21; ++y)
      for (int x = x0; x < x0 + 20; ++x) EXPECT_NEAR(p.m.at(x, y), PlaneMap::z(x, y), 1) << x << "," << y;
  }
}

TEST(HoleFill, RegionsBeyondTheIdsOfARegionMap) {
  // 2 x 2 holes on a grid of step 3 (no single-point pass fills them), 128 x 256 of them: as many
  // regions as 16-bit ids can tell apart, all filled; one more is refused before anything is
  // filled from a fit.
  for (int extra : {0, 1}) {
    Map m(W(0, 0, 384, 768 + 3 * extra));
    for (int y = 0; y < m.r.window.height; ++y)
      for (int x = 0; x < 384; ++x) {
        const bool block = y % 3 < 2 && x % 3 < 2 && (y < 768 || x < 3);
        m.at(x, y) = block ? kNoData : 7 * x - 3 * y;
      }
    if (extra) {
      EXPECT_EQ(mt_fill_data_holes(&m, -1), ERR_TOO_MANY_REGIONS);
      EXPECT_EQ(m.at(301, 400), kNoData);
    } else {
      ASSERT_EQ(mt_fill_data_holes(&m, -1), 0);
      EXPECT_NEAR(m.at(301, 400), 7 * 301 - 3 * 400, 1);
      EXPECT_NEAR(m.at(0, 0), 0, 1);
      EXPECT_NEAR(m.at(190, 499), 7 * 190 - 3 * 499, 1);
    }
  }
}

TEST(RegionSearch, LabelsOrdersAndDropsSmallRegions) {
  // Three areas of 6, 2 and 9 points.
  Map m(W(10, 20, 8, 5));
  m.fill(kNoData);
  for (int x = 10; x < 13; ++x) m.at(x, 20) = m.at(x, 21) = 7;
  m.at(17, 20) = 3, m.at(17, 21) = 4;
  for (int y = 22; y < 25; ++y)
    for (int x = 14; x < 17; ++x) m.at(x, y) = 1;
  const auto before = m.values();
  regionList list{0, nullptr};
  Shorts ids(W(10, 20, 8, 5));
  ASSERT_EQ(cn_find_regions(&m, 1, 1, &list, &ids), 0);
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.items[0].npoints, 9);
  EXPECT_EQ(list.items[1].npoints, 6);
  EXPECT_EQ(list.items[2].npoints, 2);
  // Ids follow the scan order of the seeds; boxes are in camera pixels.
  EXPECT_EQ(list.items[1].region, 0);
  EXPECT_EQ(list.items[2].region, 1);
  EXPECT_EQ(list.items[0].region, 2);
  EXPECT_EQ(list.items[0].xmin, 14);
  EXPECT_EQ(list.items[0].ymax, 24);
  EXPECT_EQ(ids.at(11, 21), 0);
  EXPECT_EQ(ids.at(17, 21), 1);
  EXPECT_EQ(ids.at(15, 23), 2);
  EXPECT_EQ(ids.at(13, 23), kNoRegion);
  EXPECT_EQ(m.values(), before) << "the searched map is not changed";

  ASSERT_EQ(cn_find_regions(&m, 1, 3, &list, &ids), 0);
  ASSERT_EQ(list.count, 2) << "a region below the minimum area is dropped";
  EXPECT_EQ(ids.at(17, 21), kNoRegion);
  EXPECT_EQ(ids.at(15, 23), 1) << "its id is reused";
  region_list_empty(&list);

  // The connection itself writes the regions' values and drops those outside the area limits.
  Map out(W(10, 20, 8, 5));
  connectParms p{};
  p.min_area_pixels = 3;
  p.max_area_pixels = 8;
  p.order_by_size = 1;
  ASSERT_EQ(ac_connect_phase(&m, &out, &p, &list, nullptr), 0);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.items[0].npoints, 6);
  EXPECT_EQ(out.at(11, 20), 7);
  EXPECT_EQ(out.at(15, 23), kNoData);
  EXPECT_EQ(out.at(17, 20), kNoData);
  region_list_empty(&list);
}

}  // namespace

}  // namespace hole_fill_test
