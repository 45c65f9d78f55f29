// Region lists from id maps, copies, equal-value labelling, sized-region picking, region extraction
// and the corner-cube order.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "analysis/region_lists.h"
#include "core/errors.h"
#include "core/matrix_test_maps.h"

namespace region_lists_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

TEST(RegionLists, FromIdMapsAndCopies) {
  Map m(W(10, 20, 5, 3));
  m.fill(5);
  m.at(10, 20) = m.at(11, 20) = 2;
  m.at(14, 22) = kNoData;
  regionList list{0, nullptr};
  EXPECT_EQ(region_map_to_list(&m, &list, 0), ERR_INVALID_REGION_ID);
  EXPECT_EQ(list.count, 0);
  m.at(13, 21) = -4;
  ASSERT_EQ(region_map_to_list(&m, &list, 1), 0);
  EXPECT_EQ(m.at(13, 21), kNoData) << "a value that is no id is invalidated";
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.items[0].region, 2);
  EXPECT_EQ(list.items[0].npoints, 2);
  EXPECT_EQ(list.items[1].region, 5);
  EXPECT_EQ(list.items[1].npoints, 11);
  EXPECT_EQ(list.items[1].xmin, 10);
  EXPECT_EQ(list.items[1].xmax, 14);
  EXPECT_EQ(list.items[1].ymin, 20);
  EXPECT_EQ(list.items[1].ymax, 22);

  regionList copy{0, nullptr};
  ASSERT_EQ(region_list_copy(&list, &copy), 0);
  ASSERT_EQ(copy.count, 2);
  EXPECT_NE(copy.items, list.items);
  EXPECT_EQ(copy.items[1].npoints, 11);
  EXPECT_EQ(region_list_copy(nullptr, &copy), ERR_INVALID_PARAM);
  regionList broken{3, nullptr};
  EXPECT_EQ(region_list_copy(&broken, &copy), ERR_INVALID_PARAM);

  m.fill(kNoData);
  EXPECT_EQ(region_map_to_list(&m, &list, 1), ERR_NO_VALID_REGION_IDS);
  EXPECT_EQ(list.count, 0);
  region_list_empty(&copy);
}

TEST(RegionLists, EqualValueLabelling) {
  // Touching plateaus of 3 and 4, a separate plateau of 3, and a single point of 3.
  Map m(W(0, 0, 8, 4));
  m.fill(kNoData);
  for (int y = 0; y < 2; ++y) {
    m.at(0, y) = m.at(1, y) = 3;
    m.at(2, y) = m.at(3, y) = 4;
    m.at(6, y) = m.at(7, y) = 3;
  }
  m.at(0, 3) = 3;
  Shorts ids(W(0, 0, 8, 4));
  regionList list{0, nullptr};
  ASSERT_EQ(mt_label_equal_regions(&m, nullptr, 1, &ids, &list), 0);
  ASSERT_EQ(list.count, 4);
  const int values[4] = {3, 4, 3, 3};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.items[i].value, values[i]) << i;
  EXPECT_EQ(ids.at(3, 1), 1);
  EXPECT_EQ(ids.at(7, 0), 2);
  EXPECT_EQ(ids.at(0, 3), 3);
  EXPECT_EQ(ids.at(5, 0), kNoRegion);

  // A minimum area drops the single point, and a window limits the scan (boxes stay in camera
  // pixels).
  const windowInfo right = W(2, 0, 6, 4);
  ASSERT_EQ(mt_label_equal_regions(&m, &right, 2, &ids, &list), 0);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.items[0].xmin, 2);
  EXPECT_EQ(list.items[1].xmin, 6);
  EXPECT_EQ(ids.at(6, 0), 1);
  const windowInfo outside = W(4, 0, 6, 4);
  EXPECT_EQ(mt_label_equal_regions(&m, &outside, 1, &ids, &list), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(mt_label_equal_regions(&m, nullptr, 1, &ids, nullptr), ERR_INVALID_PARAM);
  region_list_empty(&list);
}

TEST(RegionLists, SizedAndClippedRegions) {
  // A 6 x 4 block (24 points), a 3 x 3 block (9 points) and a 1 x 5 bar.
  Map m(W(100, 50, 20, 10));
  m.fill(kNoData);
  for (int y = 51; y < 55; ++y)
    for (int x = 101; x < 107; ++x) m.at(x, y) = 10;
  for (int y = 52; y < 55; ++y)
    for (int x = 110; x < 113; ++x) m.at(x, y) = 20;
  for (int y = 50; y < 55; ++y) m.at(118, y) = 30;
  windowInfo box;
  double cx, cy;
  ASSERT_EQ(fid_find_sized_region(&m, nullptr, 0, 0, 0, 0, &box, &cx, &cy), 0);
  EXPECT_TRUE(WindowIs(box, W(101, 51, 6, 4)));
  EXPECT_DOUBLE_EQ(cx, 103.5);
  EXPECT_DOUBLE_EQ(cy, 52.5);
  struct Case {
    int32_t max_w, max_h, min_a, max_a;
    int err;
    windowInfo want;
  } cases[] = {{4, 0, 0, 0, 0, W(110, 52, 3, 3)},  {0, 0, 0, 8, 0, W(118, 50, 1, 5)},
               {0, 3, 0, 0, 0, W(110, 52, 3, 3)},  {2, 2, 0, 0, ERR_NOT_ENOUGH_DATA, W(0, 0, 0, 0)},
               {0, 0, 10, 5, ERR_PARAM_OUT_OF_RANGE, W(0, 0, 0, 0)}, {-1, 0, 0, 0, ERR_PARAM_OUT_OF_RANGE, W(0, 0, 0, 0)}};
  for (const Case& c : cases) {
    EXPECT_EQ(fid_find_sized_region(&m, nullptr, c.max_w, c.max_h, c.min_a, c.max_a, &box, &cx, &cy), c.err);
    EXPECT_TRUE(WindowIs(box, c.want));
  }
  // The regions are tried by size, not by nearness to the largest: with the largest too wide, the
  // 9-point block far from it comes before a 2-point bar right beside it.
  Map near(W(100, 50, 20, 10));
  near.fill(kNoData);
  for (int y = 51; y < 55; ++y)
    for (int x = 101; x < 107; ++x) near.at(x, y) = 10;
  for (int y = 52; y < 55; ++y)
    for (int x = 115; x < 118; ++x) near.at(x, y) = 20;
  near.at(108, 52) = near.at(108, 53) = 30;
  ASSERT_EQ(fid_find_sized_region(&near, nullptr, 4, 0, 0, 0, &box, &cx, &cy), 0);
  EXPECT_TRUE(WindowIs(box, W(115, 52, 3, 3)));
  // A window inside the map searches only its part.
  const windowInfo part = W(108, 50, 12, 10);
  ASSERT_EQ(fid_find_sized_region(&m, &part, 0, 0, 0, 0, &box, &cx, &cy), 0);
  EXPECT_TRUE(WindowIs(box, W(110, 52, 3, 3)));
  const windowInfo over = W(90, 50, 12, 10);
  EXPECT_EQ(fid_find_sized_region(&m, &over, 0, 0, 0, 0, &box, &cx, &cy), ERR_IMPROPER_WINDOW);

  // On a tilted plane with one raised patch, removing the plane and keeping the high band leaves
  // the patch.
  Map t(W(0, 0, 30, 20));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) t.at(x, y) = 40 * x - 25 * y + (x >= 5 && x < 9 && y >= 12 && y < 15 ? 5000 : 0);
  ASSERT_EQ(fid_find_clipped_region(&t, nullptr, 1, 2000, kNoData, 0, 0, 0, 0, &box, &cx, &cy), 0);
  EXPECT_TRUE(WindowIs(box, W(5, 12, 4, 3)));
}

TEST(RegionLists, ExtractAndCornerCubeOrder) {
  Map m(W(0, 0, 4, 2));
  Shorts ids(W(0, 0, 4, 2));
  for (int i = 0; i < 8; ++i) m.r.matrix[i] = i, ids.r.matrix[i] = int16_t(i % 2);
  Map out(W(1, 0, 3, 2));
  ASSERT_EQ(mt_extract_region(&m, &ids, 1, &out), 0);
  EXPECT_EQ(out.values(), (std::vector<int32_t>{1, kNoData, 3, 5, kNoData, 7}));
  Map big(W(0, 0, 5, 2));
  EXPECT_EQ(mt_extract_region(&m, &ids, 1, &big), ERR_IMPROPER_WINDOW);

  // Six facets by box centre: the right three top to bottom, then the left three bottom to top.
  auto rec = [](int id, int x, int y) {
    regionInfo r{};
    r.region = id;
    r.xmin = int16_t(x - 1), r.xmax = int16_t(x + 1), r.ymin = int16_t(y - 1), r.ymax = int16_t(y + 1);
    return r;
  };
  regionInfo items[6] = {rec(0, 10, 5), rec(1, 40, 30), rec(2, 12, 30), rec(3, 42, 5), rec(4, 41, 50),
                         rec(5, 11, 50)};
  regionList list{6, items};
  ASSERT_EQ(mt_sort_corner_cube_regions(&list), 0);
  const int want[6] = {3, 1, 4, 5, 2, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(items[i].region, want[i]) << i;
  list.count = 4;
  EXPECT_EQ(mt_sort_corner_cube_regions(&list), ERR_INVALID_PARAM);
  EXPECT_EQ(items[0].region, 3) << "order unchanged";

  // Equal box centres (ids 7 and 2 share one x, 9 and 4 one x and one y, 5 and 1 one x and one
  // y): increasing id at each sort, whatever order the regions come in.
  const regionInfo tied[6] = {rec(7, 40, 10), rec(2, 40, 30), rec(9, 41, 50), rec(4, 41, 50), rec(5, 10, 20),
                              rec(1, 10, 20)};
  const int wantTied[6] = {2, 4, 9, 1, 5, 7};
  int perm[6] = {0, 1, 2, 3, 4, 5};
  int orders = 0;
  do {
    for (int i = 0; i < 6; ++i) items[i] = tied[perm[i]];
    list.count = 6;
    ASSERT_EQ(cn_order_cube_sectors(&list), 0);
    for (int i = 0; i < 6; ++i) ASSERT_EQ(items[i].region, wantTied[i]) << "order " << orders << " place " << i;
    ++orders;
  } while (std::next_permutation(perm, perm + 6));
  EXPECT_EQ(orders, 720);
}

}  // namespace

namespace {

TEST(RegionLists, IdRangeAreaAndSizeLimitsAtTheirEdges) {
  // Ids run 0 .. 32767: -1 and 32768 are no ids.
  struct Id {
    int32_t v;
    bool id;
  } const ids_tried[] = {{0, true}, {32767, true}, {-1, false}, {32768, false}};
  for (const Id& c : ids_tried) {
    Map m(W(0, 0, 2, 1));
    m.r.matrix[0] = 7;
    m.r.matrix[1] = c.v;
    regionList list{0, nullptr};
    EXPECT_EQ(region_map_to_list(&m, &list, 0), c.id ? 0 : ERR_INVALID_REGION_ID) << c.v;
    EXPECT_EQ(list.count, c.id ? 2 : 0) << c.v;
    if (c.id && list.count == 2) {
      EXPECT_EQ(list.items[c.v == 0 ? 0 : 1].region, c.v);
    }
    region_list_empty(&list);
  }

  // A plateau of exactly the minimum area stays; a dropped region frees its id for the next.
  Map p(W(0, 0, 5, 2));
  p.fill(kNoData);
  p.at(0, 0) = 1;
  p.at(2, 0) = p.at(3, 0) = p.at(2, 1) = p.at(3, 1) = 6;
  Shorts ids(W(0, 0, 5, 2));
  regionList list{0, nullptr};
  struct Area {
    int32_t min_area;
    int count;
  } const areas[] = {{1, 2}, {2, 1}, {4, 1}, {5, 0}};
  for (const Area& a : areas) {
    ASSERT_EQ(mt_label_equal_regions(&p, nullptr, a.min_area, &ids, &list), 0) << a.min_area;
    EXPECT_EQ(list.count, a.count) << a.min_area;
    if (a.count == 1) {
      EXPECT_EQ(list.items[0].value, 6);
      EXPECT_EQ(ids.at(2, 0), 0) << "the plateau takes the id of the dropped point";
      EXPECT_EQ(ids.at(0, 0), kNoRegion);
    }
  }
  region_list_empty(&list);

  // Size limits are inclusive: a 6 x 4 block (24 points), a 3 x 3 block (9), a 1 x 5 bar (5).
  Map m(W(100, 50, 20, 10));
  m.fill(kNoData);
  for (int y = 51; y < 55; ++y)
    for (int x = 101; x < 107; ++x) m.at(x, y) = 10;
  for (int y = 52; y < 55; ++y)
    for (int x = 110; x < 113; ++x) m.at(x, y) = 20;
  for (int y = 50; y < 55; ++y) m.at(118, y) = 30;
  struct Case {
    int32_t max_w, max_h, min_a, max_a;
    int err;
    windowInfo want;
  } const cases[] = {
      {3, 0, 0, 0, 0, W(110, 52, 3, 3)},  {2, 0, 0, 0, 0, W(118, 50, 1, 5)},  {6, 0, 0, 0, 0, W(101, 51, 6, 4)},
      {0, 4, 0, 0, 0, W(101, 51, 6, 4)},  {0, 0, 0, 9, 0, W(110, 52, 3, 3)},  {0, 0, 0, 24, 0, W(101, 51, 6, 4)},
      {0, 0, 0, 23, 0, W(110, 52, 3, 3)}, {0, 0, 9, 9, 0, W(110, 52, 3, 3)},  {4, 0, 10, 0, ERR_NOT_ENOUGH_DATA, W(0, 0, 0, 0)},
      {0, 0, 10, 9, ERR_PARAM_OUT_OF_RANGE, W(0, 0, 0, 0)}, {0, 0, -1, 0, ERR_PARAM_OUT_OF_RANGE, W(0, 0, 0, 0)},
      {0, 0, 0, -1, ERR_PARAM_OUT_OF_RANGE, W(0, 0, 0, 0)}, {0, -1, 0, 0, ERR_PARAM_OUT_OF_RANGE, W(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    windowInfo box = W(1, 1, 1, 1);
    double cx = -1, cy = -1;
    EXPECT_EQ(fid_find_sized_region(&m, nullptr, c.max_w, c.max_h, c.min_a, c.max_a, &box, &cx, &cy), c.err)
        << c.max_w << " " << c.max_h << " " << c.min_a << " " << c.max_a;
    EXPECT_TRUE(WindowIs(box, c.want)) << c.max_w << " " << c.max_h << " " << c.min_a << " " << c.max_a;
    if (c.err) {
      EXPECT_EQ(cx, 0);
    }
  }
}

TEST(RegionLists, CornerCubeCountsAndIntegerBoxCentres) {
  auto rec = [](int id, int x0, int x1, int y) {
    regionInfo r{};
    r.region = id;
    r.xmin = int16_t(x0), r.xmax = int16_t(x1), r.ymin = r.ymax = int16_t(y);
    return r;
  };
  // The box 10 .. 13 has its centre at 11 (integer division), level with the box 11 .. 11: the
  // lower id of the two, 2, joins the right three.
  regionInfo items[6] = {rec(3, 10, 13, 40), rec(5, 5, 5, 60), rec(0, 41, 41, 10), rec(2, 11, 11, 30),
                         rec(4, 5, 5, 50), rec(1, 40, 40, 20)};
  regionList list{6, items};
  ASSERT_EQ(mt_sort_corner_cube_regions(&list), 0);
  std::vector<int> got;
  for (const regionInfo& r : items) got.push_back(r.region);
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 5, 4, 3}));
  // Three facets: rightmost three, top to bottom.
  regionInfo three[3] = {rec(0, 1, 1, 9), rec(1, 2, 2, 3), rec(2, 3, 3, 6)};
  regionList l3{3, three};
  ASSERT_EQ(mt_sort_corner_cube_regions(&l3), 0);
  EXPECT_EQ(three[0].region, 1);
  EXPECT_EQ(three[1].region, 2);
  EXPECT_EQ(three[2].region, 0);
  for (int32_t n : {2, 5, 7}) {
    list.count = n;
    EXPECT_EQ(mt_sort_corner_cube_regions(&list), ERR_INVALID_PARAM) << n;
  }
}

}  // namespace

}  // namespace region_lists_test
