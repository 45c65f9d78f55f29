/*
 * Works out the air gaps of a cavity from the plate's optical thickness, then the tolerance bands,
 * bucket count and tuning range that go with them. The functions keep no state: results travel in
 * the caller's records, and failures come back as message numbers. The order of calls matters:
 * geom_totals reads the gaps calc_geom_setup stored, and scan_buckets may rewrite the resolution
 * factor that scan_range then uses. One relation runs through it all, range = factor * c / (2 *
 * path), so the shortest path sets the range needed.
 */
#include "analysis/wavelength_tuning/cavity_geometry.h"

#include <algorithm>
#include <cmath>


namespace ftpsi_geom {
namespace {
constexpr double kC = 299792458.0;

// A missing gap is skipped rather than compared, so the one gap of a three-surface cavity wins
// over its absent partner.
double smaller(double a, double b) {
  if (is_none(a)) return b;
  if (is_none(b)) return a;
  return std::min(a, b);
}
}  // namespace

int verify_geom_setup(bool required, int setupType, double refrIndex, double thickness) {
  if (!required) return kMsgNotRequired;
  if (setupType == kThreeSurface || setupType == kFourSurface || setupType == kEmptyCavity) {
    if (refrIndex == 1.0) return kMsgNoIndex;
    if (thickness == 0) return kMsgNoThickness;
  }
  return 0;
}

// Picks a cavity type, derives the gaps as powers of the ratio K times the plate's nT, then puts
// the range the shortest path needs to the limits. The gaps in g are written only after those
// checks pass.
int calc_geom_setup(geomParms& g, geomOutcome& out) {
  const double K = g.ratio;
  double R = g.resFactor;
  const double tmax = g.maxTuneRange, tmin = g.minTuneRange;
  const double nT = (is_none(g.groupIndex) ? g.refrIndex : g.groupIndex) * g.thickness;
  // A plate without an optical thickness has no frequency to keep apart from the gaps.
  if (!(nT > 0) || is_none(nT) || !(K > 0)) return kMsgInvalidParameter;
  if (g.phaseResSel == 1) R = 1;
  // The range that resolves the plate alone: a factor of 4 and nT = 10 mm need about 60 GHz.
  double F = R * kC / (2 * nT);
  // "Max" starts from a factor of 1 and moves up to 4 when the full range has room for it: tmax /
  // F = 10 gives R = 4 and leaves a ratio of 2.5.
  if (g.phaseResSel == 1 && tmax / F > 4) {
    R *= 4;
    F *= 4;
  }
  out.neededRange = F;
  const bool three = g.setupType == kThreeSurface;
  const bool four = g.setupType == kFourSurface || g.setupType == kEmptyCavity;
  int t = kNoCavity;
  if (three) {
    switch (g.geomTypeSel) {
      case kSelAuto:
        // The thick type's gap is K times shorter than the plate and so needs K times the range.
        // With K = 3, a full range above 3F gives thick, F up to 3F gives thin, and less than F is
        // an error.
        if (tmax > F * K) t = kThick;
        else if (tmax >= F) t = kThin;
        else return kMsgGeometryError;
        break;
      case kSelThick: t = kThick; break;
      case kSelThin: t = kThin; break;
      default: return kMsgGeometryError;
    }
  } else if (four) {
    switch (g.geomTypeSel) {
      case kSelAuto:
        // The same as tmax > F * K * K, because the shortest thick gap here is nT / K².
        if (tmax / K > F * K) t = kThick;
        else if (tmax > F * K) t = kMedium;
        else if (tmax >= F) t = kThin;
        else if (g.scanControlSel == 1) t = kThin;
        else return kMsgRangeTooLarge;
        break;
      case kSelThick: t = kThick; break;
      case kSelMedium: t = kMedium; break;
      case kSelThin: t = kThin; break;
      default: return kMsgGeometryError;
    }
  }
  const double s = (t == kThin || t == kMedium) ? g.geomScale : 1.0;
  double a = kNone, b = kNone, total = kNone;
  if (three) {
    // With K = 3 and nT = 9 mm the thick gap is 3 mm and the thin one, at scale 1, 27 mm.
    if (t == kThick) a = nT / K;
    else if (t == kThin) a = K * nT * s;
    else return kMsgInvalidParameter;
    total = a + nT;
  } else if (four) {
    // The three paths step by the ratio K. For K = 3, nT = 9 mm and scale 1 the gaps are 1 and 3
    // mm (thick), 3 and 27 mm (medium) or 27 and 81 mm (thin).
    if (t == kThick) {
      a = nT / (K * K);
      b = nT / K;
    } else if (t == kMedium) {
      a = nT / K * s;
      b = nT * K * s;
    } else if (t == kThin) {
      a = nT * K * s;
      b = nT * K * K * s;
    } else {
      return kMsgInvalidParameter;
    }
    total = a + nT + b;
  }
  out.cavityType = t;
  // F so far belongs to the plate; a shorter gap needs a range larger by nT / gap. The thin type
  // keeps F, its gaps being multiples of nT.
  if (t == kMedium) F = F * nT / a;
  else if (t == kThick) F = F * nT / smaller(a, b);
  out.neededRange = F;
  if (g.scanControlSel == 0) {
    if (F < tmin) return kMsgRangeTooSmall;
    if (F > tmax) return kMsgRangeTooLarge;
  }
  if (t == kMedium && s > 2.0) return kMsgScaleTooLarge;
  if (!is_none(total) && !is_none(g.opdLimit) && total > g.opdLimit) return kMsgInvalidParameter;
  // Up to here a is the shorter gap; this choice puts it in D2 instead of D1.
  if (g.setupType == kFourSurface && g.minimizedGap == 2) {
    g.d1Opd = b;
    g.d2Opd = a;
  } else {
    g.d1Opd = a;
    g.d2Opd = b;
  }
  if (g.phaseResSel == 1) {
    // The range grows in proportion to the factor, so this makes it fill tmax: R = 4 needing 40
    // GHz out of 100 GHz becomes 10.
    g.resFactor = R * tmax / F;
    out.resFactorChanged = true;
  }
  out.geomScale = s;
  // Two-surface and custom cavities have no gaps to compute, so both gaps have been set to none by
  // now.
  return (g.setupType == kTwoSurface || g.setupType == kCustomCavity) ? kMsgInvalidParameter : 0;
}

// The index multiplies the plate only, as the gaps are air: n = 1.5, 10 mm of plate and a 5 mm gap
// give an OPD of 20 mm and a length of 15 mm. For an empty cavity the gaps are cleared at the end,
// so run calc_geom_setup again before a second call.
void geom_totals(geomParms& g, double& totalOpd, double& totalPhysical) {
  const double n = is_none(g.groupIndex) ? g.refrIndex : g.groupIndex;
  totalOpd = g.d1Opd + n * g.thickness;
  totalPhysical = g.d1Opd + g.thickness;
  if (!is_none(g.d2Opd)) {
    totalOpd += g.d2Opd;
    totalPhysical += g.d2Opd;
  }
  if (g.setupType == kEmptyCavity) {
    g.d1Opd = g.d2Opd = kNone;
    totalOpd = totalPhysical;
  }
}

int calc_geom_tolerances(geomTols& t, double geomScale) {
  int k = 0;
  if (t.setupType == kThreeSurface) {
    k = t.fso + 1;
    t.count = 2;
  } else if (t.setupType == kFourSurface) {
    k = t.fso + 2;
    t.count = 3;
  } else {
    t.count = 0;
    return 0;
  }
  // Missing paths go last and count as equal among themselves, which keeps the ordering
  // consistent. All three entries are sorted even when only two get a band, so an unused entry
  // must have no value to stay behind them.
  std::stable_sort(t.e, t.e + 3, [](const geomTolEntry& x, const geomTolEntry& y) {
    if (is_none(x.opd) || is_none(y.opd)) return !is_none(x.opd) && is_none(y.opd);
    return x.opd < y.opd;
  });
  // Only a damaged record carries another window: it is taken as the rectangular one.
  const double width = window_width(t.windowSel);
  // The relative half width: fso = 2 with three surfaces gives k = 3, and 100 buckets with a
  // rectangular window give 1/3 - 0.01 = 0.323. Without buckets, or with too few, 0.05 is used.
  double d = t.nBuckets > 0 ? 1.0 / k - width / t.nBuckets : -1;
  if (d < 0) d = 0.05;
  const double vmin = t.e[0].opd;
  const double A = d * vmin, B = 0.02 * vmin;
  const double g = geomScale > 0 ? geomScale : 1.0;
  for (int i = 0; i < t.count; ++i) {
    geomTolEntry& e = t.e[i];
    // The plate gets 1% of the shortest path on either side, a gap the wider A reduced by the
    // scale.
    const double half = e.which == 2 ? B / 2 : A / g;
    e.hi = e.opd + half;
    e.lo = e.opd - half;
  }
  // Must follow the loop, as it replaces the lower limit of the shortest path with one 2% below
  // it.
  t.e[0].lo = vmin - B;
  return 0;
}

double window_width(int windowSel) { return windowSel == 4 ? 1.65 : windowSel == 5 ? 2.15 : 1.0; }

double group_index(double lambda1, double n1, double lambda2, double n2) {
  if (is_none(n2) || is_none(lambda2) || lambda2 == 0) return kNone;
  if (is_none(lambda1) || lambda1 == 0 || is_none(n1)) return kNone;
  // Samples this close would make the slope below a quotient of tiny differences, or divide by
  // zero.
  if (std::fabs(lambda1 - lambda2) < 1e-9 || std::fabs(n1 - n2) < 1e-5) return kNone;
  const double nu1 = kC / lambda1, nu2 = kC / lambda2;
  return n1 * (1 + (nu1 / n1) * ((n2 - n1) / (nu2 - nu1)));
}

double dmin(double resFactor, double maxTuneRange) {
  if (!(maxTuneRange > 0) || is_none(maxTuneRange) || is_none(resFactor)) return kNone;
  return resFactor * kC / maxTuneRange / 2;
}

double high_res_factor(int setupType, int increment, double minCavityOpd, double frameRate, double tuningRate) {
  if (setupType != kTwoSurface) return 4;
  switch (increment) {
    case 2: return 4;
    case 1: return 8;
    case 3: return 9;
    case 0: {
      // A cavity without a length (none) is not taken as the longest one.
      if (is_none(minCavityOpd) || !(tuningRate > 0)) return 4;
      // At 60 frames per second and a tuning rate of 2e8 Hz/s the limit is about 5 m.
      return minCavityOpd > (1.0 / 9) * kC * frameRate / (2 * tuningRate) ? 9 : 4;
    }
    default: return 0;
  }
}

namespace {
// A bucket count from the cells' values: a value missing from them (no value, carried as
// infinity) or out of reach of a count makes none.
bool bucket_count(double x, int& count) {
  // The negated test also refuses NaN, and the bound comes before the cast because converting an
  // out-of-range double to int is undefined.
  if (!(x >= 0 && x < 2147483647.0)) return false;
  count = int(x);
  return true;
}
bool round_half_up(double x, int& count) { return bucket_count(x + 0.5, count); }
}  // namespace

int scan_buckets(scanInput& in, int& buckets, bool& resScaled) {
  resScaled = false;
  buckets = 0;
  if (in.mode == 1 || in.mode == 3) {
    buckets = 1;
    return 0;
  }
  double R = in.resFactor;
  const int F = in.fso + 1;
  if (in.scanControl == 1) {
    // The user's own count, still held to the monitor's maximum under "Max" below.
    if (!bucket_count(in.userFrames, buckets)) return kMsgInvalidParameter;
  } else if (in.setupType == kTwoSurface) {
    const double d = in.minCavityOpd;
    // Under "Max" the factor is what the full range yields on this cavity, the range formula
    // solved for R.
    if (in.phaseResSel == 1) R = 2 * d * in.maxTuneRange / kC;
    double times = 0;
    switch (in.increment) {
      case 3: times = 3.6; break;
      case 1: times = 4; break;
      case 2: times = 8; break;
      // Multipliers and the factors of high_res_factor pair up to about 32 buckets: 4 * 8, 8 * 4
      // and 9 * 3.6 = 32.4. "Auto" therefore has to switch at the same cavity length in both
      // places.
      case 0: times = d <= (in.frameRate * kC / (2 * in.tuneRateL1)) / 9 ? 8 : 3.6; break;
      default: times = 0;
    }
    if (!round_half_up(R * times, buckets)) return kMsgInvalidParameter;
  } else if (in.setupType == kThreeSurface) {
    // With fso = 2, F is 3 and the sum is 13, so a factor of 4 at scale 1 gives 52 buckets; the
    // four-surface sum of 40 gives 160.
    if (!round_half_up(R * (1 + F + F * F) * in.geomScale, buckets)) return kMsgInvalidParameter;
  } else if (in.setupType == kFourSurface || in.setupType == kEmptyCavity) {
    if (!round_half_up(R * (1 + F + F * F + F * F * F) * in.geomScale, buckets)) return kMsgInvalidParameter;
  }
  if (in.phaseResSel == 1) {
    if (in.maxBuckets < buckets && buckets > 0) {
      // The factor shrinks with the count: 7600 buckets capped at 3800 halve it, and scan_range
      // then gives half the range.
      R *= double(in.maxBuckets) / buckets;
      buckets = in.maxBuckets;
    }
    in.resFactor = R;
    resScaled = true;
  }
  return 0;
}

int scan_range(const scanInput& in, double& range) {
  range = 0;
  if (in.mode == 1 || in.mode == 3) return 0;
  if (in.mode != 7) {
    range = -4.0;
    return 0;
  }
  if (in.scanControl == 1) {
    range = in.userTuneRange;
    return 0;
  }
  const double R = in.resFactor, d = in.minCavityOpd;
  const int F = in.fso + 1;
  switch (in.setupType) {
    case kTwoSurface:
      if (d == 0 || is_none(d)) return kMsgLengthInvalid;
      if (d < in.minMeasurableOpd) return kMsgLengthTooSmall;
      if (d > in.maxMeasurableOpd) return kMsgLengthTooLarge;
      range = R * kC / (2 * d);
      break;
    case kThreeSurface:
    case kFourSurface:
      if (d == 0 || is_none(d)) return kMsgLengthInvalid;
      range = R * kC / (2 * d);
      break;
    case kEmptyCavity:
      if (!(in.index * in.thickness > 0)) return kMsgLengthInvalid;
      range = R * kC / (in.index * 2 * in.thickness);
      // The range above is the plate's; the shortest gap is F (medium) or F² (thick) times
      // shorter, before scaling, and needs that much more.
      if (in.cavityType == kMedium) range *= F / in.geomScale;
      else if (in.cavityType == kThick) range *= double(F) * F / in.geomScale;
      break;
    default: break;
  }
  return 0;
}

}  // namespace ftpsi_geom
