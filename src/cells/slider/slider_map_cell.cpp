/*
 * Turns a source cell's measured map and region map into a slider map: the rails' heights in one
 * matrix, plus shape, size and pad results. masterModelConverters builds the cell with its
 * parameters, attributes and result children. On process, one Run record passes through run, pads,
 * railMaps and shapeResults, which share map_, the rail maps and the stored fits. The order
 * matters: the pads leave the map before the rails are fitted, and the fits are made before the
 * chosen surface is subtracted and before their y axis is flipped. The data become valid at the
 * last step.
 */
#include "cells/slider/slider_map_cell.h"

#include <cfloat>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <tuple>

#include "analysis/slider/rail_rows.h"
#include "analysis/slider/slider_regions.h"
#include "analysis/kernels/work_map.h"
#include "analysis/surf_info_helpers.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/texture/statistics/material_ratio.h"
#include "cells/cell_makers.h"
#include "cells/map_plots.h"
#include "cells/slider/ident_lists.h"
#include "cells/slider/slider_afc.h"
#include "cells/slider/slider_cell_params.h"
#include "cells/figure/flatness_results.h"
#include "cells/profiles/profile_result_cells.h"
#include "core/errors.h"
#include "core/fit/outlier_clip.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/hooks.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/map_clone.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_resize.h"
#include "core/map/matrix_trim.h"
#include "core/map/spike_removal.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"
#include "core/region/region_ops.h"
#include "core/window.h"
#include "model/startup/abort_check.h"
#include "plot_cells/distr_plot_cells.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "results/figure/figure_results.h"
#include "results/numeric/map_results.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "results/numeric/roughness_results.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"

// Other cells reach these methods by name at run time, so the strings are part of the interface.
// The centre rail's height child, for instance, asks this cell through "CR_datamatPtr" and
// "CR_dataValid"; renaming an entry here breaks such a link without an error from the compiler.
TS_CLASS(MHSliderDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:",
                        &MHSliderDC::masterModelConverters>(),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("windowInfoPtr", windowInfoPtr),
         TS_OP("allSurfInfoPtr", allSurfInfoPtr), TS_OP("plnSurfInfoPtr", plnSurfInfoPtr),
         TS_OP("sphSurfInfoPtr", sphSurfInfoPtr), TS_OP("cylSurfInfoPtr", cylSurfInfoPtr),
         TS_OP("cylSurfInfoAPtr", cylSurfInfoAPtr), TS_OP("cylSurfInfoBPtr", cylSurfInfoBPtr),
         TS_OP("cylSurfInfoCPtr", cylSurfInfoCPtr), TS_OP("L_datamatPtr", L_datamatPtr),
         TS_OP("L_windowInfoPtr", L_windowInfoPtr), TS_OP("L_plnSurfInfoPtr", L_plnSurfInfoPtr),
         TS_OP("R_datamatPtr", R_datamatPtr), TS_OP("R_windowInfoPtr", R_windowInfoPtr),
         TS_OP("R_plnSurfInfoPtr", R_plnSurfInfoPtr), TS_OP("C_datamatPtr", C_datamatPtr),
         TS_OP("CR_datamatPtr", CR_datamatPtr), TS_OP("C2_datamatPtr", C2_datamatPtr),
         TS_OP("R2_datamatPtr", R2_datamatPtr), TS_OP("C_windowInfoPtr", C_windowInfoPtr),
         TS_OP("CR_windowInfoPtr", CR_windowInfoPtr), TS_OP("C2_windowInfoPtr", C2_windowInfoPtr),
         TS_OP("C_plnSurfInfoPtr", C_plnSurfInfoPtr), TS_OP("C_dataValid", C_dataValid),
         TS_OP("CR_dataValid", CR_dataValid), TS_OP("C2_dataValid", C2_dataValid), TS_OP("nomLengthPC", nomLengthPC),
         TS_OP("nomWidthPC", nomWidthPC), TS_OP("nomLength", nomLength), TS_OP("nomWidth", nomWidth),
         TS_OP("avgLength", avgLength), TS_OP("sliderType", sliderType), TS_OP("sliderAngle", sliderAngle),
         TS_OP("deskew", deskew), TS_OP("calcAfcInfo", calcAfcInfo), TS_OP("requestAfcInfo", requestAfcInfo),
         TS_OP("afcInfoValid", afcInfoValid), TS_OP("afcInfoPtr", afcInfoPtr), TS_OP("padAvgHt", padAvgHt),
         TS_OP("padAvgHtLeft", padAvgHtLeft), TS_OP("padAvgHtRight", padAvgHtRight),
         TS_OP("padAvgHtCenter", padAvgHtCenter));

namespace {
constexpr int16_t kLeft = slider_code::kLeftAbs, kRight = slider_code::kRightAbs, kCenter = slider_code::kCenterAbs;
// These go into Run::message and are shown through report_message. They are kept apart from
// Run::err, whose library codes are shown through report_library_error.
constexpr int32_t kMsgNoLeft = 208, kMsgNoRight = 212, kMsgNoCenter = 205;

// These are the type keys for which railMaps calls highPoint; with the other types the peak
// offsets and the peak value stay without a value.
bool high_point_type(int32_t type) {
  return type == 1 || type == 7 || type == 8 || type == 10 || type == 13 || type == 15;
}
// Gives null both for a missing object and for one that does not know the selector, so a source
// without pads can be asked the same way as one with them. The caller has to test the pointer.
void* slider_ask_ptr(rt::Object* o, rt::Sel op) { return o && o->respondsTo(op) ? o->perform(op).ptr() : nullptr; }

// dst := the window w without data, then src's values where the region map holds one of the ids.
int region_map(const datamat* src, const shortmat* regions, const windowInfo& w, std::initializer_list<int16_t> ids,
               datamat* dst) {
  // The resize may keep old contents, so the fill has to follow it and precede the copy, which
  // touches the listed regions and leaves the other points as they are.
  if (int e = dm_resize_data(dst, &w, 1)) return e;
  mt_fill(dst, kNoData);
  return mt_copy_regions_data(src, regions, ids.begin(), int(ids.size()), kAllBits, dst);
}

}  // namespace

// What one run reads, decides and hands from stage to stage. It lives on process's stack, so
// nothing in it survives into the next run; what the results need later is stored in the cell's
// own fields.
struct MHSliderDC::Run {
  rt::Object* model = nullptr;
  rt::Object* source = nullptr;
  int32_t message = 0;
  int err = 0;
  // Set when the failing call has already told the user, so that process does not report the same
  // error again.
  bool reported = false;
  // res is the size of one pixel in metres, p the same length in height counts. Fit slopes are
  // counts per pixel, so atan2(slope, p) is a true angle: with p = 4000 and a slope of 40 the
  // tangent is 0.01, about 0.01 rad.
  double res = 0, p = 0;
  // The edge value for surf_info_flip_y: the low 16 bits of the world extent less one, so 480
  // gives 479. The fits of the rails and of the whole map are flipped with the same value, which
  // keeps their angles comparable.
  int e = 0;
  const shortmat* regions = nullptr;
  const datamat* src = nullptr;
  int32_t proxLen = 0, twistMode = 0;
  int outerTrim = 0, outerMode = 0, centerTrim = 0, centerMode = 0, refType = 0, removal = 3, spikes = 0,
      sigmaFit = 1;
  double spikeFactor = 7.5, sigmaClip = 0;
  bool three = false;
  // The outer rails' windows as the region map draws them. leftWindow_ and rightWindow_ are found
  // later from the points that hold data and can be smaller.
  windowInfo lw{}, rw{};
  // A scratch map with the window of map_, shared by pads and the four-point twist. Each user
  // fills it with kNoData before copying a region in.
  SliderWorkMap T1;
  sizeInfo leftSize{}, rightSize{};
  // The fit as the results read it: deskewed by the slider angle when that is asked.
  int deskewed(const surfInfo& in, surfInfo* out, bool on, double angle) const {
    *out = in;
    // The input is const and the rotation works on the copy, so the stored fit keeps its unrotated
    // form. Without deskew the copy is the result and the call cannot fail.
    return on ? fi_rotate_surf_info(out, angle) : 0;
  }
};

// Builds the cell and everything that hangs on it. A null cls stands for this class, and a null
// return means that the base class could not make the object.
MHSliderDC* MHSliderDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                              rt::Object* linear, rt::Object* height) {
  auto* c = static_cast<MHSliderDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_MH_SLIDER_MAT");
  c->height_ = height;
  // The cell owns this converter for its angle results and frees it in terminate.
  c->angleCvtr_ = rt::make<AnUnCvtr>();
  c->clearResults();
  add_save_data_button(c);

  // Each parameter is registered three ways: as something this cell depends on, so that a change
  // reaches updateBecause; in params_, where param() and the staleness test look; and with the
  // base class through addParam.
  auto heard = [&](ParamCell* p) {
    p->rt::Object::addDependent(c);
    c->params_.push_back(p);
    c->addParam(p);
  };
  // A length is held in metres and shown through the linear converter, other numbers have no unit.
  // Width 0 and precision -1 leave the field's defaults alone, and a NaN upper limit sets no
  // maximum.
  auto number = [&](const char* ident, const char* label, double v, double lo, double hi, int width, int prec,
                    bool length = false) {
    NumPC* n = NumPC::internalUnitsUnitsConverterNew(nullptr, length ? kMetres : 0, length ? linear : nullptr);
    n->identSTR(ident)->labelSTR(label);
    if (width) n->defaultWidth(width);
    if (prec >= 0) n->defaultPrec(prec);
    n->minNumber(lo);
    if (!std::isnan(hi)) n->maxNumber(hi);
    n->number(v);
    heard(n);
  };
  auto select = [&](const char* ident, const char* label, SelPC::Entries e, int32_t k, bool dropDown = true) {
    SelPC* s = SelPC::withEntries(ident, label, e);
    if (!dropDown) s->dropDownMenu(0);
    s->selectionKey(k);
    heard(s);
  };
  const double none = NAN;
  // The same entries serve the P_ parameter and its A_ attribute, so a key read from one can be
  // written to the other in shapeResults.
  const SelPC::Entries trimModes = {{0, "All"}, {1, "Outside"}};
  const SelPC::Entries refTypes = {{0, "Plane"}, {1, "Sphere"}, {2, "Cylinder"}};
  number("P_TRIM_CNT", "Outer Rails Trim:", 0, 0, none, 0, 0);
  select("P_TRIM_MODE", "Outer Rails Trim Mode:", trimModes, 0, false);
  number("P_TRIM_CNT1", "Center Rail Trim:", 0, 0, none, 0, 0);
  select("P_TRIM_MODE1", "Center Rail Trim Mode:", trimModes, 0, false);
  SurfSelPC* remove = SurfSelPC::newCell(nullptr);
  remove->identSTR("P_REM_SURF_TYPE")->labelSTR("Remove:");
  // The key is what shapeResults tests: 1 takes off the offset, 3 the first stored fit, 7 the
  // second, any other positive key the cylinder, and 0 or less removes nothing.
  remove->selectionKey(3);
  heard(remove);
  select("P_CNTR_RAIL_REF_REM", "Center Rail Reference Remove:", refTypes, 0);
  BoolPC* spikes = new_bool("P_SPIKES", "Remove Spikes:");
  spikes->state(0);
  heard(spikes);
  number("P_SPIKE_HT", "Spike Height(xRMS):", 7.5, 0, none, 5, 2);
  // These keys start at 1 because they are passed unchanged as the fit type of the clip. The
  // centre rail's reference keys start at 0 and get 1 added before their fit.
  select("P_SIGMA_FIT", "Sigma Fit:", {{1, "Plane"}, {2, "Sphere"}, {3, "Cylinder"}}, 1);
  number("P_SIGMA_CLIP", "Sigma Clip:", 0, 0, none, 5, 2);
  // Zero, the default of both nominal sizes, means that the results use the measured length or
  // width instead.
  number("P_NOMINAL_LENGTH", "Nominal Length:", 0, 0, 1.0, 0, -1, true);
  number("P_NOMINAL_WIDTH", "Nominal Width:", 0, 0, none, 0, 0, true);
  BoolPC* deskew = new_bool("P_DESKEW_DATA", "Deskew Data:");
  deskew->state(0);
  heard(deskew);

  // Attributes are read-only and the cell does not listen to them, so writing them at the end of a
  // run does not mark the data stale.
  auto attr = [&](ParamCell* p) {
    p->readOnly(1);
    c->attribs_.push_back(p);
    c->addAttrib(p);
  };
  auto attrNum = [&](const char* ident, const char* label, int width, int prec, bool length = false) {
    NumPC* n = NumPC::internalUnitsUnitsConverterNew(nullptr, length ? kMetres : 0, length ? linear : nullptr);
    n->identSTR(ident)->labelSTR(label);
    if (width) n->defaultWidth(width);
    if (prec >= 0) n->defaultPrec(prec);
    attr(n);
  };
  attrNum("A_TRIM_CNT", "Outer Rails Trimmed:", 0, 0);
  attr(SelPC::withEntries("A_TRIM_MODE", "Outer Rails Trim Mode:", trimModes));
  attrNum("A_TRIM_CNT1", "Center Rail Trimmed:", 0, 0);
  attr(SelPC::withEntries("A_TRIM_MODE1", "Center Rail Trim Mode:", trimModes));
  SurfSelPC* removed = SurfSelPC::newCell(nullptr);
  removed->identSTR("A_REM_SURF_TYPE")->labelSTR("Removed:");
  attr(removed);
  attr(SelPC::withEntries("A_CNTR_RAIL_REF_REM", "Center Rail Reference Remove:", refTypes));
  attr(new_bool("A_SPIKES", "Spikes Removed:"));
  attrNum("A_SPIKE_HT", "Spike Height(xRMS):", 5, 2);
  attrNum("A_NOMINAL_LENGTH", "Nominal Length:", 0, -1, true);

  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(nullptr, model, kPixels,
                                                                                              lateral, kCounts, height);
  c->peakvalDC(pv);
  c->addChild(pv);
  if (DataCell* f = MHFlatnessDC::make(nullptr, model, kCounts, height, 1)) c->addChild(f);
  if (DataCell* f = MHFlatnessDC::make(nullptr, model, kCounts, height, 0)) c->addChild(f);
  AbsHtDC* heights = AbsHtDC::masterModelHeightUnitsHeightUnitsConverter(nullptr, model, kCounts, height);
  heights->labelSTR("CntrRailHts");
  // The height cell is pointed at the centre rail's region map rather than at its default data,
  // and at the flag that belongs to that map.
  heights->dataSelector(rt::sel<"CR_datamatPtr">);
  heights->dataValidSelector(rt::sel<"CR_dataValid">);
  if (heights->maxHtNumDC()) heights->maxHtNumDC()->labelSTR("CntrRailMaxHt");
  if (heights->minHtNumDC()) heights->minHtNumDC()->labelSTR("CntrRailMinHt");
  if (heights->avgHtNumDC()) heights->avgHtNumDC()->labelSTR("CntrRailAvgHt");
  c->addChild(heights);
  // The result reads its number straight from the double at v, so v has to be a field of this cell
  // and not a temporary. keepResult also files the result for result() and needed(), through which
  // a run asks whether a value is wanted.
  auto field = [&](const char* label, const char* ident, int32_t units, rt::Object* cvtr, double* v,
                   int32_t menu = 3) {
    NumDC* r = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, units, cvtr);
    r->identSTR(ident)->labelSTR(label)->menuKey(menu);
    r->dataType('d');
    r->dataPtr(v);
    if (units == kRadians) r->internalPrec(9);
    c->keepResult(r);
    return r;
  };
  rt::Object* ang = c->angleCvtr_;
  double* s = c->shape_;
  c->addChild(field("CntrRailAvgHtLocal", "D_CNTR_RAIL_AVG_HT_LOCAL", kCounts, height, &c->centerRailAvgHtLocal_));
  c->addChild(new_result(RaDC::staticClass(), model, kCounts, height));
  c->addChild(new_result(RmsDC::staticClass(), model, kCounts, height));
  c->addChild(new_result(RmsResidDC::staticClass(), model, kCounts, height));
  c->addChild(NpDC::masterModelNew(nullptr, model));
  // The index ties each result to its slot in shape_, so a new result needs an entry here and a
  // line in the run that fills the slot. Until then it shows no value.
  for (auto [label, ident, idx] :
       {std::tuple{"Crown", "D_CROWN", kCrown}, {"Crown 2", "D_CROWN_2", kCrown2}, {"Camber", "D_CAMBER", kCamber},
        {"Camber A", "D_CAMBER_A", kCamberA}, {"Camber B", "D_CAMBER_B", kCamberB},
        {"Camber C", "D_CAMBER_C", kCamberC}, {"CamberHt", "D_CAMBER_HEIGHT", kCamberHt},
        {"4PtTw", "D_FOUR_PT_TWIST", k4PtTw}, {"TwistHt", "D_TWIST_HEIGHT", kTwistHt},
        {"TwistHt (coef)", "D_TWIST_HT_COEF", kTwistHtCoef}, {"TwistHt (coef2)", "D_TWIST_HT_COEF2", kTwistHtCoef2},
        {"TwistHt (sphere)", "D_TWIST_HEIGHT_SPH", kTwistHtSph}})
    c->addChild(field(label, ident, kCounts, height, &s[idx]));
  for (auto [label, ident, idx] :
       {std::tuple{"Twist", "D_TWIST", kTwist}, {"Twist (sphere)", "D_TWIST_SPHERE_SIGMA", kTwistSph},
        {"CmbAng (Avg)", "D_CMB_ANG_AVG", kCmbAngAvg}, {"CmbAng (Median)", "D_CMB_ANG", kCmbAngMedian}})
    c->addChild(field(label, ident, kRadians, ang, &s[idx]));
  c->addChild(RadCrvDC::masterModelHeight(nullptr, model, kCounts, height));
  c->addChild(field("Length", "D_AVG_LENGTH", kPixels, lateral, &c->length_));
  c->addChild(field("Width", "D_AVG_WIDTH", kPixels, lateral, &c->width_));
  c->addChild(field("ABS HiPt Ctr Offset X", "D_SPH_PEAK_X", kPixels, lateral, &c->hiPtX_));
  c->addChild(field("ABS HiPt Ctr Offset Y", "D_SPH_PEAK_Y", kPixels, lateral, &c->hiPtY_));
  c->addChild(field("Peak Value", "D_SPH_PEAK_VAL", kCounts, height, &c->peakValue_, 0));
  c->addChild(field("Rail Area Difference (%)", "D_RAIL_AREA_RATIO", 0, nullptr, &c->railAreaDiff_));
  c->addChild(field("Lap Contour Angle", "D_MILLING_ANG", kRadians, ang, &c->lapContourAngle_));
  c->addChild(field("Slider Angle", "D_SLIDER_ANGLE", kRadians, ang, &c->sliderAngle_));
  auto* padGroup = static_cast<MnuDC*>(MnuDC::masterModelNew(MnuDC::staticClass(), model));
  padGroup->identSTR("D_PADS_AVGHT")->labelSTR("Pad AvgHt")->menuKey(3);
  // The last number is the slot in pads_: 0 for all rails together, then left, right and centre,
  // in the same order as the rails table in pads().
  for (auto [label, ident, k] : {std::tuple{"Pad AvgHt", "D_PAD_AVERAGE_HGT", 0}, {"Pad AvgHt (left)", "D_PAD_AVGHT_L", 1},
                                 {"Pad AvgHt (right)", "D_PAD_AVGHT_R", 2}, {"Pad AvgHt (center)", "D_PAD_AVGHT_C", 3}}) {
    NumDC* r = field(label, ident, kCounts, height, &c->pads_[k]);
    r->dataSource(c);
    padGroup->addChild(r);
  }
  c->addChild(padGroup);
  add_map_plots(c, model, lateral, height);
  c->addChild(D2PlotDC::masterModelUnits(BearRatPlotDC::staticClass(), model, 0, nullptr, kCounts, height));
  return c;
}

ParamCell* MHSliderDC::param(const char* ident) const { return find_by_ident(params_, ident); }
ParamCell* MHSliderDC::attrib(const char* ident) const { return find_by_ident(attribs_, ident); }
NumDC* MHSliderDC::result(const char* ident) const { return find_by_ident(results_, ident); }
// Lets a run skip work that nobody reads. An unknown ident counts as not needed, so a misspelt one
// leaves its result empty without an error.
bool MHSliderDC::needed(const char* ident) const {
  const NumDC* r = result(ident);
  return r && r->dataNeeded() != 0;
}

const rt::Class* MHSliderDC::configClass() { return rt::class_named("DataVwCfg"); }
uint32_t MHSliderDC::worldCoordExtent() const { return camera_extent(masterModel()); }

// Frees the data of the derived rail maps and the AFC curve along with the base map. A map added
// to this list also has to be added to the one in terminate.
DataCell* MHSliderDC::clear() {
  MatDC::clear();
  for (datamat* m : {&left_, &right_, &center_, &centerRegion_, &center2_, &outer_}) dm_free_data(m);
  dm_free_flt_pnt2_ary(&afc_.curve);
  return this;
}

// An inactive cell is left as it is. Otherwise the flags of the derived maps and of the AFC record
// drop together with the base data, since they describe the same run.
DataCell* MHSliderDC::reset(int32_t flags) {
  if (!active()) return this;
  MatDC::reset(flags);
  cValid_ = crValid_ = c2Valid_ = afcValid_ = 0;
  return this;
}

// A changed parameter marks the data stale and computes nothing by itself; several edits in a row
// therefore cost no run each.
void MHSliderDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  if (slider_param_changed(params_, sender, aspect)) setDataStale(1);
}

void MHSliderDC::terminate() {
  for (datamat* m : {&left_, &right_, &center_, &centerRegion_, &center2_, &outer_}) dm_free_data(m);
  dm_free_flt_pnt2_ary(&afc_.curve);
  slider_forget_params(this, params_, attribs_);
  results_.clear();
  if (angleCvtr_) angleCvtr_->free();
  // Cleared after the free so that a second call does not free the converter twice.
  angleCvtr_ = nullptr;
  MatDC::terminate();
}

// Every result starts a run without a value: none shows what an earlier map gave.
void MHSliderDC::clearResults() {
  // kNoValue tells "not computed" from a measured 0. A run may skip a result or fail halfway, and
  // the slots it did not reach then show as empty.
  for (double& v : shape_) v = kNoValue;
  for (double* v : {&length_, &width_, &hiPtX_, &hiPtY_, &peakValue_, &railAreaDiff_, &centerRailAvgHtLocal_,
                    &lapContourAngle_, &sliderAngle_})
    *v = kNoValue;
  for (double& v : pads_) v = kNoValue;
}

// Validity is withdrawn first and given back at the end of shapeResults, so each early return
// leaves the cell without valid data. run's return value is not looked at: the outcome is what the
// stages left in r.
DataCell* MHSliderDC::process() {
  setDataValid(0);
  cValid_ = crValid_ = c2Valid_ = afcValid_ = 0;
  clearResults();
  Run r;
  r.model = masterModel();
  run(r);
  if (r.reported) return this;
  // A message comes before a library error. If neither is set, the run either succeeded or ended
  // quietly because the source had nothing to work on.
  if (r.message)
    report_message(r.model, r.message);
  else if (r.err)
    report_library_error(r.model, r.err);
  return this;
}

// The flag is cleared before the request and set after it, because a run started by requestData
// clears it too. The record is built from map_ as the run leaves it, with the chosen surface
// already removed; after a later run it has to be asked for again.
MHSliderDC* MHSliderDC::calcAfcInfo() {
  afcValid_ = 0;
  requestData();
  if (dataValid()) afcValid_ = slider_afc_record(masterModel(), &map_, *peakvalInfoPtr(), &afc_);
  return this;
}

// Collects the input, settles the map's window and copies the rails into map_, then hands over to
// pads and railMaps. A return of 0 before that hand-over means there is nothing to measure and
// nothing to report.
int MHSliderDC::run(Run& r) {
  // (2)
  r.source = dataSource();
  if (!r.source) return 0;
  // The request comes before the validity question, so that a source that computes on demand has
  // the chance to do so.
  if (dataRequestSelector() && r.source->respondsTo(dataRequestSelector())) r.source->perform(dataRequestSelector());
  if (!dataValidSelector() || !r.source->respondsTo(dataValidSelector()) ||
      r.source->perform(dataValidSelector()).integer() == 0)
    return 0;
  // (3)
  r.res = model_lateral_res(r.model);
  // The nominal sizes are divided by the resolution further on, so a model without one ends the
  // run here.
  if (r.res == 0) return 0;
  r.p = convert_units(height_, r.res, kMetres, kCounts);
  // (4)
  // A region map that is not valid without a finder's error (slider type "None", or a run of the
  // source that stopped and told the user itself) ends here with nothing more to say.
  if (!r.source->respondsTo(rt::sel<"regionMapValid">) || r.source->perform(rt::sel<"regionMapValid">).integer() == 0) {
    // A source that cannot name its error is reported as an invalid parameter.
    r.err = r.source->respondsTo(rt::sel<"regionMapErr">) ? int(r.source->perform(rt::sel<"regionMapErr">).integer())
                                                           : ERR_INVALID_PARAM;
    return r.err;
  }
  // (5)
  r.regions = static_cast<const shortmat*>(slider_ask_ptr(r.source, rt::sel<"regionMap">));
  // sliderAngle and sliderType are performed without asking respondsTo, so a source has to
  // implement both. The proximity length and the twist mode are optional; their 0 switches off the
  // centre rail's split and the four-point twist.
  sliderAngle_ = r.source->perform(rt::sel<"sliderAngle">).dbl();
  r.proxLen = r.source->respondsTo(rt::sel<"proximityLength">)
                  ? int32_t(r.source->perform(rt::sel<"proximityLength">).integer())
                  : 0;
  if (rt::Object* m = r.source->respondsTo(rt::sel<"fourPtTwistModePC">)
                          ? r.source->perform(rt::sel<"fourPtTwistModePC">).obj()
                          : nullptr)
    r.twistMode = static_cast<SelPC*>(m)->selectionKey();
  // The parameters are read once into the run. The attributes written at the end therefore show
  // the values that were used, and the stages cannot see two different settings.
  r.outerTrim = int(slider_number(param("P_TRIM_CNT")));
  r.outerMode = slider_key(param("P_TRIM_MODE"));
  r.centerTrim = int(slider_number(param("P_TRIM_CNT1")));
  r.centerMode = slider_key(param("P_TRIM_MODE1"));
  r.refType = slider_key(param("P_CNTR_RAIL_REF_REM"));
  r.removal = slider_key(param("P_REM_SURF_TYPE"));
  r.spikes = slider_state(param("P_SPIKES"));
  r.spikeFactor = slider_number(param("P_SPIKE_HT"));
  // The two nominal sizes are kept in different units: the length stays in metres, the width
  // becomes whole pixels, rounded half away from zero. With 4 micrometre pixels a width of 1 mm
  // gives 250, and 2.5 pixels would give 3.
  nomLength_ = slider_number(param("P_NOMINAL_LENGTH"));
  const double w = slider_number(param("P_NOMINAL_WIDTH")) / r.res;
  nomWidth_ = int32_t(w < 0 ? std::ceil(w - 0.5) : std::floor(w + 0.5));
  deskew_ = slider_state(param("P_DESKEW_DATA"));
  r.sigmaFit = slider_key(param("P_SIGMA_FIT"));
  // Zero or less leaves the clip out. A clip that fails is only printed, and the run goes on with
  // the map.
  r.sigmaClip = slider_number(param("P_SIGMA_CLIP"));
  sliderType_ = int32_t(r.source->perform(rt::sel<"sliderType">).integer());
  r.three = slider_three_rail(sliderType_);
  r.src = static_cast<const datamat*>(slider_ask_ptr(r.source, dataSelector()));
  if (!r.src || !r.src->matrix || !r.regions || !r.regions->matrix) return 0;
  // (6)
  if (sliderType_ == 14) return 0;
  // (7)
  windowInfo U{};
  // The windows come from the region map, not from the heights, so a rail that was drawn but has
  // no valid points still passes here. A missing region is told to the user by its own message.
  if (mt_find_region_window(r.regions, nullptr, kLeft, kAllBits, &r.lw)) return r.message = kMsgNoLeft;
  if (mt_find_region_window(r.regions, nullptr, kRight, kAllBits, &r.rw)) return r.message = kMsgNoRight;
  wn_union(&r.lw, &r.rw, &U);
  if (r.three) {
    if (mt_find_region_window(r.regions, nullptr, kCenter, kAllBits, &cWindow_)) return r.message = kMsgNoCenter;
    // The second union is written to a separate window, so no input of wn_union is also its
    // output.
    windowInfo u2{};
    wn_union(&U, &cWindow_, &u2);
    U = u2;
  }
  // (8) A map that cannot be had is reported where it failed; nothing goes on over it.
  if ((r.err = sizeTo(U.x, U.y, U.width, U.height)) != 0) {
    r.reported = true;
    return r.err;
  }
  // The copies write rail points only; without this fill the gaps between the rails would keep
  // whatever the matrix held before.
  mt_fill(&map_, kNoData);
  const int16_t outerIds[] = {kLeft, kRight};
  if ((r.err = mt_copy_regions_data(r.src, r.regions, outerIds, 2, kAllBits, &map_)) != 0) return r.err;
  if (r.three && (r.err = mt_copy_region_data(r.src, nullptr, r.regions, kCenter, kAllBits, &map_)) != 0) return r.err;
  // (9)
  if ((r.err = dm_resize_data(&r.T1.m, &map_.window, 1)) != 0) return r.err;
  // Starts empty like map_. It has the same window, so a region copied from map_ fits into it.
  mt_fill(&r.T1.m, kNoData);
  // (10)
  if (r.source->respondsTo(rt::sel<"padValid">) && r.source->perform(rt::sel<"padValid">).integer() != 0 &&
      (r.err = pads(r)) != 0)
    return r.err;
  // (11)
  r.e = int(worldCoordExtent() & 0xFFFF) - 1;
  // (12)
  if (r.sigmaClip > 0 && mt_clip_outliers_spikes(&map_, r.sigmaFit, 0, 0, r.sigmaClip, 1) != 0)
    tb_printf("Could not apply MagHd Sigma Clip\n");
  return railMaps(r);
}

// The pads are taken out of the rails, and each pad's mean height is measured above a cylinder of
// the rails it lies on (all rails for the overall value). A pad value that cannot be had is left
// without a value; only a pad map that cannot be copied or applied ends the run.
int MHSliderDC::pads(Run& r) {
  // A source that claims pads but hands out no matrix is no error: the run goes on and the pad
  // values stay empty.
  const auto* pad = static_cast<const datamat*>(slider_ask_ptr(r.source, rt::sel<"padDataPtr">));
  const auto* where = static_cast<const datamat*>(slider_ask_ptr(r.source, rt::sel<"absPadDataPtr">));
  if (!pad || !pad->matrix) return 0;
  // T3 is a second copy for the overall value, because subtracting a fit changes the map. The
  // rails work on T2, which must still hold the unreduced pad heights.
  SliderWorkMap T2, T3;
  int err = dm_clone(pad, &T2.m);
  if (err != 0) return err;
  // The second pad map serves as a mask. Its points leave map_ before the cylinders are fitted;
  // otherwise the pads would pull up the very surface they are measured against.
  if (where && where->matrix && (err = mt_invalidate_where_valid(&map_, where)) != 0) return err;
  double rms = 0, mean = 0;
  surfInfo fit{};
  if (dm_clone(&T2.m, &T3.m) == 0 && fi_fit_poly_surf(&map_, &map_.window, 3, &fit, &rms) == 0 &&
      mt_subtract_fit(&T3.m, &T3.m.window, &fit, INT32_MIN, INT32_MAX) == 0 && mt_mean(&T3.m, &T3.m.window, &mean) == 0)
    pads_[0] = mean;
  // The order has to match pads_[1] to pads_[3]. The centre rail takes part on three-rail types,
  // whose centre window was found earlier.
  const struct {
    int16_t id;
    const windowInfo* w;
    bool on;
  } rails[] = {{kLeft, &r.lw, true}, {kRight, &r.rw, true}, {kCenter, &cWindow_, r.three}};
  for (int k = 0; k < 3; ++k) {
    if (!rails[k].on) continue;
    mt_fill(&r.T1.m, kNoData);
    windowInfo W{};
    int32_t n = 0;
    // W is the part of the pad map over this rail. With no valid pad point in it there is no mean
    // to take, and the rail's value stays empty while the loop moves on.
    if (mt_copy_region_data(&map_, nullptr, r.regions, rails[k].id, kAllBits, &r.T1.m) != 0 ||
        wn_intersect(&T2.m.window, rails[k].w, &W) != 0 || mt_count_valid(&T2.m, &W, &n) != 0 || n == 0)
      continue;
    // The cylinder is fitted to the whole rail but subtracted only in W, so the pads over the
    // other rails keep their heights for their own turn.
    if (fi_fit_poly_surf(&r.T1.m, rails[k].w, 3, &fit, &rms) == 0 &&
        mt_subtract_fit(&T2.m, &W, &fit, INT32_MIN, INT32_MAX) == 0 && mt_mean(&T2.m, &W, &mean) == 0)
      pads_[1 + k] = mean;
  }
  mt_fill(&r.T1.m, kNoData);
  return 0;
}

int MHSliderDC::railMaps(Run& r) {
  // (13)
  if (r.three && (r.err = region_map(&map_, r.regions, cWindow_, {kCenter}, &center_)) != 0) return r.err;
  // (14)
  if (r.outerTrim > 0 || r.centerTrim > 0) {
    // The centre rail is taken out of map_ so that the outer trim cannot reach it. It is trimmed
    // in center_ with its own count and mode: with 3 and 1, the outer rails lose 3 and the centre
    // 1.
    if (r.three && (r.err = mt_invalidate_where_valid(&map_, &center_)) != 0) return r.err;
    if (r.outerTrim > 0 && (r.err = mt_trim_data_mode(&map_, nullptr, r.outerTrim, r.outerMode)) != 0) return r.err;
    if (r.three) {
      if (r.centerTrim > 0 && (r.err = mt_trim_data_mode(&center_, nullptr, r.centerTrim, r.centerMode)) != 0)
        return r.err;
      // Needed even when the centre trim is 0, because the centre rail was taken out of map_ above
      // and would otherwise be missing from it.
      if ((r.err = mt_copy_region_data(&center_, nullptr, r.regions, kCenter, kAllBits, &map_)) != 0) return r.err;
    }
  }
  // (15)
  double rms = 0;
  if (r.three) {
    // cWindow_ changes its meaning here: until now it was the region's window, from now on it
    // bounds the valid points left after trimming.
    if ((r.err = mt_find_data_window(&center_, nullptr, &cWindow_)) != 0) return r.err;
    if ((r.err = fi_fit_poly_surf(&center_, &cWindow_, 1, &centerFit_, &rms)) != 0) return r.err;
  }
  // (16)
  if (r.spikes) {
    double q = 0;
    // The limit is a multiple of the map's RMS: a factor of 7.5 and an RMS of 40 counts give 300.
    // center_ was copied before this step, so the removal reaches map_ and the maps copied from it
    // afterwards.
    if ((r.err = mt_rms(&map_, &map_.window, &q)) != 0) return r.err;
    if ((r.err = mt_remove_spikes(&map_, int32_t(r.spikeFactor * q))) != 0) return r.err;
  }
  // (17)
  if ((r.err = mt_find_data_window(&map_, nullptr, &window_)) != 0) return r.err;
  // These fits describe the map before any surface is removed. The removal, the cambers, the crown
  // and the twist coefficients all read them, so nothing may refit them in between.
  if ((r.err = fi_fit_all_surfs(&map_, &window_, &all_)) != 0) return r.err;
  all_surf_info_split(&all_, nullptr, &fits_[0], &fits_[1], &fits_[2]);
  // (18)
  if (r.three && (r.err = region_map(&map_, r.regions, map_.window, {kLeft, kRight}, &outer_)) != 0) return r.err;
  // (19)
  if ((needed("D_SPH_PEAK_X") || needed("D_SPH_PEAK_Y")) && high_point_type(sliderType_) &&
      (r.err = highPoint(r)) != 0)
    return r.err;
  // (20) The centre rail against the outer rails' reference surface.
  if (r.three) {
    // Works on a copy of outer_, because the local average below uses its map up, while outer_ is
    // read again for the sphere twist and the second crown.
    SliderWorkMap ref;
    windowInfo W{};
    surfInfo F{};
    // The reference key runs from 0 to 2 and the fit type from 1 to 3, hence the 1 added: key 2,
    // the cylinder, is fitted as type 3.
    if ((r.err = dm_clone(&outer_, &ref.m)) != 0 || (r.err = mt_find_data_window(&ref.m, nullptr, &W)) != 0 ||
        (r.err = fi_fit_poly_surf(&ref.m, &W, r.refType + 1, &F, &rms)) != 0)
      return r.err;
    // Has to run after F is fitted, since it overwrites ref, and before F is subtracted, since it
    // needs the centre rail's own heights.
    if ((r.err = centerRailLocalAverage(ref.m, W)) != 0) return r.err;
    if ((r.err = mt_subtract_fit(&center_, &cWindow_, &F, INT32_MIN, INT32_MAX)) != 0) return r.err;
  }
  // (21) (22)
  struct Rail {
    // w is the rail's window in the region map and sizes the rail's map; win receives the window
    // of its valid points, over which the size and the plane are taken.
    int16_t id;
    const windowInfo& w;
    datamat* m;
    windowInfo* win;
    sizeInfo* size;
    surfInfo* fit;
  };
  for (const Rail& rail : {Rail{kLeft, r.lw, &left_, &leftWindow_, &r.leftSize, &leftFit_},
                           Rail{kRight, r.rw, &right_, &rightWindow_, &r.rightSize, &rightFit_}}) {
    if ((r.err = region_map(&map_, r.regions, rail.w, {rail.id}, rail.m)) != 0 ||
        (r.err = mt_find_data_window(rail.m, nullptr, rail.win)) != 0 ||
        (r.err = mt_size_info(rail.m, rail.win, rail.size)) != 0 ||
        (r.err = fi_fit_poly_surf(rail.m, rail.win, 1, rail.fit, &rms)) != 0)
      return r.err;
  }
  // (23)
  surf_info_flip_y(&leftFit_, r.e);
  surf_info_flip_y(&rightFit_, r.e);
  if (r.three) surf_info_flip_y(&centerFit_, r.e);
  return shapeResults(r);
}

// The centre rail's average height above a plane of the outer rails in the rows beside it; the
// outer rails' map is used up as the work map.
int MHSliderDC::centerRailLocalAverage(datamat& outer, const windowInfo& W) {
  // W2 holds the rows and columns that the centre rail shares with the outer rails' window.
  // Without an overlap, or when nobody needs the result, it stays empty and the run goes on.
  windowInfo W2{};
  if (wn_intersect(&cWindow_, &W, &W2) != 0 || !needed("D_CNTR_RAIL_AVG_HT_LOCAL")) return 0;
  // Takes the outer rails' full width but only the centre rail's rows. With W at x 10, 300 wide,
  // and a shared part of 80 rows from row 120, W3 is x 10, y 120, 300 by 80.
  const windowInfo W3{W.x, W2.y, W.width, W2.height};
  int32_t inCenter = 0, beside = 0;
  if (mt_count_valid(&center_, &W2, &inCenter) != 0 || inCenter == 0 || mt_count_valid(&outer, &W3, &beside) != 0 ||
      beside == 0)
    return 0;
  surfInfo P{};
  double rms = 0;
  int err = fi_fit_poly_surf(&outer, &W3, 1, &P, &rms);
  if (err != 0) return err;
  // The plane is already in P, so the map can be emptied and reused. The centre rail is copied in
  // and levelled there, which leaves center_ untouched for its own reference surface.
  mt_fill(&outer, kNoData);
  double mean = 0;
  if ((err = mt_copy_window(&center_, &center_.window, &outer, &center_.window)) != 0 ||
      (err = mt_subtract_fit(&outer, &center_.window, &P, INT32_MIN, INT32_MAX)) != 0 ||
      (err = mt_mean(&outer, &center_.window, &mean)) != 0)
    return err;
  centerRailAvgHtLocal_ = mean;
  return 0;
}

// The twist of the rails once the slider's sphere is gone: the rail planes of the residual, clipped
// at three sigma, over the rows both rails share. A failure leaves the twist without a value.
void MHSliderDC::sphereTwist(Run& r, bool dsk) {
  SliderWorkMap S0, T;
  double rms = 0;
  // On three-rail types the centre rail is left out of the sphere. T is clipped and serves as a
  // mask: points beyond three RMS, such as 60 counts at an RMS of 20, are dropped from S0 before
  // the planes are fitted.
  if (dm_clone(r.three ? &outer_ : &map_, &S0.m) != 0 || u_fit_remove(&S0.m, 2, nullptr) != 0 ||
      dm_clone(&S0.m, &T.m) != 0 || mt_rms(&T.m, &T.m.window, &rms) != 0 ||
      mt_clip_above(&T.m, &T.m.window, int32_t(3.0 * rms)) != 0 ||
      mt_clip_below(&T.m, &T.m.window, int32_t(-3.0 * rms)) != 0 || mt_invalidate_where_invalid(&S0.m, &T.m) != 0)
    return;
  // The rows both rails have: for a left rail of 200 rows from row 10 and a right one of 190 from
  // row 30, y0 is 30 and h is min(210, 220) - 30 = 180. Rails without a common row give no twist.
  const int y0 = std::max(leftWindow_.y, rightWindow_.y);
  const int h = std::min(leftWindow_.y + leftWindow_.height, rightWindow_.y + rightWindow_.height) - y0;
  if (h <= 0) return;
  const windowInfo WA{leftWindow_.x, int16_t(y0), leftWindow_.width, int16_t(h)};
  const windowInfo WB{rightWindow_.x, int16_t(y0), rightWindow_.width, int16_t(h)};
  surfInfo PA{}, PB{}, tA{}, tB{};
  if (fi_fit_poly_surf(&S0.m, &WA, 1, &PA, &rms) != 0 || fi_fit_poly_surf(&S0.m, &WB, 1, &PB, &rms) != 0) return;
  // Flipped like the stored rail fits, so this twist has the same sign rule as the plain one: left
  // minus right.
  surf_info_flip_y(&PA, r.e);
  surf_info_flip_y(&PB, r.e);
  if (r.deskewed(PA, &tA, dsk, sliderAngle_) != 0 || r.deskewed(PB, &tB, dsk, sliderAngle_) != 0) return;
  shape_[kTwistSph] = std::atan2(tA.y_coef, r.p) - std::atan2(tB.y_coef, r.p);
}

// Fits a cylinder to each rail after a first-order surface is taken off the map, turns it by the
// slider angle and finds its apex. The centre apex is then compared with the data's centre and
// with the line through the outer apexes.
int MHSliderDC::highPoint(Run& r) {
  SliderWorkMap A, B;
  double cx = 0, cy = 0;
  if ((r.err = dm_clone(&map_, &A.m)) != 0 || (r.err = u_fit_remove(&A.m, 1, nullptr)) != 0 ||
      (r.err = mt_data_center(&A.m, &cx, &cy)) != 0 || (r.err = dm_alloc_like(&A.m, &B.m)) != 0)
    return r.err;
  double xs[3], ys[3], zs[3];
  const int16_t ids[3] = {kLeft, kRight, kCenter};
  for (int k = 0; k < 3; ++k) {
    // B is reused for the three rails, so the previous rail has to be wiped before the next one is
    // copied in and fitted.
    mt_fill(&B.m, kNoData);
    surfInfo S{};
    double rms = 0;
    if ((r.err = mt_copy_region_data(&A.m, nullptr, r.regions, ids[k], kAllBits, &B.m)) != 0 ||
        (r.err = fi_fit_poly_surf(&B.m, &B.m.window, 3, &S, &rms)) != 0 ||
        (r.err = fi_rotate_surf_info(&S, sliderAngle_)) != 0)
      return r.err;
    // A rail without a maximum has no apex: no offsets, nothing reported.
    if (fi_peakval(&S, &xs[k], &ys[k], &zs[k]) != 0) return 0;
  }
  // The height of the line through the outer apexes at the centre apex's x. For (100, 200) and
  // (300, 240) and a centre x of 200 it is 220; with the data's centre at y 230 the offset becomes
  // 230 - 220 = 10.
  const double yLine = ys[0] + (ys[1] - ys[0]) / (xs[1] - xs[0]) * (xs[2] - xs[0]);
  hiPtX_ = xs[2] - cx;
  hiPtY_ = cy - yLine;
  // The centre rail's apex is the slider's peak value.
  peakValue_ = zs[2];
  return 0;
}

// Computes the results from the fits and rail maps, takes the chosen surface off map_ on the way,
// then writes the attributes and makes the data valid. tL and tR, the rail planes as the results
// read them, are used again for the camber height.
int MHSliderDC::shapeResults(Run& r) {
  const bool dsk = deskew_ != 0;
  surfInfo tL{}, tR{};
  // (24)
  if ((r.err = r.deskewed(leftFit_, &tL, dsk, sliderAngle_)) != 0 ||
      (r.err = r.deskewed(rightFit_, &tR, dsk, sliderAngle_)) != 0)
    return r.err;
  // Left minus right, each slope turned into an angle first. Slopes of 40 and -40 at p = 4000 give
  // about 0.02 rad.
  shape_[kCmbAngAvg] = std::atan2(tL.x_coef, r.p) - std::atan2(tR.x_coef, r.p);
  shape_[kTwist] = std::atan2(tL.y_coef, r.p) - std::atan2(tR.y_coef, r.p);
  // (25) Without a row where both rails have a slope there is no median angle.
  if (needed("D_CMB_ANG")) {
    double a = kNoValue;
    rw_median_profile_diff(&left_, &right_, &a, r.p);
    // DBL_MAX or more is taken as "no angle" and stored as kNoValue.
    shape_[kCmbAngMedian] = a >= DBL_MAX ? kNoValue : a;
  }
  // (26)
  if (needed("D_TWIST_SPHERE_SIGMA") || needed("D_TWIST_HEIGHT_SPH")) sphereTwist(r, dsk);
  // (27) Cambers, the sections the three thirds of the rails' common length.
  const surfInfo& cyl = fits_[2];
  // A cylinder fit without points leaves the camber and its three sections empty.
  if (cyl.npoints != 0) {
    const double w = nomWidth_ != 0 ? nomWidth_ : window_.width;
    // The curve's rise over half the width, x2 * (w / 2)^2, with the sign turned so that a high
    // middle is positive: x2 = -0.001 and w = 200 give 10 counts. The crown uses the same form
    // along the length.
    shape_[kCamber] = -cyl.x2_coef * w * w / 4;
    windowInfo G{};
    wn_union(&leftWindow_, &rightWindow_, &G);
    // Whole rows only: 200 rows make three sections of 66, and the last 2 rows belong to none.
    const int16_t t = int16_t(G.height / 3);
    G.height = t;
    const char* idents[3] = {"D_CAMBER_A", "D_CAMBER_B", "D_CAMBER_C"};
    const Shape slots[3] = {kCamberA, kCamberB, kCamberC};
    for (int k = 0; k < 3; ++k) {
      // The window moves on before the test for need, so a section that is skipped does not shift
      // the ones after it.
      if (k) G.y = int16_t(G.y + t);
      if (!needed(idents[k])) continue;
      double rms = 0;
      // Fewer than three rows, or a section that cannot be fitted, ends the loop, so the sections
      // after it stay empty too. This is not reported.
      if (t == 0 || fi_fit_poly_surf(&map_, &G, 3, &fits_[3 + k], &rms) != 0 || fits_[3 + k].npoints == 0) break;
      shape_[slots[k]] = -fits_[3 + k].x2_coef * w * w / 4;
    }
  }
  // (28) Four-point twist: the test region against the plane of the reference region.
  if (r.twistMode != 0 && needed("D_FOUR_PT_TWIST")) {
    datamat* T = &r.T1.m;
    mt_fill(T, kNoData);
    if ((r.err = mt_copy_region_data(&map_, nullptr, r.regions, slider_code::kTwistReference, kAllBits, T)) != 0)
      return r.err;
    int32_t n = 0;
    if ((r.err = mt_count_valid(T, nullptr, &n)) != 0) return r.err;
    // An empty reference region gives no plane; the result stays empty and the run continues.
    if (n > 0) {
      surfInfo P{};
      double rms = 0, m = 0;
      if ((r.err = fi_fit_poly_surf(T, &T->window, 1, &P, &rms)) != 0) return r.err;
      mt_fill(T, kNoData);
      if ((r.err = mt_copy_region_data(&map_, nullptr, r.regions, slider_code::kTwistFourth, kAllBits, T)) != 0 ||
          (r.err = mt_subtract_fit(T, &T->window, &P, INT32_MIN, INT32_MAX)) != 0 || (r.err = mt_mean(T, &T->window, &m)) != 0)
        return r.err;
      // The sign is dropped: a test region 12 counts below the reference plane and one 12 above it
      // both give 12.
      shape_[k4PtTw] = std::fabs(m);
    }
  }
  // (29) The removal works on the map; the shape results below read the fits made before it.
  if (r.removal > 0) {
    surfInfo F{};
    if (r.removal == 1) {
      // Key 1 takes off a constant height and leaves tilt and curvature in the map.
      F.type = 0;
      F.offset = all_.pst_offset;
      F.center_x = F.center_y = -1;
    } else {
      F = r.removal == 3 ? fits_[0] : r.removal == 7 ? fits_[1] : fits_[2];
    }
    // Has to come before the fits are flipped below: the fit is applied to the matrix and must
    // still be in the matrix's own row order.
    if ((r.err = mt_subtract_fit(&map_, &window_, &F, INT32_MIN, INT32_MAX)) != 0) return r.err;
  }
  // (30)
  all_surf_info_flip_y(&all_, r.e);
  for (int k = 0; k < 3; ++k) surf_info_flip_y(&fits_[k], r.e);
  // (31)
  surfInfo c{};
  // c is the cylinder for the crown and the twist coefficients, turned only when deskewing is on.
  // The contour angle below uses the unturned fit and takes the slider angle off itself, whatever
  // the deskew setting.
  if ((r.err = r.deskewed(fits_[2], &c, dsk, sliderAngle_)) != 0) return r.err;
  if (needed("D_MILLING_ANG")) {
    double theta = 0;
    if (fi_cyl_axis_angle(&fits_[2], &theta) == 0) lapContourAngle_ = theta - sliderAngle_;
  }
  sizeInfo size{};
  if ((r.err = mt_size_info(&map_, &window_, &size)) != 0) return r.err;
  length_ = size.avg_height;
  width_ = size.avg_width;
  int32_t nL = 0, nR = 0;
  (void)mt_count_valid(&left_, nullptr, &nL);
  (void)mt_count_valid(&right_, nullptr, &nR);
  // Counts valid points and relates the difference to the larger rail: 10000 against 9000 points
  // gives 10 percent. Two empty rails give no value, which also avoids dividing by zero.
  if (std::max(nL, nR) > 0) railAreaDiff_ = std::abs(nL - nR) / double(std::max(nL, nR)) * 100.0;
  // L is in metres, for heights worked out from angles; Lp and Wp below are in pixels, for use
  // with the fit coefficients. Mixing them up would scale a result by the resolution.
  const double L = nomLength_ != 0 ? nomLength_ : length_ * r.res;
  if (needed("D_TWIST_HEIGHT")) shape_[kTwistHt] = convert_units(height_, L * std::sin(shape_[kTwist]), kMetres, kCounts);
  // The sphere twist can fail quietly, so its height is computed only when there is an angle to
  // use.
  if (needed("D_TWIST_HEIGHT_SPH") && shape_[kTwistSph] != kNoValue)
    shape_[kTwistHtSph] = convert_units(height_, L * std::sin(shape_[kTwistSph]), kMetres, kCounts) / 2.0;
  const double Lp = nomLength_ != 0 ? nomLength_ / r.res : window_.height;
  const double Wp = nomWidth_ != 0 ? nomWidth_ : window_.width;
  if (needed("D_TWIST_HT_COEF")) {
    // With Lp = 200, Wp = 100 and xy = 0.0001 the first value is -2 counts and the second 0.5, a
    // quarter of it with the opposite sign.
    shape_[kTwistHtCoef] = -Lp * Wp * c.xy_coef;
    shape_[kTwistHtCoef2] = shape_[kTwistHtCoef] / -4.0;
  }
  shape_[kCrown] = -c.y2_coef * Lp * Lp / 4;
  if (r.three && needed("D_CROWN_2")) {
    if ((r.err = slider_crown_2(&outer_, r.e, dsk, sliderAngle_, nomLength_, r.res, &shape_[kCrown2])) != 0)
      return r.err;
  } else {
    // Without a centre rail, or when the second crown is not needed, it repeats the first, so the
    // slot has a value either way.
    shape_[kCrown2] = shape_[kCrown];
  }
  if (needed("D_CAMBER_HEIGHT")) {
    // The plane of the whole map is the reference. Each rail's tilt against it, times the rail's
    // average width, gives the rise across that rail, and the larger one counts. A rail 50 pixels
    // of 4 micrometres wide and tilted by 0.01 rad rises about 2 micrometres.
    surfInfo tC{};
    if ((r.err = r.deskewed(fits_[0], &tC, dsk, sliderAngle_)) != 0) return r.err;
    const double a = std::atan2(tC.x_coef, r.p);
    const double dL = std::fabs(std::atan2(tL.x_coef, r.p) - a), dR = std::fabs(std::atan2(tR.x_coef, r.p) - a);
    const double hL = r.leftSize.avg_width * r.res * std::sin(dL), hR = r.rightSize.avg_width * r.res * std::sin(dR);
    const double h = hR > hL ? hR : hL;
    // The tilts are absolute values, so the direction is put back from the average camber angle.
    shape_[kCamberHt] = convert_units(height_, h, kMetres, kCounts) * (shape_[kCmbAngAvg] < 0 ? -1 : 1);
  }
  // (32)
  if ((r.err = pv_peakval(&map_, &window_, peakvalInfoPtr())) != 0) return r.err;
  // (33)
  auto setNum = [&](const char* id, double v) {
    // The attributes are written near the end of the run; one that failed earlier leaves those of
    // the run before.
    if (auto* p = static_cast<NumPC*>(attrib(id))) p->number(v);
  };
  auto setKey = [&](const char* id, int32_t v) {
    if (auto* p = static_cast<SelPC*>(attrib(id))) p->selectionKey(v);
  };
  setNum("A_TRIM_CNT", r.outerTrim);
  setKey("A_TRIM_MODE", r.outerMode);
  // On other types the centre rail's attributes keep their earlier values, since nothing was
  // trimmed or referenced there. The spike height likewise changes only when spikes are removed.
  if (r.three) {
    setNum("A_TRIM_CNT1", r.centerTrim);
    setKey("A_TRIM_MODE1", r.centerMode);
    setKey("A_CNTR_RAIL_REF_REM", r.refType);
  }
  setKey("A_REM_SURF_TYPE", r.removal);
  if (auto* b = static_cast<BoolPC*>(attrib("A_SPIKES"))) b->state(r.spikes);
  if (r.spikes) setNum("A_SPIKE_HT", r.spikeFactor);
  setNum("A_NOMINAL_LENGTH", nomLength_);
  // (34) The centre rail's regions: on "Proximity 3" its first rows apart from the rest.
  if (r.three) {
    if (sliderType_ == 13 && r.proxLen > 0) {
      windowInfo Wc{};
      if ((r.err = mt_find_data_window(&center_, nullptr, &Wc)) != 0) return r.err;
      // The region keeps the first rows of the centre rail's data window: with 150 rows and a
      // proximity length of 40 it is 40 high, and with a length of 150 or more it is the whole
      // window.
      if (r.proxLen < Wc.height) Wc.height = int16_t(r.proxLen);
      if ((r.err = dm_resize_data(&centerRegion_, &Wc, 1)) != 0 || (r.err = mt_extract(&center_, &centerRegion_)) != 0 ||
          (r.err = dm_resize_data(&center2_, &center_.window, 1)) != 0 || (r.err = mt_copy(&center_, &center2_)) != 0)
        return r.err;
      if (r.proxLen < center2_.window.height)
        std::fill(center2_.matrix + size_t(r.proxLen) * size_t(center2_.window.width),
                  center2_.matrix + size_t(r.proxLen + 1) * size_t(center2_.window.width), kNoData);
    } else {
      // On the other three-rail types both maps are full copies of the centre rail, so cells that
      // read them by selector find data whatever the type.
      for (datamat* m : {&centerRegion_, &center2_})
        if ((r.err = dm_resize_data(m, &center_.window, 1)) != 0 || (r.err = mt_copy(&center_, m)) != 0) return r.err;
    }
    if ((r.err = mt_find_data_window(&centerRegion_, nullptr, &crWindow_)) != 0 ||
        (r.err = mt_find_data_window(&center2_, nullptr, &c2Window_)) != 0)
      return r.err;
  }
  // (35)
  setDataValid(1);
  // With no centre rail these flags stay 0 as process set them, and cells that ask for the centre
  // maps see no valid data.
  if (r.three) cValid_ = crValid_ = c2Valid_ = 1;
  // Reached only when every step succeeded, so a failed run does not clear the stale mark here.
  setDataStale(0);
  return 0;
}
