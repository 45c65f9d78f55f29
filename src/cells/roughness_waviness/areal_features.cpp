// The areal feature cells: the shared parameter handling, the peaks and valleys cell and the
// summits cell with their processing, and the per-feature tables. The cell trees are built in
// areal_features_tree.cpp.
#include "cells/roughness_waviness/areal_features.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "analysis/texture/regions/peak_valley_regions.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/texture/statistics/array_statistics.h"
#include "cells/cell_makers.h"
#include "core/errors.h"
#include "core/map/map_statistics.h"
#include "core/record_alloc.h"
#include "core/system/timer.h"
#include "model/startup/abort_check.h"
#include "results/numeric/result_groups.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "units/no_value.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"


// The string pieces join into one selector with seven arguments, in the order of the
// masterModelConverters() parameters after the class. Both feature cells register it, so the order
// of the parts and of the parameters must change together.
#define TS_CONVERTERS_FACTORY                                                                                  \
  "masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:slopeUnitsConverter:"          \
  "areaUnitsConverter:invAreaUnitsConverter:"

// The base registers no factory; instances come from the two feature cells below.
TS_CLASS(ArealFeatureCell, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_OP("worldCoordExtent", worldCoordExtent));
// One accessor template serves all arrays, instantiated per array index. The p and v selectors are
// also looked up by name at run time: PeaksStatsDC::featureArray() puts them together from a
// letter and a suffix. A selector renamed here alone leaves that table column without data, with
// no error at build time.
TS_CLASS(PeaksValleysDC, ArealFeatureCell, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew),
         ::rt::class_op<TS_CONVERTERS_FACTORY, &PeaksValleysDC::masterModelConverters>(),
         TS_OP("createParams", createParams), TS_OP("createAttribs", createAttribs),
         TS_OP("createResults", createResults), TS_OP("createPeaksResults", createPeaksResults),
         TS_OP("createValleysResults", createValleysResults), TS_OP("createPlots", createPlots),
         TS_OP("sortData", sortData), TS_OP("calcStats", calcStats), TS_OP("peakvalDC", peakvalObject),
         TS_OP("pvInfo", pvInfoRecord), TS_OP("nPeaks", nPeaks), TS_OP("nValleys", nValleys),
         TS_OP("peaksMat", peaksMatRecord), TS_OP("valleysMat", valleysMatRecord),
         TS_OP("peaksList", peaksListRecord), TS_OP("valleysList", valleysListRecord),
         ::rt::op<"pXArray", &PeaksValleysDC::peakArray<areal_features::kX>>(), ::rt::op<"pYArray", &PeaksValleysDC::peakArray<areal_features::kY>>(),
         ::rt::op<"pHgtArray", &PeaksValleysDC::peakArray<areal_features::kHgt>>(),
         ::rt::op<"pMeanArray", &PeaksValleysDC::peakArray<areal_features::kMean>>(),
         ::rt::op<"pAreaArray", &PeaksValleysDC::peakArray<areal_features::kArea>>(),
         ::rt::op<"pSlopeArray", &PeaksValleysDC::peakArray<areal_features::kSlope>>(),
         ::rt::op<"pRadCurvArray", &PeaksValleysDC::peakArray<areal_features::kRadCurv>>(),
         ::rt::op<"pMinExtArray", &PeaksValleysDC::peakArray<areal_features::kMinExt>>(),
         ::rt::op<"pMaxExtArray", &PeaksValleysDC::peakArray<areal_features::kMaxExt>>(),
         ::rt::op<"pAspectArray", &PeaksValleysDC::peakArray<areal_features::kAspect>>(),
         ::rt::op<"pAngArray", &PeaksValleysDC::peakArray<areal_features::kAngle>>(),
         ::rt::op<"vXArray", &PeaksValleysDC::valleyArray<areal_features::kX>>(),
         ::rt::op<"vYArray", &PeaksValleysDC::valleyArray<areal_features::kY>>(),
         ::rt::op<"vHgtArray", &PeaksValleysDC::valleyArray<areal_features::kHgt>>(),
         ::rt::op<"vMeanArray", &PeaksValleysDC::valleyArray<areal_features::kMean>>(),
         ::rt::op<"vAreaArray", &PeaksValleysDC::valleyArray<areal_features::kArea>>(),
         ::rt::op<"vSlopeArray", &PeaksValleysDC::valleyArray<areal_features::kSlope>>(),
         ::rt::op<"vRadCurvArray", &PeaksValleysDC::valleyArray<areal_features::kRadCurv>>(),
         ::rt::op<"vMinExtArray", &PeaksValleysDC::valleyArray<areal_features::kMinExt>>(),
         ::rt::op<"vMaxExtArray", &PeaksValleysDC::valleyArray<areal_features::kMaxExt>>(),
         ::rt::op<"vAspectArray", &PeaksValleysDC::valleyArray<areal_features::kAspect>>(),
         ::rt::op<"vAngArray", &PeaksValleysDC::valleyArray<areal_features::kAngle>>());
// SummitsStatsDC::summitArray() asks for the six array selectors by these same names, so both
// sides must be renamed together.
TS_CLASS(SummitsDC, ArealFeatureCell, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew),
         ::rt::class_op<TS_CONVERTERS_FACTORY, &SummitsDC::masterModelConverters>(),
         TS_OP("createParams", createParams), TS_OP("createAttribs", createAttribs),
         TS_OP("createResults", createResults), TS_OP("createPlots", createPlots), TS_OP("sortData", sortData),
         TS_OP("calcStats", calcStats), TS_OP("peakvalDC", peakvalObject), TS_OP("pvInfo", pvInfoRecord),
         TS_OP("summitsMat", summitsMatRecord), TS_OP("nSummits", nSummits), TS_OP("summitsList", summitsListRecord),
         ::rt::op<"hgtArray", &SummitsDC::summitArray<areal_features::uHgt>>(), ::rt::op<"meanArray", &SummitsDC::summitArray<areal_features::uMean>>(),
         ::rt::op<"slopeArray", &SummitsDC::summitArray<areal_features::uSlope>>(),
         ::rt::op<"radCurvArray", &SummitsDC::summitArray<areal_features::uRadCurv>>(),
         ::rt::op<"xArray", &SummitsDC::summitArray<areal_features::uX>>(), ::rt::op<"yArray", &SummitsDC::summitArray<areal_features::uY>>());
TS_CLASS(FeatureStatsDC, DataCell, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS());
// The table's own selectors carry no p or v prefix. The prefix is added only when the request is
// passed on to the source cell.
TS_CLASS(PeaksStatsDC, FeatureStatsDC, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:"
                        "slopeUnitsConverter:areaUnitsConverter:",
                        &PeaksStatsDC::masterModelConverters>(),
         ::rt::op<"xArray", &PeaksStatsDC::featureArray<areal_features::kX>>(), ::rt::op<"yArray", &PeaksStatsDC::featureArray<areal_features::kY>>(),
         ::rt::op<"hgtArray", &PeaksStatsDC::featureArray<areal_features::kHgt>>(),
         ::rt::op<"meanArray", &PeaksStatsDC::featureArray<areal_features::kMean>>(),
         ::rt::op<"areaArray", &PeaksStatsDC::featureArray<areal_features::kArea>>(),
         ::rt::op<"slopeArray", &PeaksStatsDC::featureArray<areal_features::kSlope>>(),
         ::rt::op<"radCurvArray", &PeaksStatsDC::featureArray<areal_features::kRadCurv>>(),
         ::rt::op<"minExtArray", &PeaksStatsDC::featureArray<areal_features::kMinExt>>(),
         ::rt::op<"maxExtArray", &PeaksStatsDC::featureArray<areal_features::kMaxExt>>(),
         ::rt::op<"aspectArray", &PeaksStatsDC::featureArray<areal_features::kAspect>>(),
         ::rt::op<"angleArray", &PeaksStatsDC::featureArray<areal_features::kAngle>>());
// Registers no operations of its own; the column accessors are the ones registered for
// PeaksStatsDC.
TS_CLASS(ValleysStatsDC, PeaksStatsDC, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS());
// Summits have no area column, so this factory selector ends with the slope converter.
TS_CLASS(SummitsStatsDC, FeatureStatsDC, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew),
         ::rt::class_op<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:"
                        "slopeUnitsConverter:",
                        &SummitsStatsDC::masterModelConverters>(),
         ::rt::op<"hgtArray", &SummitsStatsDC::summitArray<areal_features::uHgt>>(),
         ::rt::op<"meanArray", &SummitsStatsDC::summitArray<areal_features::uMean>>(),
         ::rt::op<"slopeArray", &SummitsStatsDC::summitArray<areal_features::uSlope>>(),
         ::rt::op<"radCurvArray", &SummitsStatsDC::summitArray<areal_features::uRadCurv>>(),
         ::rt::op<"xArray", &SummitsStatsDC::summitArray<areal_features::uX>>(), ::rt::op<"yArray", &SummitsStatsDC::summitArray<areal_features::uY>>());

namespace {

// The no-limit values of the valley limits: negated, they read as no data.
constexpr int32_t kNoValleyLimit = -kNoData;
// The cutoff height of a relative cutoff: below every height a map holds.
constexpr int32_t kLowestCutoff = -67108864;
// Single-point features get a random orientation; the same seed every run repeats it exactly.
constexpr int32_t kAngleSeed = 1;

// A value counts as present only if it is neither the no-value marker nor NaN. NaN has to be
// caught too, as converting it to an integer is undefined.
bool has(double v) { return !is_no_value(v) && !std::isnan(v); }

// A count or height as the integer the library takes: truncated toward zero, inside the values a
// map can hold so that it never reads as no data.
int32_t to_counts(double v) {
  // No value becomes 0. Otherwise the fraction is dropped, so 3.9 gives 3 and -3.9 gives -3, and
  // the result is held within one below kNoData on both sides.
  if (!has(v)) return 0;
  return int32_t(std::fmax(std::fmin(std::trunc(v), double(kNoData - 1)), -double(kNoData - 1)));
}

// A parameter cell that doesn't exist reads as no value, so the processing code needs no null
// checks.
double areal_features_number_of(NumPC* c) { return c ? c->number() : kNoValue; }
// The check comes before the conversion, so the no-value marker is never scaled into an ordinary
// looking number.
double number_in(NumPC* c, int32_t units) { return c && has(c->number()) ? c->numberInUnits(units) : kNoValue; }
// A missing selection cell gives -1, which differs from key 0; SummitsDC::process() therefore
// takes its relative cutoff branch in that case.
int32_t areal_features_key_of(SelPC* c) { return c ? c->selectionKey() : -1; }

// The library's float records mark an absent value with FLT_MAX. It has to be translated, because
// merely widened it would enter the statistics as a huge number.
double areal_features_widened(float v) { return v == FLT_MAX ? kNoValue : double(v); }

// The four statistics of one array into {max, min, mean, rms}; all no value without an element.
void array_stats(const dbl_ary& a, double out[areal_features::kStats]) {
  // The results start as no value. The library call delivers the minimum first, while the output
  // is stored by named index, so the two orders must not be mixed up.
  double mn = kNoValue, mx = kNoValue, mean = kNoValue, rms = kNoValue;
  dbl_ary_stats(&a, &mn, &mx, &mean, &rms);
  out[areal_features::kMax] = mx, out[areal_features::kMin] = mn, out[areal_features::kMeanValue] = mean, out[areal_features::kRms] = rms;
}

}  // namespace

// ---------------------------------------------------------------- shared

const rt::Class* ArealFeatureCell::configClass() { return rt::class_named("DataVwCfg"); }

// The extent is the source's own answer, or 0 without one. The cast is needed because dataSource()
// is not const.
uint32_t ArealFeatureCell::worldCoordExtent() const {
  rt::Object* source = const_cast<ArealFeatureCell*>(this)->dataSource();
  if (!source || !source->respondsTo(rt::sel<"worldCoordExtent">)) return 0;
  return uint32_t(source->perform(rt::sel<"worldCoordExtent">).integer());
}

// Registers this cell as a dependent and remembers the parameter in listened_. updateBecause()
// reacts only to senders in that list, and terminate() uses it to undo the registration.
void ArealFeatureCell::addParameter(ParamCell* c) {
  c->rt::Object::addDependent(this);
  listened_.push_back(c);
  addParam(c);
}

// Attributes show the settings of the last run, so the user can't edit them; they are not listened
// to either.
void ArealFeatureCell::addAttribute(ParamCell* c) {
  c->readOnly(1);
  addAttrib(c);
}

// Parameters are searched before attributes, so if both hold the same identifier the parameter is
// returned. Either list may be absent, and an unknown identifier gives null.
ParamCell* ArealFeatureCell::cell(const char* ident) const {
  for (rt::OrdCltn* list : {parameters(), attributes()})
    if (list)
      for (uint32_t i = 0; i < list->size(); ++i) {
        auto* c = static_cast<ParamCell*>(list->at(static_cast<int>(i)));
        if (c && !std::strcmp(c->identSTR(), ident)) return c;
      }
  return nullptr;
}

// Returns the source's map only if it can be processed, otherwise null. The source is asked to
// update first, then for its valid flag, then for the map, as the map is meaningful only after the
// first two. Without selectors of its own the cell falls back on requestData and dataValid, but
// there is no fallback for the map selector.
const datamat* ArealFeatureCell::sourceMap() {
  rt::Object* source = dataSource();
  if (!source) return nullptr;
  const rt::Sel request = dataRequestSelector() ? dataRequestSelector() : rt::Sel(rt::sel<"requestData">);
  const rt::Sel valid = dataValidSelector() ? dataValidSelector() : rt::Sel(rt::sel<"dataValid">);
  if (source->respondsTo(request)) source->perform(request);
  if (!source->respondsTo(valid) || !source->perform(valid).integer()) return nullptr;
  if (!dataSelector() || !source->respondsTo(dataSelector())) return nullptr;
  const auto* m = static_cast<const datamat*>(source->perform(dataSelector()).ptr());
  // A window without width or height has no points to search and is treated like a missing map.
  if (!m || !m->matrix || m->window.width < 1 || m->window.height < 1) return nullptr;
  return m;
}

// Tells whether the kept features can be put in a new order without a new search. That needs a
// finished search, a changed sort setting, and the same time stamp and map pointer that searched()
// noted. The sort flag is used up by the call, whatever the answer, so one change counts for one
// run.
bool ArealFeatureCell::sortOnly() {
  const bool only = searchValid_ && sortChanged_;
  sortChanged_ = false;
  if (!only) return false;
  rt::Object* source = dataSource();
  // A source without a time stamp reads as 0.0 here and in searched(), so the two agree and the
  // map pointer alone decides.
  const double stamp =
      source && source->respondsTo(rt::sel<"timeStamp">) ? source->perform(rt::sel<"timeStamp">).dbl() : 0.0;
  const void* map = source && dataSelector() && source->respondsTo(dataSelector())
                        ? source->perform(dataSelector()).ptr()
                        : nullptr;
  return stamp == sourceStamp_ && map == sourceMap_;
}

// Notes which data the kept features came from, using the same reads as sortOnly(). The two must
// stay alike, or the comparison there would fail or match wrongly.
void ArealFeatureCell::searched() {
  rt::Object* source = dataSource();
  sourceStamp_ =
      source && source->respondsTo(rt::sel<"timeStamp">) ? source->perform(rt::sel<"timeStamp">).dbl() : 0.0;
  sourceMap_ = source && dataSelector() && source->respondsTo(dataSelector())
                   ? source->perform(dataSelector()).ptr()
                   : nullptr;
  searchValid_ = true;
  ++searches_;
}

// After a failed search the kept lists may be half filled, so they are no longer accepted as a
// base for sorting and the next run searches afresh.
void ArealFeatureCell::libraryError(int err) {
  searchValid_ = false;
  report_library_error(masterModel(), err);
}

// Like libraryError(), but it also raises the global abort flag. The methods that size the arrays
// call it themselves, so their callers only need to return.
void ArealFeatureCell::outOfMemory() {
  searchValid_ = false;
  if (masterModel()) masterModel()->perform(rt::sel<"errorNum:">, kMsgOutOfMemory);
  userAbortFlag = 1;
}

// Both process() methods call this before computing, so that custom children don't keep values
// from the previous run.
void ArealFeatureCell::resetCustom() {
  if (rt::OrdCltn* custom = customChildren())
    for (uint32_t i = 0; i < custom->size(); ++i)
      if (auto* c = static_cast<DataCell*>(custom->at(static_cast<int>(i)))) c->customReset();
}

// An inactive cell ignores the reset. An active one also forgets its search, so a later sort
// change can't bring back the old features.
DataCell* ArealFeatureCell::reset(int32_t flags) {
  if (!active()) return this;
  searchValid_ = false;
  return DataSet::reset(flags);
}

void ArealFeatureCell::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DataSet::updateBecause(sender, aspect);
  // Other aspects are left entirely to the base class.
  if (aspect != rt::sel<"changed">) return;
  for (ParamCell* c : listened_)
    if (sender == c) {
      // Only a new order: the kept features are sorted again, not searched again.
      if (sender == sortKey_[0] || sender == sortDir_[0])
        sortChanged_ = true;
      else
        searchValid_ = false;
      // The cell is marked stale in both cases; the flags only decide how much work the next run
      // does. If a limit and the sort key both change before that run, searchValid_ is already off
      // and a full search is made.
      setDataStale(1);
      return;
    }
}

void ArealFeatureCell::terminate() {
  // Parameters may outlive this cell, so it takes itself off their dependents before the base
  // class ends it. Otherwise a later change would notify an object that is gone.
  for (ParamCell* c : listened_) c->removeDependent(this);
  listened_.clear();
  DataSet::terminate();
}

// ---------------------------------------------------------------- peaks and valleys

PeaksValleysDC* PeaksValleysDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  auto* c = static_cast<PeaksValleysDC*>(DataSet::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_PEAKS_VALLEYS");
  c->dataSelector(rt::sel<"datamatPtr">);
  // The maps and lists are put into an empty state first, so that resizing or freeing them later
  // starts from known contents.
  dm_init_data(&c->peaks_);
  dm_init_data(&c->valleys_);
  c->plist_ = pvRegionList{};
  c->vlist_ = pvRegionList{};
  for (double& t : c->totals_) t = kNoValue;
  for (auto* s : {&c->pstats_, &c->vstats_})
    for (auto& m : *s)
      for (double& v : m) v = kNoValue;
  // Going through the setters, rather than assigning 0, also brings the column arrays to length 0.
  c->nPeaks(0);
  c->nValleys(0);
  return c;
}

PeaksValleysDC* PeaksValleysDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                      rt::Object* linear, rt::Object* height, rt::Object* slope,
                                                      rt::Object* area, rt::Object* invArea) {
  // The converters are stored before the create messages are performed, since those messages build
  // the cell tree that displays values in these units.
  PeaksValleysDC* c = masterModelNew(cls, model);
  if (!c) return nullptr;
  c->lateral_ = lateral, c->linear_ = linear, c->height_ = height;
  c->slope_ = slope, c->area_ = area, c->invArea_ = invArea;
  c->perform(rt::sel<"createParams">);
  c->perform(rt::sel<"createAttribs">);
  c->perform(rt::sel<"createResults">);
  c->perform(rt::sel<"createPlots">);
  return c;
}

rt::Object* PeaksValleysDC::peakvalObject() const { return reinterpret_cast<rt::Object*>(pvDC_); }

// Stops at the first array that can't be resized. Arrays before it then already have the new
// length, which is why the callers change their count only after success.
bool PeaksValleysDC::sizeArrays(dbl_ary* arrays, int32_t n) {
  for (int a = 0; a < areal_features::kArrays; ++a)
    if (dm_resize_dbl_ary(&arrays[a], n, 1)) return false;
  return true;
}

bool PeaksValleysDC::nPeaks(uint32_t n) {
  // The arrays are measured with a signed 32-bit count, so a larger number is refused before the
  // cast could turn it negative. A refusal is reported as lack of memory and leaves nPeaks_
  // unchanged.
  if (n > uint32_t(INT32_MAX) || !sizeArrays(parr_, int32_t(n))) return outOfMemory(), false;
  nPeaks_ = n;
  return true;
}

bool PeaksValleysDC::nValleys(int32_t n) {
  // The valley count is signed, so here a negative number stands for a count that didn't fit.
  if (n < 0 || !sizeArrays(varr_, n)) return outOfMemory(), false;
  nValleys_ = n;
  return true;
}

void PeaksValleysDC::fillArrays(const pvRegionList& list, dbl_ary* arrays, uint32_t n) {
  // Bounded by both the array length and the list length, so neither is overrun if they differ.
  for (uint32_t i = 0; i < n && i < list.count; ++i) {
    const pvRegionInfo& f = list.items[i];
    arrays[areal_features::kX].items[i] = f.x;
    arrays[areal_features::kY].items[i] = f.y;
    arrays[areal_features::kHgt].items[i] = f.height;
    arrays[areal_features::kMean].items[i] = f.mean;
    arrays[areal_features::kArea].items[i] = f.area;
    // The slope marks missing data with kNoData and the extents, aspect and angle with FLT_MAX;
    // all become kNoValue, so the statistics see one marker only. The radius of curvature column
    // is always filled without a value.
    arrays[areal_features::kSlope].items[i] = f.slope >= kNoData ? kNoValue : double(f.slope);
    arrays[areal_features::kRadCurv].items[i] = kNoValue;
    arrays[areal_features::kMinExt].items[i] = areal_features_widened(f.min_ext);
    arrays[areal_features::kMaxExt].items[i] = areal_features_widened(f.max_ext);
    arrays[areal_features::kAspect].items[i] = areal_features_widened(f.aspect);
    arrays[areal_features::kAngle].items[i] = areal_features_widened(f.angle);
  }
}

// Sorts the region lists in place and refills the column arrays from them, so index i means the
// same feature in all columns. Peaks and valleys use different sort routines but share one key and
// direction, and the second cell of each pair then shows the setting that was used.
PeaksValleysDC* PeaksValleysDC::sortData() {
  const int32_t key = areal_features_key_of(sortKey_[0]), dir = areal_features_key_of(sortDir_[0]);
  if (nPeaks_ > 0) pv_sort_regions(&plist_, key, dir);
  if (nValleys_ > 0) pv_sort_valley_regions(&vlist_, key, dir);
  fillArrays(plist_, parr_, nPeaks_);
  fillArrays(vlist_, varr_, uint32_t(nValleys_));
  if (sortDir_[1]) sortDir_[1]->selectionKey(dir);
  if (sortKey_[1]) sortKey_[1]->selectionKey(key);
  return this;
}

PeaksValleysDC* PeaksValleysDC::calcStats() {
  // Maps each measure to its column array. The positions of the features, kX and kY, are left out,
  // since their statistics would mean nothing. The order must match the measure index used for
  // pstats_ and vstats_.
  static constexpr areal_features::Array kOf[areal_features::kMeasures] = {areal_features::kHgt, areal_features::kMean, areal_features::kArea, areal_features::kSlope, areal_features::kRadCurv, areal_features::kMinExt, areal_features::kMaxExt, areal_features::kAspect, areal_features::kAngle};
  for (int kind = 0; kind < 2; ++kind) {
    const bool any = kind == 0 ? nPeaks_ > 0 : nValleys_ > 0;
    auto& stats = kind == 0 ? pstats_ : vstats_;
    const dbl_ary* arrays = kind == 0 ? parr_ : varr_;
    for (int m = 0; m < areal_features::kMeasures; ++m) {
      if (any) {
        array_stats(arrays[kOf[m]], stats[m]);
      } else {
        // Old figures are overwritten, so a run without features doesn't show the statistics of an
        // earlier one.
        for (double& v : stats[m]) v = kNoValue;
      }
    }
  }
  return this;
}

// Runs either a full search or, after a mere change of order, only the sorting and the statistics.
// Validity is off until the end, so a missing source, a library error or lack of memory leaves the
// cell not valid.
DataCell* PeaksValleysDC::process() {
  setDataValid(0);
  resetCustom();
  // Asked once and kept, because the call uses up the sort flag. On a sort-only run the totals are
  // left alone, as a new order changes neither area nor density.
  const bool resort = sortOnly();
  if (!resort)
    for (double& t : totals_) t = kNoValue;
  const datamat* src = sourceMap();
  if (!src) return this;
  if (!resort) {
    if (int err = pv_peakval(src, nullptr, &pv_)) return libraryError(err), this;
    // Both feature maps get the window of the source, so that their points line up with it.
    if (dm_resize_data(&peaks_, &src->window, 1) || dm_resize_data(&valleys_, &src->window, 1))
      return libraryError(ERR_NO_MEM), this;
    // Without an entry the count becomes 0, as does the band.
    const int32_t count = to_counts(areal_features_number_of(maxCount_[0]));
    usedBand_ = to_counts(number_in(band_[0], kHeightUnits));
    // Even positions belong to peaks and odd ones to valleys, upper limits before lower. The
    // searches below take 0 and 2 for peaks and 1 and 3 for valleys, and the attributes at the end
    // use the same order.
    NumPC* const limits[4] = {peakUpper_[0], valleyUpper_[0], peakLower_[0], valleyLower_[0]};
    const int32_t none[4] = {kNoData, kNoValleyLimit, kNoData, kNoValleyLimit};
    for (int i = 0; i < 4; ++i) {
      const double v = number_in(limits[i], kHeightUnits);
      hadLimit_[i] = has(v);
      // A limit that isn't set is passed as the no-limit value for its kind, which has the
      // opposite sign for valleys.
      usedLimits_[i] = hadLimit_[i] ? to_counts(v) : none[i];
    }
    for (int i = 0; i < 2; ++i) {
      const double v = number_in((i ? maxArea_ : minArea_)[0], kAreaPixels);
      hadArea_[i] = has(v);
      // Negative areas are raised to 0, because the comparison below treats the values as
      // unsigned.
      usedAreas_[i] = hadArea_[i] ? std::max(0, to_counts(v)) : 0;
    }
    // Limits entered the wrong way round are exchanged: minimum 50 and maximum 10 are searched as
    // 10 to 50. A maximum of 0 is left alone, as that is also what a missing entry gives. A swap
    // implies both were entered, so the hadArea_ flags still fit.
    if (usedAreas_[1] != 0 && uint32_t(usedAreas_[1]) <= uint32_t(usedAreas_[0]))
      std::swap(usedAreas_[0], usedAreas_[1]);
    const uint8_t shapes = calcExts_ && calcExts_->state() ? 1 : 0;
    // Seeded once before the peaks, and the valley search follows without a new seed. Keep this
    // order, or the random orientations would differ from earlier runs on the same map.
    u_srand(kAngleSeed);
    int err = pv_find_peaks(src, usedBand_, usedLimits_[0], usedLimits_[2], usedAreas_[0], usedAreas_[1], count,
                            &peaks_, &plist_, shapes);
    // A map without usable points is an answer with zero peaks, not an error; other codes end the
    // run.
    if (err == ERR_ALL_BAD_DATA) plist_.count = 0;
    else if (err) return libraryError(err), this;
    // The arrays must have the new length before sortData() fills them. On failure the problem has
    // already been reported by the setter.
    if (!nPeaks(plist_.count)) return this;
    err = pv_find_valleys(src, usedBand_, usedLimits_[1], usedLimits_[3], usedAreas_[0], usedAreas_[1], count,
                          &valleys_, &vlist_, shapes);
    if (err == ERR_ALL_BAD_DATA) vlist_.count = 0;
    else if (err) return libraryError(err), this;
    if (!nValleys(int32_t(vlist_.count))) return this;
  }
  if (nPeaks_ > 0 || nValleys_ > 0) {
    sortData();
    calcStats();
    if (!resort) {
      int32_t valid = 0;
      // Density refers to valid points only, so holes in the map don't lower it.
      if (int err = mt_count_valid(src, &src->window, &valid)) return libraryError(err), this;
      // Fills three values per kind: total area in pixels, features per valid point, and mean
      // spacing. With 4 peaks on 10000 valid points the density is 0.0004 and the spacing
      // sqrt(2500) = 50 pixels. Without features it returns early, which leaves no value and
      // avoids a division by zero.
      auto totals = [&](const pvRegionList& list, uint32_t n, double* out) {
        if (n == 0) return;
        uint32_t area = 0;
        for (uint32_t i = 0; i < n; ++i) area += list.items[i].area;
        out[0] = area;
        out[1] = double(float(n) / float(valid));
        out[2] = std::sqrt(1 / out[1]);
      };
      totals(plist_, nPeaks_, &totals_[0]);
      totals(vlist_, uint32_t(nValleys_), &totals_[3]);
    }
  } else {
    // Sets all statistics to no value, since neither kind has a feature.
    calcStats();
  }
  // Noted only once everything above has succeeded, so a run that broke off is never taken as a
  // base for sorting.
  if (!resort) searched();
  if (maxCount_[1]) maxCount_[1]->number(areal_features_number_of(maxCount_[0]));
  if (band_[1]) band_[1]->numberInUnits(usedBand_, kHeightUnits);
  NumPC* const limitAttribs[4] = {peakUpper_[1], valleyUpper_[1], peakLower_[1], valleyLower_[1]};
  // Only limits the user set are shown; the internal no-limit numbers never reach an attribute.
  // What appears is the whole count that was searched with, not the raw entry.
  for (int i = 0; i < 4; ++i)
    if (hadLimit_[i] && limitAttribs[i]) limitAttribs[i]->numberInUnits(usedLimits_[i], kHeightUnits);
  for (int i = 0; i < 2; ++i)
    if (NumPC* a = (i ? maxArea_ : minArea_)[1]; hadArea_[i] && a) a->numberInUnits(usedAreas_[i], kAreaPixels);
  setDataValid(1);
  setDataStale(0);
  return this;
}

void PeaksValleysDC::freeAll() {
  dm_free_data(&peaks_);
  dm_free_data(&valleys_);
  pv_region_list_free(&plist_);
  pv_region_list_free(&vlist_);
  for (dbl_ary& a : parr_) dm_free_dbl_ary(&a);
  for (dbl_ary& a : varr_) dm_free_dbl_ary(&a);
}

// The region lists stay allocated, but with both counts at 0 neither the sorting nor the array
// filling reads them.
DataCell* PeaksValleysDC::clear() {
  DataSet::clear();
  dm_free_data(&peaks_);
  dm_free_data(&valleys_);
  nPeaks(0);
  nValleys(0);
  return this;
}

// Maps, lists and arrays are plain library structures without destructors to rely on here, so they
// are freed explicitly before the base class finishes.
void PeaksValleysDC::terminate() {
  freeAll();
  ArealFeatureCell::terminate();
}

// ---------------------------------------------------------------- summits

SummitsDC* SummitsDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  auto* c = static_cast<SummitsDC*>(DataSet::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_SUMMITS");
  c->dataSelector(rt::sel<"datamatPtr">);
  // The map and list are made empty before nSummits(0) and any later resizing or freeing touch
  // this object's storage.
  dm_init_data(&c->summits_);
  c->list_ = summitList{};
  c->density_ = c->spacing_ = kNoValue;
  for (auto& m : c->stats_)
    for (double& v : m) v = kNoValue;
  c->nSummits(0);
  return c;
}

SummitsDC* SummitsDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                            rt::Object* linear, rt::Object* height, rt::Object* slope,
                                            rt::Object* area, rt::Object* invArea) {
  SummitsDC* c = masterModelNew(cls, model);
  if (!c) return nullptr;
  // As with the peaks cell, the converters must be in place before the tree is created; process()
  // also needs height_ to turn metres into height counts.
  c->lateral_ = lateral, c->linear_ = linear, c->height_ = height;
  c->slope_ = slope, c->area_ = area, c->invArea_ = invArea;
  c->perform(rt::sel<"createParams">);
  c->perform(rt::sel<"createAttribs">);
  c->perform(rt::sel<"createResults">);
  c->perform(rt::sel<"createPlots">);
  return c;
}

rt::Object* SummitsDC::peakvalObject() const { return reinterpret_cast<rt::Object*>(pvDC_); }

bool SummitsDC::nSummits(uint32_t n) {
  if (n > uint32_t(INT32_MAX)) return outOfMemory(), false;
  // Sizes just the six arrays that sortData() fills. As with nPeaks(), the count changes only
  // after all of them have the new length.
  for (int a : {areal_features::uHgt, areal_features::uMean, areal_features::uSlope, areal_features::uRadCurv, areal_features::uX, areal_features::uY})
    if (dm_resize_dbl_ary(&arrays_[a], int32_t(n), 1)) return outOfMemory(), false;
  nSummits_ = n;
  return true;
}

SummitsDC* SummitsDC::sortData() {
  const int32_t key = areal_features_key_of(sortKey_[0]), dir = areal_features_key_of(sortDir_[0]);
  // The list is sorted in place before the columns are copied from it, so index i refers to the
  // same summit in all of them.
  pv_sort_summits(&list_, key, dir);
  for (uint32_t i = 0; i < nSummits_ && i < uint32_t(list_.count); ++i) {
    const summitInfo& s = list_.items[i];
    arrays_[areal_features::uHgt].items[i] = s.height;
    arrays_[areal_features::uMean].items[i] = s.mean_height;
    arrays_[areal_features::uSlope].items[i] = s.slope;
    // The only one of these columns with a FLT_MAX marker to translate; the others are copied as
    // they are.
    arrays_[areal_features::uRadCurv].items[i] = areal_features_widened(s.rad_curv);
    arrays_[areal_features::uX].items[i] = s.x;
    arrays_[areal_features::uY].items[i] = s.y;
  }
  if (sortKey_[1]) sortKey_[1]->selectionKey(key);
  if (sortDir_[1]) sortDir_[1]->selectionKey(dir);
  return this;
}

SummitsDC* SummitsDC::calcStats() {
  // The four measures with statistics; the x and y columns are for the table only.
  static constexpr areal_features::SummitArray kOf[areal_features::kSummitMeasures] = {areal_features::uHgt, areal_features::uMean, areal_features::uSlope, areal_features::uRadCurv};
  for (int m = 0; m < areal_features::kSummitMeasures; ++m) {
    if (nSummits_ > 0) {
      array_stats(arrays_[kOf[m]], stats_[m]);
    } else {
      for (double& v : stats_[m]) v = kNoValue;
    }
  }
  return this;
}

// Follows the same plan as PeaksValleysDC::process(): a full search or just a new order, with
// validity given back only at the end. Density and spacing are cleared on each run because they
// are worked out again below even after a mere sort.
DataCell* SummitsDC::process() {
  setDataValid(0);
  density_ = spacing_ = kNoValue;
  resetCustom();
  const bool resort = sortOnly();
  const datamat* src = sourceMap();
  if (!src) return this;
  if (!resort) {
    // The point spacing is converted to the unit of the heights, so that slopes and curvatures
    // compare like with like.
    const float step = float(convert_units(height_, model_lateral_res(masterModel()), kMetres, kHeightUnits));
    if (dm_resize_data(&summits_, &src->window, 1)) return libraryError(ERR_NO_MEM), this;
    // The threshold is entered in metres and rounded to the nearest height count. It is never
    // below 1: 0.3 counts round to 0 and become 1, while 2.6 become 3.
    const double t = std::floor(convert_units(height_, areal_features_number_of(threshold_[0]), kMetres, kHeightUnits) + 0.5);
    const int32_t threshold = std::max(1, to_counts(t));
    const int32_t most = to_counts(areal_features_number_of(maxSummits_[0]));
    // Start values that exclude nothing: a cutoff below all heights and a kept share of 1. The
    // branch below replaces exactly one of them, so the two kinds of cutoff never act together.
    int32_t cutoff = kLowestCutoff;
    float keep = 1.0f;
    // Key 0 selects the absolute cutoff, in metres and rounded like the threshold. Any other key
    // uses the relative one, a percentage: 80 becomes a share of 0.8.
    if (areal_features_key_of(cutoffMode_[0]) == 0)
      cutoff = to_counts(std::floor(convert_units(height_, areal_features_number_of(absCutoff_[0]), kMetres, kHeightUnits) + 0.5));
    else
      keep = float(areal_features_number_of(relCutoff_[0])) / 100;
    const int err = mt_summits(src, step, threshold, cutoff, most, keep, &list_);
    // As in the peak search, a map without usable points counts as zero summits.
    if (err && err != ERR_ALL_BAD_DATA) return libraryError(err), this;
    if (err) list_.count = 0;
    // Built from the list even when that is empty, so the map doesn't keep summits from an earlier
    // search.
    mt_from_summits(&summits_, &list_, 0);
    // A map without summits is an answer, not a failure: no summit and no values.
    pv_ = peakvalInfo{};
    if (list_.count > 0)
      if (int e = pv_peakval(&summits_, nullptr, &pv_)) return libraryError(e), this;
    if (!nSummits(uint32_t(list_.count))) return this;
  }
  if (nSummits_ > 0) sortData();
  // Called without summits too, as it then clears the old statistics.
  calcStats();
  // Summits per point, using the point count the search left in the list, so it is also at hand
  // after a mere sort. With 25 summits on 2500 points the density is 0.01 and the spacing
  // sqrt(100) = 10 points.
  if (nSummits_ > 0 && list_.npoints > 0) {
    density_ = double(float(nSummits_) / float(list_.npoints));
    spacing_ = std::sqrt(1 / density_);
  }
  if (!resort) searched();
  // These attributes repeat the parameters as entered, unlike those of the peaks cell. A threshold
  // raised to 1 count above, for instance, still shows the original entry.
  if (maxSummits_[1]) maxSummits_[1]->number(areal_features_number_of(maxSummits_[0]));
  if (threshold_[1]) threshold_[1]->number(areal_features_number_of(threshold_[0]));
  if (absCutoff_[1]) absCutoff_[1]->number(areal_features_number_of(absCutoff_[0]));
  if (relCutoff_[1]) relCutoff_[1]->number(areal_features_number_of(relCutoff_[0]));
  if (cutoffMode_[1]) cutoffMode_[1]->selectionKey(areal_features_key_of(cutoffMode_[0]));
  setDataValid(1);
  setDataStale(0);
  return this;
}

void SummitsDC::freeAll() {
  dm_free_data(&summits_);
  summit_list_free(&list_);
  for (dbl_ary& a : arrays_) dm_free_dbl_ary(&a);
}

// The summit list itself stays allocated; the count of 0 keeps process() from sorting it until a
// search has run.
DataCell* SummitsDC::clear() {
  DataSet::clear();
  dm_free_data(&summits_);
  nSummits(0);
  return this;
}

void SummitsDC::terminate() {
  freeAll();
  ArealFeatureCell::terminate();
}

// ---------------------------------------------------------------- tables

const rt::Class* FeatureStatsDC::configClass() { return rt::class_named("AdvTxtStatsVwCfg"); }

// The table computes nothing. It asks the source cell to update and takes over its validity, and
// the columns are fetched from the source when they are asked for.
DataCell* FeatureStatsDC::process() {
  setDataValid(0);
  rt::Object* source = dataSource();
  if (!source) return this;
  if (source->respondsTo(rt::sel<"requestData">)) source->perform(rt::sel<"requestData">);
  if (!source->respondsTo(rt::sel<"dataValid">) || !source->perform(rt::sel<"dataValid">).integer()) return this;
  setDataValid(1);
  setDataStale(0);
  return this;
}

// Passes on the source's pointer without copying, so the table owns nothing. A null answer means
// there is no source or it has no such array.
void* FeatureStatsDC::sourceArray(rt::Sel op) {
  rt::Object* source = dataSource();
  return source && source->respondsTo(op) ? source->perform(op).ptr() : nullptr;
}

template <int A>
void* PeaksStatsDC::featureArray() {
  // The names must stand in the order of the array index in areal_features, as A picks one by
  // position. The last is AngArray, although the table's own selector is angleArray.
  static const char* const kNames[areal_features::kArrays] = {"XArray",       "YArray",      "HgtArray",    "MeanArray",
                                              "AreaArray",    "SlopeArray",  "RadCurvArray", "MinExtArray",
                                              "MaxExtArray",  "AspectArray", "AngArray"};
  char name[32];
  // Puts the letter from kind() before the name: p and HgtArray give pHgtArray, which
  // PeaksValleysDC registers. The longest result has 13 characters and fits the buffer.
  std::snprintf(name, sizeof name, "%c%s", kind(), kNames[A]);
  return sourceArray(rt::intern(name));
}

template <int A>
void* SummitsStatsDC::summitArray() {
  // Positions follow the summit array index, not the order of the columns. Here the source's
  // selectors are used whole, without a prefix, since a summits cell has one kind of feature only.
  static const char* const kNames[areal_features::kSummitArrays] = {"hgtArray", "meanArray",    "", "",
                                                    "slopeArray", "radCurvArray", "xArray", "yArray"};
  return sourceArray(rt::intern(kNames[A]));
}
