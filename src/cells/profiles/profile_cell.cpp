/*
 * Samples height profiles from the map of a source cell along straight lines, circles or
 * polylines, and derives each profile's length, size, radius and peak and valley.
 * sliceDefsModeUpdate() takes a copy of the definitions and brings the slices, peak records and
 * value arrays to the same count, so that index i means the same profile in each of them.
 * process() then fetches the map through sourceMap() and samples definition by definition, handing
 * over to processCltn() when the first definition is itself a list. The overall peak and valley
 * gather over one run, and data becomes valid only if some profile supplied a peak.
 */
#include "cells/profiles/profile_cell.h"

#include <cmath>
#include <numbers>

#include "analysis/texture/profiles/profile_extraction.h"
#include "analysis/texture/statistics/profile_roughness.h"
#include "core/profile/line_slice.h"
#include "core/record_owner.h"
#include "core/record_alloc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "toolkit/geometry/pt_pair.h"
#include "masks/point_f.h"

TS_CLASS(SlcDC, DataSet, TS_SLCDC_DESC, rt::Archivable::yes,
         TS_FIELDS(defs_, overallPeak_, overallValley_, matPvSel_, mode_, width_, length1_, linear_, gauss_),
         TS_FACTORY("masterModel:", masterModelNew), TS_OP("sliceDefs:mode:update:", sliceDefsModeUpdate),
         TS_OP("sliceDefs", sliceDefs), TS_OP("radiusArray", radiusRecord), TS_OP("lengthArray", lengthRecord),
         TS_OP("sizeArray", sizeRecord), TS_OP("sliceCltn", sliceRecords), TS_OP("originalSliceCltn", originalRecords), TS_OP("sliceMode", sliceMode), TS_OP("sliceWidth", sliceWidth),
         TS_OP("sliceLength", sliceLength), TS_OP("linear", linear), TS_OP("gauss", gauss),
         TS_OP("overallPeak", overallPeak), TS_OP("overallValley", overallValley),
         TS_OP("matPvDCSelector:", matPvDCSelector), TS_OP("peakvalCltn", peakvalArray), TS_OP("matPvDC", matPvDC), TS_OP("processCltn", processCltn),
         TS_OP("sliceDefs:mode:width:length:update:", sliceDefsModeWidthLengthUpdate),
         TS_OP("setCoordOffset:", setCoordOffsetPoint));

namespace {


// A width that is not finite, or is 1 or less, means sampling along a single line of points: 1 is
// plain, 3 is wide. Negative widths count as plain too.
bool profile_cell_plain_width(double w) { return !std::isfinite(w) || w == 0 || w <= 1; }

PtPair* segment(rt::Object* o) { return o && o->isKindOf(PtPair::staticClass()) ? static_cast<PtPair*>(o) : nullptr; }

// Samples one straight segment into s (sized by the caller).
void sample_line(const datamat* m, const PtPair* d, double width, slice* s) {
  // The samplers need somewhere to put their range, but it is dropped here; callers find the valid
  // range themselves with valid_range().
  int first = -1, last = -1;
  if (profile_cell_plain_width(width))
    mt_line_slice(m, d->x1(), d->y1(), d->x2(), d->y2(), s, &first, &last);
  else
    mt_wide_line_slice(m, d->x1(), d->y1(), d->x2(), d->y2(), width, s, &first, &last);
}

// First and last indices of valid points; false when none.
bool valid_range(const slice* s, int* first, int* last) {
  *first = *last = -1;
  // Gaps inside the range are not reported. With valid heights at 2, 3 and 7 the result is first 2
  // and last 7.
  for (int i = 0; i < s->count; ++i)
    if (s->items[i].z < kNoDataMin) {
      if (*first < 0) *first = i;
      *last = i;
    }
  return *first >= 0;
}

void resize_or_die(rt::Object* self, dbl_ary* a, int32_t n) {
  if (dm_resize_dbl_ary(a, n, 1)) self->error(" Out of memory. ");
  a->count = n;
}

}  // namespace

SlcDC* SlcDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  DataCell* c = DataCell::masterModelNew(cls ? cls : staticClass(), model);
  if (!c) return nullptr;
  auto* s = static_cast<SlcDC*>(c);
  // An empty list from the start means sliceDefs() has a list to give before definitions are set.
  s->defs_ = rt::make<rt::OrdCltn>();
  // sourceMap() uses this selector to fetch the map from the source, and matPvDC() uses the next
  // one for the source's peak and valley cell.
  s->dataSelector(rt::sel<"datamatPtr">);
  s->matPvSel_ = rt::sel<"peakvalDC">;
  s->gauss_ = 0;
  return s;
}

// Frees what the list holds but not the list object, which stays with the caller of this method to
// reuse or free.
void SlcDC::freeDefs() {
  if (!defs_) return;
  // A polyline's segments go with it.
  for (uint32_t i = 0; i < defs_->size(); ++i) {
    rt::Object* d = defs_->at(static_cast<int>(i));
    if (d && d->isKindOf(rt::OrdCltn::staticClass())) static_cast<rt::OrdCltn*>(d)->freeContents();
  }
  defs_->freeContents();
}

// The points go before the slice that holds them, and the list is emptied so that a repeated call
// finds nothing to free.
void SlcDC::freeProfiles(std::vector<slice*>& list) {
  for (slice* s : list) {
    dm_free_slice(s);
    delete s;
  }
  list.clear();
}

// The definitions are deep-copied, so the caller keeps its own list. That list must not be the one
// held by this cell, because the held one is freed before the copy is made. A null list means no
// profiles.
SlcDC* SlcDC::sliceDefsModeUpdate(rt::OrdCltn* defs, int32_t mode, int32_t update) {
  const int32_t n = defs ? static_cast<int16_t>(defs->size()) : 0;
  freeDefs();
  if (defs_) defs_->free();
  defs_ = defs ? static_cast<rt::OrdCltn*>(defs->deepCopy()) : rt::make<rt::OrdCltn>();
  mode_ = static_cast<int8_t>(mode);
  linear_ = slice_modes::type_of(mode) == slice_modes::kLine;
  // Slices that are still needed keep their storage for the next run. Going from 3 to 5
  // definitions adds two slices and two peak records; going from 5 to 2 frees the last three of
  // each.
  while (static_cast<int32_t>(slices_.size()) < n) {
    auto* s = new slice;
    dm_init_slice(s);
    slices_.push_back(s);
    pvs_.push_back(new peakvalInfo{});
  }
  while (static_cast<int32_t>(slices_.size()) > n) {
    dm_free_slice(slices_.back());
    delete slices_.back();
    slices_.pop_back();
    delete pvs_.back();
    pvs_.pop_back();
  }
  polyEnds_.resize(static_cast<size_t>(n));
  for (dbl_ary* a : {&radius_, &length_, &size_}) resize_or_die(this, a, n);
  // Only the value 1 recomputes at once; otherwise the new definitions wait for a later update. An
  // aborted run is reset so that half-finished profiles are not kept.
  if (update == 1) {
    if (n > 0) {
      checkDataNeededAll();
      updateAll();
      if (userAbortFlag) resetAll();
    } else if (dataValid()) {
      resetAll();
    }
  }
  return this;
}

SlcDC* SlcDC::sliceDefsModeWidthLengthUpdate(rt::OrdCltn* defs, int32_t mode, double width, double length,
                                             int32_t update) {
  // Both values must be in place before the call below, which may sample the profiles straight
  // away.
  width_ = width;
  length1_ = length;
  return sliceDefsModeUpdate(defs, mode, update);
}

// The peak records are allocated one by one, while callers expect one contiguous array. The array
// returned is a snapshot: it lasts until the next call, and changes to it do not reach the cell.
void* SlcDC::peakvalArray() {
  pvCopy_.clear();
  for (const peakvalInfo* p : pvs_) pvCopy_.push_back(*p);
  pvArray_.capacity = pvArray_.count = static_cast<int32_t>(pvCopy_.size());
  pvArray_.items = pvCopy_.data();
  return &pvArray_;
}

SlcDC* SlcDC::matPvDCSelector(rt::Sel s) {
  matPvSel_ = s;
  return this;
}
rt::Object* SlcDC::matPvDC() {
  rt::Object* source = dataSource();
  return source && matPvSel_ && source->respondsTo(matPvSel_) ? source->perform(matPvSel_).obj() : nullptr;
}

SlcDC* SlcDC::setCoordOffset(const double* xy) {
  // A null pointer switches the offset off and leaves the old numbers unused.
  hasOffset_ = xy != nullptr;
  if (xy) {
    offset_[0] = xy[0];
    offset_[1] = xy[1];
  }
  return this;
}

SlcDC* SlcDC::setCoordOffsetPoint(rt::Object* p) {
  // Null or an object that is not a point clears the offset rather than keeping the previous one.
  if (!p || !p->isKindOf(PointF::staticClass())) return setCoordOffset(nullptr);
  const double xy[2] = {static_cast<PointF*>(p)->x(), static_cast<PointF*>(p)->y()};
  return setCoordOffset(xy);
}

// Returns the source's map, or null when there is no source, no valid data, no definition or no
// way to ask for the map. The map is borrowed and must not be freed here.
const datamat* SlcDC::sourceMap() {
  rt::Object* source = dataSource();
  if (!source) return nullptr;
  // The request goes out before validity is asked, so the answer reflects what the request brought
  // about. A source that does not answer the validity selector is taken as valid.
  if (dataRequestSelector() && source->respondsTo(dataRequestSelector())) source->perform(dataRequestSelector());
  if (dataValidSelector() && source->respondsTo(dataValidSelector()) && !source->perform(dataValidSelector()).integer())
    return nullptr;
  if (!defs_ || defs_->size() == 0) return nullptr;
  if (!dataSelector() || !source->respondsTo(dataSelector())) return nullptr;
  return static_cast<const datamat*>(source->perform(dataSelector()).ptr());
}

bool SlcDC::roomForProfile(int32_t i, int32_t points) {
  slice* s = slices_[static_cast<size_t>(i)];
  if (dm_resize_slice(s, points, 0) == 0) return true;
  // The profile keeps no points of an earlier run: it is a profile without data.
  s->count = 0;
  // HUGE_VAL is the mark for a missing value in the three arrays.
  radius_.items[i] = length_.items[i] = size_.items[i] = HUGE_VAL;
  (void)profilePeakValley(i);
  return false;
}

// True lets process() skip this profile and carry on with the next; false would end the run.
bool SlcDC::goOnWithoutProfile(int32_t) {
  error(" Out of memory. ");
  return true;
}

// Widens the overall range, which the caller must have reset to -HUGE_VAL and HUGE_VAL before the
// first profile. Peaks 10 and 7 with valleys -3 and -8 give 10 and -8 overall. A profile whose
// evaluation fails leaves the range as it was.
bool SlcDC::profilePeakValley(int32_t i) {
  peakvalInfo* pv = pvs_[static_cast<size_t>(i)];
  if (pv_peakval_1d(slices_[static_cast<size_t>(i)], pv)) return false;
  if (pv->peak > overallPeak_) overallPeak_ = pv->peak;
  if (pv->valley < overallValley_) overallValley_ = pv->valley;
  return true;
}

DataCell* SlcDC::process() {
  setDataValid(0);
  rt::Object* first = nullptr;
  {
    rt::Object* source = dataSource();
    if (!source) return this;
  }
  if (defs_ && defs_->size() > 0) first = defs_->at(0);
  // The first definition decides for the whole list, so lines or circles and polylines are not
  // meant to be mixed.
  if (first && first->isKindOf(rt::OrdCltn::staticClass())) return processCltn();
  const datamat* m = sourceMap();
  if (!m) return this;
  overallPeak_ = -HUGE_VAL;
  overallValley_ = HUGE_VAL;
  const int32_t n = sliceCount();
  for (int32_t i = 0; i < n; ++i) {
    PtPair* d = segment(defs_->at(i));
    slice* s = slices_[static_cast<size_t>(i)];
    if (!d) continue;
    if (linear_) {
      const int32_t points = d->pixelLength();
      if (!roomForProfile(i, points)) {
        if (!goOnWithoutProfile(i)) return this;
        continue;
      }
      sampleSegment(m, d, s);
      // A straight line has no radius.
      radius_.items[i] = HUGE_VAL;
      length_.items[i] = d->lineLength();
      if (!profilePeakValley(i)) {
        size_.items[i] = HUGE_VAL;
        continue;
      }
      int f = 0, l = 0;
      (void)valid_range(s, &f, &l);
      // Size is the distance between the outermost valid points, plus 1 so that both end pixels
      // count. Points 3 apart in x and 4 in y give 5 + 1 = 6.
      size_.items[i] = std::hypot(std::abs(s->items[f].x - s->items[l].x), std::abs(s->items[f].y - s->items[l].y)) + 1;
      continue;
    }
    // The set length serves as the radius only when it is finite and above 5; otherwise the length
    // of the drawn segment is used.
    const double R = (!std::isfinite(length1_) || length1_ <= 5) ? d->lineLength() : length1_;
    radius_.items[i] = R;
    length_.items[i] = 2 * std::numbers::pi * R;
    // About one point per pixel of circumference, rounded to the nearest: a radius of 10 gives
    // 62.83, hence 63 points.
    const int32_t points = static_cast<int32_t>(std::floor(2 * std::numbers::pi * R + 0.5));
    if (!roomForProfile(i, points)) {
      if (!goOnWithoutProfile(i)) return this;
      continue;
    }
    sampleCircle(m, d, R, s);
    size_.items[i] = HUGE_VAL;
    (void)profilePeakValley(i);
  }
  // An untouched start value means no profile had a usable peak, and the cell then stays invalid.
  if (overallPeak_ != -HUGE_VAL) {
    setDataValid(1);
    dataNeeded(0);
  }
  return this;
}

SlcDC* SlcDC::processCltn() {
  // Repeated from process() because this method can also be called directly through its selector.
  setDataValid(0);
  const datamat* m = sourceMap();
  if (!m) return this;
  overallPeak_ = -HUGE_VAL;
  overallValley_ = HUGE_VAL;
  for (int32_t i = 0; i < sliceCount(); ++i) {
    // One failing polyline ends the whole run and leaves the data invalid, even if earlier ones
    // were sampled.
    if (int err = samplePolyline(m, i)) {
      error("%s", errorNumToText(err));
      return this;
    }
    size_.items[i] = profilePeakValley(i) ? polylineSize(i) : HUGE_VAL;
  }
  if (overallPeak_ != -HUGE_VAL) {
    setDataValid(1);
    dataNeeded(0);
  }
  return this;
}

void SlcDC::sampleSegment(const datamat* m, const PtPair* d, slice* s) { sample_line(m, d, width_, s); }

void SlcDC::sampleCircle(const datamat* m, const PtPair* d, double r, slice* s) {
  // In this mode the centre is searched for on the map, the drawn segment is ignored and the
  // circle is sampled plainly whatever the width.
  if (mode_ == slice_modes::kCircMinPv) {
    double cx = HUGE_VAL, cy = HUGE_VAL;
    int pv = 0, valid = 0;
    (void)mt_find_circle_center(m, 1, r, &cx, &cy, &pv, &valid);  // no centre: the window's
    mt_circle_slice(m, cx, cy, r, s);
  } else {
    // HUGE_VAL asks for the window's centre; in the remaining modes the segment's first point is
    // the centre.
    const double cx = mode_ == slice_modes::kCircCtr ? HUGE_VAL : d->x1();
    const double cy = mode_ == slice_modes::kCircCtr ? HUGE_VAL : d->y1();
    if (profile_cell_plain_width(width_))
      mt_circle_slice(m, cx, cy, r, s);
    else
      mt_wide_circle_slice(m, cx, cy, r, width_, s);
  }
  // The radius is passed as a whole number, so 12.7 becomes 12.
  sm_set_arc_positions(static_cast<uint32_t>(r), s);
}

bool SlcDC::validRange(const slice* s, int* first, int* last) { return valid_range(s, first, last); }

PtPair* SlcDC::segmentAt(rt::OrdCltn* list, int32_t k) { return segment(list->at(k)); }

int SlcDC::samplePolyline(const datamat* m, int32_t i) {
  if (polyEnds_.size() < slices_.size()) polyEnds_.resize(slices_.size());
  std::vector<int32_t>& ends = polyEnds_[static_cast<size_t>(i)];
  ends.clear();
  slice* s = slices_[static_cast<size_t>(i)];
  // Segments are appended below, so points of an earlier run must be dropped first.
  s->count = 0;
  auto* poly = defs_->at(i);
  if (!poly || !poly->isKindOf(rt::OrdCltn::staticClass())) return 0;
  auto* segs = static_cast<rt::OrdCltn*>(poly);
  SliceOwner part;
  // Neighbouring segments share their joint, so each adds its length less 1 to a start of 1.
  // Lengths 10 and 5 give 1 + 9 + 4 = 14.
  double total = 1;
  for (uint32_t k = 0; k < segs->size(); ++k) {
    PtPair* d = segment(segs->at(static_cast<int>(k)));
    if (!d) continue;
    if (int err = dm_resize_slice(&part.a, d->pixelLength(), 0)) return err;
    sampleSegment(m, d, &part.a);
    if (int err = sm_append(&part.a, s)) return err;
    // Keeps the index of the last point reached after this segment; polylineSize() uses it to find
    // the segment a point lies on.
    ends.push_back(s->count - 1);
    total += d->lineLength() - 1;
  }
  length_.items[i] = total;
  return 0;
}

// Measures along the path from the first to the last valid point, not straight across. For
// (0,0)-(10,0)-(10,5) with valid ends at (2,0) and (10,4) it adds 8 to the corner, 4 beyond it and
// 1 for the end pixel, which makes 13.
double SlcDC::polylineSize(int32_t i) const {
  const slice* s = slices_[static_cast<size_t>(i)];
  const std::vector<int32_t>& ends = polyEnds_[static_cast<size_t>(i)];
  int p = 0, q = 0;
  if (ends.empty() || !valid_range(s, &p, &q)) return HUGE_VAL;
  auto* segs = static_cast<rt::OrdCltn*>(defs_->at(i));
  // The segment holding a point: the first one whose points reach it (a joint belongs to both).
  auto first_holding = [&](int idx) {
    for (size_t k = 0; k < ends.size(); ++k)
      if (idx <= ends[k]) return k;
    return ends.size() - 1;
  };
  // Searches from the back, so a joint goes to the later segment here and to the earlier one
  // above. With ends 9 and 14, index 9 is on segment 0 as a first point and on segment 1 as a last
  // point.
  auto last_holding = [&](int idx) {
    for (size_t k = ends.size(); k-- > 0;) {
      const int start = k == 0 ? 0 : ends[k - 1];
      if (idx >= start) return k;
    }
    return size_t(0);
  };
  const size_t a = first_holding(p), b = last_holding(q);
  const slice_pt& P = s->items[p];
  const slice_pt& Q = s->items[q];
  // With both points on one segment the straight distance is already the path.
  if (a >= b) return std::hypot(Q.x - P.x, Q.y - P.y) + 1;
  PtPair* sa = segment(segs->at(static_cast<int>(a)));
  PtPair* sb = segment(segs->at(static_cast<int>(b)));
  double sz = std::hypot(sa->x2() - P.x, sa->y2() - P.y);
  // Segments lying wholly between the two points count in full, less the shared joint.
  for (size_t k = a + 1; k < b; ++k) sz += segment(segs->at(static_cast<int>(k)))->lineLength() - 1;
  return sz + std::hypot(Q.x - sb->x1(), Q.y - sb->y1()) + 1;
}

DataCell* SlcDC::clear() {
  DataSet::clear();
  release();
  return this;
}

// Shared by clear() and terminate(). The definition list object itself survives, so a cleared cell
// can take new definitions.
void SlcDC::release() {
  freeDefs();
  freeProfiles(slices_);
  for (peakvalInfo* p : pvs_) delete p;
  pvs_.clear();
  freeProfiles(originals_);
  polyEnds_.clear();
  for (dbl_ary* a : {&radius_, &length_, &size_}) dm_free_dbl_ary(a);
}

SlcDC* SlcDC::printOn(FILE* f) {
  std::fprintf(f, "%s\n", name());
  return printContentsOn(f);
}

SlcDC* SlcDC::printContentsOn(FILE* f) {
  for (int32_t i = 0; i < sliceCount(); ++i) {
    std::fprintf(f, "slice %d\n", i);
    const slice* s = slices_[static_cast<size_t>(i)];
    for (int k = 0; k < s->count; ++k) {
      std::fprintf(f, "(%4d, %4d, %10d)", s->items[k].x, s->items[k].y, s->items[k].z);
      if (k % 5 == 0) std::fprintf(f, "\n");
    }
  }
  return this;
}

void SlcDC::terminate() {
  // This must come before the list is freed, since it walks the definitions in it. The pointer is
  // then set to null so that a later freeDefs() returns at once.
  release();
  if (defs_) defs_->free();
  defs_ = nullptr;
  DataSet::terminate();
}
