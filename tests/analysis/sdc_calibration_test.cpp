// The spherical distortion calibration on a measured disc with holes, against scipy's centre of
// mass of the valid points and numpy's arc length per pixel; and its refusals.
#include "analysis/wavelength_tuning/sdc_calibration.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/errors.h"

namespace {

// A disc of radius 40 about (61.3, 47.8) in a 128 x 100 window at (10, 5), every point with
// (7x + 13y) % 17 == 0 invalid.
struct Disc {
  std::vector<int32_t> data = std::vector<int32_t>(128 * 100, kNoData);
  datamat m{};
  Disc() {
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 128; ++x) {
        const double dx = x - 61.3, dy = y - 47.8;
        if (dx * dx + dy * dy < 1600 && (x * 7 + y * 13) % 17 != 0) data[y * 128 + x] = 1000 + x - y;
      }
    m.window = {10, 5, 128, 100};
    m.size = 128 * 100;
    m.matrix = data.data();
  }
};

TEST(SdcCalibration, CentreApertureAndResolutionOfASphere) {
  Disc d;
  // Reference: scipy.ndimage.center_of_mass of the valid mask plus the window origin; NA = (D/2)/R,
  // latRes = 2 R asin(NA) / D_pix; without a diameter, twice the largest distance from the centre.
  const struct {
    double diamIn, diamOut, latRes;
  } rows[] = {{80.0, 80.0, 0.00015147865689935203}, {0.0, 80.05474726521703, 0.00015137506476412845},
              {-3.0, 80.05474726521703, 0.00015137506476412845}};
  for (const auto& r : rows) {
    double diam = r.diamIn, cx = 0, cy = 0, na = 0, lat = 0;
    ASSERT_EQ(mt_sdc_calibration(&d.m, &diam, &cx, &cy, &na, 0.025, 0.012, &lat), 0);
    EXPECT_NEAR(cx, 71.31615628299895, 1e-9);
    EXPECT_NEAR(cy, 52.76325237592397, 1e-9);
    EXPECT_NEAR(diam, r.diamOut, 1e-9);
    EXPECT_NEAR(na, 0.24, 1e-15);
    EXPECT_NEAR(lat, r.latRes, 1e-15);
  }
}

TEST(SdcCalibration, Refusals) {
  Disc d;
  double diam = 80, cx = -1, cy = -1, na = -1, lat = -1;
  EXPECT_EQ(mt_sdc_calibration(nullptr, &diam, &cx, &cy, &na, 0.025, 0.012, &lat), ERR_INVALID_PARAM);
  // The radius must lie beyond half the diameter.
  EXPECT_EQ(mt_sdc_calibration(&d.m, &diam, &cx, &cy, &na, 0.006, 0.012, &lat), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(mt_sdc_calibration(&d.m, &diam, &cx, &cy, &na, 0.0060001, 0.012, &lat), 0);
  // No valid point.
  for (int32_t& v : d.data) v = kNoData;
  diam = 80;
  EXPECT_EQ(mt_sdc_calibration(&d.m, &diam, &cx, &cy, &na, 0.025, 0.012, &lat), ERR_ALL_BAD_DATA);
  // One valid point and no diameter given: nothing spans it.
  d.data[500] = 7;
  diam = 0;
  EXPECT_EQ(mt_sdc_calibration(&d.m, &diam, &cx, &cy, &na, 0.025, 0.012, &lat), ERR_ALL_BAD_DATA);
  EXPECT_EQ(diam, 0);
}

}  // namespace
