// The slider region maps on the synthetic sliders of tools/slider_region_maps.py: each case's whole
// code map against the one its geometry gives, then the errors and what they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/kernels/rail_edges.h"
#include "analysis/texture/profiles/edge_probe.h"
#include "analysis/slider/slider_regions.h"
#include "core/errors.h"
#include "core/map/matrix_fill.h"
#include "core/record_alloc.h"
#include "slider_reference.h"
#include "test_maps.h"

namespace slider_region_maps_test {

namespace {

const SliderReference& fixture() {
  static const SliderReference r = read_slider_fixture("slider_regions.txt");
  return r;
}

const SliderRef* ref_of(const std::string& map, const std::string& key) {
  for (const auto& r : fixture().refs)
    if (r.map == map && r.key == key) return &r;
  return nullptr;
}

// A case's slider in a map whose window starts at (3, 2), with a region map of that window.
struct Slider {
  Map data;
  shortmat regions{};
  explicit Slider(const SliderMap& s) : data(windowInfo{3, 2, int16_t(s.w), int16_t(s.h)}) {
    std::copy(s.v.begin(), s.v.end(), data.m.matrix);
    dm_init_short(&regions);
    regions.window = data.m.window;
    EXPECT_EQ(dm_alloc_short(&regions), 0);
  }
  ~Slider() { dm_free_short(&regions); }
  int run(const std::vector<double>& a, double* skew) {
    return rw_rail_slider_regions(&data.m, &regions, &data.m.window, int(a[0]), int32_t(a[1]), int(a[2]), int(a[3]),
                                  int(a[4]), int32_t(a[5]), int(a[6]), 0.2, a.size() > 7 ? int(a[7]) : 0, skew);
  }
};

// The first few points where a region map differs from the expected one, and how many do.
int differences(const shortmat& got, const SliderMap& want) {
  int wrong = 0;
  for (int i = 0; i < want.w * want.h; ++i)
    if (got.matrix[i] != int16_t(want.v[size_t(i)]) && wrong++ < 5)
      ADD_FAILURE() << "row " << i / want.w << " column " << i % want.w << ": " << got.matrix[i] << ", expected "
                    << want.v[size_t(i)];
  return wrong;
}

TEST(RailSliderRegions, CodeMapsOfTheFamily) {
  // Two rails (no taper, a fixed cut, twist boxes hidden and shown, thirds on two cuts and circles), three rails
  // clean and with a stray strip that gives eight bands, "TPC 1", "TPC 2" and a skewed two-rail
  // slider.
  for (const char* name : {"two", "two_fixed", "two_boxes", "two_boxes_shown", "two_thirds", "two_thirds_29",
                           "two_circles", "three", "three_stray", "tpc1", "tpc2", "two_skew"}) {
    SCOPED_TRACE(name);
    const SliderRef* args = ref_of(name, "args");
    ASSERT_NE(args, nullptr);
    const SliderMap& want = fixture().maps.at(std::string(name) + ".codes");
    Slider s(fixture().maps.at(name));
    double skew = 99;
    ASSERT_EQ(s.run(args->values, &skew), 0);
    EXPECT_EQ(differences(s.regions, want), 0);
    // With the outlines shown the returned data has lost their points and the cut line.
    const auto data = fixture().maps.find(std::string(name) + ".data");
    if (data != fixture().maps.end()) {
      EXPECT_TRUE(std::equal(data->second.v.begin(), data->second.v.end(), s.data.m.matrix));
    }
    const SliderRef* expected_skew = ref_of(name, "skew");
    EXPECT_NEAR(skew, expected_skew ? expected_skew->values[0] : 0.0, 1e-9);
  }
}

TEST(RailSliderRegions, TpcCutsTheEdgeLinesFromTheData) {
  // Cut thickness 1, 3 and 5: the edge column alone, with its neighbours, and with the columns two
  // away, in every row; the rest is as it was.
  const SliderMap& tpc = fixture().maps.at("tpc1");
  const SliderRef* edges = ref_of("tpc1", "edges");
  ASSERT_NE(edges, nullptr);
  for (const int thickness : {1, 3, 5}) {
    SCOPED_TRACE(thickness);
    std::vector<double> args = ref_of("tpc1", "args")->values;
    args[3] = thickness;
    Slider s(tpc);
    double skew = 0;
    ASSERT_EQ(s.run(args, &skew), 0);
    int wrong = 0;
    for (int r = 0; r < tpc.h; ++r)
      for (int c = 0; c < tpc.w; ++c) {
        bool cut = false;
        for (double e : edges->values) cut = cut || std::abs(c - int(e)) <= thickness / 2;
        if (s.data.at(r, c) != (cut ? kNoData : tpc.v[size_t(r * tpc.w + c)]) && wrong++ < 5)
          ADD_FAILURE() << r << "," << c;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// Ten edge bands are recorded: a two-rail slider whose left rail's inner edge sits at a different
// column in each tenth of the rows (10, 12, ..., 20, then 28 over the last 10 rows) has eight bands
// left of the right rail's two. The middle column of the data (2 + 55) / 2 = 28 makes the band at
// 28 a right band, dropped there as the weakest; on the left the outer edge and, of the equal inner
// bands, the last (20) stay.
TEST(RailSliderRegions, TenBandsAndTheMiddleColumn) {
  SliderMap m;
  m.w = 60;
  m.h = 70;
  m.v.assign(size_t(m.w * m.h), kNoData);
  for (int r = 0; r < m.h; ++r) {
    const int inner = r < 60 ? 10 + 2 * (r / 10) : 28;
    for (int c = 2; c <= inner; ++c) m.v[size_t(r * m.w + c)] = 100;
    for (int c = 40; c <= 55; ++c) m.v[size_t(r * m.w + c)] = 100;
  }
  Slider s(m);
  double skew = 1;
  ASSERT_EQ(s.run({0, 5, 0, 0, 0, 0, 0}, &skew), 0);
  EXPECT_EQ(skew, 0);
  // Rail edges 2, 20, 40, 55 and the middle (20 + 40) / 2 = 30.
  const struct {
    int column, band;
  } expect[] = {{1, 1}, {3, 2}, {20, 2}, {21, 4}, {25, 4}, {30, 4}, {31, 8}, {40, 8}, {41, 16}, {55, 16}, {56, 32}};
  for (const auto& e : expect) EXPECT_EQ(s.regions.matrix[30 * m.w + e.column] & 0x3F, e.band) << e.column;
  for (int c : {2, 20, 30, 40, 55}) EXPECT_TRUE(s.regions.matrix[30 * m.w + c] & 0x8000) << c;
}

// The steps of the rail-slider map on small maps, by their rules.
TEST(RailSliderRegions, EdgeStrengthBoundariesRowsAndSkew) {
  // Edge strength: (|2 z[c+2] - 2 z[c-2]| + |z[c+1] - z[c-1]|) / 8 where the pairs have data, kept
  // above the threshold; the first two and last two columns never carry a value.
  Map z(windowInfo{0, 0, 8, 2});
  const int32_t row[8] = {0, 10, 20, 40, 80, 80, kNoData, 100};
  for (int r = 0; r < 2; ++r) std::copy(row, row + 8, &z.at(r, 0));
  Map e(windowInfo{0, 0, 8, 2}, 0);
  ASSERT_EQ(rw_edge_strength_map(&z.m, &e.m, 5), 0);
  const int32_t want[8] = {kNoData, kNoData, 190 / 8, 200 / 8, kNoData, 120 / 8, kNoData, kNoData};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 8; ++c) EXPECT_EQ(e.at(r, c), want[c]) << r << "," << c;
  // The percentile: 1 to 100 once each; from the top, the 26th value exceeds a quarter of them.
  Map ramp(windowInfo{0, 0, 100, 1});
  for (int c = 0; c < 100; ++c) ramp.at(0, c) = c + 1;
  int32_t level = 0;
  ASSERT_EQ(rw_edge_percentile(&ramp.m, 0.75, &level), 0);
  EXPECT_EQ(level, 75);

  // Data boundaries of a row with data in columns 0-4 and 6-9: two rails mark the first and last
  // points and the nearest data at and on each side of the middle column 4 (4 itself); three rails
  // every point beside a gap and both ends; other modes nothing.
  Map d(windowInfo{0, 0, 10, 1});
  for (int c = 0; c < 10; ++c) d.at(0, c) = c == 5 ? kNoData : 7;
  struct Mode {
    int mode;
    std::vector<int> marked;
  } const modes[] = {{0, {0, 4, 9}}, {1, {0, 4, 6, 9}}, {2, {}}};
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.mode);
    Map edges(windowInfo{0, 0, 10, 1}, kNoData);
    rw_mark_data_boundaries(&d.m, &edges.m, m.mode);
    for (int c = 0; c < 10; ++c) {
      const bool want_mark = std::find(m.marked.begin(), m.marked.end(), c) != m.marked.end();
      EXPECT_EQ(edges.at(0, c), want_mark ? 10 : kNoData) << c;
    }
  }

  // Rows: lopoff to the cut row T, ABS to the taper row, taper beyond; the taper row of the left
  // rail (L) left of the middle column M, else the right rail's (R). The outline takes the cut row
  // and the taper row chosen by the last row's middle column.
  shortmat rows{};
  dm_init_short(&rows);
  rows.window = {0, 0, 2, 6};
  ASSERT_EQ(dm_alloc_short(&rows), 0);
  mt_fill_short(&rows, 0);
  const int32_t M[6] = {2, 1, 1, 1, 1, 1}, T[2] = {1, 1}, L[2] = {3, 3}, R[2] = {4, 4};
  rw_mark_slider_rows(&rows, M, T, L, R);
  constexpr int16_t O = int16_t(0x8000);
  const int16_t codes[6][2] = {{64, 64}, {O, O}, {128, 128}, {O, 128}, {256, O}, {256, 256}};
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_EQ(rows.matrix[r * 2 + c], codes[r][c]) << r << "," << c;
  dm_free_short(&rows);

  // Skew: the mean of the left edge's slope (1 column a row) and the right edge's (0).
  Map slanted(windowInfo{0, 0, 40, 20}, kNoData);
  slanted.fill([](int r, int c) { return c >= 5 + r && c <= 30 ? 100 : kNoData; });
  double slope = 0;
  ASSERT_EQ(rw_slider_skew(&slanted.m, &slanted.m.window, &slope), 0);
  EXPECT_NEAR(slope, 0.5, 1e-9);
}

TEST(RailSliderRegions, ErrorsAndWhatTheyLeave) {
  const SliderMap& two = fixture().maps.at("two");
  struct Case {
    const char* what;
    std::vector<double> args;
    int err;
  };
  const Case cases[] = {
      {"slider type 3 is not a rail slider", {3, 5, 0, 0, 0, 0, 0}, ERR_INVALID_PARAM},
      {"TPC cut thickness 2", {2, 5, 0, 2, 0, 0, 0}, ERR_INVALID_PARAM},
      {"taper cut thickness 4 with auto cut", {0, 5, 4, 0, 1, 0, 0}, ERR_INVALID_PARAM},
      {"fixed cut at 0 rows", {0, 5, 3, 0, 2, 0, 0}, ERR_RW_INVALID_TAPER_LOC},
      {"twist mode 4, after edges and taper", {0, 5, 3, 0, 2, 30, 4}, ERR_INVALID_PARAM},
      {"three rails on a two-rail slider: four bands", {1, 5, 0, 0, 0, 0, 0}, ERR_RW_TOO_FEW_EDGES},
      {"slider type 4 is not a rail slider", {4, 5, 0, 0, 0, 0, 0}, ERR_INVALID_PARAM},
      {"slider type 6 is not a rail slider", {6, 5, 0, 0, 0, 0, 0}, ERR_INVALID_PARAM},
      {"TPC cut thickness 0", {5, 5, 0, 0, 0, 0, 0}, ERR_INVALID_PARAM},
      {"TPC cut thickness 6", {2, 5, 0, 6, 0, 0, 0}, ERR_INVALID_PARAM},
      {"taper cut thickness 2 with fixed cut", {0, 5, 2, 0, 2, 30, 0}, ERR_INVALID_PARAM},
      {"taper cut thickness 6 with auto cut", {0, 5, 6, 0, 1, 0, 0}, ERR_INVALID_PARAM},
      {"fixed cut at -1 rows", {0, 5, 3, 0, 2, -1, 0}, ERR_RW_INVALID_TAPER_LOC},
      {"twist mode -1, after edges and taper", {0, 5, 3, 0, 2, 30, -1}, ERR_INVALID_PARAM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Slider s(two);
    std::fill(s.regions.matrix, s.regions.matrix + two.w * two.h, int16_t(7));
    double skew = 99;
    EXPECT_EQ(s.run(c.args, &skew), c.err);
    EXPECT_EQ(skew, 99);
    EXPECT_TRUE(std::equal(two.v.begin(), two.v.end(), s.data.m.matrix)) << "the caller's data is unchanged";
    // The checks come before the region map is cleared.
    const bool checked_first = c.err == ERR_INVALID_PARAM && c.args[6] >= 0 && c.args[6] <= 3;
    EXPECT_EQ(s.regions.matrix[0], checked_first || c.err == ERR_RW_INVALID_TAPER_LOC ? 7 : 0);
  }
  // Just inside each check: a cut thickness of 1 or 5, a fixed cut at 1 row, the thirds twist.
  const Case accepted[] = {
      {"TPC cut thickness 1", {2, 5, 0, 1, 0, 0, 0}, 0},       {"TPC cut thickness 5", {2, 5, 0, 5, 0, 0, 0}, 0},
      {"taper cut thickness 1", {0, 5, 1, 0, 2, 30, 0}, 0},    {"taper cut thickness 5", {0, 5, 5, 0, 2, 30, 0}, 0},
      {"fixed cut at 1 row", {0, 5, 3, 0, 2, 1, 0}, 0},        {"twist mode 3", {0, 5, 3, 0, 2, 30, 3}, 0},
      {"any taper cut without a taper cut mode", {0, 5, 4, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.what);
    Slider s(c.args[0] == 2 ? fixture().maps.at("tpc1") : two);
    double skew = 99;
    EXPECT_EQ(s.run(c.args, &skew), c.err);
  }
  // One rail left: two bands are too few.
  SliderMap one = two;
  for (int r = 0; r < one.h; ++r)
    for (int col = 32; col < one.w; ++col) one.v[size_t(r * one.w + col)] = kNoData;
  Slider s(one);
  double skew = 0;
  EXPECT_EQ(s.run({0, 5, 0, 0, 0, 0, 0}, &skew), ERR_RW_TOO_FEW_EDGES);
}

// A generic-rail case: type, cut, taper cut, align, taper mode, taper location, hogout, twist,
// three rails, rail width; the data's window starts at (3, 2) and holds only data rows.
int run_generic(Slider& s, const std::vector<double>& a, double* angle) {
  return rw_generic_rail_regions(&s.data.m, &s.regions, &s.data.m.window, int32_t(a[1]), int(a[2]), int(a[0]),
                                 int(a[3]), int(a[4]), int32_t(a[5]), int32_t(a[6]), int(a[7]), 0, a[8] != 0, angle,
                                 int32_t(a[9]), 0);
}

TEST(GenericRailRegions, CodeMapsOfTheFamily) {
  // Generic two and three rails and Split three rails (whole regions), Bisect three rails aligned on
  // the left edge, Defined three rails of 14 columns, "Thirds" twist, and a Bisect slider with a
  // measured cavity.
  for (const char* name :
       {"generic2", "generic2_thirds", "generic3", "split3", "bisect3", "defined3", "bisect2_cavity"}) {
    SCOPED_TRACE(name);
    const SliderRef* args = ref_of(name, "args");
    ASSERT_NE(args, nullptr);
    Slider s(fixture().maps.at(name));
    double angle = 99;
    ASSERT_EQ(run_generic(s, args->values, &angle), 0);
    EXPECT_EQ(differences(s.regions, fixture().maps.at(std::string(name) + ".codes")), 0);
    EXPECT_NEAR(angle, 0, 1e-12);
  }
}

// A Generic slider's region straddling the rail windows is taken for a side rail from 51 % of its
// points in that window, for the centre from 40 %. Flat rails of 6 columns bound the data window
// (x 0 .. m - 1); the block of 100 points (rows 5-14 of 10 columns, one point moved across) has
// 51 of its points in the left half (m = 40), or 40 in the centre third (m = 60, columns 20-39).
TEST(GenericRailRegions, AStraddlingRegionByItsShareOfPoints) {
  struct Case {
    const char* what;
    int type, m, blockX;
    int moved;  // +1: one point moved from the right of the block to its left, -1 the other way
    int16_t code;
  };
  const Case cases[] = {
      {"51 % in the left half", 6, 40, 15, +1, 130},
      {"50 % in the left half", 6, 40, 15, 0, 0},
      {"40 % in the centre third", 7, 60, 36, 0, 136},
      {"39 % in the centre third", 7, 60, 36, -1, 144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SliderMap flat;
    flat.w = c.m;
    flat.h = 20;
    flat.v.assign(size_t(c.m * 20), kNoData);
    auto put = [&](int r, int col, int32_t v) { flat.v[size_t(r * c.m + col)] = v; };
    for (int r = 0; r < 20; ++r)
      for (int col = 0; col < 6; ++col) put(r, col, 0), put(r, c.m - 1 - col, 0);
    for (int r = 5; r < 15; ++r)
      for (int col = c.blockX; col < c.blockX + 10; ++col) put(r, col, 0);
    if (c.moved > 0) put(14, c.blockX + 9, kNoData), put(15, c.blockX, 0);
    if (c.moved < 0) put(5, c.blockX, kNoData), put(4, c.blockX + 9, 0);
    Slider s(flat);
    double angle = 0;
    ASSERT_EQ(run_generic(s, {double(c.type), 0, 0, 0, 0, 0, 0, 0, c.type == 7 ? 1.0 : 0.0, 0}, &angle), 0);
    // A point of the block on its right side.
    const int x = c.blockX + 7, y = 10;
    EXPECT_EQ(s.regions.matrix[y * s.regions.window.width + x], c.code);
  }
}

TEST(GenericRailRegions, Errors) {
  const SliderMap& two = fixture().maps.at("generic2");
  struct Case {
    const char* what;
    std::vector<double> args;
    int err;
  };
  const Case cases[] = {
      {"slider type 8", {8, 5, 3, 0, 2, 40, 0, 0, 0, 0}, ERR_INVALID_PARAM},
      {"taper cut thickness 2 with a fixed cut", {6, 5, 2, 0, 2, 40, 0, 0, 0, 0}, ERR_INVALID_PARAM},
      {"Defined without a rail width", {15, 5, 3, 0, 2, 40, 0, 0, 1, 0}, ERR_RW_CANT_FIND_RAILS},
      {"hogout above 90 % of 60 columns", {6, 5, 3, 0, 2, 40, 55, 0, 0, 0}, ERR_RW_INVALID_HOGOUT_WIDTH},
      {"fixed cut beyond the data's 50 rows", {6, 5, 3, 0, 2, 51, 0, 0, 0, 0}, ERR_RW_INVALID_TAPER_LOC},
      {"auto cut at a negative location", {6, 5, 3, 0, 1, -1, 0, 0, 0, 0}, ERR_RW_INVALID_TAPER_LOC},
      {"step past the 46 rows left after the cut", {6, 5, 0, 0, 3, 46, 0, 0, 0, 0}, ERR_RW_INVALID_TAPER_LOC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Slider s(two);
    double angle = 0;
    EXPECT_EQ(run_generic(s, c.args, &angle), c.err);
  }
  // At the edges the checks let the run go on (whatever the finder makes of it later).
  const Case edges[] = {
      {"hogout of 90 % of 60 columns", {6, 5, 3, 0, 2, 40, 54, 0, 0, 0}, ERR_RW_INVALID_HOGOUT_WIDTH},
      {"fixed cut at the data's 50th row", {6, 5, 3, 0, 2, 50, 0, 0, 0, 0}, ERR_RW_INVALID_TAPER_LOC},
      {"fixed cut at row 1", {6, 5, 3, 0, 2, 1, 0, 0, 0, 0}, ERR_RW_INVALID_TAPER_LOC},
      {"auto cut at location 0", {6, 5, 3, 0, 1, 0, 0, 0, 0, 0}, ERR_RW_INVALID_TAPER_LOC},
      {"taper cut thickness 1", {6, 5, 1, 0, 2, 40, 0, 0, 0, 0}, ERR_INVALID_PARAM},
      {"taper cut thickness 5", {6, 5, 5, 0, 2, 40, 0, 0, 0, 0}, ERR_INVALID_PARAM},
      {"Defined with a rail width of 1", {15, 5, 3, 0, 2, 40, 0, 0, 1, 1}, ERR_RW_CANT_FIND_RAILS},
  };
  for (const Case& c : edges) {
    SCOPED_TRACE(c.what);
    Slider s(two);
    double angle = 0;
    EXPECT_NE(run_generic(s, c.args, &angle), c.err);
  }
}

// An AAB or proximity case: type, cut, taper cut, taper mode, taper location, proximity length,
// hogout, filter, proximity filter, mode g, overlap, trim passes, minimum ABS area.
int run_aab(Slider& s, const std::vector<double>& a, double* angle) {
  return rw_aab_prox_regions(&s.data.m, &s.regions, int32_t(a[1]), int(a[2]), int(a[3]), int32_t(a[4]),
                             int32_t(a[5]), int(a[0]), int32_t(a[6]), angle, a[7] != 0, int(a[8]), int(a[9]),
                             a[10] != 0, int(a[11]), a[12], kNoData);
}

TEST(AabProximityRegions, CodeMapsOfTheFamily) {
  // "AAB 1 (Wide)" with its cavity, cross bar and found taper; "Proximity" with its centre pad,
  // whose side pads are only the points of their slope band: there an ABS code may be missing
  // (no more than a third of them), but no other code may differ.
  // "AAB 1" runs on the same slider as "AAB 1 (Wide)" without the filter and with the acceleration
  // band: the same map but for pad points outside its band.
  const std::pair<const char*, const char*> cases[] = {
      {"aab1_wide", "aab1_wide"}, {"aab1", "aab1_wide"}, {"proximity", "proximity"}};
  for (const auto& [name, map] : cases) {
    SCOPED_TRACE(name);
    const SliderRef* args = ref_of(name, "args");
    ASSERT_NE(args, nullptr);
    Slider s(fixture().maps.at(map));
    double angle = 99;
    ASSERT_EQ(run_aab(s, args->values, &angle), 0);
    EXPECT_NEAR(angle, 0, 1e-12);
    const SliderMap& want = fixture().maps.at(std::string(map) + ".codes");
    if (!ref_of(name, "band")) {
      EXPECT_EQ(differences(s.regions, want), 0);
      continue;
    }
    int pads = 0, missing = 0, wrong = 0;
    for (int i = 0; i < want.w * want.h; ++i) {
      const int16_t got = s.regions.matrix[i], w = int16_t(want.v[size_t(i)]);
      const bool pad = w == 130 || w == 144;
      pads += pad;
      missing += pad && got == 0;
      if (got != w && !(pad && got == 0) && wrong++ < 5)
        ADD_FAILURE() << "row " << i / want.w << " column " << i % want.w << ": " << got << ", expected " << w;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(missing * 3, pads);
  }
}

// A hogout wider than 90 % of the 60 columns works as (int)(0.9 x 60) = 54; one of 54 is taken as
// it is, so both give the same map; 52 gives another.
TEST(Aab2Regions, TheHogoutIsLimitedToNinetyPercentOfTheWidth) {
  const SliderMap& aab2 = fixture().maps.at("aab2");
  auto codes = [&](int32_t hogout) {
    Slider s(aab2);
    double angle = 0;
    EXPECT_EQ(rw_aab2_regions(&s.data.m, &s.regions, 5, hogout, kNoData, &angle), 0) << hogout;
    return std::vector<int16_t>(s.regions.matrix, s.regions.matrix + 60 * 80);
  };
  const std::vector<int16_t> at54 = codes(54);
  EXPECT_EQ(codes(55), at54);
  EXPECT_EQ(codes(1000), at54);
  EXPECT_NE(codes(52), at54);
}

TEST(Aab2Regions, CodeMapOfTheGenerator) {
  Slider s(fixture().maps.at("aab2"));
  const std::vector<double>& a = ref_of("aab2", "args")->values;
  double angle = 99;
  ASSERT_EQ(rw_aab2_regions(&s.data.m, &s.regions, int32_t(a[0]), int32_t(a[1]), kNoData, &angle), 0);
  EXPECT_EQ(differences(s.regions, fixture().maps.at("aab2.codes")), 0);
  EXPECT_NEAR(angle, 0, 1e-12);
}

TEST(AabProximityRegions, NoHogoutNoCavityNorCrossBar) {
  Slider s(fixture().maps.at("aab1_wide"));
  std::vector<double> args = ref_of("aab1_wide", "args")->values;
  args[6] = 0;
  double angle = 0;
  ASSERT_EQ(run_aab(s, args, &angle), 0);
  int cavity = 0, bar = 0, pads = 0;
  for (int i = 0; i < 60 * 80; ++i) {
    cavity += s.regions.matrix[i] == 2048;
    bar += s.regions.matrix[i] == 260;
    pads += s.regions.matrix[i] == 130 || s.regions.matrix[i] == 144;
  }
  EXPECT_EQ(cavity, 0);
  EXPECT_EQ(bar, 0);
  EXPECT_GT(pads, 0);
}

TEST(AabProximityRegions, Errors) {
  const SliderMap& aab = fixture().maps.at("aab1_wide");
  struct Case {
    const char* what;
    std::vector<double> args;
    int err;
  };
  const Case cases[] = {
      {"taper location at the data's 80 rows", {3, 5, 3, 1, 80, 0, 20, 0, 0, 0, 0, 0, 0}, ERR_RW_INVALID_TAPER_LOC},
      {"proximity length at the data's 80 rows", {8, 5, 3, 0, 0, 80, 20, 0, 1, 0, 0, 0, 0}, ERR_RW_INVALID_PROX_LEN},
      {"fixed cut with the proximity length at the taper location", {8, 5, 3, 2, 30, 30, 20, 0, 1, 0, 0, 0, 0},
       ERR_RW_INVALID_TAPER_LOC},
      {"step without a taper location", {3, 5, 0, 3, 0, 0, 20, 0, 0, 0, 0, 0, 0}, ERR_RW_INVALID_TAPER_LOC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Slider s(aab);
    double angle = 0;
    EXPECT_EQ(run_aab(s, c.args, &angle), c.err);
  }
  // Just inside each check the run goes on.
  const Case edges[] = {
      {"taper location at row 79", {3, 5, 3, 1, 79, 0, 20, 0, 0, 0, 0, 0, 0}, ERR_RW_INVALID_TAPER_LOC},
      {"proximity length of 79 rows", {8, 5, 3, 0, 0, 79, 20, 0, 1, 0, 0, 0, 0}, ERR_RW_INVALID_PROX_LEN},
      {"fixed cut one row past the proximity length", {8, 5, 3, 2, 31, 30, 20, 0, 1, 0, 0, 0, 0}, ERR_RW_INVALID_TAPER_LOC},
  };
  for (const Case& c : edges) {
    SCOPED_TRACE(c.what);
    Slider s(aab);
    double angle = 0;
    EXPECT_NE(run_aab(s, c.args, &angle), c.err);
  }
}

TEST(LeftEdgeAngle, FortyFiveDegreesAndNoEdge) {
  // Two probes march from the left end of the middle row of 40, one across rows 14..9, the other
  // across rows 26..31 (nearest first), each until it has met 2 data pixels. An edge moving one
  // column a row is met at (15, 10) and (32, 26): atan(17 / 16), the probes' own points rather
  // than the slope of 1 itself.
  Map m(windowInfo{0, 0, 80, 40}, kNoData);
  m.fill([](int r, int c) { return c >= 5 + r ? 100 : kNoData; });
  double angle = 0;
  ASSERT_EQ(rw_left_edge_angle(&m.m, 8, 6, 50, &angle), 0);
  EXPECT_NEAR(angle, std::atan(17.0 / 16.0), 1e-12);
  // An edge that slants above the middle and stands upright below it: (15, 10) and (25, 27),
  // atan(10 / 17); the rows near the top and bottom do not count.
  Map kinked(windowInfo{0, 0, 80, 40}, kNoData);
  kinked.fill([](int r, int c) { return c >= std::min(5 + r, 25) ? 100 : kNoData; });
  ASSERT_EQ(rw_left_edge_angle(&kinked.m, 8, 6, 50, &angle), 0);
  EXPECT_NEAR(angle, std::atan(10.0 / 17.0), 1e-12);
  Map empty(windowInfo{0, 0, 8, 8}, kNoData);
  angle = 1;
  EXPECT_EQ(rw_left_edge_angle(&empty.m, 8, 6, 50, &angle), 0);
  EXPECT_EQ(angle, 0);
}

TEST(RailSliderRegions, AutoCutFindsTheTaperOnEachRail) {
  // The two-rail slider with a taper dropping 3000 counts a row after row 35, its last flat row:
  // each rail's taper line lies within a row of that kink, the taper code follows it and the
  // data lose the line with its neighbours (cut thickness 3).
  SliderMap m = fixture().maps.at("two");
  constexpr int kKink = 35;
  for (int r = kKink + 1; r < m.h; ++r)
    for (int c = 0; c < m.w; ++c)
      if (m.v[size_t(r * m.w + c)] != kNoData) m.v[size_t(r * m.w + c)] -= 3000 * (r - kKink);
  Slider s(m);
  double skew = 1;
  ASSERT_EQ(s.run({0, 5, 3, 0, 1, 0, 0}, &skew), 0);
  EXPECT_EQ(skew, 0);
  for (int c : {12, 48}) {  // inside the left and the right rail
    SCOPED_TRACE(c);
    int line = -1;
    for (int r = 0; r < m.h && line < 0; ++r)
      if (s.regions.matrix[r * m.w + c] & 0x8000 && r > 10) line = r;
    EXPECT_GE(line, kKink - 1);
    EXPECT_LE(line, kKink);
    for (int r = line + 1; r < m.h; ++r) EXPECT_TRUE(s.regions.matrix[r * m.w + c] & 256) << r;
    for (int r = 10; r < line; ++r) EXPECT_EQ(s.regions.matrix[r * m.w + c] & 0x180, 128) << r;
    for (int r = line - 1; r <= line + 1; ++r) EXPECT_EQ(s.data.at(r, c), kNoData) << r;
    EXPECT_NE(s.data.at(line - 2, c), kNoData);
  }
}

}  // namespace

}  // namespace slider_region_maps_test
