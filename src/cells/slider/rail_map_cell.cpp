/*
 * Cuts one rail out of the source's map, trims it, fits surfaces to it and derives crown, size and
 * peak-to-valley figures. A change to a parameter marks the data stale; process then checks the
 * source and lets run do the work, and run notes the settings it used in the read-only attributes.
 * Result children read the fits through selectors or point straight at members. Trimming comes
 * before the fits and surface removal after them, so the fits describe the trimmed rail while the
 * map holds what is left after removal. The AFC record is made separately, on request.
 */
#include "cells/slider/rail_map_cell.h"

#include <cmath>
#include <tuple>

#include "analysis/surf_info_helpers.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "cells/map_plots.h"
#include "cells/profiles/profile_result_cells.h"
#include "cells/slider/ident_lists.h"
#include "cells/slider/slider_afc.h"
#include "cells/slider/slider_cell_params.h"
#include "core/errors.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_resize.h"
#include "core/map/matrix_trim.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "plot_cells/distr_plot_cells.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "results/figure/figure_results.h"
#include "results/numeric/map_results.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "results/numeric/roughness_results.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"

// The camber and restricted results made below name their fits by these selectors, so the strings
// in both places must agree.
TS_CLASS(MHRailDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:",
                        &MHRailDC::masterModelConverters>(),
         TS_OP("windowInfoSelector:", windowInfoSelector), TS_OP("worldCoordExtent", worldCoordExtent),
         TS_OP("windowInfoPtr", windowInfoPtr), TS_OP("allSurfInfoPtr", allSurfInfoPtr),
         TS_OP("resSurfInfoPtr", resSurfInfoPtr), TS_OP("plnSurfInfoPtr", plnSurfInfoPtr),
         TS_OP("sphSurfInfoPtr", sphSurfInfoPtr), TS_OP("cylSurfInfoPtr", cylSurfInfoPtr),
         TS_OP("cylSurfInfoAPtr", cylSurfInfoAPtr), TS_OP("cylSurfInfoBPtr", cylSurfInfoBPtr),
         TS_OP("cylSurfInfoCPtr", cylSurfInfoCPtr), TS_OP("resInfoValid", resInfoValid),
         TS_OP("afcInfoValid", afcInfoValid), TS_OP("afcInfoPtr", afcInfoPtr), TS_OP("avgLengthPtr", avgLengthPtr),
         TS_OP("avgWidthPtr", avgWidthPtr), TS_OP("calcAfcInfo", calcAfcInfo), TS_OP("requestAfcInfo", requestAfcInfo));

namespace rail_map {
}  // namespace rail_map

// Builds the parameters, the attributes that mirror some of them and the result children. Returns
// null if the base class makes no cell.
MHRailDC* MHRailDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                          rt::Object* linear, rt::Object* height) {
  using namespace rail_map;
  auto* c = static_cast<MHRailDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_MH_RAIL_MAT");
  auto* save = rt::make<ActPC>();
  save->labelSTR("Save Data")->identSTR("B_SAVE_DATA");
  save->client(c)->actionSelector(rt::sel<"saveData">);
  c->addActuator(save);
  // Registers this cell as a dependent, so a change arrives in updateBecause, and lists the
  // parameter, so run can find it by ident.
  auto heard = [&](ParamCell* p) {
    p->rt::Object::addDependent(c);
    c->params_.push_back(p);
    c->addParam(p);
  };
  // A length kept in metres, starting at 0 and not going below it. A hi of 0 means no upper limit,
  // as for the two edge offsets.
  auto length = [&](const char* ident, const char* label, double hi) {
    NumPC* n = NumPC::internalUnitsUnitsConverterNew(nullptr, kMetres, linear);
    n->identSTR(ident)->labelSTR(label);
    n->number(0);
    if (hi > 0) n->maxNumber(hi);
    n->minNumber(0);
    heard(n);
  };
  // Shared by the parameter and its attribute, so a recorded mode shows the same wording as the
  // choice.
  const SelPC::Entries trimModes = {{0, "All"}, {1, "Outside"}};
  NumPC* trim = rt::make<NumPC>();
  trim->identSTR("P_TRIM_CNT")->labelSTR("Trim:");
  trim->number(0);
  trim->minNumber(0)->defaultPrec(0);
  heard(trim);
  SelPC* mode = SelPC::withEntries("P_TRIM_MODE", "Trim Mode:", trimModes);
  mode->selectionKey(0);
  mode->dropDownMenu(0);
  heard(mode);
  SurfSelPC* remove = SurfSelPC::newCell(nullptr);
  remove->identSTR("P_REM_SURF_TYPE")->labelSTR("Remove:");
  // Key 3 makes run remove the plane fit by default.
  remove->selectionKey(3);
  heard(remove);
  length("P_NOMINAL_LENGTH", "Nominal Length:", 1.0);
  length("P_RADCRV_TE_OFFSET", "RadCrv Trailing Edge Offset:", 0);
  length("P_RADCRV_LE_OFFSET", "RadCrv Leading Edge Offset:", 0);
  BoolPC* deskew = new_bool("P_DESKEW_DATA", "Deskew Data:");
  deskew->state(0);
  heard(deskew);

  // Attributes are listed but not listened to, so writing them at the end of run does not come
  // back as a parameter change and mark the new data stale.
  auto attr = [&](ParamCell* p) {
    p->readOnly(1);
    c->attribs_.push_back(p);
    c->addAttrib(p);
  };
  NumPC* trimmed = rt::make<NumPC>();
  trimmed->identSTR("A_TRIM_CNT")->labelSTR("Trimmed:");
  trimmed->defaultPrec(0);
  attr(trimmed);
  attr(SelPC::withEntries("A_TRIM_MODE", "Trim Mode:", trimModes));
  SurfSelPC* removed = SurfSelPC::newCell(nullptr);
  removed->identSTR("A_REM_SURF_TYPE")->labelSTR("Removed:");
  attr(removed);
  NumPC* nominal = NumPC::internalUnitsUnitsConverterNew(nullptr, kMetres, linear);
  nominal->identSTR("A_NOMINAL_LENGTH")->labelSTR("Nominal Length:");
  attr(nominal);

  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(nullptr, model, kPixels,
                                                                                              lateral, kCounts, height);
  c->peakvalDC(pv);
  c->addChild(pv);
  c->addChild(new_result(RaDC::staticClass(), model, kCounts, height));
  c->addChild(new_result(RmsDC::staticClass(), model, kCounts, height));
  c->addChild(new_result(RmsResidDC::staticClass(), model, kCounts, height));
  c->addChild(NpDC::masterModelNew(nullptr, model));
  // A result that reads its number directly from a member of this cell, so the member must live as
  // long as the result.
  auto field = [&](const char* label, const char* ident, int32_t units, rt::Object* cvtr, double* v) {
    NumDC* r = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, units, cvtr);
    r->identSTR(ident)->labelSTR(label)->menuKey(3);
    r->dataType('d');
    r->dataPtr(v);
    return r;
  };
  c->addChild(field("Crown", "D_CROWN", kCounts, height, &c->crown_));
  for (auto [label, ident, fit] : {std::tuple{"Camber", "D_CAMBER", "cylSurfInfoPtr"},
                                   {"Camber A", "D_CAMBER_A", "cylSurfInfoAPtr"},
                                   {"Camber B", "D_CAMBER_B", "cylSurfInfoBPtr"},
                                   {"Camber C", "D_CAMBER_C", "cylSurfInfoCPtr"}}) {
    NumDC* n = NumDC::masterModelInternalUnitsUnitsConverter(CamberDC::staticClass(), model, kCounts, height);
    if (!n) continue;
    n->labelSTR(label)->identSTR(ident);
    // The four camber cells are alike except for the fit they ask for: the whole rail or one of
    // its three bands.
    n->dataSelector(rt::intern(fit));
    c->addChild(n);
  }
  c->addChild(TiltDC::masterModelLateralHeight(nullptr, model, kPixels, lateral, kCounts, height));
  c->addChild(RadCrvDC::masterModelHeight(nullptr, model, kCounts, height));
  // A second curvature group on the restricted fit. It has its own valid selector, so offsets that
  // leave nothing to fit blank this group alone and not the rest of the cell.
  if (RadCrvDC* res = RadCrvDC::masterModelHeight(nullptr, model, kCounts, height)) {
    res->labelSTR("Restricted RadCrv")->identSTR("D_RESTRICT_RADCRV");
    if (res->radCrvNumDC()) res->radCrvNumDC()->labelSTR("RadCrv (restrict)");
    if (res->radCrvXNumDC()) res->radCrvXNumDC()->labelSTR("RadCrv X (restrict)");
    if (res->radCrvYNumDC()) res->radCrvYNumDC()->labelSTR("RadCrv Y (restrict)");
    res->dataSelector(rt::sel<"resSurfInfoPtr">);
    res->dataValidSelector(rt::sel<"resInfoValid">);
    c->addChild(res);
  }
  c->addChild(field("Length", "D_AVG_LENGTH", kPixels, lateral, &c->avgLength_));
  c->addChild(field("Width", "D_AVG_WIDTH", kPixels, lateral, &c->avgWidth_));
  add_map_plots(c, model, lateral, height);
  c->addChild(D2PlotDC::masterModelUnits(BearRatPlotDC::staticClass(), model, 0, nullptr, kCounts, height));
  return c;
}

ParamCell* MHRailDC::param(const char* ident) const { return find_by_ident(params_, ident); }
ParamCell* MHRailDC::attrib(const char* ident) const { return find_by_ident(attribs_, ident); }
const rt::Class* MHRailDC::configClass() { return rt::class_named("DataVwCfg"); }
uint32_t MHRailDC::worldCoordExtent() const { return camera_extent(masterModel()); }

// The AFC curve is allocated apart from the map, so the base class's clear does not cover it.
DataCell* MHRailDC::clear() {
  MatDC::clear();
  dm_free_flt_pnt2_ary(&afc_.curve);
  return this;
}

// An inactive cell is left alone. The restricted fit and the AFC record lose their validity along
// with the data they came from.
DataCell* MHRailDC::reset(int32_t flags) {
  if (!active()) return this;
  MatDC::reset(flags);
  resValid_ = afcValid_ = 0;
  return this;
}

// Only changes to the listed parameters make the data stale; other notices are left to the base
// class.
void MHRailDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  if (slider_param_changed(params_, sender, aspect)) setDataStale(1);
}

// The curve and the parameters are let go while the cell is still whole, before the base class
// takes it down.
void MHRailDC::terminate() {
  dm_free_flt_pnt2_ary(&afc_.curve);
  slider_forget_params(this, params_, attribs_);
  MatDC::terminate();
}

// Makes the AFC record on demand. The data is requested first because the record is built from the
// map and its peak-to-valley figures; without valid data the record stays invalid. process clears
// the flag too, so after each new run the record must be asked for again.
MHRailDC* MHRailDC::calcAfcInfo() {
  afcValid_ = 0;
  requestData();
  if (dataValid()) afcValid_ = slider_afc_record(masterModel(), &map_, *peakvalInfoPtr(), &afc_);
  return this;
}

// Drops all three valid flags before looking at the source, so a source that is not ready leaves
// nothing that looks current.
DataCell* MHRailDC::process() {
  setDataValid(0);
  resValid_ = afcValid_ = 0;
  if (!slider_ready_source(this)) return this;
  const int err = run();
  rt::Object* model = masterModel();
  // Happens whether run succeeded or not, and before an error is reported.
  if (model && model->respondsTo(rt::sel<"resetAutoMasking:">)) model->perform(rt::sel<"resetAutoMasking:">, 1);
  if (err) report_library_error(model, err);
  return this;
}

// Does the measuring in matrix orientation and turns the fits to world orientation near the end.
// An error return leaves the data invalid, though the map and some fits may already be changed.
int MHRailDC::run() {
  using namespace rail_map;
  rt::Object* source = dataSource();
  rt::Object* model = masterModel();
  // The rail under its window.
  const auto* src = static_cast<const datamat*>(slider_ask(source, dataSelector()).ptr());
  // The window selector decides which rail is cut out, so the same class can serve any rail the
  // source has a window for.
  const auto* rail = static_cast<const windowInfo*>(slider_ask(source, windowSel_).ptr());
  if (!src || !src->matrix || !rail) return ERR_INVALID_PARAM;
  // Gives the map the rail's window, which tells the extraction below what to take from the
  // source.
  if (int e = dm_resize_data(&map_, rail, 1)) return e;
  if (int e = mt_extract(src, &map_)) return e;
  const int extent = int(worldCoordExtent() & 0xFFFF) - 1;
  // Cut down to a whole number; anything below 1 means no trimming.
  const int trim = int(slider_number(param("P_TRIM_CNT")));
  const int32_t mode = slider_key(param("P_TRIM_MODE"));
  const int32_t removal = slider_key(param("P_REM_SURF_TYPE"));
  const double nominal = slider_number(param("P_NOMINAL_LENGTH"));
  const double res = model_lateral_res(model);
  // Offsets are entered as lengths but are applied as whole rows.
  const int32_t te = slider_pixels(slider_number(param("P_RADCRV_TE_OFFSET")), res);
  const int32_t le = slider_pixels(slider_number(param("P_RADCRV_LE_OFFSET")), res);
  const ParamCell* dsk = param("P_DESKEW_DATA");
  // A missing parameter counts as no deskew.
  const bool deskew = dsk && static_cast<const BoolPC*>(dsk)->state() != 0;
  rt::Object* all = model && model->respondsTo(rt::sel<"MHSliderAllDC">) ? model->perform(rt::sel<"MHSliderAllDC">).obj()
                                                                         : nullptr;
  // Without a slider analysis to ask, the angle is 0.
  const double angle =
      all && all->respondsTo(rt::sel<"sliderAngle">) ? all->perform(rt::sel<"sliderAngle">).dbl() : 0.0;
  nomLengthUsed_ = nominal;
  // Trimming shrinks the data window to what is left.
  window_ = map_.window;
  // Trimming can empty the outer rows and columns, so the data window is searched for again;
  // untrimmed, the full window holds.
  if (trim >= 1) {
    if (int e = mt_trim_data_mode(&map_, nullptr, trim, mode)) return e;
    if (int e = mt_find_data_window(&map_, nullptr, &window_)) return e;
  }
  // Runs after trimming, so trimmed points have no say in any fit.
  if (int e = fi_fit_all_surfs(&map_, &window_, &all_)) return e;
  all_surf_info_split(&all_, nullptr, &fits_[0], &fits_[1], &fits_[2]);
  // A band that cannot be fitted has no points, so its camber has no value.
  const int16_t third = int16_t(window_.height / 3);
  for (int k = 0; k < 3; ++k) {
    bands_[k] = surfInfo{};
    const windowInfo band{window_.x, int16_t(window_.y + k * third), window_.width, third};
    double rms = 0;
    // A failed band is marked empty rather than ending the run, and the zero point count also
    // keeps it out of the turning step below.
    if (third == 0 || fi_fit_poly_surf(&map_, &band, 3, &bands_[k], &rms) != 0) bands_[k].npoints = 0;
  }
  // The restricted fit leaves rows out at both ends of the rail; a failure only leaves it invalid.
  if (te <= 0 && le <= 0) {
    // Without offsets the restricted fit is the full one. It is a copy with a flip of its own,
    // because all_ must stay in matrix orientation until the removal is done.
    restricted_ = all_;
    all_surf_info_flip_y(&restricted_, extent);
    resValid_ = 1;
  } else {
    // Works on a clone, since shrinking to the data changes the matrix and map_ is still needed
    // whole.
    DataOwner scratch;
    if (dm_clone(&map_, &scratch.m) == 0 && mt_shrink_to_data(&scratch.m) == 0) {
      windowInfo w = scratch.m.window;
      int32_t h = w.height;
      // The trailing offset moves the start and shortens the window, the leading one only shortens
      // it. With y = 10, 200 rows and offsets of 20 and 30, the fit covers 150 rows from y = 30.
      if (te > 0) w.y = int16_t(w.y + te), h -= te;
      if (le > 0) h -= le;
      // Offsets that use up the whole rail leave no rows, and the restricted fit stays invalid.
      // The height is counted in 32 bits so that it can go below zero here before it is narrowed.
      if (h > 0) {
        w.height = int16_t(h);
        allSurfInfo fit{};
        if (fi_fit_all_surfs(&scratch.m, &w, &fit) == 0) {
          all_surf_info_flip_y(&fit, extent);
          restricted_ = fit;
          resValid_ = 1;
        }
      }
    }
  }
  // The removal works on the map; the fits stay as they were made.
  if (removal != 0) {
    // Must come before the flips below: the map is in matrix orientation, and a flipped fit would
    // be subtracted upside down.
    surfInfo f{};
    if (removal == 1) {
      all_surf_info_split(&all_, &f, nullptr, nullptr, nullptr);
    } else {
      // Key 3 takes the plane and 7 the sphere; any other key that gets here takes the cylinder
      // fit.
      f = removal == 3 ? fits_[0] : removal == 7 ? fits_[1] : fits_[2];
    }
    // The limits span the full int32 range, so they exclude no height.
    if (int e = mt_subtract_fit(&map_, &window_, &f, INT32_MIN, INT32_MAX)) return e;
  }
  // The fits in world orientation, turned by the slider angle when deskewing.
  all_surf_info_flip_y(&all_, extent);
  // Each fit is flipped once per run, which is right only because all of them were made anew
  // above.
  for (surfInfo& f : fits_) surf_info_flip_y(&f, extent);
  for (surfInfo& f : bands_) surf_info_flip_y(&f, extent);
  // The restricted fit is not part of this step: it is flipped but not turned.
  if (deskew) {
    fi_rotate_all_surf_info(&all_, angle);
    for (surfInfo* f : {&fits_[0], &fits_[1], &fits_[2], &bands_[0], &bands_[1], &bands_[2]})
      if (f->npoints != 0)
        if (int e = fi_rotate_surf_info(f, angle)) return e;
  }
  sizeInfo size{};
  if (int e = mt_size_info(&map_, &window_, &size)) return e;
  // Both sizes are in pixels, which is what the Length and Width results are declared to hold.
  avgLength_ = size.avg_height;
  avgWidth_ = size.avg_width;
  // Length in pixels: the nominal length over the pixel size, or the window's height when no
  // nominal length is set. A nominal 0.00125 m at 0.0000025 m per pixel gives 500.
  const double Lp = nominal != 0 ? nominal / res : window_.height;
  // Drop from the middle to an end half a length away, y2 * (Lp / 2)^2, with a dome counted
  // positive: y2 = -0.0004 and Lp = 500 give 25 counts. The fit was made before the removal, so
  // the choice of surface to remove does not change the crown.
  crown_ = -fits_[2].y2_coef * Lp * Lp / 4;
  // Measured on the map after removal, unlike the crown.
  if (int e = pv_peakval(&map_, &window_, peakvalInfoPtr())) return e;
  // The attributes record what this run used.
  if (auto* a = static_cast<NumPC*>(attrib("A_TRIM_CNT"))) a->number(trim);
  if (auto* a = static_cast<SelPC*>(attrib("A_TRIM_MODE"))) a->selectionKey(mode);
  if (auto* a = static_cast<SelPC*>(attrib("A_REM_SURF_TYPE"))) a->selectionKey(removal);
  if (auto* a = static_cast<NumPC*>(attrib("A_NOMINAL_LENGTH"))) a->number(nominal);
  // Set last, so that a reader never finds valid data from a run that stopped half way.
  setDataValid(1);
  setDataStale(0);
  return 0;
}
