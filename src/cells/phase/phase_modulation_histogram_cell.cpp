/*
 * Counts how the values of two maps fall together, with phase height along the rows and modulation
 * along the columns. The run asks one data source by selector for both maps, takes each map's
 * peak-to-valley range, sizes its own map from those ranges, and only then fills it. The ranges
 * must come first because they set the size and are also passed to the counting step.
 */
#include "cells/phase/phase_modulation_histogram_cell.h"

#include <algorithm>

#include "analysis/joint_histogram.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "model/startup/abort_check.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/result_groups.h"

TS_CLASS(PhModMatDC, MatDC, TS_DATASET_DESC "@", rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNew), TS_OP("worldCoordExtent", worldCoordExtent));

PhModMatDC* PhModMatDC::masterModelNew(const rt::Class* cls, rt::Object* model) {
  auto* c = static_cast<PhModMatDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_PHS_MOD_MAT");
  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      PvDC::staticClass(), model, 0, nullptr, 0, nullptr);
  pv->menuKey(0);
  c->peakvalDC(pv);
  c->addChild(pv);
  c->addChild(FcPlotDC::masterModelUnits(FcPlotDC::staticClass(), model, 0, nullptr, 0, nullptr));
  return c;
}

const rt::Class* PhModMatDC::configClass() { return rt::class_named("DataVwCfg"); }

// Width goes in the high and height in the low 16 bits: 400 columns by 300 rows give 400 * 65536 +
// 300 = 26214700.
uint32_t PhModMatDC::worldCoordExtent() const {
  return (static_cast<uint32_t>(static_cast<uint16_t>(map_.window.width)) << 16) |
         static_cast<uint16_t>(map_.window.height);
}

DataCell* PhModMatDC::process() {
  setDataValid(0);
  rt::Object* source = dataSource();
  auto ask = [&](rt::Sel op) { return source && source->respondsTo(op) ? source->perform(op) : rt::Value(); };
  if (!ask(rt::sel<"dataValid">).integer() || !ask(rt::sel<"modDataValid">).integer()) return this;
  const auto* phase = static_cast<const datamat*>(ask(rt::sel<"cnmatPtr">).ptr());
  const auto* mod = static_cast<const datamat*>(ask(rt::sel<"modMatPtr">).ptr());
  if (!phase || !mod) return this;
  peakvalInfo pp{}, pm{};
  int err = pv_peakval(phase, &phase->window, &pp);
  if (!err) err = pv_peakval(mod, &mod->window, &pm);
  // A map without spread still gets one row or column.
  if (!err) err = sizeTo(0, 0, std::clamp(pm.pv, 1, kMaxSide), std::clamp(pp.pv, 1, kMaxSide));
  if (!err) err = mt_joint_histogram(phase, &pp, mod, &pm, &map_);
  if (!err) err = pv_peakval(&map_, &map_.window, &pv_);
  // The first error skips the later steps and ends here. The valid flag was cleared at the start,
  // so a partly filled histogram is not marked as valid.
  if (err) {
    if (masterModel()) masterModel()->perform(rt::sel<"tberrNum:">, err);
    userAbortFlag = 1;
    return this;
  }
  setDataValid(1);
  setDataStale(0);
  return this;
}
