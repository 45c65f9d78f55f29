#include "phase/single_frame_phase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/errors.h"
#include "core/test_maps.h"
#include "instrument/frame_sets.h"

namespace single_frame_phase_test {

namespace {

constexpr int32_t ND = kNoData;

// Straight fringes of the given period along x (or along y), darkest at x0 + k period.
std::vector<uint16_t> fringes(int W, int H, double period, double x0, bool along_y = false) {
  std::vector<uint16_t> s(size_t(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const double t = along_y ? y : x;
      s[size_t(y) * W + x] = uint16_t(std::lround(2000 - 1500 * std::cos(2 * M_PI * (t - x0) / period)));
    }
  return s;
}

// The phase of a carrier frame rises from 0 at each intensity minimum to one fringe at the next:
// every accepted pixel matches the known fringe fraction.
TEST(SingleFramePhase, CarrierFringesRampFromZeroToOneFringe) {
  const int kW = 640, H = 6;
  const double period = 20, x0 = 3.3;
  for (int code : {0, 2}) {
    SCOPED_TRACE(code);
    const double R = code ? 131072 : 4096;
    AcFrames f(W(0, 0, kW, H), 1, 4095, fringes(kW, H, period, x0));
    DataMap phase(W(0, 0, kW, H), 0);
    int crossings = -1;
    ASSERT_EQ(ac_single_frame_phase(f.p(), phase.p(), 0.2, 1.5, 1.0, 0, code, &crossings), 0);
    EXPECT_GT(crossings, 25 * H);
    int valid = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < kW; ++x) {
        const int32_t v = phase.buf[size_t(y) * kW + x];
        if (v == ND) continue;
        ++valid;
        ASSERT_GE(v, 0);
        ASSERT_LE(v, R);
        const double want = R * ((x - x0) / period - std::floor((x - x0) / period));
        ASSERT_LE(std::fabs(std::remainder(v - want, R)), R * 0.01) << x << "," << y;
      }
    EXPECT_GT(valid, H * (kW - 80)) << "all but the filter's margins and the partial end fringes";
    // Crossings were drawn at the minima with the highlight value, 60 % up from the darkest.
    const int hl = 500 + 3000 * 60 / 100;
    EXPECT_NEAR(f.buf[size_t(std::lround(x0 + 5 * period))], hl, 3);
  }
}

// Minima on whole pixels put every crossing on a pixel boundary (a multiple of 32), one period
// (640) apart: from each minimum the phase of the j-th pixel is (j s + 256) >> 9 with
// s = (R 16384 + 320) / 640, worked here from the ramp's rule for each resolution, the minimum
// itself 0 (the next interval's first pixel overwrites the last one's R). Outside the first and
// the last crossing nothing is written. A crossing is highlighted at its nearest pixel.
TEST(SingleFramePhase, WholePixelMinimaGiveTheExactRamp) {
  const int H = 3;
  // Periods of 20 and 200 pixels (the longer one shows the step's rounding); the first and the
  // last minimum inside the filter's margins.
  const struct {
    int code;
    int64_t R;
    int width, period, first, last;
  } cases[] = {{0, 4096, 640, 20, 10, 630}, {1, 32768, 640, 20, 10, 630}, {2, 131072, 640, 20, 10, 630},
               {0, 4096, 1024, 200, 100, 900}};
  for (const auto& c : cases) {
    const int kW = c.width, period = c.period, first = c.first, last = c.last;
    const int64_t R = c.R;
    SCOPED_TRACE(testing::Message() << "code " << c.code << ", period " << period);
    AcFrames f(W(0, 0, kW, H), 1, 4095, fringes(kW, H, period, first));
    DataMap phase(W(0, 0, kW, H), 0);
    ASSERT_EQ(ac_single_frame_phase(f.p(), phase.p(), 0.2, 1.5, 1.0, 0, c.code, nullptr), 0);
    const int64_t e = 32 * period, step = (R * 16384 + e / 2) / e;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < kW; ++x) {
        const int32_t v = phase.buf[size_t(y) * kW + x];
        if (x < first || x > last) {
          ASSERT_EQ(v, ND) << x << "," << y;
          continue;
        }
        const int64_t j = x == last ? period : (x - first) % period;
        ASSERT_EQ(v, int32_t((j * step + 256) >> 9)) << x << "," << y;
      }
  }
  // Minima a quarter pixel short of whole ones: the crossings' pixels are the nearer whole ones.
  const int kW = 640, period = 20, first = 10;
  AcFrames f(W(0, 0, kW, H), 1, 4095, fringes(kW, H, period, first + 0.75));
  DataMap phase(W(0, 0, kW, H), 0);
  ASSERT_EQ(ac_single_frame_phase(f.p(), phase.p(), 0.2, 1.5, 1.0, 0, 0, nullptr), 0);
  const int hl = 500 + 3000 * 60 / 100;
  for (int k = 5; k < 25; ++k) {
    EXPECT_NEAR(f.buf[size_t(first + 1 + k * period)], hl, 3) << k;
    EXPECT_GT(std::abs(int(f.buf[size_t(first + k * period)]) - hl), 50) << k;
  }
}

// A fringe missing from one row makes an interval twice the median: with tolerance 1.5 it is
// invalidated, pixels at both crossings included, while the same columns of other rows keep values.
TEST(SingleFramePhase, IntervalsOfUnusualLengthAreInvalidated) {
  const int kW = 320, H = 4;
  std::vector<uint16_t> s = fringes(kW, H, 20, 3.3);
  // Row 2 stays bright from the maximum at 193.3 to that at 213.3: the minimum at 203.3 is gone.
  for (int x = 193; x <= 213; ++x) s[size_t(2 * kW + x)] = 3500;
  AcFrames f(W(0, 0, kW, H), 1, 4095, s);
  DataMap phase(W(0, 0, kW, H), 0);
  ASSERT_EQ(ac_single_frame_phase(f.p(), phase.p(), 0.2, 1.5, 1.0, 0, 0, nullptr), 0);
  for (int x = 184; x <= 223; ++x) {
    EXPECT_EQ(phase.buf[size_t(2 * kW + x)], ND) << x;
    EXPECT_NE(phase.buf[size_t(1 * kW + x)], ND) << x;
  }
  EXPECT_NE(phase.buf[size_t(2 * kW + 150)], ND);
}

// Fringes along the rows, turned a quarter turn and back: the same phases along y as along x.
TEST(SingleFramePhase, TurnedFramesForFringesAlongTheRows) {
  const int kW = 8, H = 400;
  AcFrames f(W(5, 7, kW, H), 1, 4095, fringes(kW, H, 16, 2.0, true));
  DataMap phase(W(5, 7, kW, H), 0);
  ASSERT_EQ(ac_single_frame_phase(f.p(), phase.p(), 0.2, 1.5, 1.0, 1, 1, nullptr), 0);
  EXPECT_EQ(phase.rec.window.x, 5);
  EXPECT_EQ(phase.rec.window.height, H);
  int valid = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < kW; ++x) {
      const int32_t v = phase.buf[size_t(y) * kW + x];
      if (v == ND) continue;
      ++valid;
      // The turned frame's rows run along y: the phase rises with y.
      const double want = 32768 * ((y - 2.0) / 16 - std::floor((y - 2.0) / 16));
      ASSERT_LE(std::fabs(std::remainder(v - want, 32768)), 32768 * 0.02) << x << "," << y;
    }
  EXPECT_GT(valid, kW * (H - 60));
}

TEST(SingleFramePhase, Failures) {
  struct Case {
    const char* what;
    int W, H, frames, rotate, code;
    int want;
  } cases[] = {
      {"too wide", 1025, 4, 1, 0, 0, ERR_DATASET_DIM_TOO_LARGE},
      {"too wide, turned", 1025, 4, 1, 1, 0, ERR_DATASET_DIM_TOO_LARGE},
      {"too high to turn", 1000, 1100, 1, 1, 0, ERR_MATRIX_TOO_LARGE_FOR_FFT},
      {"two frames", 64, 4, 2, 0, 0, ERR_BAD_PARAM},
      {"resolution code 3", 64, 4, 1, 0, 3, ERR_BAD_PARAM},
  };
  for (const Case& c : cases) {
    AcFrames f(W(0, 0, c.W, c.H), c.frames, 4095, {});
    DataMap phase(W(0, 0, c.W, c.H), 0);
    EXPECT_EQ(ac_single_frame_phase(f.p(), phase.p(), 0.2, 1.5, 1.0, c.rotate, c.code, nullptr), c.want) << c.what;
  }
  {
    AcFrames f(W(0, 0, 64, 4), 1, 4095, fringes(64, 4, 8, 0));
    DataMap other(W(0, 0, 64, 5), 0);
    EXPECT_EQ(ac_single_frame_phase(f.p(), other.p(), 0.2, 1.5, 1.0, 0, 0, nullptr), ERR_IMPROPER_WINDOW);
  }
  {
    // Two fringes across the row: no spectral peak from bin 5 on.
    AcFrames f(W(0, 0, 256, 4), 1, 4095, fringes(256, 4, 128, 0));
    DataMap phase(W(0, 0, 256, 4), 0);
    EXPECT_EQ(ac_single_frame_phase(f.p(), phase.p(), 0.2, 1.5, 1.0, 0, 0, nullptr), ERR_CV_TOO_FEW_FRINGES);
  }
  {
    // A period of 3 pixels.
    AcFrames f(W(0, 0, 600, 4), 1, 4095, fringes(600, 4, 3.0, 0));
    DataMap phase(W(0, 0, 600, 4), 0);
    EXPECT_EQ(ac_single_frame_phase(f.p(), phase.p(), 0.2, 1.5, 1.0, 0, 0, nullptr), ERR_CV_FRINGES_TOO_CLOSE);
  }
  {
    // Fringes on a pedestal: too little contrast; and a frame without a valid sample.
    std::vector<uint16_t> s = fringes(320, 4, 16, 0);
    for (auto& v : s) v = uint16_t(v / 8 + 3000);
    AcFrames f(W(0, 0, 320, 4), 1, 4095, s);
    DataMap phase(W(0, 0, 320, 4), 0);
    EXPECT_EQ(ac_single_frame_phase(f.p(), phase.p(), 0.2, 1.5, 1.0, 0, 0, nullptr), ERR_CV_BAD_CONTRAST);
  }
}

// The limits on either side of each edge: widths and turned heights up to 1024 are taken, a
// spectral peak from bin 5 on, a period from 4 pixels on, and a contrast of exactly one half.
TEST(SingleFramePhase, EdgesOfTheLimits) {
  auto run = [](int w, int h, int rotate, int code, const std::vector<uint16_t>& s, int* crossings = nullptr) {
    AcFrames f(W(0, 0, w, h), 1, 4095, s);
    DataMap phase(W(0, 0, w, h), 0);
    return ac_single_frame_phase(f.p(), phase.p(), 0.2, 1.5, 1.0, rotate, code, crossings);
  };
  EXPECT_EQ(run(1024, 4, 0, 0, fringes(1024, 4, 16, 0)), 0) << "1024 wide";
  EXPECT_EQ(run(8, 1024, 1, 0, fringes(8, 1024, 16, 0, true)), 0) << "1024 high, turned";
  EXPECT_EQ(run(8, 1025, 1, 0, fringes(8, 1025, 16, 0, true)), ERR_MATRIX_TOO_LARGE_FOR_FFT);
  EXPECT_EQ(run(128, 1100, 0, 0, fringes(128, 1100, 16, 0)), 0) << "height is no limit unturned";
  EXPECT_EQ(run(64, 4, 0, -1, {}), ERR_BAD_PARAM) << "resolution code -1";
  // 1024 samples: four fringes peak at bin 4, five at bin 5.
  EXPECT_EQ(run(1024, 4, 0, 0, fringes(1024, 4, 1024.0 / 4, 0)), ERR_CV_TOO_FEW_FRINGES);
  EXPECT_NE(run(1024, 4, 0, 0, fringes(1024, 4, 1024.0 / 5, 0)), ERR_CV_TOO_FEW_FRINGES);
  EXPECT_EQ(run(1024, 4, 0, 0, fringes(1024, 4, 3.9, 0)), ERR_CV_FRINGES_TOO_CLOSE);
  EXPECT_NE(run(1024, 4, 0, 0, fringes(1024, 4, 4.1, 0)), ERR_CV_FRINGES_TOO_CLOSE);
  // Samples 1000 .. 2000: (max - min) / max is exactly 0.5 and passes; raising the minimum to
  // 1001 fails. The row's last sample takes no part in max and min.
  std::vector<uint16_t> half(size_t(320) * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 320; ++x)
      half[size_t(y * 320 + x)] = uint16_t(std::lround(1500 - 500 * std::cos(2 * M_PI * x / 20)));
  EXPECT_EQ(run(320, 4, 0, 0, half), 0);
  std::vector<uint16_t> raised = half;
  for (auto& v : raised) v = std::max<uint16_t>(v, 1001);
  int crossings = -1;
  EXPECT_EQ(run(320, 4, 0, 0, raised, &crossings), ERR_CV_BAD_CONTRAST);
  EXPECT_EQ(crossings, 0) << "the count is cleared before the work";
  for (int y = 0; y < 4; ++y) raised[size_t(y * 320 + 319)] = 100;
  EXPECT_EQ(run(320, 4, 0, 0, raised), ERR_CV_BAD_CONTRAST) << "last sample counted";
}

}  // namespace

}  // namespace single_frame_phase_test
