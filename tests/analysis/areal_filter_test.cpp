// Two-dimensional FFT of maps and the areal filters: the windowed spectrum against numpy, the size
// and window rules, the way back, the cut-off checks of the FFT filter with their worked cases,
// the Gaussian edge against the ISO 16610-61 transmission, transmission of sines through the FFT
// mask and the areal spline filter, and the form that both filters keep or remove.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "analysis/kernels/spline_filter.h"
#include "analysis/spectral_fixture.h"
#include "analysis/texture/filters/areal_fft_filter.h"
#include "analysis/texture/filters/areal_gauss_filter.h"
#include "analysis/texture/spectra/fft2d.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"
#include "core/test_maps.h"

namespace areal_filter_test {

namespace {

constexpr double kRobustBeaton = kRobustSplineK;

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
  float r(int v, int u) const { return re.matrix[size_t(v) * re.window.width + u]; }
  float i(int v, int u) const { return im.matrix[size_t(v) * im.window.width + u]; }
};

TEST(Fft2d, WindowedSpectrumMatchesNumpy) {
  const auto& z = spectral_ref("fft2_map");
  const auto& re = spectral_ref("fft2_re");
  const auto& im = spectral_ref("fft2_im");
  std::vector<int32_t> values(z.begin(), z.end());
  DataMap m(W(10, 20, 6, 5), values);
  Spectrum s;
  ASSERT_EQ(mt_fft2d_forward(m.p(), FFT_WIN_HANNING, FFT_SHAPE_RECTANGLE, &s.re, &s.im), 0);
  ASSERT_EQ(s.re.window.width, 8);
  for (int k = 0; k < 64; ++k) {
    EXPECT_NEAR(s.re.matrix[k], re[k], 2e-3) << k;
    EXPECT_NEAR(s.im.matrix[k], im[k], 2e-3) << k;
  }
}

TEST(Fft2d, SizesAndRefusals) {
  struct Case {
    int w, h, n;
  } cases[] = {{640, 480, 1024}, {1024, 1024, 1024}, {5000, 10, 8192}, {1, 1, 1}, {3, 17, 32},
                 {0, 0, 1},       {2, 0, 2},          {1025, 1, 2048}, {4096, 4097, 8192}};
  for (const Case& c : cases) {
    int n = 0;
    mt_fft_size(c.w, c.h, &n);
    EXPECT_EQ(n, c.n) << c.w << "x" << c.h;
  }
  datamat big{};
  big.window = W(0, 0, 9000, 10);
  Spectrum s;
  EXPECT_EQ(mt_fft2d(&big, &s.re, &s.im, 0, 0, 0, FFT_FORWARD), ERR_MATRIX_TOO_LARGE_FOR_FFT);
  DataMap tiny(W(0, 0, 4, 4), 1);
  Spectrum given;
  EXPECT_EQ(mt_fft2d(tiny.p(), &given.re, &given.im, 0, 0, 8193, FFT_FORWARD), ERR_MATRIX_TOO_LARGE_FOR_FFT);
  EXPECT_EQ(mt_fft_size_of(nullptr, &big.size), ERR_BAD_PARAM);
  EXPECT_EQ(mt_fft2d_forward(&big, 0, 0, nullptr, &s.im), ERR_BAD_PARAM);

  DataMap narrow(W(0, 0, 2, 4), 5);
  Spectrum a, b;
  EXPECT_EQ(mt_fft2d(narrow.p(), &a.re, &a.im, FFT_WIN_UNIFORM, 0, 0, FFT_FORWARD), ERR_WINDOW_TOO_SMALL);
  EXPECT_EQ(mt_fft2d(narrow.p(), &b.re, &b.im, FFT_WIN_NONE, 0, 0, FFT_FORWARD), 0);
  EXPECT_FLOAT_EQ(b.r(0, 0), 40.0f);  // 8 points of 5
}

TEST(Fft2d, WindowWeights) {
  FloatMap w(W(0, 0, 3, 3), 0.0f);
  windowInfo e = W(0, 0, 3, 3);
  ASSERT_EQ(mt_fft_window_weights(w.p(), &e, FFT_SHAPE_RECTANGLE, FFT_WIN_HANNING), 0);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(w.buf[k], k == 4 ? 1.0 : 0.0, 1e-7) << k;

  // A rectangle of Hamming windows: the square root of the product of numpy.hamming along each axis.
  FloatMap rh(W(0, 0, 6, 4), 0.0f);
  e = W(0, 0, 6, 4);
  ASSERT_EQ(mt_fft_window_weights(rh.p(), &e, FFT_SHAPE_RECTANGLE, FFT_WIN_HAMMING), 0);
  auto hamming = [](int k, int n) { return 0.54 - 0.46 * std::cos(2 * M_PI * k / (n - 1)); };
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(rh.buf[size_t(j) * 6 + i], std::sqrt(hamming(i, 6) * hamming(j, 4)), 1e-6) << i << "," << j;

  FloatMap c(W(0, 0, 8, 11), 0.0f);
  e = W(0, 0, 8, 11);
  ASSERT_EQ(mt_fft_window_weights(c.p(), &e, FFT_SHAPE_CIRCLE, FFT_WIN_HAMMING), 0);
  const int cx = 3, cy = 5, r = 3;
  for (int j = 0; j < 11; ++j)
    for (int i = 0; i < 8; ++i) {
      const double d = std::hypot(i - cx, j - cy);
      const double expect = d * d > r * r ? 0.0 : 0.54 + 0.46 * std::cos(M_PI * d / r);
      EXPECT_NEAR(c.buf[size_t(j) * 8 + i], expect, 1e-6) << i << "," << j;
    }
  EXPECT_EQ(mt_fft_window_weights(c.p(), &e, 2, FFT_WIN_HANNING), ERR_NOT_IMPLEMENTED);
  EXPECT_EQ(mt_fft_window_weights(c.p(), &e, 3, FFT_WIN_HANNING), ERR_BAD_PARAM);
  EXPECT_EQ(mt_fft_window_weights(c.p(), &e, 0, 8), ERR_BAD_PARAM);

  // The refusals at their edges and in their order: the parameters, then the extent, then the
  // unbuilt shape; the kinds without a window leave the zero-filled weights alone.
  struct Refusal {
    int shape, kind, w, h, error;
  } const refusals[] = {
      {0, 7, 3, 3, 0},           {0, 8, 3, 3, ERR_BAD_PARAM},        {1, 5, 3, 3, 0},
      {2, 2, 3, 3, ERR_NOT_IMPLEMENTED}, {3, 2, 3, 3, ERR_BAD_PARAM}, {0, 2, 3, 2, ERR_WINDOW_TOO_SMALL},
      {0, 2, 2, 3, ERR_WINDOW_TOO_SMALL}, {1, 3, 3, 3, 0},            {3, 2, 2, 2, ERR_BAD_PARAM},
      {0, 8, 1, 1, ERR_BAD_PARAM}, {2, 2, 2, 2, ERR_WINDOW_TOO_SMALL},
  };
  for (const Refusal& r : refusals) {
    FloatMap z(W(0, 0, int16_t(std::max(r.w, 3)), int16_t(std::max(r.h, 3))), 0.0f);
    windowInfo x = W(0, 0, int16_t(r.w), int16_t(r.h));
    EXPECT_EQ(mt_fft_window_weights(z.p(), &x, r.shape, r.kind), r.error)
        << "shape " << r.shape << " kind " << r.kind << " " << r.w << "x" << r.h;
    if (r.error == 0 && r.kind > 4) {
      for (float v : z.buf) EXPECT_EQ(v, 0.0f) << "kind " << r.kind;
    }
  }
}

TEST(Fft2d, InverseRestoresValidPointsAndCutsBeyondN) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> u(-30000, 30000);
  std::vector<int32_t> v(12 * 9);
  for (auto& x : v) x = u(rng);
  v[13] = kNoData;
  DataMap m(W(0, 0, 12, 9), v);
  Spectrum s;
  ASSERT_EQ(mt_fft2d(m.p(), &s.re, &s.im, 0, 0, 0, FFT_FORWARD), 0);
  ASSERT_EQ(mt_fft2d(m.p(), &s.re, &s.im, 0, 0, 16, FFT_INVERSE_WRITE), 0);
  for (size_t k = 0; k < v.size(); ++k) {
    if (v[k] == kNoData)
      EXPECT_EQ(m.buf[k], kNoData);
    else
      EXPECT_NEAR(m.buf[k], v[k], 1) << k;
  }
  // A spectrum of side 8 refills only the first 8 rows and columns.
  Spectrum small;
  small.re.window = small.im.window = W(0, 0, 8, 8);
  ASSERT_EQ(dm_alloc_float_zero(&small.re), 0);
  ASSERT_EQ(dm_alloc_float_zero(&small.im), 0);
  ASSERT_EQ(mt_fft2d(m.p(), &small.re, &small.im, 0, 0, 8, FFT_INVERSE_WRITE), 0);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) {
      const int32_t got = m.buf[size_t(y) * 12 + x];
      if (y >= 8 || x >= 8 || v[size_t(y) * 12 + x] == kNoData)
        EXPECT_EQ(got, kNoData) << x << "," << y;
      else
        EXPECT_EQ(got, 0);
    }
  // The way back truncates towards zero: a spectrum of only its mean term, 64 x 2.7 (or -2.7),
  // gives every valid point 2 (or -2).
  for (double mean : {2.7, -2.7}) {
    DataMap flat(W(0, 0, 8, 8), 0);
    Spectrum dc;
    dc.re.window = dc.im.window = W(0, 0, 8, 8);
    ASSERT_EQ(dm_alloc_float_zero(&dc.re), 0);
    ASSERT_EQ(dm_alloc_float_zero(&dc.im), 0);
    dc.re.matrix[0] = float(64 * mean);
    ASSERT_EQ(mt_fft2d(flat.p(), &dc.re, &dc.im, 0, 0, 8, FFT_INVERSE_WRITE), 0);
    for (int k = 0; k < 64; ++k) EXPECT_EQ(flat.buf[size_t(k)], int32_t(std::trunc(mean))) << mean << " " << k;
  }
}

TEST(Fft2d, LargeMapsGiveTheSameSpectrumAndMapOnAnyThreads) {
  // 600 x 500 points with holes, above the size from which the copies between the map and the
  // planes run in bands: the same planes forward (plain and Hanning-weighted) and the same map
  // written back, to the bit, on 1, 3 and 40 threads.
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> u(-300000, 300000);
  std::vector<int32_t> v(600 * 500);
  for (auto& x : v) x = u(rng) % 7 == 0 ? kNoData : u(rng);
  for (int kind : {FFT_WIN_NONE, FFT_WIN_HANNING}) {
    std::vector<float> re1, im1;
    std::vector<int32_t> back1;
    for (int threads : {1, 3, 40}) {
      SCOPED_TRACE(std::to_string(kind) + " window, " + std::to_string(threads) + " threads");
      u_set_parallel_threads(threads);
      DataMap m(W(0, 0, 600, 500), v);
      Spectrum s;
      ASSERT_EQ(mt_fft2d(m.p(), &s.re, &s.im, kind, FFT_SHAPE_RECTANGLE, 0, FFT_FORWARD), 0);
      const size_t n = size_t(s.re.window.width) * s.re.window.height;
      std::vector<float> re(s.re.matrix, s.re.matrix + n), im(s.im.matrix, s.im.matrix + n);
      ASSERT_EQ(mt_fft2d(m.p(), &s.re, &s.im, 0, 0, 0, FFT_INVERSE_WRITE), 0);
      u_set_parallel_threads(0);
      if (threads == 1) {
        re1 = re, im1 = im, back1 = m.buf;
        continue;
      }
      EXPECT_TRUE(re == re1 && im == im1);
      EXPECT_EQ(m.buf, back1);
    }
  }
}

TEST(Fft2d, QuadrantSwap) {
  std::vector<int32_t> v(6 * 4), odd(5 * 3);
  for (size_t k = 0; k < v.size(); ++k) v[k] = int32_t(k);
  for (size_t k = 0; k < odd.size(); ++k) odd[k] = int32_t(k);
  DataMap m(W(0, 0, 6, 4), v);
  mt_swap_quadrants(m.p());
  EXPECT_EQ(m.buf[2 * 6 + 3], 0);  // bin (0, 0) moves to (W/2, H/2)
  mt_swap_quadrants(m.p());
  EXPECT_EQ(m.buf, v);
  DataMap o(W(0, 0, 5, 3), odd);
  mt_swap_quadrants(o.p());
  EXPECT_EQ(o.buf[1 * 5 + 2], 0);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(o.buf[2 * 5 + x] >= 10, true);  // the last row stays last
  for (int y = 0; y < 3; ++y) EXPECT_EQ(o.buf[size_t(y) * 5 + 4] % 5, 4);  // so does the last column
}

TEST(FftCutoffs, WorkedCases) {
  const double X = HUGE_VAL;
  struct Case {
    double lo_bin, hi_bin;  // in bins of 512; X absent
    int err;
    double lo_out = 0, hi_out = 0;
  } cases[] = {
      {0.5, X, 0, 1, X},      {0.4, X, ERR_FT_LO_FREQ_SMALL},
      {X, 256, ERR_FT_HI_FREQ_LARGE}, {X, 0.3, ERR_FT_HI_FREQ_SMALL},
      {256, X, ERR_FT_LO_FREQ_LARGE}, {20, 30, ERR_FT_LO_HI_FREQ_NARROW},
      {20, 31, 0, 20, 31},    {40, 40, ERR_FT_LO_FREQ_EQ_HI_FREQ},
      {41, 40, ERR_FT_LO_FREQ_EQ_HI_FREQ}, {-6, X, ERR_FT_LO_FREQ_SMALL},
      {X, 100.2, 0, X, 100},  {255, X, 0, 255, X},
      {X, 255, 0, X, 255},    {X, 0.5, 0, X, 1},
      {X, 1, 0, X, 1},        {1, X, 0, 1, X},
  };
  for (const Case& c : cases) {
    double lo = c.lo_bin == X ? X : c.lo_bin / 512, hi = c.hi_bin == X ? X : c.hi_bin / 512;
    char msg[8] = "x";
    EXPECT_EQ(mt_fft_check_cutoffs(&lo, &hi, 512, 11, msg), c.err) << c.lo_bin << " " << c.hi_bin;
    EXPECT_EQ(msg[0], '\0');
    if (c.err == 0) {
      EXPECT_EQ(lo, c.lo_out == X ? X : c.lo_out / 512);
      EXPECT_EQ(hi, c.hi_out == X ? X : c.hi_out / 512);
    }
  }
  double lo = X, hi = X, ok = 0.1;
  EXPECT_EQ(mt_fft_check_cutoffs(&lo, &hi, 512, 11, nullptr), ERR_BAD_PARAM);
  EXPECT_EQ(mt_fft_check_cutoffs(&ok, &hi, 512, 10, nullptr), ERR_BAD_PARAM);
  EXPECT_EQ(mt_fft_check_cutoffs(&ok, &hi, 512, 3, nullptr), ERR_BAD_PARAM);
  EXPECT_EQ(mt_fft_check_cutoffs(&ok, &hi, 512, 5, nullptr), 0) << "the narrowest transition";
  // With both cut-offs the band must be at least the transition wide: bins 20 and 25 with 5.
  double lo20 = 20.0 / 512, hi25 = 25.0 / 512, hi24 = 24.0 / 512;
  EXPECT_EQ(mt_fft_check_cutoffs(&lo20, &hi25, 512, 5, nullptr), 0);
  lo20 = 20.0 / 512;
  EXPECT_EQ(mt_fft_check_cutoffs(&lo20, &hi24, 512, 5, nullptr), ERR_FT_LO_HI_FREQ_NARROW);
  int width = 0;
  EXPECT_EQ(mt_fft_transition_width(0, &width), 0);
  EXPECT_EQ(width, 11);
}

// The mask itself: the spectrum of ones, masked.
std::vector<float> mask_of(int n, double lo, double hi, uint8_t keep, int edge) {
  FloatMap re(W(0, 0, n, n), 1.0f), im(W(0, 0, n, n), 0.0f), ro(W(0, 0, n, n), 0.0f), io(W(0, 0, n, n), 0.0f);
  EXPECT_EQ(mt_fft_mask_spectrum(re.p(), im.p(), &lo, &hi, keep, edge, 11, ro.p(), io.p(), nullptr), 0);
  return ro.buf;
}

double signed_freq(int k, int n) { return k <= n / 2 ? k : k - n; }

TEST(FftMask, GaussianEdgeIsTheIso16610_61Transmission) {
  const int n = 64;
  const double fc = 9.0 / n, flo = 4.0 / n;
  const double alpha = std::sqrt(M_LN2 / M_PI);
  auto s = [&](double f, double cut) { return std::exp(-M_PI * std::pow(alpha * f / cut, 2)); };
  const auto low = mask_of(n, HUGE_VAL, fc, 1, FFT_EDGE_GAUSS);
  const auto band = mask_of(n, flo, 24.0 / n, 1, FFT_EDGE_GAUSS);
  for (int v = 0; v < n; ++v)
    for (int u = 0; u < n; ++u) {
      const double fu = signed_freq(u, n) / n, fv = signed_freq(v, n) / n, f = std::hypot(fu, fv);
      EXPECT_NEAR(low[size_t(v) * n + u], s(f, fc), 1e-6) << u << "," << v;
      EXPECT_NEAR(band[size_t(v) * n + u], s(f, 24.0 / n) * (1 - s(f, flo)), 1e-6) << u << "," << v;
    }
  EXPECT_NEAR(low[9], 0.5, 1e-7);
}

TEST(FftMask, SinusoidalEdgesAndBandReject) {
  const int n = 128, hi = 30, m = 5;
  const auto low = mask_of(n, HUGE_VAL, double(hi) / n, 1, FFT_EDGE_SINE);
  for (int k = 0; k <= n / 2; ++k) {
    const float w = low[k];  // row 0: radius k
    if (k <= hi - m) {
      EXPECT_EQ(w, 1.0f) << k;
    }
    if (k > hi + m) {
      EXPECT_EQ(w, 0.0f) << k;
    }
    if (k > 0) {
      EXPECT_EQ(w, low[n - k]) << k;  // a frequency and its negative
    }
  }
  const auto pass = mask_of(n, 10.0 / n, 40.0 / n, 1, FFT_EDGE_SINE);
  const auto reject = mask_of(n, 10.0 / n, 40.0 / n, 0, FFT_EDGE_SINE);
  for (size_t k = 0; k < pass.size(); ++k) ASSERT_NEAR(reject[k], 1.0f - pass[k], 1e-7) << k;
}

// A spectrum large enough for the shared workers, masked on 1, 3 and 40 threads: the weights
// times the values, the same on any number of threads.
TEST(FftMask, LargeSpectrumIsTheSameOnAnyThreads) {
  const int n = 1024;
  std::mt19937 rng(3);
  std::normal_distribution<float> g(0.0f, 1.0f);
  FloatMap re(W(0, 0, n, n), 0.0f), im(W(0, 0, n, n), 0.0f);
  for (auto& v : re.buf) v = g(rng);
  for (auto& v : im.buf) v = g(rng);
  const auto weights = mask_of(n, 10.0 / n, 200.0 / n, 1, FFT_EDGE_GAUSS);
  for (int threads : {1, 3, 40}) {
    u_set_parallel_threads(threads);
    FloatMap ro(W(0, 0, n, n), 0.0f), io(W(0, 0, n, n), 0.0f);
    double lo = 10.0 / n, hi = 200.0 / n;
    ASSERT_EQ(mt_fft_mask_spectrum(re.p(), im.p(), &lo, &hi, 1, FFT_EDGE_GAUSS, 11, ro.p(), io.p(), nullptr), 0);
    u_set_parallel_threads(0);
    bool same = true;
    for (size_t k = 0; k < ro.buf.size(); ++k) same &= ro.buf[k] == weights[k] * re.buf[k] && io.buf[k] == weights[k] * im.buf[k];
    EXPECT_TRUE(same) << threads;
  }
}

TEST(FftFilter, SinesPassWithTheMaskWeight) {
  // A cosine of bin k comes back scaled by the mask weight at k: the mask treats the positive and
  // the negative frequency alike, so the filter has no phase. The sides in turn: each filter
  // follows one of another side and another sine, whose planes must leave no trace.
  for (int n : {64, 32, 64}) {
    for (int k : {3, 7, 8, 9, 12}) {
      std::vector<int32_t> v(size_t(n) * n);
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
          v[size_t(y) * n + x] = int32_t(std::lround(20000 * std::cos(2 * M_PI * k * x / n + 0.4)));
      DataMap m(W(0, 0, n, n), v), out(W(0, 0, n, n), 0);
      Spectrum s;
      ASSERT_EQ(mt_fft2d_forward(m.p(), 0, 0, &s.re, &s.im), 0);
      double lo = HUGE_VAL, hi = 8.0 / n;
      ASSERT_EQ(mt_fft_filter_spectrum(m.p(), &s.re, &s.im, &lo, &hi, 1, FFT_EDGE_SINE, 11, out.p(), nullptr), 0);
      const double w = fft_sine_edge(k, -1, 8, 11);
      for (int x = 0; x < n; ++x)
        EXPECT_NEAR(out.buf[size_t(5) * n + x], w * v[x], 2.0) << n << " " << k << " " << x;
    }
  }
}

TEST(FftFilter, FormIsKeptByLowPassAndRemovedByHighPass) {
  const int w = 40, h = 30;
  std::vector<int32_t> plane(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) plane[size_t(y) * w + x] = 3000 + 70 * x - 45 * y + 2 * x * y;
  plane[100] = kNoData;
  DataMap low(W(0, 0, w, h), plane), high(W(0, 0, w, h), plane);
  double lo = HUGE_VAL, hi = 10.0 / 64, lo2 = 8.0 / 64, hi2 = HUGE_VAL;
  ASSERT_EQ(mt_filter_fft(low.p(), &lo, &hi, 1, FFT_EDGE_GAUSS, 0, 0, nullptr), 0);
  ASSERT_EQ(mt_filter_fft(high.p(), &lo2, &hi2, 1, FFT_EDGE_SINE, FFT_WIN_NONE, 0, nullptr), 0);
  for (size_t k = 0; k < plane.size(); ++k) {
    if (k == 100) {
      EXPECT_EQ(low.buf[k], kNoData);
      EXPECT_EQ(high.buf[k], kNoData);
      continue;
    }
    EXPECT_NEAR(low.buf[k], plane[k], 1) << k;
    EXPECT_NEAR(high.buf[k], 0, 1) << k;
  }
  // A band reject keeps the form (nothing of a quadratic lies in the band), a band pass loses it.
  DataMap reject(W(0, 0, w, h), plane), pass(W(0, 0, w, h), plane);
  double blo = 6.0 / 64, bhi = 24.0 / 64, plo = 6.0 / 64, phi = 24.0 / 64;
  ASSERT_EQ(mt_filter_fft(reject.p(), &blo, &bhi, 0, FFT_EDGE_SINE, FFT_WIN_NONE, 0, nullptr), 0);
  ASSERT_EQ(mt_filter_fft(pass.p(), &plo, &phi, 1, FFT_EDGE_SINE, FFT_WIN_NONE, 0, nullptr), 0);
  for (size_t k = 0; k < plane.size(); ++k) {
    if (k == 100) continue;
    EXPECT_NEAR(reject.buf[k], plane[k], 1) << k;
    EXPECT_NEAR(pass.buf[k], 0, 1) << k;
  }
  double bad = 0.2 / 64, none = HUGE_VAL;
  DataMap same(W(0, 0, w, h), plane);
  EXPECT_EQ(mt_filter_fft(same.p(), &bad, &none, 1, FFT_EDGE_SINE, 0, 0, nullptr), ERR_FT_LO_FREQ_SMALL);
  EXPECT_EQ(same.buf, plane);
}

TEST(GaussFilter, CutoffRefusals) {
  DataMap m(W(0, 0, 100, 50), 10);
  struct Case {
    double l1, l2;
    int type, err;
  } cases[] = {{0.0029, 0, 0, ERR_CANT_CALCULATE}, {0.0031, 0, 0, 0}, {0.5, 0, 1, ERR_CANT_CALCULATE},
               {0.4999, 0, 1, 0}, {0.01, 0.01, 2, ERR_CANT_CALCULATE}, {0.01, 0.5, 3, ERR_CANT_CALCULATE},
               {0.01, 0.02, 4, ERR_INVALID_PARAM}, {0.003, 0, 0, 0}, {0.01, 0.4999, 2, 0},
               {0.01, 0.5, 2, ERR_CANT_CALCULATE}, {0.02, 0.01, 3, ERR_CANT_CALCULATE}, {0.01, 0.02, 3, 0},
               {0.01, 0.02, -1, ERR_INVALID_PARAM}};
  for (const Case& c : cases)
    EXPECT_EQ(mt_filter_gauss(m.p(), 1.0, c.l1, c.l2, 0, kRobustBeaton, c.type, GAUSS_PLAIN, 1, 0), c.err)
        << c.l1 << " " << c.type;
}

TEST(GaussFilter, TransmitsHalfAtTheCutoffAlongRows) {
  const int w = 400, h = 12;
  const double lc = 0.05, l = 50;  // 50 pixels of 1 um
  std::vector<int32_t> v(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v[size_t(y) * w + x] = int32_t(std::lround(10000 * std::sin(2 * M_PI * x / l)));
  DataMap m(W(0, 0, w, h), v);
  ASSERT_EQ(mt_filter_gauss(m.p(), 1.0, lc, 0, 0, 0, GAUSS_LOW_PASS, GAUSS_PLAIN, 1, 0), 0);
  for (int x = 150; x < 250; ++x) EXPECT_NEAR(m.buf[size_t(6) * w + x], 0.5 * v[x], 3) << x;
}

// Columns are filtered a block at a time: a width that is no multiple of the block still gets
// each column's own half transmission.
TEST(GaussFilter, TransmitsHalfAtTheCutoffDownColumns) {
  const int w = 21, h = 400;
  const double lc = 0.05, l = 50;
  std::vector<int32_t> v(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v[size_t(y) * w + x] = int32_t(std::lround((5000 + 250 * x) * std::sin(2 * M_PI * y / l)));
  DataMap m(W(0, 0, w, h), v);
  ASSERT_EQ(mt_filter_gauss(m.p(), 1.0, lc, 0, 0, 0, GAUSS_LOW_PASS, GAUSS_PLAIN, 1, 0), 0);
  for (int x = 0; x < w; ++x)
    for (int y = 150; y < 250; ++y) EXPECT_NEAR(m.buf[size_t(y) * w + x], 0.5 * v[size_t(y) * w + x], 3) << x << "," << y;
}

// The rows and column blocks run on the shared workers: any number of threads gives the same map.
TEST(GaussFilter, ThreadCountLeavesTheResultAlone) {
  const int w = 70, h = 53;
  std::mt19937 rng(5);
  std::uniform_int_distribution<int32_t> noise(-3000, 3000);
  std::vector<int32_t> v(size_t(w) * h);
  for (size_t k = 0; k < v.size(); ++k) v[k] = k % 37 == 3 ? kNoData : noise(rng);
  std::vector<int32_t> first;
  for (int threads : {1, 3, 8}) {
    u_set_parallel_threads(threads);
    DataMap m(W(0, 0, w, h), v);
    ASSERT_EQ(mt_filter_gauss(m.p(), 1.0, 0.012, 0, 0, kRobustBeaton, GAUSS_LOW_PASS, GAUSS_ROBUST, 1, 0), 0);
    if (first.empty())
      first = m.buf;
    else
      EXPECT_EQ(m.buf, first) << threads << " threads";
  }
  u_set_parallel_threads(0);
}

TEST(GaussFilter, PlanesPassAndHoles) {
  const int w = 60, h = 40;
  std::vector<int32_t> plane(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) plane[size_t(y) * w + x] = 500 + 31 * x - 17 * y;
  plane[size_t(20) * w + 30] = kNoData;                    // filled for the filter, empty after it
  // Row 5 keeps a run of 2 points, too short to filter.
  for (int x = 0; x < w; ++x)
    if (x != 8 && x != 9) plane[size_t(5) * w + x] = kNoData;
  for (int robust : {GAUSS_PLAIN, GAUSS_ROBUST}) {
    DataMap l(W(0, 0, w, h), plane), hp(W(0, 0, w, h), plane);
    ASSERT_EQ(mt_filter_gauss(l.p(), 1.0, 0.02, 0, 0, kRobustBeaton, GAUSS_LOW_PASS, robust, 1, 0), 0);
    ASSERT_EQ(mt_filter_gauss(hp.p(), 1.0, 0.02, 0, 0, kRobustBeaton, GAUSS_HIGH_PASS, robust, 1, 0), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t k = size_t(y) * w + x;
        if (plane[k] == kNoData || (y == 5 && (x == 8 || x == 9))) {
          EXPECT_EQ(l.buf[k], kNoData) << x << "," << y;
          EXPECT_EQ(hp.buf[k], kNoData) << x << "," << y;
        } else {
          EXPECT_NEAR(l.buf[k], plane[k], 1) << x << "," << y;
          EXPECT_NEAR(hp.buf[k], 0, 1) << x << "," << y;
        }
      }
  }
}

TEST(GaussFilter, RobustLowPassIgnoresASpike) {
  const int w = 80, h = 40;
  std::vector<int32_t> v(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v[size_t(y) * w + x] = int32_t(std::lround(800 * std::sin(x / 9.0) * std::cos(y / 11.0)));
  const size_t spike = size_t(20) * w + 40;
  const int32_t smooth = v[spike];
  v[spike] += 40000;
  DataMap plain(W(0, 0, w, h), v), robust(W(0, 0, w, h), v);
  ASSERT_EQ(mt_filter_gauss(plain.p(), 1.0, 0.015, 0, 0, kRobustBeaton, GAUSS_LOW_PASS, GAUSS_PLAIN, 1, 0), 0);
  ASSERT_EQ(mt_filter_gauss(robust.p(), 1.0, 0.015, 0, 0, kRobustBeaton, GAUSS_LOW_PASS, GAUSS_ROBUST, 1, 0), 0);
  EXPECT_GT(plain.buf[spike] - smooth, 500);
  EXPECT_LT(std::abs(robust.buf[spike] - smooth), 60);
}

// A small patch of outliers pulls the first robust pass's scale up with it, so one reweighting
// leaves a good part of the patch in the result; the passes that follow, each with the scale of
// its own residuals, let go of it: the filtered patch is the smooth surface under it.
TEST(GaussFilter, RobustLowPassLetsGoOfAPatchOfOutliers) {
  const int w = 80, h = 60;
  std::vector<int32_t> v(size_t(w) * h), smooth(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      smooth[size_t(y) * w + x] = v[size_t(y) * w + x] = int32_t(std::lround(800 * std::sin(x / 9.0) * std::cos(y / 11.0)));
  for (int y = 24; y < 27; ++y)
    for (int x = 34; x < 37; ++x) v[size_t(y) * w + x] += 6000;
  DataMap robust(W(0, 0, w, h), v);
  ASSERT_EQ(mt_filter_gauss(robust.p(), 1.0, 0.02, 0, 0, kRobustBeaton, GAUSS_LOW_PASS, GAUSS_ROBUST, 1, 0), 0);
  double worst = 0;
  for (int y = 24; y < 27; ++y)
    for (int x = 34; x < 37; ++x)
      worst = std::max(worst, std::fabs(double(robust.buf[size_t(y) * w + x]) - smooth[size_t(y) * w + x]));
  EXPECT_LT(worst, 30);  // one pass leaves 76
}

}  // namespace

}  // namespace areal_filter_test
