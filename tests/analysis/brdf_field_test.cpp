// The BRDF from a surface spectrum (the grating equation, its argument checks and ranges), the
// spectrum view crops and ring search, and the field circle and fringe orientation of intensity
// frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/texture/spectra/brdf.h"
#include "analysis/texture/frames/field_circle.h"
#include "analysis/texture/spectra/spectrum_view.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/test_maps.h"

namespace brdf_field_test {

namespace {

struct Curve {
  flt_pnt2_ary a;
  explicit Curve(int n) {
    dm_init_flt_pnt2_ary(&a);
    a.count = n;
    EXPECT_EQ(dm_alloc_flt_pnt2_ary(&a), 0);
  }
  ~Curve() { dm_free_flt_pnt2_ary(&a); }
};

std::vector<int32_t> grating(int n, double period) {
  std::vector<int32_t> v(size_t(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) v[size_t(y) * n + x] = int32_t(std::lround(300 * std::cos(2 * M_PI * x / period)));
  return v;
}

TEST(Brdf, GratingScattersAtTheGratingEquation) {
  const int n = 128;
  const double period = 16, lambda = 0.6328e-6, pixel = 1e-6, incidence = 10;
  DataMap m(W(0, 0, n, n), grating(n, period));
  Curve out(400);
  ASSERT_EQ(br_brdf(m.p(), 0.6328e-6, 1, 1.0, pixel, lambda, 1.5, incidence, 0, &out.a), 0);
  const double si = std::sin(incidence * M_PI / 180), w = 0.6328 / 2;
  EXPECT_NEAR(out.a.items[0].x, std::asin(si - w) * 180 / M_PI, 1e-3);
  EXPECT_NEAR(out.a.items[399].x, std::asin(si + w) * 180 / M_PI, 1e-3);
  // First orders: sin(theta_s) = sin(theta_i) +- lambda / period.
  for (double order : {-1.0, 1.0}) {
    const double expect = std::asin(si + order * 0.6328 / period) * 180 / M_PI;
    int best = 0;
    for (int i = 0; i < 400; ++i)
      if (std::fabs(out.a.items[i].x - expect) < 2 && (std::fabs(out.a.items[best].x - expect) >= 2 || out.a.items[i].y > out.a.items[best].y))
        best = i;
    EXPECT_NEAR(out.a.items[best].x, expect, 0.3) << order;
    EXPECT_GT(out.a.items[best].y, 100 * out.a.items[0].y);
  }
}

// What scales the result without moving a spectral position: the height of a count (the
// instrument scale over 4096, 32768 or 131072 counts a fringe by the phase resolution code, any
// other code as 131072) enters squared; the refractive index only through the s-polarisation
// factor q^2 f^2, q = (n^2 - 1) cos(phi) / (sqrt(n^2 - sin^2 ti) + cos ti) and
// f = 1 / (sqrt(n^2 - sin^2 ts) + cos ts). A flat map scatters nothing: every point is the floor.
TEST(Brdf, HeightScaleAndIndexScaleTheCurve) {
  const int n = 128;
  const double lambda = 0.6328e-6, pixel = 1e-6, incidence = 10;
  DataMap m(W(0, 0, n, n), grating(n, 16));
  auto run = [&](int code, double scale, double index, std::vector<flt_pnt2>* pts) {
    Curve out(400);
    ASSERT_EQ(br_brdf(m.p(), 0.6328e-6, code, scale, pixel, lambda, index, incidence, 0, &out.a), 0);
    pts->assign(out.a.items, out.a.items + 400);
  };
  std::vector<flt_pnt2> base, coarse, fine, other, doubled, glass2;
  run(1, 1.0, 1.5, &base);
  run(0, 1.0, 1.5, &coarse);
  run(2, 1.0, 1.5, &fine);
  run(7, 1.0, 1.5, &other);
  run(1, 2.0, 1.5, &doubled);
  run(1, 1.0, 2.0, &glass2);
  const double si = std::sin(incidence * M_PI / 180), ci = std::cos(incidence * M_PI / 180);
  auto q2f2 = [&](double index, double ts) {
    const double q = (index * index - 1) / (std::sqrt(index * index - si * si) + ci);
    const double f = 1 / (std::sqrt(index * index - std::sin(ts) * std::sin(ts)) + std::cos(ts));
    return q * q * f * f;
  };
  int compared = 0;
  for (int i = 0; i < 400; ++i) {
    const double y = base[size_t(i)].y;
    if (y < 1e-9) continue;
    ++compared;
    const double ts = base[size_t(i)].x * M_PI / 180;
    EXPECT_NEAR(coarse[size_t(i)].y / y, 64, 64e-4) << i;
    EXPECT_NEAR(fine[size_t(i)].y / y, 1.0 / 16, 1e-5) << i;
    EXPECT_EQ(other[size_t(i)].y, fine[size_t(i)].y) << i;
    EXPECT_NEAR(doubled[size_t(i)].y / y, 4, 4e-4) << i;
    EXPECT_NEAR(glass2[size_t(i)].y / y, q2f2(2.0, ts) / q2f2(1.5, ts), 1e-4 * q2f2(2.0, ts) / q2f2(1.5, ts)) << i;
  }
  EXPECT_GT(compared, 300);
  // A single bump has a white spectrum: the curve is then ci q^2 f^2 cos(ts) times one constant,
  // the same for every scatter angle and every incidence.
  std::vector<int32_t> bump(size_t(n) * n, 0);
  bump[size_t(n / 2) * n + n / 2] = 1000;
  DataMap spike(W(0, 0, n, n), bump);
  double constant = 0;
  for (double ti_deg : {10.0, 30.0}) {
    Curve white(200);
    ASSERT_EQ(br_brdf(spike.p(), 0.6328e-6, 1, 1.0, pixel, lambda, 1.5, ti_deg, 0, &white.a), 0);
    const double sti = std::sin(ti_deg * M_PI / 180), cti = std::cos(ti_deg * M_PI / 180);
    for (int i = 0; i < 200; ++i) {
      const double ts = white.a.items[i].x * M_PI / 180;
      const double q = 1.25 / (std::sqrt(2.25 - sti * sti) + cti);  // n = 1.5, phi = 0
      const double f = 1 / (std::sqrt(2.25 - std::sin(ts) * std::sin(ts)) + std::cos(ts));
      const double c = white.a.items[i].y / (cti * q * q * f * f * std::cos(ts));
      if (constant == 0) constant = c;
      EXPECT_NEAR(c / constant, 1, 1e-4) << ti_deg << " " << i;
    }
  }
  // At normal incidence the angles run symmetrically about 0 and the positions are +-sin(ts) G;
  // the spectrum of a real map is the same at -k and k, so the curve is symmetric, between the
  // bins too (a grating of 13.7 pixels, off the bins).
  DataMap offbin(W(0, 0, n, n), grating(n, 13.7));
  Curve sym(301);
  ASSERT_EQ(br_brdf(offbin.p(), 0.6328e-6, 1, 1.0, pixel, lambda, 1.5, 0, 0, &sym.a), 0);
  for (int i = 0; i < 150; ++i) {
    const double a = sym.a.items[i].y, b = sym.a.items[300 - i].y;
    EXPECT_NEAR(a / b, 1, 1e-3) << i;
  }
  DataMap flat(W(0, 0, n, n), std::vector<int32_t>(size_t(n) * n, 0));
  Curve out(400);
  ASSERT_EQ(br_brdf(flat.p(), 0.6328e-6, 1, 1.0, pixel, lambda, 1.5, incidence, 0, &out.a), 0);
  for (int i = 0; i < 400; ++i) EXPECT_EQ(out.a.items[i].y, 1e-15f) << i;
}

TEST(Brdf, ArgumentChecksAndSmallMaps) {
  DataMap m(W(0, 0, 64, 64), grating(64, 8));
  Curve out(50);
  struct Case {
    double lambda, pixel, index, incidence, azimuth;
    int err;
  } cases[] = {{0.6e-6, 1e-6, 1.5, 90, 0, ERR_PARAM_OUT_OF_RANGE}, {0.6e-6, 1e-6, 1.5, 89.9, 0, 0},
               {0.6e-6, 0, 1.5, 10, 0, ERR_LATERAL_RES_UNKNOWN},   {0, 1e-6, 1.5, 10, 0, ERR_PARAM_OUT_OF_RANGE},
               {0.6e-6, 1e-6, 0.9, 10, 0, ERR_PARAM_OUT_OF_RANGE}, {0.6e-6, 1e-6, 1.5, 10, 181, ERR_PARAM_OUT_OF_RANGE},
               {0.6e-6, 1e-6, 1.5, -1, 0, ERR_PARAM_OUT_OF_RANGE}, {0.6e-6, 1e-6, 1.5, 0, 0, 0},
               {0.6e-6, 1e-6, 1.5, -0.01, 0, ERR_PARAM_OUT_OF_RANGE},  {0.6e-6, 1e-6, 1.0, 10, 0, 0},
               {0.6e-6, 1e-6, 0.999, 10, 0, ERR_PARAM_OUT_OF_RANGE},   {0.6e-6, 1e-6, 1.5, 0, 180, 0},
               {0.6e-6, 1e-6, 1.5, 0, -180, 0},   {0.6e-6, 1e-6, 1.5, 10, 180.01, ERR_PARAM_OUT_OF_RANGE},
               {0.6e-6, 1e-6, 1.5, 10, -180.01, ERR_PARAM_OUT_OF_RANGE}, {0.6e-6, -1e-6, 1.5, 10, 0, ERR_LATERAL_RES_UNKNOWN},
               {-0.6e-6, 1e-6, 1.5, 10, 0, ERR_PARAM_OUT_OF_RANGE}, {-0.6e-6, 0, 1.5, 10, 0, ERR_PARAM_OUT_OF_RANGE}};
  for (const Case& c : cases)
    EXPECT_EQ(br_brdf(m.p(), 0.6e-6, 1, 1.0, c.pixel, c.lambda, c.index, c.incidence, c.azimuth, &out.a), c.err)
        << c.incidence << " " << c.azimuth << " " << c.index;
  DataMap tiny(W(0, 0, 16, 16), grating(16, 4));
  testing::internal::CaptureStderr();
  EXPECT_EQ(br_brdf(tiny.p(), 0.6e-6, 1, 1.0, 1e-6, 0.6e-6, 1.5, 10, 0, &out.a), ERR_CANT_CALCULATE);
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("br_brdf: fxymax=", 0), 0u);
  // A scattering plane nearly across the incidence (89 degrees) at 80 degrees of incidence, with
  // w = 0.6 / (2 * 10) = 0.03: the first pair asks sin(theta_s) >= (sin 80 - w) / cos 89 > 1.
  testing::internal::CaptureStderr();
  EXPECT_EQ(br_brdf(m.p(), 0.6e-6, 1, 1.0, 10e-6, 0.6e-6, 1.5, 80, 89, &out.a), ERR_CANT_CALCULATE);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "br_brdf: no valid angles\n");
  // Light longer than twice the pixel at normal incidence: the scatter angles span -90 .. 90
  // degrees, and the spectral positions reach G = N pixel / lambda bins (N = 32 here). 10 bins
  // are enough, 9 are not.
  DataMap small(W(0, 0, 32, 32), grating(32, 8));
  struct Span {
    double lambda;
    int err;
    const char* line;
  } spans[] = {{3.1e-6, 0, ""}, {3.3e-6, ERR_CANT_CALCULATE, "br_brdf: fxymax=9 < 10\n"}};
  for (const Span& k : spans) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(br_brdf(small.p(), 0.6e-6, 1, 1.0, 1e-6, k.lambda, 1.5, 0, 0, &out.a), k.err) << k.lambda;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), k.line) << k.lambda;
  }
  EXPECT_NEAR(out.a.items[0].x, -90, 1e-9);
  EXPECT_NEAR(out.a.items[out.a.count - 1].x, 90, 1e-9);
}

TEST(SpectrumView, CentralCrop) {
  std::vector<int32_t> v(256 * 256);
  for (size_t k = 0; k < v.size(); ++k) v[k] = int32_t(k);
  DataMap m(W(7, 9, 256, 256), v);
  datamat owned;
  dm_init_data(&owned);
  owned.window = m.rec.window;
  ASSERT_EQ(dm_alloc_data(&owned), 0);
  std::copy(v.begin(), v.end(), owned.matrix);
  ASSERT_EQ(mt_crop_center_percent(&owned, 50), 0);
  EXPECT_EQ(owned.window.x, 0);
  EXPECT_EQ(owned.window.width, 128);
  EXPECT_EQ(owned.matrix[0], 64 * 256 + 64);
  EXPECT_EQ(owned.matrix[127 * 128 + 127], 191 * 256 + 191);
  EXPECT_EQ(mt_crop_center_percent(&owned, 101), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(mt_crop_center_percent(&owned, 100.01), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(mt_crop_center_percent(&owned, -0.01), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(owned.window.width, 128);
  ASSERT_EQ(mt_crop_center_percent(&owned, 100), 0) << "the whole map";
  EXPECT_EQ(owned.window.width, 128);
  EXPECT_EQ(owned.matrix[0], 64 * 256 + 64);
  EXPECT_EQ(mt_crop_center_percent(nullptr, 50), ERR_NO_DATA);
  dm_free_data(&owned);

  datamat odd;
  dm_init_data(&odd);
  odd.window = W(0, 0, 9, 8);
  ASSERT_EQ(dm_alloc_data(&odd), 0);
  std::fill(odd.matrix, odd.matrix + 72, 1);
  ASSERT_EQ(mt_crop_center_percent(&odd, 50), 0);  // 4 of 9 leaves an odd margin: 3
  EXPECT_EQ(odd.window.width, 3);
  EXPECT_EQ(odd.window.height, 4);
  dm_free_data(&odd);
}

TEST(SpectrumView, StrongestRingPointFromRadiusNine) {
  DataMap m(W(0, 0, 64, 64), 10);
  m.buf[size_t(32 + 5) * 64 + 32] = 5000;   // radius 5: too close
  m.buf[size_t(32 + 12) * 64 + 32 + 5] = 900;  // radius 13
  m.buf[size_t(10) * 64 + 32] = 9000;       // first half of the rows: not considered
  int16_t x = 0, y = 0;
  ASSERT_EQ(mt_strongest_ring_point(m.p(), &x, &y), 0);
  EXPECT_NEAR(x, 37, 1);
  EXPECT_NEAR(y, 44, 1);
  EXPECT_EQ(mt_strongest_ring_point(m.p(), nullptr, &y), ERR_INVALID_PARAM);
  // Along +x from the centre (32, 32): radius 8 is the last left out, radius 9 the first taken.
  const struct {
    int radius, want_x;
  } rings[] = {{8, 52}, {9, 41}};
  for (const auto& r : rings) {
    DataMap q(W(0, 0, 64, 64), 10);
    q.buf[size_t(32) * 64 + 32 + r.radius] = 5000;
    q.buf[size_t(32) * 64 + 32 + 20] = 900;
    ASSERT_EQ(mt_strongest_ring_point(q.p(), &x, &y), 0);
    EXPECT_EQ(x, r.want_x) << r.radius;
    EXPECT_EQ(y, 32) << r.radius;
  }
  // Two equal values on ring 9, at 0 and 180 degrees: the first sampled is the ring's point.
  DataMap twin(W(0, 0, 64, 64), 10);
  twin.buf[size_t(32) * 64 + 41] = twin.buf[size_t(32) * 64 + 23] = 5000;
  ASSERT_EQ(mt_strongest_ring_point(twin.p(), &x, &y), 0);
  EXPECT_EQ(x, 41);
  // Equal values on rings 9 and 20: the inner ring wins.
  DataMap two_rings(W(0, 0, 64, 64), 10);
  two_rings.buf[size_t(32) * 64 + 41] = two_rings.buf[size_t(32) * 64 + 52] = 5000;
  ASSERT_EQ(mt_strongest_ring_point(two_rings.p(), &x, &y), 0);
  EXPECT_EQ(x, 41);
}

TEST(FieldCircle, BrightDiskAndArguments) {
  const int n = 128;
  std::vector<int32_t> v(size_t(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double d = std::hypot(x - 64.0, y - 60.0);
      v[size_t(y) * n + x] = d < 40 ? 3000 : 100;  // the edge is found at its outer foot
    }
  DataMap m(W(0, 0, n, n), v);
  double cx = 0, cy = 0, r = 0;
  ASSERT_EQ(efi_find_field_circle(m.p(), 0, 0.8726646259971648, 0.017453292519943295, 7.0, &cx, &cy, &r), 0);
  EXPECT_NEAR(cx, 64, 2.5);
  EXPECT_NEAR(cy, 60, 2.5);
  EXPECT_NEAR(r, 40, 3);
  EXPECT_EQ(efi_find_field_circle(m.p(), 0.9, 0.8, 0.01, 7.0, &cx, &cy, &r), ERR_BAD_PARAM);
  EXPECT_EQ(efi_find_field_circle(m.p(), 0.1, 0.8, 0, 7.0, &cx, &cy, &r), ERR_BAD_PARAM);
  EXPECT_EQ(cx, HUGE_VAL);

  DataMap flat(W(0, 0, 40, 40), 500);
  slice work;
  dm_init_slice(&work);
  double px = 0, py = 0;
  ASSERT_EQ(efi_line_edge_point(flat.p(), 20, 20, 39, 20, &work, 3.0, &px, &py, 0.25f), 0);
  EXPECT_EQ(px, HUGE_VAL);
  dm_free_slice(&work);
}

TEST(FringeOrientation, VerticalFringesInABrightField) {
  const int n = 128;
  std::vector<int32_t> v(size_t(n) * n, 0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (std::hypot(x - 64.0, y - 64.0) < 50) v[size_t(y) * n + x] = int32_t(2000 + 1500 * std::cos(2 * M_PI * x / 10.0));
  DataMap m(W(0, 0, n, n), v);
  double angle = 1;
  int32_t count = 0;
  double per_pixel = 0;
  ASSERT_EQ(efi_fringe_angle_count(m.p(), &angle, &count, &per_pixel), 0);
  EXPECT_NEAR(angle, 0, 0.1);
  EXPECT_NEAR(count, 10, 2);
  EXPECT_NEAR(per_pixel, 0.1, 0.04);
  DataMap dark(W(0, 0, 16, 16), 5);
  EXPECT_EQ(efi_fringe_angle(dark.p(), &angle), ERR_ALL_BAD_DATA);
}

}  // namespace

}  // namespace brdf_field_test
