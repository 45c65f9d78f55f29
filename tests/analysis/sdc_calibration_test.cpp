// The spherical distortion calibration on a measured disc with holes, against scipy's centre of
// mass of the valid points and numpy's arc length per pixel; the correction's remapping against
// numpy's; and their refusals.
#include "analysis/wavelength_tuning/sdc_calibration.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/errors.h"
#include "support/script_cache.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace sdc_calibration_test {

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

// The disc, a dome on it, remapped about a centre of its own and about the window's centre:
// numpy's remapping of the same map (its planes through four or three neighbours computed by least
// squares), the scaled sine and the length per pixel.
TEST(PupilDistortion, RemapsAlongTheArcAsNumpyDoes) {
  TempDir dir;
  Disc d;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 128; ++x)
      if (dm_valid(d.data[y * 128 + x])) d.data[y * 128 + x] = int32_t(20000 - 9 * ((x - 61.3) * (x - 61.3) + (y - 47.8) * (y - 47.8)));
  const struct {
    double cx, cy, s, cal;
  } rows[] = {{71.3, 52.8, 0.4, 84.0}, {-1, -1, 0.2, 80.0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.cx);
    std::vector<int32_t> out(d.data.size(), 5);
    datamat o = d.m;
    o.matrix = out.data();
    double s = r.s, k = -1;
    ASSERT_EQ(mt_pupil_distortion_correct(&d.m, &o, r.cx, r.cy, &s, 0.05, r.cal, &k), 0);
    const std::string path = dir / "pupil.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    const int32_t head[3] = {128, 100, 0};
    const double parms[5] = {r.cx < 0 ? -1 : r.cx - 10, r.cy < 0 ? -1 : r.cy - 5, r.s, r.cal, 0.05};
    std::fwrite(head, sizeof head, 1, f);
    std::fwrite(parms, sizeof parms, 1, f);
    std::fwrite(d.data.data(), 4, d.data.size(), f);
    std::fwrite(out.data(), 4, out.size(), f);
    std::fclose(f);
    double diff = -1, s2 = 0, k2 = 0;
    long long validity = -1;
    ASSERT_EQ(std::sscanf(run_python_cached(TS_MEASURE_REFERENCE, {"pupil", script_input(path)}).text().c_str(),
                          "%lf %lld %lf %lf", &diff, &validity, &s2, &k2),
              4);
    EXPECT_LE(diff, 1) << "rounding of the plane at a half";
    EXPECT_EQ(validity, 0);
    EXPECT_NEAR(s, s2, 1e-12);
    EXPECT_NEAR(k, k2, 1e-15);
  }
}

TEST(PupilDistortion, CopiesWithoutASineAndRefusesWhatItCannotMap) {
  Disc d;
  std::vector<int32_t> out(d.data.size(), 5);
  datamat o = d.m;
  o.matrix = out.data();
  double s = 0, k = -1;
  ASSERT_EQ(mt_pupil_distortion_correct(&d.m, &o, -1, -1, &s, 0.05, 80, &k), 0);
  EXPECT_EQ(out, d.data);
  s = -0.1;
  std::fill(out.begin(), out.end(), 5);
  ASSERT_EQ(mt_pupil_distortion_correct(&d.m, &o, -1, -1, &s, 0.05, 80, &k), 0);
  EXPECT_EQ(out, d.data) << "a negative sine copies too";
  // Either coordinate negative takes the window's centre for both.
  std::vector<int32_t> centred(d.data.size(), 5), one(d.data.size(), 5);
  datamat c = d.m, e = d.m;
  c.matrix = centred.data();
  e.matrix = one.data();
  s = 0.3;
  ASSERT_EQ(mt_pupil_distortion_correct(&d.m, &c, -1, -1, &s, 0.05, 80, &k), 0);
  for (const auto& [cx, cy] : {std::pair{-1.0, 52.8}, std::pair{71.3, -1.0}}) {
    SCOPED_TRACE(testing::Message() << cx << "," << cy);
    s = 0.3;
    std::fill(one.begin(), one.end(), 5);
    ASSERT_EQ(mt_pupil_distortion_correct(&d.m, &e, cx, cy, &s, 0.05, 80, &k), 0);
    EXPECT_EQ(one, centred);
  }
  const struct {
    double s, cal;
    bool same;
    windowInfo w;
    int err;
  } rows[] = {{1.0, 80, false, d.m.window, ERR_PARAM_OUT_OF_RANGE},
              {0.3, -1, false, d.m.window, ERR_PARAM_OUT_OF_RANGE},
              {0.3, 0, false, d.m.window, ERR_PARAM_OUT_OF_RANGE},
              {0.9, 40, false, d.m.window, ERR_PARAM_OUT_OF_RANGE},  // the pupil reaches past 90 degrees
              {0.3, 80, true, d.m.window, ERR_INVALID_PARAM},
              {0.3, 80, false, {11, 5, 128, 100}, ERR_IMPROPER_WINDOW}};
  for (const auto& r : rows) {
    s = r.s;
    o.window = r.w;
    EXPECT_EQ(mt_pupil_distortion_correct(&d.m, r.same ? &d.m : &o, -1, -1, &s, 0.05, r.cal, &k), r.err) << r.s;
  }
}

}  // namespace

}  // namespace sdc_calibration_test
