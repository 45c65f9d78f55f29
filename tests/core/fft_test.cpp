#include "core/numeric/fft.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/records.h"
#include "core/system/parallel_bands.h"

namespace fft_test {

namespace {

// A float map record over a vector, as the two-dimensional wrappers take them.
struct FloatMap {
  FloatMap(int rows, int cols) : values(size_t(rows) * cols) {
    m.size = int32_t(values.size());
    m.window = {0, 0, int16_t(cols), int16_t(rows)};
    m.matrix = values.data();
    m.rows = nullptr;
  }
  std::vector<float> values;
  floatmat m;
};

// The transform the wrappers promise, computed directly: sign +1 forward, -1 and 1/N inverse.
// The exponentials come from tables of whole turns' fractions (u y mod rows, v x mod cols), so
// that the sum, in plain doubles over raw pointers, costs no sine or cosine in its inner loop:
// this code is compiled unoptimised, and the direct sums of the larger maps took seconds.
std::vector<std::complex<double>> reference(const std::vector<float>& re,
                                            const std::vector<float>& im, int rows, int cols,
                                            bool inverse) {
  std::vector<std::complex<double>> out(re.size());
  const double s = inverse ? -1.0 : 1.0;
  std::vector<double> row_cos(static_cast<size_t>(rows)), row_sin(row_cos.size());
  std::vector<double> col_cos(static_cast<size_t>(cols)), col_sin(col_cos.size());
  for (int k = 0; k < rows; ++k) {
    row_cos[size_t(k)] = std::cos(s * 2 * M_PI * k / rows);
    row_sin[size_t(k)] = std::sin(s * 2 * M_PI * k / rows);
  }
  for (int k = 0; k < cols; ++k) {
    col_cos[size_t(k)] = std::cos(s * 2 * M_PI * k / cols);
    col_sin[size_t(k)] = std::sin(s * 2 * M_PI * k / cols);
  }
  const float* r = re.data();
  const float* i = im.data();
  const double *rc = row_cos.data(), *rs = row_sin.data(), *cc = col_cos.data(), *cs = col_sin.data();
  for (int u = 0; u < rows; ++u)
    for (int v = 0; v < cols; ++v) {
      double sum_re = 0, sum_im = 0;
      for (int y = 0; y < rows; ++y) {
        const int ty = int(int64_t(u) * y % rows);
        const float* rr = r + size_t(y) * cols;
        const float* ir = i + size_t(y) * cols;
        for (int x = 0; x < cols; ++x) {
          const int tx = int(int64_t(v) * x % cols);
          // e^(i (a + b)) from the two tables
          const double c = rc[ty] * cc[tx] - rs[ty] * cs[tx], sn = rs[ty] * cc[tx] + rc[ty] * cs[tx];
          sum_re += rr[x] * c - ir[x] * sn;
          sum_im += rr[x] * sn + ir[x] * c;
        }
      }
      const std::complex<double> sum(sum_re, sum_im);
      out[size_t(u) * cols + v] = inverse ? sum / double(rows * cols) : sum;
    }
  return out;
}

TEST(Fft, ImpulsesFollowTheSignConvention) {
  std::vector<float> re = {0, 1, 0, 0}, im = {0, 0, 0, 0};
  ASSERT_EQ(u_fft(re.data(), im.data(), 4, 1, 0), 0);
  EXPECT_EQ(re, (std::vector<float>{1, 0, -1, 0}));
  EXPECT_EQ(im, (std::vector<float>{0, 1, 0, -1}));
  std::vector<float> r0(6, 0.0f), i0(6, 0.0f);
  r0[0] = 1;
  ASSERT_EQ(u_fft(r0.data(), i0.data(), 6, 1, 0), 0);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(r0[k], 1.0f);
    EXPECT_EQ(i0[k], 0.0f);
  }
}

TEST(Fft, MatchesTheDirectSumInOneAndTwoDimensions) {
  struct Case {
    int rows, cols, dims;
    bool any, inverse;
  } cases[] = {{1, 12, 1, false, false}, {1, 7, 1, true, true}, {4, 4, 2, false, false},
               {4, 4, 2, false, true},   {3, 5, 2, true, false}, {6, 2, 2, true, true}};
  for (const Case& c : cases) {
    FloatMap re(c.rows, c.cols), im(c.rows, c.cols);
    for (size_t k = 0; k < re.values.size(); ++k) {
      re.values[k] = float(std::sin(0.7 * k) + 0.25 * k);
      im.values[k] = float(std::cos(1.3 * k) - 0.5);
    }
    auto want = reference(re.values, im.values, c.rows, c.cols, c.inverse);
    void* r = c.dims == 1 ? static_cast<void*>(re.values.data()) : &re.m;
    void* i = c.dims == 1 ? static_cast<void*>(im.values.data()) : &im.m;
    int e = c.any ? u_fft_any(r, i, c.cols, c.dims, c.inverse)
                  : u_fft(r, i, c.cols, c.dims, c.inverse);
    ASSERT_EQ(e, 0);
    for (size_t k = 0; k < want.size(); ++k) {
      EXPECT_NEAR(re.values[k], want[k].real(), 1e-4) << c.rows << "x" << c.cols << " " << k;
      EXPECT_NEAR(im.values[k], want[k].imag(), 1e-4) << c.rows << "x" << c.cols << " " << k;
    }
  }
}

TEST(Fft, RealDataTransformsMatchTheDirectSum) {
  // Odd and even sizes: the mirrored half and the Nyquist column both come into play.
  for (auto [rows, cols] : {std::pair{4, 6}, std::pair{5, 3}, std::pair{8, 8}}) {
    FloatMap in(rows, cols), zero(rows, cols), re(rows, cols), im(rows, cols);
    for (size_t k = 0; k < in.values.size(); ++k) in.values[k] = float(std::sin(0.9 * k) * 10 + 0.3 * k);
    const auto want = reference(in.values, zero.values, rows, cols, false);
    ASSERT_EQ(u_fft_real_forward_2d(in.values.data(), &re.m, &im.m, rows, cols), 0);
    for (size_t k = 0; k < want.size(); ++k) {
      EXPECT_NEAR(re.values[k], want[k].real(), 1e-4) << rows << "x" << cols << " " << k;
      EXPECT_NEAR(im.values[k], want[k].imag(), 1e-4) << rows << "x" << cols << " " << k;
    }
    // The real part of the inverse of any spectrum, Hermitian or not.
    for (size_t k = 0; k < re.values.size(); ++k) {
      re.values[k] = float(std::cos(0.4 * k) + 0.1 * k);
      im.values[k] = float(std::sin(1.7 * k));
    }
    const auto back = reference(re.values, im.values, rows, cols, true);
    std::vector<float> out(re.values.size());
    ASSERT_EQ(u_fft_real_inverse_2d(&re.m, &im.m, out.data(), rows, cols), 0);
    for (size_t k = 0; k < back.size(); ++k) EXPECT_NEAR(out[k], back[k].real(), 1e-5) << rows << "x" << cols << " " << k;
  }
  FloatMap a(2, 2), b(2, 2);
  EXPECT_EQ(u_fft_real_forward_2d(nullptr, &a.m, &b.m, 2, 2), ERR_BAD_PARAM);
  EXPECT_EQ(u_fft_real_inverse_2d(&a.m, &b.m, a.values.data(), 3, 3), ERR_BAD_PARAM);  // 9 > 4 values
}

// Forward transforms whose imaginary parts are all +0 go through the half spectrum; they must
// give the spectrum of the general path (taken here with -0 imaginary parts, the same numbers)
// to the float rounding of the double results, in one and two dimensions, odd and even sizes,
// with the baseline and the wider vector loops.
TEST(Fft, RealInputGivesTheGeneralPathsSpectrum) {
  struct Case {
    int rows, cols, dims;
    bool any;
  } cases[] = {{1, 12, 1, false}, {1, 7, 1, true},  {4, 6, 2, true},   {5, 3, 2, true},
               {8, 8, 2, false},  {9, 9, 2, false}, {37, 53, 2, true}, {2, 40, 2, true},
               {40, 1, 2, true},  {33, 70, 2, true}, {64, 64, 2, false}};
  // Columns go through the two-dimensional real transform in blocks of 32: widths below, at and
  // past a block with a partial last one, odd and even heights, a single column.
  std::vector<std::complex<double>> direct_sums[std::size(cases)];
  auto check = [&](const Case& c, int level) {
    FloatMap re(c.rows, c.cols), im(c.rows, c.cols), gre(c.rows, c.cols), gim(c.rows, c.cols);
    for (size_t k = 0; k < re.values.size(); ++k) re.values[k] = gre.values[k] = float(std::sin(0.9 * k) * 10 + 0.3 * k);
    std::fill(gim.values.begin(), gim.values.end(), -0.0f);
    // The direct sum for the smaller maps; the larger ones are held to the general path alone.
    const bool direct = c.rows * c.cols <= 2000;
    // Both levels transform the same map: its direct sum is taken once.
    std::vector<std::complex<double>>& want = direct_sums[&c - cases];
    if (direct && want.empty()) want = reference(re.values, im.values, c.rows, c.cols, false);
    auto run = [&](FloatMap& r, FloatMap& i) {
      void* a = c.dims == 1 ? static_cast<void*>(r.values.data()) : &r.m;
      void* b = c.dims == 1 ? static_cast<void*>(i.values.data()) : &i.m;
      return c.any ? u_fft_any(a, b, c.cols, c.dims, 0) : u_fft(a, b, c.cols, c.dims, 0);
    };
    ASSERT_EQ(run(re, im), 0);
    ASSERT_EQ(run(gre, gim), 0);
    for (size_t k = 0; k < re.values.size(); ++k) {
      SCOPED_TRACE("level " + std::to_string(level) + " " + std::to_string(c.rows) + "x" + std::to_string(c.cols) + " bin " + std::to_string(k));
      if (direct) {  // to the float rounding of the exact value
        EXPECT_NEAR(re.values[k], want[k].real(), 1e-4 + 2e-7 * std::abs(want[k].real()));
        EXPECT_NEAR(im.values[k], want[k].imag(), 1e-4 + 2e-7 * std::abs(want[k].imag()));
      }
      EXPECT_NEAR(re.values[k], gre.values[k], 4e-6 * (1 + std::abs(gre.values[k])));
      EXPECT_NEAR(im.values[k], gim.values[k], 4e-6 * (1 + std::abs(gim.values[k])));
    }
  };
  for (int level = 0; level <= 1; ++level) {
    const int before = u_fft_set_vector_level(level);
    for (const Case& c : cases) check(c, level);
    u_fft_set_vector_level(before);
  }
}

// Large real maps spread the transform over the shared workers: the bits must not depend on how
// many take part, and the spectrum is the general path's (odd width with a part block of columns).
TEST(Fft, LargeRealMapsGiveTheSameBitsOnAnyNumberOfThreads) {
  const int rows = 520, cols = 531;
  std::vector<float> data(size_t(rows) * cols);
  for (size_t k = 0; k < data.size(); ++k) data[k] = float(std::sin(0.37 * k) * 5 + 0.001 * double(k % 977));
  auto transform = [&](int threads, float imaginary, std::vector<float>& re, std::vector<float>& im) {
    FloatMap r(rows, cols), i(rows, cols);
    r.values = data;
    std::fill(i.values.begin(), i.values.end(), imaginary);
    r.m.matrix = r.values.data();
    i.m.matrix = i.values.data();
    u_set_parallel_threads(threads);
    EXPECT_EQ(u_fft_any(&r.m, &i.m, cols, 2, 0), 0);
    u_set_parallel_threads(0);
    re = r.values;
    im = i.values;
  };
  std::vector<float> re1, im1, re3, im3, re8, im8, gre, gim;
  transform(1, 0.0f, re1, im1);
  transform(3, 0.0f, re3, im3);
  transform(8, 0.0f, re8, im8);
  EXPECT_EQ(re3, re1);
  EXPECT_EQ(im3, im1);
  EXPECT_EQ(re8, re1);
  EXPECT_EQ(im8, im1);
  transform(1, -0.0f, gre, gim);  // -0 imaginary parts: the complex path
  for (size_t k = 0; k < gre.size(); ++k) {
    ASSERT_NEAR(re1[k], gre[k], 4e-6 * (1 + std::abs(gre[k]))) << k;
    ASSERT_NEAR(im1[k], gim[k], 4e-6 * (1 + std::abs(gim[k]))) << k;
  }
}

// The real part of the inverse of a large spectrum (neither Hermitian nor of a power-of-two
// width, so the column blocks leave a remainder) comes from the shared workers: the same bits on
// any number of threads, and the complex path's inverse to float rounding.
TEST(Fft, LargeRealInversesGiveTheSameBitsOnAnyNumberOfThreads) {
  const int rows = 520, cols = 531;
  FloatMap re(rows, cols), im(rows, cols);
  for (size_t k = 0; k < re.values.size(); ++k) {
    re.values[k] = float(std::cos(0.37 * double(k)) * 5 + 0.001 * double(k % 977));
    im.values[k] = float(std::sin(0.11 * double(k)));
  }
  auto inverse = [&](int threads) {
    std::vector<float> out(re.values.size());
    u_set_parallel_threads(threads);
    EXPECT_EQ(u_fft_real_inverse_2d(&re.m, &im.m, out.data(), rows, cols), 0);
    u_set_parallel_threads(0);
    return out;
  };
  const std::vector<float> one = inverse(1);
  EXPECT_EQ(inverse(3), one);
  EXPECT_EQ(inverse(8), one);
  FloatMap gre(rows, cols), gim(rows, cols);
  gre.values = re.values;
  gim.values = im.values;
  ASSERT_EQ(u_fft_any(&gre.m, &gim.m, cols, 2, 1), 0);
  for (size_t k = 0; k < one.size(); ++k) ASSERT_NEAR(one[k], gre.values[k], 1e-6) << k;
}

// Data whose imaginary parts start with a long run of +0 but hold another value further on (a
// -0 or a true value, at the end of a row or of the data) are complex data: the forward
// transform must be the complex one. Odd and even widths exercise both halves of the mirror.
TEST(Fft, ImaginaryPartsBeyondTheFirstValuesAreNotDropped) {
  struct Case {
    int rows, cols, at;
    float value;
  } cases[] = {{20, 20, 399, 0.5f},        {20, 21, 300, -0.0f},       {1, 600, 599, -2.0f},
               {17, 19, 19 * 15 - 1, 3.0f}, {17, 19, 17 * 19 - 1, 1.0f}, {17, 19, 16 * 19 + 5, -0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols) + " at " + std::to_string(c.at));
    FloatMap re(c.rows, c.cols), im(c.rows, c.cols);
    for (size_t k = 0; k < re.values.size(); ++k) re.values[k] = float(std::sin(0.37 * k) * 5 + 0.01 * k);
    im.values[size_t(c.at)] = c.value;
    const auto want = reference(re.values, im.values, c.rows, c.cols, false);
    void* r = c.rows == 1 ? static_cast<void*>(re.values.data()) : &re.m;
    void* i = c.rows == 1 ? static_cast<void*>(im.values.data()) : &im.m;
    ASSERT_EQ(u_fft_any(r, i, c.cols, c.rows == 1 ? 1 : 2, 0), 0);
    for (size_t k = 0; k < want.size(); ++k) {
      ASSERT_NEAR(re.values[k], want[k].real(), 2e-3) << k;
      ASSERT_NEAR(im.values[k], want[k].imag(), 2e-3) << k;
    }
  }
}

// The same on a map large enough for the workers to read its imaginary parts in bands: one value
// far into the plane, none in the real parts, gives i v exp(+2 pi i (u x0 / cols + w y0 / rows))
// at every bin, on one thread and on several.
// The odd-sized maps put the value in their last row, the first also in the last column, past
// the four-wide steps; the largest is read in a pass of its own.
TEST(Fft, ImaginaryPartsOfALargeMapAreReadWhole) {
  constexpr float kValue = 2.0f;
  const struct {
    int rows, cols, row, col;
  } cases[] = {{512, 512, 300, 17}, {513, 515, 512, 514}, {1025, 1025, 1024, 3}};
  for (const auto& c : cases)
    for (int threads : {1, 5}) {
      SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols) + ", " + std::to_string(threads) + " threads");
      FloatMap re(c.rows, c.cols), im(c.rows, c.cols);
      im.values[size_t(c.row) * c.cols + c.col] = kValue;
      u_set_parallel_threads(threads);
      ASSERT_EQ(c.rows == c.cols ? u_fft(&re.m, &im.m, c.rows, 2, 0) : u_fft_any(&re.m, &im.m, c.cols, 2, 0), 0);
      u_set_parallel_threads(0);
      for (int w = 0; w < c.rows; ++w)
        for (int u = 0; u < c.cols; ++u) {
          const double t = 2 * M_PI *
                           (double(int64_t(u) * c.col % c.cols) / c.cols + double(int64_t(w) * c.row % c.rows) / c.rows);
          const size_t k = size_t(w) * c.cols + u;
          ASSERT_NEAR(re.values[k], -kValue * std::sin(t), 2e-4) << u << "," << w;
          ASSERT_NEAR(im.values[k], kValue * std::cos(t), 2e-4) << u << "," << w;
        }
    }
}

TEST(Fft, ForwardThenInverseRestoresTheData) {
  FloatMap re(64, 64), im(64, 64);
  for (size_t k = 0; k < re.values.size(); ++k) {
    re.values[k] = float((k * 37) % 101) - 50.0f;
    im.values[k] = float((k * 11) % 17);
  }
  FloatMap r0 = re, i0 = im;
  r0.m.matrix = r0.values.data();
  i0.m.matrix = i0.values.data();
  ASSERT_EQ(u_fft(&re.m, &im.m, 64, 2, 0), 0);
  ASSERT_EQ(u_fft(&re.m, &im.m, 64, 2, 1), 0);
  for (size_t k = 0; k < re.values.size(); ++k) {
    EXPECT_NEAR(re.values[k], r0.values[k], 1e-3);
    EXPECT_NEAR(im.values[k], i0.values[k], 1e-3);
  }
}

TEST(Fft, RefusesBadArgumentsWithoutTouchingTheData) {
  std::vector<float> re(8, 3.0f), im(8, 4.0f);
  FloatMap small(2, 2);
  struct Case {
    void *r, *i;
    int n, dims;
  } cases[] = {{nullptr, im.data(), 8, 1},  {re.data(), im.data(), 0, 1},
               {re.data(), im.data(), 8, 3}, {re.data(), im.data(), 32768, 1},
               {&small.m, &small.m, 16384, 2}, {&small.m, &small.m, 3, 2}};
  for (const Case& c : cases) EXPECT_EQ(u_fft(c.r, c.i, c.n, c.dims, 0), ERR_BAD_PARAM) << c.n;
  EXPECT_EQ(u_fft(re.data(), nullptr, 8, 1, 0), ERR_BAD_PARAM);
  EXPECT_EQ(u_fft(re.data(), im.data(), 8, 0, 0), ERR_BAD_PARAM);
  EXPECT_EQ(u_fft_any(re.data(), im.data(), 0, 1, 0), ERR_BAD_PARAM);
  EXPECT_EQ(u_fft_any(&small.m, &small.m, 2, 3, 0), ERR_BAD_PARAM);
  EXPECT_EQ(u_fft_any(&small.m, &small.m, 2, 0, 0), ERR_BAD_PARAM);
  FloatMap empty(0, 0), no_rows(0, 3), no_cols(3, 0);
  EXPECT_EQ(u_fft_any(&empty.m, &empty.m, 1, 2, 0), ERR_BAD_PARAM);
  EXPECT_EQ(u_fft_any(&no_rows.m, &no_rows.m, 3, 2, 0), ERR_BAD_PARAM);
  EXPECT_EQ(u_fft_any(&no_cols.m, &no_cols.m, 0, 2, 0), ERR_BAD_PARAM);
  EXPECT_EQ(re, std::vector<float>(8, 3.0f));
  EXPECT_EQ(im, std::vector<float>(8, 4.0f));
}

TEST(Fft, TheLargestOneDimensionalSizeIsAccepted) {
  std::vector<float> re(32767, 0.0f), im(32767, 0.0f);
  re[0] = 1;
  ASSERT_EQ(u_fft(re.data(), im.data(), 32767, 1, 0), 0);
  EXPECT_FLOAT_EQ(re[32766], 1.0f);
  // The smallest sizes: one value transforms to itself in both directions.
  float r1 = 2.5f, i1 = -1.5f;
  ASSERT_EQ(u_fft(&r1, &i1, 1, 1, 0), 0);
  ASSERT_EQ(u_fft_any(&r1, &i1, 1, 1, 1), 0);
  EXPECT_EQ(r1, 2.5f);
  EXPECT_EQ(i1, -1.5f);
}

// 16384 x 16384 is one size too large for the two-dimensional wrapper even when the maps hold
// every value: it is refused before any value is read (the pages are never touched).
TEST(Fft, TwoDimensionsRefuseSixteenThousandThreeHundredAndEightyFourOnWholeMaps) {
  constexpr int kSide = 16384;
  const size_t bytes = size_t(kSide) * kSide * sizeof(float);
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  floatmat whole{};
  whole.size = kSide * kSide;
  whole.window = {0, 0, int16_t(kSide - 1), int16_t(kSide - 1)};
  whole.matrix = static_cast<float*>(pages);
  EXPECT_EQ(u_fft(&whole, &whole, kSide, 2, 0), ERR_BAD_PARAM);
  munmap(pages, bytes);
}

TEST(Fft, RepeatedTransformsOfOneSizeNeverPlanAgain) {
  std::vector<float> re(100, 1.0f), im(100, 0.5f);
  int64_t before = u_fft_plans_made();
  ASSERT_EQ(u_fft(re.data(), im.data(), 100, 1, 0), 0);
  EXPECT_EQ(u_fft_plans_made(), before + 1);
  for (int k = 0; k < 5; ++k) {
    std::fill(re.begin(), re.end(), 1.0f);
    std::fill(im.begin(), im.end(), 0.5f);
    ASSERT_EQ(u_fft(re.data(), im.data(), 100, 1, 0), 0);
  }
  EXPECT_EQ(u_fft_plans_made(), before + 1);
  ASSERT_EQ(u_fft(re.data(), im.data(), 100, 1, 1), 0);  // the other direction is its own plan
  EXPECT_EQ(u_fft_plans_made(), before + 2);
  // Real data (every imaginary part +0) take a plan of their own, made once as well.
  for (int k = 0; k < 3; ++k) {
    std::fill(re.begin(), re.end(), 1.0f);
    std::fill(im.begin(), im.end(), 0.0f);
    ASSERT_EQ(u_fft(re.data(), im.data(), 100, 1, 0), 0);
  }
  EXPECT_EQ(u_fft_plans_made(), before + 3);
  // Many sizes: the least recently used plans make room, and every result stays right.
  for (int n = 2; n < 50; ++n) {
    std::vector<float> r(size_t(n), 0.0f), i(size_t(n), 0.0f);
    r[1] = 1;
    ASSERT_EQ(u_fft(r.data(), i.data(), n, 1, 0), 0);
    EXPECT_NEAR(i[1], std::sin(2 * M_PI / n), 1e-5) << n;
  }
  u_fft_release_plans();
  ASSERT_EQ(u_fft(re.data(), im.data(), 100, 1, 0), 0);
}

TEST(Fft, ConcurrentTransformsGiveTheSameBitsAsOne) {
  auto input = [](int n, int seed) {
    std::vector<float> v(size_t(n) * n);
    for (size_t k = 0; k < v.size(); ++k) v[k] = float((k * 2654435761u + unsigned(seed)) % 1000);
    return v;
  };
  auto run = [&](int n, int seed, std::vector<float>& re, std::vector<float>& im) {
    FloatMap r(n, n), i(n, n);
    r.values = input(n, seed);
    i.values = input(n, seed + 1);
    r.m.matrix = r.values.data();
    i.m.matrix = i.values.data();
    EXPECT_EQ(u_fft(&r.m, &i.m, n, 2, 0), 0);
    re = r.values;
    im = i.values;
  };
  const int sizes[] = {32, 48, 32, 64, 48, 32};
  std::vector<float> want_re[6], want_im[6], got_re[6], got_im[6];
  for (int t = 0; t < 6; ++t) run(sizes[t], t, want_re[t], want_im[t]);
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (int rep = 0; rep < 5; ++rep) run(sizes[t], t, got_re[t], got_im[t]);
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 6; ++t) {
    EXPECT_EQ(got_re[t], want_re[t]);
    EXPECT_EQ(got_im[t], want_im[t]);
  }
}

// The single-precision real transform against numpy's double FFT of the same floats (conjugated
// into our sign): every bin within a small multiple of 1e-7 of the largest bin's size, the same
// bits at both vector levels and on any number of threads. Sizes as above: the mirror, the
// Nyquist column, part blocks of columns, a single row or column, and maps large enough to
// spread over the workers.
TEST(Fft, SinglePrecisionRealTransformIsNumpysSpectrumToFloatAccuracy) {
  const struct Case {
    int rows, cols;
  } cases[] = {{1, 12}, {5, 3}, {4, 6}, {40, 1}, {2, 40}, {37, 53}, {64, 64}, {520, 531}, {1024, 1024}};
  char dir[] = "/tmp/ts_fft_single_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string in_path = std::string(dir) + "/in.f32", ref_path = std::string(dir) + "/ref.f64";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols));
    const size_t count = size_t(c.rows) * c.cols;
    std::vector<float> data(count);
    for (size_t k = 0; k < count; ++k) data[k] = float(std::sin(0.37 * double(k)) * 5 + 0.001 * double(k % 977) + 100);
    FILE* f = std::fopen(in_path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(data.data(), sizeof(float), count, f), count);
    std::fclose(f);
    const std::string cmd = "/usr/bin/python3 -c \"import sys, numpy as np; "
                            "x = np.fromfile(sys.argv[1], np.float32).astype(np.float64).reshape(" +
                            std::to_string(c.rows) + ", " + std::to_string(c.cols) +
                            "); s = np.conj(np.fft.fft2(x)); "
                            "np.stack([s.real, s.imag]).tofile(sys.argv[2])\" " +
                            in_path + " " + ref_path;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::vector<double> ref(2 * count);
    f = std::fopen(ref_path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fread(ref.data(), sizeof(double), ref.size(), f), ref.size());
    std::fclose(f);

    std::vector<float> first_re, first_im;
    for (auto [level, threads] : {std::pair{0, 1}, std::pair{1, 1}, std::pair{1, 3}, std::pair{0, 8}}) {
      FloatMap re(c.rows, c.cols), im(c.rows, c.cols);
      const int before = u_fft_set_vector_level(level);
      u_set_parallel_threads(threads);
      ASSERT_EQ(u_fft_real_forward_2d_single(data.data(), &re.m, &im.m, c.rows, c.cols), 0);
      u_set_parallel_threads(0);
      u_fft_set_vector_level(before);
      if (first_re.empty()) {
        first_re = re.values, first_im = im.values;
        double top = 0, worst = 0;
        for (size_t k = 0; k < count; ++k) top = std::max(top, std::hypot(ref[k], ref[count + k]));
        for (size_t k = 0; k < count; ++k)
          worst = std::max({worst, std::abs(re.values[k] - ref[k]), std::abs(im.values[k] - ref[count + k])});
        EXPECT_LT(worst, 2e-7 * top);
      } else {
        EXPECT_EQ(re.values, first_re) << "level " << level << ", " << threads << " threads";
        EXPECT_EQ(im.values, first_im) << "level " << level << ", " << threads << " threads";
      }
    }
  }
  std::remove(in_path.c_str());
  std::remove(ref_path.c_str());
  rmdir(dir);
  FloatMap a(2, 2), b(2, 2);
  EXPECT_EQ(u_fft_real_forward_2d_single(nullptr, &a.m, &b.m, 2, 2), ERR_BAD_PARAM);
  EXPECT_EQ(u_fft_real_forward_2d_single(a.values.data(), &a.m, &b.m, 3, 3), ERR_BAD_PARAM);  // 9 > 4 values
}

}  // namespace

}  // namespace fft_test
