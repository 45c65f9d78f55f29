/*
 * Builds the four acquisition map cells and finds their data when they are processed. The
 * factories share one creation step and one list of children, and differ in identifier, Save Data
 * button, height unit and extra results. Processing asks the application whether its matrix is
 * valid, then for the pointer, and takes peak and valley in place. That pointer is kept in shown_,
 * which datamatPtr() hands to whoever reads the map.
 */
#include "cells/maps/acquisition_map_cells.h"

#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "cells/profiles/profile_result_cells.h"
#include "core/errors.h"
#include "plot_cells/hist_plot_cells.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/map_results.h"
#include "results/numeric/result_groups.h"
#include "results/numeric/roughness_results.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "results/unit_converters/unit_codes.h"

TS_CLASS(AcqMapDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_OP("worldCoordExtent", worldCoordExtent));
TS_CLASS(StdDevMatDC, AcqMapDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:lateralUnitsConverter:heightUnitsConverter:", masterModelConverters));
TS_CLASS(PeakFrameMatDC, AcqMapDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:lateralUnitsConverter:heightUnitsConverter:", masterModelConverters));
TS_CLASS(ModMatDC, AcqMapDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:lateralUnitsConverter:", masterModelConverters));
TS_CLASS(RampCalMatDC, AcqMapDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:lateralUnitsConverter:", masterModelConverters));

namespace {


// Creates the cell through the base factory from the class given, or from C's own class when cls
// is null. The cast relies on cls being C or a class derived from it.
template <class C>
C* new_member(const rt::Class* cls, rt::Object* model, const char* ident, bool save) {
  auto* c = static_cast<C*>(MatDC::masterModelNew(cls ? cls : C::staticClass(), model));
  if (!c) return nullptr;
  c->identSTR(ident);
  if (save) c->addActuator(new_button("B_SAVE_DATA", "Save Data", c, rt::sel<"saveData">));
  return c;
}

// Turns piston removal on for an Ra or RMS result and returns the same pointer, so the call can
// sit inside an initializer list. Other results pass through unchanged, and so does null, since
// dynamic_cast of null gives null.
NumDC* without_piston(NumDC* r) {
  if (auto* ra = dynamic_cast<RaDC*>(r)) ra->removePiston(1);
  if (auto* rms = dynamic_cast<RmsDC*>(r)) rms->removePiston(1);
  return r;
}

}  // namespace

void add_acq_map_children(MatDC* c, rt::Object* model, rt::Object* lateral, int32_t heightUnits, rt::Object* height,
                          std::initializer_list<DataCell*> extras) {
  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
      nullptr, model, kPixels, lateral, heightUnits, height);
  // One and the same group is registered as the cell's peak/valley and added as its first child.
  c->peakvalDC(pv);
  c->addChild(pv);
  for (DataCell* extra : extras) c->addChild(extra);
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  c->addChild(FcPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, heightUnits, height));
  c->addChild(ObPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, heightUnits, height));
  c->addChild(D3PlotDC::masterModelUnits(nullptr, model, kPixels, lateral, heightUnits, height));
  c->addChild(D3SModelPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, heightUnits, height));
  c->addChild(SdPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, heightUnits, height));
  c->addChild(HistPlotDC::masterModelUnits(nullptr, model, heightUnits, height));
}

StdDevMatDC* StdDevMatDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                rt::Object* height) {
  auto* c = new_member<StdDevMatDC>(cls, model, "D_STD_DEV_MAT", true);
  // The extras are created as arguments, so before the peak/valley group, yet they are added after
  // it. The null check also keeps them from being created when there is no cell to take them.
  if (c)
    add_acq_map_children(c, model, lateral, kCounts, height,
                         {without_piston(new_result(RaDC::staticClass(), model, kCounts, height)),
                          without_piston(new_result(RmsDC::staticClass(), model, kCounts, height))});
  return c;
}

PeakFrameMatDC* PeakFrameMatDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                      rt::Object* height) {
  auto* c = new_member<PeakFrameMatDC>(cls, model, "D_PEAK_FRAME_MAT", true);
  if (c) add_acq_map_children(c, model, lateral, kCounts, height, {});
  return c;
}

ModMatDC* ModMatDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral) {
  auto* c = new_member<ModMatDC>(cls, model, "D_MOD_MAT", true);
  // Unit code 0 with a null converter asks for plain numbers; the calibration map below does the
  // same.
  if (c) add_acq_map_children(c, model, lateral, 0, nullptr, {new_result(NpDC::staticClass(), model, 0, nullptr)});
  return c;
}

RampCalMatDC* RampCalMatDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral) {
  auto* c = new_member<RampCalMatDC>(cls, model, "D_RAMP_CAL_MAT", false);
  if (c) add_acq_map_children(c, model, lateral, 0, nullptr, {});
  return c;
}

const rt::Class* AcqMapDC::configClass() { return rt::class_named("DataVwCfg"); }

uint32_t AcqMapDC::worldCoordExtent() const { return camera_extent(masterModel()); }

// The valid flag drops first and rises after the last step, so an early return leaves the cell
// invalid. An invalid source also leaves shown_ null, while a failed peak/valley step leaves it
// pointing at the matrix with the flag at 0.
DataCell* AcqMapDC::process() {
  setDataValid(0);
  shown_ = nullptr;
  rt::Object* app = dataSource();
  // Sends an operation just when there is a source, the selector is set and the source responds to
  // it; otherwise the answer is a default Value.
  auto ask = [&](rt::Sel op) { return app && op && app->respondsTo(op) ? app->perform(op) : rt::Value(); };
  if (!ask(dataValidSelector()).integer()) return this;
  shown_ = static_cast<datamat*>(ask(dataSelector()).ptr());
  // A valid flag without a record cannot be shown: nothing to say either.
  if (!shown_) return this;
  if (const int err = pv_peakval(shown_, &shown_->window, &pv_)) {
    // Silence needs both conditions: the all-bad-data error on a modulation map is still reported,
    // because its silentWhenAllBad() returns false, and a different error is reported for
    // whichever map it occurs on.
    if (err != ERR_ALL_BAD_DATA || !silentWhenAllBad()) report_library_error(masterModel(), err);
    return this;
  }
  // The hook runs before the flag is raised, so an override still sees the cell as invalid.
  processed();
  setDataValid(1);
  setDataStale(0);
  return this;
}
