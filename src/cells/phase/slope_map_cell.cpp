/*
 * Computes a slope map from a height map and assembles the cells that report on it, for whole maps
 * and for profiles. The factories attach the result and plot children, and the map factory also
 * fixes which slope function the cell will use. When processed, the map cell asks its data source
 * for heights, fills its own map and peak-valley record, and marks itself valid only if every step
 * succeeded. A changed sample step merely marks the data stale, so the new step takes effect at
 * the next processing.
 */
#include "cells/phase/slope_map_cell.h"

#include "cells/cell_makers.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/texture/maps/slope_maps.h"
#include "cells/profiles/profile_result_cells.h"
#include "cells/profiles/slice_plot_cells.h"
#include "core/map/matrix_arith.h"
#include "core/record_alloc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "model/startup/abort_check.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "plots/tidegraph/tg_plot3d.h"
#include "results/numeric/map_results.h"
#include "results/numeric/roughness_results.h"
#include "results/numeric/result_groups.h"
#include "cells/texture/texture_map_results.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "results/unit_converters/unit_codes.h"

TS_CLASS(SlpMatDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:slopeUnitsConverter:slopeType:",
                        &SlpMatDC::masterModelConverters>(),
         TS_OP("worldCoordExtent", worldCoordExtent));
TS_CLASS(SlpSlcDC, SlcDC, TS_SLCDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:slopeUnitsConverter:", &SlpSlcDC::masterModelConverters>());

namespace {
constexpr int32_t kSlopeUnits = 85;  // a quarter of a phase count per pixel
}  // namespace

// Returns null if the base factory does. Children are added in a fixed sequence, and the cell
// registers itself with several of them, so it must exist before any are made.
SlpMatDC* SlpMatDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                          rt::Object* slope, int32_t slopeType) {
  auto* c = static_cast<SlpMatDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  // Both tables share one index, so their entries must stay in the same order or a cell would
  // carry the identifier of another slope.
  static const char* const idents[] = {"D_SLP_MAT", "D_SLPX_MAT", "D_SLPY_MAT"};
  static int (*const slopes[])(const datamat*, datamat*) = {mt_slope_map, mt_slope_x_map, mt_slope_y_map};
  // An out-of-range type falls back to the magnitude: 7 or -1 gives index 0, hence D_SLP_MAT with
  // mt_slope_map.
  const int32_t k = slopeType >= 0 && slopeType <= 2 ? slopeType : 0;
  c->identSTR(idents[k]);
  c->slope_ = slopes[k];
  auto* save = rt::make<ActPC>();
  save->labelSTR("Save Data")->identSTR("B_SAVE_DATA");
  save->client(c)->actionSelector(rt::sel<"saveData">);
  c->addActuator(save);
  c->sample_ = NumPC::internalUnitsUnitsConverterNew(nullptr, 0, nullptr);
  c->sample_->identSTR("P_SAMPLE")->labelSTR("Sample:");
  c->sample_->minNumber(1)->defaultWidth(4)->defaultPrec(0);
  c->sample_->number(1.0);
  // This registration is what brings step changes to updateBecause; terminate undoes it.
  c->sample_->rt::Object::addDependent(c);
  c->addParam(c->sample_);
  // Read-only counterpart of the step, written by process with the value it really used.
  c->sampleA_ = NumPC::internalUnitsUnitsConverterNew(nullptr, 0, nullptr);
  c->sampleA_->identSTR("A_SAMPLE")->labelSTR("Sample:");
  c->sampleA_->defaultWidth(4)->defaultPrec(0);
  c->sampleA_->readOnly(1);
  c->addAttrib(c->sampleA_);
  // One object serves three places: its parameter and attribute trees are shown in this cell here,
  // and the object itself joins the children further down.
  c->tp_ = TpDC::masterModelUnits(nullptr, model, kSlopeUnits, slope, "Slope Stp");
  c->tp_->dataSource(c);
  c->addParam(c->tp_->getParamCellTree());
  c->addAttrib(c->tp_->getAttribCellTree());
  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      nullptr, model, kPixels, lateral, kSlopeUnits, slope);
  // The same cell is both the registered peak-valley cell and an ordinary child.
  c->peakvalDC(pv);
  c->addChild(pv);
  c->addChild(NpDC::masterModelNew(nullptr, model));
  for (const rt::Class* k2 : {RaDC::staticClass(), RmsDC::staticClass(), RzDDC::staticClass()})
    c->addChild(new_result(k2, model, kSlopeUnits, slope));
  c->addChild(c->tp_);
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  // Plots with a lateral axis take pixels and the lateral converter as well; the histogram needs
  // slope units alone.
  c->addChild(FcPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kSlopeUnits, slope));
  c->addChild(ObPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kSlopeUnits, slope));
  c->addChild(D3PlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kSlopeUnits, slope));
  c->addChild(D3SModelPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kSlopeUnits, slope));
  c->addChild(SdPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kSlopeUnits, slope));
  c->addChild(HistPlotDC::masterModelUnits(nullptr, model, kSlopeUnits, slope));
  return c;
}

// The class is looked up by name at run time, and both cells in this file use the same one.
const rt::Class* SlpMatDC::configClass() { return rt::class_named("DataVwCfg"); }

uint32_t SlpMatDC::worldCoordExtent() const {
  return camera_extent(masterModel());
}

void SlpMatDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  // Nothing is recomputed here; the old map stays in place, flagged as stale.
  if (sender == sample_ && aspect == rt::sel<"changed">) setDataStale(1);
}

void SlpMatDC::terminate() {
  // The pointer is null in a cell that was default-constructed without going through the factory.
  if (sample_) sample_->removeDependent(this);
  MatDC::terminate();
}

// Returns this on every path, so callers learn the outcome from the data valid flag, not from the
// return value.
DataCell* SlpMatDC::process() {
  // Cleared first, so that each early return below leaves the cell invalid.
  setDataValid(0);
  rt::Object* source = dataSource();
  if (!source) return this;
  // The request is optional, but the validity test after it is not: a source that cannot answer it
  // is treated as having no data.
  if (dataRequestSelector() && source->respondsTo(dataRequestSelector())) source->perform(dataRequestSelector());
  if (!dataValidSelector() || !source->respondsTo(dataValidSelector()) ||
      !source->perform(dataValidSelector()).integer())
    return this;
  if (!source->respondsTo(rt::sel<"datamatPtr">)) return this;
  const auto* height = static_cast<const datamat*>(source->perform(rt::sel<"datamatPtr">).ptr());
  if (!height) return this;
  // The cast drops any fraction, so 2.9 becomes a step of 2.
  const auto s = static_cast<int32_t>(sample_->number());
  datamat thin;
  // Initialised before the branch because the release below runs even when no thinning took place.
  dm_init_data(&thin);
  int err = 0;
  if (s < 2) {
    // The map is sized to the input window before the slope function writes into it.
    err = sizeTo(height->window.x, height->window.y, height->window.width, height->window.height);
    if (!err) err = slope_(height, &map_);
  } else {
    err = tg_sample_data(height, &thin, s);
    if (!err) err = sizeTo(thin.window.x, thin.window.y, thin.window.width, thin.window.height);
    if (!err) err = slope_(&thin, &map_);
    // Slopes per pixel of the map before thinning.
    if (!err) err = mt_multiply(&map_, 1.0 / s, -67108864, 67108863);
  }
  // Runs after the scaling, so the peak-valley figures match the values left in the map.
  if (!err) err = pv_peakval(&map_, &map_.window, &pv_);
  // Released ahead of the error check, which covers both the failing and the successful exit.
  dm_free_data(&thin);
  if (err) {
    if (masterModel()) masterModel()->perform(rt::sel<"tberrNum:">, err);
    // The flag is shared beyond this cell; the synthetic fringe cell, for one, stops when it finds
    // it set.
    userAbortFlag = 1;
    return this;
  }
  // Updated only on success, so it shows the step behind the map now held.
  sampleA_->number(s);
  setDataValid(1);
  setDataStale(0);
  return this;
}

// Uses the profile variants of the peak-valley, RMS and histogram cells, and returns null if the
// base factory does.
SlpSlcDC* SlpSlcDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                          rt::Object* slope) {
  auto* c = static_cast<SlpSlcDC*>(SlcDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_SLP_SLC");
  c->addChild(PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      Pv1DC::staticClass(), model, kPixels, lateral, kSlopeUnits, slope));
  c->addChild(new_result(Rms1DC::staticClass(), model, kSlopeUnits, slope));
  // These three results each name the selector that yields their array, and are measured in
  // lateral pixels, not slope units.
  c->addChild(new_profile_array_result(model, "Length/Circum", "D_LEN", rt::sel<"lengthArray">, kPixels, lateral));
  c->addChild(new_profile_array_result(model, "Radius", "D_RADIUS", rt::sel<"radiusArray">, kPixels, lateral));
  c->addChild(new_profile_array_result(model, "Size", "D_Size", rt::sel<"sizeArray">, kPixels, lateral));
  c->addChild(SlcStatsDC::masterModelNew(nullptr, model));
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  c->addChild(ProfilePlotDC::made(SlcPlotDC::staticClass(), model, kPixels, lateral, kSlopeUnits, slope));
  c->addChild(D2PlotDC::masterModelUnits(HistPlot1DC::staticClass(), model, kSlopeUnits, slope, 0, nullptr));
  return c;
}

const rt::Class* SlpSlcDC::configClass() { return rt::class_named("DataVwCfg"); }
