// Single-frame carrier-fringe phase: the wrapped phase of a synthetic fringe frame with a known
// surface phase, the carrier search and its edge rules, notches and sigma defaults, and the
// normalised fringes.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "analysis/texture/frames/spatial_carrier.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/test_maps.h"

namespace spatial_carrier_test {

namespace {

constexpr int kN = 128;
constexpr double kFx = 14.3 / kN, kFy = 9.6 / kN;  // carrier, cycles per pixel

double surface(int x, int y) {  // phase in radians: a bump and a tilt across the frame
  return 2.2 * std::exp(-(std::pow(x - 60.0, 2) + std::pow(y - 70.0, 2)) / 600.0) + 0.01 * x;
}

std::vector<int32_t> frame() {
  std::vector<int32_t> v(size_t(kN) * kN);
  for (int y = 0; y < kN; ++y)
    for (int x = 0; x < kN; ++x)
      v[size_t(y) * kN + x] = int32_t(std::lround(2000 + 1200 * std::cos(2 * M_PI * (kFx * x + kFy * y) + surface(x, y))));
  return v;
}

// Circular spread of out - sign * (carrier + surface) about its mean, over the central region,
// in radians; the smaller of the two signs.
double spread(const std::vector<int32_t>& out, int counts) {
  double best = 1e9;
  for (int sign : {1, -1}) {
    std::complex<double> sum;
    std::vector<double> d;
    for (int y = 24; y < kN - 24; ++y)
      for (int x = 24; x < kN - 24; ++x) {
        const int32_t v = out[size_t(y) * kN + x];
        if (v >= kNoDataMin) return 1e9;
        const double a = 2 * M_PI * v / counts - sign * (2 * M_PI * (kFx * x + kFy * y) + surface(x, y));
        d.push_back(a);
        sum += std::polar(1.0, a);
      }
    const double mean = std::arg(sum);
    double worst = 0;
    for (double a : d) worst = std::max(worst, std::fabs(std::remainder(a - mean, 2 * M_PI)));
    best = std::min(best, worst);
  }
  return best;
}

TEST(SpatialCarrier, RecoversTheFramePhase) {
  for (int mode : {0, 1}) {
    DataMap in(W(5, 7, kN, kN), frame()), phase(W(5, 7, kN, kN), 0);
    efiParams p{1, 5.0, 0, 0, 0};
    ASSERT_EQ(efi_process(in.p(), phase.p(), &p, mode, 12, 1), 0) << mode;
    EXPECT_LT(spread(phase.buf, 32768), 0.12) << mode;
    const double radius = std::hypot(14.3, 9.6);
    EXPECT_NEAR(p.carrier_sigma, radius, 0.5);  // defaults written back
    EXPECT_NEAR(p.dc_sigma, radius / 3, 0.2);
    EXPECT_NEAR(p.harmonic_sigma, radius / 6, 0.1);
  }
  // Null records release the cached reference and answer the parameter error.
  EXPECT_EQ(efi_process(nullptr, nullptr, nullptr, 1, 12, 0), ERR_INVALID_PARAM);
}

// The carrier search of a frame keeps clear of trunc(dc_sigma / 2) bins about the zero
// frequency, 10 when dc_sigma is not above 0: a stronger low pattern in bin (d, 3) is passed over
// exactly when d is within that radius. Which peak was taken shows in the carrier sigma written
// back: the carrier radius, sqrt(14.3^2 + 9.6^2) = 17.2, or the decoy's.
TEST(SpatialCarrier, TheCarrierSearchClearsTheLowFrequencies) {
  const struct {
    int decoy_col;
    double dc_sigma;
    bool carrier;
  } cases[] = {{10, 0, true}, {11, 0, false}, {8, 16, true}, {9, 16, false}};
  for (const auto& c : cases) {
    std::vector<int32_t> v = frame();
    for (int y = 0; y < kN; ++y)
      for (int x = 0; x < kN; ++x)
        v[size_t(y) * kN + x] += int32_t(std::lround(1500 * std::cos(2 * M_PI * (c.decoy_col * x + 3.0 * y) / kN)));
    DataMap in(W(0, 0, kN, kN), v), phase(W(0, 0, kN, kN), 0);
    efiParams p{1, 5.0, c.dc_sigma, 0, 0};
    ASSERT_EQ(efi_process(in.p(), phase.p(), &p, 0, 12, 1), 0) << c.decoy_col;
    const double found = c.carrier ? std::hypot(14.3, 9.6) : std::hypot(c.decoy_col, 3);
    EXPECT_NEAR(p.carrier_sigma, found, 0.6) << c.decoy_col << " " << c.dc_sigma;
  }
}

TEST(SpatialCarrier, CarrierSearchNeedsTwoRowsFromTheAxis) {
  for (int ky : {1, 2}) {
    FloatMap re(W(0, 0, 64, 64), 0.0f), im(W(0, 0, 64, 64), 0.0f);
    re.buf[size_t(ky) * 64 + 20] = 1000;
    double x = 0, y = 0;
    EXPECT_EQ(efi_find_carrier(re.p(), im.p(), 0, &x, &y), ky == 1 ? ERR_EFI_BAD_DATA_FROM_SETUP : 0) << ky;
    if (ky == 2) {
      EXPECT_DOUBLE_EQ(x, 20);
    }
  }
  FloatMap re(W(0, 0, 64, 64), 0.0f), im(W(0, 0, 64, 64), 0.0f);
  double x = 0, y = 0;
  EXPECT_EQ(efi_find_carrier(re.p(), im.p(), 10, &x, &y), ERR_EFI_BAD_DATA_FROM_SETUP);

  // The cleared block reaches the radius itself (rows 0..r, columns 0..r and W-r..W-1) and the
  // 5 x 5 block about the peak must lie inside the half spectrum of 64 x 32: columns 2..61, rows
  // 2..29. A weaker decoy at (30, 10) is found when the strong peak is cleared.
  struct Peak {
    int radius, col, row;
    int err;
    double want_x;
  } peaks[] = {
      {4, 4, 3, 0, 30},  {4, 5, 3, 0, 5},   {4, 2, 4, 0, 30},  {4, 2, 5, 0, 2},   {4, 60, 3, 0, 30},
      {4, 59, 3, 0, 59}, {0, 1, 9, ERR_EFI_BAD_DATA_FROM_SETUP, 0}, {0, 61, 9, 0, 61},
      {0, 62, 9, ERR_EFI_BAD_DATA_FROM_SETUP, 0}, {0, 20, 29, 0, 20}, {0, 20, 30, ERR_EFI_BAD_DATA_FROM_SETUP, 0},
  };
  for (const Peak& k : peaks) {
    FloatMap pr(W(0, 0, 64, 64), 0.0f), pi(W(0, 0, 64, 64), 0.0f);
    pr.buf[size_t(k.row) * 64 + k.col] = 1000;
    pr.buf[size_t(10) * 64 + 30] = 10;
    x = y = -1;
    EXPECT_EQ(efi_find_carrier(pr.p(), pi.p(), k.radius, &x, &y), k.err) << k.radius << ": " << k.col << "," << k.row;
    if (!k.err) {
      EXPECT_DOUBLE_EQ(x, k.want_x) << k.radius << ": " << k.col << "," << k.row;
    }
  }
}

TEST(SpatialCarrier, NotchAndThreshold) {
  datamat notch;
  dm_init_data(&notch);
  const windowInfo spectrum = W(0, 0, 64, 64);
  ASSERT_EQ(efi_notch(&notch, 2.0, kMaskLevel, &spectrum, 0, 0), 0);
  EXPECT_EQ(notch.window.x, -6);
  EXPECT_EQ(notch.window.width, 13);
  EXPECT_EQ(notch.matrix[6 * 13 + 6], 0);  // the notch's centre
  EXPECT_EQ(notch.matrix[6 * 13 + 8], int32_t((1 - std::exp(-4.0 / 8)) * kMaskLevel));
  DataMap mask(spectrum, kMaskLevel);
  efi_mask_multiply_wrapped(&notch, mask.p(), kMaskLevel);
  EXPECT_EQ(mask.buf[0], 0);
  EXPECT_LT(mask.buf[63], kMaskLevel);             // wrapped to the right edge
  EXPECT_LT(mask.buf[size_t(63) * 64 + 63], kMaskLevel);  // and to the far corner
  EXPECT_EQ(mask.buf[32 * 64 + 32], kMaskLevel);
  dm_free_data(&notch);

  // A point whose modulation equals the threshold gets no phase.
  FloatMap re(W(0, 0, 4, 4), 0.0f), im(W(0, 0, 4, 4), 0.0f);
  DataMap out(W(0, 0, 4, 4), 0);
  re.buf[0] = 16;  // the inverse transform spreads 1 to every point: modulation 1 everywhere
  efiParams p{0, 100.0, 1, 1, 1};
  ASSERT_EQ(efi_spectrum_phase(out.p(), re.p(), im.p(), 0, 0, true, &p), 0);
  for (int32_t v : out.buf) EXPECT_EQ(v, kNoData);
  p.mod_threshold = 99.9;
  DataMap out2(W(0, 0, 4, 4), 0);
  re.buf.assign(16, 0.0f);
  im.buf.assign(16, 0.0f);
  re.buf[0] = 16;
  ASSERT_EQ(efi_spectrum_phase(out2.p(), re.p(), im.p(), 0, 0, true, &p), 0);
  for (int32_t v : out2.buf) EXPECT_EQ(v, 1024);  // atan2(1, 0) = a quarter fringe of 4096
  // A quarter fringe in each phase resolution's counts.
  for (auto [res, quarter] : {std::pair{0, 1024}, std::pair{1, 8192}, std::pair{2, 32768}, std::pair{3, 1024}}) {
    FloatMap qr(W(0, 0, 4, 4), 0.0f), qi(W(0, 0, 4, 4), 0.0f);
    qr.buf[0] = 16;
    DataMap q(W(0, 0, 4, 4), 0);
    efiParams pq{res, 50.0, 1, 1, 1};
    ASSERT_EQ(efi_spectrum_phase(q.p(), qr.p(), qi.p(), 0, 0, true, &pq), 0);
    EXPECT_EQ(q.buf[5], quarter) << res;
  }
}

TEST(SpatialCarrier, NormalisedFringesStayWithinOne) {
  std::vector<int32_t> v = frame();
  v[500] = 5000;  // saturated for 12 bits, with valid neighbours
  DataMap in(W(0, 0, kN, kN), v);
  floatmat out;
  dm_init_float(&out);
  ASSERT_EQ(efi_normalise_fringes(in.p(), &out, 1, 12, 1), 0);
  float lo = 2, hi = -2;
  for (size_t k = 0; k < size_t(kN) * kN; ++k) lo = std::min(lo, out.matrix[k]), hi = std::max(hi, out.matrix[k]);
  EXPECT_GE(lo, -1.0f);
  EXPECT_LE(hi, 1.0f);
  EXPECT_GT(hi, 0.4f);
  dm_free_float(&out);
}

// The normalisation without an acquisition mask keeps its reference (the carrier band's
// modulation) from one frame to the next. A frame of another size, here of the same width and
// half the height, is normalised against a reference of its own: its phase is the one it gets
// with no reference stored, after a frame of 128 x 128 whose upper half holds no fringes (a
// reference read with the wrong size would find no modulation there).
TEST(SpatialCarrier, AFrameOfAnotherSizeIsNormalisedAgainstItsOwnReference) {
  std::vector<int32_t> big = frame();
  for (size_t k = 0; k < size_t(kN) * kN / 2; ++k) big[k] = 2000;
  const int w = kN, h = kN / 2;
  std::vector<int32_t> small(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      small[size_t(y) * w + x] = int32_t(std::lround(2000 + 1200 * std::cos(2 * M_PI * (16.0 * x / w + 12.0 * y / h))));
  auto phase_of_small = [&] {
    DataMap in(W(0, 0, w, h), small), phase(W(0, 0, w, h), 0);
    efiParams p{1, 5.0, 0, 0, 0};
    EXPECT_EQ(efi_process(in.p(), phase.p(), &p, 1, 12, 0), 0);
    return phase.buf;
  };
  EXPECT_EQ(efi_process(nullptr, nullptr, nullptr, 1, 12, 0), ERR_INVALID_PARAM);
  const std::vector<int32_t> fresh = phase_of_small();
  int valid = 0;
  for (int32_t v : fresh) valid += v < kNoDataMin;
  EXPECT_GT(valid, w * h / 2);

  EXPECT_EQ(efi_process(nullptr, nullptr, nullptr, 1, 12, 0), ERR_INVALID_PARAM);
  {
    DataMap in(W(0, 0, kN, kN), big), phase(W(0, 0, kN, kN), 0);
    efiParams p{1, 5.0, 0, 0, 0};
    ASSERT_EQ(efi_process(in.p(), phase.p(), &p, 1, 12, 0), 0);
  }
  EXPECT_EQ(phase_of_small(), fresh);
  // The same size again reuses the reference it has.
  EXPECT_EQ(phase_of_small(), fresh);
  EXPECT_EQ(efi_process(nullptr, nullptr, nullptr, 1, 12, 0), ERR_INVALID_PARAM);
}

// The demodulation of a given spectrum: the half plane on the carrier's side, the Gaussian window
// about the carrier, the notches at twice the carrier and at zero (wrapped to the corners), the
// masked spectrum transformed back and thresholded. The reference is numpy (numpy.fft.fft2 / N
// for the inverse, float32 where the matrices are floats) following the same steps, for a carrier
// on either side of the spectrum and one whose double lies past the border; a carrier on an axis
// is refused.
TEST(SpatialCarrier, DemodulationMatchesAnOutsideReference) {
  struct Pick {
    int row, col, phase;
  };
  struct Case {
    double x, y;
    int err, valid;
    int64_t sum;
    std::vector<Pick> picks;
  };
  const Case cases[] = {
      {4.3, 2.6, 0, 253, 160313,
       {{0, 2, -251}, {3, 9, -3674}, {6, 6, 8879}, {8, 11, 13687}, {10, 18, -12328}, {13, 5, -10580}}},
      {19.4, 3.1, 0, 298, -24015,
       {{0, 3, 10391}, {2, 23, -11624}, {5, 18, 1670}, {8, 5, -625}, {10, 14, -3025}, {13, 6, 11369}}},
      // twice the carrier lies beyond the border along it: no notch there
      {8.5, 4.0, 0, 259, 46743,
       {{0, 3, 3663}, {3, 9, -3683}, {6, 3, -2400}, {8, 8, 14911}, {10, 15, -6507}, {13, 3, 1185}}},
      {5.0, 0.0, ERR_EFI_ERROR, 0, 0, {}},
  };
  constexpr int kW = 24, kH = 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    FloatMap re(W(0, 0, kW, kH), 0.0f), im(W(0, 0, kW, kH), 0.0f);
    for (int r = 0; r < kH; ++r)
      for (int k = 0; k < kW; ++k) {
        re.buf[size_t(r) * kW + k] = float(((r * 7 + k * 3) % 11) - 5);
        im.buf[size_t(r) * kW + k] = float(((r * 5 + k * 2) % 7) - 3);
      }
    DataMap phase(W(0, 0, kW, kH), 0);
    efiParams p{1, 5.0, 0, 0, 0};
    ASSERT_EQ(efi_demodulate(phase.p(), re.p(), im.p(), c.x, c.y, &p), c.err);
    if (c.err) continue;
    // Only a sigma in [0, 1e-10) is taken as unset and replaced from the carrier radius.
    const double radius = std::hypot(c.x < kW / 2 ? c.x : c.x - kW, c.y);
    EXPECT_DOUBLE_EQ(p.dc_sigma, radius / 3);
    EXPECT_DOUBLE_EQ(p.harmonic_sigma, radius / 6);
    EXPECT_DOUBLE_EQ(p.carrier_sigma, radius);
    {
      FloatMap r2(W(0, 0, kW, kH), 0.0f), i2(W(0, 0, kW, kH), 0.0f);
      for (int r = 0; r < kH; ++r)
        for (int k = 0; k < kW; ++k) {
          r2.buf[size_t(r) * kW + k] = float(((r * 7 + k * 3) % 11) - 5);
          i2.buf[size_t(r) * kW + k] = float(((r * 5 + k * 2) % 7) - 3);
        }
      DataMap ph2(W(0, 0, kW, kH), 0);
      efiParams kept{1, 5.0, 1e-10, 0.99e-10, -1e-12};
      ASSERT_EQ(efi_demodulate(ph2.p(), r2.p(), i2.p(), c.x, c.y, &kept), 0);
      EXPECT_EQ(kept.dc_sigma, 1e-10);
      EXPECT_DOUBLE_EQ(kept.harmonic_sigma, radius / 6);
      EXPECT_EQ(kept.carrier_sigma, -1e-12);
    }
    int valid = 0;
    int64_t sum = 0;
    for (int32_t v : phase.buf)
      if (v < kNoDataMin) ++valid, sum += v;
    EXPECT_EQ(valid, c.valid);
    EXPECT_NEAR(double(sum), double(c.sum), 64);  // a count or so per point for rounding
    for (const Pick& k : c.picks) EXPECT_NEAR(phase.buf[size_t(k.row) * kW + k.col], k.phase, 2) << k.row << "," << k.col;
  }
}

}  // namespace

}  // namespace spatial_carrier_test
