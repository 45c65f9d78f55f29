/*
 * Measures core and glass recession on a two-rail slider and offers the numbers, a profile plot
 * and the settings used as one cell. The factory builds the tree once and binds each result to a
 * field of result_, so later runs only rewrite those fields. process resets the state, checks the
 * source and calls run, which turns the parameters into pixel values, calls the measuring function
 * and copies the settings into the attributes. Validity is set only near the end of run, so an
 * early exit leaves the cell invalid.
 */
#include "cells/slider/composite_recession_cell.h"

#include <climits>

#include "cells/cell_makers.h"
#include "cells/slider/ident_lists.h"
#include "cells/slider/slider_cell_params.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"

// The plot and the core results find slicePtr and coreRecValid by these names, so a renamed string
// must be changed in the factory too.
TS_CLASS(CMHRecDC, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:",
                        &CMHRecDC::masterModelConverters>(),
         TS_OP("slicePtr", slicePtr), TS_OP("resultsPtr", resultsPtr), TS_OP("coreRecValid", coreRecValid));

namespace composite_cell {
// Marks a result field that has no value.
constexpr int32_t kNoInt = INT32_MAX;
// Limit for a usable recession: 2147483640, just below kNoInt at 2147483647, so a field still
// holding kNoInt fails the comparison in coreRecValid.
constexpr int32_t kNoPeak = 0x7ffffff8;

// The messages of the function's own failures; 0 for any other result.
int32_t composite_message(int err) {
  switch (err) {
    case SLIDER_BAD_END_OFFSET: return 310;
    // Shares message 307 with SLIDER_NO_RAILS below.
    case SLIDER_NO_SEGMENTS: return 307;
    case SLIDER_BAD_CORE_LOCATION: return 308;
    case SLIDER_BAD_CORE_TOLERANCE: return 309;
    case SLIDER_NO_RAILS: return 307;
    default: return 0;
  }
}
}  // namespace composite_cell

// The slice is initialised at construction because clear and terminate free it even if no run has
// filled it.
CMHRecDC::CMHRecDC() { dm_init_slice(&profile_); }
CMHRecDC::CMHRecDC(rt::ArchiveInit a) : DataSet(a) { dm_init_slice(&profile_); }

CMHRecDC* CMHRecDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                          rt::Object* linear, rt::Object* height) {
  using namespace composite_cell;
  DataCell* d = DataSet::masterModelNew(cls ? cls : staticClass(), model);
  // A cls from outside this family is refused here, before the cast below could misread the
  // object.
  if (!d || !d->isKindOf(staticClass())) return nullptr;
  auto* c = static_cast<CMHRecDC*>(d);
  c->identSTR("D_CMH_REC");
  c->lateral_ = lateral;
  c->result_ = {kNoInt, kNoInt, kNoInt, kNoInt, kNoInt, kNoInt, kNoInt};
  c->marks_ = {kNoInt, -1, kNoInt, -1};
  slider_param(c, c->params_, slider_rail_choice("P_CORE_RAIL", "Core Rail:"));
  // A percentage: run divides it by 100, so 20 becomes an edge fraction of 0.2.
  slider_param(c, c->params_, slider_edge_dimension("P_EDGE_DIM", 20));
  slider_param(c, c->params_, slider_length("P_END_OFFSET", "End Offset:", linear, 1.27e-4));
  slider_param(c, c->params_, slider_length("P_CORE_NOM_LOC", "Core Nominal Location:", linear, 1.77e-4));
  slider_param(c, c->params_, slider_length("P_CORE_LOC_TOL", "Core Location Tolerance:", linear, 4.42e-5));
  slider_attrib(c, c->attribs_, SelPC::withEntries("A_CORE_RAIL", "Core Rail:", {{0, "Left"}, {1, "Right"}}));
  slider_attrib(c, c->attribs_, slider_edge_dimension("A_EDGE_DIM", 0));
  // The first element is spelled as a std::pair to fix the type of the list; the others can then
  // be plain braces.
  for (auto [ident, label] : {std::pair{"A_END_OFFSET", "End Offset:"}, {"A_CORE_NOM_LOC", "Core Nominal Location:"},
                              {"A_CORE_LOC_TOL", "Core Location Tolerance:"}})
    slider_attrib(c, c->attribs_, slider_length(ident, label, linear, 0, false));
  // Two flags drive each row: lateral chooses pixels with the lateral converter over counts with
  // the height converter, and core adds the extra validity check. Glass results and the end offset
  // error have no such check, so they can show when the core was not found.
  const struct {
    const char* ident;
    const char* label;
    bool lateral, core;
    int32_t* field;
  } results[5] = {{"D_END_OFFS_ERROR", "End Offset Error", true, false, &c->result_.end_offset_error},
                  {"D_CORE_REC", "Core Recession", false, true, &c->result_.core_recession},
                  {"D_CORE_LOC", "Core Location", true, true, &c->result_.core_location},
                  {"D_GLASS_REC", "Glass Recession", false, false, &c->result_.glass_recession},
                  {"D_GLASS_LOC", "Glass Location", true, false, &c->result_.glass_location}};
  for (const auto& k : results) {
    NumDC* r = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, k.lateral ? kPixels : kCounts,
                                                             k.lateral ? lateral : height);
    r->identSTR(k.ident)->labelSTR(k.label)->menuKey(3);
    r->dataType('i');
    // Binds the address of a member of result_, so runs must assign into that member and not
    // replace its storage.
    r->dataPtr(k.field);
    if (k.core) r->dataValidSelector(rt::sel<"coreRecValid">);
    c->addChild(r);
  }
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  if (D2PlotDC* plot = D2PlotDC::masterModelUnits(CMHSlcPlotDC::staticClass(), model, kPixels, lateral, kCounts, height)) {
    plot->labelSTR("Profile Plot")->identSTR("D_PROF_PLOT");
    plot->dataSelector(rt::sel<"slicePtr">);
    c->addChild(plot);
  }
  return c;
}

ParamCell* CMHRecDC::param(const char* ident) const { return find_by_ident(params_, ident); }
ParamCell* CMHRecDC::attrib(const char* ident) const { return find_by_ident(attribs_, ident); }
const rt::Class* CMHRecDC::configClass() { return rt::class_named("DataVwCfg"); }

// Needs both a finished run and a core recession below the limit, since a run can end valid
// without finding the core.
int32_t CMHRecDC::coreRecValid() const { return dataValid() && result_.core_recession < composite_cell::kNoPeak; }

DataCell* CMHRecDC::clear() {
  DataSet::clear();
  dm_free_slice(&profile_);
  return this;
}

void CMHRecDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DataSet::updateBecause(sender, aspect);
  // Only marks the data stale; the measurement is not run from here.
  if (slider_param_changed(params_, sender, aspect)) setDataStale(1);
}

void CMHRecDC::terminate() {
  // The slice and the parameter links are released before the base class tears down the rest.
  dm_free_slice(&profile_);
  slider_forget_params(this, params_, attribs_);
  DataSet::terminate();
}

DataCell* CMHRecDC::process() {
  using namespace composite_cell;
  setDataValid(0);
  // A run that stops part way shows nothing of an earlier one.
  result_ = {kNoInt, kNoInt, kNoInt, kNoInt, kNoInt, kNoInt, kNoInt};
  marks_ = {kNoInt, -1, kNoInt, -1};
  // Without a ready source the method returns with the reset values in place and reports nothing.
  rt::Object* source = slider_ready_source(this);
  // Only a two-rail slider has the rails the profile crosses.
  if (!source || slider_ask_int(source, rt::sel<"sliderType">) != 0) return this;
  int32_t message = 0;
  const int err = run(source, &message);
  slider_report(masterModel(), message, err);
  return this;
}

int CMHRecDC::run(rt::Object* source, int32_t* message) {
  using namespace composite_cell;
  const auto* map = static_cast<const datamat*>(slider_ask(source, dataSelector()).ptr());
  // Fails with no message of its own, so process reports the bare error code.
  if (!map || !map->matrix) return ERR_INVALID_PARAM;
  const double res = model_lateral_res(masterModel());
  const double edge = slider_number(param("P_EDGE_DIM"));
  const double lengths[3] = {slider_number(param("P_END_OFFSET")), slider_number(param("P_CORE_NOM_LOC")),
                             slider_number(param("P_CORE_LOC_TOL"))};
  coreGlassParms p{};
  p.core_rail = slider_key(param("P_CORE_RAIL"));
  p.edge_fraction = float(edge / 100);
  p.end_offset = slider_pixels(lengths[0], res);
  p.core_nominal = slider_pixels(lengths[1], res);
  p.core_tolerance = slider_pixels(lengths[2], res);
  const rt::Value angle = slider_ask(source, rt::sel<"sliderAngle">);
  // The angle is optional: an answer that is not a double counts as 0.
  p.angle = angle.kind() == rt::Value::Kind::Dbl ? angle.dbl() : 0.0;
  const int err = mt_core_glass_recession(map, &profile_, &p, &result_);
  *message = composite_message(err);
  // An error without a message ends the run here, with the data still invalid and the attributes
  // untouched.
  if (err && !*message) return err;
  // The function's own failures still show what it found before them.
  auto index = [](int32_t i) { return i == kNoInt ? -1 : i; };
  // The plot marks use -1 for a missing position, so kNoInt is translated for the two indices
  // while the recessions keep it.
  marks_ = {result_.core_recession, index(result_.core_index), result_.glass_recession, index(result_.glass_index)};
  if (auto* a = static_cast<SelPC*>(attrib("A_CORE_RAIL"))) a->selectionKey(p.core_rail);
  if (auto* a = static_cast<NumPC*>(attrib("A_EDGE_DIM"))) a->number(edge);
  // Must stay in the order of lengths above, because the two are paired by k.
  const char* idents[3] = {"A_END_OFFSET", "A_CORE_NOM_LOC", "A_CORE_LOC_TOL"};
  for (int k = 0; k < 3; ++k)
    if (auto* a = static_cast<NumPC*>(attrib(idents[k]))) a->number(lengths[k]);
  // Also reached after a failure that has a message, so err is still returned for process to
  // report.
  setDataValid(1);
  setDataStale(0);
  return err;
}
