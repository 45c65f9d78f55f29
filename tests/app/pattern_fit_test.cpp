// The prediction of the next position's focus and tilt errors from a cylinder fitted to the
// measured map, against the formulas evaluated on the exact surface the map samples: the field's
// rows count down while the stage's Y counts up, the next position lies its offset over the lateral
// resolution from the field's centre, and the tilts are the slopes across one field around it.
#include <gtest/gtest.h>

#include <cmath>

#include "app/app_pattern_fit.h"
#include "core/matrix_test_maps.h"

namespace {

constexpr int kW = 65, kH = 49, kCx = 32, kCy = 24;

// Phase counts of the sampled surface at column c and row y of the map.
double surface(double c, double y) {
  const double x = c - kCx, v = y - kCy;
  return 5000 + 20 * x - 15 * v + 0.8 * x * x - 0.6 * v * v + 0.3 * x * v;
}

TEST(PatternFitPrediction, FocusAndTiltFollowTheFittedCylinder) {
  matrix_test::Map m(matrix_test::W(0, 0, kW, kH));
  for (int y = 0; y < kH; ++y)
    for (int c = 0; c < kW; ++c) m.at(c, y) = int32_t(std::lround(surface(c, y)));
  ScFitInputs in;
  in.map = &m;
  in.w = kW;
  in.h = kH;
  in.r = 0.5;
  in.k = 0.001;
  in.dx = 2.5;  // five pixels
  in.dy = 2.0;  // four pixels
  in.haveTilt = true;
  in.rollDeg = 0.1;
  in.pitchDeg = -0.2;
  in.haveScan = true;
  in.scanLength = 0.02;
  const ScFitPrediction got = sc_pat_predict_by_fit(in);
  // The world's (u, v) is the map's (u, h - 1 - v).
  const auto world = [](int u, int v) { return surface(u, kH - 1 - v) * 0.001; };
  const int U = kW / 2 + 5, V = kH / 2 + 4;
  const double p = surface(kCx, kCy) * 0.001, z = world(U, V);
  const double tilt = 2.5 * std::sin(0.1 * M_PI / 180) + 2.0 * std::sin(-0.2 * M_PI / 180);
  EXPECT_NEAR(got.focusError, p - z + (0.01 - p) - tilt, 2e-3);
  const double z0 = world(U - kW / 2, V - kH / 2), z1 = world(U + kW / 2, V - kH / 2);
  const double z2 = world(U + kW / 2, V + kH / 2), z3 = world(U - kW / 2, V + kH / 2);
  EXPECT_NEAR(got.tiltX, std::atan2((z1 - z0 + z2 - z3) / 2, 0.5 * (kW + 1)) * 180 / M_PI, 1e-3);
  EXPECT_NEAR(got.tiltY, std::atan2((z2 + z3 - z0 - z1) / 2, 0.5 * (kH + 1)) * 180 / M_PI, 1e-3);
  EXPECT_GT(std::fabs(got.tiltY), 0.01) << "a slope the prediction must find";

  // A map without valid points cannot be fitted: nothing is predicted.
  m.fill(kNoData);
  const ScFitPrediction none = sc_pat_predict_by_fit(in);
  EXPECT_EQ(none.focusError, 0);
  EXPECT_EQ(none.tiltX, 0);
  EXPECT_EQ(none.tiltY, 0);
}

}  // namespace
