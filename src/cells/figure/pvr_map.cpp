/*
 * Fits Zernike terms to a copy of the source map, derives PVr from the fit and its residual, and
 * clips a second copy to a band of limits. process() does this in one pass over res_, fit_ and
 * clip_, and placeBand() chooses the limits last because they depend on the fit's extremes. The
 * cells built by make() read the numbers through pointers to fields, and the maps through
 * selectors, each map having its own valid flag. A changed parameter marks the data stale through
 * updateBecause(). Saving works on the map target_ names, so a target has to be chosen first.
 */
#include "cells/figure/pvr_map.h"

#include <cmath>
#include <cstdio>

#include "analysis/texture/fits/zernike_fit.h"
#include "analysis/texture/fits/zernike_surface.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/texture/statistics/robust_band.h"
#include "cells/cell_makers.h"
#include "cells/figure/figure_sources.h"
#include "cells/figure/optical_maps.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_copy.h"
#include "core/record_alloc.h"
#include "core/window.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/dialogs/msg_box.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"
#include "cells/message_codes.h"


// The letters after the base descriptor give the types of the listed fields in order: one int,
// five doubles, one int. A field added to one list must be added to the other at the same place.
// The operations below are named by selector in the buttons, groups and plots, so renaming one
// here means renaming it there.
TS_CLASS(PvrDC, MatDC, TS_MATDC_DESC "idddddi", rt::Archivable::yes,
         TS_FIELDS(clipped_, pvr_, fitPV_, resRms_, clipHigh_, clipLow_, target_), TS_FACTORY("masterModel:", make),
         TS_OP("createActuatorCells", createActuatorCells), TS_OP("createResults", createResults),
         TS_OP("createParamCells", createParamCells), TS_OP("createPlots", createPlots),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("resMatPtr", resMatPtr), TS_OP("fitMatPtr", fitMatPtr),
         TS_OP("clipMatPtr", clipMatPtr), TS_OP("resPvDC", resPvDC), TS_OP("fitPvDC", fitPvDC),
         TS_OP("clipPvDC", clipPvDC), TS_OP("resDataValid", resDataValid), TS_OP("fitDataValid", fitDataValid),
         TS_OP("clipDataValid", clipDataValid), TS_OP("resPvInfoPtr", resPvInfoPtr),
         TS_OP("fitPvInfoPtr", fitPvInfoPtr), TS_OP("clipPvInfoPtr", clipPvInfoPtr),
         TS_OP("saveResidual", saveResidual), TS_OP("saveZernike", saveZernike), TS_OP("savePvr", savePvr),
         TS_OP("saveDataTo:", saveDataTo), TS_OP("saveDataTo:as:with:", saveDataToAsWith));

namespace {

// Zero doubles as "nothing to save", so anyDataToSave() refuses when no target has been chosen.
constexpr int32_t kNoTarget = 0;
// Both the number of terms asked of the fit and the number of coefficients removeTerms() clears.
constexpr int kTerms = 36;

// The surface-removal bits and the fitted coefficients each stands for.
struct TermKind {
  uint32_t bit;
  int first, last;
};
// Indices are zero-based and inclusive: a selection of 0x3 covers coefficients 0 to 2.
// Coefficients 9 to 35 belong to no bit, so it is the keep == false pass of removeTerms() that
// subtracts them.
constexpr TermKind kTermKinds[] = {{0x1, 0, 0}, {0x2, 1, 2}, {0x4, 3, 3}, {0x8, 4, 5}, {0x10, 6, 7}, {0x20, 8, 8}};

// The keys must equal the ClipMode values, because placeBand() compares the selected key with
// them.
constexpr SelPC::Entries kClipModes = {{0, "Equal"}, {1, "Manual"}, {2, "Automatic"}};
constexpr SelPC::Entries kScales = {{0, "Linked"}, {1, "Independent"}};
constexpr SelPC::Entries kOnOff = {{0, "Off"}, {1, "On"}};

// updateBecause() and terminate() both walk this list. A parameter added in createParamCells() has
// to be added here too, or its changes leave the results unmarked and its dependent link stays in
// place.
constexpr const char* kPvrParamIdents[] = {"P_PVR_CLIP_MODE", "P_PVR_N", "P_PVR_MAX_CLIP",
                                        "P_PVR_MIN_CLIP", "P_PVR_CHART_PV_SCALE", "P_PVR_REMOVE_RESIDUAL"};

rt::CharString* pvr_message(int32_t n) { return rt::make<rt::CharString>(messageText(n)); }

}  // namespace

// Each constructor initialises the three records, since the destructor frees them whether or not
// process() ever ran.
PvrDC::PvrDC() {
  for (datamat* m : {&res_, &fit_, &clip_}) dm_init_data(m);
}

// The archived fields are numbers and the save target; the maps and their valid flags are not
// among them. A restored cell therefore has no map to show until process() has run.
PvrDC::PvrDC(rt::ArchiveInit a) : MatDC(a) {
  for (datamat* m : {&res_, &fit_, &clip_}) dm_init_data(m);
}

// A copy keeps the numbers; its maps start empty and its groups are found again by its owner.
PvrDC::PvrDC(const PvrDC& o)
    : MatDC(o), clipped_(o.clipped_), pvr_(o.pvr_), fitPV_(o.fitPV_), resRms_(o.resRms_), clipHigh_(o.clipHigh_),
      clipLow_(o.clipLow_) {
  // Sharing the other cell's matrices would have both destructors free the same memory. The valid
  // flags and target_ are not copied either, so they start at 0 and kNone.
  for (datamat* m : {&res_, &fit_, &clip_}) dm_init_data(m);
}

// After terminate() the records are freed here a second time, so dm_free_data() has to leave a
// record in a state it accepts again.
PvrDC::~PvrDC() {
  for (datamat* m : {&res_, &fit_, &clip_}) dm_free_data(m);
}

PvrDC* PvrDC::make(const rt::Class* cls, rt::Object* model) {
  // The class passed in may be a derived one. The kind is checked before the downcast, and null is
  // returned if no cell of this kind was made.
  MatDC* m = MatDC::masterModelNew(cls ? cls : staticClass(), model);
  if (!m || !m->isKindOf(staticClass())) return nullptr;
  auto* c = static_cast<PvrDC*>(m);
  c->labelSTR("PVR")->identSTR("D_PVR_MAT");
  c->createActuatorCells();
  c->createResults();
  c->createParamCells();
  c->createPlots();
  return c;
}

PvrDC* PvrDC::createActuatorCells() {
  static constexpr struct {
    const char* label;
    const char* ident;
    rt::Sel (*action)();
  } kButtons[] = {{"Save Residual", "B_PVR_SAVE_RES", [] { return rt::Sel(rt::sel<"saveResidual">); }},
                  {"Save Zernike", "B_PVR_SAVE_ZERNIKE", [] { return rt::Sel(rt::sel<"saveZernike">); }},
                  {"Save PVr", "B_PVR_SAVE_PVR", [] { return rt::Sel(rt::sel<"savePvr">); }}};
  // The client is this cell, so a press performs the named save operation here, which sets the
  // target before it saves.
  for (const auto& b : kButtons) {
    auto* a = rt::make<ActPC>();
    a->labelSTR(b.label)->identSTR(b.ident);
    a->client(this)->actionSelector(b.action());
    addActuator(a);
  }
  return this;
}

// Builds the numeric results and the three peak/valley groups. The numbers are bound to the
// addresses of this cell's fields, so they show what process() or reset() last stored without
// being told a value.
PvrDC* PvrDC::createResults() {
  rt::Object* model = masterModel();
  rt::Object* height = model_converter(model, rt::sel<"heightUnitsConverter">);
  rt::Object* lateral = model_converter(model, rt::sel<"lateralUnitsConverter">);
  const struct {
    const char* label;
    const char* ident;
    void* field;
    char type;
  } kResults[] = {{"PVr", "D_PV_R", &pvr_, 'd'},
                  {"Zernike Residual RMS", "D_ZERNIKE_RES_RMS", &resRms_, 'd'},
                  {"Zernike Generated PV", "D_ZERNIKE_PV", &fitPV_, 'd'},
                  {"Points Clipped", "D_PVR_CLIP_COUNT", &clipped_, 'i'},
                  {"Clip High", "D_PVR_HIGH_CLIP", &clipHigh_, 'd'},
                  {"Clip Low", "D_PVR_LOW_CLIP", &clipLow_, 'd'}};
  for (const auto& r : kResults) {
    const bool count = r.type == 'i';
    // Heights are stored in counts and shown through the height converter; the count of clipped
    // points has neither unit nor converter.
    NumDC* n = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, count ? 0 : kCounts,
                                                              count ? nullptr : height);
    if (!n) continue;
    n->labelSTR(r.label)->identSTR(r.ident)->menuKey(3);
    n->dataType(r.type);
    n->dataPtr(r.field);
    n->dataSource(this);
    if (count) n->defaultPrec(0);
    addChild(n);
  }
  const struct {
    rt::Object** group;
    rt::Sel info, valid;
  } kGroups[] = {{&resPv_, rt::sel<"resPvInfoPtr">, rt::sel<"resDataValid">},
                 {&fitPv_, rt::sel<"fitPvInfoPtr">, rt::sel<"fitDataValid">},
                 {&clipPv_, rt::sel<"clipPvInfoPtr">, rt::sel<"clipDataValid">}};
  // A group asks this cell for its record by selector each time, so switching the chart scale can
  // hand it a different record. The pointer is also kept in the cell, because the plots find their
  // group through resPvDC, fitPvDC and clipPvDC.
  for (const auto& g : kGroups) {
    PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
        PvDC::staticClass(), model, figure::kPixels, lateral, kCounts, height);
    if (!pv) continue;
    pv->dataSource(this);
    pv->menuKey(0);
    pv->dataSelector(g.info)->dataValidSelector(g.valid);
    addChild(pv);
    *g.group = pv;
  }
  return this;
}

// Creates the parameters with their starting values: automatic clipping, N = 3 within 1 to 6,
// linked chart scale and full removal of the fit.
PvrDC* PvrDC::createParamCells() {
  rt::Object* height = model_converter(masterModel(), rt::sel<"heightUnitsConverter">);
  SelPC* mode = SelPC::withEntries("P_PVR_CLIP_MODE", "pvr Clip Mode:", kClipModes);
  mode->selectionKey(kAutomatic)->dropDownMenu(1);
  auto* n = rt::make<NumPC>();
  n->identSTR("P_PVR_N")->labelSTR("pvr Res Factor(N):");
  n->defaultWidth(5)->defaultPrec(0);
  n->minNumber(1)->maxNumber(6)->number(3);
  // Both limits start as kNoValue, which placeBand() tests for, so manual mode refuses to
  // calculate until the two have been typed in.
  auto limit = [&](const char* ident, const char* label) {
    NumPC* p = NumPC::internalUnitsUnitsConverterNew(nullptr, kCounts, height);
    p->identSTR(ident)->labelSTR(label);
    p->defaultWidth(11)->defaultPrec(5);
    p->hugeAllowed(1)->number(kNoValue);
    return p;
  };
  NumPC* hi = limit("P_PVR_MAX_CLIP", "pvr Max Clip:");
  NumPC* lo = limit("P_PVR_MIN_CLIP", "pvr Min Clip:");
  SelPC* scale = SelPC::withEntries("P_PVR_CHART_PV_SCALE", "Chart PV Scale:", kScales);
  scale->selectionKey(0);
  SelPC* remove = SelPC::withEntries("P_PVR_REMOVE_RESIDUAL", "Residual Zernike Remove:", kOnOff);
  remove->selectionKey(1);
  const bool diag = startupSettings.diagnosticsEnabled != 0;
  for (ParamCell* p : {static_cast<ParamCell*>(mode), static_cast<ParamCell*>(n), static_cast<ParamCell*>(hi),
                       static_cast<ParamCell*>(lo), static_cast<ParamCell*>(scale), static_cast<ParamCell*>(remove)}) {
    // Outside diagnostics only the chart scale is offered in the data-set menus.
    if (!diag && p != scale) p->menuKey(0);
    // Registering as a dependent is what brings a parameter's change to updateBecause(). The
    // qualified name calls the rt::Object version directly, past any override.
    p->rt::Object::addDependent(this);
    addParam(p);
  }
  return this;
}

PvrDC* PvrDC::createPlots() {
  rt::Object* model = masterModel();
  rt::Object* height = model_converter(model, rt::sel<"heightUnitsConverter">);
  rt::Object* lateral = model_converter(model, rt::sel<"lateralUnitsConverter">);
  const struct {
    const char* label;
    const char* ident;
    rt::Sel group, valid, map;
  } kPlots[] = {
      {"Zernike Residual", "D_PVR_ZERNIKE_RESIDUAL", rt::sel<"resPvDC">, rt::sel<"resDataValid">, rt::sel<"resMatPtr">},
      {"Zernike Fit ", "D_PVR_ZERNIKE_FIT", rt::sel<"fitPvDC">, rt::sel<"fitDataValid">, rt::sel<"fitMatPtr">},
      {"Clipped Data To PVr", "D_PVR_CLIP_TO_PVR", rt::sel<"clipPvDC">, rt::sel<"clipDataValid">,
       rt::sel<"clipMatPtr">}};
  // Each plot takes its map, valid flag and peak/valley group by selector from this cell, so a map
  // whose flag is 0 is reported as having no data even though its memory still holds old values.
  for (const auto& p : kPlots) {
    FcPlotDC* plot = FcPlotDC::masterModelUnits(nullptr, model, figure::kPixels, lateral, kCounts, height);
    if (!plot) continue;
    plot->labelSTR(p.label)->identSTR(p.ident);
    plot->peakvalDCSelector(p.group);
    plot->dataValidSelector(p.valid)->dataSelector(p.map)->dataSource(this);
    addChild(plot);
  }
  return this;
}

// ---- parameters

ParamCell* PvrDC::param(const char* ident) const { return figure::own_param<ParamCell>(this, ident); }

// A missing cell, or one of another kind, yields the caller's fallback, so processing goes on with
// the default.
int32_t PvrDC::selection(const char* ident, int32_t none) const {
  ParamCell* p = param(ident);
  return p && p->isKindOf(SelPC::staticClass()) ? static_cast<SelPC*>(p)->selectionKey() : none;
}

double PvrDC::number(const char* ident) const {
  ParamCell* p = param(ident);
  return p && p->isKindOf(NumPC::staticClass()) ? static_cast<NumPC*>(p)->number() : kNoValue;
}

// Linked plots and groups share the source map's record, so their heights can be compared; with
// Independent chosen each gets its own. If the source spans 20 and the fit 10, the linked fit plot
// is still scaled to 20. A missing parameter counts as linked.
void* PvrDC::scaled(peakvalInfo* own) {
  return selection("P_PVR_CHART_PV_SCALE", 0) == 1 ? own : &srcPvInfo_;
}

// ---- processing

DataCell* PvrDC::failMessage(int32_t number) {
  report_message(masterModel(), number);
  return this;
}

DataCell* PvrDC::failLibrary(int err) {
  report_library_error(masterModel(), err);
  return this;
}

void PvrDC::warn(const char* text, float seconds) {
  // A timed box holds up the main thread; scripts and remote clients get the log line alone.
  tb_printf("PvrDC: %s\n", text);
  if (!interactiveMode) return;
  if (MsgBox* box = MsgBox::newErrorMessageSTR(MsgBox::staticClass(), text)) {
    box->showFor(seconds);
    box->deleteLayer();
  }
}

// Works on a copy of the coefficients, because process() needs gen whole for the second pass and
// for the fit surface. With kinds = 0x3, keep == false zeroes coefficients 0 to 2 and subtracts 3
// to 35; keep == true subtracts 0 to 2 alone. Running both takes off the whole fit exactly once.
int PvrDC::removeTerms(const zerngenInfo& gen, uint32_t kinds, bool keep) {
  zerngenInfo z = gen;
  if (keep)
    for (int j = 0; j < kTerms; ++j) z.coef[j] = 0;
  for (const TermKind& k : kTermKinds)
    if (kinds & k.bit)
      for (int j = k.first; j <= k.last; ++j) z.coef[j] = keep ? gen.coef[j] : 0;
  // The last argument 1 subtracts the surface from the map; process() passes 0 to write the
  // surface itself into fit_.
  return zernike_surface_37(&res_, &z, 1);
}

// Drops the numbers and flags but keeps the map memory, which process() can use again when the
// window has not changed.
DataCell* PvrDC::reset(int32_t flags) {
  MatDC::reset(flags);
  clipped_ = kNoCount;
  pvr_ = fitPV_ = resRms_ = clipHigh_ = clipLow_ = kNoValue;
  setDataValid(0);
  resValid_ = fitValid_ = clipValid_ = 0;
  return this;
}

// Steps run in a fixed order, each feeding the next. An error before the fit's statistics are
// complete leaves no map valid; one after that leaves the residual and fit maps valid while the
// cell as a whole is not.
DataCell* PvrDC::process() {
  setDataValid(0);
  resValid_ = fitValid_ = clipValid_ = 0;
  const datamat* in = figure::source_map(this, rt::Sel(), nullptr);
  if (!in) return this;
  rt::Object* source = dataSource();
  // Memory is replaced when the window differs or no matrix exists yet, so repeated measurements
  // of one size allocate nothing.
  for (datamat* m : {&res_, &fit_, &clip_})
    if (wn_compare(&m->window, &in->window) != WN_EQUAL || !m->matrix)
      if (int err = dm_resize_data(m, &in->window, 1)) return failLibrary(err);
  // Taken from the untouched source: it is both the linked chart scale and the upper limit PVr is
  // judged against.
  if (int err = pv_peakval(in, &in->window, &srcPvInfo_)) return failLibrary(err);
  // The fit and the subtractions work on this copy, so the source map stays as it was for the
  // clipping below.
  if (int err = mt_copy(in, &res_)) return failLibrary(err);
  zerngenInfo gen{};
  if (int err = zernike_fit(&res_, &res_.window, -1, -1, 1, kTerms, nullptr, &gen, nullptr)) return failLibrary(err);
  // A source without a surface-removal choice ends the pass here without a message and with the
  // data still invalid.
  if (!source->respondsTo(rt::sel<"removeTypePC">)) return this;
  rt::Object* removal = source->perform(rt::sel<"removeTypePC">).obj();
  const uint32_t kinds =
      removal && removal->isKindOf(SelPC::staticClass()) ? uint32_t(static_cast<SelPC*>(removal)->selectionKey()) : 0;
  // The first pass subtracts the terms the source's removal setting does not cover. The covered
  // ones go in the second pass, which the user can turn off to leave them in the residual and its
  // rms.
  if (int err = removeTerms(gen, kinds, false)) return failLibrary(err);
  if (selection("P_PVR_REMOVE_RESIDUAL", 1) == 1)
    if (int err = removeTerms(gen, kinds, true)) return failLibrary(err);
  if (int err = mt_rms(&res_, &res_.window, &resRms_)) return failLibrary(err);
  if (int err = pv_peakval(&res_, &res_.window, &resPvInfo_)) return failLibrary(err);
  // Uses all of gen, whatever the removal settings were, so the fit's peak-to-valley does not
  // depend on them.
  if (int err = zernike_surface_37(&fit_, &gen, 0)) return failLibrary(err);
  if (int err = pv_peakval(&fit_, &fit_.window, &fitPvInfo_)) return failLibrary(err);
  resValid_ = fitValid_ = 1;
  fitPV_ = fitPvInfo_.pv;
  // With a fit PV of 10, an rms of 2 and N = 3, w is 6 and PVr is 16.
  const double w = number("P_PVR_N") * resRms_;
  pvr_ = fitPV_ + w;
  // PVr must lie between six times the residual rms and the source's own PV. Continuing the
  // example, 16 is above 12 and passes if the source PV is at least 16; with a fit PV of 4, PVr
  // would be 10 and fail the lower limit.
  const char* implausible = pvr_ > srcPvInfo_.pv ? "  PVr greater PV  "
                            : pvr_ < 6 * resRms_ ? "  PVr is less than 6x residual rms.  "
                                                 : nullptr;
  if (implausible) {
    warn(implausible, pvr_ > srcPvInfo_.pv ? 1.0f : 2.0f);
    // PVr and the clip values are withdrawn, yet the cell counts as valid, so the residual rms,
    // the fit PV and their two maps remain available. clipValid_ stays 0.
    clipped_ = kNoCount;
    pvr_ = clipHigh_ = clipLow_ = kNoValue;
    setDataValid(1);
    setDataStale(0);
    return this;
  }
  if (!placeBand(in, w)) return this;
  // The clipped map starts from the source, not the residual, and the number of points outside the
  // band goes into clipped_.
  if (int err = mt_copy(in, &clip_)) return failLibrary(err);
  mt_clip_outside_band(&clip_, clipLow_, clipHigh_, &clipped_);
  if (int err = pv_peakval(&clip_, &clip_.window, &clipPvInfo_)) return failLibrary(err);
  setDataValid(1);
  setDataStale(0);
  clipValid_ = 1;
  return this;
}

// Sets clipHigh_ and clipLow_ for the selected mode; w is the N times rms part of PVr. On false
// the message has already been reported, and process() just returns.
bool PvrDC::placeBand(const datamat* in, double w) {
  const int32_t mode = selection("P_PVR_CLIP_MODE", kAutomatic);
  if (mode == kManual) {
    clipHigh_ = number("P_PVR_MAX_CLIP");
    clipLow_ = number("P_PVR_MIN_CLIP");
    if (is_no_value(clipHigh_) || is_no_value(clipLow_)) {
      warn("Must set Max and Min clip values.", 1.5f);
      failMessage(kMsgCannotCalculate);
      return false;
    }
    return true;
  }
  if (mode == kAutomatic) {
    robustBand band{};
    // Running out of memory has a message of its own; other errors are translated from their
    // library number.
    if (int err = pvr_min_remove_band(in, fitPvInfo_.peak, fitPvInfo_.valley, w, pvr_, &band)) {
      failMessage(err == ERR_NO_MEM ? kMsgOutOfMemory : errorNumToMessage(err));
      return false;
    }
    // With no point near either extreme every placement clips nothing: the centred band is one.
    if (band.found) {
      clipHigh_ = band.high;
      clipLow_ = band.low;
      return true;
    }
  }
  // Reached in equal mode, or in automatic mode when no band was found. Half of w goes on each
  // side of the fit: a peak of 6, a valley of -4 and w = 6 give 9 and -7, a height of 16, which is
  // PVr again.
  clipHigh_ = fitPvInfo_.peak + w / 2;
  clipLow_ = fitPvInfo_.valley - w / 2;
  return true;
}

void PvrDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  // The null test matters because param() answers null for a missing cell, and a null sender would
  // otherwise match it.
  if (aspect != rt::sel<"changed"> || !sender) return;
  for (const char* ident : kPvrParamIdents)
    if (sender == param(ident)) dataStale(1);
}

void PvrDC::terminate() {
  for (datamat* m : {&res_, &fit_, &clip_}) dm_free_data(m);
  // The links are undone before the base class terminates, while the parameters can still be found
  // by ident.
  for (const char* ident : kPvrParamIdents)
    if (ParamCell* p = param(ident)) p->rt::Object::removeDependent(this);
  MatDC::terminate();
}

const rt::Class* PvrDC::configClass() { return rt::class_named("DataVwCfg"); }

uint32_t PvrDC::worldCoordExtent() { return camera_extent(masterModel()); }

// ---- saving

PvrDC* PvrDC::saveTarget(int32_t t) {
  target_ = t;
  return this;
}
PvrDC* PvrDC::saveResidual() {
  // The target comes first, because anyDataToSave() and target() both depend on it. It stays set
  // afterwards, so a later saveDataTo() without a new choice writes the same map.
  saveTarget(kResidual)->saveData();
  return this;
}
PvrDC* PvrDC::saveZernike() {
  saveTarget(kFit)->saveData();
  return this;
}
PvrDC* PvrDC::savePvr() {
  saveTarget(kClipped)->saveData();
  return this;
}

datamat* PvrDC::target() {
  switch (target_) {
    case kResidual: return &res_;
    case kFit: return &fit_;
    case kClipped: return &clip_;
    default: return nullptr;
  }
}

// Answers for the chosen map alone: the residual can be saved when an implausible PVr has left no
// clipped map.
int32_t PvrDC::anyDataToSave() {
  switch (target_) {
    case kResidual: return resValid_;
    case kFit: return fitValid_;
    case kClipped: return clipValid_;
    default: return kNoTarget;
  }
}

rt::CharString* PvrDC::saveDataToAsWith(const char* path, int32_t code, int32_t option) {
  // This check also guarantees that target() is not null below, since kNone has no valid flag to
  // pass it.
  if (!anyDataToSave()) return pvr_message(794);
  if (!path || !*path) return pvr_message(614);
  if (!savableFileKind(code)) return pvr_message(1146);
  // The acmat record accompanies the clipped map when it is valid; the residual and the fit are
  // saved with null in its place.
  acmat* ac = target_ == kClipped && acDataValid() ? acmatPtr() : nullptr;
  return saveDataToRecordsAsWith(path, dfattrPtr(), ac, target(), 1, code, option, 1);
}
