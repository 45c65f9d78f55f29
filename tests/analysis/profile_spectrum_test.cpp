// Profile spectra, averaged map spectra, autocovariance, the profile moving-window and FFT filters
// and the uneven-sample spectra: data windows and power spectra against scipy, Parseval's
// relation, peaks of sinusoids where they belong, the autocovariance against its defining sum,
// and the worked cases of the filters.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "analysis/spectral_fixture.h"
#include "analysis/texture/filters/areal_fft_filter.h"
#include "analysis/texture/filters/profile_filters.h"
#include "analysis/texture/spectra/profile_spectrum.h"
#include "analysis/texture/spectra/uneven_spectrum.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/system/parallel_bands.h"
#include "core/test_maps.h"
#include "support/capture_printf.h"

namespace profile_spectrum_test {

namespace {

// Each value becomes one point with x set to its index, y to 0 and z to the value. A failed
// allocation ends only this helper, since ASSERT_EQ returns from the function it stands in, and
// the calling test then runs on with the failure recorded.
void fill(SliceOwner& p, const std::vector<int32_t>& v) {
  ASSERT_EQ(p.alloc(int32_t(v.size())), 0);
  for (size_t i = 0; i < v.size(); ++i) p.a.items[i] = {int32_t(i), 0, v[i]};
}
// The iterator pair picks the range constructor, which converts each double to int32_t and drops
// any fraction, so the reference profiles have to hold whole numbers to come through unchanged.
std::vector<int32_t> ints(const std::vector<double>& v) { return {v.begin(), v.end()}; }

// Owns the curve array of a spectrumInfo. The array is initialised before any call fills it, so
// the destructor can free it also when the calculation under test returned an error.
struct Curve {
  spectrumInfo info{};
  Curve() { dm_init_flt_pnt2_ary(&info.curve); }
  ~Curve() { dm_free_flt_pnt2_ary(&info.curve); }
};

// The references are looked up by name and length, such as win_hann_8 and win_hann_33, so both an
// even and an odd length are covered. The input is 2 throughout, which shows that the window
// multiplies the samples instead of replacing them.
TEST(DataWindows, AgreeWithScipy) {
  for (int n : {8, 33}) {
    const std::string s = "_" + std::to_string(n);
    struct Case {
      int type;
      const char* ref;
      // Undoes the power the window takes away: the factor is one over the root of the mean square
      // of the window's cosine series. For Hann that is 0.5^2 + 0.5^2 / 2 = 0.375, and 1 /
      // sqrt(0.375) = 1.633 = 48 * sqrt(2 / 1728).
      double scale;
    } cases[] = {{3, "win_hann", 48 * std::sqrt(2.0 / 1728)},
                 {4, "win_hamming", 50 * std::sqrt(2.0 / 1987)},
                 {5, "win_blackman", 50 * std::sqrt(2.0 / 1523)}};
    for (const Case& c : cases) {
      std::vector<float> v(n, 2.0f);
      fft_window_floats(v.data(), c.type, n);
      const auto& ref = spectral_ref(c.ref + s);
      for (int i = 0; i < n; ++i) EXPECT_NEAR(v[i], 2 * ref[i] * c.scale, 1e-6) << c.ref << s << " " << i;
    }
    // These types apply no window and no scale, so the samples must come back exactly equal.
    for (int type : {0, 2, 6}) {
      std::vector<float> v(n, 2.0f);
      fft_window_floats(v.data(), type, n);
      for (float x : v) EXPECT_EQ(x, 2.0f);
    }
    // window_coefs yields the bare coefficients without the power scale, and its type numbers
    // don't all match those of fft_window_floats: 3 is a Hann window there but all ones here. Its
    // Hamming window is also checked against a reference of its own.
    std::vector<double> w(n);
    window_coefs(4, n, w.data());
    const auto& hamming = spectral_ref("win_hamming53856" + s);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(w[i], hamming[i], 1e-9);
    window_coefs(5, n, w.data());
    const auto& blackman = spectral_ref("win_blackman" + s);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(w[i], blackman[i], 1e-9);
    window_coefs(3, n, w.data());
    for (double x : w) EXPECT_EQ(x, 1.0);
  }
}

// The 92-point span is padded to the next power of two, 128. The curve leaves out the mean (bin 0)
// and the highest bin (64), which gives 128 / 2 - 1 = 63 entries, with bin k stored at index k -
// 1.
TEST(ProfileSpectrum, PowerMatchesScipyAndParseval) {
  const auto profile = ints(spectral_ref("psd_profile"));
  for (int window : {0, 3}) {
    SliceOwner p;
    fill(p, profile);
    Curve c;
    ASSERT_EQ(calc_spectrum_info(&p.a, &c.info, window), 0);
    EXPECT_EQ(c.info.span, 92);
    EXPECT_EQ(c.info.fft_size, 128);
    ASSERT_EQ(c.info.curve.count, 63);
    const auto& ref = spectral_ref("psd_power_w" + std::to_string(window));
    double total = 0;
    for (double x : ref) total += x;
    EXPECT_NEAR(c.info.total_power, total, 1e-5 * total);
    for (int i = 0; i < 63; ++i) {
      EXPECT_EQ(c.info.curve.items[i].x, float(i + 1));
      // The second term is a thousandth of the mean power per bin. Without it, a bin whose
      // reference power is close to zero would demand more than single precision can give.
      EXPECT_NEAR(c.info.curve.items[i].y, ref[i + 1], 1e-4 * ref[i + 1] + 1e-3 * total / 128) << i;
    }
    if (window == 0) {  // Parseval: sum |X|^2 = N sum x^2 over the (zero-padded) data
      // Skipping the missing values matches a transform that takes them as zero. The relation is
      // tested without a window only, because a window changes the samples and with them the sum
      // of squares.
      double sum_sq = 0;
      for (int v : profile)
        if (v != kNoData) sum_sq += double(v) * v;
      EXPECT_NEAR(c.info.total_power, 128 * sum_sq, 1e-5 * 128 * sum_sq);
    }
  }
}

// The length is the smallest power of two not below the span, and the curve has n / 2 - 1 bins: a
// span of 9 goes to 16 and gives 7 bins. Where an error is expected, n and bins are not compared.
TEST(ProfileSpectrum, TransformSizes) {
  struct Case {
    int span, n, bins, err;
  } cases[] = {{8, 8, 3, 0}, {9, 16, 7, 0}, {7, 0, 0, ERR_NOT_ENOUGH_DATA}, {1024, 1024, 511, 0}};
  for (const Case& c : cases) {
    // Two missing values stand before and after the data, so a span of 8 lies in a profile of 12
    // points. This shows that the length is chosen by the span from first to last valid point, not
    // by the count.
    std::vector<int32_t> v(size_t(c.span) + 4, kNoData);
    for (int i = 0; i < c.span; ++i) v[2 + i] = i * i % 7;
    SliceOwner p;
    fill(p, v);
    Curve curve;
    EXPECT_EQ(calc_spectrum_info(&p.a, &curve.info, 0), c.err) << c.span;
    if (c.err) continue;
    EXPECT_EQ(curve.info.fft_size, c.n);
    EXPECT_EQ(curve.info.curve.count, c.bins);
  }
  std::vector<float> re(16), im(16);
  SliceOwner p;
  fill(p, std::vector<int32_t>(40, 1));
  // re and im hold 16 floats here, far fewer than the length asked for, so the length has to be
  // rejected before anything is written to them.
  EXPECT_EQ(sm_fft_profile(&p.a, re.data(), im.data(), 0, 32768, 0), ERR_ARRAY_TOO_LARGE_FOR_FFT);
  std::vector<float> big_re(16384), big_im(16384);
  EXPECT_EQ(sm_fft_profile(&p.a, big_re.data(), big_im.data(), 0, 16384, 0), 0) << "the longest transform";
  EXPECT_EQ(sm_fft_profile(&p.a, big_re.data(), big_im.data(), 0, 16385, 0), ERR_ARRAY_TOO_LARGE_FOR_FFT);
  // A profile of 8 points is the shortest transformed.
  for (int count : {7, 8}) {
    SliceOwner q;
    fill(q, std::vector<int32_t>(size_t(count), 3));
    // The last argument selects the direction, 0 for forward and 1 for back, and both directions
    // apply the same minimum of 8 points.
    EXPECT_EQ(sm_fft_profile(&q.a, re.data(), im.data(), 0, 8, 0), count < 8 ? ERR_NOT_ENOUGH_DATA : 0) << count;
    EXPECT_EQ(sm_fft_profile(&q.a, re.data(), im.data(), 0, 8, 1), count < 8 ? ERR_NOT_ENOUGH_DATA : 0) << count;
    int32_t span = 0, n = 0;
    EXPECT_EQ(sm_fft_size(&q.a, &span, &n), count < 8 ? ERR_NOT_ENOUGH_DATA : 0) << count;
  }
  EXPECT_EQ(sm_fft_profile(&p.a, re.data(), im.data(), 0, 16, 0), ERR_BAD_PARAM);  // 40 points into 16
}

// The hole at index 20 must still be missing after the round trip, although the transform gives a
// number at that place too.
TEST(ProfileSpectrum, ForwardAndBackRestoresTheProfile) {
  std::vector<int32_t> v(50);
  for (int i = 0; i < 50; ++i) v[i] = 1000 * (i % 9) - 3000;
  v[20] = kNoData;
  SliceOwner p;
  fill(p, v);
  std::vector<float> re(64), im(64);
  ASSERT_EQ(sm_fft_profile(&p.a, re.data(), im.data(), 0, 64, 0), 0);
  // re and im carry the spectrum from the forward call to this one, which overwrites the z values.
  // The tolerance of 1 below is needed because a result such as 999.99 is cut to 999.
  ASSERT_EQ(sm_fft_profile(&p.a, re.data(), im.data(), 0, 64, 1), 0);
  for (int i = 0; i < 50; ++i) EXPECT_NEAR(p.a.items[i].z, v[i], 1) << i;
  EXPECT_EQ(p.a.items[20].z, kNoData);
}

// The way back truncates towards zero: a spectrum of only its mean term gives every point the
// mean, 2.7 as 2 and -2.7 as -2.
TEST(ProfileSpectrum, TheWayBackTruncatesTowardsZero) {
  for (double mean : {2.7, -2.7}) {
    SliceOwner p;
    fill(p, std::vector<int32_t>(8, 0));
    std::vector<float> re(8, 0.0f), im(8, 0.0f);
    // The way back divides by the transform length, so a mean term of 8 * 2.7 = 21.6 over 8 points
    // gives 2.7 at every point. For -2.7, rounding down would give -3 instead of -2.
    re[0] = float(8 * mean);
    ASSERT_EQ(sm_fft_profile(&p.a, re.data(), im.data(), 0, 8, 1), 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p.a.items[i].z, int32_t(std::trunc(mean))) << mean << " " << i;
  }
}

// One profile's spectrum added to a running sum: x scaled by S / (N L), y as (y / M + 1) h^2 4 p L / S^2,
// over the bins both hold.
TEST(AveragePsd, AccumulateScalesBinsAndDensity) {
  Curve c;
  ASSERT_EQ(dm_resize_flt_pnt2_ary(&c.info.curve, 3, 0), 0);
  c.info.curve.items[0] = {1, 30}, c.info.curve.items[1] = {2, 60}, c.info.curve.items[2] = {3, 90};
  c.info.span = 10;
  c.info.fft_size = 16;
  flt_pnt2_ary sum;
  dm_init_flt_pnt2_ary(&sum);
  sum.count = 2;  // the smaller count bounds the bins added
  ASSERT_EQ(dm_alloc_flt_pnt2_ary(&sum), 0);
  sum.items[0] = {0.5f, 1.0f}, sum.items[1] = {0.0f, 0.0f};
  const double L = 20, h = 0.5, px = 3;
  sm_psd_accumulate(&c.info, int(L), h, px, &sum);
  // With S = 10, N = 16 and L = 20, e = 10 / 320 = 0.03125 and s = 0.25 * 4 * 3 * 20 / 100 = 0.15.
  // The first bin goes from (0.5, 1) to (0.53125, 1 + 11 * 0.15 = 2.65). M is 3, the count of the
  // curve, although only two bins are added.
  const double e = 10.0 / (16 * L), s = h * h * 4 * px * L / (10.0 * 10.0);
  EXPECT_FLOAT_EQ(sum.items[0].x, float(0.5 + 1 * e));
  EXPECT_FLOAT_EQ(sum.items[0].y, float(1.0 + (30.0 / 3 + 1) * s));
  EXPECT_FLOAT_EQ(sum.items[1].x, float(2 * e));
  EXPECT_FLOAT_EQ(sum.items[1].y, float((60.0 / 3 + 1) * s));
  dm_free_flt_pnt2_ary(&sum);
}

TEST(AveragePsd, SinusoidRowsPeakAtTheirBinWithTheDensityScale) {
  const int w = 128, h = 6;
  // Each row holds the same sinusoid of period 16 with its phase moved by the row number. Phase
  // does not affect power, so the average over the rows equals the spectrum of any one of them,
  // apart from rounding.
  std::vector<int32_t> v(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v[size_t(y) * w + x] = int32_t(std::lround(3000 * std::sin(2 * M_PI * x / 16.0 + y)));
  DataMap m(W(0, 0, w, h), v);
  flt_pnt2_ary out;
  dm_init_flt_pnt2_ary(&out);
  const double pixel = 2.5, hf = 0.5;
  ASSERT_EQ(mt_avg_x_psd(m.p(), pixel, hf, &out), 0);
  ASSERT_EQ(out.count, 63);
  int peak = 0;
  for (int i = 1; i < out.count; ++i)
    if (out.items[i].y > out.items[peak].y) peak = i;
  EXPECT_EQ(peak, 7);  // bin 8: 128 / 16
  // One row's |X(8)|^2 is (3000 * 128 / 2)^2; the density scale is 4 p h^2 / S for S = L = N.
  const double p8 = std::pow(3000.0 * 128 / 2, 2);
  // In numbers: 192000^2 / 63 is about 5.85e8, and the density scale is 0.25 * 4 * 2.5 / 128 =
  // 0.0195, so the peak is about 1.14e7.
  EXPECT_NEAR(out.items[7].y, (p8 / 63 + 1) * hf * hf * 4 * pixel / 128, 1e-3 * out.items[7].y);
  EXPECT_NEAR(out.items[7].x, 8.0 / 128, 1e-7);
  dm_free_flt_pnt2_ary(&out);

  // The transposed map is h wide and w high, so its stride is h. Each column holds the samples of
  // one row of the first map, and the column average must reach the same peak value.
  DataMap t(W(0, 0, h, w), 0);  // the same rows as columns
  for (int y = 0; y < w; ++y)
    for (int x = 0; x < h; ++x) t.buf[size_t(y) * h + x] = v[size_t(x) * w + y];
  flt_pnt2_ary col;
  dm_init_flt_pnt2_ary(&col);
  ASSERT_EQ(mt_avg_y_psd(t.p(), pixel, hf, &col), 0);
  ASSERT_EQ(col.count, 63);
  EXPECT_NEAR(col.items[7].y, (p8 / 63 + 1) * hf * hf * 4 * pixel / 128, 1e-3 * col.items[7].y);
  dm_free_flt_pnt2_ary(&col);
  EXPECT_EQ(mt_avg_x_psd(m.p(), 1, 1, nullptr), ERR_INVALID_PARAM);
}

// A 1024 x 520 map (its rows' spectra taken on the shared workers) whose rows have different
// spans and transform lengths, one too short to transform (the row before it counts twice): three
// bins of the average against the defining sum of each row's transform, the same bits on one
// thread and on eight, and the last row's status as the answer.
TEST(AveragePsd, RowsOfDifferentSpansAverageTheirDefiningSumsOnAnyNumberOfThreads) {
  const int w = 1024, h = 520;
  std::vector<int32_t> v(size_t(w) * h, kNoData);
  // Every third row holds 472 values starting at column 40 and is transformed with 512 points. The
  // other rows fill the width and take 1024.
  auto span_of = [&](int y) { return y % 3 == 1 ? std::pair{40, 472} : std::pair{0, w}; };
  for (int y = 0; y < h; ++y) {
    const auto [first, span] = span_of(y);
    for (int x = first; x < first + span; ++x)
      v[size_t(y) * w + x] = int32_t(std::lround(2000 * std::sin(0.05 * x * (1 + y % 7) + y) + 37 * ((x * y) % 11)));
    // A hole inside the data does not shorten the span; it only adds nothing to the sums.
    if (y % 50 == 7) v[size_t(y) * w + first + 100] = kNoData;  // a hole inside the span
  }
  // Five values are below the minimum of 8 points. Row 301 would otherwise be one of the 472-point
  // rows, while row 300, which stands in for it, spans the full width, so a wrong substitute would
  // show in the averages.
  const int short_row = 301;
  std::fill(v.begin() + int64_t(short_row) * w, v.begin() + int64_t(short_row + 1) * w, kNoData);
  for (int x = 10; x < 15; ++x) v[size_t(short_row) * w + x] = 100;
  DataMap m(W(0, 0, w, h), v);
  const double pixel = 1.5, hf = 0.25;
  flt_pnt2_ary one, eight;
  dm_init_flt_pnt2_ary(&one);
  dm_init_flt_pnt2_ary(&eight);
  u_set_parallel_threads(1);
  ASSERT_EQ(mt_avg_x_psd(m.p(), pixel, hf, &one), 0);
  u_set_parallel_threads(8);
  ASSERT_EQ(mt_avg_x_psd(m.p(), pixel, hf, &eight), 0);
  u_set_parallel_threads(0);
  ASSERT_EQ(one.count, w / 2 - 1);
  ASSERT_EQ(eight.count, one.count);
  // Compared for exact equality on purpose: a floating-point sum depends on the order of its
  // terms, so the rows have to be added in the same order whatever the number of threads.
  for (int i = 0; i < one.count; ++i) {
    ASSERT_EQ(one.items[i].x, eight.items[i].x) << i;
    ASSERT_EQ(one.items[i].y, eight.items[i].y) << i;
  }
  // All three bins exist in every row's spectrum. The 512-point rows have only 255 bins, so a bin
  // above that would not be summed over all rows as it is below.
  for (int k : {1, 9, 200}) {
    double x_sum = 0, y_sum = 0;
    for (int y = 0; y < h; ++y) {
      // The short row repeats the row above it, so the sums are still divided by the full height
      // h.
      const int row = y == short_row ? y - 1 : y;
      const auto [first, span] = span_of(row);
      const int n = span > 512 ? 1024 : 512;
      std::complex<double> sum = 0;
      for (int j = 0; j < span; ++j) {
        const int32_t z = v[size_t(row) * w + first + j];
        // The sign of the exponent does not matter, since only the squared modulus of the sum is
        // used.
        if (z < kNoDataMin) sum += double(z) * std::polar(1.0, 2 * M_PI * j * k / n);
      }
      const double s = hf * hf * 4 * pixel * w / (double(span) * span);
      y_sum += (std::norm(sum) / (n / 2 - 1) + 1) * s;
      // Rows with different spans put the same bin at different abscissas. For bin 1 a full row
      // adds 1 / 1024 = 0.000977, a 472-point row 472 / (512 * 1024) = 0.000900, and the curve
      // holds their mean.
      x_sum += k * double(span) / (double(n) * w);
    }
    EXPECT_NEAR(one.items[k - 1].y, y_sum / h, 2e-4 * y_sum / h) << k;
    EXPECT_NEAR(one.items[k - 1].x, x_sum / h, 1e-6) << k;
  }
  // Row 301 also fails to transform, yet the calls above return 0, because a later row replaces
  // its status. Only a failure in the last row reaches the caller, and the output still has its
  // full count.
  std::fill(v.end() - w, v.end(), kNoData);  // the last row without data: its status is the answer
  DataMap last(W(0, 0, w, h), v);
  EXPECT_EQ(mt_avg_x_psd(last.p(), pixel, hf, &one), ERR_ALL_BAD_DATA);
  EXPECT_EQ(one.count, w / 2 - 1);
  dm_free_flt_pnt2_ary(&one);
  dm_free_flt_pnt2_ary(&eight);
}

TEST(Autocovariance, MatchesTheDefiningSumAndCrossesZeroAtAQuarterPeriod) {
  const int m = 400;
  std::vector<int32_t> v(m);
  for (int i = 0; i < m; ++i) v[i] = int32_t(std::lround(5000 * std::cos(2 * M_PI * i / 40.0) + 3 * i));
  SliceOwner p;
  fill(p, v);
  // Only the end point is moved, so length2 is the squared distance in x and y from the first
  // point (0, 0) to the last (300, 4). The sums below fit against the index and take no notice of
  // the changed x.
  p.a.items[m - 1].x = 300;
  p.a.items[m - 1].y = 4;
  autocovInfo info{};
  ASSERT_EQ(calc_autocov_info(&p.a, &info), 0);
  EXPECT_EQ(info.npoints, m);
  EXPECT_EQ(info.length2, 300 * 300 + 16);
  // The detrended residuals and their autocovariance, summed directly.
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int i = 0; i < m; ++i) sx += i, sy += v[i], sxx += double(i) * i, sxy += double(i) * v[i];
  // The least-squares line through value against index, from the normal equations. It takes out
  // the 3 * i trend, which would otherwise keep the autocovariance positive far beyond a quarter
  // period.
  const double slope = (m * sxy - sx * sy) / (m * sxx - sx * sx), icpt = (sy - slope * sx) / m;
  std::vector<double> r(m);
  double var = 0;
  for (int i = 0; i < m; ++i) {
    r[i] = std::round(v[i] - (icpt + slope * i));
    var += r[i] * r[i];
  }
  EXPECT_NEAR(info.variance, var / m, 1e-9 * var);
  std::vector<double> acv(m);
  // The sum at lag l has m - l products and is not divided by that number, so it shrinks towards
  // long lags. Both sides are compared relative to lag 0, where any common scale cancels.
  for (int l = 0; l < m; ++l)
    for (int i = 0; i + l < m; ++i) acv[l] += r[i] * r[i + l];
  // The power spectrum is cut to 15 bits before the way back; what the truncation drops from every
  // bin comes back at lag 0 alone, so lag 0 runs some tenths of a percent low.
  for (int l = 0; l < m; ++l)
    EXPECT_NEAR(double(info.acv[l]) / info.acv[0], acv[l] / acv[0], 6e-3) << l;
  int l = 1;
  while (acv[l] >= 0) ++l;
  // l is the first lag with a negative value, so the second term is negative and steps back to the
  // zero crossing on the straight line between the two lags. With values 3 at l - 1 and -1 at l,
  // the result is l - 1 / 4.
  EXPECT_NEAR(info.corr_length, l + acv[l] / (acv[l - 1] - acv[l]), 0.02);
  EXPECT_NEAR(info.corr_length, 10.0, 0.2);  // a quarter period
}

TEST(Autocovariance, Limits) {
  struct Case {
    int span, err;
  } cases[] = {{7, ERR_NOT_ENOUGH_DATA}, {8, 0}, {1023, 0}, {1024, ERR_ARRAY_TOO_LARGE_FOR_FFT}};
  for (const Case& c : cases) {
    // One missing value at either end makes the count larger than the span, so the limits are
    // shown to apply to the span. The longest one accepted is 1023, one less than the 1024 that
    // calc_spectrum_info still takes.
    std::vector<int32_t> v(size_t(c.span) + 2, kNoData);
    for (int i = 0; i < c.span; ++i) v[1 + i] = (i * 37) % 11;
    SliceOwner p;
    fill(p, v);
    autocovInfo info{};
    EXPECT_EQ(calc_autocov_info(&p.a, &info), c.err) << c.span;
  }
  // A profile of exactly 8 points, every one with data, is long enough.
  for (int count : {7, 8}) {
    std::vector<int32_t> v(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) v[size_t(i)] = (i * 37) % 11;
    SliceOwner q;
    fill(q, v);
    autocovInfo info{};
    EXPECT_EQ(calc_autocov_info(&q.a, &info), count < 8 ? ERR_NOT_ENOUGH_DATA : 0) << count;
  }
  // Removing the trend from an exact straight line leaves no variance, so there is nothing to
  // correlate or to normalise by.
  std::vector<int32_t> line(50);
  for (int i = 0; i < 50; ++i) line[i] = 7 * i - 3;
  SliceOwner p;
  fill(p, line);
  autocovInfo info{};
  EXPECT_EQ(calc_autocov_info(&p.a, &info), ERR_CANT_CALCULATE);
}

TEST(MovingWindowFilters, MeanAndMedianMatchScipyInside) {
  const auto v = ints(spectral_ref("mw_profile"));
  const auto& mean = spectral_ref("mw_mean5");
  const auto& median = spectral_ref("mw_median5");
  SliceOwner a, b;
  fill(a, v);
  fill(b, v);
  // The filters work in place, which is why each one gets its own copy of the profile.
  ASSERT_EQ(sm_filter_average(&a.a, 5, 0), 0);
  ASSERT_EQ(sm_filter_median(&b.a, 5, 0), 0);
  for (size_t i = 0; i < v.size(); ++i) {
    // A window of 5 reaches two points to either side, so the first two and last two points have
    // no full window and lose their data. Writing i + 2 >= size avoids subtracting from an
    // unsigned size.
    if (i < 2 || i + 2 >= v.size()) {
      EXPECT_EQ(a.a.items[i].z, kNoData);
      EXPECT_EQ(b.a.items[i].z, kNoData);
      continue;
    }
    EXPECT_EQ(a.a.items[i].z, mean[i]) << i;
    EXPECT_EQ(b.a.items[i].z, median[i]) << i;
  }
}

TEST(MovingWindowFilters, WorkedCases) {
  const int32_t X = kNoData;
  std::vector<int32_t> nine(9, 4), ten(10, 4);
  EXPECT_EQ(sm_window_filter_core(nine.data(), 9, 5, WINDOW_AVERAGE), ERR_NOT_ENOUGH_DATA);
  ASSERT_EQ(sm_window_filter_core(ten.data(), 10, 5, WINDOW_AVERAGE), 0);
  EXPECT_EQ(ten, (std::vector<int32_t>{X, X, 4, 4, 4, 4, 4, 4, X, X}));
  EXPECT_EQ(sm_window_filter_core(ten.data(), 10, 4, WINDOW_AVERAGE), ERR_BAD_PARAM);
  EXPECT_EQ(sm_window_filter_core(nullptr, 10, 5, WINDOW_AVERAGE), ERR_BAD_PARAM);

  // The window around index 2 holds 3, 9, 5 and 1 once the missing value is left out. Sorted they
  // are 1, 3, 5, 9, and of the two in the middle the upper one, 5, is taken. The missing point
  // itself is filled.
  std::vector<int32_t> med = {3, 9, X, 5, 1, 0, 0, 0, 0, 0};
  ASSERT_EQ(sm_window_filter_core(med.data(), 10, 5, WINDOW_MEDIAN), 0);
  EXPECT_EQ(med[2], 5);

  // Around index 2 the window is four 10s and one 100, with mean 28. The standard deviation is 36
  // (dividing by n), so 100 lies exactly two deviations away. It is not beyond the limit and stays
  // in the mean.
  std::vector<int32_t> sig = {10, 10, 10, 10, 100, 10, 10, 10, 10, 100};
  ASSERT_EQ(sm_window_filter_core(sig.data(), 10, 5, WINDOW_2SIGMA), 0);
  EXPECT_EQ(sig[2], 28);
  // With eleven values a single spike can be rejected: the mean is 90.9 and the standard deviation
  // about 287, so 1000 lies more than three deviations out. What remains averages to 0.
  std::vector<int32_t> eleven(22, 0);
  eleven[5] = 1000;
  ASSERT_EQ(sm_window_filter_core(eleven.data(), 22, 11, WINDOW_2SIGMA), 0);
  EXPECT_EQ(eleven[5], 0);

  // Mode 1 returns the input minus the filtered value, so a constant profile becomes 0. A window
  // of 7 costs three points at each end.
  for (auto f : {sm_filter_average, sm_filter_median, sm_filter_2sigma}) {
    SliceOwner p;
    fill(p, std::vector<int32_t>(20, 777));
    ASSERT_EQ(f(&p.a, 7, 1), 0);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(p.a.items[i].z, i < 3 || i >= 17 ? X : 0) << i;
  }
}

TEST(MovingWindowFilters, WindowSizesAndTheRulesForMissingData) {
  const int32_t X = kNoData;
  // Window sizes: odd and at least 3; the profile at least twice the window.
  struct Size {
    int n, k, err;
  } sizes[] = {{6, 3, 0}, {5, 3, ERR_NOT_ENOUGH_DATA}, {10, 1, ERR_BAD_PARAM}, {10, 2, ERR_BAD_PARAM},
               {14, 7, 0}, {13, 7, ERR_NOT_ENOUGH_DATA}, {12, 6, ERR_BAD_PARAM}};
  for (const Size& c : sizes)
    for (int type : {WINDOW_AVERAGE, WINDOW_MEDIAN, WINDOW_2SIGMA}) {
      std::vector<int32_t> v(size_t(c.n), 4);
      EXPECT_EQ(sm_window_filter_core(v.data(), c.n, c.k, type), c.err) << c.n << " " << c.k << " " << type;
    }
  // Windows of 3 over one profile: what each filter makes of windows with one, two or no values.
  const std::vector<int32_t> in = {X, 7, X, X, X, 4, 10, X};
  struct Case {
    int type;
    std::vector<int32_t> out;
  } cases[] = {
      // average: the truncated mean, no data for an empty window
      {WINDOW_AVERAGE, {X, 7, 7, X, 4, 7, 7, X}},
      // median: one value or none keeps the input; of two the upper one
      {WINDOW_MEDIAN, {X, 7, X, X, X, 10, 10, X}},
      // two-sigma: no value keeps the input; one value is its own mean
      {WINDOW_2SIGMA, {X, 7, 7, X, 4, 7, 7, X}},
  };
  for (const Case& c : cases) {
    // Each output must come from the unfiltered input. At index 3 all three inputs are missing and
    // the average stays missing; had the 7 already written to index 2 been read, the result would
    // be 7.
    std::vector<int32_t> v = in;
    ASSERT_EQ(sm_window_filter_core(v.data(), 8, 3, c.type), 0);
    // The first and last point lose their data whatever the window held.
    std::vector<int32_t> want = c.out;
    want.front() = want.back() = X;
    EXPECT_EQ(v, want) << c.type;
  }
  // Negative means truncate towards zero: (-3 - 4 - 4) / 3 = -3.67 gives -3.
  std::vector<int32_t> neg = {-3, -4, -4, -3, -4, -4};
  // Every inner window holds one -3 and two -4, so all four inner points give the same result;
  // rounding down would make them -4.
  ASSERT_EQ(sm_window_filter_core(neg.data(), 6, 3, WINDOW_AVERAGE), 0);
  EXPECT_EQ(neg, (std::vector<int32_t>{X, -3, -3, -3, -3, X}));
  // Only mode 1 is a high pass; 0 and 2 are low passes.
  for (int mode : {0, 1, 2}) {
    SliceOwner p;
    fill(p, std::vector<int32_t>(8, 50));
    ASSERT_EQ(sm_filter_average(&p.a, 3, mode), 0);
    EXPECT_EQ(p.a.items[3].z, mode == 1 ? 0 : 50) << mode;
  }
}

TEST(ProfileFftFilter, LowPassKeepsTheParabolaAndHighPassRemovesIt) {
  const int n = 256;
  std::vector<int32_t> v(n), form(n);
  for (int i = 0; i < n; ++i) {
    form[i] = int32_t(std::lround(0.2 * (i - 100) * (i - 100) - 30 * i + 900));
    v[i] = form[i] + int32_t(std::lround(400 * std::sin(2 * M_PI * 64 * i / n)));
  }
  SliceOwner low, high;
  fill(low, v);
  fill(high, v);
  // Cut-offs are in cycles per point, and HUGE_VAL leaves that side open. The sine lies at bin 64,
  // above the low pass limit at bin 20 and above the high pass limit at bin 40, so one filter
  // drops it and the other keeps it.
  double lo = HUGE_VAL, hi = 20.0 / n, lo2 = 40.0 / n, hi2 = HUGE_VAL;
  // Filled beforehand, so that the check after the call shows the message is emptied on success.
  // The next call passes a null pointer, which is accepted when no message is wanted.
  char msg[4] = "x";
  ASSERT_EQ(sm_filter_fft(&low.a, &lo, &hi, 1, 0, msg), 0);
  EXPECT_EQ(msg[0], '\0');
  ASSERT_EQ(sm_filter_fft(&high.a, &lo2, &hi2, 1, 0, nullptr), 0);
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(low.a.items[i].z, form[i], 8) << i;
    EXPECT_NEAR(high.a.items[i].z, v[i] - form[i], 8) << i;
  }
  SliceOwner bad;
  fill(bad, v);
  // A cut-off of 0.1 / n is a tenth of a cycle over the whole profile, which is too low to
  // resolve. With both sides open there is no filter to apply, and this is an error too.
  double tiny = 0.1 / n, none = HUGE_VAL;
  EXPECT_EQ(sm_filter_fft(&bad.a, &tiny, &none, 1, 0, nullptr), ERR_FT_LO_FREQ_SMALL);
  EXPECT_EQ(sm_filter_fft(&bad.a, &none, &none, 1, 0, nullptr), ERR_BAD_PARAM);
}

TEST(ProfileFftFilter, WeightsAreTheSameForAFrequencyAndItsNegative) {
  const int n = 64;
  std::vector<float> one(n, 1.0f), zero(n, 0.0f), w(n), wi(n);
  double lo = 6.0 / n, hi = 20.0 / n;
  // An input of ones in the real part and zeros in the imaginary part makes the output equal to
  // the weights themselves.
  ASSERT_EQ(sm_fft_weights(one.data(), zero.data(), &lo, &hi, n, 1, 11, w.data(), wi.data(), nullptr), 0);
  EXPECT_EQ(w[0], 0.0f);
  // Bin n - i is the negative frequency of bin i. A real profile stays real after filtering only
  // if both get the same weight.
  for (int i = 1; i < n / 2; ++i) EXPECT_EQ(w[i], w[n - i]) << i;
  for (int i = 0; i <= n / 2; ++i) EXPECT_FLOAT_EQ(w[i], float(fft_sine_edge(i, 6, 20, 11))) << i;
  // With 0 in place of 1 the band is rejected instead of passed, so the two sets of weights add up
  // to 1 at every bin, the mean included.
  double lo2 = 6.0 / n, hi2 = 20.0 / n;
  std::vector<float> r(n), ri(n);
  ASSERT_EQ(sm_fft_weights(one.data(), zero.data(), &lo2, &hi2, n, 0, 11, r.data(), ri.data(), nullptr), 0);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(r[i], 1.0f - w[i], 1e-6);
}

TEST(ProfileFftFilter, RaisedSineEdgesAtTheirBins) {
  // N = 64, width 11 (h = 5), low cut-off bin 6, high cut-off bin 20, from the transmission's own
  // words: zero below e - h, the rising half sine from e - h up to e + h, one in the band, the
  // falling half sine above g - h up to g + h, zero above.
  const int n = 64, e = 6, g = 20, h = 5, width = 11;
  std::vector<float> one(n, 1.0f), zero(n, 0.0f), w(n), wi(n);
  double lo = double(e) / n, hi = double(g) / n;
  ASSERT_EQ(sm_fft_weights(one.data(), zero.data(), &lo, &hi, n, 1, width, w.data(), wi.data(), nullptr), 0);
  // The edges run from bin 1 to 11 and from 15 to 25. Each is a half sine of width 11 cut after
  // ten steps, so it does not quite meet its end value: the weight is 0.92 at bin 10 and then 1 at
  // 11, and 0.02 at bin 25 and then 0 at 26.
  for (int i = 0; i < n / 2; ++i) {
    double want = 1;
    if (i < e - h) want = 0;
    else if (i < e + h) want = (std::sin(double(i - (e - h)) / width * M_PI - M_PI / 2) + 1) / 2;
    if (i > g + h) want = 0;
    else if (i > g - h) want = (std::sin(double(i - (g - h)) / width * M_PI + M_PI / 2) + 1) / 2;
    EXPECT_NEAR(w[size_t(i)], want, 1e-6) << i;
  }
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_GT(w[2], 0.0f) << "the rising edge starts from 0 at e - h";
  EXPECT_LT(w[10], 1.0f);
  EXPECT_EQ(w[11], 1.0f) << "e + h is in the band";
  EXPECT_EQ(w[15], 1.0f) << "g - h is in the band";
  EXPECT_GT(w[25], 0.0f);
  EXPECT_EQ(w[26], 0.0f) << "above g + h nothing passes";
}

TEST(ProfileFftFilter, TheShortestProfileIsEightPoints) {
  for (int span : {7, 8}) {
    SliceOwner p;
    std::vector<int32_t> v(static_cast<size_t>(span));
    for (int i = 0; i < span; ++i) v[size_t(i)] = 100 * i;
    fill(p, v);
    double lo = HUGE_VAL, hi = 0.25;
    // For 8 points only the length error is ruled out; any other result is accepted here.
    const int err = sm_filter_fft(&p.a, &lo, &hi, 1, 0, nullptr);
    if (span == 7)
      EXPECT_EQ(err, ERR_NOT_ENOUGH_DATA);
    else
      EXPECT_NE(err, ERR_NOT_ENOUGH_DATA);
  }
}

TEST(UnevenSpectrum, EvenSamplesReduceToTheTrapezoidRule) {
  const int n = 11;
  const double h = 0.5;
  std::vector<double> t(n), v(n);
  for (int k = 0; k < n; ++k) t[k] = 2 + h * k, v[k] = k * k;
  double mean = 0;
  std::vector<double> c = v;
  // The mean is weighted by time: the trapezoid sum is 50 + 285 = 335 over ten intervals, so 33.5,
  // where the plain average of the eleven squares would be 35. The step h cancels.
  ASSERT_EQ(nonuniform_remove_mean(c.data(), n, t.data(), &mean), 0);
  double trap = v[0] / 2 + v[n - 1] / 2;
  for (int k = 1; k < n - 1; ++k) trap += v[k];
  EXPECT_NEAR(mean, trap / (n - 1), 1e-12);
  EXPECT_NEAR(c[3], 9 - mean, 1e-12);

  std::vector<double> constant(n, -3.0), amp(4);
  double peak = 0;
  // At frequency 0 the sum is 11 samples of -3, each with weight 0.25, and its modulus is 8.25.
  // The sign of the constant is lost.
  ASSERT_EQ(nonuniform_spectrum(constant.data(), t.data(), n, 0, 1, 4, 0, 0, amp.data(), &peak), 0);
  EXPECT_NEAR(amp[0], 3 * n * h / 2, 1e-12);
  // The frequencies step by (end - start) / count, so the end itself is never evaluated; each
  // amplitude is the modulus of the trapezoid sum with every inner weight h / 2 and both ends h / 2.
  ASSERT_EQ(nonuniform_spectrum(v.data(), t.data(), n, 0, 1, 4, 0, 0, amp.data(), &peak), 0);
  double top = 0;
  for (int i = 0; i < 4; ++i) {
    double re = 0, im = 0;
    for (int k = 0; k < n; ++k) re += v[k] * h / 2 * std::cos(0.25 * i * t[k]), im += v[k] * h / 2 * std::sin(0.25 * i * t[k]);
    EXPECT_NEAR(amp[i], std::hypot(re, im), 1e-9) << i;
    top = std::max(top, std::hypot(re, im));
  }
  EXPECT_NEAR(peak, top, 1e-9);
  std::vector<double> zeros(n, 0.0);
  // With normalising on, a peak of 0 must not be divided by, or the amplitudes would turn into
  // NaN.
  ASSERT_EQ(nonuniform_spectrum(zeros.data(), t.data(), n, 0, 1, 4, 0, 1, amp.data(), &peak), 0);
  EXPECT_EQ(peak, 0.0);
  EXPECT_EQ(amp, (std::vector<double>(4, 0.0))) << "nothing to normalise by";
  // At most 8192 frequencies: a longer request leaves what lies past them untouched.
  std::vector<double> many(8194, -1.0);
  ASSERT_EQ(nonuniform_spectrum(constant.data(), t.data(), n, 0, 1, 8194, 0, 0, many.data(), &peak), 0);
  // An amplitude is a modulus and can't be negative, so a -1 left in place marks an entry that was
  // not written.
  EXPECT_GE(many[8191], 0.0);
  EXPECT_EQ(many[8192], -1.0);
  EXPECT_EQ(many[8193], -1.0);
  std::vector<double> f(4);
  EXPECT_EQ(linspace(4, 0, 1, f.data()), 4);
  EXPECT_EQ(f, (std::vector<double>{0, 0.25, 0.5, 0.75}));
  EXPECT_EQ(linspace_zero(4, 2, f.data()), 4);
  EXPECT_EQ(f, (std::vector<double>{0, 0.5, 1, 1.5}));
  // The same frequency through the precomputed weights.
  std::vector<double> work(3 * kMaxTrace);
  nonuniform_dft_weights(0.7, n, 5, t.data(), work.data());
  double ss = 0, cs = 0, re = 0, im = 0;
  // The sine sum comes out first and the cosine sum second, whereas nonuniform_dft_point returns
  // the real (cosine) part first. The comparisons below are therefore crossed.
  nonuniform_dft_apply(v.data(), work.data(), n, &ss, &cs);
  std::vector<double> w(n);
  window_coefs(5, n, w.data());
  nonuniform_dft_point(v.data(), t.data(), w.data(), n, 0.7, &re, &im);
  EXPECT_DOUBLE_EQ(cs, re);
  EXPECT_DOUBLE_EQ(ss, im);
}

TEST(UnevenSpectrum, JitteredSinePeaksAtItsFrequency) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> jitter(-0.3, 0.3);
  const int n = 200;
  std::vector<double> t(n), v(n);
  // The jitter stays below half the spacing, so neighbouring times remain at least 0.4 apart and
  // in rising order.
  for (int k = 0; k < n; ++k) t[k] = k + jitter(rng);
  std::sort(t.begin(), t.end());
  for (int k = 0; k < n; ++k) v[k] = std::sin(0.9 * t[k]);
  std::vector<double> amp(200);
  double peak = 0;
  ASSERT_EQ(nonuniform_spectrum(v.data(), t.data(), n, 0.5, 1.5, 200, 4, 1, amp.data(), &peak), 0);
  const int at = int(std::max_element(amp.begin(), amp.end()) - amp.begin());
  // The frequency step is 1 / 200 = 0.005 and 0.9 lies at index 80, so the tolerance lets the peak
  // fall one step to either side.
  EXPECT_NEAR(0.5 + at * 1.0 / 200, 0.9, 0.006);
  EXPECT_DOUBLE_EQ(amp[at], 1.0);
}

TEST(PixelIndices, PositionsAndScaling) {
  const windowInfo w = W(10, 20, 30, 40);
  int32_t index = -1;
  // A position is packed into 32 bits, y in the upper half and x in the lower. The cast to
  // uint16_t keeps the sign bits of x out of the y half.
  auto pack = [](int x, int y) { return int32_t((uint32_t(y) << 16) | uint16_t(x)); };
  // The last pixel of the window: (59 - 20) * 30 + (39 - 10) = 1199. The positions tried next lie
  // one step outside each of the four sides.
  EXPECT_EQ(wn_pixel_index(&w, pack(39, 59), &index), 0);
  EXPECT_EQ(index, 30 * 40 - 1);
  EXPECT_EQ(wn_pixel_index(&w, pack(40, 59), &index), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(wn_pixel_index(&w, pack(9, 20), &index), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(wn_pixel_index(&w, pack(39, 60), &index), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(wn_pixel_index(&w, pack(10, 19), &index), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(wn_pixel_index(&w, pack(10, 20), &index), 0);
  EXPECT_EQ(index, 0);

  fbmat f{};
  // The window lies inside the stored area with a border of one pixel all round, so the two have
  // different origins and strides.
  f.window = W(13, 21, 10, 6);
  f.stored = W(12, 20, 12, 8);
  EXPECT_EQ(mt_fb_pixel_index(&f, pack(14, 23), &index), 0);
  EXPECT_EQ(index, 2 + 12 * 3);
  EXPECT_EQ(mt_fb_buffer_index(&f, pack(14, 23), &index), 0);
  EXPECT_EQ(index, 2 + 12 * 3);
  EXPECT_EQ(mt_fb_window_index(&f, 60, &index), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(mt_fb_window_index(&f, -1, &index), ERR_PARAM_OUT_OF_RANGE);
  // A window index counts row by row through the 10 x 6 window, so 59 is column 9, row 5. The
  // border adds one to each, and in the stored area of width 12 this is 10 + 12 * 6 = 82.
  EXPECT_EQ(mt_fb_window_index(&f, 59, &index), 0);
  EXPECT_EQ(index, 1 + 9 + 12 * (1 + 5));
  EXPECT_EQ(mt_fb_pixel_index(&f, pack(22, 26), &index), 0);
  EXPECT_EQ(index, 1 + 9 + 12 * (1 + 5));
  // Column 23 is still stored, but it lies outside the window. The limits are those of the window,
  // while the index counts in the stored area.
  EXPECT_EQ(mt_fb_pixel_index(&f, pack(23, 26), &index), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(mt_fb_pixel_index(&f, pack(22, 27), &index), ERR_PARAM_OUT_OF_RANGE);

  std::vector<double> factors = {2, 3, 4}, v = {11, 12, 13};
  dbl_ary scaler{3, 3, factors.data()};
  // The offset is subtracted before each value is multiplied by its own factor: (12 - 10) * 3 = 6.
  EXPECT_EQ(mt_pt_scale(v.data(), 3, &scaler, 10), 0);
  EXPECT_EQ(v, (std::vector<double>{2, 6, 12}));
  CapturePrintf capture;
  // v and the factors hold three values, so a count of 4 has to be refused before any element is
  // touched.
  EXPECT_EQ(mt_pt_scale(v.data(), 4, &scaler, 10), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(capture.text(), "mt_pt_scale: n_buckets(4) > scaler->pts(3)\n");
}

}  // namespace

}  // namespace profile_spectrum_test
