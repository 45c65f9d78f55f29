/*
 * Provides two groups of result cells computed from a height map, one for Z angles and one for the
 * size, area and peak of a top area. Building a group creates its result cells, and process()
 * fetches the map from the parent through the data selector, computes into the group's own doubles
 * and marks the group valid only at the end. The result cells then read those doubles, which is
 * why process() first marks them stale. Parameter cells are observed, and a change in one marks
 * the group stale without computing. Computation errors go to the master model and raise
 * userAbortFlag.
 */
#include "cells/test_map/figure_map_results.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analysis/slider/top_area.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/z_angle.h"
#include "cells/cell_makers.h"
#include "cells/param_group_notice.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/map/data_extent.h"
#include "core/map/map_clone.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/record_alloc.h"
#include "core/window.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "units/no_value.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"
#include "cells/message_codes.h"


namespace {

// Menu key 0 unless the program was started with diagnostics.
void diagnostics_only(ParamCell* c) {
  if (c && !startupSettings.diagnosticsEnabled) c->menuKey(0);
}

void figure_map_results_watch(ParamCell* c, rt::Object* watcher) {
  // The qualified call runs rt::Object's own version, whatever a cell class may override; unwatch
  // removes the dependent the same way.
  if (c) c->rt::Object::addDependent(watcher);
}
// Clears the caller's pointer as well, so a second call on the same member does nothing.
template <class C>
void unwatch(C& c, rt::Object* watcher) {
  if (c) c->rt::Object::removeDependent(watcher);
  c = nullptr;
}
}  // namespace

// ---- Z angles

TS_CLASS(ZAngleDC, MnuDC, TS_DATACELL_DESC "@@dddi@@", rt::Archivable::yes,
         TS_FIELDS(mvaPC_, spacerPC_, mvaLeft_, mvaRight_, spacer_, heightUnits_, heightConverter_, client_),
         ::rt::class_op<"masterModel:client:heightUnits:heightUnitsConverter:lateralUnits:lateralUnitsConverter:"
                        "angleUnits:angleUnitsConverter:",
                        &ZAngleDC::make>(),
         TS_OP("addParamsToDC:", addParamsToDC), TS_OP("addActuatorsToDC:", addActuatorsToDC),
         TS_OP("addAttribsToDC:", addAttribsToDC), TS_OP("mvaLeft", mvaLeft), TS_OP("mvaRight", mvaRight),
         TS_OP("spacer", spacer));

// Returns null when the base class cannot create the cell. Height units and converter are kept for
// process(), while the angle units go straight to the result cells.
ZAngleDC* ZAngleDC::make(const rt::Class* cls, rt::Object* model, rt::Object* client, int32_t heightUnits,
                         rt::Object* height, int32_t, rt::Object*, int32_t angleUnits, rt::Object* angle) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : staticClass(), model);
  if (!d) return nullptr;
  auto* g = static_cast<ZAngleDC*>(d);
  g->labelSTR("Z Angle")->identSTR("D_Z_ANGLE")->menuKey(3);
  g->dataSelector(rt::sel<"datamatPtr">);
  g->heightUnits_ = heightUnits;
  g->heightConverter_ = height;
  g->client_ = client;
  static const struct {
    const char* label;
    const char* ident;
    rt::Sel op;
  } kResults[] = {{"MVA Z Angle Avg (Left)", "D_MVA_Z_ANGLE_LEFT", rt::sel<"mvaLeft">},
                  {"MVA Z Angle Avg (Right)", "D_MVA_Z_ANGLE_RIGHT", rt::sel<"mvaRight">},
                  {"Spacer Z Angle Avg", "D_SPACER_Z_ANGLE", rt::sel<"spacer">}};
  // Each result fetches its value by sending its own selector, so these three must stay registered
  // in the class definition above.
  for (const auto& r : kResults)
    if (NumDC* n = g->addResult(NumDC::staticClass(), r.label, r.ident, angleUnits, angle)) n->dataSelector(r.op);
  return g;
}

ZAngleDC* ZAngleDC::addParamsToDC(DataCell* cell) {
  if (!cell) return this;
  auto* menu = rt::make<MnuPC>();
  menu->identSTR("P_Z_ANGLES")->labelSTR("Z Angles");
  diagnostics_only(menu);
  // A repeated call builds a new pair of switches, so the group stops listening to the earlier
  // pair first.
  unwatch(mvaPC_, this);
  unwatch(spacerPC_, this);
  mvaPC_ = new_bool("P_MVA_Z_ANGLES", "MVA Z Angles:");
  spacerPC_ = new_bool("P_SPACER_Z_ANGLE", "Spacer Z Angles:");
  for (BoolPC* b : {mvaPC_, spacerPC_}) {
    // Both switches start off, and process() computes nothing until one is turned on.
    b->state(0);
    figure_map_results_watch(b, this);
    menu->addChild(b);
  }
  cell->addParam(menu);
  return this;
}

DataCell* ZAngleDC::process() {
  // Invalid and stale is the state that every early return below leaves behind.
  setDataValid(0);
  setDataStale(1);
  // The results read the group's doubles when they process: whatever they read before is old now.
  childrenSetDataStaleAll(1);
  // A switch that was not created counts as off, so process() may run before addParamsToDC.
  const bool mva = mvaPC_ && mvaPC_->state();
  const bool spacer = spacerPC_ && spacerPC_->state();
  if (!mva && !spacer) return this;
  rt::Object* model = masterModel();
  const double r = model_lateral_res(model);
  // Converting 1.0 gives the metres in one height unit, a factor the angle routines can apply to
  // the map's heights.
  const double h = convert_units(heightConverter_, 1.0, heightUnits_, kMetres);
  // The parent's map is taken as it is: the group asks only whether it is valid.
  if (!sourceValid()) return this;
  rt::Object* source = dataSource();
  // The map is requested only if the source answers the selector; otherwise the null map becomes
  // ERR_ALL_BAD_DATA below.
  const auto* m = dataSelector() && source->respondsTo(dataSelector())
                      ? static_cast<const datamat*>(source->perform(dataSelector()).ptr())
                      : nullptr;
  int err = m ? 0 : ERR_ALL_BAD_DATA;
  // The first error stops the chain, so a failure in the MVA angles also skips the spacer.
  if (!err && mva) err = mt_mva_z_angles(m, &mvaLeft_, &mvaRight_, r, h);
  if (!err && spacer) err = mt_spacer_z_angle(m, r, h, &spacer_);
  if (err) {
    if (model) model->perform(rt::sel<"errorNum:">, errorNumToMessage(err));
    userAbortFlag = 1;
    return this;
  }
  setDataValid(1);
  setDataStale(0);
  return this;
}

// Only marks the group stale; the angles are recomputed by the next process(). Notices from other
// senders end with the base class.
void ZAngleDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MnuDC::updateBecause(sender, aspect);
  if (!sender || (sender != mvaPC_ && sender != spacerPC_)) return;
  if (aspect == rt::Sel(rt::sel<"changed">)) setDataStale(1);
}

// The switches are let go before the base class tears down, so they keep no reference to this
// group as a dependent.
void ZAngleDC::terminate() {
  unwatch(mvaPC_, this);
  unwatch(spacerPC_, this);
  MnuDC::terminate();
}

// ---- the top-area group

TS_CLASS(TopAreaFitDC, MnuDC, TS_DATACELL_DESC "@@@@@", rt::Archivable::yes,
         TS_FIELDS(paramTree_, attribTree_, lateral_, area_, height_),
         ::rt::class_op<"masterModel:areaUnCvtr:heightUnCvtr:lateralUnCvtr:menuLabelSTR:", &TopAreaFitDC::make>(),
         TS_OP("localDataSelector:", localDataSelector), TS_OP("getActuatorCellTree", getActuatorCellTree),
         TS_OP("getParamCellTree", getParamCellTree), TS_OP("getAttribCellTree", getAttribCellTree),
         TS_OP("getPbFitParmsPtr", pbFitParmsRecord));

namespace {
// This array and the two identifier arrays are read with the same cell index, so a new entry must
// take the same position in all three.
const char* const kTopAreaLabels[] = {"Top Area Fit Type:",          "Top Area Data:",
                               "Top Area Local Data Low Clip:", "Top Area Low Clip:",
                               "Top Area Low Clip Pct:",      "Top Area Low Clip Mode:",
                               "Top Area Size X Rake Width:", "Top Area Size Y Rake Width:"};
const char* const kParamIdents[] = {"P_PBFIT_FIT_TYPE",       "P_PBFIT_DATA",          "P_PBFIT_LOCAL_LOW_CLIP",
                                    "P_PBFIT_LOW_CLIP",       "P_PBFIT_LOW_CLIP_PERC", "P_PBFIT_LOW_CLIP_MODE",
                                    "P_PBFIT_SIZE_X_RAKE_WIDTH", "P_PBFIT_SIZE_Y_RAKE_WIDTH"};
const char* const kAttribIdents[] = {"A_PBFIT_FIT_TYPE",       "A_PBFIT_DATA",          "A_PBFIT_LOCAL_LOW_CLIP",
                                     "A_PBFIT_LOW_CLIP",       "A_PBFIT_LOW_CLIP_PERC", "A_PBFIT_LOW_CLIP_MODE",
                                     "A_PBFIT_SIZE_X_RAKE_WIDTH", "A_PBFIT_SIZE_Y_RAKE_WIDTH"};

// A missing cell or one of another class reads as 0. That is also the key of the Fixed clip mode,
// whereas no fit type or data choice uses it.
int32_t figure_map_results_key_of(ParamCell* c) { return c && c->isKindOf(SelPC::staticClass()) ? static_cast<SelPC*>(c)->selectionKey() : 0; }
// Units of 0 mean the plain number without conversion, as for the percentage. A cell without a
// number is caught before any conversion.
double figure_map_results_number_in(ParamCell* c, int32_t units) {
  if (!c || !c->isKindOf(NumPC::staticClass())) return kNoValue;
  auto* n = static_cast<NumPC*>(c);
  if (is_no_value(n->number())) return kNoValue;
  return units ? n->numberInUnits(units) : n->number();
}
// NaN counts as missing too, besides the no value mark.
bool figure_map_results_has(double v) { return !is_no_value(v) && !std::isnan(v); }
}  // namespace

TopAreaFitDC* TopAreaFitDC::make(const rt::Class* cls, rt::Object* model, rt::Object* area, rt::Object* height,
                                 rt::Object* lateral, const char* menuLabel) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : staticClass(), model);
  if (!d) return nullptr;
  auto* g = static_cast<TopAreaFitDC*>(d);
  // The local map must be initialised before process() resizes it or terminate() frees it.
  dm_init_data(&g->localMap_);
  // A null or empty label leaves menuLabel_ as constructed, and a longer one is cut to the buffer.
  if (menuLabel && *menuLabel) std::snprintf(g->menuLabel_, sizeof g->menuLabel_, "%s", menuLabel);
  g->labelSTR(g->menuLabel_)->identSTR("D_PARABALOID_FIT")->menuKey(3);
  g->dataSelector(rt::sel<"datamatPtr">);
  g->lateral_ = lateral;
  g->area_ = area;
  g->height_ = height;
  static const struct {
    const char* label;
    const char* ident;
    int32_t units;
    int value;  // index into the values, in the results record's order
  } kResults[] = {{"Top Area Peak", "D_PBFIT_PEAK", kCounts, 4},
                  {"Top Area Peak Loc X", "D_PBFIT_PEAK_LOC_X", kPixels, 5},
                  {"Top Area Peak Loc Y", "D_PBFIT_PEAK_LOC_Y", kPixels, 6},
                  {"Top Area", "D_PBFIT_AREA", kAreaPixels, 7},
                  {"Top Area Size X", "D_PBFIT_SIZE_X", kPixels, 0},
                  {"Top Area Size Y", "D_PBFIT_SIZE_Y", kPixels, 1},
                  {"Top Area Mean Size X", "D_PBFIT_MEAN_SIZE_X", kPixels, 2},
                  {"Top Area Mean Size Y", "D_PBFIT_MEAN_SIZE_Y", kPixels, 3}};
  for (const auto& r : kResults) {
    // The unit picks the converter: counts are heights, area pixels are areas, and the remaining
    // pixel results are lateral.
    rt::Object* c = r.units == kCounts ? height : r.units == kAreaPixels ? area : lateral;
    if (NumDC* n = g->addResult(NumDC::staticClass(), r.label, r.ident, r.units, c)) n->dataType('d');
  }
  // The result cells must exist before they are bound, and the parameter cells use the converters
  // and the label set above.
  g->bindResults();
  g->createParamCells();
  g->createAttribCells();
  return g;
}

// The copy starts with an empty local map of its own, so the two objects do not free the same
// storage. Settings and values are copied, but the parameter and attribute cells are not.
TopAreaFitDC::TopAreaFitDC(const TopAreaFitDC& o)
    : MnuDC(o), localSel_(o.localSel_), parms_(o.parms_), lateral_(o.lateral_), area_(o.area_), height_(o.height_) {
  dm_init_data(&localMap_);
  std::memcpy(menuLabel_, o.menuLabel_, sizeof menuLabel_);
  std::copy(std::begin(o.values_), std::end(o.values_), std::begin(values_));
}

// Links the cells in display order to values in record order: cell 0, the peak, reads values_[4],
// and cell 4, size X, reads values_[0]. The table must agree with the list in make() and with the
// order in which process() stores its results.
void TopAreaFitDC::bindResults() {
  static const int kValueOf[8] = {4, 5, 6, 7, 0, 1, 2, 3};
  for (int i = 0; i < 8; ++i)
    if (NumDC* n = result(i)) n->dataPtr(&values_[kValueOf[i]]);
}

// Parameters and attributes share classes, keys, units and display settings; the attributes'
// rake widths are pixels starting at 0.
void TopAreaFitDC::createParamCells() {
  paramTree_ = rt::make<MnuPC>();
  paramTree_->identSTR("P_PARABALOID_FIT")->labelSTR(menuLabel_);
  paramTree_->rt::Object::addDependent(this);
  attribTree_ = rt::make<MnuPC>();
  attribTree_->identSTR("A_PARABALOID_FIT")->labelSTR(menuLabel_);
  attribTree_->rt::Object::addDependent(this);
  // The first pass builds the editable parameters, the second the attributes that show which
  // settings were used.
  for (int attr = 0; attr < 2; ++attr) {
    const char* const* idents = attr ? kAttribIdents : kParamIdents;
    rt::Watch<ParamCell>* cells = attr ? attribs_ : params_;
    auto numberCell = [&](int i, int32_t units, rt::Object* cvtr, int width, int prec) {
      auto* n = rt::make<NumPC>();
      n->identSTR(idents[i])->labelSTR(kTopAreaLabels[i]);
      // Units of 0 leave the cell without a converter; the clip percentage is built this way.
      if (units) n->internalUnitsUnitsConverter(units, cvtr);
      n->hugeAllowed(1)->defaultWidth(width)->defaultPrec(prec);
      n->number(kNoValue);
      return n;
    };
    cells[kFitType] = SelPC::withEntries(idents[kFitType], kTopAreaLabels[kFitType],
                                         {{1, "Parabaloid"}, {2, "Edge"}, {3, "Standard"}});
    cells[kData] = SelPC::withEntries(idents[kData], kTopAreaLabels[kData], {{1, "Standard"}, {2, "Local"}});
    cells[kLocalLowClip] = numberCell(kLocalLowClip, kMetres, height_, 7, 1);
    cells[kLowClip] = numberCell(kLowClip, kMetres, height_, 7, 1);
    NumPC* pct = numberCell(kLowClipPct, 0, nullptr, 3, 0);
    pct->maxNumber(100)->minNumber(-100);
    cells[kLowClipPct] = pct;
    cells[kLowClipMode] =
        SelPC::withEntries(idents[kLowClipMode], kTopAreaLabels[kLowClipMode], {{0, "Fixed"}, {1, "Pct Peak"}});
    // The user enters rake widths in metres; setPbFitParms reads them back in pixels, the unit in
    // which the attributes hold them.
    for (int i : {kXRake, kYRake}) {
      NumPC* rake = attr ? numberCell(i, kPixels, lateral_, 7, 1) : numberCell(i, kMetres, lateral_, 7, 1);
      if (attr)
        rake->number(0);
      else
        rake->minNumber(0);
      cells[i] = rake;
    }
    // Only parameters get a starting choice: Parabaloid, Standard data and Fixed clip. The
    // attributes receive theirs from setAttributesFromPbFitParms.
    if (!attr) {
      static_cast<SelPC*>(cells[kFitType])->selectionKey(1);
      static_cast<SelPC*>(cells[kData])->selectionKey(1);
      static_cast<SelPC*>(cells[kLowClipMode])->selectionKey(0);
    }
    diagnostics_only(cells[kData]);
    diagnostics_only(cells[kLocalLowClip]);
    MnuPC* tree = attr ? attribTree_ : paramTree_;
    for (int i = 0; i < kCells; ++i) {
      if (attr) cells[i]->readOnly(1);
      figure_map_results_watch(cells[i], this);
      tree->addChild(cells[i]);
    }
  }
}
// Nothing is left to do here, because createParamCells builds both sets in its two passes.
void TopAreaFitDC::createAttribCells() {}

ParamCell* TopAreaFitDC::getParamCellTree() const { return paramTree_; }
ParamCell* TopAreaFitDC::getAttribCellTree() const { return attribTree_; }

// Names the message that process() sends to the source when the data choice is Local. Without it
// that choice finds no map, and process() returns without an error.
TopAreaFitDC* TopAreaFitDC::localDataSelector(rt::Sel s) {
  localSel_ = s;
  return this;
}

// Turns the cells into one record in map units, heights in counts and widths in pixels, so that
// the calculations need no converters. The result is 0 or a message number. parmsSet is already 1
// when the check runs, so it does not tell whether the check passed.
int32_t TopAreaFitDC::setPbFitParms(pbFitParms* p) {
  if (!p) return kMsgInvalidParameter;
  p->fitType = figure_map_results_key_of(params_[kFitType]);
  p->dataMode = figure_map_results_key_of(params_[kData]);
  p->localLowClip = figure_map_results_number_in(params_[kLocalLowClip], kCounts);
  p->lowClip = figure_map_results_number_in(params_[kLowClip], kCounts);
  p->lowClipPct = figure_map_results_number_in(params_[kLowClipPct], 0);
  p->lowClipMode = figure_map_results_key_of(params_[kLowClipMode]);
  p->sizeXRakeWidth = figure_map_results_number_in(params_[kXRake], kPixels);
  p->sizeYRakeWidth = figure_map_results_number_in(params_[kYRake], kPixels);
  p->parmsSet = 1;
  return verifyPbFitParms(p);
}

// Shows the settings of the last run, not the current parameters. In percent mode the low clip
// shown is the depth that calcPercPeakClip derived. Does nothing while parmsSet is 0.
TopAreaFitDC* TopAreaFitDC::setAttributesFromPbFitParms() {
  if (!parms_.parmsSet) return this;
  auto key = [](ParamCell* c, int32_t k) {
    if (c && c->isKindOf(SelPC::staticClass())) static_cast<SelPC*>(c)->selectionKey(k);
  };
  auto number = [](ParamCell* c, double v, int32_t units) {
    if (!c || !c->isKindOf(NumPC::staticClass())) return;
    auto* n = static_cast<NumPC*>(c);
    // A missing value is stored directly, since converting it would turn the mark into an ordinary
    // number.
    if (!figure_map_results_has(v) || !units)
      n->number(v);
    else
      n->numberInUnits(v, units);
  };
  key(attribs_[kFitType], parms_.fitType);
  key(attribs_[kData], parms_.dataMode);
  number(attribs_[kLocalLowClip], parms_.localLowClip, kCounts);
  number(attribs_[kLowClip], parms_.lowClip, kCounts);
  number(attribs_[kLowClipPct], parms_.lowClipPct, 0);
  key(attribs_[kLowClipMode], parms_.lowClipMode);
  number(attribs_[kXRake], parms_.sizeXRakeWidth, kPixels);
  number(attribs_[kYRake], parms_.sizeYRakeWidth, kPixels);
  return this;
}

int32_t TopAreaFitDC::processFitDataLocal(datamat* m, pbFitParms* p) { return clipData(m, p, 1); }

// The clip value is a depth below the peak, not a height: a peak of 1200 and a depth of 200 clip
// below 1000. This changes the map passed in, so callers hand over a copy. A missing depth leaves
// the map as it is and returns 0.
int32_t TopAreaFitDC::clipData(datamat* m, pbFitParms* p, int32_t localOnly) {
  if (!m || !p) return kMsgInvalidParameter;
  const double depth = localOnly ? p->localLowClip : p->lowClip;
  if (!figure_map_results_has(depth)) return 0;
  peakvalInfo pv{};
  int err = pv_peakval(m, &m->window, &pv);
  // Halves away from zero.
  if (!err) err = mt_clip_below(m, &m->window, int32_t(std::round(double(pv.peak) - depth)));
  return err ? errorNumToMessage(err) : 0;
}

// Replaces lowClip with a share of the peak height. 25 percent of a peak of 1200 gives 300, which
// clipData then takes as a depth and clips below 900.
int32_t TopAreaFitDC::calcPercPeakClip(datamat* m, pbFitParms* p) {
  if (!m || !p) return kMsgInvalidParameter;
  peakvalInfo pv{};
  if (int err = pv_peakval(m, &m->window, &pv)) return errorNumToMessage(err);
  p->lowClip = p->lowClipPct / 100 * pv.peak;
  return 0;
}

// Measures what is left after clipping: the area is the number of valid points, and the sizes are
// the largest width and height. The map is altered, which is why process() passes a clone.
int32_t TopAreaFitDC::calcTopAreaByPixels(datamat* m, pbFitParms* p, areaResults* r) {
  if (!m || !p || !r) return kMsgInvalidParameter;
  if (int32_t message = clipData(m, p, 0)) return message;
  int32_t count = 0;
  sizeInfo size{};
  peakvalInfo pv{};
  int err = mt_count_valid(m, &m->window, &count);
  if (!err) err = mt_size_info(m, &m->window, &size);
  if (!err) err = pv_peakval(m, &m->window, &pv);
  if (err) return errorNumToMessage(err);
  r->area = count;
  r->sizeX = size.max_width;
  r->sizeY = size.max_height;
  r->meanSizeX = size.avg_width;
  r->meanSizeY = size.avg_height;
  r->peak = pv.peak;
  r->peakLocX = pv.peak_x;
  r->peakLocY = pv.peak_y;
  // Bands across the middle of the map; one that does not fit in the map is the whole map.
  const windowInfo& w = m->window;
  // Fractions are cut off, but a band keeps at least one row or column: 3.7 becomes 3 and 0.4
  // becomes 1.
  const int16_t xRake = int16_t(std::max(1.0, std::trunc(p->sizeXRakeWidth)));
  const int16_t yRake = int16_t(std::max(1.0, std::trunc(p->sizeYRakeWidth)));
  // The band's start is the middle less half the rake, truncated as a whole: a band of 3 on a middle
  // row 10 starts at row 8.
  windowInfo rows{w.x, int16_t(std::trunc(double(w.y + w.height / 2) - p->sizeXRakeWidth / 2)), w.width, xRake};
  windowInfo cols{int16_t(std::trunc(double(w.x + w.width / 2) - p->sizeYRakeWidth / 2)), w.y, yRake, w.height};
  if (!wn_inside(&rows, &w)) rows = w;
  if (!wn_inside(&cols, &w)) cols = w;
  sizeInfo band{};
  // The mean width within the row band replaces the whole-map mean stored above, and the column
  // band does the same for the mean height.
  if ((err = mt_size_info(m, &rows, &band))) return errorNumToMessage(err);
  r->meanSizeX = band.avg_width;
  if ((err = mt_size_info(m, &cols, &band))) return errorNumToMessage(err);
  r->meanSizeY = band.avg_height;
  return 0;
}

// Emptying the record also resets parmsSet, so the attributes cannot be filled again until a new
// run has read the parameters.
void TopAreaFitDC::clearResults() {
  setDataValid(0);
  for (double& v : values_) v = kNoValue;
  parms_ = {};
}

DataCell* TopAreaFitDC::reset(int32_t flags) {
  MnuDC::reset(flags);
  clearResults();
  return this;
}

// The flag selects the message to the model: library errors go out with their own number, while
// the others have already been turned into message numbers. The values are blanked so that no
// partial result remains.
void TopAreaFitDC::fail(int32_t err, bool library) {
  rt::Object* model = masterModel();
  if (model) model->perform(library ? rt::Sel(rt::sel<"tberrNum:">) : rt::Sel(rt::sel<"errorNum:">), err);
  userAbortFlag = 1;
  for (double& v : values_) v = kNoValue;
}

DataCell* TopAreaFitDC::process() {
  clearResults();
  // Bound again on each run, so that the cells read this object's values_ even when the group was
  // made by copying.
  bindResults();
  // The results read the group's doubles when they process: whatever they read before is old now.
  childrenSetDataStaleAll(1);
  if (!sourceReady()) return this;
  // The comma expression reports the failure first and then returns this; the steps below use the
  // same form.
  if (int32_t message = setPbFitParms(&parms_)) return fail(message, false), this;
  rt::Object* source = dataSource();
  datamat* m = nullptr;
  if (parms_.dataMode == 1) {
    if (dataSelector() && source->respondsTo(dataSelector()))
      m = static_cast<datamat*>(source->perform(dataSelector()).ptr());
  } else if (parms_.dataMode == 2 && localSel_ && source->respondsTo(localSel_)) {
    // The source's local map is const and the local clip changes heights, so the work is done on a
    // copy in localMap_.
    if (auto* local = static_cast<const datamat*>(source->perform(localSel_).ptr()); local && local->matrix) {
      int err = dm_resize_data(&localMap_, &local->window, 1);
      if (!err) err = mt_extract(local, &localMap_);
      if (err) return fail(err, true), this;
      m = &localMap_;
    }
  }
  // A missing map is not reported as an error; the group just stays invalid with empty values.
  if (!m || !m->matrix) return this;
  pbFitParms& p = parms_;
  // Both rake widths must be present and not zero, and the clip mode decides which clip value is
  // needed: the depth for Fixed, the percentage for Pct Peak. An incomplete set ends the run
  // without a message.
  const bool settings = figure_map_results_has(p.sizeXRakeWidth) && p.sizeXRakeWidth != 0 && figure_map_results_has(p.sizeYRakeWidth) &&
                        p.sizeYRakeWidth != 0 &&
                        (p.lowClipMode == 0 ? figure_map_results_has(p.lowClip) : p.lowClipMode == 1 ? figure_map_results_has(p.lowClipPct) : true);
  if (!settings) return this;
  if (p.dataMode == 2)
    if (int32_t message = processFitDataLocal(m, &p)) return fail(message, false), this;
  // Must come before the fit, because each method reads lowClip, which is derived here in percent
  // mode.
  if (p.lowClipMode == 1)
    if (int32_t message = calcPercPeakClip(m, &p)) return fail(message, false), this;
  areaResults r{};
  switch (p.fitType) {
    case 1:
    case 2: {
      // The y sizes are taken across the band of columns (the y rake width), the x sizes across
      // the band of rows; the centre is found by the method itself.
      const topAreaOut out{&r.meanSizeX, &r.meanSizeY, &r.sizeX, &r.sizeY, &r.area, &r.peak, &r.peakLocX, &r.peakLocY};
      // Both methods share one signature, so the fit type only picks the function. The y rake
      // width comes before the x rake width in this call.
      if (int err = (p.fitType == 1 ? fi_top_area_fit : mt_top_area_edges)(m, -1, -1, p.sizeYRakeWidth,
                                                                         p.sizeXRakeWidth, p.lowClip, out))
        return fail(err, true), this;
      // A band that cuts the cap nowhere has no mean size.
      for (double* mean : {&r.meanSizeX, &r.meanSizeY})
        if (*mean == DBL_MAX) *mean = kNoValue;
      break;
    }
    case 3: {
      datamat copy{};
      dm_init_data(&copy);
      int32_t message = 0;
      // The pixel method clips its map, so it gets a clone, which is freed on the failure path as
      // well as after the calculation.
      if (int err = dm_clone(m, &copy)) {
        dm_free_data(&copy);
        return fail(err, true), this;
      }
      message = calcTopAreaByPixels(&copy, &p, &r);
      dm_free_data(&copy);
      if (message) return fail(message, false), this;
      break;
    }
    default:
      return this;
  }
  // This order is the record order that bindResults indexes: sizes, mean sizes, peak, peak
  // location, area.
  const double got[8] = {r.sizeX, r.sizeY, r.meanSizeX, r.meanSizeY, r.peak, r.peakLocX, r.peakLocY, r.area};
  std::copy(std::begin(got), std::end(got), std::begin(values_));
  setAttributesFromPbFitParms();
  // Reached only after a complete calculation; every earlier return leaves the invalid state set
  // by clearResults.
  setDataValid(1);
  setDataStale(0);
  return this;
}

// The sender is looked up among the parameters only. The attributes are observed too, but
// process() writes them itself, and their notices must not make a fresh result stale.
void TopAreaFitDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MnuDC::updateBecause(sender, aspect);
  if (!sender) return;
  const int i = paramGroupNotice(sender, params_, kCells);
  if (i >= 0 && aspect == rt::Sel(rt::sel<"changed">)) setDataStale(1);
}

// Cells are released before the trees, because freeing a tree may end the cells it holds.
void TopAreaFitDC::terminate() {
  for (int i = 0; i < kCells; ++i) {
    unwatch(params_[i], this);
    unwatch(attribs_[i], this);
  }
  // The trees belong to the creator's lists once added there; those never added are freed here.
  for (rt::Watch<MnuPC>* t : {&paramTree_, &attribTree_}) {
    if (!*t) continue;
    (*t)->rt::Object::removeDependent(this);
    if (!(*t)->parent()) (*t)->free();
    *t = nullptr;
  }
  // The local map is this object's own storage and is freed before the base class finishes the
  // teardown.
  dm_free_data(&localMap_);
  MnuDC::terminate();
}
