/*
 * Builds the ski jump cell and runs its analysis: a factory gives it parameters, matching
 * attributes, three integer results, a profile plot and processing statistics. Processing asks the
 * source for a height map and a region map, keeps just the two rails, turns the length parameters
 * into pixels and hands everything to the calculation. The results and the plot read storage
 * inside the cell, result_ and profiles_, rather than copies. A new result replaces the old one
 * once the calculation has succeeded, and the attributes then show the settings it was made with.
 */
#include "cells/slider/ski_jump_cell.h"

#include <climits>

#include "cells/cell_makers.h"
#include "analysis/slider/slider_regions.h"
#include "cells/slider/ident_lists.h"
#include "cells/slider/slider_cell_params.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_fill.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/region_ops.h"
#include "plot_cells/other_plot_cells.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"

TS_CLASS(SkiJmpDC, DataSet, TS_DATASET_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:linearUnitsConverter:heightUnitsConverter:",
                        &SkiJmpDC::masterModelConverters>(),
         TS_OP("sliceCltn", sliceCltn));

namespace ski_jump_cell {
// Message numbers that run hands back for slider_report; with other failures the message stays 0
// and the error code alone tells what happened.
constexpr int32_t kMsgBadEndOffset = 310, kMsgBadControl = 1019;
constexpr int32_t kNoInt = INT32_MAX;
// One table serves both the parameter and the attribute, and its keys go unchanged into
// skiJumpParms, so they must agree with what mt_ski_jump expects.
const SelPC::Entries kReferences = {{0, "Plane"}, {1, "Sphere"}, {2, "Cylinder"}};

}  // namespace ski_jump_cell

SkiJmpDC* SkiJmpDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                          rt::Object* linear, rt::Object* height) {
  using namespace ski_jump_cell;
  // The class can come from the caller, so the object is checked before the downcast; a null or
  // unrelated one ends in null.
  DataCell* d = DataSet::masterModelNew(cls ? cls : staticClass(), model);
  if (!d || !d->isKindOf(staticClass())) return nullptr;
  auto* c = static_cast<SkiJmpDC*>(d);
  c->identSTR("D_SKI_JMP");
  c->lateral_ = lateral;
  // Until a run succeeds, all three results read as no value.
  c->result_ = {kNoInt, kNoInt, kNoInt};
  slider_param(c, c->params_, slider_rail_choice("P_SKI_JMP_RAIL", "Ski Jump Rail:"));
  slider_param(c, c->params_, slider_edge_dimension("P_EDGE_DIM", 20));
  slider_param(c, c->params_, slider_length("P_END_OFFSET", "End Offset:", linear, 1.27e-4));
  slider_param(c, c->params_, slider_length("P_A1", "A1:", linear, 0.00127));
  slider_param(c, c->params_, slider_length("P_A2", "A2:", linear, 0.0015));
  slider_param(c, c->params_, slider_length("P_B", "B:", linear, 0.01));
  SelPC* reference = SelPC::withEntries("P_REFERENCE_REMOVE", "Reference Remove:", kReferences);
  reference->selectionKey(2);
  slider_param(c, c->params_, reference);
  slider_attrib(c, c->attribs_, SelPC::withEntries("A_SKI_JMP_RAIL", "Ski Jump Rail:", {{0, "Left"}, {1, "Right"}}));
  slider_attrib(c, c->attribs_, slider_edge_dimension("A_EDGE_DIM", 0));
  for (auto [ident, label] : {std::pair{"A_END_OFFSET", "End Offset:"}, {"A_A1", "A1:"}, {"A_A2", "A2:"}, {"A_B", "B:"}})
    slider_attrib(c, c->attribs_, slider_length(ident, label, linear, 0, false));
  slider_attrib(c, c->attribs_, SelPC::withEntries("A_REFERENCE_REMOVE", "Reference Remove:", kReferences));
  // The numeric cells are given these addresses, so run assigns into result_ in place; the type
  // 'i' set below matches the int32 fields.
  int32_t* fields[3] = {&c->result_.end_offset_error, &c->result_.ski_jump1, &c->result_.ski_jump2};
  const struct {
    const char* ident;
    const char* label;
    bool lateral;
  } results[3] = {{"D_END_OFFS_ERROR", "End Offset Error", true},
                  {"D_SKI_JMP_1", "Ski Jump 1", false},
                  {"D_SKI_JMP_2", "Ski Jump 2", false}};
  for (int k = 0; k < 3; ++k) {
    // The end offset error is a number of rows, so it goes from pixels through the lateral
    // converter; both jumps are heights in counts.
    NumDC* r = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model,
                                                             results[k].lateral ? kPixels : kCounts,
                                                             results[k].lateral ? lateral : height);
    r->identSTR(results[k].ident)->labelSTR(results[k].label)->menuKey(3);
    r->dataType('i');
    r->dataPtr(fields[k]);
    c->addChild(r);
  }
  if (D2PlotDC* plot = D2PlotDC::masterModelUnits(SkiJmpPlotDC::staticClass(), model, kPixels, lateral, kCounts, height)) {
    plot->canLevel(1);
    plot->labelSTR("Profile Plot")->identSTR("D_PROF_PLOT");
    plot->xLabel("Distance")->yLabel("Height");
    // The plot asks for its profiles by this name, so it must match the one registered in the
    // class table.
    plot->dataSelector(rt::sel<"sliceCltn">);
    c->addChild(plot);
  }
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  return c;
}

ParamCell* SkiJmpDC::param(const char* ident) const { return find_by_ident(params_, ident); }
ParamCell* SkiJmpDC::attrib(const char* ident) const { return find_by_ident(attribs_, ident); }
const rt::Class* SkiJmpDC::configClass() { return rt::class_named("DataVwCfg"); }

// Each record leaves the list before it is freed, so profiles_ holds no freed pointer. The slice's
// contents go before the struct that refers to them.
void SkiJmpDC::releaseProfiles() {
  while (!profiles_.empty()) {
    slice* s = profiles_.back();
    profiles_.pop_back();
    dm_free_slice(s);
    dm_free(s);
  }
}

DataCell* SkiJmpDC::clear() {
  DataSet::clear();
  releaseProfiles();
  return this;
}

void SkiJmpDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  DataSet::updateBecause(sender, aspect);
  if (slider_param_changed(params_, sender, aspect)) setDataStale(1);
}

void SkiJmpDC::terminate() {
  releaseProfiles();
  slider_forget_params(this, params_, attribs_);
  DataSet::terminate();
}

DataCell* SkiJmpDC::process() {
  using namespace ski_jump_cell;
  // Validity is dropped first, so every early return leaves the cell invalid; only a successful
  // run sets it again.
  setDataValid(0);
  rt::Object* source = slider_ready_source(this);
  if (!source) return this;
  if (slider_ask_int(source, rt::sel<"sliderType">) != 0) {
    tb_printf("Slider type not Two Rail\n");
    return this;
  }
  int32_t message = 0;
  const int err = run(source, &message);
  slider_report(masterModel(), message, err);
  return this;
}

int SkiJmpDC::run(rt::Object* source, int32_t* message) {
  using namespace ski_jump_cell;
  if (slider_ask_int(source, rt::sel<"regionMapValid">) == 0) return int(slider_ask_int(source, rt::sel<"regionMapErr">));
  const auto* regions = static_cast<const shortmat*>(slider_ask(source, rt::sel<"regionMap">).ptr());
  const auto* map = static_cast<const datamat*>(slider_ask(source, dataSelector()).ptr());
  if (!map || !map->matrix || !regions || !regions->matrix) return ERR_INVALID_PARAM;
  // Only the two air-bearing rails take part.
  DataOwner work;
  work.m.window = map->window;
  if (int e = dm_alloc_data(&work.m)) return e;
  // Pixels outside the two rails must read as no data, so the fill has to come before the copy.
  mt_fill(&work.m, kNoData);
  const int16_t rails[2] = {slider_code::kLeftAbs, slider_code::kRightAbs};
  if (int e = mt_copy_regions_data(map, regions, rails, 2, 2, &work.m)) return e;
  const double res = model_lateral_res(masterModel());
  const double edge = slider_number(param("P_EDGE_DIM"));
  const double lengths[4] = {slider_number(param("P_END_OFFSET")), slider_number(param("P_A1")),
                             slider_number(param("P_A2")), slider_number(param("P_B"))};
  skiJumpParms p{};
  p.rail = slider_key(param("P_SKI_JMP_RAIL"));
  // The parameter is a percentage: the default 20 becomes the fraction 0.2.
  p.edge_fraction = float(edge / 100);
  p.end_offset = slider_pixels(lengths[0], res);
  p.a1 = slider_pixels(lengths[1], res);
  p.a2 = slider_pixels(lengths[2], res);
  p.b = slider_pixels(lengths[3], res);
  p.reference = slider_key(param("P_REFERENCE_REMOVE"));
  const rt::Value angle = slider_ask(source, rt::sel<"sliderAngle">);
  // An answer that is not a double counts as an angle of 0.
  p.angle = angle.kind() == rt::Value::Kind::Dbl ? angle.dbl() : 0.0;
  // A profile record that cannot be had is reported like any other lack of memory.
  while (profiles_.size() < 2) {
    // Records from an earlier run are used again. One pushed before a failure stays in profiles_,
    // where releaseProfiles finds it.
    auto* s = static_cast<slice*>(dm_calloc(1, sizeof(slice)));
    if (!s) return ERR_NO_MEM;
    profiles_.push_back(s);
  }
  // The calculation works on a copy, so a failure part way leaves the displayed numbers as they
  // were.
  skiJumpResult out = result_;
  const int err = mt_ski_jump(&work.m, &p, profiles_[0], profiles_[1], &out);
  // The comma expression stores the message number but returns err, not the message.
  if (err == SLIDER_NO_RAILS || err == SLIDER_BAD_END_OFFSET) return *message = kMsgBadEndOffset, err;
  if (err == SLIDER_BAD_CONTROL) return *message = kMsgBadControl, err;
  if (err) return err;
  // A profile without a valid point among its first B has no ski jump.
  for (int32_t* v : {&out.ski_jump1, &out.ski_jump2})
    if (*v == INT32_MIN) *v = kNoInt;
  result_ = out;
  // The attributes record the settings of this result, so they still describe it after a parameter
  // has been edited.
  if (auto* a = static_cast<SelPC*>(attrib("A_SKI_JMP_RAIL"))) a->selectionKey(p.rail);
  if (auto* a = static_cast<SelPC*>(attrib("A_REFERENCE_REMOVE"))) a->selectionKey(p.reference);
  if (auto* a = static_cast<NumPC*>(attrib("A_EDGE_DIM"))) a->number(edge);
  const char* idents[4] = {"A_END_OFFSET", "A_A1", "A_A2", "A_B"};
  for (int k = 0; k < 4; ++k)
    if (auto* a = static_cast<NumPC*>(attrib(idents[k]))) a->number(lengths[k]);
  setDataValid(1);
  setDataStale(0);
  return 0;
}
