// Polar sampling of maps and the spectrum and texture kernels: the interpolation's worked cases,
// polar images of radial surfaces, the texture direction of synthetic gratings, the autocorrelation
// lobe of an elliptical bump against its closed form, Radon boxes, the directional filter, and the
// spectral energy of a quadratic profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "analysis/texture/spectra/fft2d.h"
#include "analysis/texture/maps/polar_sampling.h"
#include "analysis/texture/spectra/spectrum_texture.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"
#include "core/test_maps.h"

namespace polar_texture_test {

namespace {

struct Spectrum {
  floatmat re, im;
  Spectrum() {
    dm_init_float(&re);
    dm_init_float(&im);
  }
  ~Spectrum() {
    dm_free_float(&re);
    dm_free_float(&im);
  }
};

struct Owned {
  datamat m;
  Owned() { dm_init_data(&m); }
  ~Owned() { dm_free_data(&m); }
};

TEST(PlaneInterp, WorkedCases) {
  // A: 10, B: 20, C: 40, D: 60 (not coplanar: 10 + 60 != 20 + 40).
  std::vector<int32_t> v = {10, 20, 40, 60};
  const int32_t* rows[2] = {&v[0], &v[2]};
  const windowInfo w = W(0, 0, 2, 2);
  int32_t out = 0;
  mt_plane_interp_at(rows, 0, 0, &w, &out);
  EXPECT_EQ(out, 10);  // on a pixel all four neighbours are that pixel
  mt_plane_interp_at(rows, 0.5, 0.5, &w, &out);
  EXPECT_EQ(out, 33);  // 32.5
  mt_plane_interp_at(rows, 0.999, 0.999, &w, &out);
  EXPECT_EQ(out, 57);  // 57.45; bilinear interpolation would give 59.9
  mt_plane_interp_at(rows, -0.1, 0.5, &w, &out);
  EXPECT_EQ(out, kNoData);
  std::vector<int32_t> three = {10, kNoData, 40, 60};
  const int32_t* r3[2] = {&three[0], &three[2]};
  mt_plane_interp_at(r3, 0.2, 0.6, &w, &out);  // fy >= fx: inside A, C, D
  EXPECT_EQ(out, int32_t(10 + 30 * 0.6 + 20 * 0.2 + 0.5));
  mt_plane_interp_at(r3, 0.6, 0.2, &w, &out);  // outside that triangle
  EXPECT_EQ(out, kNoData);
  std::vector<int32_t> row3 = {1, 2, 3};
  const int32_t* r1[1] = {&row3[0]};
  const windowInfo w1 = W(0, 0, 3, 1);
  mt_plane_interp_at(r1, 2, 0, &w1, &out);  // x = width - 1 lies inside
  EXPECT_EQ(out, 3);
  mt_plane_interp_at(r1, 2.5, 0, &w1, &out);  // its right neighbour would lie outside
  EXPECT_EQ(out, kNoData);

  // Three valid corners of A 10, B 20, C 40, D 60: the plane through them inside their
  // triangle, its edges included, and nothing outside; the value rounded half away from zero.
  const double A = 10, B = 20, C = 40, D = 60;
  const int32_t N = kNoData;
  const struct {
    int missing;  // 1 B, 2 C, 3 D, 0 A
    double fx, fy, value;
  } tri[] = {
      {1, 0.25, 0.25, A + (C - A) * 0.25 + (D - C) * 0.25}, {1, 0.25, 0.5, A + (C - A) * 0.5 + (D - C) * 0.25},
      {1, 0.5, 0.25, N},
      {2, 0.25, 0.25, A + (B - A) * 0.25 + (D - B) * 0.25}, {2, 0.5, 0.25, A + (B - A) * 0.5 + (D - B) * 0.25},
      {2, 0.25, 0.5, N},
      {3, 0.25, 0.75, A + (B - A) * 0.25 + (C - A) * 0.75}, {3, 0.25, 0.5, A + (B - A) * 0.25 + (C - A) * 0.5},
      {3, 0.5, 0.75, N},
      {0, 0.25, 0.75, C + B - D + (D - C) * 0.25 + (D - B) * 0.75}, {0, 0.5, 0.75, C + B - D + (D - C) * 0.5 + (D - B) * 0.75},
      {0, 0.25, 0.5, N},
  };
  for (const auto& t : tri) {
    std::vector<int32_t> q = {10, 20, 40, 60};
    q[size_t(t.missing)] = kNoData;
    const int32_t* rq[2] = {&q[0], &q[2]};
    mt_plane_interp_at(rq, t.fx, t.fy, &w, &out);
    const int32_t want = t.value == N ? N : int32_t(t.value < 0 ? t.value - 0.5 : t.value + 0.5);
    EXPECT_EQ(out, want) << t.missing << " " << t.fx << " " << t.fy;
  }
  std::vector<int32_t> two = {10, kNoData, kNoData, 60};
  const int32_t* r2[2] = {&two[0], &two[2]};
  mt_plane_interp_at(r2, 0.25, 0.25, &w, &out);
  EXPECT_EQ(out, kNoData) << "two valid corners form nothing";
}

TEST(PolarSampling, RadialSurfaceAndBack) {
  const int n = 81, c = 40;
  DataMap cone(W(100, 50, n, n), 0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) cone.buf[size_t(y) * n + x] = int32_t(std::lround(100 * std::hypot(x - c, y - c)));
  DataMap polar(W(0, 0, 72, 30), 0);
  ASSERT_EQ(mt_polar_resample(cone.p(), polar.p(), 100 + c, 50 + c), 0);
  for (int r = 1; r < 30; r += 4)
    for (int j = 0; j < 72; j += 7) EXPECT_NEAR(polar.buf[size_t(r) * 72 + j], 100 * r, 40) << r << " " << j;
  DataMap back(W(120, 70, 41, 41), 0);
  ASSERT_EQ(mt_polar_to_cartesian(polar.p(), back.p(), 140, 90), 0);
  EXPECT_EQ(back.buf[size_t(20) * 41 + 20], polar.buf[0] < kNoDataMin ? back.buf[size_t(20) * 41 + 20] : kNoData);
  for (int y = 2; y < 39; y += 6)
    for (int x = 2; x < 39; x += 6)
      EXPECT_NEAR(back.buf[size_t(y) * 41 + x], 100 * std::hypot(x - 20, y - 20), 60) << x << "," << y;

  slice s;
  dm_init_slice(&s);
  s.count = 11;
  ASSERT_EQ(dm_alloc_slice(&s), 0);
  int first = 0, last = 0;
  mt_line_samples(cone.p(), 90, 90, 190, 90, &s, &first, &last);
  EXPECT_EQ(first, 1);  // x = 100
  EXPECT_EQ(last, 9);   // x = 180
  EXPECT_EQ(s.items[0].z, kNoData);
  EXPECT_NEAR(s.items[5].z, 0, 60);  // the cone's tip
  // A centre of -1 is the window's: x + width / 2 and y + height / 2. On a plane of 10 a column
  // and 1000 a row over a 10 x 8 window at (20, 30), the circle of radius 2 (row 2 of the polar
  // image) lies on row 34 and starts at angle 0 on column 20 + 5 + 2 (270 + 34000), half way
  // round on column 23 (230 + 34000).
  DataMap ramp(W(20, 30, 10, 8), 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) ramp.buf[size_t(y) * 10 + x] = 10 * (20 + x) + 1000 * (30 + y);
  DataMap rings(W(0, 0, 4, 3), 0);
  ASSERT_EQ(mt_polar_resample(ramp.p(), rings.p(), -1, -1), 0);
  EXPECT_EQ(rings.buf[size_t(2) * 4 + 0], 34270);
  EXPECT_EQ(rings.buf[size_t(2) * 4 + 2], 34230);
  dm_free_slice(&s);
}

// Cosine grating of wavelength l pixels whose wave vector points at `deg` degrees.
std::vector<int32_t> grating(int n, double deg, double l) {
  std::vector<int32_t> v(size_t(n) * n);
  const double a = deg * M_PI / 180;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      v[size_t(y) * n + x] = int32_t(std::lround(1000 * std::cos(2 * M_PI * (x * std::cos(a) + y * std::sin(a)) / l)));
  return v;
}

TEST(TextureAngles, GratingDirectionAndWavelength) {
  const int n = 128;
  for (double deg : {0.0, 30.0, 75.0, 120.0}) {
    DataMap m(W(0, 0, n, n), grating(n, deg, 8));
    Spectrum s;
    ASSERT_EQ(mt_fft2d_forward(m.p(), FFT_WIN_HANNING, FFT_SHAPE_RECTANGLE, &s.re, &s.im), 0);
    Owned p;
    float scale = 0;
    ASSERT_EQ(mt_fft_power_map(&s.re, &s.im, &p.m, &scale), 0);
    angleProfile lp{}, mp{};
    double angles[4] = {}, ranges[4] = {};
    int found = 0;
    float largest = 0;
    ASSERT_EQ(mt_texture_angles(&p.m, 1.0f, 2, 0, angles, 2, &found, &largest, 1, 0.5, &lp, &mp, ranges), 0);
    ASSERT_GE(found, 1);
    EXPECT_NEAR(angles[0], deg, 2.0) << deg;
    EXPECT_EQ(lp.curve.count, 181);
    EXPECT_GT(largest, 50000.0f);  // the sampled peak of a map whose largest value is 100000
    EXPECT_LE(largest, 100000.0f);
    float radius = 0, power = 0;
    ASSERT_EQ(mt_texture_wavelength(&p.m, angles[0], 2, n / 2, &radius, &power), 0);
    EXPECT_NEAR(radius, n / 8.0, 1.5) << deg;  // 16 cycles across the map
    dm_free_flt_pnt2_ary(&lp.curve);
    dm_free_flt_pnt2_ary(&mp.curve);
  }
}

TEST(TextureAngles, PeaksOfEqualHeightComeInIndexOrder) {
  const float y[7] = {0, 5, 0, 0, 5, 0, 0}, x[7] = {0, 1, 2, 3, 4, 5, 6};
  float h[2], pos[2], widths[2];
  int found = 0;
  EXPECT_EQ(u_find_peaks(y, x, 7, h, pos, 2, &found, 0.001), 0);
  EXPECT_EQ(pos[0], 1);
  EXPECT_EQ(pos[1], 4);
  EXPECT_EQ(u_find_peaks(y, x, 7, h, pos, 2 + 1 > 2 ? 2 : 3, &found, 0.001), 0);
  float h3[3], p3[3];
  EXPECT_EQ(u_find_peaks(y, x, 7, h3, p3, 3, &found, 0.001), ERR_CANT_CALCULATE);
  EXPECT_EQ(found, 2);
  ASSERT_EQ(u_peak_widths(y, x, 7, h, pos, 2, 0.5, widths), 0);
  EXPECT_EQ(widths[0], 2);  // 0 .. 2
}

// A plateau's peak sits at the centre of its run of values within 1e-6 of the top; a peak is taken
// only while above the fraction of the first (highest) peak, not of the last one found.
TEST(TextureAngles, PeakSearchPlateausAndThreshold) {
  const float x[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  {
    // Equal tops at 3..6; 9.5 is below 0.999999 x 10, so the run ends at 7: centre (3 + 7 - 1) / 2.
    const float y[10] = {0, 1, 5, 10, 10, 10, 10, 9.5f, 2, 0};
    float h = 0, pos = 0;
    int found = 0;
    ASSERT_EQ(u_find_peaks(y, x, 10, &h, &pos, 1, &found, 0.001), 0);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(pos, 4);
  }
  {
    // Peaks of 100, 40 and 30 with the fraction 0.35: the threshold stays at 35.
    const float y[10] = {0, 100, 0, 0, 40, 0, 0, 30, 0, 0};
    float h[3], pos[3];
    int found = 0;
    EXPECT_EQ(u_find_peaks(y, x, 10, h, pos, 3, &found, 0.35), ERR_CANT_CALCULATE);
    EXPECT_EQ(found, 2);
    EXPECT_EQ(pos[1], 4);
  }
}

// The dominant radius is sought along the direction out to 0.70711 of the width: a spot at 45
// degrees, 18.4 pixels out on a 32-wide map (past half the width), is found there.
TEST(TextureAngles, WavelengthReachesAlongTheDiagonal) {
  const int n = 32;
  DataMap p(W(0, 0, n, n), 0);
  for (int y = 28; y <= 30; ++y)
    for (int x = 28; x <= 30; ++x) p.rec.matrix[y * n + x] = 1000;
  float radius = 0, power = 0;
  ASSERT_EQ(mt_texture_wavelength(p.p(), 45, 0, 100, &radius, &power), 0);
  EXPECT_NEAR(radius, 13 * std::sqrt(2.0), 1.5);
}

TEST(Autocorrelation, EllipticalBumpLobe) {
  const int n = 64;
  const double a = 6, b = 12;  // 1/e half-widths along x and y
  std::vector<int32_t> v(size_t(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      v[size_t(y) * n + x] = int32_t(std::lround(20000 * std::exp(-std::pow((x - 32) / a, 2) - std::pow((y - 32) / b, 2))));
  DataMap m(W(0, 0, n, n), v);
  Spectrum s;
  ASSERT_EQ(mt_fft2d_forward(m.p(), 0, 0, &s.re, &s.im), 0);
  Owned acf;
  ASSERT_EQ(mt_autocorr_map(&s.re, &s.im, &acf.m, 1000), 0);
  EXPECT_NEAR(acf.m.matrix[32 * n + 32], 1000, 1);
  // The autocorrelation is exp(-x^2 / (2 a^2) - y^2 / (2 b^2)): 20 % at a sqrt(2 ln 5) along x.
  double aspect = 0, length = 0;
  ASSERT_EQ(mt_autocorr_aspect(&acf.m, 1000, n, 0.2, &aspect, &length), 0);
  EXPECT_NEAR(length, a * std::sqrt(2 * std::log(5.0)), 1.5);
  EXPECT_NEAR(aspect, a / b, 0.08);

  DataMap flat(W(0, 0, 8, 8), 600);
  testing::internal::CaptureStdout();
  EXPECT_EQ(mt_autocorr_aspect(flat.p(), 1000, 8, 0.2, &aspect, &length), ERR_CANT_CALCULATE);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "no data at 0.200000 in aurocorrelation \n");
}

// A 512 x 512 map of a few scattered points, whose circular autocorrelation is a sum over their
// pairs: the map (spread over the shared workers at this size) is that sum scaled to 1000 at zero
// shift, within the truncations, centred; the same bits on one thread and on eight.
TEST(Autocorrelation, ScatteredPointsGiveTheirPairSumsOnAnyNumberOfThreads) {
  const int n = 512;
  struct Point {
    int x, y;
    double z;
  };
  std::vector<Point> pts;
  uint32_t h = 7;
  for (int k = 0; k < 12; ++k) {
    h = h * 1664525u + 1013904223u;
    const int x = int(h >> 8) % n;
    h = h * 1664525u + 1013904223u;
    pts.push_back({x, int(h >> 8) % n, 200000.0 + 50000.0 * (k % 5)});
  }
  std::vector<int32_t> v(size_t(n) * n, 0);
  for (const Point& p : pts) v[size_t(p.y) * n + p.x] += int32_t(p.z);
  std::vector<double> want(v.size(), 0.0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (v[size_t(y) * n + x])
        for (const Point& q : pts) {
          const int sx = (q.x - x + n) % n, sy = (q.y - y + n) % n;
          want[size_t((sy + n / 2) % n) * n + (sx + n / 2) % n] += double(v[size_t(y) * n + x]) * q.z;
        }
  const double zero_shift = want[size_t(n / 2) * n + n / 2];
  DataMap m(W(0, 0, n, n), v);
  Spectrum s;
  ASSERT_EQ(mt_fft2d_forward(m.p(), 0, 0, &s.re, &s.im), 0);
  Owned one, eight;
  u_set_parallel_threads(1);
  ASSERT_EQ(mt_autocorr_map(&s.re, &s.im, &one.m, 1000), 0);
  u_set_parallel_threads(8);
  ASSERT_EQ(mt_autocorr_map(&s.re, &s.im, &eight.m, 1000), 0);
  u_set_parallel_threads(0);
  ASSERT_EQ(one.m.window.width, n);
  ASSERT_EQ(one.m.window.height, n);
  int off = 0;
  for (size_t k = 0; k < want.size(); ++k) {
    off += std::fabs(one.m.matrix[k] - 1000 * want[k] / zero_shift) > 1.5;
    ASSERT_EQ(one.m.matrix[k], eight.m.matrix[k]) << k;
  }
  EXPECT_EQ(off, 0);
  EXPECT_EQ(one.m.matrix[size_t(n / 2) * n + n / 2], 1000);
}

TEST(Radon, BoxesAndColumnMeans) {
  DataMap m(W(10, 20, 30, 12), 0);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 30; ++x) m.buf[size_t(y) * 30 + x] = 100 * x;
  slice s;
  dm_init_slice(&s);
  ASSERT_EQ(mt_radon_projection(&s, m.p(), 0.05, true), 0);
  ASSERT_EQ(s.count, 31);
  for (int j = 0; j < 30; ++j) EXPECT_EQ(s.items[j].z, 100 * j);
  EXPECT_EQ(s.items[30].z, kNoData);
  ASSERT_EQ(mt_radon_projection(&s, m.p(), 90, true), 0);
  EXPECT_EQ(s.count, 13);  // the height plus one
  EXPECT_EQ(mt_radon_projection(&s, m.p(), 90.5, true), ERR_ANGLE_IS_OUT_OF_RANGE);
  EXPECT_EQ(mt_radon_projection(&s, m.p(), -90, true), 0);
  EXPECT_EQ(mt_radon_projection(&s, m.p(), -90.5, true), ERR_ANGLE_IS_OUT_OF_RANGE);
  dm_free_slice(&s);
}

// Direction results sort by line count, largest first; a count never found (INT_MAX) counts as 0.
TEST(Radon, DirectionsSortByTheirCountLargestFirst) {
  int32_t counts[] = {3, INT_MAX, 7, 0, 5};
  std::vector<int32_t*> order;
  for (int32_t& c : counts) order.push_back(&c);
  std::qsort(order.data(), order.size(), sizeof(int32_t*), u_cmp_count_desc);
  EXPECT_EQ(*order[0], 7);
  EXPECT_EQ(*order[1], 5);
  EXPECT_EQ(*order[2], 3);
  EXPECT_TRUE((*order[3] == 0 || *order[3] == INT_MAX) && (*order[4] == 0 || *order[4] == INT_MAX));
  EXPECT_EQ(u_cmp_count_desc(&order[3], &order[4]), 0);
}

TEST(DirectionalFilter, KeepsOneOfTwoGratings) {
  const int n = 64;
  auto g0 = grating(n, 0, 8), g90 = grating(n, 90, 8);
  std::vector<int32_t> both(g0.size());
  for (size_t k = 0; k < both.size(); ++k) both[k] = g0[k] + g90[k];
  DataMap m(W(0, 0, n, n), both);
  Spectrum s;
  ASSERT_EQ(mt_fft2d_forward(m.p(), 0, 0, &s.re, &s.im), 0);
  Owned out;
  ASSERT_EQ(mt_directional_filter(&out.m, &s.re, &s.im, 90, 20, 0, -1, 1.0f), 0);
  double err = 0;
  for (size_t k = 0; k < both.size(); ++k) err = std::max(err, std::fabs(double(out.m.matrix[k]) - g90[k]));
  EXPECT_LT(err, 60);
  EXPECT_EQ(mt_directional_filter(&out.m, &s.re, &s.im, 181, 20, 0, -1, 1.0f), ERR_ANGLE_IS_OUT_OF_RANGE);
}

// A direction is taken from 0 to 180 degrees, both ends included; a degree past either end is refused.
TEST(DirectionalFilter, DirectionRangeEnds) {
  const int n = 16;
  DataMap m(W(0, 0, n, n), grating(n, 0, 4));
  Spectrum s;
  ASSERT_EQ(mt_fft2d_forward(m.p(), 0, 0, &s.re, &s.im), 0);
  const struct {
    double angle;
    int err;
  } cases[] = {{-1, ERR_ANGLE_IS_OUT_OF_RANGE}, {-0.01, ERR_ANGLE_IS_OUT_OF_RANGE}, {0, 0},
               {1, 0}, {179, 0}, {180, 0}, {180.01, ERR_ANGLE_IS_OUT_OF_RANGE}, {181, ERR_ANGLE_IS_OUT_OF_RANGE}};
  for (const auto& c : cases) {
    Owned out;
    EXPECT_EQ(mt_directional_filter(&out.m, &s.re, &s.im, c.angle, 20, 0, -1, 1.0f), c.err) << c.angle;
  }
}

// The directional filter keeps the spectrum where a polar band mask (1000 in the flagged
// directions and radii, no data elsewhere) sampled back onto the transform's points has data.
// Its shortcut finds those points from the band's boundary directions; the reference is the
// sampling itself, point by point, for bands that wrap past 0 degrees, take more than half a
// turn, stop short of the last radius, and for windows away from the origin.
TEST(DirectionalFilter, BandMaskIsWhereTheSampledPolarMaskHasData) {
  const struct {
    const char* name;
    int k, side, first, last;
    std::vector<std::pair<int, int>> runs;  // flagged columns a .. b, b may pass k (wrapping)
    int wx, wy;
  } cases[] = {
      {"179 degrees wide 10, both directions", 360, 64, 0, 31, {{174, 184}, {354, 364}}, 0, 0},
      {"5 degree steps, a ring of radii", 72, 32, 3, 9, {{10, 14}, {46, 50}}, 0, 0},
      {"more than half a turn", 360, 64, 2, 40, {{10, 250}}, 0, 0},
      {"a single column", 360, 64, 0, 31, {{90, 90}, {270, 270}}, 0, 0},
      {"window off the origin", 180, 32, 1, 15, {{170, 190}, {80, 100}}, 5, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int rows = c.side / 2;
    std::vector<uint8_t> columns(size_t(c.k), 0);
    for (const auto& [a, b] : c.runs)
      for (int j = a; j <= b; ++j) columns[size_t(j % c.k)] = 1;
    DataMap polar(W(0, 0, c.k, rows), kNoData);
    for (int r = c.first; r <= std::min(c.last, rows - 1); ++r)
      for (int j = 0; j < c.k; ++j)
        if (columns[size_t(j)]) polar.buf[size_t(r) * c.k + j] = 1000;
    const windowInfo d = W(c.wx, c.wy, c.side, c.side);
    const double cx = c.wx + c.side / 2, cy = c.wy + c.side / 2;
    DataMap sampled(d, 0);
    ASSERT_EQ(mt_polar_to_cartesian(polar.p(), sampled.p(), cx, cy), 0);
    std::vector<uint8_t> keep(size_t(c.side) * c.side, 2);
    mt_polar_band_mask(columns.data(), c.k, rows, c.first, c.last, &d, cx, cy, keep.data());
    int kept = 0, differ = 0;
    for (size_t i = 0; i < keep.size(); ++i) {
      const bool want = sampled.buf[i] != kNoData;
      kept += want;
      if (keep[i] != uint8_t(want)) {
        ++differ;
        ADD_FAILURE() << "point " << i % size_t(c.side) << "," << i / size_t(c.side) << ": mask " << int(keep[i])
                      << ", sampling " << want;
        if (differ > 5) break;
      }
    }
    EXPECT_GT(kept, 0);
  }
}

TEST(SpectralEnergy, QuadraticProfileHasNoExcessAndLogMapOfZeros) {
  flt_pnt2_ary prof, bg;
  dm_init_flt_pnt2_ary(&prof);
  dm_init_flt_pnt2_ary(&bg);
  prof.count = bg.count = 181;
  ASSERT_EQ(dm_alloc_flt_pnt2_ary(&prof), 0);
  ASSERT_EQ(dm_alloc_flt_pnt2_ary(&bg), 0);
  for (int i = 0; i < 181; ++i) prof.items[i] = {float(i), float(5000 + 20 * i + 0.5 * i * i)};
  ASSERT_EQ(fi_quadratic_rel(&prof, &bg), 0);
  double k1 = 0, k2 = 0, ks = 0;
  ASSERT_EQ(u_excess_energy(&prof, &bg, &k1, &k2, &ks), 0);
  double total = 0;
  for (int i = 0; i < 180; ++i) total += prof.items[i].y;
  EXPECT_NEAR(k1, total / 120000, 1e-6 * k1);
  EXPECT_NEAR(k2, 0, 1e-5);
  EXPECT_NEAR(ks, k1, 1e-5);
  dm_free_flt_pnt2_ary(&prof);
  dm_free_flt_pnt2_ary(&bg);

  // A profile of zeros has no total: K1 0, K2 1, K sum 1, and the energy cannot be calculated.
  {
    flt_pnt2_ary zero, flat;
    dm_init_flt_pnt2_ary(&zero);
    dm_init_flt_pnt2_ary(&flat);
    zero.count = flat.count = 181;
    ASSERT_EQ(dm_alloc_flt_pnt2_ary(&zero), 0);
    ASSERT_EQ(dm_alloc_flt_pnt2_ary(&flat), 0);
    for (int i = 0; i < 181; ++i) zero.items[i] = flat.items[i] = {float(i), 0.0f};
    EXPECT_EQ(u_excess_energy(&zero, &flat, &k1, &k2, &ks), ERR_CANT_CALCULATE);
    EXPECT_EQ(k1, 0);
    EXPECT_EQ(k2, 1);
    EXPECT_EQ(ks, 1);
    dm_free_flt_pnt2_ary(&zero);
    dm_free_flt_pnt2_ary(&flat);
  }

  FloatMap re(W(0, 0, 8, 8), 0.0f), im(W(0, 0, 8, 8), 0.0f);
  Owned log;
  int offset = -1;
  ASSERT_EQ(mt_fft_log_power(re.p(), im.p(), &log.m, &offset), 0);
  EXPECT_EQ(offset, 0);
  for (int k = 0; k < 64; ++k) EXPECT_EQ(log.m.matrix[k], 0);

  // The power map peaks at 100000 and its scale turns a value back into 4 power / N^2.
  FloatMap pr(W(0, 0, 4, 4), 0.0f), pi(W(0, 0, 4, 4), 0.0f);
  pr.buf[5] = 3, pi.buf[5] = 4;  // power 25
  pr.buf[0] = 1;                 // power 1
  Owned power;
  float scale = 0;
  ASSERT_EQ(mt_fft_power_map(pr.p(), pi.p(), &power.m, &scale), 0);
  EXPECT_EQ(*std::max_element(power.m.matrix, power.m.matrix + 16), 100000);
  EXPECT_NEAR(scale * 100000, 4.0 * 25 / (16.0 * 16.0), 1e-6);
}

// The level that marks the autocorrelation lobe's edge lies within 1..999.
TEST(Autocorrelation, EdgeLevelWithinItsRange) {
  for (const auto& [level, err] : {std::pair{0, int(ERR_CANT_CALCULATE)}, {1, 0}, {999, 0}, {1000, int(ERR_CANT_CALCULATE)}}) {
    DataMap m(W(0, 0, 2, 1), std::vector<int32_t>{0, 2000});
    EXPECT_EQ(mt_invalidate_below(m.p(), level), err) << level;
  }
}

}  // namespace

}  // namespace polar_texture_test
