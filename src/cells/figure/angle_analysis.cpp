/*
 * Prepares the surface fits from which wedge and angle errors are read. process() asks the source
 * for data, lets analyse() do the work and turns its signed result into a valid cell or an error
 * for the application. analyse() depends on its order: regions, copy and trim, reference surface
 * away, peak/valley, test plane, flip to world orientation. The child results read the records it
 * leaves in the cell through the registered operations. ref_ and test_ may point at whole_ itself,
 * so a change to that map can show in all three.
 */
#include "cells/figure/angle_analysis.h"

#include <cmath>

#include "analysis/surf_info_helpers.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/figure/figure_sources.h"
#include "cells/figure/wedge_results.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/hooks.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_trim.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/mask_apply.h"
#include "core/region/mask_ops.h"
#include "core/window.h"
#include "model/startup/abort_check.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/result_groups.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"

// Other cells reach these values by selector: the T_ pair answers the test region's map and
// window, the unprefixed pair the whole map. plnSurfInfoPtr answers the test region's fit, not the
// reference's.
TS_CLASS(OrvaneAngAngleDC, DataSet, TS_DATASET_DESC, rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("masterModel:lateralUnitsConverter:heightUnitsConverter:", make),
         TS_OP("T_datamatPtr", testMap), TS_OP("T_windowInfoPtr", testWindow), TS_OP("datamatPtr", datamatPtr),
         TS_OP("windowInfoPtr", windowInfoPtr), TS_OP("peakvalInfoPtr", peakvalInfoPtr),
         TS_OP("plnSurfInfoPtr", plnSurfInfoPtr), TS_OP("peakvalDC", peakvalDC), TS_OP("wedgeValid", wedgeValid),
         TS_OP("angleErrorValid", angleErrorValid), TS_OP("worldCoordExtent", worldCoordExtent),
         TS_OP("configClass", configClass));

namespace {

constexpr int32_t kLo = -67108864, kHi = 67108863;
// The messages of the analysis.
constexpr int32_t kMasksRequired = 1098, kEmptyTest = 367, kTestOutside = 844, kEmptyRef = 366, kRefOutside = 842,
                  kMasksNotAllowed = 1102, kEmptyDefault = 364, kNoMaskEditor = 806;

// Null stands alike for no editor, an editor that lacks the operation, and a mask that is absent
// or has no matrix, so analyse() treats an unallocated mask as one that was not drawn.
mask* mask_of(rt::Object* editor, rt::Sel op) {
  auto* m = editor && editor->respondsTo(op) ? static_cast<mask*>(editor->perform(op).ptr()) : nullptr;
  return m && m->matrix ? m : nullptr;
}

int32_t answer(rt::Object* o, rt::Sel op) {
  if (!o || !o->respondsTo(op)) return 0;
  const rt::Value v = o->perform(op);
  return v.kind() == rt::Value::Kind::Int ? int32_t(v.integer()) : 0;
}

// A region drawn as a mask: its window within the data (the message when it has none there), and
// whether it is a whole image (no mask of its own) or needs masking point by point.
struct Region {
  mask* m = nullptr;   // null: the whole data
  bool pointwise = false;
  windowInfo window{};
};
// A full mask returns success with r untouched, so r->m stays null and the caller uses the whole
// data. Otherwise the mask's box is clipped to the data: data {100, 0, 200, 200} and a box {250,
// 50, 100, 100} leave {250, 50, 50, 100}.
int32_t angle_region_of(mask* m, const windowInfo& data, int32_t emptyMsg, int32_t outsideMsg, Region* r) {
  dataExtent e{};
  uint8_t empty = 0, full = 0, rect = 0;
  mt_mask_status(m, &e, &empty, &full, &rect);
  if (empty) return emptyMsg;
  if (full) return 0;
  const windowInfo box{e.x, e.y, e.width, e.height};
  if (wn_intersect(&data, &box, &r->window)) return outsideMsg;
  r->m = m;
  // A rectangular mask is fully described by its window, so cutting out that window is enough.
  // Another shape has unwanted points inside its box and needs mt_mask_data() as well.
  r->pointwise = !rect;
  return 0;
}

}  // namespace

OrvaneAngAngleDC::OrvaneAngAngleDC() {
  dm_init_data(&whole_);
  dm_init_data(&refOwn_);
  dm_init_data(&testOwn_);
}

// Answers null when the model is refused or the base constructor yields another kind of cell. The
// cell becomes a dependent of both trim parameters and of the model, and terminate() undoes the
// same three links.
OrvaneAngAngleDC* OrvaneAngAngleDC::make(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                         rt::Object* height) {
  const rt::Class* app = rt::class_named("OrvaneAngApp");
  if (!model || !app || !model->isMemberOf(app)) {
    // Only the angles application answers what the analysis asks for.
    tb_printf("masterModel must be a OrvaneAngApp\n");
    return nullptr;
  }
  DataCell* d = DataSet::masterModelNew(cls ? cls : staticClass(), model);
  if (!d || !d->isKindOf(staticClass())) return nullptr;
  auto* c = static_cast<OrvaneAngAngleDC*>(d);
  c->labelSTR("Angles")->identSTR("D_REF_TST_MAT");
  c->lateral_ = lateral;
  c->height_ = height;
  // Made here, while the other two converters are passed in, which is why terminate() frees this
  // one alone.
  c->angle_ = rt::make<AnUnCvtr>();
  // Parameters.
  c->trim_ = rt::make<NumPC>();
  c->trim_->identSTR("P_TRIM_CNT")->labelSTR("Trim:");
  c->trim_->minNumber(0)->defaultPrec(0)->defaultWidth(2);
  c->trim_->number(0);
  c->trimMode_ = SelPC::withEntries("P_TRIM_MODE", "Trim Mode:", {{0, "All    "}, {1, "Outside"}});
  c->trimMode_->selectionKey(0)->dropDownMenu(0);
  c->addParam(c->trim_);
  c->addParam(c->trimMode_);
  c->trim_->addDependent(c);
  c->trimMode_->addDependent(c);
  // Attributes.
  c->trimmed_ = rt::make<NumPC>();
  c->trimmed_->identSTR("A_TRIM_CNT")->labelSTR("Trimmed:");
  c->trimmed_->defaultPrec(0)->defaultWidth(0);
  c->trimmed_->readOnly(1);
  c->trimModeAttr_ = SelPC::withEntries("A_TRIM_MODE", "Trim Mode:", {{0, "All    "}, {1, "Outside"}});
  c->trimModeAttr_->readOnly(1);
  c->addAttrib(c->trimmed_);
  c->addAttrib(c->trimModeAttr_);
  // Results and the plot.
  if (PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
          PvDC::staticClass(), model, kPixels, lateral, kCounts, height)) {
    pv->identSTR("D_PV_ATTR_ALL")->labelSTR("Peak/Valley");
    pv->menuKey(0);
    c->pvDC_ = pv;
    c->addChild(pv);
  }
  if (WedgeDC* w = WedgeDC::make(nullptr, model, kCounts, height)) {
    // This cell registers both operations: wedgeValid joins its own validity with the
    // application's answer, and T_windowInfoPtr gives the test region's window instead of the
    // whole map's.
    w->dataValidSelector(rt::sel<"wedgeValid">);
    w->windowInfoSelector(rt::sel<"T_windowInfoPtr">);
    c->addChild(w);
  }
  if (PrismAngErrDC* e = PrismAngErrDC::make(nullptr, model, kRadians, c->angle_, height)) {
    e->dataValidSelector(rt::sel<"angleErrorValid">);
    e->internalPrec(11);
    c->addChild(e);
  }
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  c->addChild(FcPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kCounts, height));
  model->addDependent(c);
  return c;
}

const rt::Class* OrvaneAngAngleDC::configClass() { return rt::class_named("DataVwCfg"); }

uint32_t OrvaneAngAngleDC::worldCoordExtent() {
  return uint32_t(answer(masterModel(), rt::sel<"cameraCoordExtent">));
}

int32_t OrvaneAngAngleDC::wedgeValid() { return dataValid() && answer(masterModel(), rt::sel<"wedgeValid">) ? 1 : 0; }
int32_t OrvaneAngAngleDC::angleErrorValid() {
  return dataValid() && answer(masterModel(), rt::sel<"angleErrorValid">) ? 1 : 0;
}

void OrvaneAngAngleDC::releaseMaps() {
  // A region without a mask shares the whole map's values: those are released once, with it.
  ref_ = test_ = nullptr;
  dm_free_data(&refOwn_);
  dm_free_data(&testOwn_);
  dm_free_data(&whole_);
}

DataCell* OrvaneAngAngleDC::clear() {
  DataSet::clear();
  releaseMaps();
  return this;
}

// Only marks the cell stale; no analysis runs here. The editor is looked up in the model on each
// change, and the null check keeps a null sender from matching a missing editor.
void OrvaneAngAngleDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DataSet::updateBecause(sender, aspect);
  if (aspect != rt::sel<"changed">) return;
  rt::Object* model = masterModel();
  rt::Object* editor = model && model->respondsTo(rt::sel<"maskEditor">) ? model->perform(rt::sel<"maskEditor">).obj()
                                                                            : nullptr;
  if (sender == trim_ || sender == trimMode_ || (editor && sender == editor)) dataStale(1);
}

void OrvaneAngAngleDC::terminate() {
  if (angle_) angle_->free();
  angle_ = nullptr;
  if (trim_) trim_->removeDependent(this);
  if (trimMode_) trimMode_->removeDependent(this);
  if (rt::Object* model = masterModel()) model->removeDependent(this);
  releaseMaps();
  DataSet::terminate();
}

DataCell* OrvaneAngAngleDC::process() {
  setDataValid(0);
  rt::Object* source = dataSource();
  if (!source) return this;
  if (dataRequestSelector() && source->respondsTo(dataRequestSelector())) source->perform(dataRequestSelector());
  if (dataValidSelector() && answer(source, dataValidSelector()) == 0) return this;
  const int32_t r = analyse();
  if (r == 0) {
    setDataValid(1);
    setDataStale(0);
    return this;
  }
  rt::Object* model = masterModel();
  // The sign of r picks the channel: message 1098 goes to errorNum: as it stands, while a library
  // error e comes back as -e and reaches tberrNum: as e again. Either way the abort flag is set
  // and the cell stays not valid.
  if (r > 0 && model && model->respondsTo(rt::sel<"errorNum:">)) model->perform(rt::sel<"errorNum:">, r);
  if (r < 0 && model && model->respondsTo(rt::sel<"tberrNum:">)) model->perform(rt::sel<"tberrNum:">, -r);
  userAbortFlag = 1;
  return this;
}

// An early return can leave some records new and others from the last run, so they belong together
// only once process() has marked the cell valid.
int32_t OrvaneAngAngleDC::analyse() {
  // Regions that shared the whole map's values from the last run are forgotten.
  ref_ = test_ = nullptr;
  rt::Object* source = dataSource();
  const auto* src = dataSelector() && source->respondsTo(dataSelector())
                        ? static_cast<const datamat*>(source->perform(dataSelector()).ptr())
                        : nullptr;
  if (!src || !src->matrix) return -ERR_BAD_PARAM;
  windowInfo data{};
  if (int e = mt_find_data_window(src, &src->window, &data)) return -e;
  const int passes = int(trim_->number());
  const int outside = trimMode_->selectionKey() == 1 ? 1 : 0;
  rt::Object* model = masterModel();
  rt::Object* editor = model->respondsTo(rt::sel<"maskEditor">) ? model->perform(rt::sel<"maskEditor">).obj() : nullptr;
  // The set-up's regions are drawn in the mask editor: without one there is nothing to analyse.
  if (!editor) return kNoMaskEditor;
  const bool testRef = answer(model, rt::sel<"isTstRefSetup">) != 0;
  Region test, ref;
  mask* testMask = mask_of(editor, rt::sel<"testMask">);
  mask* refMask = mask_of(editor, rt::sel<"referenceMask">);
  if (testRef) {
    if (!testMask || !refMask) return kMasksRequired;
    if (int32_t m = angle_region_of(testMask, data, kEmptyTest, kTestOutside, &test)) return m;
    if (int32_t m = angle_region_of(refMask, data, kEmptyRef, kRefOutside, &ref)) return m;
    // A mask over the whole image leaves its region the whole data: the other region's window
    // alone would cut the map (and the reference plane fitted to it) down to that region.
    const windowInfo testWin = test.m ? test.window : data, refWin = ref.m ? ref.window : data;
    // The union is one rectangle around both windows, gap included: {10, 10, 50, 50} and {100, 10,
    // 50, 50} give {10, 10, 140, 50}. Points in the gap are masked out in step 9.
    wn_union(&testWin, &refWin, &data);
  } else {
    if (testMask || refMask) return kMasksNotAllowed;
    mask* area = mask_of(editor, rt::sel<"defaultMask">);
    uint8_t empty = 0;
    if (area) mt_mask_status(area, nullptr, &empty, nullptr, nullptr);
    if (!area || empty) return kEmptyDefault;
  }
  // 6. The whole map.
  if (int e = dm_resize_data(&whole_, &data, 1)) return -e;
  if (int e = mt_extract(src, &whole_)) return -e;
  // Trimming precedes the cutting of regions, so points it drops are missing from the reference
  // and test maps as well. wholeWin_ is found afterwards because trimming can shrink the area that
  // holds data.
  if (passes >= 1)
    if (int e = mt_trim_data_mode(&whole_, &whole_.window, passes, outside)) return -e;
  if (int e = mt_find_data_window(&whole_, &whole_.window, &wholeWin_)) return -e;
  // 7. The reference region.
  auto region_map = [this](const Region& r, datamat* own, windowInfo* win) -> int {
    // Copies out of whole_, not the source, so the result depends on when the call is made: before
    // the subtraction for the reference region, after it for the test region.
    if (int e = dm_resize_data(own, &r.window, 1)) return e;
    if (int e = mt_extract(&whole_, own)) return e;
    if (r.pointwise)
      if (int e = mt_mask_data(r.m, own)) return e;
    return mt_find_data_window(own, &own->window, win);
  };
  if (ref.m) {
    if (int e = region_map(ref, &refOwn_, &refWin_)) return -e;
    ref_ = &refOwn_;
  } else {
    // Shares whole_ by pointer, so the subtraction below changes ref_ too. A reference map of its
    // own keeps its heights from before the removal.
    ref_ = &whole_;
    refWin_ = wholeWin_;
  }
  // 8. The reference surface away.
  const bool whole = !testRef;
  // Degree 0 takes away just a constant height in the set-up without test and reference masks;
  // degree 1 takes away the reference plane.
  refFit_ = surfInfo{};
  if (int e = fi_fit_poly_surf(ref_, &refWin_, whole ? 0 : 1, &refFit_, nullptr)) return -e;
  if (int e = mt_subtract_fit(&whole_, &wholeWin_, &refFit_, kLo, kHi)) return -e;
  if (whole) {
    // Fitted again because the first fit held only the constant just removed. ref_ is whole_ here,
    // so this plane is the tilt still in the map.
    if (int e = fi_fit_poly_surf(ref_, &refWin_, 1, &refFit_, nullptr)) return -e;
  } else {
    refFit_.type = 1;
    refFit_.x2y2_coef = refFit_.xy_coef = refFit_.x2_coef = refFit_.y2_coef = 0;
  }
  // 9. Only the two regions stay in the whole map.
  if (test.m && ref.m) {
    // Skipped when either region is the whole image, since the union then leaves nothing to cut.
    // The OR is built in a separate mask, so the editor's own masks are not altered.
    MaskOwner both;
    if (int e = dm_resize_mask(&both.m, &test.m->window, 1)) return -e;
    if (int e = mt_copy_mask(test.m, &both.m)) return -e;
    if (int e = mt_mask_or(ref.m, &both.m)) return -e;
    if (int e = mt_mask_data(&both.m, &whole_)) return -e;
  }
  // 10.
  if (int e = pv_peakval(&whole_, &wholeWin_, &pv_)) return -e;
  // 11. The test region and its plane.
  if (test.m) {
    // Cut out after the reference surface has gone, so the fitted plane is the tilt of the test
    // region relative to the reference.
    if (int e = region_map(test, &testOwn_, &testWin_)) return -e;
    test_ = &testOwn_;
    testFit_ = surfInfo{};
    if (int e = fi_fit_poly_surf(test_, &testWin_, 1, &testFit_, nullptr)) return -e;
  } else {
    test_ = &whole_;
    testWin_ = wholeWin_;
    testFit_ = refFit_;
  }
  // 12. World orientation.
  const int h = int(worldCoordExtent() & 0xFFFF);
  surf_info_flip_y(&refFit_, h - 1);
  surf_info_flip_y(&testFit_, h - 1);
  // 13.
  trimmed_->number(passes);
  trimModeAttr_->selectionKey(outside);
  return 0;
}
