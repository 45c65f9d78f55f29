#include "cells/disk/disk_flat_maps.h"

#include <string>

#include "analysis/surf_info_helpers.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "cells/map_plots.h"
#include "cells/figure/optical_maps.h"
#include "cells/managers/map_filter_step.h"
#include "cells/profiles/profile_result_cells.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_window.h"
#include "core/map/matrix_trim.h"
#include "model/startup/error_text.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "results/figure/figure_results.h"
#include "results/numeric/map_results.h"
#include "results/numeric/result_groups.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

#define TS_MATDC_DESC TS_DATASET_DESC "@"
TS_CLASS(DiskFlatMat1DC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:heightUnitsConverter:",
                        &DiskFlatMat1DC::masterModelConverters>(),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("windowInfoPtr", windowInfoPtr),
         TS_OP("plnSurfInfoPtr", plnSurfInfoPtr));

namespace {

constexpr int32_t kPixels = 101, kCounts = 102;
constexpr int32_t kFitLow = -67108864, kFitHigh = 67108863;
constexpr SelPC::Entries kTrimModes = {{0, "All"}, {1, "Outside"}};
constexpr SelPC::Entries kFilterKinds = {{0, "Off"}, {1, "Lo-Pass"}, {2, "Hi-Pass"}};
constexpr SelPC::Entries kFilterTypes = {{0, "Average"}, {1, "Median"}, {2, "2 Sigma"}};
// The parameters both runout maps watch, by ident.
constexpr const char* kMap1Params[] = {"P_TRIM_CNT", "P_TRIM_MODE", "P_FILTER", "P_FILTER_TYPE",
                                    "P_FILTER_TRIM", "P_FILTER_SIZE", "P_REM_SURF_TYPE"};

template <class T>
T* own(const DataCell* c, const char* ident) {
  return figure::own_param<T>(c, ident);
}

void watch(DataCell* c, ParamCell* p) {
  p->rt::Object::addDependent(c);
  c->addParam(p);
}

// The trim, filter and removal cells as parameters (watched by the cell) or read-only attributes.
void add_trim_filter_cells(DataCell* c, bool attribute, int32_t removal) {
  const char* const p = attribute ? "A_" : "P_";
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
  if (!attribute) {
    count->minNumber(0);
    count->number(0);
  }
  add(count);
  SelPC* mode = SelPC::withEntries(id("TRIM_MODE"), "Trim Mode:", kTrimModes);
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
  SelPC* size = SelPC::withEntries(id("FILTER_SIZE"), "Filter Window Size:", {})->addNumberedKeys(3, 49, 2);
  if (!attribute) size->selectionKey(3);
  add(size);
  SurfSelPC* rem = SurfSelPC::newCell(nullptr);
  rem->identSTR(id("REM_SURF_TYPE"));
  if (attribute) rem->labelSTR("Removed:");
  else rem->selectionKey(removal);
  add(rem);
}

int32_t key(const DataCell* c, const char* ident) {
  const SelPC* s = own<SelPC>(c, ident);
  return s ? s->selectionKey() : 0;
}

MapFilterCells filter_cells(const DataCell* c, bool attribute) {
  const char* const p = attribute ? "A_" : "P_";
  MapFilterCells f;
  f.kind = own<ParamCell>(c, (std::string(p) + "FILTER").c_str());
  f.type = own<ParamCell>(c, (std::string(p) + "FILTER_TYPE").c_str());
  f.trim = own<ParamCell>(c, (std::string(p) + "FILTER_TRIM").c_str());
  f.size = own<ParamCell>(c, (std::string(p) + "FILTER_SIZE").c_str());
  return f;
}

// What the trim and filter steps used, for the attributes.
struct TrimFilter {
  int32_t count = 0, mode = 0, filter = 0;
  MapFilterApplied applied;
};

// Trims and filters the cell's own map as its parameters say: a library error number, a message
// number (negated), or 0.
int trim_and_filter(const DataCell* c, datamat* m, TrimFilter* used) {
  const NumPC* count = own<NumPC>(c, "P_TRIM_CNT");
  used->count = count ? int32_t(count->number()) : 0;
  used->mode = key(c, "P_TRIM_MODE");
  used->filter = key(c, "P_FILTER");
  if (used->count > 0)
    if (int err = mt_trim_data_mode(m, &m->window, used->count, used->mode == 1)) return err;
  if (int32_t msg = map_filter_step(filter_cells(c, false), 0, m, nullptr, &used->applied)) return -msg;
  return 0;
}

void record_trim_filter(const DataCell* c, const TrimFilter& used) {
  if (NumPC* a = own<NumPC>(c, "A_TRIM_CNT")) a->number(used.count);
  if (SelPC* a = own<SelPC>(c, "A_TRIM_MODE")) a->selectionKey(used.mode);
  if (SelPC* a = own<SelPC>(c, "A_FILTER")) a->selectionKey(used.filter);
  map_filter_record(used.applied, filter_cells(c, true));
}

// A library error through the application's library message, a message number (negated) as
// itself; both stop the update pass.
void report(rt::Object* model, int err) {
  if (err < 0) {
    report_message(model, -err);
    return;
  }
  if (model && model->respondsTo(rt::sel<"mberrNum:">)) model->perform(rt::sel<"mberrNum:">, err);
  userAbortFlag = 1;
}

int fit_type_of(int32_t removal) {
  return removal == 1 ? FIT_PISTON : removal == 3 ? FIT_PLANE : removal == 7 ? FIT_SPHERE : FIT_CYLINDER;
}

PvDC* tir_group(rt::Object* model, rt::Object* lateral, rt::Object* height) {
  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      nullptr, model, kPixels, lateral, kCounts, height);
  pv->pvNumDC()->labelSTR("TIR");
  pv->ptsInPvSpecNumDC()->labelSTR("Pts in TIR Spec (%)");
  return pv;
}

void add_save_button(DataCell* c) {
  auto* save = rt::make<ActPC>();
  save->labelSTR("Save Data")->identSTR("B_SAVE_DATA");
  save->client(c)->actionSelector(rt::sel<"saveData">);
  c->addActuator(save);
}

}  // namespace

DiskFlatMat1DC* DiskFlatMat1DC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                      rt::Object* height) {
  auto* c = static_cast<DiskFlatMat1DC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_DK_FL_MAT_1");
  add_save_button(c);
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
  if (tilt) tilt->dataSelector(rt::sel<"plnSurfInfoPtr">);
  c->addChild(tilt);
  add_map_plots(c, model, lateral, height);
  return c;
}

const rt::Class* DiskFlatMat1DC::configClass() { return rt::class_named("DataVwCfg"); }

uint32_t DiskFlatMat1DC::worldCoordExtent() const { return camera_extent(masterModel()); }

void DiskFlatMat1DC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  if (aspect != rt::sel<"changed">) return;
  for (const char* ident : kMap1Params)
    if (sender == own<ParamCell>(this, ident)) setDataStale(1);
}

void DiskFlatMat1DC::terminate() {
  for (const char* ident : kMap1Params)
    if (ParamCell* p = own<ParamCell>(this, ident)) p->removeDependent(this);
  MatDC::terminate();
}

DataCell* DiskFlatMat1DC::process() {
  setDataValid(0);
  planeValid_ = 0;
  const datamat* in = figure::source_map(this, rt::Sel(), nullptr);
  if (!in) return this;
  windowInfo w{};
  if (!figure::take_data_window(this, in, &w)) return this;
  datamat* m = ownMap();
  TrimFilter used;
  if (int err = trim_and_filter(this, m, &used)) {
    report(masterModel(), err);
    return this;
  }
  if (int err = mt_find_data_window(m, &m->window, &window_)) {
    report(masterModel(), err);
    return this;
  }
  const int32_t removal = key(this, "P_REM_SURF_TYPE");
  if (removal > 0) {
    surfInfo fit{};
    int err = fi_fit_poly_surf(m, &window_, fit_type_of(removal), &fit, nullptr);
    if (!err) err = mt_subtract_fit(m, &window_, &fit, kFitLow, kFitHigh);
    if (err) {
      report(masterModel(), err);
      return this;
    }
  }
  if (int err = pv_peakval(m, &window_, peakvalInfoPtr())) {
    report(masterModel(), err);
    return this;
  }
  // The tilt in world orientation, y upward; a failed fit leaves the map valid with no tilt.
  const int planeErr = fi_fit_poly_surf(m, &window_, FIT_PLANE, &plane_, nullptr);
  if (!planeErr) {
    surf_info_flip_y(&plane_, int(worldCoordExtent() & 0xFFFF) - 1);
    planeValid_ = 1;
  }
  record_trim_filter(this, used);
  if (SelPC* a = own<SelPC>(this, "A_REM_SURF_TYPE")) a->selectionKey(removal);
  setDataValid(1);
  setDataStale(0);
  if (planeErr) report(masterModel(), planeErr);
  return this;
}
