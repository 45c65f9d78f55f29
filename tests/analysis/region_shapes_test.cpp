// Length, width, aspect and orientation of labelled regions.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "analysis/texture/regions/peak_valley_region.h"
#include "analysis/texture/regions/region_shapes.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/matrix_test_maps.h"
#include "core/phase_connect/region_list.h"
#include "core/system/timer.h"

namespace region_shapes_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;

// A region map at (100, 200) with the listed regions painted from strings ('#' = the region's
// points), the region list in camera pixels and the records with boxes relative to the window.
struct Labelled {
  Shorts map{W(100, 200, 12, 10)};
  std::vector<regionInfo> infos;
  std::vector<pvRegionInfo> recs;
  regionList list() { return {int32_t(infos.size()), infos.data()}; }
  pvRegionList records() {
    pvRegionList l{};
    l.items = recs.data();
    l.count = uint32_t(recs.size());
    return l;
  }
  Labelled() { map.fill(kNoRegion); }
  void add(int16_t id, int x0, int y0, std::vector<const char*> rows) {
    regionInfo r{};
    r.region = id;
    r.xmin = r.ymin = 32767;
    r.xmax = r.ymax = -1;
    for (int y = 0; y < int(rows.size()); ++y)
      for (int x = 0; rows[y][x]; ++x)
        if (rows[y][x] == '#') {
          const int ax = 100 + x0 + x, ay = 200 + y0 + y;
          map.at(ax, ay) = id;
          ++r.npoints;
          r.xmin = std::min<int16_t>(r.xmin, ax), r.xmax = std::max<int16_t>(r.xmax, ax);
          r.ymin = std::min<int16_t>(r.ymin, ay), r.ymax = std::max<int16_t>(r.ymax, ay);
        }
    infos.push_back(r);
    pvRegionInfo p{};
    p.xmin = int16_t(r.xmin - 100), p.xmax = int16_t(r.xmax - 100);
    p.ymin = int16_t(r.ymin - 200), p.ymax = int16_t(r.ymax - 200);
    p.max_ext = p.min_ext = p.aspect = p.angle = FLT_MAX;
    // Records in reverse order: they are found by their boxes.
    recs.insert(recs.begin(), p);
  }
  const pvRegionInfo& shape_of(int k) { return recs[recs.size() - 1 - k]; }
};

TEST(RegionShapes, LengthWidthAspectAndAngle) {
  Labelled l;
  l.add(0, 0, 0, {"#"});
  l.add(1, 2, 0, {"#####"});
  l.add(2, 0, 2, {"#", "#", "#", "#"});
  l.add(3, 2, 2, {"###", "###", "###"});
  // The farthest boundary points lie in one column: angle 90 and the box width as width.
  l.add(4, 6, 2, {".#.", "###", "###", "###", "###", ".#."});
  // A bar down to the right, two pixels thick.
  l.add(5, 9, 0, {"##.", ".##"});
  // One row or one column: the length is the count of points, not the box's extent.
  l.add(6, 0, 9, {"##.#"});
  l.add(7, 11, 6, {"#", ".", "#", "#"});
  regionList list = l.list();
  pvRegionList recs = l.records();
  // The single point's angle comes from the classic generator: seeded with 2027 its first draw
  // is 6657, and 6657 / 32767 * 180 - 90 = -53.4308908...
  u_srand(2027);
  ASSERT_EQ(pv_region_shapes(&l.map.r, &list, &recs), 0);
  struct Want {
    double length, width, angle;
  };
  const Want want[] = {{1, 1, -53.430890835291606},
                       {5, 1, 0},
                       {4, 1, 90},
                       {std::sqrt(8.0), std::sqrt(8.0), 45},
                       {5, 3, 90},
                       {std::sqrt(5.0), 2 / std::sqrt(5.0), std::atan2(1.0, 2.0) * 180 / M_PI},
                       {3, 1, 0},
                       {3, 1, 90}};
  for (int k = 0; k < 8; ++k) {
    const pvRegionInfo& r = l.shape_of(k);
    EXPECT_NEAR(r.max_ext, want[k].length, 1e-5) << "region " << k;
    EXPECT_NEAR(r.min_ext, want[k].width, 1e-5) << "region " << k;
    EXPECT_NEAR(r.aspect, want[k].length / want[k].width, 1e-5) << "region " << k;
    EXPECT_NEAR(r.angle, want[k].angle, 1e-4) << "region " << k;
  }
}

int always_abort(void*) { return 1; }

TEST(RegionShapes, Errors) {
  Labelled l;
  l.add(0, 0, 0, {"##", "##"});
  l.add(1, 5, 5, {"##", "#."});
  regionList list = l.list();
  pvRegionList recs = l.records();
  EXPECT_EQ(pv_region_shapes(nullptr, &list, &recs), ERR_BAD_PARAM);
  recs.count = 1;
  EXPECT_EQ(pv_region_shapes(&l.map.r, &list, &recs), ERR_BAD_PARAM) << "lists of different lengths";
  recs.count = 2;
  l.recs[0].xmin = 40;  // the second region's record no longer matches
  EXPECT_EQ(pv_region_shapes(&l.map.r, &list, &recs), ERR_INTERNAL_TB);
  EXPECT_EQ(l.shape_of(0).max_ext, float(std::sqrt(2.0))) << "the first region was measured";
  l.recs[0].xmin = 5;
  l.infos[1].xmax = l.infos[1].xmin - 1;
  EXPECT_EQ(pv_region_shapes(&l.map.r, &list, &recs), ERR_INTERNAL_TB) << "an empty box";
  l.infos[1].xmax = int16_t(l.infos[1].xmin + 1);
  l.recs[1].max_ext = FLT_MAX;
  tb_check_abort_fn saved = tb_check_abort;
  tb_check_abort = always_abort;
  EXPECT_EQ(pv_region_shapes(&l.map.r, &list, &recs), ERR_TIDEBASE_ABORTED);
  tb_check_abort = saved;
  EXPECT_EQ(l.recs[0].max_ext, FLT_MAX) << "the abort stopped before the second region";
}

// A box spans at most 32767 columns and at least one row; a wider or an empty one is an
// internal fault even where the region's own record matches it.
TEST(RegionShapes, BoxLimits) {
  struct Case {
    int16_t xmin, xmax, ymin, ymax;
    int want;
  } cases[] = {{-16384, 16382, 205, 205, 0},
               {-16384, 16383, 205, 205, ERR_INTERNAL_TB},
               {104, 104, 205, 205, 0},
               {104, 104, 206, 205, ERR_INTERNAL_TB}};
  for (const Case& c : cases) {
    Labelled l;
    regionInfo r{};
    r.region = 1;
    r.npoints = 3;
    r.xmin = c.xmin, r.xmax = c.xmax, r.ymin = c.ymin, r.ymax = c.ymax;
    l.infos.push_back(r);
    pvRegionInfo p{};
    p.xmin = int16_t(c.xmin - 100), p.xmax = int16_t(c.xmax - 100);
    p.ymin = int16_t(c.ymin - 200), p.ymax = int16_t(c.ymax - 200);
    l.recs.push_back(p);
    regionList list = l.list();
    pvRegionList recs = l.records();
    EXPECT_EQ(pv_region_shapes(&l.map.r, &list, &recs), c.want) << c.xmin << ".." << c.xmax << ", " << c.ymin
                                                                << ".." << c.ymax;
  }
}

TEST(PointSetMeasures, DiameterWidthAndBoundary) {
  const pt16s pts[] = {{0, 0}, {2, 0}, {0, 2}, {2, 2}, {1, 1}};
  int32_t i, j;
  ASSERT_EQ(u_point_diameter(pts, 5, &i, &j), 0);
  EXPECT_EQ(i, 0) << "the first pair at the largest distance";
  EXPECT_EQ(j, 3);
  EXPECT_EQ(u_point_diameter(pts, 1, &i, &j), ERR_BAD_PARAM);
  tb_check_abort_fn saved = tb_check_abort;
  tb_check_abort = always_abort;
  EXPECT_EQ(u_point_diameter(pts, 5, &i, &j), ERR_TIDEBASE_ABORTED) << "a long search can be stopped";
  tb_check_abort = saved;
  i = j = -1;
  ASSERT_EQ(u_point_diameter(pts, 2, &i, &j), 0) << "two points are a pair";
  EXPECT_EQ(i, 0);
  EXPECT_EQ(j, 1);
  int32_t kmax, kmin;
  double width;
  ASSERT_EQ(u_point_width(pts, 5, 0, 1, &kmax, &kmin, &width), 0);
  EXPECT_NEAR(width, 2, 1e-12) << "extent across a horizontal pair: the rows";
  // Across the diagonal (0,0)-(2,2) a point projects to (x - y) / sqrt(2): (2,0) lies farthest
  // on the one side, (0,2) on the other; their repeats at the end tie and the first wins.
  const pt16s ties[] = {{0, 0}, {2, 0}, {0, 2}, {2, 2}, {1, 1}, {2, 0}, {0, 2}};
  ASSERT_EQ(u_point_width(ties, 7, 0, 3, &kmax, &kmin, &width), 0);
  EXPECT_EQ(kmax, 1);
  EXPECT_EQ(kmin, 2);
  EXPECT_NEAR(width, 2 * std::sqrt(2.0), 1e-12);
  // Across a vertical pair a point projects to its column: all on one side, one of them at 0.
  const pt16s side[] = {{0, 0}, {0, 2}, {1, 1}};
  ASSERT_EQ(u_point_width(side, 3, 0, 1, &kmax, &kmin, &width), 0);
  EXPECT_EQ(width, 1);
  const pt16s same[] = {{3, 3}, {3, 3}};
  EXPECT_EQ(u_point_width(same, 2, 0, 1, &kmax, &kmin, &width), ERR_CANT_CALCULATE);
  // Points beside no region are boundary points; points beside another region are not.
  int16_t r0[] = {7, 7, 7, 7, 7}, r1[] = {7, 7, 9, 7, 7}, r2[] = {7, 7, 7, 7, 7}, r3[] = {7, 7, 7, kNoRegion, 7},
          r4[] = {7, 7, 7, 7, 7};
  int16_t* rows[] = {r0, r1, r2, r3, r4};
  pt16s out[25];
  int32_t n = 0;
  ASSERT_EQ(pv_region_boundary(5, 5, rows, 7, out, 25, &n), 0);
  EXPECT_EQ(n, 18) << "the 16 edge points and the two beside the gap";
  EXPECT_EQ(out[8].x, 3) << "scan order";
  EXPECT_EQ(out[8].y, 2);
  EXPECT_EQ(out[11].x, 2);
  EXPECT_EQ(out[11].y, 3);
  EXPECT_EQ(pv_region_boundary(5, 5, rows, 7, out, 5, &n), ERR_BAD_PARAM) << "more points than room";
}

}  // namespace

}  // namespace region_shapes_test
