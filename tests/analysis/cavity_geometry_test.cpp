// The cavity geometry of plate measurements: gaps and cavity types by tuning range, the error
// numbers in their order, the tolerance bands, the group index against numpy's Sellmeier curve and
// the pair frequencies of the computed gaps checked by numpy.
#include "analysis/wavelength_tuning/cavity_geometry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <algorithm>
#include <string>

#include "support/run_shell.h"

namespace cavity_geometry_test {

using namespace ftpsi_geom;

namespace {
constexpr double kC = 299792458.0;
constexpr double kNT = 0.015;                 // n = 1.5, T = 10 mm
constexpr double kF = kC / (2 * kNT);         // tuning range one resolution of nT needs
const double kNeed = 1.0 * kC / (2 * (1.5 * 0.010));  // the same, from the plate's n and T as given

geomParms plate(int setup, int sel, double tmax, double tmin = 0, int ratio = 3) {
  geomParms g{};
  g.setupType = setup;
  g.geomTypeSel = sel;
  g.ratio = ratio;
  g.minimizedGap = 2;
  g.phaseResSel = 0;
  g.resFactor = 1;
  g.maxTuneRange = tmax;
  g.minTuneRange = tmin;
  g.opdLimit = kNone;
  g.refrIndex = 1.5;
  g.thickness = 0.010;
  g.groupIndex = kNone;
  g.scanControlSel = 0;
  g.geomScale = 1;
  return g;
}

std::string python(const std::string& body) {
  return run_shell("/usr/bin/python3 - <<'PYEOF'\n" + body + "\nPYEOF\n:");  // run_shell appends its redirection after the last line
}
}  // namespace

TEST(CavityGeometry, GapsAndErrorsByTable) {
  struct Case {
    const char* name;
    geomParms g;
    int answer;
    int type;
    double d1, d2;  // in units of nT; kNone: none
  };
  auto with = [](geomParms g, auto edit) {
    edit(g);
    return g;
  };
  const double none = kNone;
  const Case cases[] = {
      {"three auto just above F*K: thick", plate(kThreeSurface, kSelAuto, 3.03 * kF), 0, kThick, 1.0 / 3, none},
      {"three auto between F and F*K: thin", plate(kThreeSurface, kSelAuto, 2 * kF), 0, kThin, 3, none},
      {"three auto thin with scale", with(plate(kThreeSurface, kSelAuto, 2 * kF), [](geomParms& g) { g.geomScale = 1.5; }),
       0, kThin, 4.5, none},
      {"three auto below F", plate(kThreeSurface, kSelAuto, 0.9 * kF), kMsgGeometryError, kNoCavity, none, none},
      {"three medium", plate(kThreeSurface, kSelMedium, 10 * kF), kMsgGeometryError, kNoCavity, none, none},
      {"four thick, D2 minimized", plate(kFourSurface, kSelAuto, 10 * kF), 0, kThick, 1.0 / 3, 1.0 / 9},
      {"four thick, D1 minimized", with(plate(kFourSurface, kSelAuto, 10 * kF), [](geomParms& g) { g.minimizedGap = 1; }),
       0, kThick, 1.0 / 9, 1.0 / 3},
      {"four medium scale 2", with(plate(kFourSurface, kSelMedium, 2 * kF), [](geomParms& g) { g.geomScale = 2; }), 0,
       kMedium, 6, 2.0 / 3},
      {"four medium scale 2.5", with(plate(kFourSurface, kSelMedium, 2 * kF), [](geomParms& g) { g.geomScale = 2.5; }),
       kMsgScaleTooLarge, kMedium, none, none},
      {"four auto below F, phase res", plate(kFourSurface, kSelAuto, 0.5 * kF), kMsgRangeTooLarge, kNoCavity, none, none},
      {"four auto below F, custom acq", with(plate(kFourSurface, kSelAuto, 0.5 * kF), [](geomParms& g) { g.scanControlSel = 1; }),
       0, kThin, 9, 3},
      {"needed range below the minimum", plate(kThreeSurface, kSelThin, 2 * kF, 1.5 * kF), kMsgRangeTooSmall, kThin, none,
       none},
      {"below the minimum, custom acq",
       with(plate(kThreeSurface, kSelThin, 2 * kF, 1.5 * kF), [](geomParms& g) { g.scanControlSel = 1; }), 0, kThin, 3, none},
      {"needed range above the maximum", plate(kThreeSurface, kSelThin, 0.5 * kF), kMsgRangeTooLarge, kThin, none, none},
      {"above the maximum, custom acq",
       with(plate(kThreeSurface, kSelThin, 0.5 * kF), [](geomParms& g) { g.scanControlSel = 1; }), 0, kThin, 3, none},
      {"the group index makes nT",
       with(plate(kThreeSurface, kSelThin, 2 * kF), [](geomParms& g) { g.groupIndex = 1.2; g.refrIndex = 1.875; }), 0,
       kThin, 3, none},  // the gap is 3 nT of the group index
      {"a two-surface cavity has no gaps", plate(kTwoSurface, kSelAuto, 2 * kF), kMsgInvalidParameter, kNoCavity, none,
       none},
      // On the edges of "Auto", with the need worked out as the plate gives it: thick only above
      // F x K, medium only above it and thick only above K x F x K for four surfaces, thin from F.
      {"three auto on F*K: thin", plate(kThreeSurface, kSelAuto, kNeed * 3), 0, kThin, 3, none},
      {"three auto on F: thin", plate(kThreeSurface, kSelAuto, kNeed), 0, kThin, 3, none},
      {"three auto just below F", plate(kThreeSurface, kSelAuto, std::nextafter(kNeed, 0.0)), kMsgGeometryError,
       kNoCavity, none, none},
      {"four auto on K*F*K: medium", plate(kFourSurface, kSelAuto, kNeed * 3 * 3), 0, kMedium, 3, 1.0 / 3},
      {"four auto on F*K: thin", plate(kFourSurface, kSelAuto, kNeed * 3), 0, kThin, 9, 3},
      {"four auto on F: thin", plate(kFourSurface, kSelAuto, kNeed), 0, kThin, 9, 3},
      {"four auto just below F", plate(kFourSurface, kSelAuto, std::nextafter(kNeed, 0.0)), kMsgRangeTooLarge,
       kNoCavity, none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    geomParms g = c.g;
    g.d1Opd = g.d2Opd = -7;  // untouched unless the computation gets that far
    geomOutcome out;
    EXPECT_EQ(calc_geom_setup(g, out), c.answer);
    EXPECT_EQ(out.cavityType, c.type);
    // A range too long for the instrument is told with the range needed: one resolution of nT.
    if (c.answer == kMsgRangeTooLarge) {
      EXPECT_NEAR(out.neededRange / kNeed, 1, 1e-12);
    }
    if (c.answer != 0) continue;
    const double nT = (is_none(c.g.groupIndex) ? c.g.refrIndex : c.g.groupIndex) * c.g.thickness;
    auto expect_gap = [&](double got, double want) {
      if (is_none(want)) EXPECT_TRUE(is_none(got));
      else EXPECT_NEAR(got / nT, want, 1e-12);
    };
    expect_gap(g.d1Opd, c.d1);
    expect_gap(g.d2Opd, c.d2);
    EXPECT_FALSE(out.resFactorChanged);
  }
}

// Past the choice of geometry the range is that of the shortest cavity: a thick four-surface
// plate's shortest gap, nT / 9, needs nine resolutions of nT, which the instrument's five do not
// hold, and the refusal tells that range.
TEST(CavityGeometry, ARangeTooLongIsToldWithTheRangeOfTheShortestCavity) {
  geomParms g = plate(kFourSurface, kSelThick, 5 * kF);
  geomOutcome out;
  EXPECT_EQ(calc_geom_setup(g, out), kMsgRangeTooLarge);
  EXPECT_EQ(out.cavityType, kThick);
  EXPECT_NEAR(out.neededRange / (9 * kNeed), 1, 1e-12);
}

TEST(CavityGeometry, MaxResolutionFillsTheTuningRange) {
  // "Max" starts at R = 1 and takes 4R when the full range holds four times the need; the factor
  // it hands back makes the shortest gap's need equal the whole range.
  for (double tmax : {15 * kF, 3.5 * kF}) {
    SCOPED_TRACE(tmax / kF);
    geomParms g = plate(kThreeSurface, kSelThick, tmax);
    g.phaseResSel = 1;
    g.resFactor = 0.4;
    geomOutcome out;
    ASSERT_EQ(calc_geom_setup(g, out), 0);
    EXPECT_TRUE(out.resFactorChanged);
    const double r = tmax / kF > 4 ? 4 : 1;
    const double need = r * kC / (2 * (kNT / 3));  // the thick gap nT/3 is the shortest cavity
    EXPECT_NEAR(g.resFactor, r * tmax / need, 1e-12);
    EXPECT_NEAR(g.resFactor * kC / (2 * (kNT / 3)), tmax, tmax * 1e-12);
  }
}

TEST(CavityGeometry, SetupChecksInOrder) {
  EXPECT_EQ(verify_geom_setup(false, kThreeSurface, 1.0, 0), kMsgNotRequired);
  EXPECT_EQ(verify_geom_setup(true, kThreeSurface, 1.0, 0), kMsgNoIndex);
  EXPECT_EQ(verify_geom_setup(true, kFourSurface, 1.5, 0), kMsgNoThickness);
  EXPECT_EQ(verify_geom_setup(true, kEmptyCavity, 1.5, 0.01), 0);
  EXPECT_EQ(verify_geom_setup(true, kCustomCavity, 1.0, 0), 0);
}

TEST(CavityGeometry, ToleranceBands) {
  struct Case {
    int setup, window, fso, buckets;
    double width, kprime;
    int count;
  };
  const Case cases[] = {
      {kThreeSurface, 1, 2, 64, 1.0, 3, 2},  {kThreeSurface, 4, 3, 64, 1.65, 4, 2},
      {kFourSurface, 5, 2, 128, 2.15, 4, 3}, {kFourSurface, 5, 2, 2, 2.15, 4, 3},  // 1/4 - 1.075 < 0: 0.05
      {kFourSurface, 9, 3, 100, 1.0, 5, 3},  // only a damaged record carries another window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.setup << " window " << c.window << " fso " << c.fso << " n " << c.buckets);
    const double scale = 1.5;
    const double d1 = 3e-3, d2 = c.setup == kThreeSurface ? kNone : 1e-3, nt = 9e-3;
    geomTols t{};
    t.setupType = c.setup;
    t.windowSel = c.window;
    t.fso = c.fso;
    t.nBuckets = c.buckets;
    t.e[0] = {d1, kNone, kNone, 0};
    t.e[1] = {d2, kNone, kNone, 1};
    t.e[2] = {nt, kNone, kNone, 2};
    ASSERT_EQ(calc_geom_tolerances(t, scale), 0);
    ASSERT_EQ(t.count, c.count);
    double d = 1 / c.kprime - c.width / c.buckets;
    if (d < 0) d = 0.05;
    const double vmin = c.setup == kThreeSurface ? d1 : d2;
    for (int i = 1; i < 3; ++i) EXPECT_TRUE(is_none(t.e[i].opd) || t.e[i - 1].opd < t.e[i].opd);
    for (int i = 0; i < t.count; ++i) {
      const geomTolEntry& e = t.e[i];
      const double half = e.which == 2 ? 0.01 * vmin : d * vmin / scale;
      EXPECT_NEAR(e.hi, e.opd + half, 1e-15);
      EXPECT_NEAR(e.lo, i == 0 ? vmin - 0.02 * vmin : e.opd - half, 1e-15);
    }
  }
  geomTols two{};
  two.setupType = kTwoSurface;
  two.count = 5;
  EXPECT_EQ(calc_geom_tolerances(two, 1), 0);
  EXPECT_EQ(two.count, 0);
}

TEST(CavityGeometry, GroupIndexOnTheFusedSilicaCurve) {
  // numpy evaluates the Sellmeier curve at both wavelengths and the curve's own n - lambda dn/dlambda.
  const std::string out = python(R"(
import numpy as np
B = np.array([0.6961663, 0.4079426, 0.8974794]); C = np.array([0.0684043, 0.1162414, 9.896161])**2
n = lambda l: np.sqrt(1 + np.sum(B * l * l / (l * l - C)))
l1, l2, h = 0.6328, 0.600, 1e-6
ng = n(l1) - l1 * (n(l1 + h) - n(l1 - h)) / (2 * h)
print(repr(n(l1)), repr(n(l2)), repr(ng)))");
  double n1 = 0, n2 = 0, curve = 0;
  std::istringstream in(out);
  ASSERT_TRUE(in >> n1 >> n2 >> curve) << out;
  const double ours = group_index(632.8e-9, n1, 600e-9, n2);
  EXPECT_NEAR(ours, 1.47567, 5e-6);
  EXPECT_NEAR(curve, 1.47539, 5e-6);
  EXPECT_TRUE(is_none(group_index(632.8e-9, n1, 632.8e-9 + 5e-10, n2)));
  EXPECT_TRUE(is_none(group_index(632.8e-9, n1, 600e-9, n1 + 5e-6)));
  // Just past either threshold (1e-9 m of wavelength, 1e-5 of index) the samples give an index.
  EXPECT_FALSE(is_none(group_index(632.8e-9, n1, 632.8e-9 + 1.5e-9, n1 - 1e-4)));
  EXPECT_FALSE(is_none(group_index(632.8e-9, n1, 600e-9, n1 + 1.5e-5)));
  EXPECT_TRUE(is_none(group_index(632.8e-9, n1, 600e-9, kNone)));
  EXPECT_TRUE(is_none(group_index(632.8e-9, n1, 0, n2)));
  EXPECT_NEAR(dmin(0.4, 2e10), 0.4 * kC / 2e10 / 2, 1e-18);
  EXPECT_TRUE(is_none(dmin(0.4, 0)));
}

TEST(CavityGeometry, PairFrequenciesOfTheFourSurfaceGapsStayApart) {
  // For each minimized gap numpy forms the six surface-pair OPDs of D1, nT and D2, in units of the
  // shortest: they are {1, 3, 9, 10, 12, 13}, all distinct, none twice another; and three times the
  // shorter gap lands on the longer one, the coincidence the third-order choice keeps off.
  for (int minimized : {1, 2}) {
    SCOPED_TRACE(minimized);
    geomParms g = plate(kFourSurface, kSelAuto, 10 * kF);
    g.minimizedGap = minimized;
    geomOutcome out;
    ASSERT_EQ(calc_geom_setup(g, out), 0);
    char args[200];
    std::snprintf(args, sizeof args, "d1, nt, d2 = %.17g, %.17g, %.17g", g.d1Opd, kNT, g.d2Opd);
    const std::string got = python(std::string(args) + R"(
import numpy as np
p = np.array([d1, nt, d2, d1 + nt, nt + d2, d1 + nt + d2]); u = p / p.min()
r = np.round(u).astype(int)
assert np.allclose(u, r), u
print(sorted(r.tolist()), len(set(r.tolist())), int(np.isin(2 * r, r).any()),
      int(np.isclose(3 * min(d1, d2), max(d1, d2))))
)");
    EXPECT_EQ(got, "[1, 3, 9, 10, 12, 13] 6 0 1\n");
  }
}

TEST(CavityGeometry, HighResolutionFactorTable) {
  const double limit = kC * 60 / (18 * 2e8);  // 4.9965 m at 60 frames/s and 2e8 Hz/s
  EXPECT_NEAR(limit, 4.9965, 1e-4);
  struct Case {
    int setup, increment;
    double opd, rate;
    double want;
  } const cases[] = {
      {kThreeSurface, 1, 0.1, 2e8, 4}, {kFourSurface, 3, 0.1, 2e8, 4}, {kTwoSurface, 2, 0.1, 2e8, 4},
      {kTwoSurface, 1, 0.1, 2e8, 8},   {kTwoSurface, 3, 0.1, 2e8, 9},  {kTwoSurface, 0, limit * 1.001, 2e8, 9},
      {kTwoSurface, 0, limit, 2e8, 4}, {kTwoSurface, 0, 100, 0, 4},    {kTwoSurface, 0, kNone, 2e8, 4},
      {kTwoSurface, 7, 0.1, 2e8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.setup << " " << c.increment << " " << c.opd);
    EXPECT_EQ(high_res_factor(c.setup, c.increment, c.opd, 60, c.rate), c.want);
  }
}

TEST(CavityGeometry, ScanBucketsAndRange) {
  // Two surfaces at 100 mm, "High" with "Auto", no instrument: factor 4, 32 buckets over 6.0 GHz.
  scanInput two;
  two.minCavityOpd = 0.1;
  two.resFactor = high_res_factor(kTwoSurface, 0, 0.1, 60, 2e8);
  two.maxTuneRange = 2e10;
  int n = 0;
  bool scaled = true;
  double range = 0;
  ASSERT_EQ(scan_buckets(two, n, scaled), 0);
  EXPECT_EQ(n, 32);
  EXPECT_FALSE(scaled);
  ASSERT_EQ(scan_range(two, range), 0);
  EXPECT_NEAR(range, 4 * kC / 0.2, 1);
  EXPECT_NEAR(range / 1e9, 6.0, 0.005);

  // "Max" with "90 deg": R fills the full range; 4R buckets, capped at the monitor's maximum with R
  // scaled in proportion.
  for (int cap : {3800, 500}) {
    SCOPED_TRACE(cap);
    scanInput m = two;
    m.phaseResSel = 1;
    m.increment = 1;
    m.maxBuckets = cap;
    ASSERT_EQ(scan_buckets(m, n, scaled), 0);
    const double r = 2 * 0.1 * 2e10 / kC;  // 13.34
    const int want = int(4 * r + 0.5);
    EXPECT_TRUE(scaled);
    EXPECT_EQ(n, std::min(want, cap));
    EXPECT_NEAR(m.resFactor, want > cap ? r * cap / want : r, 1e-12);
  }

  // "Auto" takes 8 buckets per unit of R up to a cavity of (frame rate c / (2 L1)) / 9 and 3.6
  // beyond; the fixed increments 3.6, 4 and 8 whatever the cavity.
  {
    const double edge = (60 * kC / (2 * 2e8)) / 9;
    const struct {
      double opd;
      int increment;
      double factor;
      int want;  // round(factor x per unit)
    } rows[] = {{edge * (1 - 1e-9), 0, 4, 32}, {edge, 0, 4, 32},   {edge * (1 + 1e-9), 0, 10, 36},
                {edge * (1 + 1e-9), 2, 4, 32}, {0.1, 3, 10, 36}, {0.1, 1, 4, 16}};
    for (const auto& r : rows) {
      SCOPED_TRACE(testing::Message() << r.opd << " m, increment " << r.increment);
      scanInput s = two;
      s.minCavityOpd = r.opd;
      s.increment = r.increment;
      s.resFactor = r.factor;
      s.frameRate = 60;
      s.tuneRateL1 = 2e8;
      ASSERT_EQ(scan_buckets(s, n, scaled), 0);
      EXPECT_EQ(n, r.want);
    }
  }

  // Plates: R (1 + F + F^2 [+ F^3]) g with F = FSO + 1.
  scanInput three;
  three.setupType = kThreeSurface;
  three.resFactor = 4;
  three.fso = 2;
  ASSERT_EQ(scan_buckets(three, n, scaled), 0);
  EXPECT_EQ(n, 52);
  three.setupType = kFourSurface;
  three.geomScale = 1.5;
  ASSERT_EQ(scan_buckets(three, n, scaled), 0);
  EXPECT_EQ(n, int(4 * 40 * 1.5 + 0.5));
  const struct {
    const char* what;
    int setup;
    double scale;
    int want;
  } plates[] = {{"three surfaces, scaled", kThreeSurface, 1.5, 78},  // round(4 x 13 x 1.5)
                {"an empty cavity", kEmptyCavity, 1.5, 240},          // round(4 x 40 x 1.5)
                {"a custom cavity", kCustomCavity, 1.5, 0}};
  for (const auto& p : plates) {
    SCOPED_TRACE(p.what);
    three.setupType = p.setup;
    three.geomScale = p.scale;
    ASSERT_EQ(scan_buckets(three, n, scaled), 0);
    EXPECT_EQ(n, p.want);
  }

  // The range of the plates: R c / (2 d) over the shortest cavity; an empty cavity's over its
  // optical thickness, times F / g (medium) or F^2 / g (thick); -4 for a mode that does not tune.
  {
    const struct {
      const char* what;
      int mode, setup, cavity;
      double want;
    } rows[] = {
        {"three surfaces", 7, kThreeSurface, kNoCavity, 4 * kC / (2 * 0.05)},
        {"four surfaces", 7, kFourSurface, kNoCavity, 4 * kC / (2 * 0.05)},
        {"empty, thin", 7, kEmptyCavity, kThin, 4 * kC / (1.5 * 2 * 0.01)},
        {"empty, medium", 7, kEmptyCavity, kMedium, 4 * kC / (1.5 * 2 * 0.01) * 3 / 1.5},
        {"empty, thick", 7, kEmptyCavity, kThick, 4 * kC / (1.5 * 2 * 0.01) * 9 / 1.5},
        {"a custom cavity", 7, kCustomCavity, kNoCavity, 0},
        {"phase mode", 0, kThreeSurface, kNoCavity, -4.0},
    };
    for (const auto& r : rows) {
      SCOPED_TRACE(r.what);
      scanInput s;
      s.mode = r.mode;
      s.setupType = r.setup;
      s.cavityType = r.cavity;
      s.resFactor = 4;
      s.fso = 2;
      s.geomScale = 1.5;
      s.minCavityOpd = 0.05;
      s.index = 1.5;
      s.thickness = 0.01;
      ASSERT_EQ(scan_range(s, range), 0);
      EXPECT_NEAR(range, r.want, 1e-9 * std::fabs(r.want));
    }
  }

  // One frame and no range for fringe and intensity modes; the user's scan with "Custom Acq".
  scanInput fringe = two;
  fringe.mode = 3;
  ASSERT_EQ(scan_buckets(fringe, n, scaled), 0);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(scan_range(fringe, range), 0);
  EXPECT_EQ(range, 0);
  scanInput user = two;
  user.scanControl = 1;
  user.userFrames = 123.9;
  user.userTuneRange = 3e9;
  ASSERT_EQ(scan_buckets(user, n, scaled), 0);
  EXPECT_EQ(n, 123);
  ASSERT_EQ(scan_range(user, range), 0);
  EXPECT_EQ(range, 3e9);
  // Under "Max" the user's count is held to the monitor's maximum too, R scaled in proportion.
  user.phaseResSel = 1;
  user.userFrames = 5000;
  user.maxBuckets = 3800;
  user.resFactor = 4;
  ASSERT_EQ(scan_buckets(user, n, scaled), 0);
  EXPECT_EQ(n, 3800);
  EXPECT_TRUE(scaled);
  EXPECT_NEAR(user.resFactor, 4 * 3800.0 / 5000, 1e-12);

  // Two-surface lengths the monitor cannot measure are refused.
  scanInput shortc = two;
  shortc.minMeasurableOpd = 0.2;
  EXPECT_EQ(scan_range(shortc, range), kMsgLengthTooSmall);
  scanInput longc = two;
  longc.maxMeasurableOpd = 0.05;
  EXPECT_EQ(scan_range(longc, range), kMsgLengthTooLarge);
  scanInput none = two;
  none.minCavityOpd = kNone;
  EXPECT_EQ(scan_range(none, range), kMsgLengthInvalid);
}

TEST(CavityGeometry, TotalsOfTheComputedGaps) {
  geomParms g = plate(kFourSurface, kSelAuto, 10 * kF);
  g.groupIndex = 1.6;
  geomOutcome out;
  ASSERT_EQ(calc_geom_setup(g, out), 0);
  double opd = 0, phys = 0;
  geom_totals(g, opd, phys);
  EXPECT_NEAR(opd, g.d1Opd + 1.6 * 0.010 + g.d2Opd, 1e-15);
  EXPECT_NEAR(phys, g.d1Opd + 0.010 + g.d2Opd, 1e-15);
  geomParms three = plate(kThreeSurface, kSelThin, 2 * kF);
  ASSERT_EQ(calc_geom_setup(three, out), 0);
  geom_totals(three, opd, phys);
  EXPECT_NEAR(opd, three.d1Opd + kNT, 1e-15);
  geomParms empty = plate(kEmptyCavity, kSelAuto, 10 * kF);
  ASSERT_EQ(calc_geom_setup(empty, out), 0);
  const double physical = empty.d1Opd + 0.010 + empty.d2Opd;
  geom_totals(empty, opd, phys);
  EXPECT_TRUE(is_none(empty.d1Opd) && is_none(empty.d2Opd));
  EXPECT_NEAR(opd, physical, 1e-15);
  EXPECT_NEAR(phys, physical, 1e-15);
}

}  // namespace cavity_geometry_test
