// The rails' cross-slope difference against numpy's row fits, and the one-sided edge trims of the
// rails' rows.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/slider/rail_rows.h"
#include "core/errors.h"
#include "slider_reference.h"
#include "test_maps.h"

namespace slider_rails_test {

namespace {

windowInfo W(int x, int y, int w, int h) { return windowInfo{int16_t(x), int16_t(y), int16_t(w), int16_t(h)}; }

struct Rail : Map {
  explicit Rail(const std::string& name, int x0 = 0, int y0 = 0)
      : Map(W(x0, y0, slider_reference().maps.at(name).w, slider_reference().maps.at(name).h)) {
    const auto& s = slider_reference().maps.at(name);
    std::copy(s.v.begin(), s.v.end(), m.matrix);
  }
};

TEST(RailRows, MedianSlopeDifferenceMatchesNumpy) {
  const auto refs = slider_reference().with("mediandiff");
  ASSERT_EQ(refs.size(), 4u);
  for (const SliderRef* ref : refs) {
    SCOPED_TRACE(ref->key);
    std::istringstream k(ref->key);
    std::string word, a, b;
    double pixel;
    k >> word >> a >> b >> pixel;
    // The windows' origins do not matter: rows are matched from the first of each.
    Rail ra(a, 3, 7), rb(b, 40, 1);
    double angle = 0;
    const double back = rw_median_profile_diff(&ra.m, &rb.m, &angle, pixel);
    EXPECT_NEAR(angle, ref->values[0], 1e-12);
    EXPECT_EQ(back, angle);
  }
  // The sparse rows of rail A are no value whatever the fit gives; a full row is its slope.
  Rail ra("railA");
  std::vector<double> slopes(30);
  rw_row_slopes(&ra.m, slopes.data());
  EXPECT_EQ(slopes[5], double(FLT_MAX));
  EXPECT_EQ(slopes[17], double(FLT_MAX));
  EXPECT_NEAR(slopes[10], 3.0 + 0.11 * 10, 1.0);
}

// A row's slope counts when it holds at least 75 % of the rail's average width (rounded): nine
// rows of 20 points and one of 15 average 19.5, so 15 points (14.625 rounded) are enough; with
// one of 14 the average is 19.4 and 15 are needed.
TEST(RailRows, ARowNeedsThreeQuartersOfTheAverageWidth) {
  for (const auto& [points, counts] : {std::pair{15, true}, std::pair{14, false}}) {
    SCOPED_TRACE(points);
    Map rail(W(0, 0, 20, 10), kNoData);
    for (int r = 0; r < 10; ++r)
      for (int c = 0; c < (r == 3 ? points : 20); ++c) rail.at(r, c) = 2 * c + 7 * r;
    std::vector<double> slopes(10);
    rw_row_slopes(&rail.m, slopes.data());
    if (counts) {
      EXPECT_NEAR(slopes[3], 2, 1e-9);
    } else {
      EXPECT_EQ(slopes[3], double(FLT_MAX));
    }
    EXPECT_NEAR(slopes[0], 2, 1e-9);
  }
}

TEST(RailRows, NoCommonRowHasNoAngle) {
  // Rail b has data only in rows A lacks: no difference, no angle (not atan2 of a sentinel).
  Map a(W(0, 0, 10, 6), kNoData), b(W(0, 0, 10, 6), kNoData);
  for (int c = 0; c < 10; ++c) {
    a.at(0, c) = a.at(1, c) = 5 * c;
    b.at(4, c) = b.at(5, c) = 2 * c;
  }
  double angle = 0;
  EXPECT_EQ(rw_median_profile_diff(&a.m, &b.m, &angle, 100), DBL_MAX);
  EXPECT_EQ(angle, DBL_MAX);
  // Identical rails: 0.
  EXPECT_EQ(rw_median_profile_diff(&a.m, &a.m, &angle, 100), 0);
}

// A row as text: V a valid point, N none.
std::string row_text(Map& m, int r) {
  std::string s;
  for (int c = 0; c < m.m.window.width; ++c) s += dm_valid(m.at(r, c)) ? 'V' : 'N';
  return s;
}
void set_row(Map& m, int r, const std::string& s) {
  for (int c = 0; c < int(s.size()); ++c) m.at(r, c) = s[size_t(c)] == 'V' ? 100 + c : kNoData;
}

TEST(RailRows, SideEdgeTrimsTakeOneSideOfEachRun) {
  struct Case {
    const char* before;
    bool left;
    int passes;
    const char* after;
  };
  const Case cases[] = {
      {"VVNVVV", true, 1, "NVNNVV"},       {"VVNVVV", false, 1, "VNNVVN"},
      {"NNVNNVVN", true, 1, "NNNNNNVN"},   {"NNVNNVVN", false, 1, "NNNNNVNN"},
      {"VVVVVVVV", true, 3, "NNNVVVVV"},   {"VVVVVVVV", false, 3, "VVVVVNNN"},
      {"NVVVNVVVVN", true, 0, "NVVVNVVVVN"}, {"VNVV", false, 1, "NNVN"},     {"VNVV", true, 1, "NNNV"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.before << (k.left ? " left " : " right ") << k.passes);
    const int n = int(std::string(k.before).size());
    Map m(W(0, 0, n, 1));
    set_row(m, 0, k.before);
    ASSERT_EQ((k.left ? rw_trim_left_edges : rw_trim_right_edges)(&m.m, nullptr, k.passes), 0);
    EXPECT_EQ(row_text(m, 0), k.after);
  }
  // Ten passes on a rail 30 columns wide leave 20, on one side only, inside a given window.
  Map rail(W(5, 5, 40, 3), kNoData);
  for (int r = 0; r < 3; ++r)
    for (int c = 5; c < 35; ++c) rail.at(r, c) = c;
  const windowInfo inside = W(5, 6, 40, 2);
  ASSERT_EQ(rw_trim_right_edges(&rail.m, &inside, 10), 0);
  EXPECT_EQ(row_text(rail, 0), std::string(5, 'N') + std::string(30, 'V') + std::string(5, 'N'));
  EXPECT_EQ(row_text(rail, 1), std::string(5, 'N') + std::string(20, 'V') + std::string(15, 'N'));
  // A window beyond the data's changes nothing.
  const windowInfo beyond = W(5, 5, 41, 3);
  EXPECT_EQ(rw_trim_left_edges(&rail.m, &beyond, 1), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(row_text(rail, 2), std::string(5, 'N') + std::string(20, 'V') + std::string(15, 'N'));
}

}  // namespace

}  // namespace slider_rails_test
