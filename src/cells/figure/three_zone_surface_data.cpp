/*
 * Builds a data set whose result cells take the application model as their data source, and
 * borrows a map pointer each time it is processed. masterModelNewSurface creates the trim cells,
 * results and plots and adds them in a fixed order. process then asks the data source in three
 * steps, request, validity and pointer, and leaves the answer in surfaceMat_, which datamatPtr
 * hands out. A change of the trim cell comes back through updateBecause, which marks the data
 * stale and leaves the refresh to a later process.
 */
#include "cells/figure/three_zone_surface_data.h"

#include "cells/cell_makers.h"
#include "results/numeric/num_dc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/num_pc.h"
#include "results/unit_converters/unit_codes.h"

TS_CLASS(RadSl3ZDC, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:", masterModelNewSurface), TS_OP("datamatPtr", datamatPtr),
         TS_OP("peakvalDC", peakvalDC), TS_OP("worldCoordExtent", worldCoordExtent));

namespace {


// A null model or one without the operation gives a null converter, so the cells below are still
// made.
rt::Object* converter(rt::Object* model, rt::Sel which) {
  return model && model->respondsTo(which) ? model->perform(which).obj() : nullptr;
}

}  // namespace

RadSl3ZDC* RadSl3ZDC::masterModelNewSurface(const rt::Class* cls, rt::Object* model) {
  auto* c = static_cast<RadSl3ZDC*>(DataSet::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->labelSTR("Surface Data")->identSTR("D_RAD_SL_MAT");
  rt::Object* lateral = converter(model, rt::sel<"lateralUnitsConverter">);
  rt::Object* height = converter(model, rt::sel<"heightUnitsConverter">);
  rt::Object* linear = converter(model, rt::sel<"linearUnitsConverter">);
  c->trimPC_ = NumPC::internalUnitsUnitsConverterNew(nullptr, 0, nullptr);
  c->trimPC_->labelSTR("Trim:")->identSTR("P_TRIM_NUM");
  c->trimPC_->minNumber(0)->defaultPrec(0);
  c->trimPC_->number(0);
  // Without this registration the trim cell's "changed" would not reach updateBecause, and a new
  // trim number would leave the data marked fresh.
  c->trimPC_->addDependent(c);
  c->addParam(c->trimPC_);
  c->trimmedDisp_ = NumPC::internalUnitsUnitsConverterNew(nullptr, 0, nullptr);
  c->trimmedDisp_->labelSTR("Trimmed:")->identSTR("A_TRIM_NUM");
  c->trimmedDisp_->readOnly(1);
  c->trimmedDisp_->defaultPrec(0);
  c->addAttrib(c->trimmedDisp_);
  const rt::Sel units = rt::sel<"masterModel:internalUnits:unitsConverter:">;
  c->pvDC_ = make_cell("PvDC", rt::sel<"masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:">,
                       {model, kPixels, lateral, kCounts, height});
  // The pointer is kept besides being added as a child because peakvalDC answers it; it stays null
  // when the cell cannot be made.
  if (c->pvDC_) {
    c->pvDC_->dataSource(model);
    c->addChild(c->pvDC_);
  }
  struct Value {
    const char* ident;
    const char* label;
    int32_t unit;
    rt::Sel selector;
  } const values[] = {{"D_PWR", "Power", kCounts, rt::sel<"pwrPtr">},
                      {"D_RAD_CURV1", "Inner  Radius of Curvature", kMetres, rt::sel<"rcPtr1">},
                      {"D_RAD_CURV2", "Middle Radius of Curvature", kMetres, rt::sel<"rcPtr2">},
                      {"D_RAD_CURV3", "Outer  Radius of Curvature", kMetres, rt::sel<"rcPtr3">}};
  // The unit in each row also picks the converter: metres go through the linear one, counts
  // through the height one.
  for (const Value& v : values) {
    NumDC* n = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, v.unit,
                                                             v.unit == kMetres ? linear : height);
    n->labelSTR(v.label)->identSTR(v.ident);
    n->menuKey(3);
    n->dataType(100);
    n->dataSource(model);
    n->dataSelector(v.selector);
    c->addChild(n);
    // "Power" is the one row in counts, so a single rms cell is made, and it lands between the
    // power and the three radii.
    if (v.unit == kCounts)
      if (DataCell* rms = make_cell("RmsDC", units, {model, kCounts, height})) {
        rms->dataSource(model);
        c->addChild(rms);
      }
  }
  const rt::Sel plot = rt::sel<"masterModel:xyUnits:xyUnitsConverter:zUnits:zUnitsConverter:">;
  if (DataCell* fc = make_cell("FcPlotDC", plot, {model, kPixels, lateral, kCounts, height})) {
    fc->perform(rt::sel<"sliceAbility:">, 1);
    c->addChild(fc);
  }
  if (DataCell* ob = make_cell("ObPlotDC", plot, {model, kPixels, lateral, kCounts, height})) c->addChild(ob);
  return c;
}

const rt::Class* RadSl3ZDC::configClass() { return rt::class_named("DataVwCfg"); }

uint32_t RadSl3ZDC::worldCoordExtent() {
  rt::Object* model = masterModel();
  return model && model->respondsTo(rt::sel<"cameraCoordExtent">)
             ? uint32_t(model->perform(rt::sel<"cameraCoordExtent">).integer())
             : 0;
}

// Validity is dropped first, so each early return leaves the data invalid; the stale mark is
// cleared only once a map has been obtained.
DataCell* RadSl3ZDC::process() {
  setDataValid(0);
  rt::Object* source = dataSource();
  if (!source) return this;
  // The request goes out before the validity question, so the source answers for its state after
  // the request.
  if (dataRequestSelector() && source->respondsTo(dataRequestSelector())) source->perform(dataRequestSelector());
  // A source that lacks the validity operation is taken as valid; only an explicit 0 stops here.
  if (dataValidSelector() && source->respondsTo(dataValidSelector()) &&
      source->perform(dataValidSelector()).integer() == 0)
    return this;
  surfaceMat_ = dataSelector() && source->respondsTo(dataSelector())
                    ? static_cast<datamat*>(source->perform(dataSelector()).ptr())
                    : nullptr;
  if (surfaceMat_) {
    setDataValid(1);
    setDataStale(0);
  }
  return this;
}

void RadSl3ZDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DataSet::updateBecause(sender, aspect);
  // The test for a null sender matters because trimPC_ can be null too, and two nulls would
  // compare equal.
  if (sender && sender == trimPC_ && aspect == rt::sel<"changed">) setDataStale(1);
}
