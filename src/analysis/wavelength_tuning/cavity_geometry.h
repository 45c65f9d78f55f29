// The cavity geometry of a wavelength-tuning measurement: the air gaps a plate (or a plate between
// the reference and a return flat) needs so that every pair of surfaces beats at its own frequency,
// the tolerance bands of the expected path differences, the group index from two index samples and
// the shortest cavity the resolution factor resolves. Lengths in metres, tuning ranges in Hz; "no
// value" is kNone.
#pragma once
#include <cfloat>
#include <cmath>

namespace ftpsi_geom {

// The program's "no value" (files may carry the largest finite double for it).
constexpr double kNone = HUGE_VAL;
inline bool is_none(double x) { return x >= DBL_MAX; }

// Message numbers the computations answer (0: success).
enum : int {
  kMsgNotRequired = 532,
  kMsgRangeTooLarge = 533,
  kMsgRangeTooSmall = 534,
  kMsgGeometryError = 535,
  kMsgRequired = 536,
  kMsgThreeMedium = 537,
  kMsgScaleTooLarge = 541,
  kMsgInvalidParameter = 650,
  kMsgNoThickness = 879,
  kMsgNoIndex = 996,
};

// Cavity setup types and the keys of the geometry-type choice.
enum SetupType : int { kTwoSurface = 1, kThreeSurface = 2, kFourSurface = 3, kEmptyCavity = 4, kCustomCavity = 5 };
enum GeomTypeSel : int { kSelThin = 0, kSelThick = 1, kSelMedium = 2, kSelAuto = 3 };
enum CavityType : int { kNoCavity = 0, kThin = 1, kMedium = 2, kThick = 3 };

struct geomParms {
  int setupType;
  int geomTypeSel;
  int ratio;         // harmonic suppression key + 1: 3 for "2nd", 4 for "3rd"
  int minimizedGap;  // 1 D1, 2 D2
  int phaseResSel;   // 0 "High", 1 "Max", 2 "Custom"
  double resFactor;
  double maxTuneRange;
  double minTuneRange;
  double opdLimit;
  double refrIndex;
  double thickness;
  double groupIndex;
  double refrIndexCopy;
  int scanControlSel;  // 0 "Phase Res", 1 "Custom Acq"
  double geomScale;
  double d1Opd, d2Opd;
};

struct geomTolEntry {
  double opd, hi, lo;
  int which;  // 0 D1, 1 D2, 2 nT
};

struct geomTols {
  int setupType;
  int windowSel;  // 1 "Rectangular", 4 "Hamming", 5 "Blackman"
  int fso;        // harmonic key, 2 or 3
  int nBuckets;
  int count;
  geomTolEntry e[3];
};

// What the geometry computation leaves in its manager besides the gaps.
struct geomOutcome {
  int cavityType = kNoCavity;
  double geomScale = 1.0;
  bool resFactorChanged = false;  // "Max": g.resFactor now makes the needed range the full range
  double neededRange = kNone;     // the tuning range (Hz) put to the limits, once worked out
};

// Whether a geometry can be computed: 532 when none is required, for the plate setups 996 while
// the index is still 1.0 and then 879 while the thickness is 0.
int verify_geom_setup(bool required, int setupType, double refrIndex, double thickness);

// The gaps of g's setup into g.d1Opd/g.d2Opd; answers a message number or 0. `out` is filled as
// far as the computation got (its cavity type may be set when a later check fails).
int calc_geom_setup(geomParms& g, geomOutcome& out);

// The totals the computed gaps give: OPD (the plate at its group index when known) and physical
// length. The empty cavity of a homogeneity measurement keeps no gaps: d1/d2 become none and its
// OPD is the physical length.
void geom_totals(geomParms& g, double& totalOpd, double& totalPhysical);

// The tolerance bands of the first t.count entries (sorted by OPD) for a geometry of scale
// `geomScale`; always 0.
int calc_geom_tolerances(geomTols& t, double geomScale);
// The spectral width of the analysis window (4 Hamming, 5 Blackman, any other rectangular), in
// cycles over the scan: two cavities closer than it are not told apart.
double window_width(int windowSel);

// N1 + nu1 * dN/dnu from two index samples; kNone when the samples cannot give one.
double group_index(double lambda1, double n1, double lambda2, double n2);

// The shortest cavity OPD that `resFactor` and the full tuning range resolve.
double dmin(double resFactor, double maxTuneRange);

// The resolution factor "High" gives: 4 for plate and custom cavities; for a two-surface cavity by
// the fringe-increment key (0 "Auto", 1 "90 deg", 2 "45 deg", 3 "100 deg"), "Auto" taking 9 only
// for cavities longer than c * frameRate / (18 * tuningRate). 0 for an unknown increment.
double high_res_factor(int setupType, int increment, double minCavityOpd, double frameRate, double tuningRate);

enum : int { kMsgLengthTooLarge = 525, kMsgLengthTooSmall = 526, kMsgLengthInvalid = 538 };

// What the scan of one acquisition is worked out from.
struct scanInput {
  int mode = 7;           // acquisition mode key: 1 "Fringe" and 3 "Intens" take one frame
  int scanControl = 0;    // 0 "Phase Res", 1 "Custom Acq"
  int setupType = kTwoSurface;
  int cavityType = kNoCavity;
  int phaseResSel = 0;    // 0 "High", 1 "Max", 2 "Custom"
  int increment = 0;      // fringe-increment key
  int fso = 2;
  double resFactor = 4;
  double geomScale = 1;
  double minCavityOpd = kNone;  // the cavity manager's shortest OPD, metres
  double index = 1;                    // group index when known, else refractive index
  double thickness = 0;
  double frameRate = 60;
  double tuneRateL1 = 2e8;             // the rate limit that gives the largest bucket count
  double maxTuneRange = 0;             // the wave monitor's full range, Hz
  int maxBuckets = 3800;
  double minMeasurableOpd = 0, maxMeasurableOpd = kNone;
  double userFrames = 0, userTuneRange = 0;
};

// The bucket count of the scan; with "Max" a count above maxBuckets is capped and the factor in
// `in.resFactor` scaled down with it (`resScaled` set). Answers a message number or 0: a factor,
// cavity length or user count without a value gives no count but kMsgInvalidParameter.
int scan_buckets(scanInput& in, int& buckets, bool& resScaled);

// The tune range of the scan in Hz; a message number or 0.
int scan_range(const scanInput& in, double& range);

}  // namespace ftpsi_geom
