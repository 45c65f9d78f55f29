// Savitzky-Golay filters of curves and maps, and peak location on histogram-like curves.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/fit/curve_peaks.h"
#include "core/fit/savitzky_golay.h"
#include "core/record_alloc.h"
#include "matrix_test_maps.h"
#include "test_data.h"

namespace curve_peaks_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

struct Curve {
  flt_pnt2_ary c;
  explicit Curve(const std::vector<float>& y) {
    dm_init_flt_pnt2_ary(&c);
    c.count = int32_t(y.size());
    if (c.count) {
      EXPECT_EQ(dm_alloc_flt_pnt2_ary(&c), 0);
    }
    for (int32_t i = 0; i < c.count; ++i) c.items[i] = {float(i), y[size_t(i)]};
  }
  Curve() { dm_init_flt_pnt2_ary(&c); }
  ~Curve() { dm_free_flt_pnt2_ary(&c); }
  std::vector<float> y() const {
    std::vector<float> v;
    for (int32_t i = 0; i < c.count; ++i) v.push_back(c.items[i].y);
    return v;
  }
};

TEST(SavitzkyGolay, TablesMatchTheLeastSquaresCoefficients) {
  // Reference: scipy.signal.savgol_coeffs (tools/savgol_reference.py), window's left end first.
  std::ifstream in(std::string(TS_TEST_DATA) + "/analysis/savgol_coeffs.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    int m, kind;
    s >> m >> kind;
    int32_t factor = 0;
    const int16_t* c = sm_savgol_coefs(m, kind, &factor);
    ASSERT_NE(c, nullptr) << m << " " << kind;
    for (int i = 0; i < m; ++i) {
      double want;
      s >> want;
      if (m == 3 && kind == 0) continue;  // the 3-point smoothing row is -1, 3, -1 on purpose
      EXPECT_NEAR(double(c[i]) / factor, want, 1e-12) << m << " points, kind " << kind << ", " << i;
    }
    ++rows;
  }
  EXPECT_EQ(rows, 27);
  int32_t f;
  const int16_t* three = sm_savgol_coefs(3, 0, &f);
  EXPECT_EQ(std::vector<int16_t>(three, three + 3), (std::vector<int16_t>{-1, 3, -1}));
  EXPECT_EQ(f, 1);
}

TEST(SavitzkyGolay, CurveFilterEdgesMissingValuesAndRefusals) {
  // A cubic's third derivative is exact: y = i^3 gives 6 in the middle five of nine points.
  std::vector<float> cubic;
  for (int i = 0; i < 9; ++i) cubic.push_back(float(i * i * i));
  Curve c(cubic);
  ASSERT_EQ(sm_savgol_filter(&c.c, 5, 3), 0);
  EXPECT_EQ(c.y(), (std::vector<float>{kNoFloat, kNoFloat, 6, 6, 6, 6, 6, kNoFloat, kNoFloat}));
  // A missing value spreads to every output whose window holds it.
  std::vector<float> line(11, 0);
  for (int i = 0; i < 11; ++i) line[size_t(i)] = float(2 * i);
  line[5] = kNoFloat;
  Curve d(line);
  ASSERT_EQ(sm_savgol_filter(&d.c, 3, 1), 0);
  EXPECT_EQ(d.y(), (std::vector<float>{kNoFloat, 2, 2, 2, kNoFloat, kNoFloat, kNoFloat, 2, 2, 2, kNoFloat}));
  Curve seven(std::vector<float>(7, 1.0f));
  ASSERT_EQ(sm_savgol_filter(&seven.c, 7, 0), 0);
  EXPECT_EQ(seven.y(), std::vector<float>(7, kNoFloat));
  Curve keep(std::vector<float>(20, 1.0f));
  EXPECT_EQ(sm_savgol_filter(&keep.c, 4, 0), ERR_INVALID_PARAM);
  EXPECT_EQ(sm_savgol_filter(&keep.c, 17, 0), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(sm_savgol_filter(&keep.c, 3, 3), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(keep.y(), std::vector<float>(20, 1.0f));
}

TEST(SavitzkyGolay, GradientOfAPlane) {
  Map src(W(0, 0, 12, 11)), dst(W(0, 0, 12, 11));
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 12; ++x) src.at(x, y) = 3 * x - 40;
  for (int m : {3, 5, 9}) {
    ASSERT_EQ(mt_savgol_gradient(&src, &dst, m, 1), 0);
    const int c = (m - 1) / 2;
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 12; ++x) {
        const bool border = x < c || x >= 12 - c || y < c || y >= 11 - c;
        EXPECT_EQ(dst.at(x, y), border ? kNoData : 3) << m << " " << x << " " << y;
      }
  }
  // Derivatives round half away from zero: -2.5 becomes -3, 2.5 becomes 3.
  Map one(W(0, 0, 5, 1)), out(W(0, 0, 5, 1));
  const int32_t v[] = {5, 0, 0, 0, 5};
  for (int i = 0; i < 5; ++i) one.r.matrix[i] = v[i];
  ASSERT_EQ(mt_savgol_rows(&one, &out, 3, 1), 0);
  EXPECT_EQ(out.values(), (std::vector<int32_t>{kNoData, -3, 0, 3, kNoData}));
}

TEST(CurvePeaks, SlopeFilterWeights) {
  Curve src(std::vector<float>{0, 1, 4, 9, 16, 25});
  Curve dst;
  ASSERT_EQ(sm_profile_smooth(&src.c, &dst.c, 4), 0);  // an even width acts as 3: -1, 0, 1
  EXPECT_EQ(dst.y(), (std::vector<float>{0, 4, 8, 12, 16, 0}));
  Curve bad;
  EXPECT_EQ(sm_profile_smooth(&src.c, &bad.c, 6), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(bad.c.count, 6) << "the destination stays allocated";
}

TEST(CurvePeaks, MainPeakAndItsExtent) {
  // A Gaussian peak centred at 20.3 over 50 bins of levels 100 .. 149.
  std::vector<float> y;
  for (int i = 0; i < 50; ++i) y.push_back(float(1000 * std::exp(-(i - 20.3) * (i - 20.3) / 18.0)));
  Curve c(y), s;
  ASSERT_EQ(sm_profile_smooth(&c.c, &s.c, 5), 0);
  int32_t peak, cross;
  float level, refined;
  sm_profile_find_peak(&c.c, &s.c, 5, 100, 149, &peak, &cross, &level, &refined);
  EXPECT_EQ(peak, 20);
  EXPECT_EQ(level, 120.0f);
  EXPECT_NEAR(refined, 120.3, 0.05) << "the slope's zero is interpolated between bins";
  EXPECT_TRUE(cross == 20 || cross == 21);
  int32_t lo, hi;
  ASSERT_EQ(sm_peak_extent(&c.c, cross, 2.0, &lo, &hi), 0);
  EXPECT_NEAR(lo, 14, 1);  // sigma = 3
  EXPECT_NEAR(hi, 26, 1);
  Curve zero(std::vector<float>(10, 0.0f));
  EXPECT_EQ(sm_peak_extent(&zero.c, 4, 2.0, &lo, &hi), ERR_ALL_BAD_DATA);

  // A broad triangle (rising over 10 .. 60, falling to 90) with its steepest rise low on the flank:
  // nothing falls below it, so the crossing is the one above, at the top, and not the empty start.
  std::vector<float> tri(100, 0.0f);
  for (int i = 10; i <= 60; ++i) tri[size_t(i)] = float(i - 10) * (i == 15 ? 1.5f : 1.0f);
  for (int i = 61; i < 90; ++i) tri[size_t(i)] = 50.0f * float(90 - i) / 30.0f;
  Curve t(tri), ts;
  ASSERT_EQ(sm_profile_smooth(&t.c, &ts.c, 9), 0);
  int32_t k = -1;
  sm_slope_zero_crossing(&ts.c, &k);
  EXPECT_NEAR(k, 60, 3);
  ASSERT_EQ(sm_peak_extent(&t.c, k, 2.0, &lo, &hi), 0);
}

TEST(CurvePeaks, FlatTopsShortCurvesAndNonPositivePeaks) {
  // Two equal highest points: the peak level is that of their mean index.
  Curve two(std::vector<float>{0, 1, 5, 9, 9, 5, 1, 0, 0}), s;
  ASSERT_EQ(sm_profile_smooth(&two.c, &s.c, 3), 0);
  int32_t peak, cross;
  float level, refined;
  sm_profile_find_peak(&two.c, &s.c, 3, 0, 80, &peak, &cross, &level, &refined);
  EXPECT_EQ(peak, 3);
  EXPECT_EQ(level, 30.0f);
  EXPECT_EQ(std::fmod(refined, 10.0f), 0.0f) << "several highest points: no interpolation";
  Curve pair(std::vector<float>{3, 3}), ps;
  sm_profile_find_peak(&pair.c, &ps.c, 3, 5, 9, &peak, &cross, &level, &refined);
  EXPECT_EQ(peak, 1);
  EXPECT_EQ(level, 9.0f);
  Curve neg(std::vector<float>{-1, -3, -1, -2}), ns;
  ASSERT_EQ(sm_profile_smooth(&neg.c, &ns.c, 3), 0);
  sm_profile_find_peak(&neg.c, &ns.c, 3, 0, 30, &peak, &cross, &level, &refined);
  EXPECT_EQ(peak, 1);  // mean index of 0 and 2
  EXPECT_EQ(level, 0.0f);
}

TEST(CurvePeaks, SuppressionPrefersTheChosenSide) {
  // Two rises of the slope: the steeper at 5, a second nearly as steep at 20.
  std::vector<float> slope(30, 0.0f);
  slope[5] = 10;
  slope[20] = 9;
  for (int side : {0, 1}) {
    Curve s(slope);
    ASSERT_EQ(sm_suppress_peak(&s.c, 3, side, 0.5), 0);
    EXPECT_EQ(s.c.items[5].y, side == 1 ? 0.0f : 10.0f);
    EXPECT_EQ(s.c.items[20].y, 9.0f);
  }
  Curve weak(slope);
  ASSERT_EQ(sm_suppress_peak(&weak.c, 3, 1, 0.95), 0);
  EXPECT_EQ(weak.c.items[5].y, 10.0f) << "the second rise is too weak";
}

}  // namespace

namespace {

// The crossing walks towards the nearer flank below a third of the steepest rise (a tie walks up),
// looks for the largest slope only between the end points and below 2^31, and of two neighbours
// of equal magnitude takes the one before the zero.
TEST(CurvePeaks, CrossingThresholdTiesAndSkippedValues) {
  struct Case {
    const char* what;
    std::vector<float> s;
    int32_t want;
  } const cases[] = {
      {"-4 is below -9 / 3: flanks 2 away both ways, walk up", {0, -20, 1, 9, 8, -4, 7, 6, 5, 4, 0}, 5},
      {"-3 is not below -9 / 3: only the lower flank, walk down", {0, -20, 1, 9, 8, -3, 7, 6, 5, 4, 0}, 2},
      {"the last point is not searched", {0, -20, 1, 9, 8, -4, 7, 6, 5, 4, 50}, 5},
      {"3e9 is not searched", {0, -20, 1, 9, 8, -4, 3e9f, 6, 5, 4, 0}, 5},
      {"5 and -5: the one before the zero", {0, 0, 10, 5, -5, -20, 0}, 3},
  };
  for (const Case& c : cases) {
    Curve s(c.s);
    int32_t k = -1;
    sm_slope_zero_crossing(&s.c, &k);
    EXPECT_EQ(k, c.want) << c.what;
  }
}

TEST(CurvePeaks, PeakEdgesAndSuppressionLimits) {
  int32_t peak = -1, cross = -1;
  float level = -1, refined = -1;
  // Two points, the first higher: the start level at index 0.
  Curve down(std::vector<float>{4, 3}), ds;
  sm_profile_find_peak(&down.c, &ds.c, 3, 5, 9, &peak, &cross, &level, &refined);
  EXPECT_EQ(peak, 0);
  EXPECT_EQ(level, 5.0f);
  EXPECT_EQ(refined, 5.0f);
  // A largest value of exactly 0 has no level: the mean index of the highest points, levels 0.
  Curve flat(std::vector<float>{0, -1, 0, -2}), fs;
  ASSERT_EQ(sm_profile_smooth(&flat.c, &fs.c, 3), 0);
  sm_profile_find_peak(&flat.c, &fs.c, 3, 5, 35, &peak, &cross, &level, &refined);
  EXPECT_EQ(peak, 1);
  EXPECT_EQ(level, 0.0f);
  EXPECT_EQ(refined, 0.0f);
  // A value of 2^31 or more takes no part: the peak is the 7 at index 2 (levels 0 .. 40).
  Curve big(std::vector<float>{0, 1, 7, 1, 0, 3e9f, 0}), bs;
  ASSERT_EQ(sm_profile_smooth(&big.c, &bs.c, 3), 0);
  sm_profile_find_peak(&big.c, &bs.c, 3, 0, 60, &peak, &cross, &level, &refined);
  EXPECT_EQ(peak, 2);
  EXPECT_EQ(level, 20.0f);

  // Slope filter widths: at least 1 and below the count.
  Curve src(std::vector<float>{0, 1, 4, 9, 16, 25});
  for (int32_t width : {0, -1, 6}) {
    Curve dst;
    EXPECT_EQ(sm_profile_smooth(&src.c, &dst.c, width), ERR_PARAM_OUT_OF_RANGE) << width;
  }
  Curve five;
  ASSERT_EQ(sm_profile_smooth(&src.c, &five.c, 5), 0);
  // weights -2 .. 2 over 0 1 4 9 16 and 1 4 9 16 25
  EXPECT_EQ(five.y(), (std::vector<float>{0, 0, 40, 60, 0, 0}));
  Curve one;
  ASSERT_EQ(sm_profile_smooth(&src.c, &one.c, 1), 0);
  EXPECT_EQ(one.y(), std::vector<float>(6, 0.0f));

  // Suppression clears (width + 1) / 2 on each side of the steepest rise in the copy before it
  // looks for the second, and needs the second strictly above factor times the first.
  struct Sup {
    const char* what;
    std::vector<std::pair<int, float>> rises;
    double factor;
    bool suppressed;
  } const sups[] = {
      {"the 9 at 7 is inside the cleared 3 .. 7", {{5, 10}, {7, 9}, {20, 2}}, 0.5, false},
      {"the 9 at 8 is outside it", {{5, 10}, {8, 9}, {20, 2}}, 0.5, true},
      {"5 is not above 10 * 0.5", {{5, 10}, {20, 5}}, 0.5, false},
      {"5.01 is", {{5, 10}, {20, 5.01f}}, 0.5, true},
  };
  for (const Sup& c : sups) {
    std::vector<float> slope(30, 0.0f);
    for (auto [at, v] : c.rises) slope[size_t(at)] = v;
    Curve sc(slope);
    ASSERT_EQ(sm_suppress_peak(&sc.c, 3, 1, c.factor), 0);
    EXPECT_EQ(sc.c.items[5].y, c.suppressed ? 0.0f : 10.0f) << c.what;
    if (c.suppressed) {
      for (int i = 3; i <= 7; ++i) EXPECT_EQ(sc.c.items[i].y, 0.0f) << c.what << " " << i;
    }
  }
}

TEST(SavitzkyGolay, PointCountLimits) {
  struct Case {
    int m, kind, err;
  } const cases[] = {{1, 0, ERR_PARAM_OUT_OF_RANGE}, {2, 0, ERR_INVALID_PARAM}, {3, 0, 0},  {15, 0, 0},
                     {15, 3, 0},                    {16, 0, ERR_INVALID_PARAM}, {17, 1, ERR_PARAM_OUT_OF_RANGE},
                     {3, 2, 0},                     {3, 3, ERR_PARAM_OUT_OF_RANGE}, {5, 3, 0}};
  for (const Case& c : cases) {
    Curve keep(std::vector<float>(20, 1.0f));
    EXPECT_EQ(sm_savgol_filter(&keep.c, c.m, c.kind), c.err) << c.m << " " << c.kind;
    if (c.err) {
      EXPECT_EQ(keep.y(), std::vector<float>(20, 1.0f)) << c.m << " " << c.kind;
    } else {
      const size_t half = size_t(c.m - 1) / 2;
      EXPECT_EQ(keep.y()[half - 1], kNoFloat) << c.m << " " << c.kind;
      EXPECT_NE(keep.y()[half], kNoFloat) << c.m << " " << c.kind;
    }
  }
  // One point more than the window: only the middle point gets a value.
  Curve eight(std::vector<float>(8, 2.0f));
  ASSERT_EQ(sm_savgol_filter(&eight.c, 7, 0), 0);
  EXPECT_EQ(eight.y(), (std::vector<float>{kNoFloat, kNoFloat, kNoFloat, 2, 2, kNoFloat, kNoFloat, kNoFloat}));
  // A row of the lowest integer keeps it: -2^31 is inside the range a value is written back from.
  Map low(W(0, 0, 5, 1)), out(W(0, 0, 5, 1));
  for (int i = 0; i < 5; ++i) low.r.matrix[i] = INT32_MIN;
  ASSERT_EQ(mt_savgol_rows(&low, &out, 3, 0), 0);
  EXPECT_EQ(out.values(), (std::vector<int32_t>{kNoData, INT32_MIN, INT32_MIN, INT32_MIN, kNoData}));
}

}  // namespace

}  // namespace curve_peaks_test
