// Region operations: copying, invalidating and shifting data by region, relabelling, selecting the
// regions of a window, edge cuts and re-connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/phase_connect/phase_connect.h"
#include "core/region/region_ops.h"
#include "matrix_test_maps.h"

namespace region_ops_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

// A 6 x 4 region map over (10, 20): ids by column pairs, 1 | 2 | 3 (3 = both bits of 1 and 2).
struct Regions {
  Shorts map{W(10, 20, 6, 4)};
  Regions() {
    for (int y = 20; y < 24; ++y)
      for (int x = 10; x < 16; ++x) map.at(x, y) = int16_t(1 + (x - 10) / 2);
  }
};

TEST(RegionOps, MatchRules) {
  struct Case {
    const char* name;
    int16_t id;
    int match;
    int err;
    std::vector<int> columns;  // columns copied (relative), every row alike
  } cases[] = {
      {"equal", 2, 1, 0, {2, 3}},
      {"all bits of 1", 1, 2, 0, {0, 1, 4, 5}},
      {"a bit of 2", 2, 3, 0, {2, 3, 4, 5}},
      {"all bits of id 0 selects every point", 0, 2, 0, {0, 1, 2, 3, 4, 5}},
      {"a bit of id 0 selects none", 0, 3, 0, {}},
      {"match 4", 1, 4, ERR_INVALID_PARAM, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Regions r;
    Map src(W(10, 20, 6, 4)), dst(W(10, 20, 6, 4));
    fill_codes(src);
    src.at(10, 20) = kNoData;  // copied as it is
    dst.fill(-1);
    ASSERT_EQ(mt_copy_region_data(&src, nullptr, &r.map, c.id, c.match, &dst), c.err);
    for (int y = 20; y < 24; ++y)
      for (int x = 10; x < 16; ++x) {
        bool copied = std::find(c.columns.begin(), c.columns.end(), x - 10) != c.columns.end();
        EXPECT_EQ(dst.at(x, y), copied ? src.at(x, y) : -1) << x << "," << y;
      }
  }
}

TEST(RegionOps, CopyInvalidateAddAndMark) {
  Regions r;
  Map src(W(8, 18, 6, 6)), dst(W(10, 20, 6, 4));
  fill_codes(src);
  dst.fill(-1);
  windowInfo w = W(9, 19, 4, 4), outside = W(0, 0, 3, 3);
  EXPECT_EQ(mt_copy_region_data(&src, &outside, &r.map, 1, 1, &dst), ERR_IMPROPER_WINDOW);
  // Working window: w ∩ map ∩ dst = (10, 20, 3, 3); ids 1 there are columns 10 and 11.
  ASSERT_EQ(mt_copy_region_data(&src, &w, &r.map, 1, 1, &dst), 0);
  EXPECT_EQ(dst.at(10, 20), code(10, 20));
  EXPECT_EQ(dst.at(11, 22), code(11, 22));
  EXPECT_EQ(dst.at(11, 23), -1);
  EXPECT_EQ(dst.at(12, 20), -1);

  const int16_t ids[2] = {3, 1};
  Map all(W(10, 20, 6, 4));
  all.fill(-1);
  ASSERT_EQ(mt_copy_regions_data(&src, &r.map, ids, 2, 1, &all), 0);
  EXPECT_EQ(all.at(10, 21), code(10, 21));
  EXPECT_EQ(all.at(12, 21), -1);
  EXPECT_EQ(all.at(14, 21), -1) << "outside the source";

  Map d(W(10, 20, 6, 4));
  d.fill(5);
  d.at(14, 20) = kNoData;
  ASSERT_EQ(mt_add_to_region(&d, &r.map, 3, 1, 10), 0);
  EXPECT_EQ(d.at(14, 21), 15);
  EXPECT_EQ(d.at(14, 20), kNoData) << "invalid points stay invalid";
  EXPECT_EQ(d.at(12, 21), 5);
  ASSERT_EQ(mt_invalidate_region(&d, &r.map, 2, 1), 0);
  EXPECT_EQ(d.at(12, 23), kNoData);
  EXPECT_EQ(d.at(11, 23), 5);
  Map far(W(0, 0, 2, 2));
  EXPECT_EQ(mt_invalidate_region(&far, &r.map, 1, 1), ERR_WINDOWS_DISJOINT);

  Map data(W(10, 20, 3, 2));
  data.fill(1);
  data.at(11, 21) = kNoData;
  ASSERT_EQ(mt_mark_data_in_region_map(&data, nullptr, &r.map, 9), 0);
  EXPECT_EQ(r.map.at(11, 20), 9);
  EXPECT_EQ(r.map.at(11, 21), 1);
  EXPECT_EQ(r.map.at(13, 20), 2);
  shortmat empty{};
  EXPECT_EQ(mt_mark_data_in_region_map(&data, nullptr, &empty, 9), ERR_INVALID_PARAM);
}

TEST(RegionOps, Relabel) {
  Regions a, b;
  ASSERT_EQ(mt_relabel_region(&a.map, 2, &b.map, 0x10, 4), 0);
  EXPECT_EQ(b.map.at(12, 20), 0x12);
  EXPECT_EQ(b.map.at(10, 20), 1);
  ASSERT_EQ(mt_relabel_region(&a.map, 1, &b.map, 7, 1), 0);
  EXPECT_EQ(b.map.at(10, 23), 7);
  EXPECT_EQ(mt_relabel_region(&a.map, 1, &b.map, 7, 2), ERR_INVALID_PARAM);
}

// Three regions in a 20 x 10 map: A (id 0) inside the window, B (id 1) straddling its right edge
// with 6 of its 12 points inside, C (id 2) far outside.
struct Scene {
  Shorts map{W(0, 0, 20, 10)};
  Map data{W(0, 0, 20, 10)};
  regionInfo items[3];
  regionList list{3, items};
  windowInfo win = W(0, 0, 10, 10);
  Scene() {
    for (int i = 0; i < 200; ++i) map.r.matrix[i] = kNoRegion;
    data.fill(1);
    auto put = [&](int id, int x0, int y0, int w, int h) {
      for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) map.at(x, y) = int16_t(id);
      items[id] = {w * h, id, 0, 0, int16_t(x0), int16_t(y0), int16_t(x0 + w - 1), int16_t(y0 + h - 1)};
    };
    put(0, 2, 2, 3, 3);
    put(1, 7, 5, 6, 2);
    put(2, 16, 1, 2, 2);
  }
};

TEST(RegionOps, SelectingRegionsOfAWindow) {
  struct Case {
    double percent;
    std::vector<int16_t> ids;
  } cases[] = {{50, {0, 1, kNoRegion}}, {60, {0, kNoRegion, kNoRegion}}, {0, {0, 1, kNoRegion}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    Scene s;
    int16_t ids[3] = {7, 7, 7};
    ASSERT_EQ(mt_select_regions_in_window(&s.data, &s.win, &s.list, &s.map, c.percent, 1, ids), 0);
    EXPECT_EQ(std::vector<int16_t>(ids, ids + 3), c.ids);
    EXPECT_EQ(s.data.at(3, 3), kNoData);
    EXPECT_EQ(s.data.at(12, 6), c.ids[1] == 1 ? kNoData : 1) << "a chosen region goes as a whole";
    EXPECT_EQ(s.data.at(16, 1), 1);
  }
  Scene s;
  regionList none{0, nullptr};
  EXPECT_EQ(mt_select_regions_in_window(&s.data, &s.win, &none, &s.map, 50, 0, nullptr), 0);
  ASSERT_EQ(mt_invalidate_listed_regions(&s.data, &s.win, &s.list, &s.map, 50), 0);
  EXPECT_EQ(s.data.at(8, 5), kNoData);
}

TEST(RegionOps, EdgeRegionsAndIdsAtPixels) {
  Scene s;
  // B overlaps the window with 6 points: at most 50 % of its 12 points, so it is an edge region.
  ASSERT_EQ(mt_invalidate_edge_regions(&s.data, &s.win, nullptr, &s.list, &s.map, 40), 0);
  EXPECT_EQ(s.data.at(8, 5), 1);
  ASSERT_EQ(mt_invalidate_edge_regions(&s.data, &s.win, nullptr, &s.list, &s.map, 50), 0);
  EXPECT_EQ(s.data.at(8, 5), kNoData);
  EXPECT_EQ(s.data.at(3, 3), 1) << "regions inside the window are not edge regions";
  Scene t;
  windowInfo elsewhere = W(0, 8, 20, 2);
  ASSERT_EQ(mt_invalidate_edge_regions(&t.data, &t.win, &elsewhere, &t.list, &t.map, 50), 0);
  EXPECT_EQ(t.data.at(8, 5), 1) << "no point of the region in the second window";

  int32_t id = 5;
  ASSERT_EQ(mt_region_id_at(3, 4, &s.list, &s.map, &id), 0);
  EXPECT_EQ(id, 0);
  ASSERT_EQ(mt_region_id_at(6, 6, &s.list, &s.map, &id), 0);
  EXPECT_EQ(id, -1);
  regionList none{0, nullptr};
  EXPECT_EQ(mt_region_id_at(3, 4, &none, &s.map, &id), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(mt_region_id_at(3, 4, nullptr, &s.map, &id), ERR_INVALID_PARAM);
  int32_t n;
  ASSERT_EQ(mt_count_region_in_window(&s.win, &s.items[1], 1, &s.map, &n), 0);
  EXPECT_EQ(n, 6);
}

TEST(RegionOps, EdgeCuts) {
  auto cut = [](std::vector<int32_t> edge, uint8_t side, uint8_t inclusive) {
    Map m(W(0, 0, 4, 6));
    m.fill(1);
    mt_invalidate_by_edge(&m, edge.data(), side, inclusive);
    std::vector<std::string> rows;
    for (int y = 0; y < 6; ++y) {
      std::string r;
      for (int x = 0; x < 4; ++x) r += m.at(x, y) == kNoData ? '.' : '#';
      rows.push_back(r);
    }
    return rows;
  };
  using Pic = std::vector<std::string>;
  // A sloping edge from row 1 to row 4.
  EXPECT_EQ(cut({1, 2, 3, 4}, 1, 0), (Pic{"....", "#...", "##..", "###.", "####", "####"}));
  // The band covers rows 1 .. 3 only: row 4 is not touched even where the edge includes it.
  EXPECT_EQ(cut({1, 2, 3, 4}, 1, 1), (Pic{"....", "....", "#...", "##..", "####", "####"}));
  EXPECT_EQ(cut({1, 2, 3, 4}, 0, 0), (Pic{"####", "####", ".###", "..##", "....", "...."}));
  // Equal end values make the band empty: whole rows only.
  EXPECT_EQ(cut({2, 5, 0, 2}, 1, 0), (Pic{"....", "....", "####", "####", "####", "####"}));
  Map m(W(0, 0, 4, 6));
  m.fill(1);
  std::vector<int32_t> e = {1, 2, 3, 4};
  mt_invalidate_past_edge(&m, e.data(), 0);
  EXPECT_EQ(m.at(0, 1), kNoData);
  EXPECT_EQ(m.at(0, 0), 1);
}

TEST(RegionOps, Reconnection) {
  // Two areas and a speck; reconnecting with a minimum area of 3 drops the speck.
  Map m(W(5, 5, 8, 4));
  m.fill(kNoData);
  for (int y = 5; y < 9; ++y) m.at(5, y) = m.at(6, y) = 100 + y;
  for (int y = 5; y < 7; ++y) m.at(10, y) = m.at(11, y) = 7;
  m.at(12, 8) = 3;
  regionList list{0, nullptr};
  Shorts map(W(5, 5, 8, 4));
  EXPECT_EQ(cn_reconnect_regions(&m, nullptr, 3, 0, &list, nullptr), ERR_INVALID_PARAM);
  ASSERT_EQ(cn_reconnect_regions(&m, nullptr, 3, 0, &list, &map), 0);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.items[0].npoints, 8);
  EXPECT_EQ(m.at(12, 8), kNoData);
  EXPECT_EQ(m.at(5, 7), 107);
  EXPECT_EQ(map.at(10, 6), 1);
  region_list_empty(&list);

  // Within a window only the window's part is connected again; the rest stays.
  m.at(12, 8) = 3;
  m.at(5, 5) = 1;
  windowInfo right = W(9, 5, 4, 4), outside = W(9, 5, 9, 4);
  EXPECT_EQ(cn_reconnect_window(&m, &outside, 1, 0), ERR_INVALID_PARAM);
  ASSERT_EQ(cn_reconnect_window(&m, &right, 1, 3), 0);
  EXPECT_EQ(m.at(10, 5), kNoData) << "4 points: above the maximum area";
  EXPECT_EQ(m.at(12, 8), 3);
  EXPECT_EQ(m.at(5, 5), 1);
  ASSERT_EQ(cn_reconnect(&m, &m.r.window, 1), 0);
  EXPECT_EQ(m.at(5, 6), 106);
}

// The re-connection leaves discontinuities alone: a step of more than half a fringe between two
// halves of a map stays as it is (neither a search for a noise threshold nor the deletion of the
// region). Its regions are listed by size, largest first, and not by the distance from the largest.
TEST(RegionOps, ReconnectionResolutionAndOrder) {
  struct {
    int32_t step, want;
  } cases[] = {{4096, 4096}, {16000, 16000}, {20000, 20000}, {40000, 40000}};
  for (const auto& c : cases) {
    Map m(W(0, 0, 6, 3));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 6; ++x) m.at(x, y) = x < 3 ? 0 : c.step;
    ASSERT_EQ(cn_reconnect(&m, nullptr, 1), 0);
    EXPECT_EQ(m.at(4, 1) - m.at(1, 1), c.want) << c.step;
  }
  // Largest L (12 points), a middle-sized one far from it (6), a small one beside it (2).
  Map m(W(0, 0, 16, 8));
  m.fill(kNoData);
  for (int y = 1; y < 4; ++y)
    for (int x = 4; x < 8; ++x) m.at(x, y) = 9;
  for (int y = 6; y < 8; ++y)
    for (int x = 13; x < 16; ++x) m.at(x, y) = 7;
  m.at(9, 2) = m.at(10, 2) = 5;
  regionList list{0, nullptr};
  Shorts map(W(0, 0, 16, 8));
  ASSERT_EQ(cn_reconnect_regions(&m, nullptr, 1, 0, &list, &map), 0);
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.items[0].npoints, 12);
  EXPECT_EQ(list.items[1].npoints, 6);
  EXPECT_EQ(list.items[2].npoints, 2);
  region_list_empty(&list);
}

}  // namespace

}  // namespace region_ops_test
