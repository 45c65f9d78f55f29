// The phase and film-thickness profile cells: processing, filtering and the on-demand analyses.
#include <cmath>
#include <cstring>
#include <numbers>

#include "analysis/kernels/spline_filter.h"
#include "analysis/texture/profiles/profile_extraction.h"
#include "analysis/texture/filters/profile_filters.h"
#include "analysis/texture/fits/profile_fit.h"
#include "analysis/texture/spectra/profile_spectrum.h"
#include "analysis/texture/statistics/profile_roughness.h"
#include "cells/phase/phase_profile_cell.h"
#include "cells/profiles/profile_result_cells.h"
#include "core/errors.h"
#include "core/record_owner.h"
#include "core/record_alloc.h"
#include "cells/managers/filter_mgr.h"
#include "runtime/class.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "units/no_value.h"
#include "toolkit/geometry/pt_pair.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {


constexpr int32_t kMsgNoData = 841;

// An infinite or NaN width counts as no width, as does anything up to 1, so the wide samplers run
// from just above 1: a width of 1.5 takes them, 1 does not.
bool plain_width(double w) { return !std::isfinite(w) || w <= 1; }

// The order of the names must follow ph_slc::Removal, as the selection key is the index. A key
// outside 0 to 3 gives an empty string and no read past the table.
const char* removal_name(int32_t rem) {
  static const char* const names[] = {"Piston", "Line", "Circle", "None"};
  return rem >= 0 && rem <= 3 ? names[rem] : "";
}

// The format must hold exactly one %s and no other conversion. A result longer than 159 characters
// is cut, not overrun.
std::string with_name(const char* format, int32_t rem) {
  char text[160];
  std::snprintf(text, sizeof text, format, removal_name(rem));
  return text;
}

constexpr const char* kNotEnough = " Unable to remove %s from profile. \n Not enough data. ";
constexpr const char* kRefOutsideText = " Unable to remove %s from profile. \n Ref Pts are outside the data. ";
constexpr const char* kNoDataAtRef = " Unable to fit Line to profile. \n No data at Ref Pts. ";

// The text of a message number the filter answers.
std::string filter_message(int32_t n) {
  // These numbers get the cell's own wording; any other, such as one that filterData takes from
  // errorNumToMessage, is looked up by messageText.
  switch (n) {
    case kMsgNoData: return " No valid data points. ";
    case filter_mgr::kMsgBandNeedsFft: return " Select FFT Filter Type when using this Filter control setting. ";
    case filter_mgr::kMsgBadWavelength: return " Invalid filter wavelength. ";
    case kMsgLateralCalibration: return " Lateral calibration required. ";
    case kMsgOutOfMemory: return " Out of memory. ";
    default: return messageText(n);
  }
}

// No-data heights lie at or above kNoDataMin, so one comparison tells a measured height from a
// missing one.
bool valid(int32_t z) { return z < kNoDataMin; }

// The distance from the first to the last point, plus one.
double end_to_end(const slice* s) {
  // The added one counts both end pixels: points at x = 0 and x = 9 on one row give 10. An empty
  // profile has length 0, not infinity.
  if (s->count < 1) return 0;
  return std::hypot(s->items[0].x - s->items[s->count - 1].x, s->items[0].y - s->items[s->count - 1].y) + 1;
}

// The two-point line through the values at i1 and i2 (its point count the valid points in
// [i1, i2)); false when it cannot be made.
bool two_point_line(const slice* s, int32_t i1, int32_t i2, curvInfo* fit) {
  *fit = curvInfo{};
  // Both indexes must lie inside the profile. A reversed pair passes this test but counts no
  // points below, so it is refused there.
  if (i1 < 0 || i2 < 0 || i1 >= s->count || i2 >= s->count || i2 == i1) return false;
  int32_t n = 0;
  for (int32_t k = i1; k < i2; ++k) n += valid(s->items[k].z);
  // The count is stored before the line is accepted, so that removeFit can tell a span without
  // valid points (0) from one whose end point is missing (above 0).
  fit->npoints = n;
  if (!n || !valid(s->items[i1].z) || !valid(s->items[i2].z)) return false;
  fit->type = 1;
  // The slope is per point index, not per unit of x. Heights 100 at index 10 and 160 at index 40
  // give a slope of 60 / 30 = 2 and an offset of 100 - 2 * 10 = 80.
  fit->x_coef = double(s->items[i2].z - s->items[i1].z) / (i2 - i1);
  fit->offset = s->items[i1].z - fit->x_coef * i1;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- helpers

std::string PhSlcCore::filterMessage(int32_t n) { return filter_message(n); }
bool PhSlcCore::twoPointLine(const slice* s, int32_t i1, int32_t i2, curvInfo* fit) {
  return two_point_line(s, i1, i2, fit);
}
std::string PhSlcCore::removalMessage(const char* format, int32_t rem) { return with_name(format, rem); }

// Metres per pixel. Infinity stands for "not calibrated", whether the model is absent or does not
// answer, so callers test the result with isfinite before using it.
double PhSlcCore::lateralRes() const {
  rt::Object* m = masterModel();
  return m && m->respondsTo(rt::sel<"lateralRes">) ? m->perform(rt::sel<"lateralRes">).dbl() : HUGE_VAL;
}

// The converter has priority; without one the resolution is used. At 2e-6 m per pixel, 500 pixels
// become 500 * 2e-6 * 1000 = 1 mm.
double PhSlcCore::pixelsToMm(double pixels) const {
  if (lateralCvt_ && lateralCvt_->respondsTo(rt::sel<"convert:from:to:">))
    return lateralCvt_->perform(rt::sel<"convert:from:to:">, pixels, kLateralUnits, kMillimetres).dbl();
  const double res = lateralRes();
  return std::isfinite(res) && res > 0 ? pixels * res * 1000 : HUGE_VAL;
}

// Returns the cell so that process can leave with one statement. The text is kept in message_ even
// when there is no model to show it.
DataCell* PhSlcCore::fail(const std::string& text) {
  setDataValid(0);
  message_ = text;
  if (rt::Object* app = masterModel()) {
    if (app->respondsTo(rt::sel<"errorNum:">)) app->perform(rt::sel<"errorNum:">, -1);
    if (app->respondsTo(rt::sel<"errorMessageSTR:">)) app->perform(rt::sel<"errorMessageSTR:">, text.c_str());
  }
  userAbortFlag = 1;
  return this;
}

// The slice must already have its final point count, as buildProfiles arranges. A width above 1
// wins over the interpolation parameter. The flags are only raised here and cleared in process, so
// one wide segment is enough for the whole cell to report its width.
void PhSlcCore::sampleSegment(const datamat* m, const PtPair* d, slice* s) {
  int first = -1, last = -1;
  if (!plain_width(width_)) {
    mt_wide_line_slice(m, d->x1(), d->y1(), d->x2(), d->y2(), width_, s, &first, &last);
    interpolated_ = 1;
    wide_ = true;
  } else if (interp_ && interp_->state()) {
    mt_interp_line_slice(m, d->x1(), d->y1(), d->x2(), d->y2(), s, &first, &last);
    interpolated_ = 1;
  } else {
    mt_line_slice(m, d->x1(), d->y1(), d->x2(), d->y2(), s, &first, &last);
  }
}

// ---------------------------------------------------------------- building the profiles

std::string PhSlcCore::sampleCircle(const datamat* m, int32_t i, const PtPair* d, bool searchCentre) {
  slice* s = slices_[static_cast<size_t>(i)];
  // A slice length of 5 pixels or less, or one that is not finite, is ignored in favour of the
  // definition's own length.
  const double R = std::isfinite(length1_) && length1_ > 5 ? length1_ : d->lineLength();
  const auto r = static_cast<int32_t>(R);
  // About one point per pixel of circumference: a radius of 20 gives 125.66, cut to 125 points.
  if (dm_resize_slice(s, static_cast<int32_t>(2 * std::numbers::pi * R), 0)) return " Out of memory. ";
  // The search needs both the caller's consent and the mode. The circle about the centre it finds
  // is sampled without regard to the width.
  if (searchCentre && mode_ == slice_modes::kCircMinPv) {
    double cx = HUGE_VAL, cy = HUGE_VAL;
    int pv = 0, count = 0;
    (void)mt_find_circle_center(m, 1, R, &cx, &cy, &pv, &count);
    mt_circle_slice(m, cx, cy, R, s);
  } else {
    // The map window's centre in "Circ Ctr" mode, else the definition's first point.
    const double cx = mode_ == slice_modes::kCircCtr ? HUGE_VAL : d->x1();
    const double cy = mode_ == slice_modes::kCircCtr ? HUGE_VAL : d->y1();
    if (plain_width(width_)) {
      mt_circle_slice(m, cx, cy, r, s);
    } else {
      mt_wide_circle_slice(m, cx, cy, R, width_, s);
      wide_ = true;
    }
  }
  interpolated_ = 1;
  sm_set_arc_positions(static_cast<uint32_t>(r), s);
  radius_.items[i] = R;
  // Taken after the arc positions are set, because end_to_end reads the points' x and y.
  length_.items[i] = end_to_end(s);
  return {};
}

// Fills the profiles by one of three routes: ring averages for modes 6 and 9, polylines, or one
// segment or circle per definition. The first failure ends the work and its text is returned,
// leaving earlier profiles already sampled, so the caller must then treat the data as invalid.
std::string PhSlcCore::buildProfiles(const datamat* m) {
  const int32_t n = sliceCount();
  // The first definition alone decides whether the whole set is treated as polylines.
  const auto* first = defs_->at(0);
  const bool poly = first && first->isKindOf(rt::OrdCltn::staticClass());
  if (mode_ == 6 || mode_ == 9) {
    // The average-radius profile from the first definition; the others stay empty.
    for (int32_t i = 0; i < n; ++i) {
      // Emptied first, so that the profiles after the first have no points, and infinite radius
      // and length, whatever the previous run left in them.
      slices_[static_cast<size_t>(i)]->count = 0;
      radius_.items[i] = length_.items[i] = HUGE_VAL;
    }
    PtPair* d = segmentAt(defs_, 0);
    if (!d) return {};
    const double R = d->lineLength();
    // One point per whole pixel of radius, so a line of length 50.7 gives 50 points, for the radii
    // 1 to 50.
    const auto count = static_cast<int32_t>(R);
    slice* s = slices_[0];
    if (dm_resize_slice(s, count, 0)) return " Out of memory. ";
    SliceOwner circle;
    for (int32_t k = 1; k <= count; ++k) {
      // Radius k is stored at index k - 1 with x = k and y = 0, which makes x the radius. The
      // height starts as no data and stays so if the ring has no mean.
      slice_pt& p = s->items[k - 1];
      p = {k, 0, kNoData};
      // The ring grows with its radius: 6 points at radius 1, 62 at radius 10.
      const auto points = static_cast<int32_t>(2 * std::numbers::pi * k);
      if (points < 2) continue;
      if (dm_resize_slice(&circle.a, points, 0)) return " Out of memory. ";
      mt_circle_slice(m, d->x1(), d->y1(), k, &circle.a);
      double mean = 0;
      // Rounds to the nearest whole height, with halves going up: 12.5 becomes 13 and -2.5 becomes
      // -2.
      if (sm_mean(&circle.a, &mean) == 0) p.z = static_cast<int32_t>(std::floor(mean + 0.5));
    }
    radius_.items[0] = length_.items[0] = R;
    interpolated_ = 1;
    return {};
  }
  // Mode 12 takes the polyline route even if the first definition is not a collection. Such
  // profiles have no radius, hence the infinity.
  if (poly || mode_ == 12) {
    for (int32_t i = 0; i < n; ++i) {
      if (int err = samplePolyline(m, i)) return errorNumToText(err);
      radius_.items[i] = HUGE_VAL;
    }
    return {};
  }
  for (int32_t i = 0; i < n; ++i) {
    PtPair* d = segmentAt(defs_, i);
    slice* s = slices_[static_cast<size_t>(i)];
    // A missing definition is not a failure: its profile is left empty and the others are still
    // built.
    if (!d) {
      s->count = 0;
      radius_.items[i] = length_.items[i] = HUGE_VAL;
      continue;
    }
    if (!linear_) {
      const std::string text = sampleCircle(m, i, d, true);
      if (!text.empty()) return text;
      continue;
    }
    // The slice is sized before sampling because sampleSegment takes it as it is and does not
    // resize it.
    if (dm_resize_slice(s, d->pixelLength(), 0)) return " Out of memory. ";
    sampleSegment(m, d, s);
    radius_.items[i] = HUGE_VAL;
    length_.items[i] = end_to_end(s);
  }
  return {};
}

// ---------------------------------------------------------------- removal, test points, sizes

std::string PhSlcCore::removeFit(int32_t rem, bool allProfiles, bool twoPoint, bool useRef, double ref1,
                                 double ref2) {
  // Declared outside the loop on purpose: when a single fit serves all the profiles, the one made
  // from the first profile is still here for the later ones.
  curvInfo fit{};
  int32_t fitted = 0;
  SliceOwner work;
  for (int32_t i = 0; i < sliceCount(); ++i) {
    slice* s = slices_[static_cast<size_t>(i)];
    if (fitted == 0 || allProfiles) {
      const int32_t N = s->count;
      int32_t lo = 0, hi = N - 1;
      if (useRef) {
        // Turns reference points in millimetres into point indexes. For a 2 mm profile of 200
        // points, 0.5 and 1.5 become 50 and 150. With useRef off the fit spans the whole profile.
        const double len = pixelsToMm(length_.items[i]);
        lo = static_cast<int32_t>(std::floor(ref1 / len * N + 0.5));
        hi = static_cast<int32_t>(std::floor(ref2 / len * N + 0.5));
        // Refused when the first point falls on or after the last index, as no span would remain.
        // A second point past the end is let through: the polynomial fit then runs to the end,
        // while the two-point line refuses it.
        if (lo >= N - 1) return with_name(kRefOutsideText, rem);
      }
      if (useRef && rem == ph_slc::kLine && twoPoint) {
        if (!two_point_line(s, lo, hi, &fit)) {
          // When each profile has its own fit, one with no valid points in the span is passed over
          // unchanged. A span with points but without a height at either end stops the removal.
          if (allProfiles && fit.npoints == 0) continue;
          return kNoDataAtRef;
        }
      } else {
        const slice* source = s;
        if (N < 1) {
          fit = curvInfo{};
        } else {
          // The points outside the span are blanked in a copy. Blanking them in the profile would
          // lose them, whereas the fit is meant to be subtracted from the full profile.
          if (lo > 0 || hi < N - 1) {
            if (dm_resize_slice(&work.a, N, 0)) return " Out of memory. ";
            std::memcpy(work.a.items, s->items, sizeof(slice_pt) * static_cast<size_t>(N));
            for (int32_t k = 0; k < N; ++k)
              if (k < lo || k > hi) work.a.items[k].z = kNoData;
            source = &work.a;
          }
          // The removal key is passed directly as the fit type, so the values of kPiston, kLine
          // and kCircle must keep matching what sm_fit_poly expects. kNone must not get here;
          // process sees to that.
          sm_fit_poly(rem, source, &fit);
        }
        if (allProfiles && fit.npoints == 0) continue;
        // Three valid points are required even for a piston or a line.
        if (fit.npoints < 3) return with_name(kNotEnough, rem);
      }
    }
    // The limit is 1 rather than 3 because of the two-point line: with indexes 10 and 11 the
    // half-open span counts a single point, yet the line is good.
    if (fit.npoints >= 1) {
      sm_remove_fit(s, &fit);
      ++fitted;
    }
  }
  // Reached with nothing fitted when every profile was passed over for want of valid points, or
  // when there are no profiles.
  if (!fitted) return with_name(kNotEnough, rem);
  return {};
}

// Both limits are kept: in a 2 mm profile of 200 points, test points 0.5 and 1.5 leave indexes 50
// to 150, which is 101 points. Points outside become no data but stay in place, so count and
// length do not change.
void PhSlcCore::maskToTestPoints(double t1, double t2) {
  for (int32_t i = 0; i < sliceCount(); ++i) {
    slice* s = slices_[static_cast<size_t>(i)];
    const int32_t N = s->count;
    const double len = pixelsToMm(length_.items[i]);
    const double j1 = std::floor(t1 / len * N + 0.5), j2 = std::floor(t2 / len * N + 0.5);
    for (int32_t k = 0; k < N; ++k)
      if (k < j1 || k > j2) s->items[k].z = kNoData;
  }
}

bool PhSlcCore::peakValleysAndSizes() {
  // Starting values that any real height replaces. The peak still being minus infinity at the end
  // is how the method knows that no profile had a valid point.
  overallPeak_ = -HUGE_VAL;
  overallValley_ = HUGE_VAL;
  const auto* first = defs_->at(0);
  const bool poly = first && first->isKindOf(rt::OrdCltn::staticClass());
  for (int32_t i = 0; i < sliceCount(); ++i) {
    const slice* s = slices_[static_cast<size_t>(i)];
    // An empty or wholly invalid profile gets an infinite size and does not stop the others.
    if (s->count < 1 || !profilePeakValley(i)) {
      size_.items[i] = HUGE_VAL;
      continue;
    }
    int f = 0, l = 0;
    // The peak and valley were just found, so a valid point must exist and this range cannot be
    // missing.
    if (!validRange(s, &f, &l)) error("Impossible error");
    // The size spans the first to the last valid point, unlike length_, which includes no-data
    // ends. Valid points from x = 3 to x = 12 on one row give 10.
    size_.items[i] = poly ? polylineSize(i)
                          : std::hypot(s->items[f].x - s->items[l].x, s->items[f].y - s->items[l].y) + 1;
  }
  return overallPeak_ != -HUGE_VAL;
}

// ---------------------------------------------------------------- processing

DataCell* PhSlcCore::process() {
  // Invalid until the very end, so that each early return below leaves the data invalid without
  // further work.
  setDataValid(0);
  // The on-demand results belong to the old profiles. With their flags at 0, the next request for
  // each computes it again.
  curvValid_ = areaValid_ = autocovValid_ = spectrumValid_ = afcValid_ = probValid_ = 0;
  interpolated_ = 0;
  wide_ = false;
  message_.clear();
  if (probPlot_ && probPlot_->respondsTo(rt::sel<"dataValid:">)) probPlot_->perform(rt::sel<"dataValid:">, 0);
  rt::Object* source = dataSource();
  if (!source) return this;
  const datamat* m = sourceMap();
  if (!m) return this;
  const bool f = film();
  const auto* firstDef = defs_->at(0);
  const bool poly = firstDef && firstDef->isKindOf(rt::OrdCltn::staticClass());
  if (f && (poly || mode_ == 12)) {
    // The film cell makes no polyline profiles: they are emptied and the data stays invalid.
    for (slice* s : slices_) s->count = 0;
    return this;
  }
  // A cell without the removal parameter behaves as "None". The fit and reference cells are read
  // only in the branch this rules out, so they may be null in that case.
  const int32_t rem = rem_ ? rem_->selectionKey() : ph_slc::kNone;
  const bool useTst = useTst_->state() != 0;
  const double res = lateralRes();
  bool allProfiles = true, twoPoint = false, useRef = false;
  double ref1 = 0, ref2 = 0, tst1 = 0, tst2 = 0;
  if (rem != ph_slc::kNone) {
    // The parameters are read and checked before any sampling, so a bad setting fails before the
    // profiles are touched.
    allProfiles = fit_->selectionKey() == 1;
    twoPoint = lineType_->selectionKey() == 1;
    useRef = useRef_->state() != 0;
    if (useRef) {
      if (!std::isfinite(res)) return fail(" Lateral calibration required to use Tst Pts or Ref Pts. ");
      ref1 = ref1_->number();
      ref2 = ref2_->number();
      // Written as a negated comparison so that equal values and NaN are refused as well.
      if (!(ref1 < ref2)) return fail(" Ref Pt 1 must be less than Ref Pt 2. ");
    } else if (twoPoint) {
      // The two-point line takes its ends from the reference points, so there is nothing to draw
      // it through without them.
      return fail(" Two point line fit requires Ref Pts. ");
    }
  }
  if (useTst) {
    if (!std::isfinite(res)) return fail(" Lateral calibration required to use Tst Pts. ");
    tst1 = tst1_->number();
    tst2 = tst2_->number();
    if (!(tst1 < tst2)) return fail(" Tst Pt 1 must be less than Tst Pt 2. ");
  }
  std::string text = buildProfiles(m);
  if (!text.empty()) return fail(text);
  if (normal_->state() && (linear_ || poly || mode_ == 12)) {
    for (slice* s : slices_) {
      int first = 0, last = 0;
      if (!validRange(s, &first, &last) || first == 0) continue;
      const int32_t n = s->count;
      // Moves the first valid point to index 0. With 10 points and the first valid one at 3,
      // points 3 to 9 go to 0 to 6 and 7 to 9 become no data. Copying upwards works in place
      // because the source is always ahead of the target. The count stays the same, so length_
      // still fits.
      for (int32_t k = 0; k + first < n; ++k) s->items[k] = s->items[k + first];
      for (int32_t k = n - first; k < n; ++k) s->items[k].z = kNoData;
    }
  }
  if (rem != ph_slc::kNone) {
    text = removeFit(rem, allProfiles, twoPoint, useRef, ref1, ref2);
    if (!text.empty()) return fail(text);
  }
  // Placed here so that this cell gets the profiles after the removal but before the filter and
  // the mask change them.
  if (iso_) iso_->calcPtISO(&slices_, sliceCount());
  if (int32_t msg = filterData()) return fail(filter_message(msg));
  // Masking follows the filter so that the filter still has the neighbours outside the test
  // points, and precedes the peak search so that only heights between them count.
  if (useTst) maskToTestPoints(tst1, tst2);
  if (!peakValleysAndSizes()) return this;
  // From here on the values actually used are copied to the attribute cells. A run that failed
  // above does not reach this, so it does not report its settings as used.
  widthA_->number(wide_ ? width_ : 1);
  normalA_->state(normal_->state());
  if (remA_) remA_->selectionKey(rem);
  if (rem != ph_slc::kNone) {
    fitA_->selectionKey(fit_->selectionKey());
    if (rem == ph_slc::kLine) lineTypeA_->selectionKey(lineType_->selectionKey());
    if (useRef) {
      ref1A_->number(ref1);
      ref2A_->number(ref2);
    }
  }
  if (useTst) {
    tst1A_->number(tst1);
    tst2A_->number(tst2);
  }
  interpA_->state(interpolated_);
  setDataValid(1);
  dataNeeded(0);
  return this;
}

// ---------------------------------------------------------------- filtering

int32_t PhSlcCore::filterData() {
  // Filters the profiles in place, one after another, and stops at the first failure. Profiles
  // before it are then already filtered, so a non-zero answer must invalidate the data, as process
  // does through fail.
  const bool f = film();
  const double res = lateralRes();
  // Zero is ruled out along with infinity because the resolution is a divisor when the cutoffs are
  // recorded.
  const bool calibrated = std::isfinite(res) && res != 0;
  gauss_ = 0;
  const int32_t kind = filter_->selectionKey();
  filterA_->selectionKey(kind);
  if (kind == filter_mgr::kOff) return 0;
  const int32_t type = type_->selectionKey();
  const int32_t window = winSize_->selectionKey();
  typeA_->selectionKey(type);
  winSizeA_->selectionKey(window);
  loFreq_ = loWave_ = hiFreq_ = hiWave_ = HUGE_VAL;
  const char pass = kind == filter_mgr::kBandReject ? 0 : 1;
  const bool highPass = kind == filter_mgr::kHighPass;
  // The unfiltered copy belongs to this function until it is put into originals_; kept records
  // that handover, so that the exit below does not free it twice.
  slice* original = nullptr;
  bool kept = false;
  int32_t answer = 0;
  double c1 = HUGE_VAL, c2 = HUGE_VAL;
  // A cutoff in cycles per point from a frequency / wavelength parameter pair.
  auto fixed = [&](NumPC* freq, NumPC* wave, double* c) {
    // The frequency wins if both are set. At 2e-6 m per point, 1000 per metre gives 0.002 cycles
    // per point, and so does a wavelength of 0.001 m. False means that neither has a value.
    const double fv = freq->number(), wv = wave->number();
    if (is_no_value(fv) && is_no_value(wv)) return false;
    *c = (!is_no_value(fv) ? fv : 1 / wv) * res;
    return true;
  };
  for (int32_t i = 0; i < sliceCount() && !answer; ++i) {
    slice* s = slices_[static_cast<size_t>(i)];
    const int32_t N = s->count;
    if (N < 1) {
      // One empty profile fails the filtering as a whole, even if others have points.
      answer = kMsgNoData;
      break;
    }
    // Only the first profile's unfiltered points are kept. The comparison relies on the order of
    // the filter type constants, as does the one that records the cutoffs after the loop.
    if (i == 0 && type >= filter_mgr::kFftAuto) {
      if (type == filter_mgr::kRobustGauss) {
        if (ra_) ra_->doMean(0);
        if (rms_) rms_->doMean(0);
      }
      // The previous run's copy is freed first, so that the new one takes its place at the front
      // instead of pushing it back.
      if (!originals_.empty()) {
        dm_free_slice(originals_.front());
        delete originals_.front();
        originals_.erase(originals_.begin());
      }
      original = new slice;
      dm_init_slice(original);
      if (dm_resize_slice(original, N, 0)) {
        delete original;
        return kMsgOutOfMemory;
      }
      std::memcpy(original->items, s->items, sizeof(slice_pt) * static_cast<size_t>(N));
    }
    // Reset for each profile because the automatic cutoffs depend on its point count. After the
    // loop they hold the last profile's values, and those are recorded.
    c1 = c2 = HUGE_VAL;
    int err = 0;
    char message[256] = "";
    const double tension = tension_ ? tension_->number() : 0;
    // Takes wavelengths in metres and passes them on in millimetres, with the point spacing in
    // micrometres: 2e-6 m and 0.001 m become 2 and 1. The high pass uses the first wavelength, the
    // low pass the second and the band filters both; a cutoff not in use is infinite, which makes
    // its wavelength 0 here.
    auto spline = [&](double w1, double w2) {
      const int robust = (type == filter_mgr::kRobustGauss || type == filter_mgr::kRobustGaussAuto) ? SPLINE_ROBUST : SPLINE_PLAIN;
      const double dx = res * 1e6;
      if (kind == filter_mgr::kHighPass) return sm_filter_spline(s, dx, w1 * 1000, tension, 1, robust);
      if (kind == filter_mgr::kLowPass) return sm_filter_spline(s, dx, w2 * 1000, tension, 0, robust);
      return sm_filter_spline_band(s, dx, w1 * 1000, w2 * 1000, tension, pass, robust);
    };
    switch (type) {
      case filter_mgr::kAverage:
      case filter_mgr::kMedian:
      case filter_mgr::kTwoSigma:
        // The window filters have a single width, so they cannot describe a band.
        if (kind == filter_mgr::kBandPass || kind == filter_mgr::kBandReject) {
          answer = filter_mgr::kMsgBandNeedsFft;
          break;
        }
        err = type == filter_mgr::kAverage  ? sm_filter_average(s, window, highPass ? 1 : 0)
              : type == filter_mgr::kMedian ? sm_filter_median(s, window, highPass ? 1 : 0)
                                : sm_filter_2sigma(s, window, highPass ? 1 : 0);
        break;
      case filter_mgr::kFftFixed:
      case filter_mgr::kGauss:
      case filter_mgr::kRobustGauss:
        // Cutoffs entered in physical units cannot be turned into cycles per point without the
        // resolution.
        if (!calibrated) {
          answer = kMsgLateralCalibration;
          break;
        }
        if (f && kind == filter_mgr::kLowPass) {
          // The film cell's low pass takes the high cutoff, as the phase profile's does.
          if (!fixed(hiFreqP_, hiWaveP_, &c2)) answer = filter_mgr::kMsgBadWavelength;
        } else {
          // For the phase profile a low pass asks for the high cutoff only, a high pass for the
          // low cutoff only, and a band for both.
          if (kind != filter_mgr::kLowPass && !fixed(loFreqP_, loWaveP_, &c1)) answer = filter_mgr::kMsgBadWavelength;
          if (!f && !answer && kind != filter_mgr::kHighPass && !fixed(hiFreqP_, hiWaveP_, &c2)) answer = filter_mgr::kMsgBadWavelength;
        }
        if (answer) break;
        if (type == filter_mgr::kFftFixed) {
          // The cutoffs go in by address, so what is recorded later is whatever the FFT filter
          // leaves in them.
          err = sm_filter_fft(s, &c1, &c2, pass, 0, message);
          // Shown as a bad wavelength instead of the general text for this error.
          if (err == ERR_CANT_CALCULATE) answer = filter_mgr::kMsgBadWavelength, err = 0;
        } else {
          err = spline(res / c1, res / c2);
        }
        break;
      default:  // automatic cutoffs
        if (!calibrated) {
          answer = kMsgLateralCalibration;
          break;
        }
        if (f) {
          (kind == filter_mgr::kLowPass ? c2 : c1) = (kind == filter_mgr::kLowPass ? 30.0 : 10.0) / N;
        } else {
          // These stand for 10 and 30 cycles over the whole profile. With 1000 points they are
          // 0.01 and 0.03 cycles per point, or wavelengths of 0.2 mm and about 0.067 mm at 2e-6 m
          // per point.
          if (kind != filter_mgr::kLowPass) c1 = 10.0 / N;
          if (kind != filter_mgr::kHighPass) c2 = 30.0 / N;
        }
        if (type == filter_mgr::kFftAuto) {
          err = sm_filter_fft(s, &c1, &c2, pass, 0, message);
          if (err == ERR_CANT_CALCULATE) answer = filter_mgr::kMsgBadWavelength, err = 0;
        } else {
          err = spline(res / c1, res / c2);
        }
        break;
    }
    if (!answer && err) answer = errorNumToMessage(err);
    // The copy is handed over only once the first profile has been filtered without error.
    if (!answer && i == 0 && original) {
      originals_.insert(originals_.begin(), original);
      kept = true;
      gauss_ = 2;
    }
  }
  // If a later profile fails, the copy already belongs to originals_ and stays there.
  if (answer) {
    if (original && !kept) {
      dm_free_slice(original);
      delete original;
    }
    return answer;
  }
  if (calibrated) {
    if (type >= filter_mgr::kFftAuto) {
      // Cycles per point divided by metres per point gives cycles per metre: 0.002 / 2e-6 = 1000,
      // with a wavelength of 0.001 m.
      if (c1 != HUGE_VAL) loFreq_ = c1 / res, loWave_ = res / c1;
      if (c2 != HUGE_VAL) hiFreq_ = c2 / res, hiWave_ = res / c2;
    } else {
      // A window filter has no cutoff of its own, so the window's width serves as the wavelength:
      // 9 points at 2e-6 m are 1.8e-5 m. Without calibration the filter still runs, but its
      // cutoffs stay infinite.
      const double wave = window * res;
      if (f) {
        if (kind == filter_mgr::kLowPass) hiWave_ = wave, hiFreq_ = 1 / wave;
      } else if (highPass) {
        loWave_ = wave, loFreq_ = 1 / wave;
      } else {
        hiWave_ = wave, hiFreq_ = 1 / wave;
      }
    }
  }
  recordCutoffs();
  return 0;
}

void PhSlcCore::recordCutoffs() {
  // Infinity marks a cutoff not in use. Frequency and wavelength are set as a pair, so testing one
  // is enough.
  if (hiFreq_ != HUGE_VAL) {
    hiFreqA_->number(hiFreq_);
    hiWaveA_->number(hiWave_);
  }
  if (loFreq_ != HUGE_VAL) {
    loFreqA_->number(loFreq_);
    loWaveA_->number(loWave_);
  }
}

// ---------------------------------------------------------------- on-demand analyses

namespace {
// Records are added or deleted at the end, so the remaining ones keep their addresses. Nothing a
// record points to is freed, which is why the spectra, with their curve arrays, use loops of their
// own.
template <class Rec>
void match_count(std::vector<Rec*>& list, size_t n) {
  while (list.size() < n) list.push_back(new Rec{});
  while (list.size() > n) {
    delete list.back();
    list.pop_back();
  }
}
}  // namespace

// The four requests return the stored result while its flag is set. A calculation that yields
// nothing leaves the flag at 0, so it is tried again at the next request.
PhSlcCore* PhSlcCore::requestCurvInfo() { return curvValid_ ? this : calcCurvInfo(); }
PhSlcCore* PhSlcCore::requestArea() { return areaValid_ ? this : calcArea(); }
PhSlcCore* PhSlcCore::requestAutocovInfo() { return autocovValid_ ? this : calcAutocovInfo(); }
PhSlcCore* PhSlcCore::requestSpectrumInfo() { return spectrumValid_ ? this : calcSpectrumInfo(); }

PhSlcCore* PhSlcCore::calcCurvInfo() {
  curvValid_ = 0;
  // Must come before the profiles are read, as it may bring them up to date.
  requestData();
  if (!dataValid()) return this;
  match_count(curv_, slices_.size());
  for (size_t i = 0; i < slices_.size(); ++i) {
    *curv_[i] = curvInfo{};
    if (slices_[i]->count < 1) continue;
    sm_fit_poly(2, slices_[i], curv_[i]);
    // A parabola needs three valid points; fewer is a fit of nothing (no sag, no radius).
    if (curv_[i]->npoints < 3) {
      *curv_[i] = curvInfo{};
      continue;
    }
    // One usable profile makes the set valid, so readers must expect zeroed records for the
    // others.
    curvValid_ = 1;
  }
  return this;
}

PhSlcCore* PhSlcCore::calcArea() {
  areaValid_ = 0;
  requestData();
  if (!dataValid()) return this;
  const double res = lateralRes();
  if (res == 0 || !std::isfinite(res)) {
    // Areas are in square metres, so without a resolution the message is shown and the flag stays
    // 0.
    if (masterModel()) masterModel()->perform(rt::sel<"errorNum:">, kMsgLateralCalibration);
    return this;
  }
  const auto n = static_cast<int32_t>(slices_.size());
  for (dbl_ary& a : area_) {
    if (dm_resize_dbl_ary(&a, n, 0)) error(" Out of memory. ");
    a.count = n;
  }
  // The size of one height unit in metres; without a converter the heights go in unscaled.
  const double metres = heightCvt_ && heightCvt_->respondsTo(rt::sel<"convert:from:to:">)
                            ? heightCvt_->perform(rt::sel<"convert:from:to:">, 1.0, kHeightUnits, kMetres).dbl()
                            : 1.0;
  for (int32_t i = 0; i < n; ++i) {
    const slice* s = slices_[static_cast<size_t>(i)];
    crossSectionInfo a{};
    // An empty profile is treated like one with too little data: its entries become kNoValue and
    // the loop goes on.
    const int err = s->count > 0 ? sm_cross_section_area(s, 0, &a) : ERR_NOT_ENOUGH_DATA;
    if (err == ERR_NOT_ENOUGH_DATA || err == ERR_ALL_BAD_DATA) {
      for (dbl_ary& arr : area_) arr.items[i] = kNoValue;
      continue;
    }
    if (err) {
      if (masterModel()) masterModel()->perform(rt::sel<"tberrNum:">, err);
      return this;
    }
    // Height unit times pixel size times pixels per point. A slanted profile of length 142 with
    // 100 points has 1.42 pixels per point; at 2e-6 m per pixel and 1e-9 m per height unit the
    // factor is 2.84e-15.
    const double scale = metres * res * length_.items[i] / s->count;
    area_[0].items[i] = a.above * scale;
    area_[1].items[i] = a.below * scale;
    area_[2].items[i] = a.net * scale;
    area_[3].items[i] = a.total * scale;
    areaValid_ = 1;
  }
  return this;
}

PhSlcCore* PhSlcCore::calcAutocovInfo() {
  autocovValid_ = 0;
  requestData();
  // Circular and other non-linear profiles get no autocovariance; the flag stays 0 without a
  // message.
  if (!dataValid() || !linear_) return this;
  match_count(autocov_, slices_.size());
  for (size_t i = 0; i < slices_.size(); ++i) {
    // A non-zero answer is a failure, marked by a point count of 0 in that record while the others
    // remain usable.
    if (calc_autocov_info(slices_[i], autocov_[i]))
      autocov_[i]->npoints = 0;
    else
      autocovValid_ = 1;
  }
  return this;
}

PhSlcCore* PhSlcCore::calcSpectrumInfo() {
  spectrumValid_ = 0;
  requestData();
  if (!dataValid()) return this;
  while (spectrum_.size() < slices_.size()) {
    auto* r = new spectrumInfo{};
    // Each record owns its curve array, so the array is initialised with the record and freed
    // before the record is deleted.
    dm_init_flt_pnt2_ary(&r->curve);
    spectrum_.push_back(r);
  }
  while (spectrum_.size() > slices_.size()) {
    dm_free_flt_pnt2_ary(&spectrum_.back()->curve);
    delete spectrum_.back();
    spectrum_.pop_back();
  }
  for (size_t i = 0; i < slices_.size(); ++i) {
    if (calc_spectrum_info(slices_[i], spectrum_[i], 0) == 0) {
      spectrumValid_ = 1;
      continue;
    }
    // The array is freed before the record is overwritten, since clearing the record would lose
    // the only pointer to it. It is then initialised again, ready for the next calculation.
    dm_free_flt_pnt2_ary(&spectrum_[i]->curve);
    *spectrum_[i] = spectrumInfo{};
    dm_init_flt_pnt2_ary(&spectrum_[i]->curve);
  }
  return this;
}

PhSlcCore* PhSlcCore::requestAfcInfo() { return afcValid_ ? this : calcAfcInfo(); }
PhSlcCore* PhSlcCore::requestProbInfo() { return probValid_ ? this : calcProbInfo(); }
PhSlcCore* PhSlcCore::probInfoInvalidate() {
  // Drops the probabilities alone; the material-ratio curve they are made from stays valid and is
  // reused by the next request.
  probValid_ = 0;
  return this;
}

PhSlcCore* PhSlcCore::calcAfcInfo() {
  afcValid_ = 0;
  requestData();
  if (!dataValid() || slices_.empty()) return this;
  constexpr int32_t kCurvePoints = 2000;
  if (dm_resize_flt_pnt2_ary(&afc_.curve, kCurvePoints, 0)) error(" Out of memory. ");
  afc_.npoints = kCurvePoints;
  const peakvalInfo* pv = pvs_[0];
  // Levels come from the first profile's peak/valley record, which process has filled by the time
  // the data is valid.
  afc_.ref_level = pv->mean;
  afc_.peak_level = pv->peak;
  const int err = calc_afc_info_slice(slices_[0], pv->peak, pv->valley, &afc_);
  SelPC* reference = tp_ ? tp_->TpReferencePC() : nullptr;
  afc_.ref_mode = reference ? reference->selectionKey() : 0;
  // Too little data is not reported: the curve just stays invalid. Other errors are shown and
  // abort.
  if (err == ERR_CANT_CALCULATE || err == ERR_NOT_ENOUGH_DATA) return this;
  if (err) {
    if (masterModel()) masterModel()->perform(rt::sel<"tberrNum:">, err);
    userAbortFlag = 1;
    return this;
  }
  // Heights about the mean instead of the peak.
  if (afc_.ref_mode == 3)
    for (int32_t k = 0; k < afc_.npoints; ++k) afc_.curve.items[k].y += static_cast<float>(pv->peak - pv->mean);
  afcValid_ = 1;
  return this;
}

PhSlcCore* PhSlcCore::calcProbInfo() {
  probValid_ = 0;
  // Unlike the other calculations this one does not bring the data up to date first; it gives up
  // if the data is not valid.
  if (!dataValid()) return this;
  // The defaults hold unless the plot has valid data and can supply its two inspection limits,
  // which it writes through the pointers.
  double lo = -3.5, hi = 3.5;  // the plot cell answers in doubles
  if (probPlot_ && probPlot_->dataValid() && probPlot_->respondsTo(rt::sel<"GetInspXVal:point2:">))
    probPlot_->perform(rt::sel<"GetInspXVal:point2:">, rt::Value::record(&lo, 0), rt::Value::record(&hi, 0));
  requestAfcInfo();
  // Without a material-ratio curve there is nothing to read the probabilities from.
  if (!afcValid_) return this;
  // A shallow copy that shares the points with afc_, so it must not be freed. It lets the count be
  // set to the number of points in use without changing the stored curve.
  flt_pnt2_ary curve = afc_.curve;
  curve.count = afc_.npoints;
  if (int err = calc_prob_info(&curve, &prob_, lo, hi)) {
    if (masterModel()) masterModel()->perform(rt::sel<"tberrNum:">, err);
    userAbortFlag = 1;
    return this;
  }
  probValid_ = 1;
  // The plot's two lines are refreshed only when the probability cell is stale; the plot is marked
  // stale too before it receives the new offsets and slopes.
  if (probPlot_ && probDC_ && probDC_->dataStale()) {
    probPlot_->dataStale(1);
    struct {
      rt::Sel op;
      double v;
    } const lines[] = {{rt::sel<"offset1:">, prob_.offset1},
                       {rt::sel<"slope1:">, prob_.slope1},
                       {rt::sel<"offset2:">, prob_.offset2},
                       {rt::sel<"slope2:">, prob_.slope2}};
    for (const auto& l : lines)
      if (probPlot_->respondsTo(l.op)) probPlot_->perform(l.op, l.v);
  }
  return this;
}
