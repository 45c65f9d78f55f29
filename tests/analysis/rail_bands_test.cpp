// The reduction of a rail slider's edge bands to its four rail edges, and the rule for three-rail
// sliders: the data's thirds keep two bands each, the outer rails' and the centre rail's.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/slider/rail_bands.h"
#include "core/errors.h"

namespace rail_bands_test {

namespace {

// Bands of 5 columns at the given first columns, with peaks.
std::vector<edgeBand> bands(std::initializer_list<std::pair<int32_t, int32_t>> at) {
  std::vector<edgeBand> b;
  for (const auto& [x, peak] : at) b.push_back({x, x + 4, peak});
  return b;
}
std::vector<int32_t> firsts(const std::vector<edgeBand>& b, int32_t n) {
  std::vector<int32_t> f;
  for (int32_t i = 0; i < n; ++i) f.push_back(b[size_t(i)].first);
  return f;
}

TEST(RailBands, TwoRailsKeepTheStrongestTwoOnEachSide) {
  // Five bands left of the middle (150) and three right of it.
  auto b = bands({{10, 50}, {30, 90}, {60, 40}, {80, 95}, {100, 20}, {200, 70}, {220, 10}, {280, 60}});
  int32_t n = int32_t(b.size());
  rw_keep_outer_edges(b.data(), &n, 150);
  EXPECT_EQ(firsts(b, n), (std::vector<int32_t>{30, 80, 200, 280}));
  ASSERT_EQ(rw_select_rail_edges(b.data(), &n, false), 0);
  // Three bands are too few.
  auto three = bands({{10, 50}, {60, 40}, {200, 70}});
  n = 3;
  rw_keep_outer_edges(three.data(), &n, 150);
  EXPECT_EQ(rw_select_rail_edges(three.data(), &n, false), ERR_RW_TOO_FEW_EDGES);
  // Of equal peaks the first goes; a band centred on the middle column is a right band.
  auto tied = bands({{10, 50}, {30, 50}, {60, 90}, {148, 99}, {200, 70}, {280, 60}});
  n = int32_t(tied.size());
  rw_keep_outer_edges(tied.data(), &n, 150);
  EXPECT_EQ(firsts(tied, n), (std::vector<int32_t>{30, 60, 148, 200}));
}

TEST(RailBands, ThreeRailsKeepTheOuterAndCentreRailsByPosition) {
  // A slider over columns 0-299 (thirds at 100 and 200): rail edges at 10, 60 | 130, 170 | 240, 290,
  // each third with weaker stray bands.
  struct Case {
    const char* what;
    std::vector<edgeBand> in;
    int err;
    std::vector<int32_t> edges;
  };
  const Case cases[] = {
      {"strays dropped, six bands", bands({{10, 90}, {30, 20}, {60, 80}, {130, 70}, {150, 30}, {170, 75}, {240, 85},
                                           {280, 15}, {290, 95}}),
       0, {10, 60, 240, 290}},
      {"one centre edge: five bands", bands({{10, 90}, {60, 80}, {130, 70}, {240, 85}, {290, 95}}), 0,
       {10, 60, 240, 290}},
      {"strong strays in the middle stay there", bands({{10, 90}, {60, 80}, {110, 99}, {130, 70}, {150, 98},
                                                        {240, 85}, {290, 95}}),
       0, {10, 60, 240, 290}},
      {"no centre rail: four bands", bands({{10, 90}, {60, 80}, {240, 85}, {290, 95}}), ERR_RW_TOO_FEW_EDGES, {}},
      {"an outer rail's edge missing", bands({{10, 90}, {60, 80}, {130, 70}, {170, 75}, {290, 95}}),
       ERR_RW_TOO_FEW_EDGES, {}},
      {"the left rail's outer edge missing", bands({{60, 80}, {130, 70}, {170, 75}, {240, 85}, {290, 95}}),
       ERR_RW_TOO_FEW_EDGES, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<edgeBand> b = k.in;
    int32_t n = int32_t(b.size());
    int err = rw_keep_three_rail_edges(b.data(), &n, 0, 299);
    if (!err) err = rw_select_rail_edges(b.data(), &n, true);
    EXPECT_EQ(err, k.err);
    if (!k.err) {
      EXPECT_EQ(n, 4);
      EXPECT_EQ(firsts(b, n), k.edges);
    }
  }
  // Step 12's own limits: seven bands are too many.
  auto seven = bands({{10, 1}, {20, 1}, {30, 1}, {40, 1}, {50, 1}, {60, 1}, {70, 1}});
  int32_t n = 7;
  EXPECT_EQ(rw_select_rail_edges(seven.data(), &n, true), ERR_RW_TOO_MANY_EDGES);
}

}  // namespace

}  // namespace rail_bands_test
