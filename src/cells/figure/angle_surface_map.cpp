/*
 * Turns the area a source cell supplies into a levelled surface map with its fits, radius and
 * peak/valley. make() builds the parameters, read-only attributes, results and plots. process()
 * then copies and trims the area through preProcess(), fits all surfaces to it, and only
 * afterwards subtracts the one that was chosen. Peak/valley is taken last, from what is left.
 * Failures after the source has answered go through fail() and leave the cell not valid.
 */
#include "cells/figure/angle_surface_map.h"

#include <cmath>

#include "analysis/surf_info_helpers.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "cells/figure/figure_sources.h"
#include "cells/figure/optical_maps.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_trim.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "model/startup/error_text.h"
#include "plot_cells/plot_data_cells.h"
#include "results/figure/figure_results.h"
#include "results/numeric/map_results.h"
#include "results/numeric/result_groups.h"
#include "results/numeric/roughness_results.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "views/params/surf_pc.h"
#include "results/unit_converters/unit_codes.h"
#include "cells/message_codes.h"


// The converters, parameters, attributes and radius are archived. The window and the fit records
// are not listed, so process() has to fill them again after a cell is read back.
TS_CLASS(OrvaneAngSurfDC, MatDC, TS_MATDC_DESC "@@@@@@@@@d", rt::Archivable::yes,
         TS_FIELDS(heightUnitsConverter_, lateralUnitsConverter_, angleUnitsConverter_, remSurfTypePC_, trimCntPC_,
                   trimModePC_, remSurfTypeAttr_, trimCntAttr_, trimModeAttr_, radius_),
         TS_FACTORY("masterModel:lateralUnitsConverter:heightUnitsConverter:angleUnitsConverter:", make),
         TS_OP("windowInfoSelector:", windowInfoSelector), TS_OP("configClass", configClass),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("preProcess", preProcess),
         TS_OP("windowInfoPtr", windowInfoPtr), TS_OP("radius", radius), TS_OP("allSurfInfoPtr", allSurfInfoPtr),
         TS_OP("plnSurfInfoPtr", plnSurfInfoPtr), TS_OP("sphSurfInfoPtr", sphSurfInfoPtr),
         TS_OP("cylSurfInfoPtr", cylSurfInfoPtr));

namespace {

constexpr int32_t kLow = -67108864, kHigh = 67108863;
// The "Remove:" keys: piston; piston and tilt; with power; anything more takes the cylinder.
constexpr int32_t kPiston = 1, kPlane = 3, kSphere = 7;
constexpr SelPC::Entries kAngleTrimModes = {{0, "All    "}, {1, "Outside"}};

}  // namespace

OrvaneAngSurfDC* OrvaneAngSurfDC::make(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                       rt::Object* height, rt::Object* angle) {
  const rt::Class* app = rt::class_named("OrvaneAngApp");
  if (!model || !app || !model->isMemberOf(app)) {
    // The cell reads the angles cell's test area, which only that application builds.
    tb_printf("OrvaneAngSurfDC: masterModel must be a OrvaneAngApp\n");
    return nullptr;
  }
  MatDC* m = MatDC::masterModelNew(cls ? cls : staticClass(), model);
  if (!m || !m->isKindOf(staticClass())) return nullptr;
  auto* c = static_cast<OrvaneAngSurfDC*>(m);
  c->labelSTR("Wavefront/Surface")->identSTR("D_PH_TST_MAT");
  c->lateralUnitsConverter_ = lateral;
  c->heightUnitsConverter_ = height;
  c->angleUnitsConverter_ = angle;
  // Default operation for asking the source its window; windowInfoSelector() replaces it. The
  // angles cell answers windowInfoPtr for its whole map and T_windowInfoPtr for the test region,
  // so this selector must match the map that dataSelector() picks.
  c->windowInfoSelector_ = rt::sel<"windowInfoPtr">;
  // The converters must be stored before this point, since createResults() and createPlots() read
  // them from the fields.
  c->createParams();
  c->createAttribs();
  c->createResults();
  c->createPlots();
  return c;
}

void OrvaneAngSurfDC::createParams() {
  trimCntPC_ = rt::make<NumPC>();
  trimCntPC_->identSTR("P_TRIM_CNT")->labelSTR("Trim:");
  trimCntPC_->minNumber(0)->defaultPrec(0)->defaultWidth(0);
  trimCntPC_->number(0);
  trimModePC_ = SelPC::withEntries("P_TRIM_MODE", "Trim Mode:", kAngleTrimModes);
  trimModePC_->dropDownMenu(0)->selectionKey(0);
  remSurfTypePC_ = SurfPC::newCell(nullptr);
  remSurfTypePC_->selectionKey(kPlane);
  for (ParamCell* p : {static_cast<ParamCell*>(trimCntPC_), static_cast<ParamCell*>(trimModePC_),
                       static_cast<ParamCell*>(remSurfTypePC_)}) {
    addParam(p);
    // Brings edits of the three parameters to updateBecause(); terminate() removes the same links.
    p->rt::Object::addDependent(this);
  }
}

void OrvaneAngSurfDC::createAttribs() {
  trimCntAttr_ = rt::make<NumPC>();
  trimCntAttr_->identSTR("A_TRIM_CNT")->labelSTR("Trimmed:");
  trimCntAttr_->defaultPrec(0)->defaultWidth(2);
  trimModeAttr_ = SelPC::withEntries("A_TRIM_MODE", "Trim Mode:", kAngleTrimModes);
  remSurfTypeAttr_ = SurfPC::newCell(nullptr);
  remSurfTypeAttr_->identSTR("A_REM_SURF_TYPE")->labelSTR("Removed:");
  for (ParamCell* a : {static_cast<ParamCell*>(trimCntAttr_), static_cast<ParamCell*>(trimModeAttr_),
                       static_cast<ParamCell*>(remSurfTypeAttr_)}) {
    // process() writes these to show the settings a finished map was made with, so they are closed
    // to editing and need no dependent link.
    a->readOnly(1);
    addAttrib(a);
  }
}

void OrvaneAngSurfDC::createResults() {
  rt::Object* model = masterModel();
  rt::Object* height = heightUnitsConverter_;
  if (PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
          PvDC::staticClass(), model, figure::kPixels, lateralUnitsConverter_, kCounts, height)) {
    peakvalDC(pv);
    addChild(pv);
  }
  for (const rt::Class* k : {RmsDC::staticClass(), RaDC::staticClass()})
    addChild(NumDC::masterModelInternalUnitsUnitsConverter(k, model, kCounts, height));
  addChild(SizeDC::masterModelInternalUnitsUnitsConverter(nullptr, model, figure::kPixels, lateralUnitsConverter_));
  // A count of points has no unit, hence 0 and no converter.
  addChild(NumDC::masterModelInternalUnitsUnitsConverter(NpDC::staticClass(), model, 0, nullptr));
  addChild(ProcStatsDC::masterModelNew(nullptr, model));
  for (const rt::Class* k : {PwrDC::staticClass(), PwrxDC::staticClass(), PwryDC::staticClass(), AstMagDC::staticClass()})
    addChild(NumDC::masterModelInternalUnitsUnitsConverter(k, model, kCounts, height));
  addChild(NumDC::masterModelInternalUnitsUnitsConverter(AstAngDC::staticClass(), model, kRadians, angleUnitsConverter_));
}

void OrvaneAngSurfDC::createPlots() {
  rt::Object* model = masterModel();
  rt::Object* lateral = lateralUnitsConverter_;
  rt::Object* height = heightUnitsConverter_;
  addChild(FcPlotDC::masterModelUnits(nullptr, model, figure::kPixels, lateral, kCounts, height));
  addChild(ObPlotDC::masterModelUnits(nullptr, model, figure::kPixels, lateral, kCounts, height));
  addChild(D3PlotDC::masterModelUnits(nullptr, model, figure::kPixels, lateral, kCounts, height));
  addChild(D3SModelPlotDC::masterModelUnits(nullptr, model, figure::kPixels, lateral, kCounts, height));
  addChild(SdPlotDC::masterModelUnits(nullptr, model, figure::kPixels, lateral, kCounts, height));
}

OrvaneAngSurfDC* OrvaneAngSurfDC::windowInfoSelector(rt::Sel s) {
  windowInfoSelector_ = s;
  return this;
}

// Copies into the cell's own map, because process() later subtracts a surface from it and the
// source's map must keep its heights. Without a window from the source, the input's own window is
// used. The result is a message number, so library errors are converted on the way out.
int32_t OrvaneAngSurfDC::preProcess() {
  rt::Object* source = dataSource();
  const auto* in = figure::record<const datamat>(source, dataSelector());
  const auto* area = figure::record<const windowInfo>(source, windowInfoSelector_);
  if (!in || !in->matrix) return errorNumToMessage(ERR_INVALID_PARAM);
  const windowInfo w = area ? *area : in->window;
  if (sizeTo(w.x, w.y, w.width, w.height)) return kMsgOutOfMemory;
  datamat* m = ownMap();
  int err = mt_extract(in, m);
  const int passes = int(trimCntPC_ ? trimCntPC_->number() : 0);
  // Trimming needs a successful copy and at least one pass; with 0 passes the copied map stays as
  // it is.
  if (!err && passes > 0)
    err = mt_trim_data_mode(m, &m->window, passes, trimModePC_ && trimModePC_->selectionKey() == 1 ? 1 : 0);
  return err ? errorNumToMessage(err) : 0;
}

// Tells three cases apart: a library error, a message number, and 0 for a failure that was already
// reported, where just the abort flag is set.
DataCell* OrvaneAngSurfDC::fail(int32_t err, bool library) {
  if (library)
    report_library_error(masterModel(), err);
  else if (err)
    report_message(masterModel(), err);
  else
    userAbortFlag = 1;
  return this;
}

DataCell* OrvaneAngSurfDC::process() {
  setDataValid(0);
  rt::Object* source = dataSource();
  if (!source) return this;
  if (dataRequestSelector() && source->respondsTo(dataRequestSelector())) source->perform(dataRequestSelector());
  if (!figure::answers_valid(source, dataValidSelector())) return this;
  // A missing parameter counts as 0, which for k means that nothing is removed.
  const int32_t k = remSurfTypePC_ ? remSurfTypePC_->selectionKey() : 0;
  const int32_t n = int32_t(trimCntPC_ ? trimCntPC_->number() : 0);
  const int32_t t = trimModePC_ ? trimModePC_->selectionKey() : 0;
  const int32_t h = int32_t(worldCoordExtent() & 0xFFFF);
  // Out of memory was reported when the map was given its window.
  if (int32_t message = preProcess()) return fail(message == kMsgOutOfMemory ? 0 : message, false);
  datamat* m = ownMap();
  // Trimming may have emptied the edges, so the window is found anew for the radius, the fits and
  // the subtraction.
  if (int err = mt_find_data_window(m, &m->window, &window_)) return fail(err, true);
  int32_t r2 = 0;
  if (int err = mt_max_valid_radius2(m, &window_, &r2)) return fail(err, true);
  // The helper gives a squared distance: 2500 becomes a radius of 50.
  radius_ = std::sqrt(double(r2));
  // Must run before the subtraction; otherwise the plane, sphere and cylinder would describe the
  // residue.
  if (int err = fi_fit_all_surfs(m, &window_, &all_)) return fail(err, true);
  all_surf_info_split(&all_, nullptr, &pln_, &sph_, &cyl_);
  if (k > 0) {
    // The split was asked for no piston record, so one holding just the constant height is built
    // here. Key 3, for example, subtracts pln_, while key 0 skips this block and leaves the
    // trimmed heights alone.
    surfInfo piston{};
    piston.offset = all_.pst_offset;
    piston.center_x = piston.center_y = -1;
    const surfInfo* fit = k == kPiston ? &piston : k == kPlane ? &pln_ : k == kSphere ? &sph_ : &cyl_;
    if (int err = mt_subtract_fit(m, &window_, fit, kLow, kHigh)) return fail(err, true);
  }
  // Flipping follows the subtraction because that needs the fits in the map's row order; a plane
  // flipped earlier would take away a y tilt of the wrong sign. With a height of 480 the flip gets
  // 479, the last row index.
  for (surfInfo* s : {&pln_, &sph_, &cyl_}) surf_info_flip_y(s, h - 1);
  if (int err = pv_peakval(m, &window_, peakvalInfoPtr())) return fail(err, true);
  if (remSurfTypeAttr_) remSurfTypeAttr_->selectionKey(k);
  if (trimCntAttr_) trimCntAttr_->number(n);
  if (trimModeAttr_) trimModeAttr_->selectionKey(t);
  setDataValid(1);
  setDataStale(0);
  return this;
}

void OrvaneAngSurfDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  // A null sender is turned away here, since it would compare equal to a parameter that was never
  // created.
  if (!sender || aspect != rt::Sel(rt::sel<"changed">)) return;
  if (sender == remSurfTypePC_ || sender == trimCntPC_ || sender == trimModePC_) dataStale(1);
}

void OrvaneAngSurfDC::terminate() {
  // The parameter fields default to null and are filled by make(), so a cell built another way may
  // reach this point without them.
  for (ParamCell* p : {static_cast<ParamCell*>(trimCntPC_), static_cast<ParamCell*>(trimModePC_),
                       static_cast<ParamCell*>(remSurfTypePC_)})
    if (p) p->rt::Object::removeDependent(this);
  MatDC::terminate();
}

const rt::Class* OrvaneAngSurfDC::configClass() { return rt::class_named("DataVwCfg"); }

uint32_t OrvaneAngSurfDC::worldCoordExtent() { return camera_extent(masterModel()); }
