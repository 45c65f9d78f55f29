// The top-surface analysis of white-light signals: its characterisation, template set-up and
// per-pixel evaluation against a numpy transcription on synthetic film and solid-surface signals
// (tools/top_surface_reference.py), against the generator's surfaces, and its edge cases; the
// system characterisation file read back by numpy and its reader's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/white_light/fda_driver.h"
#include "analysis/white_light/fda_films.h"
#include "analysis/white_light/swl_file.h"
#include "analysis/white_light/top_surface.h"
#include "core/errors.h"
#include "core/fit/normal_solve.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/system/parallel_bands.h"
#include "support/script_cache.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "support/saver_faults.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "white_light_scan.h"

namespace white_light_films_test {

namespace {

std::string tool(const char* name) { return "/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/" + name; }

constexpr int kNex = 240, kNsys = 256;

std::vector<double> read_f64(const std::string& path) {
  const std::string raw = TempDir::read(path);
  std::vector<double> v(raw.size() / 8);
  std::memcpy(v.data(), raw.data(), v.size() * 8);
  return v;
}

// The generator's signals, once per test program.
struct Signals {
  TempDir dir;
  std::vector<double> sys, pix;
  std::vector<double> truth;  // per pixel: top frame, bottom frame (-1 none)
  Signals() {
    EXPECT_EQ(run_shell(tool("top_surface_reference.py") + " gen " + dir.path()), "");
    sys = read_f64(dir / "sys.f64");
    pix = read_f64(dir / "pix.f64");
    std::istringstream t(TempDir::read(dir / "truth.txt"));
    for (double v; t >> v;) truth.push_back(v);
  }
  int pixels() const { return int(pix.size() / kNex); }
};
const Signals& signals() {
  static Signals s;
  return s;
}

struct Settings {
  int lsq, width, findThick, peakMode, step, rect;
};

void characterise(TopSurfaceAnalysis& a, const Settings& c) {
  a.cta.LSQ = c.lsq;
  a.cta.templateWidth = c.width;
  a.cta.flagFindThickness = uint8_t(c.findThick);
  a.cta.peakMode = c.peakMode;
  a.cta.meritStep = c.step;
  a.cta.flagRectWindow = uint8_t(c.rect);
  a.cta.flagCentreTemplate = 0;
  a.cta.scanStep = 0.25 * 600e-9 / 2;
  const Signals& s = signals();
  for (size_t i = 0; i < s.sys.size() / kNsys; ++i) a.AccumulateSystemSignal(&s.sys[i * kNsys], kNsys);
  ASSERT_FALSE(a.FinishSystemChar());
}

TopSurfaceResult evaluate(TopSurfaceAnalysis& a, const double* signal) {
  std::memcpy(a.threadData[0]->signal.data(), signal, sizeof(double) * kNex);
  TopSurfaceResult r;
  a.EvaluatePixel(0, &r);
  return r;
}

double rel(double got, double want) { return std::fabs(got - want) / std::max(1.0, std::fabs(want)); }

TEST(TopSurface, SetUpAndEvaluationEqualNumpyAndTheKnownSurfaces) {
  // Normal merit at steps 3 and 1, least squares, automatic and fixed template widths, the
  // rectangular window, films and solid surfaces, and both peak choices.
  const Settings cases[] = {{0, -1, 1, 0, 3, 0}, {1, -1, 1, 0, 1, 0}, {0, -1, 0, 1, 3, 0}, {1, -1, 0, 1, 1, 0},
                            {0, 21, 1, 1, 3, 1}, {1, 21, 1, 1, 1, 1}, {0, -1, 0, 0, 1, 0}};
  const Signals& s = signals();
  for (const Settings& c : cases) {
    // A short fixed template with the correlation merit at step 3 sees only the middle of these
    // wide envelopes: its peaks are numpy's but not the surfaces.
    const bool surfaces = c.width < 10 || c.lsq;
    SCOPED_TRACE(testing::Message() << "lsq " << c.lsq << " width " << c.width << " thick " << c.findThick
                                    << " peakMode " << c.peakMode << " step " << c.step << " rect " << c.rect);
    TopSurfaceAnalysis a;
    characterise(a, c);
    ASSERT_FALSE(a.SetUp(kNex));
    ASSERT_TRUE(a.InitThreadData(0));
    std::ostringstream args;
    args << " eval " << s.dir.path() << " " << c.lsq << " " << c.width << " " << c.findThick << " " << c.peakMode
         << " " << c.step << " " << c.rect;
    std::istringstream ref(run_shell(tool("top_surface_reference.py") + args.str()));
    int kMin, kMax, zmin, zmax, left, right;
    double k0, te, we;
    ref >> kMin >> kMax >> k0 >> zmin >> zmax >> left >> right >> te >> we;
    ASSERT_TRUE(ref);
    EXPECT_EQ(a.cta.kMin, kMin);
    EXPECT_EQ(a.cta.kMax, kMax);
    EXPECT_EQ(a.ctaVar.zmin, zmin);
    EXPECT_EQ(a.ctaVar.zmax, zmax);
    EXPECT_EQ(a.cta.leftLimit, left);
    EXPECT_EQ(a.cta.rightLimit, right);
    EXPECT_LT(rel(a.cta.k0, k0), 1e-9);
    EXPECT_LT(rel(a.ctaVar.templateEnergy, te), 1e-9);
    EXPECT_LT(rel(a.ctaVar.windowEnergy, we), 1e-9);
    // The fringe wavenumber of the 600 nm signals.
    EXPECT_NEAR(a.cta.k0, 4 * M_PI / 600e-9, 2e3);
    for (int i = 0; i < s.pixels(); ++i) {
      SCOPED_TRACE(testing::Message() << "pixel " << i);
      const TopSurfaceResult r = evaluate(a, &s.pix[size_t(i) * kNex]);
      int v1, v2, ip;
      double z1, z2, ns, hs, nt, ht;
      ref >> v1 >> v2 >> z1 >> z2 >> ns >> hs >> nt >> ht >> ip;
      ASSERT_TRUE(ref);
      EXPECT_EQ(r.validMask_1, v1);
      EXPECT_EQ(r.validMask_2, v2);
      EXPECT_EQ(r.intenPosition, ip);
      for (auto [got, want] : {std::pair{r.zbest1Fine, z1}, {r.zbest2Fine, z2}, {r.normSurf, ns}, {r.highSurf, hs},
                               {r.normThick, nt}, {r.highThick, ht}})
        EXPECT_LT(rel(got, want), 1e-7) << got << " " << want;
      // The generator's surfaces: the top within a tenth of a frame, a film's lower surface
      // within a fifth (its weaker packet), for the films and solid surfaces the settings look for.
      const double top = s.truth[2 * size_t(i)], low = s.truth[2 * size_t(i) + 1];
      if (surfaces && i < 30 && r.validMask_1) {
        EXPECT_NEAR(r.zbest1Fine, top, 0.1);
      }
      if (surfaces && i < 24 && c.findThick) {
        EXPECT_EQ(r.validMask_2, 1);
        EXPECT_NEAR(r.zbest2Fine, low, 0.2);
        EXPECT_NEAR(r.normThick, (top - low) * a.cta.scanStep * a.cta.k0, 0.2 * M_PI / 2);
      }
    }
    // A flat pixel: nothing found.
    const TopSurfaceResult flat = evaluate(a, &s.pix[31 * kNex]);
    EXPECT_EQ(flat.validMask_1, 0);
    EXPECT_EQ(flat.normSurf, kTopSurfaceNone);
    EXPECT_EQ(flat.highSurf, kTopSurfaceNone);
    EXPECT_EQ(flat.normThick, kTopSurfaceNone);
    // The weak top over a strong lower packet (frames 180 and 130): the first peak from the top
    // is the top; the largest alone is the lower one; with both, the higher frame comes first.
    const TopSurfaceResult two = evaluate(a, &s.pix[32 * kNex]);
    if (!surfaces) continue;
    ASSERT_EQ(two.validMask_1, 1);
    if (c.findThick) {
      EXPECT_NEAR(two.zbest1Fine, 180, 1);
      EXPECT_GT(two.zbest1Fine, two.zbest2Fine);
      EXPECT_GT(two.normThick, 0);
    } else {
      EXPECT_NEAR(two.zbest1Fine, c.peakMode == 1 ? 180 : 130, 1);
    }
  }
}

TEST(TopSurface, EdgeCasesOfTheEvaluation) {
  const Signals& s = signals();
  TopSurfaceAnalysis a;
  characterise(a, {0, -1, 1, 0, 3, 0});
  ASSERT_FALSE(a.SetUp(kNex));
  ASSERT_TRUE(a.InitThreadData(0));
  EXPECT_DOUBLE_EQ(a.ctaVar.MinModGL, 58.5225);
  EXPECT_DOUBLE_EQ(a.cta.minThick, 1e-6 * a.cta.k0);
  TopSurfaceThreadData& t = *a.threadData[0];

  // A modulation just above the prescan threshold but below 72: flagged, raw position -1.
  for (int i = 0; i < kNex; ++i) t.signal[size_t(i)] = 128 + 4.1 * std::cos(M_PI / 2 * i);
  const TopSurfaceAnalysis::Range r = a.PreScan(t, 3);
  EXPECT_EQ(r.first, a.cta.leftLimit);
  EXPECT_EQ(r.raw, -1);
  for (int i = 0; i < kNex; ++i) t.signal[size_t(i)] = 128 + 5 * std::cos(M_PI / 2 * i);
  EXPECT_GE(a.PreScan(t, 3).raw, a.cta.leftLimit);
  // The prescan value is four times the squared amplitude: 4.2 gives 70.56, 4.25 gives 72.25.
  for (auto [amplitude, kept] : {std::pair{4.2, false}, std::pair{4.25, true}}) {
    for (int i = 0; i < kNex; ++i) t.signal[size_t(i)] = 128 + amplitude * std::cos(M_PI / 2 * i);
    EXPECT_EQ(a.PreScan(t, 3).raw >= a.cta.leftLimit, kept) << amplitude;
  }

  // One position without modulation on the slope of a solid surface's merit peak breaks the run:
  // no peak is kept at the grid positions that needed it (its neighbours' merits change too, so
  // a shoulder further up may become a peak of its own run).
  const double* solid = &s.pix[27 * kNex];  // surface at frame 129.9
  TopSurfaceResult whole = evaluate(a, solid);
  ASSERT_EQ(whole.validMask_1, 1);
  EXPECT_NEAR(whole.zbest1Fine, 129.9, 0.1);
  const int L = a.cta.leftLimit, at = L + 3 * ((int(whole.zbest1Fine) - L) / 3);  // grid below the peak
  std::memcpy(t.signal.data(), solid, sizeof(double) * kNex);
  a.Merit(t, true, 3);
  EXPECT_GT(t.meritTrim[size_t(at)] + t.meritTrim[size_t(at + 3)], 0);
  std::vector<double> broken(solid, solid + kNex);
  for (int f = at - 5; f <= at - 1; ++f) broken[size_t(f)] = 128;
  std::memcpy(t.signal.data(), broken.data(), sizeof(double) * kNex);
  a.Merit(t, true, 3);
  EXPECT_EQ(t.flags[size_t(at - 3)], 0);
  EXPECT_EQ(t.meritTrim[size_t(at)], 0);
  EXPECT_EQ(t.meritTrim[size_t(at + 3)], 0);

  // A thickness below the smallest accepted clears the second surface and keeps the top.
  a.cta.minThick = 1e9;
  const TopSurfaceResult thin = evaluate(a, &s.pix[0]);
  EXPECT_EQ(thin.validMask_1, 1);
  EXPECT_EQ(thin.validMask_2, 0);
  EXPECT_EQ(thin.normThick, kTopSurfaceNone);
  EXPECT_NEAR(thin.zbest1Fine, 170, 0.1);

  // The results do not depend on the pixel evaluated before: a flat pixel, then a film, gives
  // the film's result bit for bit.
  a.cta.minThick = 1e-6 * a.cta.k0;
  const TopSurfaceResult first = evaluate(a, &s.pix[5 * kNex]);
  (void)evaluate(a, &s.pix[32 * kNex]);
  (void)evaluate(a, &s.pix[31 * kNex]);
  const TopSurfaceResult again = evaluate(a, &s.pix[5 * kNex]);
  EXPECT_EQ(std::memcmp(&first.zbest1Fine, &again.zbest1Fine, sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(&first.highThick, &again.highThick, sizeof(double)), 0);

  // A row never prepared.
  CapturePrintf log;
  TopSurfaceResult none;
  a.EvaluatePixel(3, &none);
  EXPECT_EQ(log.text(), "ERROR: Thread data was not initilized\n");
  EXPECT_EQ(none.validMask_1, 0);
  EXPECT_EQ(none.intenPosition, -1);
}

// The film pixel with a weak top at frame 180 over a strong packet at 130: the list gives both,
// highest frame first, and leaves the surface outputs unset; a merit ratio outside the accepted
// range drops the second peak in the list and the second surface of the two-surface search.
TEST(TopSurface, PeakListAndTheSecondPeakRatio) {
  const Signals& s = signals();
  TopSurfaceAnalysis a;
  characterise(a, {0, -1, 1, 0, 3, 0});
  a.cta.multiPeak = 1;
  a.cta.maxPeaks = 2;
  ASSERT_FALSE(a.SetUp(kNex));
  ASSERT_TRUE(a.InitThreadData(0));
  const double* film = &s.pix[32 * kNex];
  TopSurfaceThreadData& t = *a.threadData[0];
  TopSurfaceResult r = evaluate(a, film);
  ASSERT_EQ(t.peakCount, 2);
  EXPECT_EQ(r.validMask_1, 1);
  EXPECT_NEAR(r.zbest1Fine, 180, 1);
  EXPECT_NEAR(r.zbest2Fine, 130, 1);
  EXPECT_GT(t.peaks[0].frame, t.peaks[1].frame);
  EXPECT_EQ(r.normSurf, kTopSurfaceNone);
  EXPECT_EQ(r.normThick, kTopSurfaceNone);
  a.cta.useSecondPeakLogic = 1;
  a.cta.secondMin2 = a.cta.secondMax2 = 1e9;
  r = evaluate(a, film);
  EXPECT_EQ(t.peakCount, 1);
  EXPECT_EQ(t.peaks[1].frame, -1);
  a.cta.secondMin2 = 0;
  r = evaluate(a, film);
  EXPECT_EQ(t.peakCount, 2) << "a ratio inside the range keeps both";

  a.cta.multiPeak = 0;
  a.cta.secondMin2 = 1e9;
  r = evaluate(a, film);
  EXPECT_EQ(r.validMask_1, 1);
  EXPECT_EQ(r.validMask_2, 0);
  EXPECT_EQ(r.normThick, kTopSurfaceNone);
  a.cta.secondMin2 = 0;
  r = evaluate(a, film);
  EXPECT_EQ(r.validMask_2, 1);
  a.cta.secondMax2 = 1e-9;
  r = evaluate(a, film);
  EXPECT_EQ(r.validMask_2, 0) << "above the highest ratio";
}

TEST(TopSurface, SetUpEdgeCases) {
  // An all-zero signal is not accumulated; with nothing accumulated finishing fails.
  TopSurfaceAnalysis empty;
  std::vector<double> zeros(kNsys, 0.0);
  empty.AccumulateSystemSignal(zeros.data(), kNsys);
  EXPECT_EQ(empty.sysCount, 0);
  EXPECT_TRUE(empty.FinishSystemChar());
  // A spectrum of one bin: the band cannot be widened and the set-up fails.
  TopSurfaceAnalysis one;
  std::vector<double> tone(kNsys);
  for (int i = 0; i < kNsys; ++i) tone[size_t(i)] = 100 * std::cos(2 * M_PI * 64 * i / kNsys);
  one.cta.bandExtend = 0;
  one.AccumulateSystemSignal(tone.data(), kNsys);
  ASSERT_FALSE(one.FinishSystemChar());
  EXPECT_TRUE(one.SetUp(kNex));
  // A fixed width of 10 or more, centred: the template starts at the middle sample, and the
  // prescan near frame 1 reads only frames of the signal (the sanitizer build would say).
  TopSurfaceAnalysis centred;
  characterise(centred, {0, 12, 0, 1, 3, 0});
  centred.cta.flagCentreTemplate = 1;
  ASSERT_FALSE(centred.SetUp(kNex));
  EXPECT_EQ(centred.ctaVar.zmin, kNsys / 2);
  EXPECT_EQ(centred.ctaVar.zwidth, 12);
  EXPECT_EQ(centred.cta.leftLimit, 1);
  EXPECT_EQ(centred.cta.roundedFrames, 4);
  ASSERT_TRUE(centred.InitThreadData(0));
  const TopSurfaceResult r = evaluate(centred, &signals().pix[27 * kNex]);
  EXPECT_EQ(r.validMask_1, 1);
  // Band widening: by the band's width on each side with the Hann window, half of it with the
  // rectangular one.
  TopSurfaceAnalysis hann, rect;
  characterise(hann, {0, -1, 0, 0, 3, 0});
  characterise(rect, {0, -1, 0, 0, 3, 1});
  ASSERT_FALSE(hann.SetUp(kNex));
  ASSERT_FALSE(rect.SetUp(kNex));
  EXPECT_EQ(hann.cta.bandExtend, 4);
  EXPECT_EQ(rect.cta.bandExtend, 2);
  EXPECT_GT(hann.cta.kMax - hann.cta.kMin, rect.cta.kMax - rect.cta.kMin);
  // The second-peak rule's limits are squared and ordered.
  hann.setSecondPeakLogic(1, 3, 0.5);
  EXPECT_EQ(hann.cta.secondMin2, 0.25);
  EXPECT_EQ(hann.cta.secondMax2, 9);
  hann.setSecondPeakLogic(0, 3, 0.5);
  EXPECT_EQ(hann.cta.secondMax2, 1000);
}

// The spectral band on drawn characterisations of 64 bins (searched over bins rnd(64 x 0.0625 / 2)
// = 2 to rnd(0.9375 x 32) = 30), rectangular weights (a widening of half the band's width, rounded
// to an even width first): a band over 3-29 is widened to the search's own ends; one over 10-19
// with 0.3 of the peak at bin 9 (not above the threshold) has width 2 trunc(9 x 0.5 + 0.5) = 10 and
// is widened by 5 to 5-24.
TEST(TopSurface, TheSpectralBandAndItsWidening) {
  constexpr int N = 64;
  struct Band {
    int first, last;
    double below;  // the amplitude of the bin below the band
    int kMin, kMax;
  } const bands[] = {{3, 29, 0, 2, 30}, {10, 19, 0.3, 5, 24}};
  for (const Band& b : bands) {
    SCOPED_TRACE(b.first);
    TopSurfaceAnalysis a;
    a.cta.n_sys = N;
    a.cta.flagRectWindow = 1;
    a.cta.templateWidth = 10;
    a.sysAmp.assign(N, 0.0);
    a.sysPhase.assign(N, 0.0);
    for (int k = b.first; k <= b.last; ++k) a.sysAmp[size_t(k)] = 1;
    a.sysAmp[size_t(b.first - 1)] = b.below;
    a.sysCount = 1;
    (void)a.SetUp(32);
    EXPECT_EQ(a.cta.kMin, b.kMin);
    EXPECT_EQ(a.cta.kMax, b.kMax);
  }
  // The averages take every bin up to N/2; the correlation scale is 2 / n_ex.
  TopSurfaceAnalysis two;
  std::vector<double> alternating(N);
  for (int i = 0; i < N; ++i) alternating[size_t(i)] = i % 2 ? 10.0 : 30.0;
  two.AccumulateSystemSignal(alternating.data(), N);
  two.AccumulateSystemSignal(alternating.data(), N);
  ASSERT_FALSE(two.FinishSystemChar());
  // Bin 32 of 30, 10, 30, ...: |sum of (-1)^j x_j| x 2 / 64 = 20.
  EXPECT_NEAR(two.sysAmp[N / 2], 20, 1e-9);
  TopSurfaceAnalysis c;
  characterise(c, {0, -1, 0, 0, 3, 0});
  ASSERT_FALSE(c.SetUp(kNex));
  EXPECT_DOUBLE_EQ(c.ctaVar.corrScale, 2.0 / kNex);
}

TEST(TopSurface, DefaultsThresholdsAndTheFixedWidthFromTen) {
  TopSurfaceAnalysis d;
  struct Default {
    const char* name;
    double got, want;
  } defaults[] = {{"flagDebug", double(d.cta.flagDebug), 0},         {"n_sys", double(d.cta.n_sys), -1},
                  {"flagCentreTemplate", double(d.cta.flagCentreTemplate), 1},
                  {"flagFindThickness", double(d.cta.flagFindThickness), 0},
                  {"flagRectWindow", double(d.cta.flagRectWindow), 0}, {"peakMode", double(d.cta.peakMode), 0},
                  {"flagPrescan", double(d.cta.flagPrescan), 1},     {"FlagIncrement", double(d.cta.FlagIncrement), 4},
                  {"bandThreshold", d.cta.bandThreshold, 0.3}, {"bandEdge", d.cta.bandEdge, 0.0625},
                  {"bandExtend", d.cta.bandExtend, 2.0},     {"envelopeEdge", d.cta.envelopeEdge, 0.0625},
                  {"templateWidth", double(d.cta.templateWidth), 21},
                  {"patternThreshold", d.cta.patternThreshold, 0.4}, {"n_ex", double(d.cta.n_ex), -1},
                  {"meritStep", double(d.cta.meritStep), 3}, {"leftLimit", double(d.cta.leftLimit), 3},
                  {"rightLimit", double(d.cta.rightLimit), 3}, {"minThick", d.cta.minThick, 1e-6},
                  {"secondMax2", d.cta.secondMax2, 10},     {"maxPeaks", double(d.cta.maxPeaks), 2},
                  {"LSQ", double(d.cta.LSQ), 0},             {"minMod", d.cta.minMod, 0.03},
                  {"grayMax", d.cta.grayMax, 255},           {"scanStep", d.cta.scanStep, 80.66142199128e-9},
                  {"offset", double(d.ctaVar.offset), -100}};
  for (const Default& c : defaults) EXPECT_EQ(c.got, c.want) << c.name;
  EXPECT_EQ(TopSurfaceAnalysis::MaxSamples(), 4096);

  // The prescan threshold by phase step class, and the merit threshold of each method.
  const double G = 255, m = 0.03;
  struct Threshold {
    int increment, lsq;
    double gl, merit;
  } thresholds[] = {{3, 0, 1.5 * G * G * m * m, m * m},
                    {4, 0, G * G * m * m, m * m},
                    {8, 0, std::pow(2 * G * std::sin(3 * M_PI / 8), 2) * m * m, m * m},
                    {4, 1, G * G * m * m, G * G / 4 * m * m}};
  for (const Threshold& t : thresholds) {
    TopSurfaceAnalysis a;
    characterise(a, {t.lsq, -1, 0, 0, 3, 0});
    a.cta.FlagIncrement = t.increment;
    ASSERT_FALSE(a.SetUp(kNex));
    EXPECT_NEAR(a.ctaVar.MinModGL, t.gl, 1e-9 * t.gl) << t.increment;
    EXPECT_NEAR(a.ctaVar.MinMod2, t.merit, 1e-12 * t.merit) << t.lsq;
  }

  // A width of 9 still searches the envelope; from 10 on the width is fixed: numpy's template
  // limits for both.
  const Signals& s = signals();
  for (int width : {9, 10}) {
    TopSurfaceAnalysis a;
    characterise(a, {0, width, 0, 0, 3, 0});
    ASSERT_FALSE(a.SetUp(kNex));
    std::ostringstream args;
    args << " eval " << s.dir.path() << " 0 " << width << " 0 0 3 0";
    std::istringstream ref(run_shell(tool("top_surface_reference.py") + args.str()));
    int kMin, kMax, zmin, zmax;
    double k0;
    ref >> kMin >> kMax >> k0 >> zmin >> zmax;
    ASSERT_TRUE(ref);
    EXPECT_EQ(a.ctaVar.zmin, zmin) << width;
    EXPECT_EQ(a.ctaVar.zmax, zmax) << width;
    if (width == 10) {
      EXPECT_EQ(a.ctaVar.zwidth, 10);
    } else {
      EXPECT_NE(a.ctaVar.zwidth, 9);
    }
  }
}

// The film system's characterisation file is saved as every whole file is: a failed or killed
// save leaves the old characterisation whole.
TEST(TopSurface, SystemCharacterisationSaverFaultTable) {
  TopSurfaceAnalysis a;
  characterise(a, {0, -1, 0, 0, 3, 0});
  CapturePrintf quiet;
  expect_saver_survives_faults([&](const std::string& p) { return !WriteSystemChar(&a, p.c_str()); },
                               size_t(kNsys) * 40);
}

TEST(TopSurface, SystemCharacterisationFileReadBackByNumpy) {
  TempDir dir;
  TopSurfaceAnalysis a;
  characterise(a, {0, -1, 0, 0, 3, 0});
  const std::string path = dir / "sys.txt";
  ASSERT_FALSE(WriteSystemChar(&a, path.c_str()));
  // numpy's reading of the 20 digits gives back every double exactly.
  EXPECT_EQ(run_shell("/usr/bin/python3 -c \"import numpy as n,sys; f=open(sys.argv[1]); "
                      "assert f.readline()=='SystemCharData \\n'; c=int(f.readline()); s=float(f.readline()); "
                      "d=n.loadtxt(sys.argv[1],skiprows=3); assert d.shape==(c,2); "
                      "n.array([s]).tofile(sys.argv[2]); d.T.copy().tofile(sys.argv[3])\" " +
                      path + " " + (dir / "step.f64") + " " + (dir / "bins.f64")),
            "");
  const std::vector<double> step = read_f64(dir / "step.f64"), bins = read_f64(dir / "bins.f64");
  ASSERT_EQ(bins.size(), size_t(2 * kNsys));
  EXPECT_EQ(step[0], a.cta.scanStep);
  EXPECT_EQ(bins[0], 0.0);
  for (int i = 0; i < kNsys; ++i) {
    EXPECT_EQ(bins[size_t(i)], a.sysAmp[size_t(i)]) << i;
    EXPECT_EQ(bins[size_t(kNsys + i)], a.sysPhase[size_t(i)]) << i;
  }
  // Read back into a new object, it sets up as the original does.
  TopSurfaceAnalysis b;
  b.cta = a.cta;
  FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_TRUE(f);
  EXPECT_FALSE(ReadSystemChar(&b, f));
  std::fclose(f);
  EXPECT_EQ(b.sysCount, 0);
  EXPECT_EQ(b.cta.n_sys, kNsys);
  ASSERT_FALSE(a.SetUp(kNex));
  ASSERT_FALSE(b.SetUp(kNex));
  EXPECT_EQ(b.cta.k0, a.cta.k0);
  // An object read from a file has accumulated nothing: writing it fails and makes no file.
  const std::string again = dir / "again.txt";
  EXPECT_TRUE(WriteSystemChar(&b, again.c_str()));
  EXPECT_FALSE(std::fopen(again.c_str(), "r"));
  FILE* open = std::tmpfile();
  ASSERT_TRUE(open);
  EXPECT_TRUE(WriteSystemCharTo(&b, open));
  EXPECT_EQ(std::ftell(open), 0L) << "nothing written";
  std::fclose(open);

  struct Bad {
    const char* what;
    std::string text;
    const char* message;
  } bad[] = {
      {"extra characters", "SystemCharDataX \n4\n1e-7\n", "Invalid file format. \n"},
      {"other case", "systemchardata \n4\n1e-7\n", "Invalid file format. \n"},
      {"no step", "SystemCharData \n4\n", "ERROR Reading SystemCharData ret=1\n"},
      {"a step that is no number", "SystemCharData \n4\nstep\n", "ERROR Reading SystemCharData ret=1\n"},
      {"a count that is no number", "SystemCharData \nfour\n1e-7\n", "ERROR Reading SystemCharData ret=0\n"},
      {"nothing after the word", "SystemCharData \n", "ERROR Reading SystemCharData ret=0\n"},
      {"short", "SystemCharData \n4\n1e-7\n0\t1\n2\t3\n4\n", "ERROR Reading SystemCharData cnt=5\n"},
      {"count 0", "SystemCharData \n0\n1e-7\n", "ERROR Reading SystemCharData n_sys=0\n"},
      {"count negative", "SystemCharData \n-3\n1e-7\n", "ERROR Reading SystemCharData n_sys=-3\n"},
      {"count too large", "SystemCharData \n4097\n1e-7\n", "ERROR Reading SystemCharData n_sys=4097\n"},
  };
  for (const Bad& c : bad) {
    SCOPED_TRACE(c.what);
    const std::string p = dir / "bad.txt";
    TempDir::write(p, c.text);
    TopSurfaceAnalysis x;
    CapturePrintf log;
    FILE* g = std::fopen(p.c_str(), "r");
    ASSERT_TRUE(g);
    EXPECT_TRUE(ReadSystemChar(&x, g));
    std::fclose(g);
    EXPECT_EQ(log.text(), c.message);
  }
  // The counts just inside: 1 and 4096 data lines are read without a word.
  for (const int count : {1, 4096}) {
    SCOPED_TRACE(count);
    std::string text = "SystemCharData \n" + std::to_string(count) + "\n1e-7\n";
    for (int i = 0; i < count; ++i) text += std::to_string(i) + "\t0.5\n";
    const std::string p = dir / "edge.txt";
    TempDir::write(p, text);
    TopSurfaceAnalysis x;
    CapturePrintf log;
    FILE* g = std::fopen(p.c_str(), "r");
    ASSERT_TRUE(g);
    EXPECT_FALSE(ReadSystemChar(&x, g));
    std::fclose(g);
    EXPECT_EQ(log.text(), "");
  }
  // Arrays already made for a shorter characterisation are never overrun.
  TopSurfaceAnalysis small;
  small.sysAmp.assign(16, 0);
  small.sysPhase.assign(16, 0);
  FILE* g = std::fopen(path.c_str(), "r");
  ASSERT_TRUE(g);
  CapturePrintf log;
  EXPECT_TRUE(ReadSystemChar(&small, g));
  std::fclose(g);
  EXPECT_EQ(log.text(), "ERROR Reading SystemCharData n_sys=256\n");
}

// ---- The films analyses on synthetic scans (tools/make_swl_scan.py "solid" and "tfilm").

std::vector<int32_t> read_i32(const std::string& path) {
  const std::string raw = TempDir::read(path);
  std::vector<int32_t> v(raw.size() / 4);
  std::memcpy(v.data(), raw.data(), v.size() * 4);
  return v;
}

struct FilmScan {
  fbmat q;
  datamat pfn;
  shortmat contrast;
  swliInfo info{};
  std::vector<int32_t> top, bottom, thick;
  FilmScan(const TempDir& dir, const char* kind) : FilmScan(dir / (std::string(kind) + ".swl"), "make_swl_scan.py", {kind}) {}
  // The scan a tools/ script writes to `path`, given `args` before it.
  FilmScan(const std::string& path, const char* script, std::vector<ScriptArg> args) {
    args.push_back(script_output(path));
    const ScriptAnswer made = run_python_cached(std::string(TS_TEST_DATA) + "/../../tools/" + script, args);
    EXPECT_TRUE(made.ok());
    EXPECT_EQ(made.text(), "");
    pxfbuf_init(&q);
    dm_init_data(&pfn);
    dm_init_short(&contrast);
    EXPECT_EQ(ac_swli_read_data_file(path.c_str(), nullptr, nullptr, &info, &q, &pfn, &contrast, nullptr, nullptr), 0);
    top = read_i32(path + ".truth");
    bottom = read_i32(path + ".truth2");
    thick = read_i32(path + ".thick");
  }
  ~FilmScan() {
    pxfbuf_free(&q);
    dm_free_data(&pfn);
    dm_free_short(&contrast);
  }
  FilmScan(const FilmScan&) = delete;
  FilmScan& operator=(const FilmScan&) = delete;
  fdaParms parms(int32_t type, int32_t surface, const std::string& sysChar, bool gen) const {
    // The films find their surfaces without the peak frames.
    fdaParms p = scan_record(q, pfn, contrast, info, type);
    p.pfn = nullptr;
    p.intensityLocationPercent = 0;
    p.surfaceType = surface;
    std::snprintf(p.system_char_file, sizeof p.system_char_file, "%s", sysChar.c_str());
    p.gen_system_char = gen;
    p.refractionIndex = 1.45f;
    p.obliquityCorrection = 1.0f;
    p.norm_pre_filter = -1;
    p.noise_thresh = 10;
    return p;
  }
  int64_t pixels() const { return int64_t(q.window.width) * q.window.height; }
};

struct Map {
  datamat m;
  Map(const windowInfo& w, int32_t fill) {
    dm_init_data(&m);
    m.window = w;
    EXPECT_EQ(dm_alloc_data(&m), 0);
    std::fill(m.matrix, m.matrix + int64_t(w.width) * w.height, fill);
  }
  ~Map() { dm_free_data(&m); }
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;
};

class Films : public testing::Test {
 protected:
  void SetUp() override {
    fda_set_diag_dir((dir_ / "diag").c_str());
    gTracePixel = -1;
    sysChar_ = dir_ / "sys.txt";
    FilmScan solid(dir_, "solid");
    fdaParms p = solid.parms(AC_FDA_RES_TOP_SLICE_NORM, SOLID_SURFACE, sysChar_, true);
    Map out(solid.q.window, 0);
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
    // The solid surface's heights: a frame step (1024 counts) above the surface, the base frame
    // counting from 1.
    double worst = 0;
    for (int64_t i = 0; i < solid.pixels(); ++i) worst = std::max(worst, std::fabs(out.m.matrix[i] - 1024.0 - solid.top[size_t(i)]));
    EXPECT_LT(worst, 100);
  }
  void TearDown() override {
    EXPECT_EQ(ac_fda(nullptr, nullptr), 0);
    fda_set_diag_dir(nullptr);
  }
  TempDir dir_;
  std::string sysChar_;
};

// A TOP_FILM_MODE1 run of fine resolution saving its state; the lines it prints are collected.
struct SavedBottomPlaneRun {
  fdaParms p;
  Map out, thick;
  CapturePrintf log;
  SavedBottomPlaneRun(const FilmScan& s, const std::string& sysChar)
      : p(s.parms(AC_FDA_RES_TOP_SLICE_HIGH, TOP_FILM_MODE1, sysChar, false)), out(s.q.window, 0), thick(s.q.window, 0) {
    p.saveState = 1;
    p.thickMat = &thick.m;
  }
  int run() { return ac_fda(&p, &out.m); }
};

TEST_F(Films, KnownFilmsForEverySurfaceType) {
  // The top a frame step (1024 counts) above the generator's, the base frame counting from 1;
  // the thickness corrected by the index; the bottom the top less the thickness. Medium
  // resolution places the surfaces by their envelopes, fine resolution by their fringes.
  FilmScan s(dir_, "tfilm");
  const int32_t w = s.q.window.width;
  struct Tol {
    int32_t type;
    double top, thick, bottom;
  } tols[] = {{AC_FDA_RES_TOP_SLICE_NORM, 150, 250, 250}, {AC_FDA_RES_TOP_SLICE_HIGH, 10, 15, 15}};
  for (const Tol& t : tols)
    for (int32_t surface : {TOP_SURFACE, FILM_TOP_SURFACE, FILM_THICKNESS, TOP_FILM}) {
      SCOPED_TRACE(testing::Message() << "type " << t.type << " surface " << films_surface_type_name(surface));
      fdaParms p = s.parms(t.type, surface, sysChar_, false);
      Map out(s.q.window, 0), thick(s.q.window, kNoData), bottom(s.q.window, kNoData);
      p.thickMat = &thick.m;
      p.bottomMat = &bottom.m;
      ASSERT_EQ(ac_fda(&p, &out.m), 0);
      EXPECT_EQ(films_current(), nullptr);
      const bool thickness = surface == FILM_THICKNESS || surface == TOP_FILM;
      for (int64_t i = 0; i < s.pixels(); ++i) {
        SCOPED_TRACE(testing::Message() << "pixel " << i);
        const bool film = i % w >= 5;
        const int32_t o = out.m.matrix[i];
        // FILM_TOP_SURFACE keeps only the pixels with a film.
        ASSERT_EQ(dm_valid(o), film || surface != FILM_TOP_SURFACE);
        if (dm_valid(o)) {
          EXPECT_NEAR(o - 1024.0, s.top[size_t(i)], t.top);
        }
        ASSERT_EQ(dm_valid(thick.m.matrix[i]), thickness && film);
        ASSERT_EQ(dm_valid(bottom.m.matrix[i]), thickness && film);
        if (!thickness || !film) continue;
        EXPECT_NEAR(thick.m.matrix[i], s.thick[size_t(i)], t.thick);
        EXPECT_NEAR(bottom.m.matrix[i] - 1024.0, s.bottom[size_t(i)], t.bottom);
        EXPECT_EQ(bottom.m.matrix[i], o - thick.m.matrix[i]);
      }
    }
  // Without a thickness map the thickness pass and the index correction act on the output. A
  // pixel with one saturated sample is dropped and counted; its intensity, the grey limit from
  // the evaluation, is then filled in from its neighbours like every intensity not its own.
  const int64_t plane = int64_t(s.q.stored.width) * s.q.stored.height;
  const int64_t at = (s.q.window.y - s.q.stored.y + 3) * int64_t(s.q.stored.width) + (s.q.window.x - s.q.stored.x) + 20;
  static_cast<uint8_t*>(s.q.matrix)[100 * plane + at] = 255;
  fdaParms p = s.parms(AC_FDA_RES_TOP_SLICE_HIGH, TOP_FILM, sysChar_, false);
  acmat ac;
  dm_init_ac(&ac);
  ac.window = s.q.window;
  ac.n_frames = 1;
  ASSERT_EQ(dm_alloc_ac(&ac), 0);
  p.ac_mat = &ac;
  p.fringe_remove_cnt = 8;
  Map out(s.q.window, 0);
  ASSERT_EQ(ac_fda(&p, &out.m), 0);
  EXPECT_EQ(p.satCount, 1);
  const int64_t sat = 3 * w + 20;
  EXPECT_FALSE(dm_valid(out.m.matrix[sat]));
  EXPECT_NEAR(ac.matrix[sat], ac.matrix[sat - 1], 12);
  for (int64_t i = 0; i < s.pixels(); ++i)
    if (i % w >= 5 && i != sat) {
      EXPECT_NEAR(out.m.matrix[i], s.thick[size_t(i)], 15);
    }
  // The intensity of a film pixel: the weighted eight frames about its top surface frame.
  EXPECT_GT(ac.matrix[0], 60);
  EXPECT_LT(ac.matrix[0], 200);
  dm_free_ac(&ac);
}

TEST(FilmsBottomPlane, LevellingReachesTheOptimumScipyFinds) {
  // A film's top tilted 300 and -200 counts a pixel about the centre, stepped a little from pixel
  // to pixel, over two thicknesses, with one point of no data; the histogram bins of 0.2 um and
  // the start simplex of 0.02 um a pixel as the bottom plane takes them. numpy's transcription of
  // the objective (tools/tip_tilt_reference.py) gives our optimum nearly the density of the one
  // scipy's Nelder-Mead finds from the same simplex (the objective is a step function: both stop
  // on a plateau, ours once its three vertices share one value), at a tilt that moves no pixel by
  // a bin from scipy's.
  const windowInfo w{0, 0, 48, 36};
  const int64_t n = int64_t(w.width) * w.height;
  const double cx = 24, cy = 18;
  const int32_t bin = 2739;
  const double s = 274;
  DataOwner top, thick;
  ASSERT_EQ(top.alloc(w, 0), 0);
  ASSERT_EQ(thick.alloc(w, 0), 0);
  for (int64_t i = 0; i < n; ++i) {
    const double c = double(i % w.width) - cx, r = double(i / w.width) - cy;
    top.m.matrix[i] = 40000 + int32_t(std::lround(300 * c - 200 * r)) + int32_t((i * 7919) % 11) * 60;
    thick.m.matrix[i] = i % w.width < w.width / 2 ? 30000 : 45000 + int32_t(i % 5) * 100;
  }
  top.m.matrix[100] = kNoData;
  fdaParms p{};
  double tilt[2];
  ASSERT_EQ(films_level_top(&p, &top.m, &thick.m, cx, cy, bin, s, 7.3e-5, tilt), 0);
  TempDir dir;
  TempDir::write(dir / "top.i32", std::string(reinterpret_cast<const char*>(top.m.matrix), size_t(4 * n)));
  TempDir::write(dir / "thick.i32", std::string(reinterpret_cast<const char*>(thick.m.matrix), size_t(4 * n)));
  char args[256];
  std::snprintf(args, sizeof args, " %d %g %g %d %g %.17g %.17g", int(w.width), cx, cy, int(bin), s, tilt[0], tilt[1]);
  std::istringstream out(run_shell(tool("tip_tilt_reference.py") + " " + (dir / "top.i32") + " " +
                                   (dir / "thick.i32") + args));
  double x = 0, y = 0, best = 0, at_ours = 1;
  ASSERT_TRUE(out >> x >> y >> best >> at_ours);
  // Levelled, the points of each thickness fill one or two bins: a density near n / 2.
  EXPECT_LT(best, -0.45 * double(n));
  EXPECT_LE(at_ours, 0.99 * best) << "scipy " << x << ", " << y << "; ours " << tilt[0] << ", " << tilt[1];
  const double pixelBin = bin / cx;
  EXPECT_NEAR(tilt[0], x, pixelBin);
  EXPECT_NEAR(tilt[1], y, pixelBin);
  EXPECT_NEAR(tilt[0], 300, pixelBin);
  EXPECT_NEAR(tilt[1], -200, pixelBin);
}

TEST(FilmsBottomPlane, EdgePathEqualsNumpysTrace) {
  // Random slope maps with bins without value, equal slopes, weak steps and steps two rows up:
  // the start and the path the bottom plane takes, against numpy's transcription
  // (tools/film_edge_reference.py --trace).
  std::mt19937 rng(11);
  TempDir dir;
  // Four kinds of map: slopes spread evenly; a few strong slopes among weak ones, some exactly a
  // fifth of the level; the same with no slope reaching the level (the start falls back to a
  // positive one); slopes mostly at or below 0.
  auto slope = [&rng](int kind) {
    if (kind == 0) return int32_t(rng() % 50) - 8;
    if (kind < 3) return rng() % 4 == 0 ? int32_t(rng() % 50) : int32_t(rng() % 6) - 3;
    return rng() % 8 == 0 ? int32_t(rng() % 3) : -int32_t(rng() % 5);
  };
  for (int k = 0; k < 32; ++k) {
    SCOPED_TRACE(testing::Message() << "case " << k);
    const int kind = k % 4;
    const auto w = int16_t(kind == 3 ? 3 + rng() % 4 : 6 + rng() % 20), h = int16_t(8 + rng() % 20);
    const auto gt = int32_t(kind >= 2 ? 100 : kind == 1 ? 5 * (1 + rng() % 2) : 5 + rng() % 30);
    const auto start = int32_t(h - 1 - k % 3);
    DataOwner S;
    ASSERT_EQ(S.alloc(windowInfo{0, 0, w, h}, 0), 0);
    const int64_t n = int64_t(w) * h;
    for (int64_t i = 0; i < n; ++i) S.m.matrix[i] = rng() % 13 == 0 ? kNoData : slope(kind);
    TempDir::write(dir / "s.i32", std::string(reinterpret_cast<const char*>(S.m.matrix), size_t(4 * n)));
    std::istringstream ref(run_shell(tool("film_edge_reference.py") + " --trace " + (dir / "s.i32") + " " +
                                     std::to_string(w) + " " + std::to_string(gt) + " " + std::to_string(start)));
    std::string word;
    ASSERT_TRUE(ref >> word);
    int32_t r = -1, c = -1;
    const bool found = films_find_start(&S.m, start, gt, &r, &c);
    ASSERT_EQ(found, word == "start");
    if (!found) continue;
    int32_t wr = 0, wc = 0, count = 0;
    ASSERT_TRUE(ref >> wr >> wc >> word >> count);
    EXPECT_EQ(r, wr);
    EXPECT_EQ(c, wc);
    std::vector<FilmPathPoint> path;
    EXPECT_EQ(films_trace_path(path, &S.m, r, c, gt), count);
    std::vector<int32_t> want(2 * size_t(count)), got;
    for (int32_t& v : want) ASSERT_TRUE(ref >> v);
    for (const FilmPathPoint& q : path) got.insert(got.end(), {q.row, q.col});
    EXPECT_EQ(got, want);
  }
}

TEST_F(Films, BottomPlaneOfATiltedFilm) {
  // TOP_FILM_MODE1: the plane of the film's bottom from every pixel's peaks, the thickness the
  // top's height above it, 0 on the bare substrate (which lies on the plane).
  FilmScan s(dir_, "tfilm");
  const int32_t w = s.q.window.width;
  double A[16] = {}, b[4] = {}, c[3] = {};
  for (int64_t i = 0; i < s.pixels(); ++i) {
    if (i % w < 5) continue;
    const double x[3] = {1, double(i / w), double(i % w)};
    for (int r = 0; r < 3; ++r) {
      for (int q = 0; q < 3; ++q) A[r * 4 + q] += x[r] * x[q];
      b[r] += x[r] * (s.bottom[size_t(i)] + 1024.0);
    }
  }
  ASSERT_EQ(fi_solve_normal(3, 4, A, c, b), 0);
  for (int32_t type : {int32_t(AC_FDA_RES_TOP_SLICE_NORM), int32_t(AC_FDA_RES_TOP_SLICE_HIGH)}) {
    SCOPED_TRACE(testing::Message() << "type " << type);
    fdaParms p = s.parms(type, TOP_FILM_MODE1, sysChar_, false);
    Map out(s.q.window, 0), thick(s.q.window, 0);
    p.thickMat = &thick.m;
    ASSERT_EQ(ac_fda(&p, &out.m), 0);
    const filmBottomPlane& f = gFilmBottomPlane;
    EXPECT_GT(f.npoints, 100);
    for (int32_t row : {0, 29})
      for (int32_t col : {5, 39}) {
        const double want = c[0] + c[1] * row + c[2] * col;
        const double got = f.offset + f.y_coef * row + f.x_coef * col;
        EXPECT_NEAR(got, want, 300) << row << " " << col;
      }
    for (int64_t i = 0; i < s.pixels(); ++i) {
      ASSERT_TRUE(dm_valid(thick.m.matrix[i]));
      if (i % w >= 5)
        EXPECT_NEAR(thick.m.matrix[i], s.thick[size_t(i)], 300) << i;
      else
        EXPECT_LE(thick.m.matrix[i], 300) << i;
    }
  }
}

TEST_F(Films, BottomPlaneWithSaveStateDumpsEveryStep) {
  // Saving the state, the bottom plane leaves the maps of each of its steps in the diagnostic
  // directory and prints the levels of the film's edge.
  FilmScan s(dir_, "tfilm");
  SavedBottomPlaneRun run(s, sysChar_);
  ASSERT_EQ(run.run(), 0);
  const fdaParms& p = run.p;
  for (const char* name : {"film_normal-L0.dat", "film_normal-L1.dat", "film_fine-L0.dat", "film_fine-L1.dat",
                           "film_thickness_high_orig.dat", "film_thickness_norm_orig.dat", "histogram-0.dat",
                           "top_plane_remove.dat", "histogram-finial.dat", "slope.dat", "slope_clip.dat",
                           "slope_seg.dat", "histogram_clip.dat", "path.dat", "tmpTop0.dat", "tmpThick0.dat",
                           "tmpTop1.dat", "tmpThick1.dat", "bottom_surf.dat", "bottom_surf_remove.dat",
                           "film_thickness_high.dat", "film_thickness_norm.dat"})
    EXPECT_TRUE(std::filesystem::exists(dir_ / (std::string("diag/") + name))) << name;
  // Read by the outside reader: the top of peak 0 lies a frame step above the known top, and the
  // path marks its points in an otherwise empty histogram.
  std::istringstream top(run_shell(tool("read_data_file.py") + " " + (dir_ / "diag/film_normal-L0.dat")));
  int w = 0, h = 0, cw = 0, ch = 0, res = 0;
  ASSERT_TRUE(top >> w >> h >> cw >> ch >> res);
  ASSERT_EQ(int64_t(w) * h, s.pixels());
  int64_t valid = 0;
  for (int64_t i = 0; i < s.pixels(); ++i) {
    std::string v;
    ASSERT_TRUE(top >> v);
    if (v == "nan") continue;
    ++valid;
    EXPECT_NEAR(std::stod(v) - 1024.0, s.top[size_t(i)], 300) << i;
  }
  EXPECT_GT(valid, 100);
  std::istringstream path(run_shell(tool("read_data_file.py") + " " + (dir_ / "diag/path.dat")));
  ASSERT_TRUE(path >> w >> h >> cw >> ch >> res);
  int32_t marked = 0, other = 0;
  for (std::string v; path >> v;) {
    if (v == "1000") ++marked;
    else if (v != "0" && v != "nan") ++other;
  }
  EXPECT_GE(marked, 2);
  EXPECT_EQ(other, 0);
  // The bottom less its least-squares plane: the residuals of a fit with an offset sum to zero,
  // over the same film points as the bottom itself.
  auto values = [&](const char* name) {
    std::istringstream in(run_shell(tool("read_data_file.py") + " " + (dir_ / (std::string("diag/") + name))));
    int a = 0, b = 0, c = 0, d = 0, e = 0;
    EXPECT_TRUE(in >> a >> b >> c >> d >> e);
    std::vector<std::string> v;
    for (std::string x; in >> x;) v.push_back(x);
    return v;
  };
  const std::vector<std::string> bottom = values("bottom_surf.dat"), residual = values("bottom_surf_remove.dat");
  ASSERT_EQ(bottom.size(), residual.size());
  double sum = 0;
  int64_t points = 0;
  for (size_t i = 0; i < bottom.size(); ++i) {
    EXPECT_EQ(bottom[i] == "nan", residual[i] == "nan") << i;
    if (residual[i] == "nan") continue;
    sum += std::stod(residual[i]);
    ++points;
  }
  ASSERT_GT(points, 2);
  EXPECT_LT(std::fabs(sum / double(points)), 0.5);
  const std::string& text = CapturePrintf::text();
  for (const char* line : {"iF1=", "F1=", "Theta = ", "GT=", "SHist maxSlope = ", "x_coef = "})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // The film's edge recomputed by numpy from the dumped histogram and maps: the slope map, the
  // slope level, the path traced along the edge, and the ends of the line fitted through it.
  char args[64];
  std::snprintf(args, sizeof args, " %.9g %d", double(p.wavelengthMean), int(p.QuorRes));
  std::istringstream ref(run_shell(tool("film_edge_reference.py") + " " + (dir_ / "diag") + args));
  std::string word;
  ASSERT_TRUE(ref >> word);
  ASSERT_EQ(word, "slope");
  std::istringstream slope(run_shell(tool("read_data_file.py") + " " + (dir_ / "diag/slope.dat")));
  ASSERT_TRUE(slope >> w >> h >> cw >> ch >> res);
  ASSERT_GT(int64_t(w) * h, 9);
  for (int64_t i = 0; i < int64_t(w) * h; ++i) {
    std::string want, got;
    ASSERT_TRUE(ref >> want);
    ASSERT_TRUE(slope >> got);
    ASSERT_EQ(got, want) << "slope bin " << i;
  }
  int32_t maxSlope = 0, gt = 0, marks = 0, ends[4] = {};
  ASSERT_TRUE(ref >> word >> maxSlope >> gt);
  ASSERT_EQ(word, "gt");
  ASSERT_TRUE(ref >> word >> marks);
  ASSERT_EQ(word, "points");
  ASSERT_GE(marks, 2);
  std::vector<int64_t> want(static_cast<size_t>(marks)), got;
  for (int64_t& b : want) ASSERT_TRUE(ref >> b);
  std::istringstream pathMap(run_shell(tool("read_data_file.py") + " " + (dir_ / "diag/path.dat")));
  ASSERT_TRUE(pathMap >> w >> h >> cw >> ch >> res);
  int64_t bin = 0;
  for (std::string v; pathMap >> v; ++bin)
    if (v == "1000") got.push_back(bin);
  EXPECT_EQ(got, want);
  ASSERT_TRUE(ref >> word >> ends[0] >> ends[1] >> ends[2] >> ends[3]);
  ASSERT_EQ(word, "ends");
  char line[160];
  std::snprintf(line, sizeof line, "SHist maxSlope = %d  ", maxSlope);
  EXPECT_NE(text.find(line), std::string::npos) << line;
  std::snprintf(line, sizeof line, "GT=%d\n", gt);
  EXPECT_NE(text.find(line), std::string::npos) << line;
  std::snprintf(line, sizeof line, "iF1=%d iT1=%d iF2=%d iT2=%d\n", ends[0], ends[1], ends[2], ends[3]);
  EXPECT_NE(text.find(line), std::string::npos) << line << text.substr(text.find("iF1="), 60);
}

TEST_F(Films, BottomPlaneTakesNoPeaksFromAPixelWithoutSignal) {
  // A run of film pixels without any fringe (every frame the same grey) in the middle of the
  // film: they find no peak, so none of them has the two peaks that put a pixel into the bottom
  // plane's maps, although each follows a film pixel that has them.
  FilmScan s(dir_, "tfilm");
  const int32_t w = s.q.window.width;
  const int64_t plane = int64_t(s.q.stored.width) * s.q.stored.height;
  const int32_t row = 10;
  std::vector<int64_t> flat;
  for (int32_t col = 12; col < 20; ++col) {
    const int64_t at = (s.q.window.y - s.q.stored.y + row) * int64_t(s.q.stored.width) + (s.q.window.x - s.q.stored.x) + col;
    for (int32_t f = 0; f < s.q.qsize; ++f) static_cast<uint8_t*>(s.q.matrix)[f * plane + at] = 128;
    flat.push_back(int64_t(row) * w + col);
  }
  SavedBottomPlaneRun run(s, sysChar_);
  gTracePixel = int32_t(flat[3]);  // its trace lists the peaks it found: none
  const int e = run.run();
  gTracePixel = -1;
  ASSERT_EQ(e, 0);
  EXPECT_NE(run.log.text().find("HOLD POINT"), std::string::npos);
  EXPECT_EQ(run.log.text().find("layerData["), std::string::npos) << "a peak listed for the traced flat pixel";
  std::istringstream in(run_shell(tool("read_data_file.py") + " " + (dir_ / "diag/film_normal-L0.dat")));
  int mw = 0, mh = 0, cw = 0, ch = 0, res = 0;
  ASSERT_TRUE(in >> mw >> mh >> cw >> ch >> res);
  ASSERT_EQ(mw, w);
  std::vector<std::string> v;
  for (std::string x; in >> x;) v.push_back(x);
  ASSERT_EQ(int64_t(v.size()), s.pixels());
  for (int64_t i : flat) {
    EXPECT_EQ(v[size_t(i)], "nan") << "pixel " << i;
    EXPECT_FALSE(dm_valid(run.out.m.matrix[i])) << "pixel " << i;
  }
  // Its neighbours on the film keep both peaks.
  EXPECT_NE(v[size_t(flat.front() - 1)], "nan");
  EXPECT_NE(v[size_t(flat.back() + 1)], "nan");
}

TEST_F(Films, EdgePathMovesToTheFirstShiftWithTheLargestSum) {
  // Level films whose histograms of top against thickness are made by hand (`scale` pixels for
  // each count of `bins`, the histogram two empty rows and columns larger): the path along the
  // edge is moved by the first shift, rows outer and columns inner, whose sum of the histogram
  // under it is strictly larger than any before it and than 0. The bins the moved path marks, and
  // numpy's transcription of the step on the dumped histogram.
  struct Case {
    const char* name;
    std::vector<std::vector<int32_t>> bins;
    int32_t scale;
    std::vector<std::pair<int32_t, int32_t>> path;  // the moved path's (row, column) bins
    const char* shift;                              // numpy's shift, its sum and how many reach it
  };
  const Case cases[] = {
      // Traced through (4, 3), (3, 2), (2, 1): two rows up it covers 4 + 1 + 4 counts, one row up
      // and one column left 3 + 2 + 4, no other shift more; two rows up comes first row by row
      // (one column left would column by column, and is the last of the two).
      {"two equal shifts", {{2, 4, 0, 0, 0}, {4, 3, 1, 0, 0}, {0, 2, 2, 4, 0}, {0, 0, 3, 1, 1}, {0, 0, 0, 2, 3}}, 25,
       {{2, 3}, {1, 2}, {0, 1}}, "shift -2 0 sum 225 tied 2"},
      // Traced through (5, 3), (3, 2), (2, 1): the largest sum two rows down and two columns right
      // (0 + 5 + 5), the last shift of all.
      {"the last shift", {{3, 5, 0, 0, 0}, {4, 2, 3, 0, 0}, {0, 1, 1, 0, 0}, {0, 0, 3, 1, 0}, {0, 0, 0, 5, 2}, {0, 0, 0, 5, 5}},
       30, {{7, 5}, {5, 4}, {4, 3}}, "shift 2 2 sum 300 tied 1"},
      // Six bins of 200, five on the histogram's first row and column (where the slope map holds
      // no value) and none above or below another, so that no tilt of the top gathers more of
      // them: one slope above 0 (at the last) but six dense bins puts the level at 0, the path
      // starts at (5, 1) on the empty rows below the film, one row and column further its added
      // point; no shift inside the histogram covers a count, none beats 0, and the path stays.
      {"no sum above 0", {{1, 0, 1, 0, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 1}},
       200, {{5, 1}, {6, 2}}, "shift 0 0 sum 0 tied 12"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string counts;
    for (const std::vector<int32_t>& row : k.bins) {
      if (!counts.empty()) counts += "/";
      for (size_t c = 0; c < row.size(); ++c) counts += (c ? "," : "") + std::to_string(row[c]);
    }
    FilmScan s(dir_ / "edge.swl", "film_edge_reference.py", {"--scan", counts, std::to_string(k.scale)});
    SavedBottomPlaneRun run(s, sysChar_);
    ASSERT_EQ(run.run(), 0);
    const fdaParms& p = run.p;
    auto read = [&](const char* name, int* w, int* h) {
      std::istringstream in(run_shell(tool("read_data_file.py") + " " + (dir_ / "diag") + "/" + name));
      int cw = 0, ch = 0, res = 0;
      EXPECT_TRUE(in >> *w >> *h >> cw >> ch >> res) << name;
      std::vector<std::string> v;
      for (std::string x; in >> x;) v.push_back(x);
      return v;
    };
    // The histogram the edge was found in is the one made.
    int w = 0, h = 0;
    const std::vector<std::string> R = read("histogram-finial.dat", &w, &h);
    const auto rows = int(k.bins.size()), cols = int(k.bins[0].size());
    ASSERT_EQ(w, cols + 2);
    ASSERT_EQ(h, rows + 2);
    ASSERT_EQ(R.size(), size_t(w) * size_t(h));
    for (int i = 0; i < w * h; ++i) {
      const int r = i / w, c = i % w;
      EXPECT_EQ(R[size_t(i)], std::to_string(r < rows && c < cols ? k.scale * k.bins[size_t(r)][size_t(c)] : 0)) << r << " " << c;
    }
    std::vector<int64_t> want, got;
    for (auto [r, c] : k.path) want.push_back(int64_t(r) * w + c);
    std::sort(want.begin(), want.end());
    int64_t at = 0;
    for (const std::string& v : read("path.dat", &w, &h)) {
      if (v == "1000") got.push_back(at);
      ++at;
    }
    EXPECT_EQ(got, want);
    char args[64];
    std::snprintf(args, sizeof args, " %.9g %d", double(p.wavelengthMean), int(p.QuorRes));
    const std::string ref = run_shell(tool("film_edge_reference.py") + " " + (dir_ / "diag") + args);
    const size_t line = ref.find("shift ");
    ASSERT_NE(line, std::string::npos) << ref;
    EXPECT_EQ(ref.substr(line), std::string(k.shift) + "\n");
    std::ostringstream points;
    points << "points " << want.size();
    for (int64_t b : want) points << " " << b;
    EXPECT_NE(ref.find(points.str() + "\n"), std::string::npos) << ref;
    // The ends of the line fitted through the moved path (through empty bins, a level line).
    const size_t ends = ref.find("ends ");
    ASSERT_NE(ends, std::string::npos) << ref;
    int32_t e[4] = {};
    ASSERT_EQ(std::sscanf(ref.c_str() + ends, "ends %d %d %d %d", &e[0], &e[1], &e[2], &e[3]), 4);
    char logged[160];
    std::snprintf(logged, sizeof logged, "iF1=%d iT1=%d iF2=%d iT2=%d\n", e[0], e[1], e[2], e[3]);
    EXPECT_NE(CapturePrintf::text().find(logged), std::string::npos) << logged;
  }
}

TEST_F(Films, FineFilmWithSaveStateDumpsAndLogsItsSteps) {
  // The fine film processing, saving the state, leaves its maps and lines: the logged mean gap is
  // numpy's mean of the connected high map less the filtered normal map, and the placed heights
  // lie the logged number of whole fringes from the evaluation's heights.
  FilmScan s(dir_, "tfilm");
  fdaParms p = s.parms(AC_FDA_RES_TOP_SLICE_HIGH, TOP_SURFACE, sysChar_, false);
  p.saveState = 1;
  p.norm_pre_filter = 0;  // the 3 x 3 average, a quarter fringe at most
  Map out(s.q.window, 0);
  CapturePrintf log;
  ASSERT_EQ(ac_fda(&p, &out.m), 0);
  for (const char* name : {"high_tmp.dat", "offset_tmp.dat", "norm_init.dat", "fda_norm_filter.dat", "fda_norm_edge_soft.dat",
                           "high_init.dat", "fda_disp_out.dat", "fda_fda_connect.dat", "fda_high_unwrap.dat", "fda_diff.dat",
                           "fda_wrap2.dat", "fda_smooth_out.dat"})
    EXPECT_TRUE(std::filesystem::exists(dir_ / (std::string("diag/") + name))) << name;
  const std::string& text = CapturePrintf::text();
  for (const char* line : {"In New Fine Film\n", "ORIG N_VALID=", "In Films FDA_NONE.dat not written because Discriminator was not run\n",
                           "Ave_GAP Film: ", "Region circle=4096 circle2=2048\n", "Height Normal=", "NO DISPERSION INFORMATION SUPPLIED\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  const size_t at = text.find("Gap Ave=");
  ASSERT_NE(at, std::string::npos) << text;
  double gap = 0, gap_rad = 0;
  ASSERT_EQ(std::sscanf(text.c_str() + at, "Gap Ave=%lf (%lf)", &gap, &gap_rad), 2);
  EXPECT_NEAR(gap_rad, gap * 2 * M_PI / 4096, 1e-5);
  const std::string py =
      "import sys, numpy as np; sys.path.insert(0, sys.argv[1]); from read_data_file import read\n"
      "m = lambda n: read(sys.argv[2] + '/' + n)[0].astype(np.int64)\n"
      "h, n, u, h0, w = m('fda_fda_connect.dat'), m('fda_norm_edge_soft.dat'), m('fda_high_unwrap.dat'), m('high_init.dat'), m('fda_wrap2.dat')\n"
      "v = n < 2147483640; p = u < 2147483640\n"
      "print((h[v] - n[v]).mean(), int(np.abs(u[p] - h0[p] - 4096 * w[p]).max()), int(p.sum()))\n"
      // The evaluation's high height and gap, truncated, lie within a count of the same values
      // rounded into the high and gap maps.
      "t, o, g = m('high_tmp.dat'), m('offset_tmp.dat'), m('fda_disp_out.dat'); q = h0 < 2147483640\n"
      "print(int(np.abs(t[q] - h0[q]).max()), int(np.abs(o[q] - g[q]).max()), int(np.abs(h0[q] - g[q]).max()))\n";
  std::istringstream check(
      run_shell("/usr/bin/python3 -c \"" + py + "\" " + std::string(TS_TEST_DATA) + "/../../tools " + (dir_ / "diag")));
  double mean = 0;
  int64_t worst = -1, placed = 0;
  int64_t high = -1, offset = -1, apart = -1;
  ASSERT_TRUE(check >> mean >> worst >> placed >> high >> offset >> apart) << check.str();
  EXPECT_NEAR(gap, mean, 1e-3);
  EXPECT_EQ(worst, 0);
  EXPECT_GT(placed, 100);
  EXPECT_LE(high, 1);
  EXPECT_LE(offset, 1);
  EXPECT_GT(apart, 1);  // the two records differ, so each file shows which value it holds
}

TEST_F(Films, SameResultsForAnyNumberOfWorkers) {
  FilmScan s(dir_, "tfilm");
  std::vector<int32_t> first;
  for (int32_t threads : {1, 2, 8}) {
    u_set_parallel_threads(threads);
    fdaParms p = s.parms(AC_FDA_RES_TOP_SLICE_HIGH, TOP_FILM, sysChar_, false);
    Map out(s.q.window, 0), thick(s.q.window, 0);
    p.thickMat = &thick.m;
    EXPECT_EQ(ac_fda(&p, &out.m), 0);
    std::vector<int32_t> both(out.m.matrix, out.m.matrix + s.pixels());
    both.insert(both.end(), thick.m.matrix, thick.m.matrix + s.pixels());
    if (first.empty())
      first = both;
    else
      EXPECT_EQ(both, first) << threads << " workers";
  }
  u_set_parallel_threads(0);
}

TEST_F(Films, SetUpRefusals) {
  FilmScan s(dir_, "tfilm");
  CapturePrintf log;
  struct Case {
    const char* what;
    void (*change)(fdaParms* p, const std::string& dir);
    int err;
    const char* line;
  } cases[] = {
      {"no such file", [](fdaParms* p, const std::string& d) { std::snprintf(p->system_char_file, kFdaTextBytes, "%s/none.txt", d.c_str()); },
       ERR_CANT_OPEN_FILE, "ERROR Opening file '"},
      {"step 1 % off", [](fdaParms* p, const std::string&) { p->RamptoPhase *= 1.0101f; }, ERR_SYS_CHAR_SCAN_INC_INCOMPATIBLE,
       "is not compatable with SysChar file scan increment"},
      {"unreadable file", [](fdaParms* p, const std::string& d) {
         TempDir::write(d + "/bad.txt", "SystemCharData \n4\n7.5e-8\n1\t2\n");
         std::snprintf(p->system_char_file, kFdaTextBytes, "%s/bad.txt", d.c_str());
       },
       ERR_CANT_OPEN_FILE, "Error Reading Sys Char File"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CapturePrintf::clear();
    fdaParms p = s.parms(AC_FDA_RES_TOP_SLICE_NORM, TOP_FILM, sysChar_, false);
    c.change(&p, dir_.path());
    Map out(s.q.window, 0);
    EXPECT_EQ(ac_fda(&p, &out.m), c.err);
    EXPECT_NE(log.text().find(c.line), std::string::npos) << log.text();
    EXPECT_EQ(films_current(), nullptr);
  }
  // Within 1 % the file is taken.
  fdaParms near = s.parms(AC_FDA_RES_TOP_SLICE_NORM, TOP_SURFACE, sysChar_, false);
  near.RamptoPhase *= 1.0099f;
  Map out(s.q.window, 0);
  EXPECT_EQ(ac_fda(&near, &out.m), 0);
  // A thickness map of another window.
  windowInfo other = s.q.window;
  other.width = int16_t(other.width - 1);
  Map small(other, 0);
  fdaParms p = s.parms(AC_FDA_RES_TOP_SLICE_NORM, TOP_FILM, sysChar_, false);
  p.thickMat = &small.m;
  Map out2(s.q.window, 0);
  EXPECT_EQ(ac_fda(&p, &out2.m), ERR_IMPROPER_WINDOW);
  EXPECT_STREQ(films_surface_type_name(7), "FILM: UNKNOWN");
  EXPECT_STREQ(films_surface_type_name(-1), "FILM: UNKNOWN");
  EXPECT_STREQ(films_surface_type_name(5), "TOP_FILM_MODE1");
}

// The films parameters the set-up hands the analysis, each only past its own test (a factor
// above 0.1, a merit threshold above 1 %, a positive step, an LSQ template width of 10 to 30),
// else the analysis keeps its default; and the flags of every surface type, any type outside 1 to
// 6 acting as a solid surface.
TEST_F(Films, SetUpAppliesEachParameterPastItsTest) {
  FilmScan s(dir_, "tfilm");
  const TopSurfaceParms def{};
  struct Case {
    const char* what;
    void (*change)(fdaParms* p);
    void (*check)(const TopSurfaceParms& c, const TopSurfaceParms& def);
  } cases[] = {
      {"index 0.1", [](fdaParms* p) { p->refractionIndex = 0.1f; },
       [](const TopSurfaceParms& c, const TopSurfaceParms& d) { EXPECT_EQ(c.FilmIndex, d.FilmIndex); }},
      {"index 0.11", [](fdaParms* p) { p->refractionIndex = 0.11f; },
       [](const TopSurfaceParms& c, const TopSurfaceParms&) { EXPECT_EQ(c.FilmIndex, double(0.11f)); }},
      {"obliquity 0.1", [](fdaParms* p) { p->obliquityCorrection = 0.1f; },
       [](const TopSurfaceParms& c, const TopSurfaceParms& d) { EXPECT_EQ(c.ObliquityCorrection, d.ObliquityCorrection); }},
      {"obliquity 0.11", [](fdaParms* p) { p->obliquityCorrection = 0.11f; },
       [](const TopSurfaceParms& c, const TopSurfaceParms&) { EXPECT_EQ(c.ObliquityCorrection, double(0.11f)); }},
      {"merit threshold 1 %", [](fdaParms* p) { p->meritThreshold = 1; },
       [](const TopSurfaceParms& c, const TopSurfaceParms& d) { EXPECT_EQ(c.MeritThreshold, d.MeritThreshold); }},
      {"merit threshold 1.5 %", [](fdaParms* p) { p->meritThreshold = 1.5f; },
       [](const TopSurfaceParms& c, const TopSurfaceParms&) { EXPECT_NEAR(c.MeritThreshold, 0.015, 1e-9); }},
      {"merit step 0", [](fdaParms* p) { p->meritStep = 0; },
       [](const TopSurfaceParms& c, const TopSurfaceParms& d) { EXPECT_EQ(c.meritStep, d.meritStep); }},
      {"merit step 1", [](fdaParms* p) { p->meritStep = 1; },
       [](const TopSurfaceParms& c, const TopSurfaceParms&) { EXPECT_EQ(c.meritStep, 1); }},
      {"LSQ width 9", [](fdaParms* p) { p->meritMethod = 1, p->templateWidth = 9; },
       [](const TopSurfaceParms& c, const TopSurfaceParms& d) { EXPECT_EQ(c.templateWidth, d.templateWidth); }},
      {"LSQ width 10", [](fdaParms* p) { p->meritMethod = 1, p->templateWidth = 10; },
       [](const TopSurfaceParms& c, const TopSurfaceParms&) { EXPECT_EQ(c.templateWidth, 10); }},
      {"LSQ width 30", [](fdaParms* p) { p->meritMethod = 1, p->templateWidth = 30; },
       [](const TopSurfaceParms& c, const TopSurfaceParms&) { EXPECT_EQ(c.templateWidth, 30); }},
      {"LSQ width 31", [](fdaParms* p) { p->meritMethod = 1, p->templateWidth = 31; },
       [](const TopSurfaceParms& c, const TopSurfaceParms& d) { EXPECT_EQ(c.templateWidth, d.templateWidth); }},
      {"LSQ width -1", [](fdaParms* p) { p->meritMethod = 1, p->templateWidth = -1; },
       [](const TopSurfaceParms& c, const TopSurfaceParms&) { EXPECT_EQ(c.templateWidth, -1); }},
      {"Normal merit, width 20", [](fdaParms* p) { p->meritMethod = 0, p->templateWidth = 20; },
       [](const TopSurfaceParms& c, const TopSurfaceParms&) {
         EXPECT_EQ(c.templateWidth, -1);
         EXPECT_EQ(c.LSQ, 0);
       }},
      {"minimum modulation 0", [](fdaParms* p) { p->min_mod_pct = 0; },
       [](const TopSurfaceParms& c, const TopSurfaceParms& d) { EXPECT_EQ(c.minMod, d.minMod); }},
      {"minimum modulation 5 %", [](fdaParms* p) { p->min_mod_pct = 5; },
       [](const TopSurfaceParms& c, const TopSurfaceParms&) { EXPECT_NEAR(c.minMod, 0.05, 1e-9); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fdaParms p = s.parms(AC_FDA_RES_TOP_SLICE_NORM, TOP_SURFACE, sysChar_, false);
    c.change(&p);
    Map out(s.q.window, 0);
    ASSERT_EQ(ac_films_setup(&p, &out.m), 0);
    ASSERT_NE(films_current(), nullptr);
    c.check(films_current()->cta, def);
  }
  struct Flags {
    int32_t type;
    int top, thick, centre, peakMode, multi, peaks;
  } types[] = {{0, 0, 0, 0, 0, 0, 2}, {1, 1, 0, 0, 1, 0, 2}, {2, 0, 1, 0, 0, 0, 2}, {3, 0, 1, 0, 0, 0, 2},
               {4, 1, 1, 0, 1, 0, 5}, {5, 1, 1, 0, 1, 1, 5}, {6, 1, 0, 1, 1, 0, 2}, {7, 0, 0, 0, 0, 0, 2},
               {-1, 0, 0, 0, 0, 0, 2}};
  for (const Flags& f : types) {
    SCOPED_TRACE(f.type);
    fdaParms p = s.parms(AC_FDA_RES_TOP_SLICE_NORM, f.type, sysChar_, false);
    Map out(s.q.window, 0);
    ASSERT_EQ(ac_films_setup(&p, &out.m), 0);
    const TopSurfaceParms& c = films_current()->cta;
    EXPECT_EQ(c.flagTopSurface, f.top);
    EXPECT_EQ(c.flagFindThickness, f.thick);
    EXPECT_EQ(c.flagCentreTemplate, f.centre);
    EXPECT_EQ(c.peakMode, f.peakMode);
    EXPECT_EQ(c.multiPeak, f.multi);
    EXPECT_EQ(c.maxPeaks, f.peaks);
  }
  // A films run ends with no analysis left, also one refused at once.
  windowInfo other = s.q.window;
  other.width = int16_t(other.width - 1);
  Map small(other, 0), out(s.q.window, 0);
  fdaParms p = s.parms(AC_FDA_RES_TOP_SLICE_NORM, TOP_FILM, sysChar_, false);
  p.thickMat = &small.m;
  EXPECT_EQ(ac_fda(&p, &out.m), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(films_current(), nullptr);
}

TEST_F(Films, FramesPerPixelSaturationAndSelfCharacterisation) {
  // A small scan of one solid surface of n frames, characterising itself (no file): 4095
  // frames are analysed, 4096 refused.
  for (int32_t frames : {4095, 4096}) {
    SCOPED_TRACE(frames);
    fbmat q;
    pxfbuf_init(&q);
    q.window = windowInfo{0, 0, 12, 12};
    q.elem_size = 1;
    q.elem_res = 8;
    q.qsize = frames;
    ASSERT_EQ(pxfbuf_alloc_queue(&q), 0);
    const int64_t plane = int64_t(q.stored.width) * q.stored.height;
    auto* v = static_cast<uint8_t*>(q.matrix);
    for (int32_t f = 0; f < frames; ++f)
      for (int64_t i = 0; i < plane; ++i) {
        const double d = (f - 2000.0 - 0.3 * double(i % 12)) * 75e-9;
        v[f * plane + i] = uint8_t(std::lrint(128 + 100 * std::exp(-(d / 1.5e-6) * (d / 1.5e-6)) * std::cos(4 * M_PI * d / 600e-9)));
      }
    v[5 * plane + 7] = 255;  // pixel 7 saturated
    v[2000 * plane + 7] = 255;
    fdaParms p{};
    p.fdaType = AC_FDA_RES_TOP_SLICE_NORM;
    p.surfaceType = TOP_SURFACE;
    p.pxfbuf = q;
    p.nframes = frames;
    p.fringesPerFrame = 0.25f;
    p.RamptoPhase = 1024;
    p.wavelengthMean = 600e-9f;
    p.scanWindow = q.window;
    p.cameraWidth = p.cameraHeight = 12;
    Map out(q.window, 0);
    const int e = ac_fda(&p, &out.m);
    if (frames == 4096) {
      EXPECT_EQ(e, ERR_FILMS_INVALID_QSIZE);
    } else {
      EXPECT_EQ(e, 0);
      // The characterisation leaves the saturated pixel out of the run too.
      EXPECT_FALSE(dm_valid(out.m.matrix[7]));
      for (int64_t i = 0; i < 144; ++i)
        if (i != 7) {
          EXPECT_NEAR(out.m.matrix[i], (2001 + 0.3 * double(i % 12)) * 1024, 150) << i;
        }
    }
    pxfbuf_free(&q);
  }
}

}  // namespace

}  // namespace white_light_films_test
