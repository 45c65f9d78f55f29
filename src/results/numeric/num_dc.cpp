/*
 * Carries one numeric result from its source to display: the value is fetched, adjusted by the
 * optional mapping and normalisation managers, and graded against the limits. Values are held in
 * internal units throughout; conversion happens at the calls that name a unit and on entry to the
 * measurement memory, which is kept in the standard unit. A caller runs process(), or sets a value
 * through number(), and then accumulate() to store it. Changes to the memory end in
 * memoryChanged(), which refreshes the statistics, the array view the charts read and the
 * dependents. Notices from the converter and the limits manager come back through updateBecause().
 */
#include "results/numeric/num_dc.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <cstring>

#include "model/cells/cell_text.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "model/startup/abort_check.h"
#include "results/numeric/limits_mgr.h"
#include "units/no_value.h"
#include "results/unit_converters/units.h"

// The archived fields pair by position with the letters of TS_NUMDC_DESC: value_ with d,
// internalUnits_ with i, unitsConverter_ with @, and so on to memWindow_. Adding, removing or
// moving a field needs the same change in that string.
TS_CLASS(NumDC, DataCell, TS_NUMDC_DESC, rt::Archivable::yes,
         TS_FIELDS(value_, internalUnits_, unitsConverter_, standardUnits_, dataType_, defaultWidth_, defaultPrec_,
                   internalPrec_, limitsState_, optionMask_, limitsMgr_, mappingMgr_, normalizationMgr_,
                   qDasRsltDataMgr_, adjusted_, memWindow_),
         TS_FACTORY("masterModel::", masterModelOptions), TS_FACTORY("masterModel:", masterModelNew),
         TS_FACTORY("masterModel:internalUnits:unitsConverter:", masterModelInternalUnitsUnitsConverter),
         TS_FACTORY("internalUnits:unitsConverter:", internalUnitsUnitsConverterNew),
         TS_FACTORY("masterStatDescrs", masterStatDescrs), TS_FACTORY("statLabelStrLen", statLabelStrLen),
         TS_OP("internalUnits:unitsConverter:", internalUnitsUnitsConverter), TS_OP("internalUnits", internalUnits),
         TS_OP("unitsConverter", unitsConverter), TS_OP("standardUnits", standardUnits),
         TS_OP("number:inUnits:", numberInUnits), TS_OP("numberInUnits:", numberInUnits),
         TS_OP("convertToInternal:fromUnits:", convertToInternalFromUnits),
         TS_OP("convertFromInternal:toUnits:", convertFromInternalToUnits), TS_OP("number", number),
         TS_OP("number:", number), TS_OP("calc", calc), TS_OP("map", map), TS_OP("normalize", normalize),
         TS_OP("checkLimits", checkLimits), TS_OP("limitsState", limitsState), TS_OP("readOnly", readOnly),
         TS_OP("isEnabled", isEnabled), TS_OP("isAdjusted", isAdjusted),
         TS_OP("mappingIsAdjustable", mappingIsAdjustable), TS_OP("userLimits", userLimits),
         TS_OP("defaultWidth", defaultWidth), TS_OP("defaultPrec", defaultPrec), TS_OP("internalPrec", internalPrec),
         TS_OP("defaultWidth:", defaultWidth), TS_OP("defaultPrec:", defaultPrec),
         TS_OP("internalPrec:", internalPrec), TS_OP("dataType:", dataType), TS_OP("limitsMgr", limitsMgr),
         TS_OP("mappingMgr", mappingMgr), TS_OP("mappingMgr:", mappingMgr),
         TS_OP("normalizationMgr", normalizationMgr), TS_OP("qDasRsltDataMgr", qDasRsltDataMgr),
         TS_OP("accumulate::", accumulate), TS_OP("restoreLast", restoreLast), TS_OP("clearMemory", clearMemory),
         TS_OP("nSaved", nSaved), TS_OP("nSaved:", nSaved), TS_OP("memArray", memArray),
         TS_OP("flagsArray", flagsArray), TS_OP("multiMemStats", multiMemStats),
         TS_OP("createControlChartDC", createControlChartDC), TS_OP("createHistogramDC", createHistogramDC),
         TS_OP("updateSweepInfo:", updateSweepInfo), TS_OP("dynamicEnabled:", dynamicEnabled),
         TS_OP("appendDynamicData:", appendDynamicData), TS_OP("appendDynamicData:Index:", appendDynamicDataIndex),
         TS_OP("clearDynamicData", clearDynamicData), TS_OP("sweepData", sweepData),
         TS_OP("createAmplitudePlot", createAmplitudePlot), TS_OP("createPhasePlot", createPhasePlot),
         TS_OP("createNyquistPlot", createNyquistPlot));

namespace {

// An object of a class that a later part of the program registers, or nil while it does not.
rt::Object* make_named(const char* cls) {
  // The managers made through here can therefore be null, which is why later uses test the pointer
  // first.
  const rt::Class* c = rt::class_named(cls);
  return c ? c->create() : nullptr;
}

}  // namespace

bool answers_false(const rt::Value& v) {
  // Any other answer counts as yes, including a floating-point zero, because only the Int kind is
  // compared with 0.
  return v.isNil() || (v.kind() == rt::Value::Kind::Int && v.integer() == 0);
}

// ---- factories

NumDC* NumDC::masterModelOptions(const rt::Class* cls, rt::Object* model, int32_t options) {
  // The class decides what is created, so a subclass gets its own type. The kind check that
  // follows is what makes the static_cast valid: an object of another class is freed and null
  // returned.
  DataCell* d = DataCell::masterModelNew(cls ? cls : staticClass(), model);
  if (d && !d->isKindOf(staticClass())) {
    d->free();
    return nullptr;
  }
  auto* c = static_cast<NumDC*>(d);
  if (!c) return nullptr;
  c->optionMask_ = options;
  // The bits are tested one by one: 255 asks for limits, mapping and normalisation, while 2 asks
  // for limits alone. Bit 4 creates nothing here; userLimits() reads it later from optionMask_.
  if (options & 2) {
    c->limitsMgr_ = rt::make<LimitsMgr>();
    // Registering as a dependent is what brings edits of the limits back to updateBecause(), where
    // the state is computed again.
    c->limitsMgr_->rt::Object::addDependent(c);
  }
  if (options & 8) c->mappingMgr_ = make_named("ScalarLinMapMgr");
  if (options & 0x10) c->normalizationMgr_ = make_named("NormalizationMgr");
  // Made whatever the option bits say.
  c->qDasRsltDataMgr_ = make_named("QDasRsltDataMgr");
  return c;
}

NumDC* NumDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  // 255 sets bits 0 to 7; 2047 sets bits 0 to 10, so the larger mask keeps all that the smaller
  // one asks for.
  int32_t options = 255;
  if (model && model->respondsTo(rt::sel<"appFeaturesPtr">)) {
    // The record is forty 32-bit switches; the 32nd (dynamic measurement) adds the dynamic plots.
    auto* features = static_cast<const int32_t*>(model->perform(rt::sel<"appFeaturesPtr">).ptr());
    if (features && features[31]) options = 2047;
  }
  return masterModelOptions(cls, model, options);
}

NumDC* NumDC::masterModelInternalUnitsUnitsConverter(const rt::Class* cls, rt::Object* model, int32_t units,
                                                     rt::Object* converter) {
  // The receiving class's own "masterModel:" runs first, so a subclass sets its label and data.
  rt::Value v = cls ? cls->perform(rt::sel<"masterModel:">, model) : rt::Value();
  auto* c = v.as<NumDC>();
  // A null class, a failed factory or an object that is not a NumDC ends here, before any units
  // are set.
  if (!c) return nullptr;
  return c->internalUnitsUnitsConverter(units, converter);
}

NumDC* NumDC::internalUnitsUnitsConverterNew(const rt::Class* cls, int32_t units, rt::Object* converter) {
  // Without a master model process() stops in beginProcess() with an error, so the value of such a
  // result is set through number(double).
  return masterModelInternalUnitsUnitsConverter(cls, nullptr, units, converter);
}

// ---- units

void NumDC::watchConverter(rt::Object* c) {
  // Returning on the same pointer avoids a second registration. It also means that a pointer
  // already in place without registration must be cleared first, as copy() does.
  if (c == unitsConverter_) return;
  if (unitsConverter_) unitsConverter_->removeDependent(this);
  unitsConverter_ = c;
  if (c) c->rt::Object::addDependent(this);
}

NumDC* NumDC::internalUnitsUnitsConverter(int32_t units, rt::Object* converter) {
  // The three fields are set before anything is passed on, because the calls below hand out
  // standardUnits_ and the new converter.
  internalUnits_ = units;
  watchConverter(converter);
  standardUnits_ = Units::standardUnits(units);
  if (limitsMgr_) limitsMgr_->internalUnitsUnitsConverter(units, converter);
  // The mapping's offset and the normalisation's source bounds are kept in the result's unit.
  for (rt::Object* m : {mappingMgr_, normalizationMgr_})
    if (m && (units == 0 || converter))
      m->perform(rt::sel<"internalUnits:unitsConverter:">, units, units ? converter : nullptr);
  // The export's standard value and resolution are kept in the export unit.
  if (qDasRsltDataMgr_ && qDasRsltDataMgr_->respondsTo(rt::sel<"internalUnits:unitsConverter:">))
    qDasRsltDataMgr_->perform(rt::sel<"internalUnits:unitsConverter:">, standardUnits_, converter);
  // The charts draw the measurement memory, which holds standard-unit values, so they get
  // standardUnits_ and not the internal unit.
  if (chart_) chart_->perform(rt::sel<"yUnits:yUnitsConverter:">, standardUnits_, converter);
  if (histogram_) histogram_->perform(rt::sel<"xUnits:xUnitsConverter:">, standardUnits_, converter);
  return this;
}

double NumDC::convertToInternalFromUnits(double value, int32_t units) {
  // The tests run before the converter is used: a missing value stays missing and is never scaled,
  // and equal units or no converter return the number as it came. With no converter, 5.0 in any
  // unit stays 5.0.
  if (is_no_value(value) || units == internalUnits_ || !unitsConverter_) return is_no_value(value) ? kNoValue : value;
  return unitsConverter_->perform(rt::sel<"convert:from:to:">, value, units, internalUnits_).dbl();
}

double NumDC::convertFromInternalToUnits(double value, int32_t units) {
  // Same rules as the opposite direction, with the two units swapped in the call.
  if (is_no_value(value) || units == internalUnits_ || !unitsConverter_) return is_no_value(value) ? kNoValue : value;
  return unitsConverter_->perform(rt::sel<"convert:from:to:">, value, internalUnits_, units).dbl();
}

NumDC* NumDC::numberInUnits(double value, int32_t units) { return number(convertToInternalFromUnits(value, units)); }
double NumDC::numberInUnits(int32_t units) { return convertFromInternalToUnits(value_, units); }

// ---- value and processing

NumDC* NumDC::number(double value) {
  // All forms of a missing value are folded into one constant, so the comparison on the next line
  // can recognise it.
  if (is_no_value(value)) value = kNoValue;
  // Setting the same value again leaves the flags alone and sends no notice, which spares the
  // dependents a needless update.
  if (value == value_) return this;
  value_ = value;
  // Validity, staleness and limits state are settled before changed(), so a dependent that reads
  // the cell during the notice sees them agree with the value. Mapping and normalisation are not
  // applied on this path.
  setDataValid(is_no_value(value) ? 0 : 1);
  if (!is_no_value(value)) setDataStale(0);
  checkLimits();
  changed();
  return this;
}

bool NumDC::beginProcess() {
  if (!masterModel()) {
    error(rt::sel<"process">, "masterModel == nil");
    return false;
  }
  // Cleared before the source is asked, so each early return from here or from process() leaves
  // the cell marked invalid. adjusted_ starts at 0 and is raised again only if a manager takes
  // part in this run.
  setDataValid(0);
  adjusted_ = 0;
  rt::Object* source = dataSource();
  // The request goes out before the validity question, so the answer reflects whatever the request
  // did. A source that lacks either operation is not an obstacle: without a valid operation its
  // data counts as valid.
  if (source && dataRequestSelector() && source->respondsTo(dataRequestSelector()))
    source->perform(dataRequestSelector());
  if (source && dataValidSelector() && source->respondsTo(dataValidSelector()) &&
      answers_false(source->perform(dataValidSelector())))
    return false;
  return true;
}

void NumDC::reportError(int32_t err) {
  if (!err) return;
  if (masterModel() && masterModel()->respondsTo(rt::sel<"errorNum:">)) masterModel()->perform(rt::sel<"errorNum:">, err);
  // The flag is raised even when no master model can receive the number.
  userAbortFlag = 1;
}

const rt::Class* NumDC::configClass() { return Units::numVwCfgClass(unitsConverter()); }

double NumDC::adjustedBy(rt::Object* mgr, rt::Sel op, double v) {
  // A missing manager, a missing value or an inactive manager leaves the value untouched and
  // adjusted_ unchanged.
  if (!mgr || is_no_value(v) || answers_false(mgr->perform(rt::sel<"isActive">))) return v;
  // map() and normalize() share this flag, so one active manager is enough to mark the result as
  // adjusted.
  adjusted_ = 1;
  double out = mgr->perform(op, v, internalUnits_).dbl();
  return is_no_value(out) ? kNoValue : out;
}

int32_t NumDC::map() {
  // This implementation answers 0 in every case; an override can return a message number, which
  // makes process() skip normalisation and report it.
  value_ = adjustedBy(mappingMgr_, rt::sel<"dblMap:inputUnits:">, value_);
  return 0;
}

int32_t NumDC::normalize() {
  value_ = adjustedBy(normalizationMgr_, rt::sel<"dblNormalize:inputUnits:">, value_);
  return 0;
}

DataCell* NumDC::process() {
  if (!beginProcess()) {
    limitsState_ = -1;
    return this;
  }
  // The order matters: normalisation works on the mapped value. Each later step is skipped after
  // an error or once the value is missing, so the managers see real numbers only.
  int32_t err = calc();
  if (err == 0 && !is_no_value(value_)) err = map();
  if (err == 0 && !is_no_value(value_)) err = normalize();
  if (err) {
    // The valid flag stays 0, as beginProcess() left it.
    reportError(err);
    return this;
  }
  // No value is not an error: nothing is reported, the cell stays invalid and the limits state
  // reads as not processed.
  if (is_no_value(value_)) {
    limitsState_ = -1;
    return this;
  }
  setDataValid(1);
  setDataStale(0);
  // Limits are judged last, on the adjusted value. Unlike number(double), this path sends no
  // changed() itself.
  checkLimits();
  return this;
}

double NumDC::readTyped(const void* p) const {
  // The largest value of each integer type marks a missing number: for 's', 0x7FFF gives kNoValue
  // while 0x7FFE gives 32766.0. memcpy lets p have any alignment. 'l' and 'L' are read as 32 bits
  // even on platforms where long is wider.
  switch (dataType_) {
    case 'i':
    case 'l': {
      int32_t v;
      std::memcpy(&v, p, sizeof v);
      return v == INT32_MAX ? kNoValue : v;
    }
    case 'I':
    case 'L': {
      uint32_t v;
      std::memcpy(&v, p, sizeof v);
      return v == 0xFFFFFFFFu ? kNoValue : v;
    }
    case 's': {
      int16_t v;
      std::memcpy(&v, p, sizeof v);
      return v == 0x7FFF ? kNoValue : v;
    }
    case 'S': {
      uint16_t v;
      std::memcpy(&v, p, sizeof v);
      return v == 0xFFFF ? kNoValue : v;
    }
    // Covers 'd', the one type accepted by dataType() that has no case of its own. NaN is turned
    // into kNoValue so that it cannot spread into comparisons and statistics.
    default: {
      double v;
      std::memcpy(&v, p, sizeof v);
      return is_no_value(v) || std::isnan(v) ? kNoValue : v;
    }
  }
}

int32_t NumDC::calc() {
  // Set first, so each early return of 0 below means "no value, no error", which process() handles
  // separately from a failure.
  value_ = kNoValue;
  // A data address takes precedence; the source's data operation is called only when there is
  // none.
  const void* p = dataPtr();
  if (!p) {
    rt::Object* source = dataSource();
    if (!source || !dataSelector() || !source->respondsTo(dataSelector())) return 0;
    rt::Value v = source->perform(dataSelector());
    // A data operation may answer the number itself.
    if (v.kind() == rt::Value::Kind::Dbl) {
      double d = v.dbl();
      value_ = is_no_value(d) || std::isnan(d) ? kNoValue : d;
      return 0;
    }
    if (v.kind() == rt::Value::Kind::Int) {
      // The same marker for a missing integer as in readTyped().
      value_ = v.integer() == INT32_MAX ? kNoValue : static_cast<double>(v.integer());
      return 0;
    }
    // Any other kind of answer is taken as an address and read according to dataType_; a null one
    // leaves the value missing.
    p = v.ptr();
  }
  if (p) value_ = readTyped(p);
  return 0;
}

bool NumDC::currentLimits(double* hi, double* lo) const {
  *hi = DBL_MAX;
  *lo = -DBL_MAX;
  // Both outputs already hold the open range, so a caller may ignore the return value, as
  // memoryChanged() does.
  return limitsMgr_ && limitsMgr_->effective(hi, lo);
}

NumDC* NumDC::checkLimits() {
  double hi, lo;
  bool has = currentLimits(&hi, &lo);
  // Only the state is updated; callers that need the dependents told send changed() afterwards.
  limitsState_ = limits_state(value_, has, hi, lo);
  return this;
}

DataCell* NumDC::reset(int32_t flags) {
  // The measurement memory is not touched here; clearMemory() empties it.
  value_ = kNoValue;
  limitsState_ = -1;
  return DataCell::reset(flags);
}

NumDC* NumDC::defaultWidth(int32_t w) {
  defaultWidth_ = w;
  return this;
}
NumDC* NumDC::defaultPrec(int32_t p) {
  defaultPrec_ = p;
  return this;
}
NumDC* NumDC::internalPrec(int32_t p) {
  internalPrec_ = p;
  return this;
}
NumDC* NumDC::dataType(int32_t type) {
  switch (type) {
    case 'd': case 'i': case 'l': case 'I': case 'L': case 's': case 'S':
      dataType_ = static_cast<int8_t>(type);
      break;
    default:
      // An unknown type is reported and the previous one kept, so readTyped() never meets a letter
      // outside the list above.
      error(rt::sel<"dataType:">, "unknown data type %d", type);
  }
  return this;
}

NumDC* NumDC::mappingMgr(rt::Object* m) {
  // The result owns its mapping manager and frees the old one, so passing the current one again
  // must return before the free. Null removes the manager.
  if (m == mappingMgr_) return this;
  if (mappingMgr_) mappingMgr_->free();
  mappingMgr_ = m;
  return this;
}

// ---- measurement memory

void* NumDC::memArray() {
  // The vectors may move their storage when they grow, so the view is filled anew on each call.
  // Its own address stays the same, which is why the charts can hold on to it.
  memView_.capacity = static_cast<int32_t>(memory_.capacity());
  memView_.count = static_cast<int32_t>(memory_.size());
  memView_.items = memory_.empty() ? nullptr : memory_.data();
  return &memView_;
}

void* NumDC::masterStatDescrs() {
  static statDescr table[kStatCount];
  // A static initialiser runs once, so the table is filled on the first call and shared by later
  // ones.
  static const bool ready = (stat_descrs_init(table), true);
  (void)ready;
  return table;
}

void NumDC::rebuildMemoryStats() {
  // Starts from empty sums because a value cannot be taken back out of them. With memory 1.0,
  // missing, 3.0 and flags 0, 0, 1, memAll_ receives 1.0 and 3.0, memPass_ receives 1.0 and
  // memFailed_ becomes 1.
  memAll_ = running_stats();
  memPass_ = running_stats();
  memFailed_ = 0;
  for (size_t i = 0; i < memory_.size(); ++i) {
    // Missing values keep their place in the memory but count neither as passed nor as failed.
    if (is_no_value(memory_[i])) continue;
    memAll_.add(memory_[i]);
    if (flags_[i] & 1)
      ++memFailed_;
    else
      memPass_.add(memory_[i]);
  }
}

void NumDC::memoryChanged(rt::Sel aspect) {
  double hi, lo;
  currentLimits(&hi, &lo);
  // The limits are kept in internal units; the memory in the standard unit.
  double shi = hi >= DBL_MAX ? hi : convertFromInternalToUnits(hi, standardUnits_);
  // An open bound keeps its extreme value instead of being converted; scaling it could overflow to
  // infinity, and it would no longer be recognisable as open.
  double slo = lo <= -DBL_MAX ? lo : convertFromInternalToUnits(lo, standardUnits_);
  stat_descrs_fill(memStats_, memAll_, memPass_, memFailed_, shi, slo);
  // Called for its effect: the view must show the current storage before the charts are told to
  // read it.
  memArray();
  if (chart_) chart_->perform(rt::sel<"update">);
  if (histogram_) histogram_->perform(rt::sel<"update">);
  changed(aspect);
}

NumDC* NumDC::accumulate(int32_t, int32_t outOfLimits) {
  double v = is_no_value(value_) ? kNoValue : convertFromInternalToUnits(value_, standardUnits_);
  if (is_no_value(v)) v = kNoValue;
  // Bit 0 comes from this result's own state, where 2, 3 and 4 are outside the limits; bit 1 comes
  // from the caller. State 3 with outOfLimits 1 stores 3, state 1 with outOfLimits 1 stores 2.
  uint8_t flag = static_cast<uint8_t>((limitsState_ >= 2 ? 1 : 0) | (outOfLimits ? 2 : 0));
  // A missing value is stored too, so it takes a place in the window. Both vectors must grow and
  // shrink together, since an index in one refers to the same measurement in the other.
  memory_.push_back(v);
  flags_.push_back(flag);
  // With a window of 3, the fourth value pushes out the first. The sums are then rebuilt, which
  // already includes the new value, so it is not added separately.
  if (memWindow_ > 0 && memory_.size() > static_cast<size_t>(memWindow_)) {
    size_t drop = memory_.size() - static_cast<size_t>(memWindow_);
    memory_.erase(memory_.begin(), memory_.begin() + static_cast<std::ptrdiff_t>(drop));
    flags_.erase(flags_.begin(), flags_.begin() + static_cast<std::ptrdiff_t>(drop));
    rebuildMemoryStats();
  } else if (!is_no_value(v)) {
    memAll_.add(v);
    if (flag & 1)
      ++memFailed_;
    else
      memPass_.add(v);
  }
  memoryChanged(rt::sel<"accumulate::">);
  return this;
}

NumDC* NumDC::restoreLast() {
  // With nothing stored there is no notice either. Values the window has already pushed out do not
  // come back; only the newest entry is removed.
  if (memory_.empty()) return this;
  memory_.pop_back();
  flags_.pop_back();
  rebuildMemoryStats();
  memoryChanged(rt::sel<"restoreLast">);
  return this;
}

NumDC* NumDC::clearMemory() {
  // The window size in memWindow_ survives, so the next series is limited in the same way.
  memory_.clear();
  flags_.clear();
  rebuildMemoryStats();
  memoryChanged(rt::sel<"clearMemory">);
  return this;
}

NumDC* NumDC::nSaved(int32_t window) {
  // Negative sizes count as 0, no limit. With five values stored, a window of 3 drops the first
  // two at once.
  memWindow_ = window > 0 ? window : 0;
  if (memWindow_ > 0 && memory_.size() > static_cast<size_t>(memWindow_)) {
    size_t drop = memory_.size() - static_cast<size_t>(memWindow_);
    memory_.erase(memory_.begin(), memory_.begin() + static_cast<std::ptrdiff_t>(drop));
    flags_.erase(flags_.begin(), flags_.begin() + static_cast<std::ptrdiff_t>(drop));
    rebuildMemoryStats();
  }
  // Sent even when nothing was dropped.
  memoryChanged(rt::sel<"nSaved:">);
  return this;
}

DataCell* NumDC::createControlChartDC() {
  // Created once and then reused. Null means the plot class is not registered or its factory
  // failed, and a later call tries again.
  if (chart_) return chart_;
  const rt::Class* cls = rt::class_named("CCPlotDC");
  if (!cls) return nullptr;
  chart_ = cls->perform(rt::sel<"masterModel:">, masterModel()).as<DataCell>();
  if (!chart_) return nullptr;
  // The chart gets the address of memView_, a member of this cell, so the cell must not move while
  // the chart is in use.
  chart_->dataPtr(memArray())->updateMode(1);
  if (*labelSTR()) {
    std::string label = std::string("Control Chart (") + labelSTR() + ")";
    chart_->labelSTR(label.c_str());
  }
  chart_->perform(rt::sel<"yUnits:yUnitsConverter:">, standardUnits_, unitsConverter_.get());
  addChild(chart_);
  return chart_;
}

DataCell* NumDC::createHistogramDC() {
  if (histogram_) return histogram_;
  const rt::Class* cls = rt::class_named("AryHistPlotDC");
  if (!cls) return nullptr;
  histogram_ = cls->perform(rt::sel<"masterModel:">, masterModel()).as<DataCell>();
  if (!histogram_) return nullptr;
  // The same path as the control chart, with the number of bins fixed at 20.
  histogram_->perform(rt::sel<"nBins:">, 20);
  histogram_->dataPtr(memArray());
  histogram_->perform(rt::sel<"overlayValid:">, 0);
  histogram_->updateMode(1);
  if (*labelSTR()) {
    std::string label = std::string("Histogram (") + labelSTR() + ")";
    histogram_->labelSTR(label.c_str());
  }
  histogram_->perform(rt::sel<"xUnits:xUnitsConverter:">, standardUnits_, unitsConverter_.get());
  addChild(histogram_);
  return histogram_;
}

rt::Object* NumDC::lookupCellViaLabelCltn(rt::OrdCltn* labels, int32_t cur, int32_t max, int32_t* fail) {
  // An index outside the collection or an element that is not a string gives null, which matches
  // nothing below.
  auto label_at = [&](int32_t i) -> const char* {
    if (!labels || i < 0 || i >= static_cast<int32_t>(labels->size())) return nullptr;
    rt::Object* o = labels->at(i);
    return o->is<rt::CharString>() ? static_cast<rt::CharString*>(o)->str() : nullptr;
  };
  const char* own = label_at(cur);
  rt::Object* found = nullptr;
  if (own && cells::labels_match(own, labelSTR())) {
    // cur is the position of this cell's label and max the last position of the path. For the path
    // "Width", "Limits" with cur 0 and max 1, a cell labelled "Width" answers its limits manager.
    if (cur == max) return this;
    if (cur + 1 == max) {
      const char* word = label_at(max);
      if (word && std::strcmp(word, "Limits") == 0) found = limitsMgr_;
      else if (word && std::strcmp(word, "Q-DAS") == 0) found = qDasRsltDataMgr_;
      else if (word && std::strcmp(word, "Adjustment") == 0) found = mappingMgr_;
      if (found) return found;
      // The own label matched but the word after it named no available manager, so the failure is
      // placed one position further on.
      ++cur;
    }
  }
  // Only ever raised, so a search through several cells keeps the position of the deepest
  // mismatch.
  if (fail && cur > *fail) *fail = cur;
  return nullptr;
}

DataCell* NumDC::addSettingsToCltn(rt::OrdCltn* list, int32_t level) {
  // The base lines go first, so the manager lines follow the cell they belong to. A menu key of 0
  // or a level of 0 or less adds no manager lines.
  DataCell::addSettingsToCltn(list, level);
  if (menuKey() == 0 || level <= 0) return this;
  const struct {
    const char* word;
    rt::Object* manager;
  } managers[] = {{"Limits", limitsMgr_}, {"Q-DAS", qDasRsltDataMgr_}, {"Adjustment", mappingMgr_}};
  const std::string head = cells::level_prefix(level) + cells::trimmed(labelSTR());
  for (const auto& m : managers) {
    if (!m.manager || !m.manager->respondsTo(rt::sel<"valueDescr">)) continue;
    // The text is owned here and released at the end of each pass, also when the line is added.
    const rt::Owned<rt::CharString> text(m.manager->perform(rt::sel<"valueDescr">).as<rt::CharString>());
    if (!text) continue;
    char line[512];
    // snprintf cuts a long line at 511 characters rather than overrunning the buffer.
    std::snprintf(line, sizeof line, "%s %c %s = %s", head.c_str(), '\\', m.word, cells::trimmed(text->str()).c_str());
    cells::add_line(list, line);
  }
  return this;
}

// ---- lifetime

rt::Object* NumDC::copy() {
  auto* c = static_cast<NumDC*>(DataCell::copy());
  if (!c) return nullptr;
  // Cleared first, because watchConverter() would return early on an equal pointer and leave the
  // copy without notices from the converter.
  c->unitsConverter_ = nullptr;
  c->watchConverter(unitsConverter_);
  // Each result frees its limits manager in terminate(), so the copy needs one of its own,
  // registered with the copy as its dependent.
  c->limitsMgr_ = nullptr;
  if (limitsMgr_) {
    c->limitsMgr_ = rt::make<LimitsMgr>();
    c->limitsMgr_->copyContentsFrom(limitsMgr_);
    c->limitsMgr_->internalUnitsUnitsConverter(internalUnits_, unitsConverter_);
    c->limitsMgr_->rt::Object::addDependent(c);
  }
  // Copied for the same reason of ownership: sharing these managers would free them twice.
  c->mappingMgr_ = mappingMgr_ ? mappingMgr_->copy() : nullptr;
  c->normalizationMgr_ = normalizationMgr_ ? normalizationMgr_->copy() : nullptr;
  c->qDasRsltDataMgr_ = qDasRsltDataMgr_ ? qDasRsltDataMgr_->copy() : nullptr;
  // The copy starts with an empty memory, and its view and statistics are reset to match. The
  // window size is kept.
  c->memory_.clear();
  c->flags_.clear();
  c->memView_ = {};
  c->rebuildMemoryStats();
  stat_descrs_init(c->memStats_);
  c->chart_ = c->histogram_ = nullptr;
  // The arrays belong to the original, whose terminate() frees them through this record; the copy
  // begins with none and with collection off.
  c->dynInput_ = {};
  c->sweepData_ = {};
  c->dynEnabled_ = 0;
  for (DataCell*& p : c->dynPlots_) p = nullptr;
  // The value is not carried over, so the copy reads as not processed until it gets one.
  c->value_ = kNoValue;
  c->limitsState_ = -1;
  return c;
}

void NumDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  if (sender && sender == unitsConverter_) {
    // The value in internal units is unaffected by a converter change, so only the dependents are
    // told.
    if (aspect != rt::sel<"free">) changed();
    return;
  }
  if (sender && sender == limitsMgr_) {
    if (aspect == rt::sel<"free">) {
      // The manager is going away by itself; forgetting it here keeps terminate() from freeing it
      // again.
      limitsMgr_ = nullptr;
    } else {
      // The state is brought up to date before the notice, so dependents do not read the grade
      // from the old limits.
      checkLimits();
      changed();
    }
    return;
  }
  DataCell::updateBecause(sender, aspect);
}

rt::Object* NumDC::awakeFrom(rt::AsciiFiler* filer) {
  // Dependents are not archived.
  if (unitsConverter_) unitsConverter_->rt::Object::addDependent(this);
  if (limitsMgr_) limitsMgr_->rt::Object::addDependent(this);
  return DataCell::awakeFrom(filer);
}

void NumDC::terminate() {
  // The converter is only watched, not owned, so it is released without being freed.
  watchConverter(nullptr);
  if (limitsMgr_) {
    // Deregistering before the free keeps the manager's last notice from reaching a cell that is
    // being taken down.
    limitsMgr_->removeDependent(this);
    limitsMgr_->free();
    limitsMgr_ = nullptr;
  }
  // The loop works on the addresses of the members so that it can clear them as well as free what
  // they point to.
  for (rt::Object** m : {&mappingMgr_, &normalizationMgr_, &qDasRsltDataMgr_}) {
    if (*m) (*m)->free();
    *m = nullptr;
  }
  // The charts were handed over with addChild(), so only the pointers are dropped here.
  chart_ = histogram_ = nullptr;
  dyn_free_filter_input(&dynInput_);
  sweepData_ = {};
  for (DataCell*& p : dynPlots_) p = nullptr;
  DataCell::terminate();
}

DataCell* NumDC::addRegressionTestValuesToCltn(rt::OrdCltn* list, int32_t level) {
  // The count before the base call gives the index of the first line it adds, which is the one
  // extended below.
  const uint32_t at = list->size();
  DataCell::addRegressionTestValuesToCltn(list, level);
  if (list->size() == at || !dataValid() || is_no_value(value_)) return this;
  auto* head = static_cast<rt::CharString*>(list->at(static_cast<int>(at)));
  // A line that already reports an error keeps its text without a value.
  if (std::strstr(head->str(), " (ERROR: ")) return this;
  char value[96];
  // Ten significant digits without trailing zeros: 1.5 is appended as " = 1.5 " followed by the
  // unit's abbreviation.
  std::snprintf(value, sizeof value, " = %.10g %s", value_, Units::abbrevSTR(internalUnits_));
  head->assignSTR((std::string(head->str()) + value).c_str());
  return this;
}
