/*
 * Calculates two flatness maps of a disk, each trimmed, filtered, optionally freed of a fitted
 * surface, and measured for peak, valley and tilt. The first works on its source map directly; the
 * second restricts the data to a mask, which it can draw itself as a ring between two radii, and
 * also keeps sphere and cylinder fits and a bearing ratio curve. User settings live in cells with
 * a "P_" prefix, and a successful run copies the values it used into read-only "A_" cells. A
 * changed setting merely marks the map stale; the work is done in process(). The window found
 * after trimming and filtering is shared by the fits, the removal and the peak search.
 */
#include "cells/disk/disk_flat_maps.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

#include "analysis/surf_info_helpers.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "cells/map_plots.h"
#include "cells/figure/default_mask_region.h"
#include "cells/figure/figure_sources.h"
#include "cells/figure/optical_maps.h"
#include "cells/managers/map_filter_step.h"
#include "cells/profiles/profile_result_cells.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/matrix_copy.h"
#include "core/record_alloc.h"
#include "core/window.h"
#include "core/map/matrix_trim.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_services.h"
#include "plot_cells/distr_plot_cells.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "results/figure/figure_results.h"
#include "results/numeric/map_results.h"
#include "results/numeric/result_groups.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "runtime/owners.h"
#include "toolkit/dialogs/dialog.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"
#include "cells/message_codes.h"

// The plnSurfInfoPtr operation is what the tilt result asks for by selector, so it must stay
// registered under that name.
TS_CLASS(DiskFlatMat1DC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:heightUnitsConverter:",
                        &DiskFlatMat1DC::masterModelConverters>(),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("windowInfoPtr", windowInfoPtr),
         TS_OP("plnSurfInfoPtr", plnSurfInfoPtr));

namespace {

// The limits given to each surface subtraction, minus 2^26 and 2^26 minus 1.
constexpr int32_t kFitLow = -67108864, kFitHigh = 67108863;
constexpr SelPC::Entries kDiskTrimModes = {{0, "All"}, {1, "Outside"}};
constexpr SelPC::Entries kFilterKinds = {{0, "Off"}, {1, "Lo-Pass"}, {2, "Hi-Pass"}};
constexpr SelPC::Entries kFilterTypes = {{0, "Average"}, {1, "Median"}, {2, "2 Sigma"}};
// The parameters both runout maps watch, by ident.
constexpr const char* kMap1Params[] = {"P_TRIM_CNT", "P_TRIM_MODE", "P_FILTER", "P_FILTER_TYPE",
                                    "P_FILTER_TRIM", "P_FILTER_SIZE", "P_REM_SURF_TYPE"};

// Registering as a dependent brings changes of the parameter to updateBecause, and adding it as a
// parameter lets it be found again by identifier. The qualified call picks the base class version
// explicitly. An identifier watched here also belongs in the cell's parameter list, or its changes
// are ignored and terminate() does not detach it.
void watch(DataCell* c, ParamCell* p) {
  p->rt::Object::addDependent(c);
  c->addParam(p);
}

// The trim, filter and removal cells as parameters (watched by the cell) or read-only attributes.
void add_trim_filter_cells(DataCell* c, bool attribute, int32_t removal) {
  const char* const p = attribute ? "A_" : "P_";
  // Builds names such as P_FILTER or A_FILTER in one buffer per thread. The returned pointer holds
  // until the next call, so two results must not be used in the same expression.
  auto id = [&](const char* rest) {
    static thread_local std::string s;
    s = std::string(p) + rest;
    return s.c_str();
  };
  auto add = [&](ParamCell* cell) {
    if (attribute) {
      cell->perform(rt::sel<"readOnly:">, 1);
      c->addAttrib(cell);
    } else {
      watch(c, cell);
    }
  };
  auto* count = rt::make<NumPC>();
  count->identSTR(id("TRIM_CNT"))->labelSTR(attribute ? "Trimmed:" : "Trim:");
  count->defaultPrec(0);
  // Attributes get no starting values here or below, because record_trim_filter fills them once a
  // run has succeeded.
  if (!attribute) {
    count->minNumber(0);
    count->number(0);
  }
  add(count);
  SelPC* mode = SelPC::withEntries(id("TRIM_MODE"), "Trim Mode:", kDiskTrimModes);
  mode->dropDownMenu(0);
  if (!attribute) mode->selectionKey(0);
  add(mode);
  SelPC* kind = SelPC::withEntries(id("FILTER"), "Filter:", kFilterKinds);
  if (!attribute) kind->selectionKey(0);
  add(kind);
  SelPC* type = SelPC::withEntries(id("FILTER_TYPE"), "Filter Type:", kFilterTypes);
  if (!attribute) type->selectionKey(0);
  add(type);
  BoolPC* trim = new_bool(id("FILTER_TRIM"), "Filter Trim:");
  if (!attribute) trim->state(1);
  add(trim);
  // Offers odd window sizes 3, 5, 7 up to 49, so that a window has a middle pixel; the parameter
  // starts with the smallest.
  SelPC* size = SelPC::withEntries(id("FILTER_SIZE"), "Filter Window Size:", {})->addNumberedKeys(3, 49, 2);
  if (!attribute) size->selectionKey(3);
  add(size);
  SurfSelPC* rem = SurfSelPC::newCell(nullptr);
  rem->identSTR(id("REM_SURF_TYPE"));
  // The removal argument counts for the parameter alone; the attribute cell takes a label in its
  // place and gets its key after a run.
  if (attribute) rem->labelSTR("Removed:");
  else rem->selectionKey(removal);
  add(rem);
}

// A missing cell reads as 0, which is the neutral choice in these menus: trim mode All, filter
// Off, type Average, and no surface removed.
int32_t key(const DataCell* c, const char* ident) {
  const SelPC* s = figure::own_param<SelPC>(c, ident);
  return s ? s->selectionKey() : 0;
}

// Collects the four filter cells by name, from the parameters when a map is to be filtered and
// from the attributes when the outcome is to be recorded.
MapFilterCells filter_cells(const DataCell* c, bool attribute) {
  const char* const p = attribute ? "A_" : "P_";
  MapFilterCells f;
  f.kind = figure::own_param<ParamCell>(c, (std::string(p) + "FILTER").c_str());
  f.type = figure::own_param<ParamCell>(c, (std::string(p) + "FILTER_TYPE").c_str());
  f.trim = figure::own_param<ParamCell>(c, (std::string(p) + "FILTER_TRIM").c_str());
  f.size = figure::own_param<ParamCell>(c, (std::string(p) + "FILTER_SIZE").c_str());
  return f;
}


// Trims and filters the cell's own map as its parameters say: a library error number, a message
// number (negated), or 0.
int trim_and_filter(const DataCell* c, datamat* m, disk_flat::TrimFilter* used) {
  const NumPC* count = figure::own_param<NumPC>(c, "P_TRIM_CNT");
  // The count is cut to a whole number, so 2.9 trims 2. The settings are stored in used as they
  // are read, so that the record made later shows what was applied and not what the cells hold by
  // then.
  used->count = count ? int32_t(count->number()) : 0;
  used->mode = key(c, "P_TRIM_MODE");
  used->filter = key(c, "P_FILTER");
  if (used->count > 0)
    if (int err = mt_trim_data_mode(m, &m->window, used->count, used->mode == 1)) return err;
  // Trimming comes first, so the filter works on data already without the trimmed points. Message
  // numbers are negated to share one return value with library errors: message 98 comes back as
  // -98, and a caller tells the two apart by the sign.
  if (int32_t msg = map_filter_step(filter_cells(c, false), 0, m, nullptr, &used->applied)) return -msg;
  return 0;
}

// Called after the calculation has succeeded, so a failed run leaves the attributes describing the
// last good one. Missing attribute cells are passed over.
void record_trim_filter(const DataCell* c, const disk_flat::TrimFilter& used) {
  if (NumPC* a = figure::own_param<NumPC>(c, "A_TRIM_CNT")) a->number(used.count);
  if (SelPC* a = figure::own_param<SelPC>(c, "A_TRIM_MODE")) a->selectionKey(used.mode);
  if (SelPC* a = figure::own_param<SelPC>(c, "A_FILTER")) a->selectionKey(used.filter);
  map_filter_record(used.applied, filter_cells(c, true));
}

// A library error through the application's library message, a message number (negated) as
// itself; both stop the update pass.
void report(rt::Object* model, int err) {
  // The sign decides the route: -99 is shown as message 99, while a positive number goes to the
  // model as a library error. Zero means success and must not be passed in.
  if (err < 0) {
    report_message(model, -err);
    return;
  }
  if (model && model->respondsTo(rt::sel<"mberrNum:">)) model->perform(rt::sel<"mberrNum:">, err);
  userAbortFlag = 1;
}

int fit_type_of(int32_t removal) {
  // Keys 1, 3 and 7 select piston, plane and sphere, and any other key falls through to the
  // cylinder. Callers therefore test for a key above 0 first, since 0 stands for no removal.
  return removal == 1 ? FIT_PISTON : removal == 3 ? FIT_PLANE : removal == 7 ? FIT_SPHERE : FIT_CYLINDER;
}

// The peak-to-valley result appears as TIR for both maps; the calculation behind it is the
// ordinary one.
PvDC* tir_group(rt::Object* model, rt::Object* lateral, rt::Object* height) {
  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      nullptr, model, kPixels, lateral, kCounts, height);
  pv->pvNumDC()->labelSTR("TIR");
  pv->ptsInPvSpecNumDC()->labelSTR("Pts in TIR Spec (%)");
  return pv;
}

}  // namespace

DiskFlatMat1DC* DiskFlatMat1DC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                      rt::Object* height) {
  auto* c = static_cast<DiskFlatMat1DC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_DK_FL_MAT_1");
  add_save_data_button(c);
  // The same helper runs twice, first for the settings the user edits and then for the record of
  // what was used. Removal starts at 0, so this map keeps its shape by default.
  add_trim_filter_cells(c, false, 0);
  add_trim_filter_cells(c, true, 0);
  PvDC* pv = tir_group(model, lateral, height);
  c->peakvalDC(pv);
  c->addChild(pv);
  c->addChild(new_result(AvgHtDC::staticClass(), model, kCounts, height));
  NumDC* rms = new_result(RmsDC::staticClass(), model, kCounts, height);
  rms->labelSTR("Shape RMS");
  c->addChild(rms);
  c->addChild(NpDC::masterModelNew(nullptr, model));
  TiltDC* tilt = TiltDC::masterModelLateralHeight(TiltDC::staticClass(), model, kPixels, lateral, kCounts, height);
  // Tells the tilt result to read this map's fitted plane through the operation registered above.
  if (tilt) tilt->dataSelector(rt::sel<"plnSurfInfoPtr">);
  c->addChild(tilt);
  add_map_plots(c, model, lateral, height);
  return c;
}

const rt::Class* DiskFlatMat1DC::configClass() { return rt::class_named("DataVwCfg"); }

uint32_t DiskFlatMat1DC::worldCoordExtent() const { return camera_extent(masterModel()); }

// Compares the sender with each watched parameter and marks the data stale on a match. Nothing is
// recalculated here, so several changes in a row cost one run.
void DiskFlatMat1DC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  if (aspect != rt::sel<"changed">) return;
  for (const char* ident : kMap1Params)
    if (sender == figure::own_param<ParamCell>(this, ident)) setDataStale(1);
}

void DiskFlatMat1DC::terminate() {
  // Detaches from the parameters before the base class shuts down, while they can still be looked
  // up by name; otherwise they would go on notifying a finished cell.
  for (const char* ident : kMap1Params)
    if (ParamCell* p = figure::own_param<ParamCell>(this, ident)) p->removeDependent(this);
  MatDC::terminate();
}

// Runs in a fixed order: copy the source data, trim and filter, find the window, remove the chosen
// surface, measure, then fit the tilt plane. Each failure before the tilt fit returns with the map
// still invalid.
DataCell* DiskFlatMat1DC::process() {
  setDataValid(0);
  // Cleared along with the validity, so an early return cannot leave the tilt of an earlier run on
  // show.
  planeValid_ = 0;
  const datamat* in = figure::source_map(this, rt::Sel(), nullptr);
  if (!in) return this;
  windowInfo w{};
  if (!figure::take_data_window(this, in, &w)) return this;
  datamat* m = ownMap();
  disk_flat::TrimFilter used;
  if (int err = trim_and_filter(this, m, &used)) {
    report(masterModel(), err);
    return this;
  }
  // The window is searched after trimming and filtering, as both can change which points are
  // valid. Everything below uses window_ and not the full map window.
  if (int err = mt_find_data_window(m, &m->window, &window_)) {
    report(masterModel(), err);
    return this;
  }
  const int32_t removal = key(this, "P_REM_SURF_TYPE");
  if (removal > 0) {
    surfInfo fit{};
    // Here just the requested surface is fitted, in contrast to the masked map, which fits them
    // together.
    int err = fi_fit_poly_surf(m, &window_, fit_type_of(removal), &fit, nullptr);
    if (!err) err = mt_subtract_fit(m, &window_, &fit, kFitLow, kFitHigh);
    if (err) {
      report(masterModel(), err);
      return this;
    }
  }
  // Measured after the removal, so the TIR describes what is left once the chosen surface is gone.
  if (int err = pv_peakval(m, &window_, peakvalInfoPtr())) {
    report(masterModel(), err);
    return this;
  }
  // The tilt in world orientation, y upward; a failed fit leaves the map valid with no tilt.
  const int planeErr = fi_fit_poly_surf(m, &window_, FIT_PLANE, &plane_, nullptr);
  if (!planeErr) {
    // The low 16 bits of the extent hold the camera height, and one less is the last row: with a
    // height of 480 the limit is 479, so row 0 becomes y 479. The plane was fitted after the
    // removal, so with a plane removed the tilt shown is that of the remainder, close to zero.
    surf_info_flip_y(&plane_, int(worldCoordExtent() & 0xFFFF) - 1);
    planeValid_ = 1;
  }
  record_trim_filter(this, used);
  if (SelPC* a = figure::own_param<SelPC>(this, "A_REM_SURF_TYPE")) a->selectionKey(removal);
  setDataValid(1);
  setDataStale(0);
  // Reported last, after the map has been marked valid and fresh, so the error stops the update
  // pass without taking the map away.
  if (planeErr) report(masterModel(), planeErr);
  return this;
}

// ---- the masked map

TS_CLASS(DiskFlatMat2DC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:",
                        &DiskFlatMat2DC::masterModelConverters>(),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("windowInfoSelector:", windowInfoSelector),
         TS_OP("windowInfoPtr", windowInfoPtr), TS_OP("radius", radius), TS_OP("plnSurfInfoPtr", plnSurfInfoPtr),
         TS_OP("sphSurfInfoPtr", sphSurfInfoPtr), TS_OP("cylSurfInfoPtr", cylSurfInfoPtr),
         TS_OP("afcInfoPtr", afcInfoPtr), TS_OP("afcInfoValid", afcInfoValid), TS_OP("calcAfcInfo", calcAfcInfo),
         TS_OP("requestAfcInfo", requestAfcInfo), TS_OP("preProcess", preProcess));

namespace disk_flat {
// A replaceable function, so the question about the mask figures can be answered by something
// other than a dialog.
DecideFn decide = [](const char* text) { return Dialog::decideSTR(nullptr, text); };
}  // namespace disk_flat

namespace {

constexpr int32_t kMsgNoCalibration = 99, kMsgBadRadius = 98;
constexpr const char* kKeepQuestion = " Keep the auto mask figures ? ";
// Names the parameters that updateBecause and terminate go through. It has to match the cells
// handed to watch() in the factory, including those added by add_trim_filter_cells.
constexpr const char* kMap2Params[] = {"P_AUTO_MASK",   "P_FILTER",       "P_FILTER_SIZE",
                                       "P_FILTER_TRIM", "P_FILTER_TYPE",  "P_INNER_FLYABLE_RADIUS",
                                       "P_OUTER_FLYABLE_RADIUS", "P_REM_SURF_TYPE", "P_TRIM_CNT",
                                       "P_TRIM_MODE"};

NumPC* radius_cell(const char* ident, const char* label, rt::Object* linear, bool attribute) {
  // The radius is held in metres and shown through the linear converter. As a parameter it is
  // confined to the range 0 to 1 metre; an attribute has no limits or starting value, since it is
  // written by the cell.
  NumPC* c = NumPC::internalUnitsUnitsConverterNew(nullptr, kMetres, linear);
  c->identSTR(ident)->labelSTR(label);
  if (!attribute) {
    c->minNumber(0);
    c->maxNumber(1.0);
    c->number(0);
  }
  return c;
}

double number_of(const DataCell* c, const char* ident) {
  const NumPC* n = figure::own_param<NumPC>(c, ident);
  return n ? n->number() : 0;
}

}  // namespace

// The curve must be initialised in each constructor, because resizing and freeing both work on
// what the structure already holds.
DiskFlatMat2DC::DiskFlatMat2DC() { dm_init_flt_pnt2_ary(&afc_.curve); }
DiskFlatMat2DC::DiskFlatMat2DC(rt::ArchiveInit a) : MatDC(a) { dm_init_flt_pnt2_ary(&afc_.curve); }
// The copy takes the fits, window and selectors but starts with an empty curve. Sharing the curve
// storage would have both destructors free the same memory; the copy can calculate its own when
// asked.
DiskFlatMat2DC::DiskFlatMat2DC(const DiskFlatMat2DC& o)
    : MatDC(o), lateral_(o.lateral_), windowSelector_(o.windowSelector_), window_(o.window_), radius_(o.radius_),
      plane_(o.plane_), sphere_(o.sphere_), cylinder_(o.cylinder_) {
  dm_init_flt_pnt2_ary(&afc_.curve);
}
DiskFlatMat2DC::~DiskFlatMat2DC() {
  dm_free_flt_pnt2_ary(&afc_.curve);
}

DiskFlatMat2DC* DiskFlatMat2DC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                      rt::Object* linear, rt::Object* height) {
  auto* c = static_cast<DiskFlatMat2DC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_DK_FL_MAT2");
  // The selector used to ask the source for its analysis window. It can be changed through
  // windowInfoSelector:, for a source that offers another window.
  c->windowSelector_ = rt::sel<"windowInfoPtr">;
  // Kept because makeAutoMask has to convert the radii from metres to pixels long after
  // construction.
  c->lateral_ = lateral;
  add_save_data_button(c);
  BoolPC* autoMask = new_bool("P_AUTO_MASK", "Auto Mask:");
  autoMask->state(0);
  watch(c, autoMask);
  watch(c, radius_cell("P_INNER_FLYABLE_RADIUS", "Inner Flyable Radius:", linear, false));
  watch(c, radius_cell("P_OUTER_FLYABLE_RADIUS", "Outer Flyable Radius:", linear, false));
  // Key 3 is the plane, so this map removes tilt by default, unlike the first one.
  add_trim_filter_cells(c, false, 3);
  for (ParamCell* a : std::initializer_list<ParamCell*>{
           new_bool("A_AUTO_MASK", "Auto Mask:"),
           radius_cell("A_INNER_FLYABLE_RADIUS", "Inner Flyable Radius:", linear, true),
           radius_cell("A_OUTER_FLYABLE_RADIUS", "Outer Flyable Radius:", linear, true)}) {
    a->perform(rt::sel<"readOnly:">, 1);
    c->addAttrib(a);
  }
  add_trim_filter_cells(c, true, 0);
  PvDC* pv = tir_group(model, lateral, height);
  c->peakvalDC(pv);
  c->addChild(pv);
  c->addChild(new_result(RaDC::staticClass(), model, kCounts, height));
  c->addChild(new_result(AvgHtDC::staticClass(), model, kCounts, height));
  NumDC* rms = new_result(RmsDC::staticClass(), model, kCounts, height);
  rms->labelSTR("Shape RMS");
  c->addChild(rms);
  c->addChild(NpDC::masterModelNew(nullptr, model));
  // These results come from the fits made in process() and are shown in height units, like the
  // rest of the group.
  for (const rt::Class* r : {RadDC::staticClass(), SagDC::staticClass(), SagxDC::staticClass(), SagyDC::staticClass()})
    c->addChild(new_result(r, model, kCounts, height));
  TiltDC* tilt = TiltDC::masterModelLateralHeight(TiltDC::staticClass(), model, kPixels, lateral, kCounts, height);
  if (tilt) tilt->dataSelector(rt::sel<"plnSurfInfoPtr">);
  c->addChild(tilt);
  add_map_plots(c, model, lateral, height);
  c->addChild(D2PlotDC::masterModelUnits(BearRatPlotDC::staticClass(), model, 0, nullptr, kCounts, height));
  return c;
}

const rt::Class* DiskFlatMat2DC::configClass() { return rt::class_named("DataVwCfg"); }

uint32_t DiskFlatMat2DC::worldCoordExtent() const { return camera_extent(masterModel()); }

// Draws the ring between the two radii and returns 0, or a message number if it cannot. The checks
// come before any figure is made, so a refused request leaves the present mask as it was.
int32_t DiskFlatMat2DC::makeAutoMask(float inner, float outer, int16_t yLimit) {
  // Without a valid lateral calibration metres cannot be turned into pixels, so the request ends
  // before a conversion is tried.
  if (!lateral_ || !lateral_->respondsTo(rt::sel<"allConversionsOk">) ||
      lateral_->perform(rt::sel<"allConversionsOk">).integer() == 0)
    return kMsgNoCalibration;
  auto pixels = [this](float metres) {
    return float(lateral_->perform(rt::sel<"convert:from:to:">, double(metres), kMetres, kPixels).dbl());
  };
  const float in = pixels(inner), out = pixels(outer);
  rt::Object* source = dataSource();
  const auto* w = source ? figure::record<const windowInfo>(source, windowSelector_) : nullptr;
  if (!w) return kMsgBadRadius;
  double cx = 0, cy = 0;
  wn_center_d(w, &cx, &cy);
  // The inner radius must be below the outer one, and the outer below half the window width: with
  // a width of 200 pixels an outer radius of 99 passes and 100 does not. Two radii left at 0 fail
  // the first test. Written in the negative, the tests also refuse values that are not numbers.
  if (!(in < out) || !(out < w->width / 2.0)) return kMsgBadRadius;
  rt::Object* editor = figure::mask_editor(masterModel());
  if (!editor) return kMsgNoMaskEditor;
  // Map rows count downward while the mask editor wants y upward, so the centre is mirrored: with
  // a limit of 479, row 200 becomes 279.
  rt::Owned<rt::Object> centre(figure::camera_real_point(editor, cx, double(yLimit) - cy));
  auto* figures = rt::make<rt::OrdCltn>();
  // The outer circle goes in first and filled, the inner one second and unfilled, which leaves the
  // ring between them as the masked area.
  for (const auto& [r, filled] : {std::pair{out, 1}, std::pair{in, 0}}) {
    // The editor converts a pixel length to its own units if it can; otherwise the pixel value is
    // used as it is.
    const double real = editor->respondsTo(rt::sel<"cameraPixelToCameraRealWidth:">)
                            ? editor->perform(rt::sel<"cameraPixelToCameraRealWidth:">, double(r)).dbl()
                            : double(r);
    rt::Object* shape = figure::make_by_name("ClosedCurve", rt::sel<"circleOfRadius:">, {real});
    if (!shape) continue;
    if (centre) shape->perform(rt::sel<"translateTo:">, centre.get());
    figure::add_figure(figures, shape, filled);
  }
  centre.reset();
  figure::show_auto_mask(masterModel(), editor, figures);
  // Remembers that the figures came from here, which is what makes switching the parameter off ask
  // about them.
  autoMaskApplied_ = 1;
  return 0;
}

// Fills the cell's own map with the masked, trimmed and filtered source data. It returns 0 on
// success, a positive message number that the caller must report, or -1 when the message has
// already been given.
int32_t DiskFlatMat2DC::preProcess() {
  rt::Object* source = dataSource();
  const datamat* in = source ? figure::record<const datamat>(source, dataSelector()) : nullptr;
  if (!in || !in->matrix) return errorNumToMessage(ERR_ALL_BAD_DATA);
  const auto* sourceWindow = figure::record<const windowInfo>(source, windowSelector_);
  rt::Object* editor = figure::mask_editor(masterModel());
  if (!editor) return kMsgNoMaskEditor;
  // The source's own analysis window is preferred, and the full map window serves if there is
  // none. The mask step receives its address and may narrow it.
  windowInfo analysis = sourceWindow ? *sourceWindow : in->window;
  // Must stay alive until the copy below is done, because data may be redirected from the source
  // map to this one by the mask step.
  DataOwner masked;
  const datamat* data = in;
  const figure::MaskRegion region = figure::default_mask_region(editor, in, &masked, &data, &analysis);
  if (region.message) return region.message;
  if (region.err) return errorNumToMessage(region.err);
  // The map that cannot be sized has had its message.
  if (sizeTo(analysis.x, analysis.y, analysis.width, analysis.height)) {
    userAbortFlag = 1;
    return -1;
  }
  datamat* m = ownMap();
  if (int err = mt_extract(data, m)) return errorNumToMessage(err);
  disk_flat::TrimFilter used;
  // Turns the signed result back into a plain message number: a negative one loses its sign, and a
  // library error is translated.
  if (int err = trim_and_filter(this, m, &used)) return err < 0 ? -err : errorNumToMessage(err);
  // Stored after success, for process() to write into the attributes at the end of its run.
  used_ = used;
  return 0;
}

DataCell* DiskFlatMat2DC::process() {
  setDataValid(0);
  afcValid_ = 0;
  // Only tests that a source map can be had; preProcess fetches the map itself once the mask is in
  // place.
  if (!figure::source_map(this, windowSelector_, nullptr)) return this;
  const BoolPC* autoParam = figure::own_param<BoolPC>(this, "P_AUTO_MASK");
  const bool autoMask = autoParam && autoParam->state();
  const float inner = autoMask ? float(number_of(this, "P_INNER_FLYABLE_RADIUS")) : 0.f;
  const float outer = autoMask ? float(number_of(this, "P_OUTER_FLYABLE_RADIUS")) : 0.f;
  const int16_t yLimit = int16_t((worldCoordExtent() & 0xFFFF) - 1);
  // The ring has to be drawn before preProcess runs, since that step reads the mask from the
  // editor. The other way round, the map would be calculated with the previous mask.
  if (autoMask)
    if (int32_t msg = makeAutoMask(inner, outer, yLimit)) {
      report(masterModel(), -msg);
      return this;
    }
  if (int32_t msg = preProcess()) {
    // A result of -1 has already been announced, so it ends the run without a second message.
    if (msg > 0) report(masterModel(), -msg);
    return this;
  }
  datamat* m = ownMap();
  if (int err = mt_find_data_window(m, &m->window, &window_)) {
    report(masterModel(), err);
    return this;
  }
  int32_t r2 = 0;
  if (int err = mt_max_valid_radius2(m, &window_, &r2)) {
    report(masterModel(), err);
    return this;
  }
  // The library gives the squared radius in pixels, so 10000 becomes a radius of 100.
  radius_ = std::sqrt(double(r2));
  allSurfInfo all{};
  // All surfaces are fitted before any is removed, so tilt and curvature describe the disk itself
  // even when a plane or sphere is then subtracted. The first map fits its tilt plane after the
  // removal instead.
  if (int err = fi_fit_all_surfs(m, &window_, &all)) {
    report(masterModel(), err);
    return this;
  }
  all_surf_info_split(&all, nullptr, &plane_, &sphere_, &cylinder_);
  const int32_t removal = key(this, "P_REM_SURF_TYPE");
  if (removal > 0) {
    surfInfo piston{};
    piston.type = FIT_PISTON;
    // The split above was given no place for a piston, so one is put together here from the offset
    // of the common fit and the window centre.
    piston.offset = all.pst_offset;
    wn_center(&window_, &piston.center_x, &piston.center_y);
    const surfInfo& fit = removal == 1 ? piston : removal == 3 ? plane_ : removal == 7 ? sphere_ : cylinder_;
    if (int err = mt_subtract_fit(m, &window_, &fit, kFitLow, kFitHigh)) {
      report(masterModel(), err);
      return this;
    }
  }
  // Mirrored only now, because the subtraction above needs the fits in the row order of the map.
  // Flipping earlier would remove a surface tilted the wrong way in y.
  for (surfInfo* s : {&plane_, &sphere_, &cylinder_}) surf_info_flip_y(s, yLimit);
  if (int err = pv_peakval(m, &window_, peakvalInfoPtr())) {
    report(masterModel(), err);
    return this;
  }
  if (BoolPC* a = figure::own_param<BoolPC>(this, "A_AUTO_MASK")) a->state(autoMask ? 1 : 0);
  // With the automatic mask off, the two radius attributes keep the values of the last run that
  // used them.
  if (autoMask) {
    if (NumPC* a = figure::own_param<NumPC>(this, "A_INNER_FLYABLE_RADIUS")) a->number(inner);
    if (NumPC* a = figure::own_param<NumPC>(this, "A_OUTER_FLYABLE_RADIUS")) a->number(outer);
  }
  record_trim_filter(this, used_);
  if (SelPC* a = figure::own_param<SelPC>(this, "A_REM_SURF_TYPE")) a->selectionKey(removal);
  setDataValid(1);
  setDataStale(0);
  return this;
}

// Brings the map up to date, then derives the curve from it. The flag is dropped first, so an
// invalid map or a failed calculation leaves no curve marked as usable.
DiskFlatMat2DC* DiskFlatMat2DC::calcAfcInfo() {
  afcValid_ = 0;
  requestData();
  if (!dataValid()) return this;
  int err = dm_resize_flt_pnt2_ary(&afc_.curve, kAfcPoints, 1);
  if (!err) {
    const peakvalInfo& pv = *peakvalInfoPtr();
    afc_.npoints = kAfcPoints;
    afc_.ref_mode = 0;
    // Heights are taken relative to the mean found by the peak search, so the curve depends on
    // process() having completed.
    afc_.ref_level = pv.mean;
    afc_.peak_level = double(pv.peak);
    err = calc_afc_info(ownMap(), pv.peak, pv.valley, &afc_);
  }
  if (!err) {
    afcValid_ = 1;
  } else if (err != ERR_CANT_CALCULATE && err != ERR_NOT_ENOUGH_DATA) {
    report(masterModel(), err);
  }
  return this;
}

DiskFlatMat2DC* DiskFlatMat2DC::requestAfcInfo() {
  // Reuses a valid curve. process() and reset() clear the flag, so the first request after a new
  // map calculates afresh; after a failure each request tries again.
  if (!afcValid_) calcAfcInfo();
  return this;
}

DataCell* DiskFlatMat2DC::clear() {
  MatDC::clear();
  // Freed here, in terminate() and in the destructor, so the library call has to accept a curve
  // that is already empty.
  dm_free_flt_pnt2_ary(&afc_.curve);
  afcValid_ = 0;
  return this;
}

DataCell* DiskFlatMat2DC::reset(int32_t flags) {
  // An inactive cell ignores the reset completely and keeps its curve flag too.
  if (!active()) return this;
  MatDC::reset(flags);
  afcValid_ = 0;
  return this;
}

void DiskFlatMat2DC::autoMaskSwitchedOff() {
  // Without anyone to answer (a script or a remote client) the automatic figures go.
  const bool keep = interactiveMode && disk_flat::decide(kKeepQuestion);
  rt::Object* editor = figure::mask_editor(masterModel());
  // Not kept, the default mask is left empty: a mask drawn before the ring does not come back to
  // be used unseen by the next fits.
  if (!keep && editor) {
    editor->perform(rt::sel<"clearDefaultMask">);
    editor->perform(rt::sel<"updateView">);
    editor->perform(rt::sel<"updateVideoMonitor">);
  }
  // Cleared whatever the answer was, so the question comes once for a ring; kept figures then
  // count as the user's own.
  autoMaskApplied_ = 0;
}

void DiskFlatMat2DC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  if (aspect != rt::sel<"changed"> || !sender) return;
  for (const char* ident : kMap2Params)
    if (sender == figure::own_param<ParamCell>(this, ident)) setDataStale(1);
  const BoolPC* a = figure::own_param<BoolPC>(this, "P_AUTO_MASK");
  // Asks only if a ring was really drawn and the parameter now reads off. The stale mark has been
  // set before this point, so the next run picks up the mask as the answer leaves it.
  if (sender == a && autoMaskApplied_ && !a->state()) autoMaskSwitchedOff();
}

void DiskFlatMat2DC::terminate() {
  dm_free_flt_pnt2_ary(&afc_.curve);
  // The parameters are released before the base class ends, as in the first map, but through this
  // map's longer list.
  for (const char* ident : kMap2Params)
    if (ParamCell* p = figure::own_param<ParamCell>(this, ident)) p->removeDependent(this);
  MatDC::terminate();
}
