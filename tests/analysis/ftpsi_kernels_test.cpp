// The peak search, the Newton refinement, the candidate list and the homogeneity kernels on small
// hand-made inputs whose answers follow from their construction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <numbers>
#include <vector>

#include "analysis/texture/spectra/uneven_spectrum.h"
#include "analysis/wavelength_tuning/ftpsi.h"
#include "analysis/wavelength_tuning/homog_kernels.h"
#include "analysis/wavelength_tuning/sdc_calibration.h"
#include "core/errors.h"
#include "core/record_owner.h"
#include "support/capture_printf.h"
#include "support/script_cache.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace ftpsi_kernels_test {

TEST(FtpsiPeaks, SearchTiesThresholdAndQuality) {
  std::vector<double> x(40);
  for (int i = 0; i < 40; ++i) x[size_t(i)] = 0.5 * i;
  // Two equal tops at 10 and 30 with a valley of 0.2 between them and a small peak at 20.
  std::vector<double> a(40, 0.0);
  for (int i = 0; i < 40; ++i) a[size_t(i)] = 0.05 + 0.95 * std::exp(-0.5 * (i - 10) * (i - 10)) + 0.95 * std::exp(-0.5 * (i - 30) * (i - 30)) + 0.25 * std::exp(-0.5 * (i - 20) * (i - 20));
  double v[10], p[10], q = -1;
  int found = 0;
  CapturePrintf log;
  ASSERT_EQ(find_peaks(a.data(), x.data(), 40, v, p, 2, &found, 0.05, &q), 0);
  EXPECT_EQ(p[0], 5.0);  // the first of two equal largest values
  EXPECT_EQ(p[1], 15.0);
  EXPECT_GT(q, 0.0);
  EXPECT_LT(q, 0.3);
  // Three peaks wanted above a threshold the third does not pass.
  EXPECT_EQ(find_peaks(a.data(), x.data(), 40, v, p, 3, &found, 0.5, &q), ERR_FTPSI_INVALID_CAL_PIXEL);
  EXPECT_EQ(found, 2);
  EXPECT_NE(log.text().find("find_peaks: too few peaks found (Expect 3, Found 2)\n"), std::string::npos);
  std::vector<double> low(40, 0.04);
  EXPECT_EQ(find_peaks(low.data(), x.data(), 40, v, p, 1, &found, 0.05, &q), ERR_FTPSI_INVALID_CAL_PIXEL);
  EXPECT_EQ(found, 0);
  // A top exactly at the threshold is not above it; a hair above it is a peak.
  std::vector<double> at(40, 0.0);
  at[12] = 0.05;
  EXPECT_EQ(find_peaks(at.data(), x.data(), 40, v, p, 1, &found, 0.05, &q), ERR_FTPSI_INVALID_CAL_PIXEL);
  EXPECT_EQ(found, 0);
  at[12] = std::nextafter(0.05, 1.0);
  EXPECT_EQ(find_peaks(at.data(), x.data(), 40, v, p, 1, &found, 0.05, &q), 0);
  EXPECT_EQ(p[0], 6.0);
  double vals[3] = {1, 2, 3}, pos[3] = {9, 1, 5};
  sort_peaks_by_position(vals, pos, 3);
  EXPECT_EQ(pos[0], 1);
  EXPECT_EQ(vals[0], 2);
  EXPECT_EQ(pos[2], 9);
  EXPECT_EQ(vals[2], 1);
}

// The record's checks in their order: monitor phases for every frame first (190), then the frame
// count (two frames at least, at most a trace's 8192) and the peak count (1 to 10), each 333.
TEST(FtpsiRecord, ValidationInItsOrder) {
  std::vector<double> phases(8193, 0.0);
  dbl_ary mon{int32_t(phases.size()), 10, phases.data()};
  const struct {
    int32_t monCount, frames, peaks;
    int want;
    const char* line;
  } rows[] = {
      {10, 11, 1, ERR_FTPSI_TOO_FEW_PHASE_PER_FR_VALUES, "validate_ftpsi_param: Monitor Phase npoints = 10, expect at least 11\n"},
      {10, 10, 1, 0, ""},
      {10, 10, 0, ERR_PARAM_OUT_OF_RANGE, "validate_ftpsi_param: n_peaks = 0\n"},
      {10, 10, 10, 0, ""},
      {10, 10, 11, ERR_PARAM_OUT_OF_RANGE, "validate_ftpsi_param: n_peaks = 11\n"},
      {10, 2, 6, 0, ""},
      {10, 1, 6, ERR_PARAM_OUT_OF_RANGE, "validate_ftpsi_param: n_frames = 1\n"},
      {10, 0, 0, ERR_PARAM_OUT_OF_RANGE, "validate_ftpsi_param: n_frames = 0\n"},  // frames before peaks
      {8193, 8192, 1, 0, ""},
      {8193, 8193, 1, ERR_PARAM_OUT_OF_RANGE, "validate_ftpsi_param: n_frames = 8193\n"},
      {5, 11, 0, ERR_FTPSI_TOO_FEW_PHASE_PER_FR_VALUES, "validate_ftpsi_param: Monitor Phase npoints = 5, expect at least 11\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.monCount << " phases, " << r.frames << " frames, " << r.peaks << " peaks");
    ftpsi_param p;
    ftpsi_param_clear(&p);
    mon.count = r.monCount;
    p.mon_phase = &mon;
    p.n_frames = r.frames;
    p.n_peaks = r.peaks;
    CapturePrintf log;
    EXPECT_EQ(validate_ftpsi_param(&p), r.want);
    EXPECT_EQ(log.text(), r.line);
  }
}

// The least contrast a map pixel needs: in mode 0 the percentage of a fully modulated signal's,
// |full scale x mean monitor phase step x sum of the window| / 4; in a mode other than 0 and 1
// none at all.
TEST(FtpsiRecord, ContrastThresholdByMode) {
  const int n = 16;
  std::vector<double> phases(n), window(n);
  for (int k = 0; k < n; ++k) phases[size_t(k)] = 0.3 * k + 0.01 * k * k;
  double sum = 0;
  for (int k = 0; k < n; ++k) {
    window[size_t(k)] = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * k / (n - 1)) + 0.08 * std::cos(4 * std::numbers::pi * k / (n - 1));
    sum += window[size_t(k)];
  }
  dbl_ary mon{n, n, phases.data()};
  ftpsi_param p;
  ftpsi_param_clear(&p);
  p.mon_phase = &mon;
  p.n_frames = n;
  p.contrast_full_scale = 240;
  p.min_contrast_pct = 40;
  const double full = std::fabs(240 * (phases[n - 1] - phases[0]) / (n - 1) * sum) / 4;
  float ref = 0;
  EXPECT_EQ(full_scale_contrast(window.data(), phases.data(), 240, n, &ref), 0);
  EXPECT_FLOAT_EQ(ref, float(full));
  for (int mode : {0, 2, -1}) {
    SCOPED_TRACE(mode);
    p.min_contrast_mode = mode;
    float thr = -1;
    ASSERT_EQ(contrast_threshold(&p, nullptr, window.data(), 3.0, &thr), 0);
    EXPECT_FLOAT_EQ(thr, mode == 0 ? float(float(full) * 40 * 0.01) : 0.0f);
  }
}

TEST(FtpsiPeaks, NewtonFindsTheToneAndRefusesALargeStep) {
  // A tone at k = 0.3 over 400 evenly falling monitor phases: its power peak lies at 0.3 up to the
  // leakage of its mirror at -0.3: under a percent of the resolution 2 pi / 200.
  const int n = 400;
  std::vector<double> phi(n), v(n);
  for (int i = 0; i < n; ++i) phi[size_t(i)] = -0.5 * i, v[size_t(i)] = std::cos(0.4 - 0.3 * phi[size_t(i)]);
  dbl_ary ph{n, n, phi.data()};
  double pos = 0.301, power = 0;
  ASSERT_EQ(newton_refine_peaks(v.data(), n, 1, 0.635, &ph, 4, &pos, &power), 0);
  EXPECT_NEAR(pos, 0.3, 1e-4);
  EXPECT_GT(power, 0);
  // A flat trace has no curvature: the step is not finite.
  std::vector<double> flat(n, 0.0);
  double p2 = 0.3;
  CapturePrintf log;
  EXPECT_EQ(newton_refine_peaks(flat.data(), n, 1, 0.635, &ph, 4, &p2, &power), ERR_CANT_CALCULATE);
  EXPECT_EQ(p2, 0.3);
  EXPECT_NE(log.text().find("FTPSI: newton refine error\n"), std::string::npos);
}

TEST(FtpsiPeaks, CandidatesOfAWindow) {
  ftpsi_param p;
  ftpsi_param_clear(&p);
  std::vector<int32_t> list(50);
  p.cand_list = list.data();
  p.max_cand = 50;
  DataOwner valid;
  ASSERT_EQ(valid.alloc(windowInfo{0, 0, 16, 8}, 0), 0);
  const windowInfo stack{0, 0, 16, 8};
  CapturePrintf log;
  windowInfo cg{2, 1, 17, 3};  // 51 pixels
  EXPECT_EQ(wind_to_cg(&cg, &stack, &valid.m, &p), ERR_FTPSI_CAL_PIXEL_INVALID_REGION);  // reaches past the stack
  cg = {0, 0, 16, 4};
  EXPECT_EQ(wind_to_cg(&cg, &stack, &valid.m, &p), ERR_PARAM_OUT_OF_RANGE);  // 64 > 50
  EXPECT_NE(log.text().find("wind_to_cg: wind_cg too large\n"), std::string::npos);
  cg = {3, 2, 5, 2};
  valid.m.matrix[2 * 16 + 4] = kNoData;
  ASSERT_EQ(wind_to_cg(&cg, &stack, &valid.m, &p), 0);
  EXPECT_EQ(p.n_cand, 9);
  EXPECT_EQ(list[0], ftpsi_pack(3, 2));
  EXPECT_EQ(list[1], ftpsi_pack(5, 2));
  EXPECT_EQ(list[8], ftpsi_pack(7, 3));
  DataOwner small;
  ASSERT_EQ(small.alloc(windowInfo{0, 0, 8, 8}, 0), 0);
  EXPECT_EQ(wind_to_cg(&cg, &stack, &small.m, &p), ERR_WINDOWS_MISMATCHED);
  // The list holds max_cand pixels: 50 fit, the 51st is refused with the 50 stored.
  DataOwner wide;
  ASSERT_EQ(wide.alloc(windowInfo{0, 0, 17, 8}, 0), 0);
  const windowInfo wideStack{0, 0, 17, 8};
  cg = {0, 0, 10, 5};
  ASSERT_EQ(wind_to_cg(&cg, &wideStack, &wide.m, &p), 0);
  EXPECT_EQ(p.n_cand, 50);
  EXPECT_EQ(list[49], ftpsi_pack(9, 4));
  cg = {0, 0, 17, 3};
  EXPECT_EQ(wind_to_cg(&cg, &wideStack, &wide.m, &p), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(list[49], ftpsi_pack(15, 2));
}

namespace {

DataOwner plane(const windowInfo& w, double a, double bx, double by) {
  DataOwner m;
  EXPECT_EQ(m.alloc(w), 0);
  for (int y = 0; y < w.height; ++y)
    for (int x = 0; x < w.width; ++x) m.m.matrix[y * w.width + x] = int32_t(std::lround(a + bx * x + by * y));
  return m;
}

}  // namespace

TEST(HomogKernels, TiltTakenFromTheReference) {
  const windowInfo w{0, 0, 21, 15};
  DataOwner R = plane(w, 100, 30, -20), C = plane(w, 5000, -70, 45);
  // A bump on the cavity that the tilt correction must leave in place.
  C.m.matrix[7 * 21 + 10] += 900;
  ASSERT_EQ(homog_fc_tilt_correct(&R.m, &C.m, 1, 633e-9f, 1e-4, 0), 0);
  // The result is the cavity with R's slopes: its differences along x and y are R's.
  for (int y = 0; y < 15; ++y)
    for (int x = 1; x < 21; ++x) {
      if ((y == 7 && (x == 10 || x == 11))) continue;
      EXPECT_NEAR(C.m.matrix[y * 21 + x] - C.m.matrix[y * 21 + x - 1], 30, 1.01);
    }
  // The slope difference (-100, 65) comes off about the fit's centre, the window's (10, 7): the
  // corners move by -(-100 (x - 10) + 65 (y - 7)).
  EXPECT_NEAR(C.m.matrix[0], 5000 - (-100 * (0 - 10) + 65 * (0 - 7)), 1.01);
  EXPECT_NEAR(C.m.matrix[14 * 21 + 20], 5000 - 70 * 20 + 45 * 14 - (-100 * (20 - 10) + 65 * (14 - 7)), 1.01);
  // The same planes leave the map as it is.
  DataOwner C2 = plane(w, 7, 30, -20);
  const std::vector<int32_t> before(C2.m.matrix, C2.m.matrix + 21 * 15);
  ASSERT_EQ(homog_fc_tilt_correct(&R.m, &C2.m, 1, 633e-9f, 1e-4, 1), 0);
  EXPECT_EQ(std::vector<int32_t>(C2.m.matrix, C2.m.matrix + 21 * 15), before);
  // The angle printed: |(dx, dy)| counts a pixel x wavelength / (counts a wave x pixel size),
  // counts a wave by the phase resolution mode.
  const double counts[3] = {4096, 32768, 131072};
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    DataOwner c = plane(w, 5000, -70, 45);
    CapturePrintf log;
    ASSERT_EQ(homog_fc_tilt_correct(&R.m, &c.m, mode, 633e-9f, 1e-4, 1), 0);
    double angle = 0;
    ASSERT_EQ(std::sscanf(log.text().c_str(), "cavity correction angle %le", &angle), 1) << log.text();
    EXPECT_NEAR(angle, std::hypot(-100.0, 65.0) * double(633e-9f) / (counts[mode] * 1e-4), 1e-3 * angle);
  }
}

TEST(HomogKernels, CombinationsOverflowAndWindows) {
  const windowInfo w{2, 3, 8, 6};
  DataOwner A = plane(w, 50, 3, 1), B = plane(w, 900, -2, 5), C = plane(w, 400, 1, 1), D = plane(w, 500, -3, 4), H;
  // B - C - D = 0: the homogeneity is A whatever k.
  ASSERT_EQ(homog_calc_hom(&H.m, &A.m, &B.m, &C.m, &D.m, 1.0), 0);
  for (int i = 0; i < 48; ++i) EXPECT_EQ(H.m.matrix[i], A.m.matrix[i]);
  // B - C - D = 100 everywhere: A - 1.5 x 100.
  DataOwner B2 = plane(w, 1000, -2, 5);
  ASSERT_EQ(homog_calc_hom(&H.m, &A.m, &B2.m, &C.m, &D.m, 1.5), 0);
  for (int i = 0; i < 48; ++i) EXPECT_EQ(H.m.matrix[i], A.m.matrix[i] - 150);
  DataOwner W;
  ASSERT_EQ(homog_calc_wedge(&C.m, &B.m, &D.m, &W.m), 0);
  for (int i = 0; i < 48; ++i) EXPECT_EQ(W.m.matrix[i], B.m.matrix[i] + D.m.matrix[i] - C.m.matrix[i]);
  ASSERT_EQ(homog_calc_back(&C.m, &B.m, &W.m), 0);
  for (int i = 0; i < 48; ++i) EXPECT_EQ(W.m.matrix[i], B.m.matrix[i] - C.m.matrix[i]);
  ASSERT_EQ(homog_calc_trans_rslt(&C.m, &D.m, &W.m), 0);
  for (int i = 0; i < 48; ++i) EXPECT_EQ(W.m.matrix[i], D.m.matrix[i] - C.m.matrix[i]);
  DataOwner big = plane(w, 67108000, 0, 0), neg = plane(w, -1000, 0, 0);
  EXPECT_EQ(homog_calc_back(&neg.m, &big.m, &W.m), ERR_SUBTRACT_OVERFLOW);
  DataOwner other = plane(windowInfo{0, 0, 8, 6}, 1, 0, 0);
  EXPECT_EQ(homog_calc_back(&other.m, &B.m, &W.m), ERR_WINDOWS_MISMATCHED);
}

// Every step of every kernel keeps its result in [-67108864, 67108863]: on each end the value
// stands, one beyond it the step's overflow error ends the kernel.
TEST(HomogKernels, EachStepStopsOneBeyondTheCountRange) {
  constexpr int32_t kTop = 67108863, kBottom = -67108864;
  const windowInfo w{0, 0, 2, 2};
  struct Case {
    const char* kernel;
    int32_t a, b, c, d;  // hom: A, B, C, D; wedge: X, Y, Z; back and trans: X, Y
    double k;
    int err;
    int32_t value;
  } cases[] = {
      // hom = A - k (B - C - D): B - (C + D), then x k, then A - that.
      {"hom", 0, kTop, 0, 0, 1, 0, -kTop},
      {"hom", 0, kTop + 1, 0, 0, 1, ERR_SUBTRACT_OVERFLOW, 0},
      {"hom", -1, 0, kTop, 1, 1, 0, kTop},
      {"hom", -1, 0, kTop, 2, 1, ERR_SUBTRACT_OVERFLOW, 0},
      {"hom", 0, 33554432, 0, 0, 2, ERR_MULTIPLY_OVERFLOW, 0},
      {"hom", -1, 33554432, 0, 0, -2, 0, kTop},
      {"hom", 0, 13421773, 0, 0, -5, ERR_MULTIPLY_OVERFLOW, 0},
      {"hom", kTop, 0, 0, 0, 1, 0, kTop},
      {"hom", kTop + 1, 0, 0, 0, 1, ERR_SUBTRACT_OVERFLOW, 0},
      {"hom", kBottom, 0, 0, 0, 1, 0, kBottom},
      {"hom", kBottom - 1, 0, 0, 0, 1, ERR_SUBTRACT_OVERFLOW, 0},
      // wedge = Y + Z - X: X - Z, then that - Y, then negated.
      {"wedge", kTop, 0, 0, 0, 0, 0, -kTop},
      {"wedge", kTop, 1, -1, 0, 0, ERR_SUBTRACT_OVERFLOW, 0},
      {"wedge", kBottom, -1, 0, 0, 0, 0, kTop},
      {"wedge", kBottom, -1, 1, 0, 0, ERR_SUBTRACT_OVERFLOW, 0},
      {"wedge", 0, -kTop, 0, 0, 0, 0, -kTop},
      {"wedge", 0, kBottom, 0, 0, 0, ERR_SUBTRACT_OVERFLOW, 0},
      {"wedge", 0, kTop, 0, 0, 0, 0, kTop},
      {"wedge", 0, kTop, 2, 0, 0, ERR_SUBTRACT_OVERFLOW, 0},
      // back and trans = Y - X.
      {"back", 0, kTop, 0, 0, 0, 0, kTop},
      {"back", -1, kTop, 0, 0, 0, ERR_SUBTRACT_OVERFLOW, 0},
      {"back", 0, kBottom, 0, 0, 0, 0, kBottom},
      {"back", 1, kBottom, 0, 0, 0, ERR_SUBTRACT_OVERFLOW, 0},
      {"trans", 0, kTop, 0, 0, 0, 0, kTop},
      {"trans", -1, kTop, 0, 0, 0, ERR_SUBTRACT_OVERFLOW, 0},
      {"trans", 0, kBottom, 0, 0, 0, 0, kBottom},
      {"trans", 1, kBottom, 0, 0, 0, ERR_SUBTRACT_OVERFLOW, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kernel << " " << c.a << " " << c.b << " " << c.c << " " << c.d << " k " << c.k);
    DataOwner a = plane(w, c.a, 0, 0), b = plane(w, c.b, 0, 0), cc = plane(w, c.c, 0, 0), d = plane(w, c.d, 0, 0);
    DataOwner out;
    const std::string k = c.kernel;
    const int err = k == "hom"     ? homog_calc_hom(&out.m, &a.m, &b.m, &cc.m, &d.m, c.k)
                    : k == "wedge" ? homog_calc_wedge(&a.m, &b.m, &cc.m, &out.m)
                    : k == "back"  ? homog_calc_back(&a.m, &b.m, &out.m)
                                   : homog_calc_trans_rslt(&a.m, &b.m, &out.m);
    EXPECT_EQ(err, c.err);
    if (c.err == 0) {
      for (int i = 0; i < 4; ++i) EXPECT_EQ(out.m.matrix[i], c.value) << i;
    }
  }
}

namespace {

struct Reference {
  double power = 0;
  std::vector<double> spectrum, peaks;
};

Reference numpy_spectrum(const std::vector<double>& v, const std::vector<double>& phi, int n_spec, int win, double lo,
                         double hi, double opd) {
  TempDir dir;
  const std::string path = dir / "case.bin";
  FILE* o = std::fopen(path.c_str(), "wb");
  const int32_t head[3] = {int32_t(v.size()), n_spec, win};
  const double band[3] = {lo, hi, opd};
  std::fwrite(head, sizeof head, 1, o);
  std::fwrite(band, sizeof band, 1, o);
  std::fwrite(v.data(), 8, v.size(), o);
  std::fwrite(phi.data(), 8, phi.size(), o);
  std::fclose(o);
  const ScriptAnswer a =
      run_python_cached(std::string(TS_TOOLS_DIR) + "/ftpsi_spectra_reference.py", {script_input(path)});
  EXPECT_TRUE(a.ok()) << a.text();
  Reference r;
  std::istringstream in(a.out);
  std::string word;
  in >> word >> r.power >> word;
  for (int j = 0; j < n_spec; ++j) {
    double x = 0;
    in >> x;
    r.spectrum.push_back(x);
  }
  in >> word;
  double x = 0;
  while (in >> x) r.peaks.push_back(x);
  return r;
}

}  // namespace

TEST(FtpsiPeaks, SpectrumPeaksAndRefinementAgainstNumpy) {
  // Three cavities over a nonlinear sweep of 160 frames, every window type.
  const int n = 160;
  std::vector<double> phi(n), v(n);
  for (int i = 0; i < n; ++i) {
    const double u = double(i) / (n - 1);
    phi[size_t(i)] = -1966 * (u + 0.04 * u * (u - 1));
    const double f = phi[size_t(i)];
    v[size_t(i)] = std::cos(0.7 - 0.0383 * f) + 0.8 * std::cos(2.1 - 0.1158 * f) + 0.6 * std::cos(-0.4 - 0.1541 * f);
  }
  for (int win : {4, 5, 0}) {
    ftpsi_param p;
    ftpsi_param_clear(&p);
    dbl_ary ph{n, n, phi.data()};
    p.n_frames = n, p.n_spec = 400, p.win_type = win, p.mon_phase = &ph, p.mon_opd = 0.635;
    const double lo = 0, hi = 0.25;
    std::vector<double> amp(400), axis(400);
    double power = 0;
    ASSERT_EQ(ftpsi_spectrum(v.data(), &p, lo, hi, amp.data(), &power), 0);
    const Reference ref = numpy_spectrum(v, phi, 400, win, lo, hi, 0.635);
    ASSERT_EQ(ref.spectrum.size(), 400u);
    EXPECT_NEAR(power, ref.power, 1e-9 * ref.power) << win;
    for (int j = 0; j < 400; ++j) EXPECT_NEAR(amp[size_t(j)], ref.spectrum[size_t(j)], 1e-12) << win << ' ' << j;
    linspace(400, lo, hi, axis.data());
    double value[10], pos[10], q = 0, refined[10];
    int found = 0;
    ASSERT_EQ(find_peaks(amp.data(), axis.data(), 400, value, pos, 3, &found, 0.05, &q), 0) << win;
    sort_peaks_by_position(value, pos, 3);
    ASSERT_EQ(ref.peaks.size(), 3u) << win;
    std::copy(pos, pos + 3, refined);
    ASSERT_EQ(newton_refine_peaks(v.data(), n, 3, 0.635, &ph, win, refined, value), 0);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(pos[k], ref.peaks[size_t(k)], (hi - lo) / 400) << win;  // the grid point nearest
      EXPECT_NEAR(refined[k], ref.peaks[size_t(k)], 1e-7 / 0.635) << win << ' ' << k;
    }
  }
}

TEST(PupilDistortion, SphereImagedBySineComesBackByArc) {
  // A sphere's pupil imaged at radius (D / 2) sin(phi) / s: each pixel holds its arc angle phi in
  // micro-radians. Remapped, the angle grows in proportion to the radius: phi = 2 r asin(s) / D.
  const int W = 101;
  const double s0 = 0.5, R = 0.05;
  std::vector<int32_t> in(size_t(W * W), kNoData), out(size_t(W * W), 0);
  for (int y = 0; y < W; ++y)
    for (int x = 0; x < W; ++x) {
      const double r = std::hypot(x - 50, y - 50);
      if (r <= 45) in[size_t(y * W + x)] = int32_t(std::lround(1e6 * std::asin(r * s0 / 45)));
    }
  datamat a{W * W, {0, 0, W, W}, in.data(), nullptr}, b{W * W, {0, 0, W, W}, out.data(), nullptr};
  double s = s0, k = 0;
  CapturePrintf log;
  ASSERT_EQ(mt_pupil_distortion_correct(&a, &b, 50, 50, &s, R, 90, &k), 0);
  EXPECT_DOUBLE_EQ(s, s0);  // measured and calibrated diameters equal
  EXPECT_NEAR(k, 2 * R * std::asin(s0) / 90, 1e-15);
  int checked = 0;
  for (int y = 0; y < W; ++y)
    for (int x = 0; x < W; ++x) {
      const double r = std::hypot(x - 50, y - 50);
      if (r > 42) continue;
      const double step = 1e6 * 2 * std::asin(s0) / 90, want = step * r;
      // The planes through the neighbours blunt the cone at the centre: under 6 % of a pixel's step.
      EXPECT_NEAR(out[size_t(y * W + x)], want, 1e-3 * want + 0.06 * step) << x << ' ' << y;
      ++checked;
    }
  EXPECT_GT(checked, 5000);
  EXPECT_EQ(out[50 * W + 50], 0);  // the centre maps onto itself
}

TEST(FtpsiPeaks, SixExpectedPeaksJudgeTheFourHighest) {
  // Four tall peaks over shallow valleys, then two low ones that nearly merge.
  const int n = 120;
  std::vector<double> x(n), a(n, 0.02);
  const double centre[6] = {10, 30, 50, 70, 95, 101}, height[6] = {1, 0.9, 0.8, 0.7, 0.3, 0.25};
  for (int i = 0; i < n; ++i) {
    x[size_t(i)] = i;
    for (int k = 0; k < 6; ++k)
      a[size_t(i)] += height[k] * std::exp(-0.5 * (i - centre[k]) * (i - centre[k]) / (k < 4 ? 9.0 : 4.0));
  }
  double v[10], p[10], q6 = 0, q5 = 0;
  int found = 0;
  ASSERT_EQ(find_peaks(a.data(), x.data(), n, v, p, 6, &found, 0.05, &q6), 0);
  ASSERT_EQ(find_peaks(a.data(), x.data(), n, v, p, 5, &found, 0.05, &q5), 0);
  EXPECT_LT(q6, 0.1);  // the tall peaks' valleys are near the floor
  EXPECT_GT(q5, 0.5);  // with five, the fifth's valley towards the sixth counts
}

}  // namespace ftpsi_kernels_test
