// Lopoff and trailing-edge distance on the synthetic three-rail slider of tools/slider_reference.py
// against numpy, the pole removal from a lopoff band, and the vertical hole fill.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sstream>
#include <string>

#include "analysis/slider/lopoff.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "slider_reference.h"
#include "support/capture_printf.h"
#include "test_maps.h"

namespace lopoff_test {

namespace {

windowInfo W(int x, int y, int w, int h) { return windowInfo{int16_t(x), int16_t(y), int16_t(w), int16_t(h)}; }

constexpr double kPixel = 100;

// The slider and its region map at the same origin.
struct SliderFixture {
  Map data;
  shortmat regions{};
  SliderFixture() : data(W(4, 9, 40, 60)) {
    const auto& z = slider_reference().maps.at("slider");
    const auto& codes = slider_reference().maps.at("slider_regions");
    std::copy(z.v.begin(), z.v.end(), data.m.matrix);
    dm_init_short(&regions);
    regions.window = data.m.window;
    EXPECT_EQ(dm_alloc_short(&regions), 0);
    for (size_t i = 0; i < codes.v.size(); ++i) regions.matrix[i] = int16_t(codes.v[i]);
  }
  ~SliderFixture() { dm_free_short(&regions); }
};

const std::vector<double>& ref(const std::string& key) {
  for (const SliderRef* r : slider_reference().with(key.substr(0, key.find(' '))))
    if (r->key == key) return r->values;
  static const std::vector<double> none;
  ADD_FAILURE() << "no reference " << key;
  return none;
}

lopoffResults no_lopoff() {
  return {DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX, windowInfo{}};
}
teDistanceResults no_distance() { return {DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX}; }

TEST(Lopoff, LowestTenPercentAgainstTheAbsFitMatchNumpy) {
  SliderFixture s;
  lopoffResults centre = no_lopoff();
  ASSERT_EQ(rw_lopoff_results(&s.data.m, nullptr, &s.regions, kTeCenter, 1, kPoleNone, 10, kPixel, &centre), 0);
  const auto& c = ref("lopoff 0 10");
  EXPECT_NEAR(centre.lopoff, c[0], 1e-9);
  EXPECT_NEAR(centre.angle, c[1], 1e-12);
  EXPECT_NEAR(centre.center_x, c[2] + 4, 1e-9);
  EXPECT_NEAR(centre.center_y, c[3] + 9, 1e-9);
  EXPECT_EQ(centre.left_angle, DBL_MAX);
  EXPECT_EQ(centre.window.x, 4 + 14);
  EXPECT_EQ(centre.window.width, 12);

  lopoffResults sides = no_lopoff();
  ASSERT_EQ(rw_lopoff_results(&s.data.m, nullptr, &s.regions, kTeLeftRight, 1, kPoleNone, 10, kPixel, &sides), 0);
  const auto& lr = ref("lopoff 1 10");
  EXPECT_NEAR(sides.lopoff, lr[0], 1e-9);
  EXPECT_NEAR(sides.angle, lr[1], 1e-12);
  EXPECT_NEAR(sides.left_lopoff, lr[2], 1e-9);
  EXPECT_NEAR(sides.right_lopoff, lr[3], 1e-9);
  EXPECT_EQ(sides.center_x, DBL_MAX) << "the centre only with a pole side chosen";
  EXPECT_EQ(sides.window.x, 4);
  EXPECT_EQ(sides.window.width, 40);

  // A slider without a centre rail: the region is missing.
  Map empty(W(4, 9, 40, 60), kNoData);
  lopoffResults none = no_lopoff();
  EXPECT_EQ(rw_lopoff_results(&empty.m, nullptr, &s.regions, kTeCenter1, 1, kPoleNone, 10, kPixel, &none),
            ERR_ALL_BAD_DATA);
}

// The centre lopoff band loses its points beyond twice its rms about a plane before the lowest
// percent and the centroid are taken: a band of +-1 (a checkerboard of 60 points) with one point at
// -3 and one at +3 has an rms of about 1.13, so both go: the lowest 10 % is the -1s alone (on a
// flat ABS at 0) and the centroid is that of the other 58 points.
TEST(Lopoff, TheBandLosesItsPointsBeyondTwiceItsRms) {
  Map data(W(0, 0, 20, 20), kNoData);
  shortmat regions{};
  dm_init_short(&regions);
  regions.window = data.m.window;
  ASSERT_EQ(dm_alloc_short(&regions), 0);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      int16_t code = 0;
      if (y < 10) code = x < 6 ? 130 : x >= 14 ? 144 : (x >= 7 && x < 13) ? 136 : 0;
      if (y >= 10 && x >= 7 && x < 13) code = 72;
      regions.matrix[y * 20 + x] = code;
      if (code == 72) {
        data.at(y, x) = (x + y) % 2 ? 1 : -1;
      } else if (code) {
        data.at(y, x) = 0;
      }
    }
  data.at(15, 11) = -3;  // in place of a -1
  data.at(19, 12) = 3;   // in place of a +1
  lopoffResults out = no_lopoff();
  ASSERT_EQ(rw_lopoff_results(&data.m, nullptr, &regions, kTeCenter, 1, kPoleNone, 10, kPixel, &out), 0);
  EXPECT_NEAR(out.lopoff, -1, 1e-9);
  // Columns 7-12 of rows 10-19 without (11, 15) and (12, 19).
  EXPECT_NEAR(out.center_x, (10 * 57 - 11 - 12) / 58.0, 1e-9);
  EXPECT_NEAR(out.center_y, (6 * 145 - 15 - 19) / 58.0, 1e-9);
  dm_free_short(&regions);
}

TEST(Lopoff, TrailingEdgeDistanceMatchesNumpy) {
  SliderFixture s;
  teDistanceResults one = no_distance();
  EXPECT_EQ(rw_te_distance(&s.data.m, &s.regions, kTeCenter1, 1, 3, 10, kPixel, &one), 0);
  const auto& c = ref("tedist 5 3 10");
  EXPECT_NEAR(one.distance, c[0], 1e-9);
  EXPECT_NEAR(one.angle, c[1], 1e-12);
  EXPECT_EQ(one.left_angle, DBL_MAX);

  teDistanceResults sides = no_distance();
  EXPECT_EQ(rw_te_distance(&s.data.m, &s.regions, kTeLeftRight, 1, 3, 10, kPixel, &sides), 0);
  const auto& lr = ref("tedist 1 3 10");
  EXPECT_NEAR(sides.distance, lr[0], 1e-9);
  EXPECT_NEAR(sides.angle, lr[1], 1e-12) << "the side angles keep their sign";
  EXPECT_NEAR(sides.left_distance, lr[2], 1e-9);
  EXPECT_NEAR(sides.right_distance, lr[3], 1e-9);

  // A slider whose left rail was not found: both results are the right side's.
  shortmat right{};
  dm_init_short(&right);
  right.window = s.data.m.window;
  ASSERT_EQ(dm_alloc_short(&right), 0);
  for (int i = 0; i < 40 * 60; ++i) {
    const int16_t code = s.regions.matrix[i];
    right.matrix[i] = code == 130 || code == 66 ? int16_t(0) : code;
  }
  teDistanceResults one_side = no_distance();
  EXPECT_EQ(rw_te_distance(&s.data.m, &right, kTeLeftRight, 1, 3, 10, kPixel, &one_side), 0);
  EXPECT_EQ(one_side.left_distance, DBL_MAX);
  EXPECT_NEAR(one_side.distance, lr[3], 1e-9);
  EXPECT_NE(one_side.right_angle, DBL_MAX);
  EXPECT_EQ(one_side.angle, one_side.right_angle);
  dm_free_short(&right);

  // A band reaching the centre region's last row leaves no reference: no result and no error.
  teDistanceResults past = no_distance();
  EXPECT_EQ(rw_te_distance(&s.data.m, &s.regions, kTeCenter1, 1, 3, 57, kPixel, &past), 0);
  EXPECT_EQ(past.distance, DBL_MAX);
  EXPECT_EQ(past.angle, DBL_MAX);
  // Without any centre region the failure is a line, the result still 0.
  shortmat bare{};
  dm_init_short(&bare);
  bare.window = s.data.m.window;
  ASSERT_EQ(dm_alloc_short(&bare), 0);
  for (int i = 0; i < 40 * 60; ++i) bare.matrix[i] = 0;
  CapturePrintf log;
  teDistanceResults failed = no_distance();
  EXPECT_EQ(rw_te_distance(&s.data.m, &bare, kTeCenter, 1, 3, 10, kPixel, &failed), 0);
  EXPECT_EQ(log.text().rfind("Could not calculate Trailing Edge Distance results - \n\t", 0), 0u) << log.text();
  EXPECT_EQ(failed.distance, DBL_MAX);
  dm_free_short(&bare);
}

TEST(Lopoff, PoleRemovalTakesTheBrightBand) {
  // A lopoff band 20 x 8 whose intensity is flat at 1000 but for a bright band over rows 3-4.
  Map lop(W(10, 20, 20, 8), 500), in(W(0, 0, 60, 60), 1000);
  for (int r = 23; r <= 24; ++r)
    for (int c = 10; c < 30; ++c) in.at(r, c) = 3000;
  const windowInfo w = lop.m.window;
  ASSERT_EQ(rw_remove_pole(&lop.m, &in.m, &w), 0);
  for (int r = 0; r < 8; ++r) EXPECT_EQ(dm_valid(lop.at(r, 5)), r != 3 && r != 4) << r;
  // Without a dense bright band nothing goes: the brightest band (rows 3-4) holds 5 points over a
  // data window of 20 x 2.
  Map keep(W(10, 20, 20, 8), 500), dim(W(0, 0, 60, 60), 1000);
  for (int r = 3; r <= 4; ++r)
    for (int c = 0; c < 20; ++c) keep.at(r, c) = (c == 0 || c == 19 || (r == 3 && c == 5)) ? 500 : kNoData;
  for (int c = 10; c < 30; ++c) dim.at(23, c) = 3000;
  ASSERT_EQ(rw_remove_pole(&keep.m, &dim.m, &w), 0);
  int valid = 0;
  for (int i = 0; i < 160; ++i) valid += dm_valid(keep.m.matrix[i]);
  EXPECT_EQ(valid, 6 * 20 + 5);
}

TEST(Lopoff, VerticalHolesTakeTheMeanOfTheirNeighbours) {
  Map m(W(0, 0, 4, 5), 0);
  m.at(0, 1) = 7;
  m.at(1, 1) = kNoData;  // between 7 and -4: 1 (truncated toward zero)
  m.at(2, 1) = -4;
  m.at(3, 1) = kNoData;  // between -4 and 0: -2
  m.at(2, 2) = kNoData;  // above a hole: stays
  m.at(3, 2) = kNoData;
  m.at(4, 0) = kNoData;  // on the border: stays
  EXPECT_EQ(mt_fill_vertical_holes(&m.m), 2);
  EXPECT_EQ(m.at(1, 1), 1);
  EXPECT_EQ(m.at(3, 1), -2);
  EXPECT_EQ(m.at(2, 2), kNoData);
  EXPECT_EQ(m.at(3, 2), kNoData);
}

// A hole holds any code of the no-value range; a neighbour holding one is no value either.
TEST(Lopoff, VerticalHolesOfEveryNoValueCodeAreFilled) {
  for (int64_t c = kNoDataMin; c <= 0x7FFFFFFF; ++c) {
    const int32_t code = int32_t(c);
    SCOPED_TRACE(code);
    Map m(W(0, 0, 3, 4), 10);
    m.at(0, 1) = 8;
    m.at(1, 1) = code;
    m.at(2, 1) = 20;
    m.at(3, 1) = code;  // on the border
    EXPECT_EQ(mt_fill_vertical_holes(&m.m), 1);
    EXPECT_EQ(m.at(1, 1), 14);
    Map under(W(0, 0, 3, 4), 10);
    under.at(1, 1) = code;
    under.at(2, 1) = code;
    EXPECT_EQ(mt_fill_vertical_holes(&under.m), 0) << "no valid point below either hole";
  }
}

}  // namespace

}  // namespace lopoff_test
