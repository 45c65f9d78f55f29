/*
 * Measures the average heights, widths and tilts of four pad regions on a slider's height map, and
 * publishes them as child results. The factory builds the parameters, the read-only attributes and
 * a tree of results bound to the cell's own fields. process() then checks that the source is
 * usable and run() refills those fields. A user scalar and offset correct the heights, and
 * changing either marks the cell stale. The valid flag is dropped before each run and raised only
 * once every region has succeeded.
 */
#include "cells/slider/tpc_cell.h"

#include <string>

#include "analysis/region_map_functions.h"
#include "cells/cell_makers.h"
#include "cells/slider/slider_cell_params.h"
#include "cells/figure/tilt_groups.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/num_pc.h"
#include "results/unit_converters/unit_codes.h"

TS_CLASS(TpcDC, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:",
                        &TpcDC::masterModelConverters>(),
         TS_OP("tiltInfoPtr1", tiltInfoPtr1), TS_OP("tiltInfoPtr2", tiltInfoPtr2), TS_OP("tiltInfoPtr3", tiltInfoPtr3),
         TS_OP("tiltInfoPtr4", tiltInfoPtr4));

namespace tpc_cell {
// TPC 1 to 4: the ABS class bit and one position bit each.
constexpr int16_t kRegions[4] = {129, 132, 136, 160};

}  // namespace tpc_cell

TpcDC* TpcDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                    rt::Object* linear, rt::Object* height) {
  using namespace tpc_cell;
  DataCell* d = DataSet::masterModelNew(cls ? cls : staticClass(), model);
  if (!d || !d->isKindOf(staticClass())) return nullptr;
  auto* c = static_cast<TpcDC*>(d);
  c->identSTR("D_TPC");
  c->lateral_ = lateral;
  auto number = [&](const char* ident, const char* label, int32_t units, rt::Object* cvtr) {
    // A units code of 0 selects a plain number with no converter, as the scalar needs.
    NumPC* n = units ? NumPC::internalUnitsUnitsConverterNew(nullptr, units, cvtr) : rt::make<NumPC>();
    n->identSTR(ident)->labelSTR(label);
    return n;
  };
  // The starting values, scalar 1 and offset 0, leave measured heights unchanged. The offset is
  // held in metres, so its limits of 1e-6 either way mean one micrometre.
  c->scalar_ = number("P_TPC_SCALAR", "TPC Scalar:", 0, nullptr);
  c->scalar_->number(1);
  c->scalar_->maxNumber(2);
  c->scalar_->minNumber(0.5);
  c->scalar_->defaultWidth(5)->defaultPrec(3);
  c->offset_ = number("P_TPC_OFFSET", "TPC Offset:", kMetres, linear);
  c->offset_->number(0);
  c->offset_->maxNumber(1e-6);
  c->offset_->minNumber(-1e-6);
  c->offset_->defaultWidth(6)->defaultPrec(3);
  // Registering the cell as a dependent lets an edit reach updateBecause(); terminate() must undo
  // the same two registrations.
  for (NumPC* p : {c->scalar_, c->offset_}) {
    p->menuKey(0);
    c->addParam(p);
    p->rt::Object::addDependent(c);
  }
  c->scalarAttr_ = number("A_TPC_SCALER", "TPC Scalar:", 0, nullptr);
  c->offsetAttr_ = number("A_TPC_OFFSET", "TPC Offset:", kMetres, linear);
  // The cell does not register as a dependent of the attributes, so run() can write them without
  // marking its own data stale.
  for (NumPC* p : {c->scalarAttr_, c->offsetAttr_}) {
    p->readOnly(1);
    p->menuKey(0);
    c->addAttrib(p);
  }
  auto group = [&](const char* label, const char* ident) {
    auto* g = static_cast<MnuDC*>(MnuDC::masterModelNew(MnuDC::staticClass(), model));
    g->identSTR(ident)->labelSTR(label)->menuKey(3);
    c->addChild(g);
    return g;
  };
  // Each result is tied to the address of a double inside the cell, so run() only has to store new
  // numbers there. Widths use pixels and the lateral converter, heights use counts and the height
  // converter.
  auto result = [&](MnuDC* g, const std::string& label, const std::string& ident, bool width, double* field) {
    NumDC* r = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, width ? kPixels : kCounts,
                                                             width ? lateral : height);
    r->identSTR(ident.c_str())->labelSTR(label.c_str())->menuKey(3);
    r->dataSource(c);
    r->dataType('d');
    r->dataPtr(field);
    g->addChild(r);
  };
  result(group("TPC All", "D_TPC_ALL"), "TPC AvgHt", "D_TPC_AVG_HT", false, &c->meanAll_);
  rt::Object* angles = model_converter(model, rt::sel<"angleUnitsConverter">);
  // The order must match tilt_[], because the loop below pairs selector k with region k.
  const rt::Sel tilts[4] = {rt::sel<"tiltInfoPtr1">, rt::sel<"tiltInfoPtr2">, rt::sel<"tiltInfoPtr3">,
                            rt::sel<"tiltInfoPtr4">};
  // Names count from 1 and arrays from 0: k = 0 makes "TPC 1" with ident D_TPC_1, fed from
  // mean_[0].
  for (int k = 0; k < 4; ++k) {
    const std::string n = std::to_string(k + 1), name = "TPC " + n, id = "D_TPC_" + n;
    MnuDC* g = group(name.c_str(), id.c_str());
    result(g, name + "  AvgHt", id + "_AVG_HT", false, &c->mean_[k]);
    result(g, name + "  Width", id + "_AVG_WIDTH", true, &c->width_[k]);
    result(g, name + "A AvgHt", id + "A_AVG_HT", false, &c->bandA_[k]);
    result(g, name + "B AvgHt", id + "B_AVG_HT", false, &c->bandB_[k]);
    result(g, name + "C AvgHt", id + "C_AVG_HT", false, &c->bandC_[k]);
    result(g, name + "  C - A", id + "_C-A", false, &c->cMinusA_[k]);
    if (TltDC* t = TltDC::make(nullptr, model, angles)) {
      t->labelSTR((name + (k == 0 ? "  Tilt" : " Tilt")).c_str())->identSTR(("D_TILT_" + n).c_str());
      t->dataSelector(tilts[k]);
      t->dataSource(c);
      const NumDC* parts[4] = {t->tiltXNumDC(), t->tiltYNumDC(), t->tiltMagNumDC(), t->tiltAngNumDC()};
      const char* what[4] = {" Tilt X", " Tilt Y", " Tilt Mag", " Tilt Ang"};
      for (int i = 0; i < 4; ++i)
        if (parts[i]) const_cast<NumDC*>(parts[i])->labelSTR((name + what[i]).c_str());
      g->addChild(t);
    }
  }
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  return c;
}

const rt::Class* TpcDC::configClass() { return rt::class_named("DataVwCfg"); }

void TpcDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DataSet::updateBecause(sender, aspect);
  // The sender test keeps "changed" notices from other objects from making the data stale here.
  if (aspect == rt::sel<"changed"> && sender && (sender == scalar_ || sender == offset_)) setDataStale(1);
}

void TpcDC::terminate() {
  for (NumPC* p : {scalar_, offset_})
    if (p) p->removeDependent(this);
  DataSet::terminate();
}

DataCell* TpcDC::process() {
  using namespace tpc_cell;
  // Cleared first so that every early return, and a failed run, leaves the old numbers marked
  // invalid.
  setDataValid(0);
  rt::Object* source = slider_ready_source(this);
  if (!source) return this;
  // Only the TPC slider types have the regions.
  const int64_t type = slider_ask_int(source, rt::sel<"sliderType">);
  if (type != 2 && type != 5) return this;
  slider_report(masterModel(), 0, run(source));
  return this;
}

int TpcDC::run(rt::Object* source) {
  using namespace tpc_cell;
  rt::Object* model = masterModel();
  // Without a valid region map, the source's own error code is passed on as the result of this
  // run.
  if (slider_ask_int(source, rt::sel<"regionMapValid">) == 0) return int(slider_ask_int(source, rt::sel<"regionMapErr">));
  const auto* regions = static_cast<const shortmat*>(slider_ask(source, rt::sel<"regionMap">).ptr());
  rt::Object* height = model_converter(model, rt::sel<"heightUnitsConverter">);
  // The size of one pixel, expressed in height counts, so that the tilt step has lateral and
  // vertical distances in the same unit.
  const double r = convert_units(height, model_lateral_res(model), kMetres, kCounts);
  const int32_t t = int32_t(slider_ask_int(source, rt::sel<"tpcCutThickness">));
  const double s = scalar_->number(), o = offset_->number();
  const double oc = convert_units(height, o, kMetres, kCounts);
  const auto* map = static_cast<const datamat*>(slider_ask(source, dataSelector()).ptr());
  if (!map || !map->matrix || !regions || !regions->matrix) return ERR_INVALID_PARAM;
  DataOwner work;
  work.m.window = map->window;
  if (int e = dm_alloc_data(&work.m)) return e;
  double mean = 0;
  // The overall mean comes from one call given all four region masks, not from averaging the four
  // means found below. The null arguments skip the bands, width and plane.
  if (int e = mt_region_band_stats(map, &work.m, regions, kRegions, 4, kAllBits, 1, &mean, nullptr, nullptr, nullptr,
                                   nullptr, nullptr))
    return e;
  meanAll_ = mean * s + oc;
  for (int k = 0; k < 4; ++k) {
    double a = 0, b = 0, c = 0, w = 0;
    surfInfo plane{};
    if (int e = mt_region_band_stats(map, &work.m, regions, &kRegions[k], 1, kAllBits, 1, &mean, &a, &b, &c, &w, &plane))
      return e;
    // Scale first, then shift: a mean of 100 counts with scalar 1.2 and an offset worth 5 counts
    // gives 125.
    mean_[k] = mean * s + oc;
    bandA_[k] = a * s + oc;
    bandB_[k] = b * s + oc;
    bandC_[k] = c * s + oc;
    // The offset cancels here but the scalar stays: bands of 100 and 110 with scalar 1.5 differ by
    // 15, whatever the offset.
    cMinusA_[k] = bandC_[k] - bandA_[k];
    width_[k] = w;
    fi_tilt_angles(&plane, r, &tilt_[k]);
  }
  // The cut thickness is added once to each width, after all regions have succeeded; the scalar
  // and offset do not apply to widths.
  for (double& w : width_) w += t;
  // Records the scalar and offset actually used, which still describe these results if the
  // parameters are edited later.
  scalarAttr_->number(s);
  offsetAttr_->number(o);
  setDataValid(1);
  setDataStale(0);
  return 0;
}
