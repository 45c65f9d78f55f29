// The wall slopes of a raised band whose walls' top samples lie just below it, on rows of
// different roughness, against numpy's reading of each row (tools/wall_edge_reference.py).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/slider/wall_angle.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "test_maps.h"

namespace wall_edge_test {

namespace {

std::string reference(const std::string& args) {
  return run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/wall_edge_reference.py " + args);
}

// Each row's line over the raised band sets how far below it the band's edge may lie: on the
// rough rows the walls' top samples (24 and 30 counts down) are the edge, on the smooth rows the
// band's last point is, and the wall's slope moves by some 10 % between the two. Rows whose rms
// truncates to exactly a top sample's depth take it; rows one count short, with a fraction above
// a half, do not.
TEST(WallEdge, EachRowsLineRmsDecidesWhereTheWallStarts) {
  std::istringstream in(reference("map"));
  int w = 0, h = 0, depth = 0;
  ASSERT_TRUE(in >> w >> h >> depth) << in.str();
  Map m(windowInfo{0, 0, int16_t(w), int16_t(h)});
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) ASSERT_TRUE(in >> m.at(r, c));

  Map absMap(m.m.window), leftMap(m.m.window), rightMap(m.m.window);
  wallAngInfo left, right;
  double width = 0, height = 0;
  int32_t flags = -1;
  ASSERT_EQ(rw_wall_angle(&m.m, &absMap.m, &leftMap.m, &rightMap.m, depth, &flags, 1, &width, &height, &left, &right),
            0);
  EXPECT_EQ(flags, 3);

  // numpy reads the map as the analysis levelled it in place: its plane of the dominant height
  // (tested on its own) moves values by up to a count, which decides a value at the threshold.
  TempDir dir;
  {
    std::ofstream out(dir / "levelled.txt");
    out << w << ' ' << h << '\n';
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) out << m.at(r, c) << (c + 1 < w ? ' ' : '\n');
  }
  std::istringstream want(reference("expect " + (dir / "levelled.txt")));
  double absWidth = 0;
  ASSERT_TRUE(want >> absWidth) << want.str();
  EXPECT_DOUBLE_EQ(width, absWidth);
  std::vector<int> rms(static_cast<size_t>(h));
  std::vector<float> slopes[2] = {std::vector<float>(static_cast<size_t>(h)),
                                  std::vector<float>(static_cast<size_t>(h))};
  for (int r = 0; r < h; ++r)
    ASSERT_TRUE(want >> rms[size_t(r)] >> slopes[0][size_t(r)] >> slopes[1][size_t(r)]) << want.str();

  const wallAngInfo* recs[2] = {&left, &right};
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side ? "right wall" : "left wall");
    const wallAngInfo& rec = *recs[side];
    ASSERT_EQ(rec.slope.size(), size_t(h));
    EXPECT_EQ(rec.valid_slopes, h);
    double mean = 0;
    for (int r = 0; r < h; ++r) {
      // numpy's parabola and ours differ in the last digits only.
      const float v = slopes[side][size_t(r)];
      EXPECT_NEAR(rec.slope[size_t(r)], v, 1e-4 * v) << "row " << r << ", rms " << rms[size_t(r)];
      mean += v;
    }
    mean /= h;
    EXPECT_NEAR(rec.mean_slope, mean, 1e-4 * mean);
  }
}

}  // namespace

}  // namespace wall_edge_test
