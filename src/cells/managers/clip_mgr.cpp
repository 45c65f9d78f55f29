/*
 * Cuts the points of a map that lie above a high or below a low level, and keeps the cells that
 * set and report those levels. The factory builds the parameter cells and then their read-only
 * attribute twins, while the result cells wait until they are first asked for. clipDataMat drives
 * a run: it clears the last record, fills s_ from the cells, and lets applyClip work out the
 * levels on a copy and change the map. setClipAttrCells then shows the settings held in s_, so it
 * belongs after the run. A change in a parameter cell comes back through updateBecause, which
 * tells the client its data is stale but does not clip again.
 */
#include "cells/managers/clip_mgr.h"
#include "cells/managers/manager_shares.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/texture/statistics/material_ratio.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_window.h"
#include "core/map/map_clone.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/mask_apply.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "model/startup/error_text.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "units/no_value.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"
#include "cells/cell_makers.h"


// The selectors that take a map, window or record are bound to the private void* forms, which cast
// and forward to the typed methods; a change to a typed signature has to be carried into its void*
// form as well.
TS_CLASS(ClipMgr, rt::Object, "#SS@@@@@@@@@@@@@@@@ddd@@@iI", rt::Archivable::yes,
         TS_FIELDS(model_, client_, highClip_, highPct_, highMode_, highRef_, lowClip_, lowPct_, lowMode_, lowRef_,
                   location_, surface_, dataHeightDC_, lowHeightDC_, highHeightDC_, converter_, dataHeight_,
                   lowHeight_, highHeight_, params_, results_, attribs_, ready_, options_),
         TS_OP("clipLocationPC", clipLocationPC), TS_OP("getParamsCellCltn", getParamsCellCltn),
         TS_OP("getAttribsCellCltn", getAttribsCellCltn), TS_OP("getResultsCellCltn", getResultsCellCltn),
         TS_OP("addParams", addParams), TS_OP("addAttribs", addAttribs), TS_OP("addResults", addResults),
         TS_OP("shareParams", shareParams), TS_OP("shareAttribs", shareAttribs), TS_OP("shareResults", shareResults),
         TS_OP("addParamsShared", addParamsShared), TS_OP("addAttribsShared", addAttribsShared),
         TS_OP("addResultsShared", addResultsShared), TS_OP("setClipAttrCells", setClipAttrCells),
         TS_OP("clipEnabled", clipEnabled), TS_OP("reset", reset), TS_OP("clear", clear),
         TS_OP("createActuators", createActuators), TS_OP("createParams", createParams),
         TS_OP("createAttributes", createAttributes), TS_OP("createResults", createResults),
         TS_OP("getActuatorsCellCltn", getActuatorsCellCltn),
         TS_OP("getParamsCellCltnShared", getParamsCellCltnShared),
         TS_OP("getAttribsCellCltnShared", getAttribsCellCltnShared),
         TS_OP("getResultsCellCltnShared", getResultsCellCltnShared),
         TS_OP("getActuatorsCellCltnShared", getActuatorsCellCltnShared), TS_OP("addActuators", addActuators),
         TS_OP("shareActuators", shareActuators), TS_OP("addActuatorsShared", addActuatorsShared),
         TS_OP("freeParams", freeParams), TS_OP("freeAttribs", freeAttribs), TS_OP("freeResults", freeResults),
         TS_OP("freeActuators", freeActuators),
         TS_OP("clipDataMat:window:cliProcState:avgHgt:", clipDataMatState),
         TS_OP("clipDataMat:window:avgHgt:", clipDataMatAny),
         TS_OP("setClipParmsUsingDataMat:window:avgHgt:clipParms:", setClipParmsRecord),
         TS_OP("applyClipToDataMat:clipParms:", applyClipRecord),
         TS_OP("verifyClipSettings:", verifyClipSettingsRecord), TS_OP("getClipParmsPtr", clipParmsAddress),
         TS_FACTORY("masterModel:heightUnCvtr:client:options:", masterModelHeightUnCvtrClientOptions));

namespace {


// Infinities and NaN count as none along with kNoValue, so a level that could not be computed
// turns its side off instead of reaching the comparisons and the rounding to counts.
bool clip_none(double v) { return v == kNoValue || !std::isfinite(v); }

using Entries = std::initializer_list<std::pair<int32_t, const char*>>;
// The keys are the values of clip_mgr::Mode. They go from the cell into the record and straight
// into applyClip's switch, so an entry may move in the list but its key may not change.
const Entries kZClipModes = {{0, "Fixed"},      {1, "Pct Peak"},   {2, "Pct Valley"},
                        {3, "Pct PV"},     {4, "Pct AvgHgt"}, {5, "Pct Points"}};
// Keys follow clip_mgr::Reference, not the list order: Zero is listed first but has key 1, and
// Peak has key 0. The three core references come last because applyClip finds them with a >= test.
const Entries kRefs = {{1, "Zero"},       {0, "Peak"},       {2, "Valley"},      {3, "Mean"},
                       {4, "AvgHgt"},     {5, "Rpk Thresh"}, {6, "Rvk Thresh"},  {7, "Rk MidPoint"}};
// The keys double as the state argument of clipDataMat, which compares the two directly.
const Entries kLocations = {{0, "Pre Remove"}, {1, "Post Remove"}};

SelPC* selection(const char* ident, const char* label, Entries e) { return SelPC::withEntries(ident, label, e); }

// A missing cell reads as key 0, which is Fixed for a mode but Peak for a reference.
int32_t key_of(const SelPC* c) { return c ? c->selectionKey() : 0; }
double value_of(const NumPC* c) { return c && c->dataValid() ? c->number() : kNoValue; }

// The surface type a bit-set key removes.
int fit_type(int32_t key) { return (key & 8) ? 3 : (key & 4) ? 2 : (key & 2) ? 1 : 0; }

}  // namespace

// The heights start as none because 0 would be a real height.
ClipMgr::ClipMgr() : dataHeight_(kNoValue), lowHeight_(kNoValue), highHeight_(kNoValue) {}

// A null cls makes a plain ClipMgr; a subclass passes its own class. The converter and the three
// lists have to be in place before createParams, which uses them, and createAttributes comes after
// it because it copies the finished parameters. The result cells are left to createResults.
ClipMgr* ClipMgr::masterModelHeightUnCvtrClientOptions(const rt::Class* cls, rt::Object* model, rt::Object* converter,
                                                       rt::Object* client, uint32_t options) {
  auto* m = static_cast<ClipMgr*>((cls ? cls : staticClass())->create());
  m->model_ = model;
  m->converter_ = converter;
  m->client_ = client;
  m->options_ = options;
  m->params_ = rt::make<rt::OrdCltn>();
  m->results_ = rt::make<rt::OrdCltn>();
  m->attribs_ = rt::make<rt::OrdCltn>();
  m->createParams();
  m->createAttributes();
  // Set last: until then updateBecause passes nothing on, so building the cells cannot mark the
  // client's data stale.
  m->ready_ = 1;
  return m;
}

ClipMgr* ClipMgr::createParams() {
  // A level is kept in metres and shown through the height converter. It starts as none, which
  // together with Fixed mode leaves a new manager with clipEnabled answering 0.
  auto level = [this](const char* ident, const char* label) {
    NumPC* c = NumPC::internalUnitsUnitsConverterNew(nullptr, kMetres, converter_);
    c->identSTR(ident)->labelSTR(label);
    c->hugeAllowed(1)->defaultWidth(7)->defaultPrec(1);
    c->number(kNoValue);
    return c;
  };
  // Percentages have no units or converter and may be negative, down to -100. The point
  // percentages are held to a narrower range in applyClip, which wants them strictly between 0 and
  // 100.
  auto percent = [](const char* ident, const char* label) {
    auto* c = rt::make<NumPC>();
    c->identSTR(ident)->labelSTR(label);
    c->hugeAllowed(1)->maxNumber(100)->minNumber(-100)->defaultWidth(3)->defaultPrec(0);
    c->number(kNoValue);
    return c;
  };
  highClip_ = level("P_HI_ZCLIP", "High Clip:");
  highPct_ = percent("P_HI_ZCLIP_PERC", "High Clip Pct:");
  highMode_ = selection("P_HI_ZCLIP_MODE", "High Clip Mode:", kZClipModes);
  highMode_->selectionKey(clip_mgr::kFixed);
  highRef_ = selection("P_HI_ZCLIP_REFERENCE", "High Clip Ref:", kRefs);
  highRef_->selectionKey(clip_mgr::kRefZero);
  lowClip_ = level("P_LO_ZCLIP", "Low Clip:");
  lowPct_ = percent("P_LOW_ZCLIP_PERC", "Low Clip Pct:");
  lowMode_ = selection("P_LOW_ZCLIP_MODE", "Low Clip Mode:", kZClipModes);
  lowMode_->selectionKey(clip_mgr::kFixed);
  lowRef_ = selection("P_LOW_ZCLIP_REFERENCE", "Low Clip Ref:", kRefs);
  lowRef_->selectionKey(clip_mgr::kRefZero);
  location_ = selection("P_CLIP_LOCATION", "Clip Location:", kLocations);
  location_->dropDownMenu(0);
  // By default the clip runs after the surface removal, so a call of clipDataMat with state 0 does
  // nothing until the user changes this.
  location_->selectionKey(1);
  surface_ = SurfSelPC::newCell(nullptr);
  surface_->labelSTR("Clip Surface Fit:");
  surface_->selectionKey(0);
  // This order is relied on by index: createAttributes pairs it with kIdents, and setClipAttrCells
  // reaches the attribute copies by position. A new cell goes at the end, with an ident added
  // there.
  for (ParamCell* c : std::initializer_list<ParamCell*>{highClip_, highPct_, highMode_, highRef_, lowClip_, lowPct_,
                                                        lowMode_, lowRef_, location_, surface_}) {
    // The qualified call runs rt::Object's own addDependent even if a cell class overrides it. The
    // registration is what brings the cell's changes to updateBecause, and terminate has to undo
    // it.
    c->rt::Object::addDependent(this);
    params_->add(c);
  }
  return this;
}

// Makes one read-only twin for each parameter at the same index, so attribute i always describes
// parameter i. A parameter that is not a SelPC is taken to be a NumPC without a check, so a cell
// of a third kind needs a branch of its own here.
ClipMgr* ClipMgr::createAttributes() {
  static const char* const kIdents[] = {"A_HI_ZCLIP",      "A_HI_ZCLIP_PERC",       "A_HI_ZCLIP_MODE",
                                        "A_HI_ZCLIP_REFERENCE", "A_LO_ZCLIP",         "A_LOW_ZCLIP_PERC",
                                        "A_LOW_ZCLIP_MODE", "A_LOW_ZCLIP_REFERENCE", "A_CLIP_LOCATION",
                                        "A_REM_SURF_TYPE"};
  for (uint32_t i = 0; i < params_->size(); ++i) {
    auto* p = static_cast<ParamCell*>(params_->at(static_cast<int>(i)));
    ParamCell* a = nullptr;
    if (p->isKindOf(SelPC::staticClass())) {
      auto* s = static_cast<SelPC*>(p);
      SelPC* c = p->isKindOf(SurfSelPC::staticClass()) ? SurfSelPC::newCell(nullptr) : rt::make<SelPC>();
      // A cell that already has entries, as a SurfSelPC may, gets just those beyond its present
      // size: with 3 entries of its own and 5 in the source, entries 3 and 4 are added and none is
      // doubled.
      for (int k = c->size() ? c->size() : 0; k < s->size(); ++k) c->addKeyLabelSTR(s->keyAt(k), s->labelAt(k));
      a = c;
    } else {
      auto* n = static_cast<NumPC*>(p);
      // A parameter without units, such as a percentage, must not pass through the height
      // converter, so its twin gets none.
      NumPC* c = NumPC::internalUnitsUnitsConverterNew(nullptr, n->internalUnits(), n->internalUnits() ? converter_ : nullptr);
      c->maxNumber(n->maxNumber())->minNumber(n->minNumber())->defaultWidth(n->defaultWidth())->defaultPrec(n->defaultPrec());
      a = c;
    }
    a->identSTR(kIdents[i])->labelSTR(p->labelSTR());
    a->readOnly(1);
    attribs_->add(a);
  }
  return this;
}

ClipMgr* ClipMgr::createResults() {
  // Both getResultsCellCltn and shareResults come through here, so a second call has to keep the
  // cells already handed out.
  if (results_->size()) return this;
  struct Result {
    NumDC** slot;
    const char* label;
    const char* ident;
    double* value;
  } const rows[] = {{&dataHeightDC_, "Clip Data Height", "D_CLIP_DATA_HGT", &dataHeight_},
                    {&lowHeightDC_, "Lo Clip Height", "D_LO_CLIP_HGT", &lowHeight_},
                    {&highHeightDC_, "Hi Clip Height", "D_HI_CLIP_HGT", &highHeight_}};
  for (const Result& r : rows) {
    NumDC* c = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model_, kCounts, converter_);
    // A cell that could not be made is skipped: its slot stays null and results_ is shorter, so
    // its indexes are not fixed as those of params_ are.
    if (!c) continue;
    c->labelSTR(r.label)->identSTR(r.ident)->menuKey(3);
    c->dataType('d');
    // The cell gets the address of the manager's own double, which applyClip and reset write in
    // place; the values are phase counts, matching the kCounts the cell was made with.
    c->dataPtr(r.value);
    *r.slot = c;
    results_->add(c);
  }
  return this;
}

// The index is the place in createParams's order: 0 to 3 are the high level, percentage, mode and
// reference, 4 to 7 the same for the low side, 8 the location and 9 the surface.
ParamCell* ClipMgr::param(int i) const { return static_cast<ParamCell*>(params_->at(i)); }
ParamCell* ClipMgr::attrib(int i) const { return static_cast<ParamCell*>(attribs_->at(i)); }

// Wraps the cells in a new menu at each call, although the cells themselves stay the same. The
// returned list holds just that menu and is the caller's to free, as send_each does.
rt::OrdCltn* ClipMgr::menuCltn(const char* ident, rt::OrdCltn* cells) {
  auto* menu = rt::make<MnuPC>();
  menu->identSTR(ident)->labelSTR("Clip");
  for (uint32_t i = 0; i < cells->size(); ++i) menu->addChild(static_cast<ParamCell*>(cells->at(static_cast<int>(i))));
  auto* list = rt::make<rt::OrdCltn>();
  list->add(menu);
  return list;
}
rt::OrdCltn* ClipMgr::getParamsCellCltn() { return menuCltn("P_CLIP", params_); }
rt::OrdCltn* ClipMgr::getAttribsCellCltn() { return menuCltn("A_CLIP", attribs_); }
rt::OrdCltn* ClipMgr::getResultsCellCltn() {
  // The results may never have been asked for, and an unbuilt results_ would give an empty group.
  createResults();
  auto* group = static_cast<MnuDC*>(DataCell::masterModelNew(MnuDC::staticClass(), model_));
  group->labelSTR("Clip")->identSTR("D_CLIP")->menuKey(3);
  for (uint32_t i = 0; i < results_->size(); ++i) group->addChild(static_cast<DataCell*>(results_->at(static_cast<int>(i))));
  auto* list = rt::make<rt::OrdCltn>();
  list->add(group);
  return list;
}

namespace {
// Hands each entry to the client under the given selector and then frees the list, also when there
// is no client. A null list, as the actuators give, is passed over.
ClipMgr* send_each(ClipMgr* m, rt::Object* client, rt::OrdCltn* list, rt::Sel op) {
  if (!list) return m;
  for (uint32_t i = 0; i < list->size(); ++i)
    if (client) client->perform(op, list->at(static_cast<int>(i)));
  list->free();
  return m;
}
}  // namespace

ClipMgr* ClipMgr::addParams() { return send_each(this, client_, getParamsCellCltn(), rt::sel<"addParam:">); }
ClipMgr* ClipMgr::addAttribs() { return send_each(this, client_, getAttribsCellCltn(), rt::sel<"addAttrib:">); }
ClipMgr* ClipMgr::addResults() { return send_each(this, client_, getResultsCellCltn(), rt::sel<"addChild:">); }
ClipMgr* ClipMgr::addActuators() { return send_each(this, client_, getActuatorsCellCltn(), rt::sel<"addActuator:">); }
ClipMgr* ClipMgr::shareParams() {
  manager_shares::share_each(params_);
  return this;
}
ClipMgr* ClipMgr::shareAttribs() {
  manager_shares::share_each(attribs_);
  return this;
}
ClipMgr* ClipMgr::shareResults() {
  // The cells have to exist before they can be shared, otherwise addResultsShared would hand over
  // cells without the extra share.
  createResults();
  manager_shares::share_each(results_);
  return this;
}
ClipMgr* ClipMgr::freeParams() {
  manager_shares::free_shared(params_);
  return this;
}
ClipMgr* ClipMgr::freeAttribs() {
  manager_shares::free_shared(attribs_);
  return this;
}
ClipMgr* ClipMgr::freeResults() {
  for (uint32_t i = 0; results_ && i < results_->size(); ++i) results_->at(static_cast<int>(i))->free();
  return this;
}

// Emptying the record also clears valid, so clipEnabled goes back to reading the cells and
// setClipAttrCells does nothing until the next run.
ClipMgr* ClipMgr::reset() {
  dataHeight_ = lowHeight_ = highHeight_ = kNoValue;
  s_ = clipSettings{};
  return this;
}

// None stays none and is never sent through the converter. Without a converter the number passes
// unchanged here and in toCounts, so a round trip still gives back the same count.
double ClipMgr::toMetres(double counts) {
  if (clip_none(counts)) return kNoValue;
  return converter_ ? converter_->perform(rt::sel<"convert:from:to:">, counts, kCounts, kMetres).dbl() : counts;
}
double ClipMgr::toCounts(double metres) {
  if (clip_none(metres)) return kNoValue;
  return converter_ ? converter_->perform(rt::sel<"convert:from:to:">, metres, kMetres, kCounts).dbl() : metres;
}

// Overwrites the whole record from the cells before the check. The check is skipped when no level
// is set, so an override of verifyClipSettings is not asked about a clip that is off.
int32_t ClipMgr::setClipParms(const datamat*, const windowInfo* w, double avgHgt, clipSettings* s) {
  fillFromCells(w, avgHgt, s);
  return clipEnabled() ? verifyClipSettings(s) : 0;
}

int32_t ClipMgr::verifyClipSettings(clipSettings*) { return 0; }

void ClipMgr::fillFromCells(const windowInfo* w, double avgHgt, clipSettings* s) {
  *s = clipSettings{};
  s->lowClip = value_of(lowClip_);
  s->highClip = value_of(highClip_);
  s->lowPct = value_of(lowPct_);
  s->highPct = value_of(highPct_);
  s->lowMode = key_of(lowMode_);
  s->highMode = key_of(highMode_);
  s->lowRef = key_of(lowRef_);
  s->highRef = key_of(highRef_);
  // The zeroed record would read as a level applied at height 0, so both are set to none
  // explicitly.
  s->appliedLow = s->appliedHigh = kNoValue;
  s->location = key_of(location_);
  s->surfaceFit = key_of(surface_);
  s->avgHgt = avgHgt;
  // Without a window the size is 0 by 0, which applyClip takes as a request to use the extent of
  // the data.
  s->window = w ? *w : windowInfo{0, 0, 0, 0};
  s->valid = 1;
}

// Judges the filled record if there is one, and otherwise the cells as they stand now. A side
// counts when it has a fixed level, or a percentage together with a percentage mode. A true answer
// does not promise a cut: the levels may still lie outside the map's heights.
int32_t ClipMgr::clipEnabled() {
  clipSettings cells{};
  const clipSettings* s = &s_;
  if (!s_.valid) {
    fillFromCells(nullptr, kNoValue, &cells);
    s = &cells;
  }
  return (s->lowMode != clip_mgr::kFixed && !clip_none(s->lowPct)) || !clip_none(s->lowClip) ||
         (s->highMode != clip_mgr::kFixed && !clip_none(s->highPct)) || !clip_none(s->highClip);
}

int32_t ClipMgr::clipDataMat(datamat* m, const windowInfo* w, int32_t state, double avgHgt) {
  // A call for the other stage leaves before reset, so the record of an earlier run survives it:
  // with the location at 1, a call with state 0 answers 0 and changes nothing.
  if (state != 2 && state != key_of(location_)) return 0;
  reset();
  if (int32_t r = setClipParms(m, w, avgHgt, &s_)) return r;
  // An override of verifyClipSettings can clear valid and answer 0 to skip the clip without a
  // message.
  return s_.valid ? applyClip(m, &s_) : 0;
}

// Measures the heights on a copy, turns both settings into levels in metres, rounds them to counts
// and cuts the copy. The caller's map is written by one call near the end, after the steps that
// can fail on the copy. A clip that would remove nothing answers 0 and leaves the applied levels
// unset.
int32_t ClipMgr::applyClip(datamat* m, clipSettings* s) {
  if (!clipEnabled()) return 0;
  if (!m) return errorNumToMessage(ERR_INVALID_PARAM);
  DataOwner owner;
  datamat& work = owner.m;
  // From here to the check after pv_peakval a step runs only while err is 0, so the first failure
  // is the one reported.
  int err = dm_clone(m, &work);
  windowInfo win = s->window;
  if (!err && s->surfaceFit > 0) {
    surfInfo fit{};
    const windowInfo* fw = win.width > 0 && win.height > 0 ? &win : &work.window;
    // The highest bit in the surface key decides the type: key 6 has bits 4 and 2 set and gives
    // type 2. The fit comes before the statistics because the levels are measured on the heights
    // left after it.
    err = fi_fit_poly_surf(&work, fw, fit_type(s->surfaceFit), &fit, nullptr);
    if (!err) err = mt_subtract_fit(&work, fw, &fit, kNoData, kNoData);
  }
  if (!err && (win.width <= 0 || win.height <= 0)) err = mt_find_data_window(&work, nullptr, &win);
  peakvalInfo pv{};
  if (!err) err = pv_peakval(&work, &win, &pv);
  if (err) return errorNumToMessage(err);

  afcInfo afc{};
  // The curve is worked out only when a side refers to one of its three heights; otherwise afc
  // stays zeroed and is not read.
  const bool core = s->lowRef >= clip_mgr::kRefRpk || s->highRef >= clip_mgr::kRefRpk;
  if (core) {
    afc.npoints = kAfcPoints;
    if (dm_resize_flt_pnt2_ary(&afc.curve, kAfcPoints, 0)) return errorNumToMessage(ERR_NO_MEM);
    err = calc_afc_info(&work, pv.peak, pv.valley, &afc);
    // The curve's points can go at once, also after an error, because the references below read
    // just the scalar results in afc.
    dm_free_flt_pnt2_ary(&afc.curve);
    if (err) return errorNumToMessage(err);
  }
  // Without an average height from the caller the mean inside the window stands in for it.
  const double avg = clip_none(s->avgHgt) ? pv.mean : s->avgHgt;
  auto reference = [&](int32_t ref) -> double {
    switch (ref) {
      case clip_mgr::kRefPeak: return toMetres(pv.peak);
      case clip_mgr::kRefZero: return 0;
      case clip_mgr::kRefValley: return toMetres(pv.valley);
      case clip_mgr::kRefMean: return toMetres(pv.mean);
      case clip_mgr::kRefAvgHgt: return toMetres(avg);
      case clip_mgr::kRefRpk: return toMetres(afc.rpk_threshold);
      case clip_mgr::kRefRvk: return toMetres(afc.rvk_threshold);
      default: return toMetres(afc.rk_midpoint);
    }
  };
  // A level is a share of a statistic plus the reference height. At 50 percent of a peak of 2 um,
  // measured from a valley of -1 um, it is 0.5 * 2 + (-1) = 0 um. An empty percentage gives no
  // level, whatever the fixed value holds.
  auto level = [&](int32_t mode, double pct, double fixed, int32_t ref) -> double {
    if (mode != clip_mgr::kFixed && clip_none(pct)) return kNoValue;
    const double p = pct / 100.0;
    double v = kNoValue;
    switch (mode) {
      case clip_mgr::kFixed: v = fixed; break;
      case clip_mgr::kPctPeak: v = p * toMetres(pv.peak); break;
      case clip_mgr::kPctValley: v = p * toMetres(pv.valley); break;
      case clip_mgr::kPctPv: v = p * toMetres(pv.pv); break;
      case clip_mgr::kPctAvgHgt: v = p * toMetres(avg); break;
      // Point percentages arrive here; the value is provisional and is replaced after the
      // percentile call below.
      default: v = fixed; break;
    }
    return clip_none(v) ? v : v + reference(ref);
  };
  double low = level(s->lowMode, s->lowPct, s->lowClip, s->lowRef);
  double high = level(s->highMode, s->highPct, s->highClip, s->highRef);

  if (s->highMode == clip_mgr::kPctPoints || s->lowMode == clip_mgr::kPctPoints) {
    double p1 = 1, p2 = 1;
    if (s->highMode == clip_mgr::kPctPoints && !clip_none(s->highPct)) {
      if (!(s->highPct > 0 && s->highPct < 100)) return clip_mgr::kMsgHighPct;
      if (s->highRef != clip_mgr::kRefPeak && s->highRef != clip_mgr::kRefValley) return clip_mgr::kMsgHighRef;
      p1 = s->highPct;
    }
    if (s->lowMode == clip_mgr::kPctPoints && !clip_none(s->lowPct)) {
      if (!(s->lowPct > 0 && s->lowPct < 100)) return clip_mgr::kMsgLowPct;
      if (s->lowRef != clip_mgr::kRefPeak && s->lowRef != clip_mgr::kRefValley) return clip_mgr::kMsgLowRef;
      p2 = s->lowPct;
    }
    // The high percentage is counted from the peak and the low one from the valley, so the
    // opposite reference is turned round: a high clip at 95 percent from the valley becomes 5 from
    // the peak.
    if (s->highRef == clip_mgr::kRefValley) p1 = 100 - p1;
    if (s->lowRef == clip_mgr::kRefPeak) p2 = 100 - p2;
    int32_t h1 = 0, h2 = 0;
    if (int e = mt_percentile_heights(&work, &win, p1, &h1, p2, &h2, 1)) return errorNumToMessage(e);
    if (s->highMode == clip_mgr::kPctPoints) high = clip_none(s->highPct) ? kNoValue : toMetres(h1);
    if (s->lowMode == clip_mgr::kPctPoints) low = clip_none(s->lowPct) ? kNoValue : toMetres(h2);
  }
  // Equal levels are refused too; a side without a level is never compared.
  if (!clip_none(low) && !clip_none(high) && low >= high) return clip_mgr::kMsgHighNotAboveLow;
  // Rounds to the nearest count with halves going up: 2.5 gives 3 and -2.5 gives -2. A plain cast
  // would pull negative heights towards zero.
  const int32_t lc = clip_none(low) ? kNoData : static_cast<int32_t>(std::floor(toCounts(low) + 0.5));
  const int32_t hc = clip_none(high) ? kNoData : static_cast<int32_t>(std::floor(toCounts(high) + 0.5));
  // The comparisons are strict: with a valley of -120 and a low level of -120 counts nothing lies
  // below the level, and the map is left alone.
  const bool cuts = (lc != kNoData && pv.valley < lc) || (hc != kNoData && hc < pv.peak);
  if (!cuts) return 0;

  if ((err = mt_clip_range(&work, &win, lc, hc))) return errorNumToMessage(err);
  double clipMean = 0, m0 = 0;
  if ((err = mt_mean(&work, &win, &clipMean))) return errorNumToMessage(err);
  // With a fitted surface the copy holds heights about that surface, so only its missing points
  // are carried to the map. The map's mean has to be taken first, since the points being removed
  // still belong to it.
  if (s->surfaceFit > 0) {
    if ((err = mt_mean(m, &win, &m0))) return errorNumToMessage(err);
    err = mt_invalidate_where_invalid(m, &work);
  } else {
    err = mt_copy(&work, m);
  }
  if (err) return errorNumToMessage(err);
  // Only now, with the map clipped, are the levels recorded.
  s->appliedLow = low;
  s->appliedHigh = high;
  // Both flags go up together even for a one-sided clip; the unused side is recognised by its
  // applied level, which is none.
  s->lowApplied = s->highApplied = 1;
  // After a surface fit the map's mean is added back so that the results read as map heights: a
  // clipped mean of 2, a low level of -40 and a map mean of 500 give 502 and 460. Without a fit m0
  // is 0.
  dataHeight_ = clipMean + m0;
  if (lc != kNoData) lowHeight_ = lc + m0;
  if (hc != kNoData) highHeight_ = hc + m0;
  return 0;
}

ClipMgr* ClipMgr::setClipAttrCells() {
  if (!s_.valid) return this;
  // base is the index of the side's first attribute, followed by percentage, mode and reference. A
  // fixed level is shown as entered, without its reference added, and only if the clip took
  // effect; a percentage is shown whenever one was set.
  auto side = [&](int32_t mode, double applied, double fixed, double pct, int32_t ref, int base) {
    auto* clip = static_cast<NumPC*>(attrib(base));
    auto* pc = static_cast<NumPC*>(attrib(base + 1));
    auto* md = static_cast<SelPC*>(attrib(base + 2));
    auto* rf = static_cast<SelPC*>(attrib(base + 3));
    if (mode == clip_mgr::kFixed && !clip_none(applied)) {
      md->selectionKey(mode);
      clip->number(fixed);
      rf->selectionKey(ref);
    } else if (!clip_none(pct)) {
      md->selectionKey(mode);
      pc->number(pct);
      rf->selectionKey(ref);
    }
  };
  side(s_.lowMode, s_.appliedLow, s_.lowClip, s_.lowPct, s_.lowRef, 4);
  side(s_.highMode, s_.appliedHigh, s_.highClip, s_.highPct, s_.highRef, 0);
  if (s_.lowApplied || s_.highApplied) {
    static_cast<SelPC*>(attrib(8))->selectionKey(s_.location);
    static_cast<SelPC*>(attrib(9))->selectionKey(s_.surfaceFit);
  }
  return this;
}

void ClipMgr::updateBecause(rt::Object* sender, rt::Sel aspect) {
  rt::Object::updateBecause(sender, aspect);
  // Changes from other senders, other aspects and the time before the factory has finished are
  // ignored.
  if (!ready_ || !params_ || !params_->contains(sender) || aspect != rt::sel<"changed"> || !client_) return;
  // The client is told directly if it understands the message; the changed call after it informs
  // the client's own dependents in either case.
  if (client_->respondsTo(rt::sel<"dataStale:">)) client_->perform(rt::sel<"dataStale:">, 1);
  client_->changed(rt::sel<"dataStale:">);
}

void ClipMgr::terminate() {
  // Deregistering comes first, while the list still exists: a parameter shared with another owner
  // can outlive the manager and must not report to it afterwards.
  for (uint32_t i = 0; params_ && i < params_->size(); ++i) params_->at(static_cast<int>(i))->removeDependent(this);
  freeActuators()->freeParams()->freeAttribs();
  for (rt::OrdCltn* list : {params_, attribs_, results_})
    if (list) list->free();
  // updateBecause and the loops over params_ and results_ test for null, so cleared pointers keep
  // them off the freed lists.
  params_ = attribs_ = results_ = nullptr;
  rt::Object::terminate();
}
