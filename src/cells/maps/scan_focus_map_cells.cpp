/*
 * Builds the two scan-focus map cells and refills them from their data source. A run of process()
 * marks the cell invalid, copies the source's map into the cell's own map, computes the results
 * from that copy and marks it valid only at the end. Both cells share copySource() and report(): a
 * negative code ends the run quietly, a positive one goes to the model as an error number. The
 * height cell also keeps a plane fit, which is mirrored in y before the data becomes valid.
 */
#include "cells/maps/scan_focus_map_cells.h"

#include "analysis/surf_info_helpers.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "core/map/matrix_copy.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "model/startup/abort_check.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "results/figure/figure_results.h"
#include "results/numeric/map_results.h"
#include "results/numeric/result_groups.h"
#include "views/params/bool_pc.h"

TS_CLASS(ScanFocusIyMatDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:lateralUnits:lateralUnitsConverter:", masterModelLateral),
         TS_OP("worldCoordExtent", worldCoordExtent));
TS_CLASS(ScanFocusPhMatDC, ScanFocusIyMatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:",
                        &ScanFocusPhMatDC::masterModelUnits>(),
         TS_OP("plnSurfInfoPtr", plnSurfInfoRecord));

namespace {

// The children both maps carry: peak/valley (also the map's), points, [tilt], statistics, the
// filled plot and the histogram.
void add_children(MatDC* c, rt::Object* model, int32_t lu, rt::Object* lc, int32_t hu, rt::Object* hc, bool tilt) {
  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(PvDC::staticClass(),
                                                                                              model, lu, lc, hu, hc);
  c->peakvalDC(pv);
  c->addChild(pv);
  c->addChild(NpDC::masterModelNew(NpDC::staticClass(), model));
  if (tilt) c->addChild(TiltDC::masterModelLateralHeight(TiltDC::staticClass(), model, lu, lc, hu, hc));
  c->addChild(ProcStatsDC::masterModelNew(ProcStatsDC::staticClass(), model));
  c->addChild(FcPlotDC::masterModelUnits(FcPlotDC::staticClass(), model, lu, lc, hu, hc));
  c->addChild(HistPlotDC::masterModelUnits(HistPlotDC::staticClass(), model, hu, hc));
}

}  // namespace

ScanFocusIyMatDC* ScanFocusIyMatDC::masterModelLateral(const rt::Class* cls, rt::Object* model, int32_t lateralUnits,
                                                       rt::Object* lateralConverter) {
  // The caller's class is passed on, so a subclass gets an object of its own class; the cast
  // relies on cls being this class or one derived from it.
  auto* c = static_cast<ScanFocusIyMatDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_SCAN_FOCUS_INTENS");
  // Intensities have no height unit or converter, hence 0 and null, and no tilt cell.
  add_children(c, model, lateralUnits, lateralConverter, 0, nullptr, false);
  return c;
}

ScanFocusPhMatDC* ScanFocusPhMatDC::masterModelUnits(const rt::Class* cls, rt::Object* model, int32_t lateralUnits,
                                                     rt::Object* lateralConverter, int32_t heightUnits,
                                                     rt::Object* heightConverter) {
  auto* c = static_cast<ScanFocusPhMatDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_SCAN_FOCUS_DIAG");
  auto* save = rt::make<ActPC>();
  save->labelSTR("Save Data")->identSTR("B_SAVE_DATA");
  save->client(c)->actionSelector(rt::sel<"saveData">);
  c->addActuator(save);
  add_children(c, model, lateralUnits, lateralConverter, heightUnits, heightConverter, true);
  return c;
}

const rt::Class* ScanFocusIyMatDC::configClass() { return rt::class_named("DataVwCfg"); }

// A map of 640 x 480 gives 0x028001E0. The 16-bit casts keep the height from spilling into the
// width's half.
uint32_t ScanFocusIyMatDC::worldCoordExtent() const {
  return (static_cast<uint32_t>(static_cast<uint16_t>(map_.window.width)) << 16) |
         static_cast<uint16_t>(map_.window.height);
}

int ScanFocusIyMatDC::copySource(rt::Sel valid, rt::Sel map) {
  rt::Object* source = dataSource();
  // The valid operation is asked before the map operation, so a source that is not ready is never
  // asked for its map.
  if (!source || !source->respondsTo(valid) || !source->perform(valid).integer() || !source->respondsTo(map)) return -1;
  const auto* src = static_cast<const datamat*>(source->perform(map).ptr());
  if (!src) return -1;
  // The own map takes the source's size but starts at 0, 0 whatever the source window's origin;
  // sizing comes first so that the copy has a destination window of equal size.
  if (int err = sizeTo(0, 0, src->window.width, src->window.height)) return err;
  return mt_copy_window(src, &src->window, &map_, &map_.window);
}

void ScanFocusIyMatDC::report(int err) {
  if (masterModel()) masterModel()->perform(rt::sel<"tberrNum:">, err);
  // Besides the message, the shared abort flag is raised; the quiet -1 path of process() leaves it
  // alone.
  userAbortFlag = 1;
}

DataCell* ScanFocusIyMatDC::process() {
  // Cleared before anything can fail, so every early return leaves the cell invalid.
  setDataValid(0);
  int err = copySource(rt::sel<"scanFocusIntenMatValid">, rt::sel<"scanFocusIntenMatPtr">);
  if (err < 0) return this;
  if (!err) err = pv_peakval(&map_, &map_.window, &pv_);
  if (err) return report(err), this;
  setDataValid(1);
  setDataStale(0);
  return this;
}

DataCell* ScanFocusPhMatDC::process() {
  setDataValid(0);
  int err = copySource(rt::sel<"scanFocusHeightMatValid">, rt::sel<"scanFocusHeightMatPtr">);
  if (err < 0) return this;
  // The plane is fitted anew in each run, so the flip further down is applied once per fit. A
  // failed fit skips the peak/valley step and goes straight to report().
  if (!err) err = fi_fit_poly_surf(&map_, &map_.window, FIT_PLANE, &plane_, nullptr);
  if (!err) err = pv_peakval(&map_, &map_.window, &pv_);
  if (err) return report(err), this;
  // Mirrored about the last row of the map (the height in the extent's low 16 bits).
  surf_info_flip_y(&plane_, static_cast<int>(worldCoordExtent() & 0xFFFF) - 1);
  // Set after the flip, so a reader that waits for the valid flag gets the plane in its final
  // orientation; for 480 rows the flip was about row 479.
  setDataValid(1);
  setDataStale(0);
  return this;
}
