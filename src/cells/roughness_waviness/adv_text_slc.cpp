/*
 * Cuts height profiles out of a source cell's maps, along lines or circles, and feeds them to a
 * tree of roughness and waviness results. sliceDefsModeUpdate() stores the definitions and sizes
 * the per-profile storage, and process() then fills that storage by index, so the sizing has to
 * come first. Child cells made by createResults() and createPlots() use this cell as their data
 * source or receive its unit converters. Curvature and autocovariance records are filled apart
 * from process(), which only clears their valid flags; calcCurvInfo() and calcAutocovInfo()
 * request the profiles themselves before computing.
 */
#include "cells/roughness_waviness/adv_text_slc.h"

#include <cmath>
#include <new>
#include <numbers>

#include "analysis/texture/fits/profile_fit.h"
#include "analysis/texture/profiles/profile_extraction.h"
#include "cells/cell_makers.h"
#include "cells/profiles/profile_result_cells.h"
#include "cells/profiles/slice_plot_cells.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "results/numeric/map_results.h"
#include "results/numeric/result_groups.h"
#include "results/numeric/roughness_results.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "toolkit/geometry/pt_pair.h"
#include "results/unit_converters/unit_codes.h"
#include "cells/message_codes.h"

// The selectors curvInfoCltn and autocovCltn are bound to curvRecords and autocovRecords, so a
// message gets the address of the record vector, while the C++ methods with those names return a
// reference to it.
TS_CLASS(AdvTextSlcDC, SlcDC, TS_DATASET_DESC "@dd*cddii", rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew), TS_OP("createResults", createResults),
         TS_OP("createPlots", createPlots), TS_OP("curvInfoValid", curvInfoValid),
         TS_OP("requestCurvInfo", requestCurvInfo), TS_OP("curvInfoCltn", curvRecords),
         TS_OP("autocovInfoValid", autocovInfoValid), TS_OP("requestAutocovInfo", requestAutocovInfo),
         TS_OP("autocovCltn", autocovRecords), TS_OP("calcCurvInfo", calcCurvInfo),
         TS_OP("calcAutocovInfo", calcAutocovInfo));

namespace {

// The slice mode for which process() cuts nothing and leaves the cell not valid.
constexpr int32_t kAvgRadCtr = 6;

// A missing object or one that doesn't know the message answers 0, the same as a flag that is off,
// so callers need no check of their own.
int32_t answer_int(rt::Object* o, rt::Sel op) { return o && o->respondsTo(op) ? int32_t(o->perform(op).integer()) : 0; }

// One record per profile: appended zeroed or removed from the end; false without room.
template <class Rec>
bool adv_text_slc_match_count(std::vector<Rec*>& list, size_t n) {
  // Reserving first means the push_back below needs no new storage and cannot throw; after this
  // only the record allocation can fail. Records added before such a failure stay in the list and
  // are freed with it.
  try {
    list.reserve(n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  while (list.size() < n) {
    Rec* r = new (std::nothrow) Rec{};
    if (!r) return false;
    list.push_back(r);
  }
  // Shrinking takes records from the end, so the records of the remaining profiles keep their
  // address and their index.
  while (list.size() > n) {
    delete list.back();
    list.pop_back();
  }
  return true;
}

// The list owns its records through plain pointers. Clearing it afterwards makes a second call
// harmless.
template <class Rec>
void adv_text_slc_free_records(std::vector<Rec*>& list) {
  for (Rec* r : list) delete r;
  list.clear();
}

}  // namespace

AdvTextSlcDC* AdvTextSlcDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  // A null class means this class itself; a subclass passes its own so that the object is made
  // with the right type.
  auto* c = static_cast<AdvTextSlcDC*>(SlcDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->labelSTR("Roughness/Waviness Profile")->identSTR("D_PH_SLC");
  // The maps are taken through the band accessors of the map cell.
  c->dataSelector(rt::Sel{});
  c->matPvDCSelector(rt::sel<"sumPvDC">);
  // The converters have to be set before createResults and createPlots are performed below,
  // because those hand height_ and lateral_ on to the cells they make.
  c->height_ = model_converter(model, rt::sel<"heightUnitsConverter">);
  c->lateral_ = model_converter(model, rt::sel<"lateralUnitsConverter">);
  c->lateralSpatFreq_ = model_converter(model, rt::sel<"lateralSpatFreqUnitsConverter">);
  c->perform(rt::sel<"createResults">);
  c->perform(rt::sel<"createPlots">);
  return c;
}

const rt::Class* AdvTextSlcDC::configClass() { return rt::class_named("DataVwCfg"); }

// Reports to the master model if there is one, raises the global abort flag and marks the data not
// valid. It doesn't unwind anything, so callers return right after it.
void AdvTextSlcDC::outOfMemory() {
  if (masterModel()) masterModel()->perform(rt::sel<"errorNum:">, kMsgOutOfMemory);
  userAbortFlag = 1;
  setDataValid(0);
}

// Brings slices_, pvs_, polyEnds_ and the three result arrays to n entries, since process()
// indexes them with the same profile number. Existing entries are kept when the list grows.
bool AdvTextSlcDC::sizeProfiles(int32_t n) {
  try {
    while (static_cast<int32_t>(slices_.size()) < n) {
      auto* s = new slice;
      dm_init_slice(s);
      slices_.push_back(s);
      pvs_.push_back(new peakvalInfo{});
    }
    polyEnds_.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // A slice owns storage of its own, so dm_free_slice() has to run before the struct is deleted.
  while (static_cast<int32_t>(slices_.size()) > n) {
    dm_free_slice(slices_.back());
    delete slices_.back();
    slices_.pop_back();
    delete pvs_.back();
    pvs_.pop_back();
  }
  while (static_cast<int32_t>(pvs_.size()) > n) {
    delete pvs_.back();
    pvs_.pop_back();
  }
  // A nonzero answer from the resize means failure. The count is set here as well, so that readers
  // of the arrays see n values.
  for (dbl_ary* a : {&radius_, &length_, &size_}) {
    if (dm_resize_dbl_ary(a, n, 1)) return false;
    a->count = n;
  }
  return true;
}

// Keeps a deep copy of the definitions, so later changes to the caller's list don't reach this
// cell. The profile count equals the number of definitions, except for a single definition on a
// source with extra bands.
SlcDC* AdvTextSlcDC::sliceDefsModeUpdate(rt::OrdCltn* defs, int32_t mode, int32_t update) {
  const int32_t n = defs ? static_cast<int32_t>(defs->size()) : 0;
  freeDefs();
  if (defs_) defs_->free();
  defs_ = defs ? static_cast<rt::OrdCltn*>(defs->deepCopy()) : rt::make<rt::OrdCltn>();
  mode_ = static_cast<int8_t>(mode);
  linear_ = slice_modes::type_of(mode) == slice_modes::kLine;
  int32_t count = n;
  bands_ = 0;
  // With one definition the band count decides: input and roughness, plus one profile for either
  // low or high data, or two for both. So low data alone gives 3 profiles, low and high give 4,
  // and neither gives 1.
  if (n == 1) {
    rt::Object* source = dataSource();
    const int32_t lo = answer_int(source, rt::sel<"loDataValid">), hi = answer_int(source, rt::sel<"hiDataValid">);
    if (lo || hi) {
      bands_ = 1;
      count = lo && hi ? 4 : 3;
    }
  }
  // Without room for the profiles the cell says so and stays not valid; the program goes on.
  if (!sizeProfiles(count)) {
    // No profile is left half made: the cell holds none until the next definitions.
    (void)sizeProfiles(0);
    outOfMemory();
    return this;
  }
  // With any other update value the definitions are stored and the storage is sized, but nothing
  // is recalculated. An abort during the update resets everything, so that no partial result stays
  // on show.
  if (update == 1) {
    if (count > 0) {
      checkDataNeededAll();
      updateAll();
      if (userAbortFlag) resetAll();
    } else if (dataValid()) {
      resetAll();
    }
  }
  return this;
}

// Index 0 is the input and 1 the roughness map. Index 2 is the waviness map if there is one, else
// the high-frequency map, and 3 is the high-frequency map. With high data only there are 3
// profiles, and index 2 picks hiMatPtr. The source must not be null; an accessor it lacks gives a
// null map.
const datamat* AdvTextSlcDC::mapOf(rt::Object* source, int32_t i, bool waviness) const {
  rt::Sel op = rt::sel<"srcMatPtr">;
  if (bands_) {
    if (i == 1) op = rt::sel<"midMatPtr">;
    if (i == 2) op = waviness ? rt::Sel(rt::sel<"loMatPtr">) : rt::Sel(rt::sel<"hiMatPtr">);
    if (i == 3) op = rt::sel<"hiMatPtr">;
  }
  return source->respondsTo(op) ? static_cast<const datamat*>(source->perform(op).ptr()) : nullptr;
}

DataCell* AdvTextSlcDC::process() {
  // Validity is withdrawn first, so each early return below leaves the cell not valid. The
  // curvature and autocovariance flags go too, since their records describe the previous profiles.
  setDataValid(0);
  curvValid_ = autocovValid_ = 0;
  rt::Object* source = dataSource();
  if (!source) return this;
  // The source is asked to bring its data up to date before its valid flag is read; the other way
  // round an old answer could be used.
  if (dataRequestSelector() && source->respondsTo(dataRequestSelector())) source->perform(dataRequestSelector());
  if (dataValidSelector() && source->respondsTo(dataValidSelector()) && !source->perform(dataValidSelector()).integer())
    return this;
  if (!defs_ || defs_->size() == 0 || mode_ == kAvgRadCtr) return this;
  const bool waviness = answer_int(source, rt::sel<"loDataValid">) != 0;
  // Start values that any real height replaces. If the peak is still -HUGE_VAL after the loop, no
  // profile held a valid point and the cell stays not valid.
  overallPeak_ = -HUGE_VAL;
  overallValley_ = HUGE_VAL;
  const int32_t n = sliceCount();
  // A profile whose map or definition is missing, or that holds no valid point, is a profile
  // without values: its results have no value and the others are unaffected.
  for (int32_t i = 0; i < n; ++i) {
    // Band profiles share the single definition at index 0; otherwise profile i has definition i.
    rt::Object* def = defs_->at(bands_ ? 0 : i);
    auto* d = def && def->isKindOf(PtPair::staticClass()) ? static_cast<PtPair*>(def) : nullptr;
    const datamat* m = mapOf(source, i, waviness);
    slice* s = slices_[static_cast<size_t>(i)];
    if (!d || !m || !m->matrix) {
      s->count = 0;
      // HUGE_VAL marks a value that doesn't exist, here and for the radius of a line or the size
      // of a circle.
      radius_.items[i] = length_.items[i] = size_.items[i] = HUGE_VAL;
      *pvs_[static_cast<size_t>(i)] = peakvalInfo{};
      continue;
    }
    if (linear_) {
      // The slice needs room for the pixels of the line before sampling. A failure here stops the
      // whole run, unlike a missing map, which affects one profile only.
      if (int err = dm_resize_slice(s, d->pixelLength(), 0)) {
        if (masterModel()) masterModel()->perform(rt::sel<"errorNum:">, errorNumToMessage(err));
        userAbortFlag = 1;
        return this;
      }
      sampleSegment(m, d, s);
      radius_.items[i] = HUGE_VAL;
      length_.items[i] = d->lineLength();
      if (!profilePeakValley(i)) {
        size_.items[i] = HUGE_VAL;
        continue;
      }
      int f = 0, l = 0;
      (void)validRange(s, &f, &l);
      // Distance between the first and last valid points, plus one so that both end pixels count.
      // Ends at x 10 and 14 on the same row give hypot(4, 0) + 1 = 5.
      size_.items[i] =
          std::hypot(std::abs(s->items[l].x - s->items[f].x), std::abs(s->items[l].y - s->items[f].y)) + 1;
      continue;
    }
    // A finite length1_ above 5 sets the radius; otherwise it comes from the definition's line.
    // With length1_ = 3 and a line length of 20 the radius is 20.5.
    const double r = std::isfinite(length1_) && length1_ > 5 ? length1_ : d->lineLength() + 0.5;
    radius_.items[i] = r;
    length_.items[i] = 2 * std::numbers::pi * r;
    // About one point per pixel of circumference, rounded to the nearest whole number: radius 20.5
    // gives 128.8, so 129 points.
    if (int err = dm_resize_slice(s, static_cast<int32_t>(2 * std::numbers::pi * r + 0.5), 0)) {
      if (masterModel()) masterModel()->perform(rt::sel<"errorNum:">, errorNumToMessage(err));
      userAbortFlag = 1;
      return this;
    }
    sampleCircle(m, d, r, s);
    size_.items[i] = HUGE_VAL;
    (void)profilePeakValley(i);
  }
  if (overallPeak_ == -HUGE_VAL) return this;
  setDataValid(1);
  setDataStale(0);
  return this;
}

// Fits one parabola per profile and keeps the records in step with slices_, so record i belongs to
// profile i. The flag is set once at least one fit succeeds; if none does it stays 0, and the next
// requestCurvInfo() computes again.
AdvTextSlcDC* AdvTextSlcDC::calcCurvInfo() {
  curvValid_ = 0;
  requestData();
  if (!dataValid()) return this;
  if (!adv_text_slc_match_count(curv_, slices_.size())) {
    outOfMemory();
    return this;
  }
  for (size_t i = 0; i < slices_.size(); ++i) {
    *curv_[i] = curvInfo{};
    // A parabola needs three valid points; the places a profile has do not count.
    if (slices_[i]->count == 0) continue;
    // The point count in the record decides whether the fit is usable, not the return value.
    // Anything below three is stored as 0, which marks the record as empty.
    sm_fit_poly(2, slices_[i], curv_[i]);
    if (curv_[i]->npoints < 3)
      curv_[i]->npoints = 0;
    else
      curvValid_ = 1;
  }
  return this;
}

// Only straight profiles get an autocovariance; for circles the flag stays 0. A profile whose
// calculation fails gets a point count of 0 and doesn't stop the others.
AdvTextSlcDC* AdvTextSlcDC::calcAutocovInfo() {
  autocovValid_ = 0;
  requestData();
  if (!dataValid() || !linear_) return this;
  if (!adv_text_slc_match_count(autocov_, slices_.size())) {
    outOfMemory();
    return this;
  }
  for (size_t i = 0; i < slices_.size(); ++i) {
    if (calc_autocov_info(slices_[i], autocov_[i]))
      autocov_[i]->npoints = 0;
    else
      autocovValid_ = 1;
  }
  return this;
}

// Only the flags are cleared. The records stay allocated and are filled again at the next
// calculation.
DataCell* AdvTextSlcDC::reset(int32_t flags) {
  if (!active()) return this;
  SlcDC::reset(flags);
  curvValid_ = autocovValid_ = 0;
  return this;
}

// The records belong to this class, so they are released here before the base class takes down the
// rest.
void AdvTextSlcDC::terminate() {
  adv_text_slc_free_records(curv_);
  adv_text_slc_free_records(autocov_);
  SlcDC::terminate();
}

AdvTextSlcDC* AdvTextSlcDC::createResults() {
  rt::Object* model = masterModel();
  auto* pv = static_cast<Pv1DC*>(PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      Pv1DC::staticClass(), model, kPixels, lateral_, kHeightUnits, height_));
  pv->dataSource(this);
  addChild(pv);
  // The converters pair a unit code with a converter object: heights use height_, lateral sizes
  // use lateral_ with pixels as the stored unit.
  NumDC* rms = new_result(Rms1DC::staticClass(), model, kHeightUnits, height_);
  rms->dataSource(this);
  addChild(rms);
  NumDC* np = Np1DC::masterModelNew(nullptr, model);
  np->dataSource(this);
  addChild(np);
  auto* rough = static_cast<MnuDC*>(DataCell::masterModelNew(MnuDC::staticClass(), model));
  rough->labelSTR("Roughness")->identSTR("D_ROUGHNESS")->menuKey(3);
  addChild(rough);
  const struct {
    const rt::Class* cls;
    const char* label;
    const char* ident;
    bool units;
  } members[] = {{Rt1DC::staticClass(), "Rmax", "D_RMAX1", true},  {Ra1DC::staticClass(), "Ra", "D_RA", true},
                 {Rq1DC::staticClass(), "Rq", "D_RQ1", true},      {Rsk1DC::staticClass(), "Rsk", "D_RSK", false},
                 {Rku1DC::staticClass(), "Rku", "D_RKU", false},   {RzD1DC::staticClass(), "Rtm", "D_RZD", true},
                 {RzI1DC::staticClass(), "Rz", "D_RZI", true},     {R3zI1DC::staticClass(), "R3z", "D_R3ZI", true},
                 {SwHt1DC::staticClass(), "H", "D_SW_HT", true},   {Wt1DC::staticClass(), "Wmax", "D_WMAX1", true},
                 {Wa1DC::staticClass(), "Wa", "D_WA1", true},      {Wq1DC::staticClass(), "Wq", "D_WQ1", true}};
  // Rsk and Rku are ratios without a unit and so are made by the plain factory. The members sit
  // under the Roughness menu cell but read from this cell, as the menu holds no profiles.
  for (const auto& m : members) {
    NumDC* c = m.units ? new_result(m.cls, model, kHeightUnits, height_)
                       : static_cast<NumDC*>(m.cls->perform(rt::sel<"masterModel:">, model).obj());
    c->labelSTR(m.label)->identSTR(m.ident);
    c->dataSource(this);
    rough->addChild(c);
  }
  // These three read whole arrays by selector, one value per profile, as filled by process().
  addChild(new_profile_array_result(model, "Length/Circum", "D_LEN", rt::sel<"lengthArray">, kPixels, lateral_));
  addChild(new_profile_array_result(model, "Radius", "D_RADIUS", rt::sel<"radiusArray">, kPixels, lateral_));
  addChild(new_profile_array_result(model, "Size", "D_Size", rt::sel<"sizeArray">, kPixels, lateral_));
  addChild(new_result(AutocovLenDC::staticClass(), model, kPixels, lateral_));
  // The profile form results lie in a folder of their own: they are known by name.
  for (const char* name : {"Sag1DC", "Rad1DC"})
    if (const rt::Class* k = rt::class_named(name)) addChild(new_result(k, model, kHeightUnits, height_));
  addChild(SlcStatsDC::masterModelNew(nullptr, model));
  addChild(ProcStatsDC::masterModelNew(nullptr, model));
  return this;
}

AdvTextSlcDC* AdvTextSlcDC::createPlots() {
  // The plot gets the same converters as the numeric results, so these must be set before the
  // plots are made.
  D2PlotDC* p = ProfilePlotDC::made(SlcPlotDC::staticClass(), masterModel(), kPixels, lateral_, kHeightUnits, height_);
  p->canLevel(1);
  addChild(p);
  return this;
}
