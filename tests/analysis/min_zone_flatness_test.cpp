// Minimum-zone flatness of one and two maps against a linear-programming reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "analysis/wavelength_tuning/min_zone_flatness.h"
#include "core/errors.h"
#include "core/matrix_test_maps.h"

namespace min_zone_flatness_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

constexpr double kLateral = 1e-5, kHeight = 1e-9;

uint32_t h(uint32_t x, uint32_t y, uint32_t s) { return ((x * 73856093u) ^ (y * 19349663u) ^ (s * 83492791u)) & 0xFFFF; }

// The maps of tools/min_zone_reference.py.
void make(Map& m, const std::string& kind, int seed, int32_t lift = 0, int slope = 0) {
  const windowInfo& w = m.r.window;
  for (int y = w.y; y < w.y + w.height; ++y)
    for (int x = w.x; x < w.x + w.width; ++x) {
      const uint32_t v = h(uint32_t(x), uint32_t(y), uint32_t(seed));
      int32_t z = kNoData;
      if (kind == "noise" && v % 10 != 0) z = int32_t(v) - 32768 + 3 * x - 2 * y + lift + slope * x;
      if (kind == "steep" && v % 10 != 0) z = int32_t(v % 500) + 1000 * x + 500 * y;
      if (kind == "bowl" && v % 17 != 0) z = ((x - 25) * (x - 25) + (y - 25) * (y - 25)) * 4 + 7 * x + int32_t(v % 200);
      if (kind == "ramp") z = 1000 + 6 * x - 4 * y;
      m.at(x, y) = z;
    }
}

TEST(MinZoneFlatness, MatchesTheLinearProgrammingZone) {
  struct Case {
    const char* name;
    double flatness;  // tools/min_zone_reference.py
  };
  const Case noise{"noise 40 x 30", 65399.427234}, bowl{"bowl 50 x 50", 4886.998729}, pair{"two maps", 135189.209669},
      steep{"steep 16 x 12", 490.263298}, large{"noise 440 x 330", 65527.608175};
  double f = 0;
  {
    SCOPED_TRACE(noise.name);
    Map m(W(3, 5, 40, 30));
    make(m, "noise", 1);
    ASSERT_EQ(iso_flatness_min_zone(&m, nullptr, nullptr, nullptr, &f, nullptr, 0, kLateral, kHeight), 0);
    EXPECT_NEAR(f, noise.flatness, noise.flatness * 1e-6);
  }
  {
    SCOPED_TRACE(bowl.name);
    // The map in a larger record, measured over a window inside it.
    Map m(W(0, 0, 60, 56));
    m.fill(kNoData);
    Map inner(W(0, 0, 50, 50));
    make(inner, "bowl", 2);
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 50; ++x) m.at(x, y) = inner.at(x, y);
    const windowInfo w = W(0, 0, 50, 50);
    ASSERT_EQ(iso_flatness_min_zone(&m, &w, nullptr, nullptr, &f, nullptr, 0, kLateral, kHeight), 0);
    EXPECT_NEAR(f, bowl.flatness, bowl.flatness * 1e-6);
  }
  {
    // A small map on a slope of a tenth (a micrometre over a pixel of ten): a zone a few hundred
    // nanometres wide, 0.6 % narrower along its normal than upright.
    SCOPED_TRACE(steep.name);
    Map m(W(0, 0, 16, 12));
    make(m, "steep", 2);
    ASSERT_EQ(iso_flatness_min_zone(&m, nullptr, nullptr, nullptr, &f, nullptr, 0, kLateral, kHeight), 0);
    EXPECT_NEAR(f, steep.flatness, steep.flatness * 1e-6);
  }
  {
    // Over 115,200 points: the coarse search reads every second one.
    SCOPED_TRACE(large.name);
    Map m(W(0, 0, 440, 330));
    make(m, "noise", 5);
    ASSERT_EQ(iso_flatness_min_zone(&m, nullptr, nullptr, nullptr, &f, nullptr, 0, kLateral, kHeight), 0);
    EXPECT_NEAR(f, large.flatness, large.flatness * 1e-6);
  }
  {
    SCOPED_TRACE(pair.name);
    Map a(W(2, 2, 24, 20)), b(W(2, 2, 24, 20));
    make(a, "noise", 3);
    make(b, "noise", 4, 70000, 5);
    ASSERT_EQ(iso_flatness_min_zone(&a, nullptr, &b, nullptr, &f, nullptr, 0, kLateral, kHeight), 0);
    EXPECT_NEAR(f, pair.flatness, pair.flatness * 1e-6);
  }
}

TEST(MinZoneFlatness, PlaneRecordOfTheZone) {
  // An exact tilted plane: no width, and the plane's own slopes and value at the centre.
  Map ramp(W(10, 20, 31, 21));
  make(ramp, "ramp", 0);
  double f = -1;
  surfInfo s{};
  ASSERT_EQ(iso_flatness_min_zone(&ramp, nullptr, nullptr, nullptr, &f, &s, 0, kLateral, kHeight), 0);
  EXPECT_NEAR(f, 0, 1e-6);
  EXPECT_EQ(s.type, 1);
  EXPECT_NEAR(s.x_coef, 6, 1e-6);
  EXPECT_NEAR(s.y_coef, -4, 1e-6);
  EXPECT_EQ(s.center_x, 25);
  EXPECT_EQ(s.center_y, 30);
  EXPECT_NEAR(s.offset, 1000 + 6 * 25 - 4 * 30, 1e-4);
  EXPECT_EQ(s.npoints, 31 * 21);
  // All values equal: flatness 0, a level plane at that value.
  // The search ends at once there: no solve runs to its evaluation limit.
  Map level(W(0, 0, 8, 8));
  level.fill(-1234);
  testing::internal::CaptureStderr();
  ASSERT_EQ(iso_flatness_min_zone(&level, nullptr, nullptr, nullptr, &f, &s, 2, kLateral, kHeight), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(f, 0);
  EXPECT_EQ(s.x_coef, 0);
  EXPECT_EQ(s.y_coef, 0);
  EXPECT_EQ(s.offset, -1234);
  // The offset modes: lower, upper and middle plane; upper minus lower is the vertical width,
  // the flatness times sqrt(1 + a^2 + b^2) in counts; the same map again gives the same answer.
  Map noisy(W(3, 5, 40, 30));
  make(noisy, "noise", 1);
  double off[3], width = 0;
  for (int mode : {1, 2, 0}) {
    ASSERT_EQ(iso_flatness_min_zone(&noisy, nullptr, nullptr, nullptr, &width, &s, mode, kLateral, kHeight), 0);
    off[mode] = s.offset;
  }
  const double a = s.x_coef * kHeight / kLateral, b = s.y_coef * kHeight / kLateral;
  EXPECT_NEAR(off[2] - off[1], width * std::sqrt(1 + a * a + b * b), 1e-6);
  EXPECT_NEAR(off[0], (off[1] + off[2]) / 2, 1e-6);
  double again = 0;
  ASSERT_EQ(iso_flatness_min_zone(&noisy, nullptr, nullptr, nullptr, &again, nullptr, 0, kLateral, kHeight), 0);
  EXPECT_EQ(again, width);
}

TEST(MinZoneFlatness, Errors) {
  Map m(W(0, 0, 10, 10));
  m.fill(kNoData);
  double f = 7;
  const windowInfo big = W(0, 0, 11, 10);
  struct Case {
    const datamat* a;
    const windowInfo* w;
    int err;
  } cases[] = {{nullptr, nullptr, ERR_INVALID_PARAM}, {&m, &big, ERR_IMPROPER_WINDOW}, {&m, nullptr, ERR_ALL_BAD_DATA}};
  for (const Case& c : cases) {
    EXPECT_EQ(iso_flatness_min_zone(c.a, c.w, nullptr, nullptr, &f, nullptr, 0, kLateral, kHeight), c.err);
    EXPECT_EQ(f, 7) << "no flatness on failure";
  }
}

}  // namespace

}  // namespace min_zone_flatness_test
