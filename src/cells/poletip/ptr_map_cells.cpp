/*
 * Builds and runs three maps below the pole-tip recession map: the masked tips with their
 * recession statistics, one window filtered and freed of a fitted surface, and the etched area
 * with mean depths around the pole. Makers attach the parameters, the read-only attributes and
 * child results that read the cell's fields by address. A changed parameter marks its cell stale.
 * process() first withdraws validity, then asks the source for data, calls run() and declares the
 * data valid only when that succeeds. On an error the model is told and the cell stays invalid.
 */
#include "cells/poletip/ptr_map_cells.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "core/map/data_extent.h"
#include "analysis/matrix_filter.h"
#include "analysis/slider/ptr_region_stats.h"
#include "analysis/kernels/work_map.h"
#include "analysis/surf_info_helpers.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "cells/profiles/profile_result_cells.h"
#include "core/errors.h"
#include "core/fit/outlier_clip.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_window.h"
#include "core/map/map_clone.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_resize.h"
#include "core/map/matrix_trim.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"
#include "core/region/region_ops.h"
#include "core/row_access.h"
#include "core/window.h"
#include "plot_cells/plot_data_cells.h"
#include "results/figure/figure_results.h"
#include "results/numeric/map_results.h"
#include "results/numeric/roughness_results.h"
#include "results/numeric/num_dc.h"
#include "results/numeric/result_groups.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/bool_pc.h"
#include "views/params/mnu_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "results/unit_converters/unit_codes.h"

TS_CLASS(PoleTipRecMat3DC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:heightUnitsConverter:",
                        &PoleTipRecMat3DC::masterModelConverters>(),
         TS_OP("worldCoordExtent", worldCoordExtent));
TS_CLASS(MRPoleTipRecMat3DC, PoleTipRecMat3DC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS());
TS_CLASS(PoleTipRecMat2DC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:heightUnitsConverter:",
                        &PoleTipRecMat2DC::masterModelConverters>(),
         TS_OP("worldCoordExtent", worldCoordExtent), TS_OP("windowInfoPtr", fitWindowPtr), TS_OP("radius", radius),
         TS_OP("plnSurfInfoPtr", plnSurfInfoPtr), TS_OP("sphSurfInfoPtr", sphSurfInfoPtr),
         TS_OP("cylSurfInfoPtr", cylSurfInfoPtr));
TS_CLASS(MRPoleTipRecMat2DC, PoleTipRecMat2DC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:heightUnitsConverter:",
                        &MRPoleTipRecMat2DC::masterModelConverters>());
TS_CLASS(PoleTipEtchMatDC, MatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS(),
         ::rt::class_op<"masterModel:lateralUnitsConverter:heightUnitsConverter:",
                        &PoleTipEtchMatDC::masterModelConverters>(),
         TS_OP("worldCoordExtent", worldCoordExtent));
TS_CLASS(MRPoleTipEtchMatDC, PoleTipEtchMatDC, TS_MATDC_DESC, rt::Archivable::yes, TS_FIELDS());

namespace {
// Stands for "no value" in the result fields. It is written before a run so that a pole or region
// the run skips does not keep the number of an earlier one.
constexpr double kNone = DBL_MAX;

// A NaN for hi means no upper limit. The limits are in place before the value is set.
NumPC* ptr_map_cells_new_number(const char* ident, const char* label, double value, double lo, double hi, int prec = 0) {
  auto* n = NumPC::internalUnitsUnitsConverterNew(nullptr, 0, nullptr);
  n->identSTR(ident)->labelSTR(label);
  n->defaultPrec(prec);
  n->minNumber(lo);
  if (!std::isnan(hi)) n->maxNumber(hi);
  n->number(value);
  return n;
}

NumPC* new_attrib(const char* ident, const char* label, int width = 0, int prec = 0) {
  auto* n = NumPC::internalUnitsUnitsConverterNew(nullptr, 0, nullptr);
  n->identSTR(ident)->labelSTR(label);
  if (width) n->defaultWidth(width);
  n->defaultPrec(prec);
  n->readOnly(1);
  return n;
}

// A negative key leaves the selection alone. The attributes are made that way, since process()
// gives them their key after a successful run.
SelPC* new_sel(const char* ident, const char* label, SelPC::Entries e, int32_t key, bool dropDown = true) {
  SelPC* s = SelPC::withEntries(ident, label, e);
  if (!dropDown) s->dropDownMenu(0);
  if (key >= 0) s->selectionKey(key);
  return s;
}

// The key is the filter window's size itself, which PoleTipRecMat2DC::run passes on unchanged.
// Starting at 3 in steps of 2 keeps it odd, so the window has a centre pixel.
SelPC* new_size_sel(const char* ident, const char* label, int32_t key) {
  SelPC* s = SelPC::withEntries(ident, label, {});
  s->addNumberedKeys(3, 49, 2);
  if (key >= 0) s->selectionKey(key);
  return s;
}

// A height result reading a double field of its cell.
NumDC* new_height_field(rt::Object* model, rt::Object* height, const char* label, const char* ident, double* field,
                        int width = 0, int prec = -1) {
  // The result is given the field's address and no value, so the field must live as long as the
  // result does. The type code 'd' has to match the double behind it. A width of 0 or a precision
  // of -1 keeps the default, whereas a precision of 0 is a real setting.
  NumDC* r = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, kCounts, height);
  r->identSTR(ident)->labelSTR(label)->menuKey(3);
  r->dataType('d');
  r->dataPtr(field);
  if (width) r->defaultWidth(width);
  if (prec >= 0) r->defaultPrec(prec);
  return r;
}

void add_save_button(DataCell* c) {
  auto* save = rt::make<ActPC>();
  save->labelSTR("Save Data")->identSTR("B_SAVE_DATA");
  save->client(c)->actionSelector(rt::sel<"saveData">);
  c->addActuator(save);
}

// Makes the cell a dependent of the parameter as well as its holder. A parameter passed through
// here must also be listed in the cell's updateBecause, or its change is ignored, and in
// terminate, which takes the dependency away again.
template <class P>
P* watched(P* p, DataCell* c) {
  p->rt::Object::addDependent(c);
  c->addParam(p);
  return p;
}

// The request and valid operations of a cell sent to its source; true when its data are valid.
bool source_ready(DataCell* c, rt::Object* source) {
  if (!source) return false;
  // The request goes out before validity is asked, so that the source can bring its data up to
  // date first. A source without the request operation is simply not asked.
  if (c->dataRequestSelector() && source->respondsTo(c->dataRequestSelector()))
    source->perform(c->dataRequestSelector());
  // Here a missing selector or operation does count: without an answer the data are taken as not
  // valid.
  return c->dataValidSelector() && source->respondsTo(c->dataValidSelector()) &&
         source->perform(c->dataValidSelector()).integer() != 0;
}

// A null object, an unset selector and an operation the object does not know all give null, so
// callers have a single case to test.
void* ask_ptr(rt::Object* o, rt::Sel op) { return o && op && o->respondsTo(op) ? o->perform(op).ptr() : nullptr; }

rt::Object* ptr_cell(rt::Object* model) {
  return model && model->respondsTo(rt::sel<"poleTipRecMat1DC">) ? model->perform(rt::sel<"poleTipRecMat1DC">).obj()
                                                                 : nullptr;
}

// The extent belongs to the pole-tip cell that the model names, not to the cell asking. Without
// such a cell the answer is 0.
uint32_t ptr_cell_extent(rt::Object* model) {
  rt::Object* p = ptr_cell(model);
  return p && p->respondsTo(rt::sel<"worldCoordExtent">)
             ? static_cast<uint32_t>(p->perform(rt::sel<"worldCoordExtent">).integer())
             : 0;
}

bool mask_present(const mask* m) { return m && m->matrix; }

// Rounds to the nearest whole point: 1% of 250 is 2.5 and gives 3, while 1% of 40 is 0.4 and gives
// 0. The zero is what percent_means in PoleTipRecMat3DC::run looks for.
int32_t percent_count(int32_t count, double percent) { return int32_t(count * percent / 100.0 + 0.5); }

// The number -1 goes to the model first and the text after it, if the model takes texts. The abort
// flag is raised even when there is no model to tell.
void report_message(rt::Object* model, const char* text) {
  if (model) {
    model->perform(rt::sel<"errorNum:">, -1);
    if (model->respondsTo(rt::sel<"errorMessageSTR:">)) model->perform(rt::sel<"errorMessageSTR:">, text);
  }
  userAbortFlag = 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pole Tips Map

PoleTipRecMat3DC* PoleTipRecMat3DC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                          rt::Object* height) {
  // The object is made of the class passed in, so a derived class can be built by this same maker.
  // A null cls falls back to this class.
  auto* c = static_cast<PoleTipRecMat3DC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_POLE_TIP_REC_MAT_3");
  add_save_button(c);
  const double none = NAN;
  c->nPtrParam = watched(ptr_map_cells_new_number("P_NPTR_POINTS", "nPTR Points:", 50, 1, none), c);
  c->percent[0] = watched(ptr_map_cells_new_number("P_PTR_PERCENT", "PTR (%):", 100, 0, 100), c);
  c->percent[1] = watched(ptr_map_cells_new_number("P_PTR_PERCENT1", "PTR(%) 1:", 100, 0, 100), c);
  c->percent[2] = watched(ptr_map_cells_new_number("P_PTR_PERCENT2", "PTR(%) 2:", 100, 0, 100), c);
  c->percent[3] = watched(ptr_map_cells_new_number("P_PTR_PERCENT3", "PTR(%) 3:", 100, 0, 100), c);
  c->upperPercent[0] = watched(ptr_map_cells_new_number("P_UPTR_PERCENT", "Upper PTR (%):", 100, 0, 100), c);
  c->upperPercent[1] = watched(ptr_map_cells_new_number("P_UPTR_PERCENT1", "Upper PTR(%) 1:", 100, 0, 100), c);
  c->upperPercent[2] = watched(ptr_map_cells_new_number("P_UPTR_PERCENT2", "Upper PTR(%) 2:", 100, 0, 100), c);
  c->upperPercent[3] = watched(ptr_map_cells_new_number("P_UPTR_PERCENT3", "Upper PTR(%) 3:", 100, 0, 100), c);
  c->trim = watched(ptr_map_cells_new_number("P_TRIM_CNT", "Trim:", 0, 0, none), c);
  c->poleTrim[0] = watched(ptr_map_cells_new_number("P_TRIM_POLE_1", "Trim Pole 1:", 0, 0, 5), c);
  c->poleTrim[1] = watched(ptr_map_cells_new_number("P_TRIM_POLE_2", "Trim Pole 2:", 0, 0, 5), c);
  c->poleTrim[2] = watched(ptr_map_cells_new_number("P_TRIM_POLE_3", "Trim Pole 3:", 0, 0, 5), c);
  c->clipSigma = watched(ptr_map_cells_new_number("P_CLIP_SIGMA", "Clip sigma:", 0, 0, 6), c);
  c->spikes = new_bool("P_SPIKES", "Remove Spikes:");
  // The starting state is set before watched() makes the cell a dependent. The spike height below
  // is finished in the same order.
  c->spikes->state(0);
  watched(c->spikes, c);
  c->spikeHeight = ptr_map_cells_new_number("P_SPIKE_HT", "Spike Height(xRMS):", 3, 1, none, 2);
  c->spikeHeight->defaultWidth(5);
  watched(c->spikeHeight, c);
  c->trimA = new_attrib("A_TRIM_CNT", "Trimmed:");
  c->spikesA = new_bool("A_SPIKES", "Spikes Removed:");
  c->spikesA->readOnly(1);
  c->spikeHeightA = new_attrib("A_SPIKE_HT", "Spike Height(xRMS):", 5, 2);
  c->addAttrib(c->trimA);
  c->addAttrib(c->spikesA);
  c->addAttrib(c->spikeHeightA);

  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(nullptr, model, kPixels,
                                                                                              lateral, kCounts, height);
  c->peakvalDC(pv);
  c->addChild(pv);
  NumDC* points = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, 0, nullptr);
  points->identSTR("D_POINTS")->labelSTR("Points")->menuKey(3);
  points->dataType('d');
  points->dataPtr(&c->points);
  points->defaultPrec(0);
  points->dataSource(c);
  c->addChild(points);
  c->addChild(new_result(RaDC::staticClass(), model, kCounts, height));
  c->addChild(new_result(RmsDC::staticClass(), model, kCounts, height));
  static const char* const labels[4][4] = {
      {"Max PTR", "Min PTR", "Avg PTR", "Median PTR"},
      {"Max PTR 1", "Min PTR 1", "Avg PTR 1", "Median PTR 1"},
      {"Max PTR 2", "Min PTR 2", "Avg PTR 2", "Median PTR 2"},
      {"Max PTR 3", "Min PTR 3", "Avg PTR 3", "Median PTR 3"}};
  static const char* const idents[4][4] = {
      {"D_MAX_PTR", "D_MIN_PTR", "D_AVG_PTR", "D_MEDIAN_PTR"},
      {"D_MAX_PTR1", "D_MIN_PTR1", "D_AVG_PTR1", "D_MEDIAN_PTR1"},
      {"D_MAX_PTR2", "D_MIN_PTR2", "D_AVG_PTR2", "D_MEDIAN_PTR2"},
      {"D_MAX_PTR3", "D_MIN_PTR3", "D_AVG_PTR3", "D_MEDIAN_PTR3"}};
  // Row 0 is all tips together and rows 1 to 3 are the single poles, matching the index of stats.
  // The fields array must keep the column order of both tables (max, min, average, median), or a
  // label would show another statistic.
  for (int p = 0; p < 4; ++p) {
    Stats& s = c->stats[p];
    double* fields[4] = {&s.maxPtr, &s.minPtr, &s.avgPtr, &s.medianPtr};
    for (int k = 0; k < 4; ++k) c->addChild(new_height_field(model, height, labels[p][k], idents[p][k], fields[k]));
  }
  static const char* const pl[4] = {"PTR (%)", "PTR(%) 1", "PTR(%) 2", "PTR(%) 3"};
  static const char* const pi[4] = {"D_PTR_PERCENT", "D_PTR_PERCENT1", "D_PTR_PERCENT2", "D_PTR_PERCENT3"};
  for (int p = 0; p < 4; ++p) c->addChild(new_height_field(model, height, pl[p], pi[p], &c->ptrPercent[p]));
  static const char* const ul[4] = {"Upper PTR (%)", "Upper PTR(%) 1", "Upper PTR(%) 2", "Upper PTR(%) 3"};
  static const char* const ui[4] = {"D_UPTR_PERCENT", "D_UPTR_PERCENT1", "D_UPTR_PERCENT2", "D_UPTR_PERCENT3"};
  for (int p = 0; p < 4; ++p) c->addChild(new_height_field(model, height, ul[p], ui[p], &c->upperPtrPercent[p]));
  c->addChild(new_height_field(model, height, "nPTR", "D_NPTR", &c->nPtr));
  NumDC* used = NumDC::masterModelInternalUnitsUnitsConverter(NumDC::staticClass(), model, 0, nullptr);
  used->identSTR("D_NPTR_POINTS")->labelSTR("nPTR Points")->menuKey(3);
  // The field is a 32-bit integer, hence 'i' where the height results use 'd'.
  used->dataType('i');
  used->dataPtr(&c->nPtrUsed);
  used->defaultPrec(0);
  c->addChild(used);
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  c->addChild(FcPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kCounts, height));
  c->addChild(HistPlotDC::masterModelUnits(nullptr, model, kCounts, height));
  return c;
}

const rt::Class* PoleTipRecMat3DC::configClass() { return rt::class_named("DataVwCfg"); }
uint32_t PoleTipRecMat3DC::worldCoordExtent() const { return ptr_cell_extent(masterModel()); }

void PoleTipRecMat3DC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  if (aspect != rt::sel<"changed">) return;
  // The same sixteen parameters as in terminate and in the maker. The test for null keeps a null
  // sender from matching a parameter that is not set.
  const rt::Object* params[] = {nPtrParam,       percent[0],      percent[1],      percent[2],
                                percent[3],      upperPercent[0], upperPercent[1], upperPercent[2],
                                upperPercent[3], trim,            poleTrim[0],     poleTrim[1],
                                poleTrim[2],     clipSigma,       spikes,          spikeHeight};
  for (const rt::Object* p : params)
    if (p && p == sender) setDataStale(1);
}

void PoleTipRecMat3DC::terminate() {
  // The parameters can outlive the cell, so it is taken off their dependents before the base class
  // ends it. One left out would go on notifying a cell that is gone.
  rt::Object* params[] = {nPtrParam,       percent[0],      percent[1],      percent[2],
                          percent[3],      upperPercent[0], upperPercent[1], upperPercent[2],
                          upperPercent[3], trim,            poleTrim[0],     poleTrim[1],
                          poleTrim[2],     clipSigma,       spikes,          spikeHeight};
  for (rt::Object* p : params)
    if (p) p->removeDependent(this);
  MatDC::terminate();
}

DataCell* PoleTipRecMat3DC::process() {
  // Withdrawn first, so that any of the early returns below leaves the cell invalid.
  setDataValid(0);
  rt::Object* source = dataSource();
  if (!source_ready(this, source)) return this;
  points = kNone;
  // A pole without a mask, or with no data left under it, is skipped by run(). Its statistics are
  // therefore emptied here, or those of the last run would still be shown.
  for (int p = 1; p < 4; ++p) stats[p] = Stats{kNone, kNone, kNone, kNone};
  for (int p = 0; p < 4; ++p) ptrPercent[p] = upperPtrPercent[p] = kNone;
  const auto* src = static_cast<const datamat*>(ask_ptr(source, dataSelector()));
  if (!src) return this;
  const char* message = nullptr;
  const int err = run(src, ptr_cell(masterModel()), &message);
  // When run() sets a message it also returns an error code. Testing the message first reports the
  // specific text in place of the general library error.
  if (message) {
    report_message(masterModel(), message);
    return this;
  }
  if (err) {
    report_library_error(masterModel(), err);
    return this;
  }
  // The attributes are copied after the run has succeeded, so they describe the settings behind
  // the map that is shown and not those of a failed attempt.
  spikesA->state(spikes->state());
  spikeHeightA->number(spikeHeight->number());
  // The attribute shows the layers trimmed: the count's whole part, as the run used it.
  trimA->number(int(trim->number()));
  setDataValid(1);
  setDataStale(0);
  return this;
}

// The source map is left untouched: it is cloned into work, cleaned there, split into poles, put
// together again and copied to map_. Statistics are taken for the whole and for each pole present.
// The fitted surface is removed from map_ last, followed by the peak-valley values.
int PoleTipRecMat3DC::run(const datamat* src, rt::Object* ptrCell, const char** message) {
  const windowInfo& sw = src->window;
  if (int err = sizeTo(sw.x, sw.y, sw.width, sw.height)) return err;
  const mask* masks[4] = {};
  static const rt::Sel maskOps[4] = {rt::sel<"poleTipMaskAll">, rt::sel<"poleTipMask1">, rt::sel<"poleTipMask2">,
                                     rt::sel<"poleTipMask3">};
  // Index 0 is the mask of all tips and 1 to 3 are the poles. Without a pole-tip cell the pointers
  // are null, and the run goes on with the unmasked data.
  for (int i = 0; i < 4; ++i) masks[i] = static_cast<const mask*>(ask_ptr(ptrCell, maskOps[i]));
  const bool removeSpikes = spikes->state() != 0;
  const double spikeFactor = spikeHeight->number();
  // The fraction is cut off, so 2.9 trims two layers and anything below 1 trims none. The pole
  // trims are treated alike.
  const int trimCount = int(trim->number());
  int poleTrims[3];
  for (int i = 0; i < 3; ++i) poleTrims[i] = int(poleTrim[i]->number());
  nPtrUsed = int32_t(nPtrParam->number());
  double pct[4], upct[4];
  for (int i = 0; i < 4; ++i) {
    pct[i] = percent[i]->number();
    upct[i] = upperPercent[i]->number();
  }
  const double clip = clipSigma->number();

  SliderWorkMap work, poles[3];
  int err = dm_clone(src, &work.m);
  // The order matters. Masking creates the edges that the outer trim works from, and the spike and
  // outlier fits after it then rest on tip pixels that survived both. Each step is skipped once
  // err is set.
  if (!err && mask_present(masks[0])) err = mt_mask_data(masks[0], &work.m);
  if (!err && trimCount >= 1) err = mt_trim_data_outer(&work.m, nullptr, trimCount);
  if (!err && removeSpikes) err = mt_remove_spikes_about_fit(&work.m, spikeFactor);
  if (!err && clip > 0) err = mt_clip_outliers_fit(&work.m, &work.m.window, 1, clip, 0, 1, 3);
  if (!err) err = cn_reconnect(&work.m, nullptr, 12);
  if (err) return err;

  bool present[3];
  bool any = false;
  // The single = is an assignment: the loop notes which poles have a mask and, in the same
  // expression, whether there is one at all. With none, work stays as the cleaning above left it.
  for (int i = 0; i < 3; ++i) any |= (present[i] = mask_present(masks[i + 1]));
  if (any) {
    for (int i = 0; i < 3; ++i) {
      if (!present[i]) continue;
      // Each pole starts from the cleaned map, so its own trim comes on top of the common one.
      if ((err = dm_clone(&work.m, &poles[i].m))) return err;
      if ((err = mt_mask_data(masks[i + 1], &poles[i].m))) return err;
      if (poleTrims[i] >= 1 && (err = mt_trim_data_outer(&poles[i].m, nullptr, poleTrims[i]))) return err;
      err = mt_shrink_to_data(&poles[i].m);
      // A pole whose mask or trim leaves no valid pixel is dropped without failing the run. Its
      // results keep the empty value set in process(), and the other poles go on.
      if (err == ERR_ALL_BAD_DATA) {
        present[i] = false;
        err = 0;
      } else if (err) {
        return err;
      }
    }
    // The whole is rebuilt from the poles alone. Pixels outside the pole masks, and those taken by
    // the pole trims, thereby vanish from the map, the point count and the overall statistics too.
    mt_fill(&work.m, kNoData);
    for (int i = 0; i < 3; ++i)
      if (present[i] && (err = mt_insert(&poles[i].m, &work.m))) return err;
  }
  int32_t count = 0;
  if ((err = mt_count_valid(&work.m, &work.m.window, &count))) return err;
  points = count;
  if ((err = mt_copy(&work.m, &map_))) return err;
  Stats& all = stats[0];
  // The heights are measured here, while map_ still has the level of the source. nPtrUsed goes in
  // by address, so the count displayed is the one this call leaves behind.
  if ((err = rw_ptr_region_stats(&map_, &map_.window, &nPtrUsed, &all.maxPtr, &all.avgPtr, &all.medianPtr,
                                 &all.minPtr, &nPtr, nullptr, nullptr)))
    return err;
  // A percentage that selects no point has no mean; it gets its own message rather than the
  // library's parameter error.
  auto percent_means = [&](const datamat* m, double p, double u, double* low, double* high) -> int {
    int32_t c = 0;
    if (int e = mt_count_valid(m, &m->window, &c)) return e;
    // Both counts are shares of the valid points, and the sign tells the two ends apart: positive
    // for the PTR mean and negative for the upper one. With 200 valid points, 25% and 10% give n =
    // 50 and nu = -20.
    int32_t n = percent_count(c, p);
    int32_t nu = -percent_count(c, u);
    if (n == 0 || nu == 0) {
      *message = " The PTR percentage selects no points. ";
      return ERR_BAD_PARAM;
    }
    if (int e = rw_ptr_region_stats(m, &m->window, &n, nullptr, nullptr, nullptr, nullptr, low, nullptr, nullptr))
      return e;
    return rw_ptr_region_stats(m, &m->window, &nu, nullptr, nullptr, nullptr, nullptr, high, nullptr, nullptr);
  };
  if ((err = percent_means(&map_, pct[0], upct[0], &ptrPercent[0], &upperPtrPercent[0]))) return err;
  for (int i = 0; i < 3; ++i) {
    if (!present[i]) continue;
    // A copy for each pole, because the call takes the count by address. Passing nPtrUsed itself
    // would let a pole change the number displayed for the whole map.
    int32_t n = nPtrUsed;
    Stats& s = stats[i + 1];
    if ((err = rw_ptr_region_stats(&poles[i].m, &poles[i].m.window, &n, &s.maxPtr, &s.avgPtr, &s.medianPtr, &s.minPtr,
                                   nullptr, nullptr, nullptr)))
      return err;
    if ((err = percent_means(&poles[i].m, pct[i + 1], upct[i + 1], &ptrPercent[i + 1], &upperPtrPercent[i + 1])))
      return err;
  }
  // This must follow the statistics, since it changes the heights in map_. The peak-valley values
  // below are taken afterwards and so belong to the map with the fit removed.
  if ((err = u_fit_remove(&map_, 1, nullptr))) return err;
  return pv_peakval(&map_, &map_.window, &pv_);
}

// ---------------------------------------------------------------------------------------------
// PTR Map

PoleTipRecMat2DC* PoleTipRecMat2DC::build(PoleTipRecMat2DC* c, rt::Object* model, rt::Object* lateral,
                                          rt::Object* height, bool withTrim, bool withModelPlot) {
  c->identSTR("D_POLE_TIP_REC_MAT_2");
  c->windowSel_ = rt::sel<"windowInfoPtr">;
  add_save_button(c);
  // Without these parameters the run does no trimming. The other methods test the trim pointers
  // before they use them, and new code has to do the same.
  if (withTrim) {
    c->trim = watched(ptr_map_cells_new_number("P_TRIM_CNT", "Trim:", 0, 0, 10), c);
    c->trimMode = watched(new_sel("P_TRIM_MODE", "Trim Mode:", {{0, "All"}, {1, "Outside"}}, 0, false), c);
  }
  c->filter = watched(new_sel("P_FILTER", "Filter:", {{0, "Off"}, {1, "Lo-Pass"}, {2, "Hi-Pass"}}, 0), c);
  c->filterType = watched(new_sel("P_FILTER_TYPE", "Filter Type:", {{0, "Average"}, {1, "Median"}, {2, "2 Sigma"}}, 0), c);
  c->filterTrim = new_bool("P_FILTER_TRIM", "Filter Trim:");
  c->filterTrim->state(1);
  watched(c->filterTrim, c);
  c->filterSize = watched(new_size_sel("P_FILTER_SIZE", "Filter Window Size:", 3), c);
  c->remove = SurfSelPC::newCell(nullptr);
  // Key 3 selects the plane in run(), so a new cell levels its map unless told otherwise.
  c->remove->selectionKey(3);
  watched(c->remove, c);
  if (withTrim) {
    c->trimA = new_attrib("A_TRIM_CNT", "Trimmed:");
    c->trimModeA = new_sel("A_TRIM_MODE", "Trim Mode:", {{0, "All"}, {1, "Outside"}}, -1, false);
    c->addAttrib(c->trimA);
    c->addAttrib(c->trimModeA);
  }
  c->filterA = new_sel("A_FILTER", "Filter:", {{0, "Off"}, {1, "Lo-Pass"}, {2, "Hi-Pass"}}, -1);
  c->filterTypeA = new_sel("A_FILTER_TYPE", "Filter Type:", {{0, "Average"}, {1, "Median"}, {2, "2 Sigma"}}, -1);
  c->filterTrimA = new_bool("A_FILTER_TRIM", "Filter Trim:");
  c->filterSizeA = new_size_sel("A_FILTER_SIZE", "Filter Window Size:", -1);
  c->removeA = SurfSelPC::newCell(nullptr);
  c->removeA->identSTR("A_REM_SURF_TYPE")->labelSTR("Removed:");
  for (ParamCell* a : std::initializer_list<ParamCell*>{c->filterA, c->filterTypeA, c->filterTrimA, c->filterSizeA,
                                                         c->removeA}) {
    a->readOnly(1);
    c->addAttrib(a);
  }
  // Set apart from the loop above because this attribute is not made in both variants. trimA needs
  // nothing here, as new_attrib already makes it read-only.
  if (c->trimModeA) c->trimModeA->readOnly(1);
  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(nullptr, model, kPixels,
                                                                                              lateral, kCounts, height);
  c->peakvalDC(pv);
  c->addChild(pv);
  c->addChild(new_result(RaDC::staticClass(), model, kCounts, height));
  c->addChild(new_result(AvgHtDC::staticClass(), model, kCounts, height));
  c->addChild(new_result(RmsDC::staticClass(), model, kCounts, height));
  c->addChild(NpDC::masterModelNew(nullptr, model));
  c->addChild(new_result(SagDC::staticClass(), model, kCounts, height));
  c->addChild(new_result(SagxDC::staticClass(), model, kCounts, height));
  c->addChild(new_result(SagyDC::staticClass(), model, kCounts, height));
  c->addChild(TiltDC::masterModelLateralHeight(TiltDC::staticClass(), model, kPixels, lateral, kCounts, height));
  c->addChild(ProcStatsDC::masterModelNew(nullptr, model));
  c->addChild(FcPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kCounts, height));
  c->addChild(ObPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kCounts, height));
  c->addChild(D3PlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kCounts, height));
  if (withModelPlot) c->addChild(D3SModelPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kCounts, height));
  c->addChild(SdPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kCounts, height));
  c->addChild(HistPlotDC::masterModelUnits(nullptr, model, kCounts, height));
  return c;
}

PoleTipRecMat2DC* PoleTipRecMat2DC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                          rt::Object* height) {
  auto* c = static_cast<PoleTipRecMat2DC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  return c ? build(c, model, lateral, height, true, false) : nullptr;
}

MRPoleTipRecMat2DC* MRPoleTipRecMat2DC::masterModelConverters(const rt::Class* cls, rt::Object* model,
                                                              rt::Object* lateral, rt::Object* height) {
  auto* c = static_cast<MRPoleTipRecMat2DC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  // build() returns the pointer it was given, which was created as this class or one passed in
  // cls, so the cast only restores the type.
  return c ? static_cast<MRPoleTipRecMat2DC*>(build(c, model, lateral, height, false, true)) : nullptr;
}

// Chooses which window of the source process() asks for, in place of the windowInfoPtr set by
// build(). It does not mark the data stale, so it takes effect at the next run. Returning the cell
// allows calls to be chained.
PoleTipRecMat2DC* PoleTipRecMat2DC::windowInfoSelector(rt::Sel s) {
  windowSel_ = s;
  return this;
}

const rt::Class* PoleTipRecMat2DC::configClass() { return rt::class_named("DataVwCfg"); }
uint32_t PoleTipRecMat2DC::worldCoordExtent() const { return ptr_cell_extent(masterModel()); }

void PoleTipRecMat2DC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  if (aspect != rt::sel<"changed">) return;
  const rt::Object* params[] = {trim, trimMode, filter, filterType, filterTrim, filterSize, remove};
  for (const rt::Object* p : params)
    if (p && p == sender) setDataStale(1);
}

void PoleTipRecMat2DC::terminate() {
  // Must name the same parameters as updateBecause. The trim pair may be absent, hence the test in
  // the loop.
  rt::Object* params[] = {trim, trimMode, filter, filterType, filterTrim, filterSize, remove};
  for (rt::Object* p : params)
    if (p) p->removeDependent(this);
  MatDC::terminate();
}

DataCell* PoleTipRecMat2DC::process() {
  setDataValid(0);
  rt::Object* source = dataSource();
  if (!source_ready(this, source)) return this;
  const auto* src = static_cast<const datamat*>(ask_ptr(source, dataSelector()));
  const auto* area = static_cast<const windowInfo*>(ask_ptr(source, windowSel_));
  if (!src || !area) return this;
  // The last row's index, from the height in the low half of the extent. run() uses it to turn the
  // surface records to the camera's row order.
  const int flipRow = int(worldCoordExtent() & 0xFFFF) - 1;
  if (int err = run(src, area, flipRow)) {
    report_library_error(masterModel(), err);
    return this;
  }
  if (trimA) trimA->number(int(trim->number()));
  if (trimModeA) trimModeA->selectionKey(trimMode->selectionKey());
  filterA->selectionKey(filter->selectionKey());
  // With the filter off its type, trim and size had no part in the result, so their attributes
  // keep what they showed before.
  if (filter->selectionKey() != 0) {
    filterTypeA->selectionKey(filterType->selectionKey());
    filterTrimA->state(filterTrim->state());
    filterSizeA->selectionKey(filterSize->selectionKey());
  }
  removeA->selectionKey(remove->selectionKey());
  setDataValid(1);
  setDataStale(0);
  return this;
}

int PoleTipRecMat2DC::run(const datamat* src, const windowInfo* area, int flipRow) {
  const int trimCount = trim ? int(trim->number()) : 0;
  const int outer = trimMode && trimMode->selectionKey() == 1;
  const int32_t filterKey = filter->selectionKey();
  const int32_t typeKey = filterType->selectionKey();
  // The parameter and the argument have opposite senses: trimming on, the default, means edges are
  // not kept.
  const int keepEdges = filterTrim->state() ? 0 : 1;
  const int size = filterSize->selectionKey();
  const int32_t removeKey = remove->selectionKey();
  // Tested before the map is resized, so a window reaching outside the source leaves the previous
  // map's size alone.
  if (!wn_inside(area, &src->window)) return ERR_IMPROPER_WINDOW;
  if (int err = sizeTo(area->x, area->y, area->width, area->height)) return err;
  int err = mt_extract(src, &map_);
  if (!err && trimCount >= 1) err = mt_trim_data_mode(&map_, nullptr, trimCount, outer);
  if (!err && filterKey != 0) {
    // Key 1 is low-pass and 2 is high-pass. The same three filters serve both, and this flag
    // selects the kind of output.
    const int high = filterKey == 2;
    if (typeKey == 0)
      err = mt_filter_average(&map_, &map_.window, size, size, high, keepEdges);
    else if (typeKey == 1)
      err = mt_filter_median(&map_, &map_.window, size, size, high, keepEdges);
    else
      err = mt_filter_2sigma(&map_, &map_.window, size, size, high, keepEdges);
  }
  windowInfo fw{};
  // Searched after trimming and filtering, since both can change where valid data lie. The radius,
  // the fits, the subtraction and the peak-valley values all use this window.
  if (!err) err = mt_find_data_window(&map_, nullptr, &fw);
  if (err) return err;
  fitWindow = fw;
  {
    // Measured from the fit window's integer centre, as every map cell measures its radius.
    int32_t radius2 = 0;
    if ((err = mt_max_valid_radius2(&map_, &fw, &radius2))) return err;
    // The search gives the largest squared distance of a valid pixel from the centre, so 2500
    // becomes a radius of 50 pixels.
    radius_ = std::sqrt(double(radius2));
  }
  allSurfInfo all{};
  // The surfaces are fitted whatever is to be removed, and before anything is. The plane, sphere
  // and cylinder records therefore describe the window as it was, even when the map shown has been
  // levelled.
  if ((err = fi_fit_all_surfs(&map_, &fw, &all))) return err;
  surfInfo piston{};
  all_surf_info_split(&all, &piston, &plane, &sphere, &cylinder);
  // The records carry the coefficients only: no rms or point count.
  for (surfInfo* s : {&plane, &sphere, &cylinder}) {
    s->rms = 0;
    s->npoints = 0;
  }
  if (removeKey > 0) {
    piston.center_x = piston.center_y = -1;
    // Key 1 takes the piston, 3 the plane and 7 the sphere; any other positive key takes the
    // cylinder. Key 0 skips the block and leaves the heights as they are.
    const surfInfo* fit = removeKey == 1 ? &piston : removeKey == 3 ? &plane : removeKey == 7 ? &sphere : &cylinder;
    // The limits are the smallest 32-bit integer and one less than kNoData, so that a computed
    // height cannot turn into the marker for missing data.
    if ((err = mt_subtract_fit(&map_, &fw, fit, -2147483647 - 1, kNoData - 1))) return err;
  }
  // The flip has to wait until after the subtraction, which needs the coefficients in the map's
  // own row order. From here on the records suit readers that count rows the camera's way.
  for (surfInfo* s : {&plane, &sphere, &cylinder}) surf_info_flip_y(s, flipRow);
  return pv_peakval(&map_, &fw, &pv_);
}

// ---------------------------------------------------------------------------------------------
// Etch Area Map

PoleTipEtchMatDC* PoleTipEtchMatDC::masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                                          rt::Object* height) {
  auto* c = static_cast<PoleTipEtchMatDC*>(MatDC::masterModelNew(cls ? cls : staticClass(), model));
  if (!c) return nullptr;
  c->identSTR("D_ETCH_AREA_REC_MAT");
  c->regions = watched(new_sel("P_ETCH_REGIONS", "Etch Regions:", {{0, "All Sides"}, {1, "Top/Bottom"}}, 0, false), c);
  c->trim = watched(ptr_map_cells_new_number("P_TRIM_CNT", "Trim:", 0, 0, NAN), c);
  c->trimMode = watched(new_sel("P_TRIM_MODE", "Trim Mode:", {{0, "All"}, {1, "Outside"}}, 0, false), c);
  PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(nullptr, model, kPixels,
                                                                                              lateral, kCounts, height);
  pv->menuKey(0);
  c->peakvalDC(pv);
  c->addChild(pv);
  DataCell* avg = new_result(AvgHtDC::staticClass(), model, kCounts, height);
  // The general average-height result gets a label and an identifier of its own for the etch area.
  avg->labelSTR("AvgHt")->identSTR("D_AVGHT_ETCH");
  c->addChild(avg);
  c->addChild(new_height_field(model, height, "rms", "D_ETCH_RMS", &c->rms, 9, 2));
  c->addChild(new_height_field(model, height, "Max Etch Depth", "D_MAX_ETCH_DEPTH", &c->maxEtchDepth, 9, 2));
  DataCell* np = NpDC::masterModelNew(nullptr, model);
  np->labelSTR("Points");
  c->addChild(np);
  c->addChild(new_height_field(model, height, "Pole Trim Depth Left", "D_PTD_LEFT", &c->trimLeft, 7, 3));
  c->addChild(new_height_field(model, height, "Pole Trim Depth Right", "D_PTD_RIGHT", &c->trimRight, 7, 3));
  c->addChild(new_height_field(model, height, "Pole Trim Depth L&R", "D_PTD_LR", &c->trimLR, 7, 3));
  c->addChild(new_height_field(model, height, "Undershoot Trim Depth Top", "D_UTD_TOP", &c->undershootTop, 7, 3));
  c->addChild(
      new_height_field(model, height, "Undershoot Trim Depth Bottom", "D_UTD_BOTTOM", &c->undershootBottom, 7, 3));
  c->addChild(new_height_field(model, height, "Undershoot Trim Depth T&B", "D_UTD_TB", &c->undershootTB, 7, 3));
  c->addChild(FcPlotDC::masterModelUnits(nullptr, model, kPixels, lateral, kCounts, height));
  return c;
}

const rt::Class* PoleTipEtchMatDC::configClass() { return rt::class_named("DataVwCfg"); }
uint32_t PoleTipEtchMatDC::worldCoordExtent() const { return camera_extent(masterModel()); }

void PoleTipEtchMatDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  // The sender is tested first, so that a null sender does not match a parameter that is not set.
  if (aspect == rt::sel<"changed"> && sender && (sender == regions || sender == trim || sender == trimMode))
    setDataStale(1);
}

void PoleTipEtchMatDC::terminate() {
  for (rt::Object* p : {static_cast<rt::Object*>(regions), static_cast<rt::Object*>(trim),
                        static_cast<rt::Object*>(trimMode)})
    if (p) p->removeDependent(this);
  MatDC::terminate();
}

DataCell* PoleTipEtchMatDC::process() {
  setDataValid(0);
  // run() writes a depth only when its region exists. Emptying all of them here keeps a region
  // that has disappeared from showing its former depth.
  for (double* f : {&rms, &maxEtchDepth, &trimLeft, &trimRight, &trimLR, &undershootTop, &undershootBottom,
                    &undershootTB})
    *f = kNone;
  rt::Object* source = dataSource();
  if (!source_ready(this, source)) return this;
  const auto* etch = static_cast<const datamat*>(ask_ptr(source, dataSelector()));
  // The window comes from the same source as the data but under a fixed name, and without it there
  // is nothing to run on.
  const auto* area = static_cast<const windowInfo*>(ask_ptr(source, rt::sel<"etchRegionWindow">));
  if (!etch || !area) return this;
  if (int err = run(source, etch, area)) {
    report_library_error(masterModel(), err);
    return this;
  }
  setDataValid(1);
  setDataStale(0);
  return this;
}

namespace {

// The mean of the cell's map over a region cut to the etch window, in a working map of its own;
// false when the region is empty or holds no valid point.
bool region_mean(const datamat* map, const windowInfo& e, int x, int y, int w, int h, SliderWorkMap* out, double* mean) {
  // A pole that touches or crosses the edge of the etch window gives a width or height of zero or
  // less. That is tested on the full integers, before they are narrowed to 16 bits.
  if (w <= 0 || h <= 0) return false;
  const windowInfo r{int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
  windowInfo cut{};
  if (wn_intersect(&r, &e, &cut) || cut.width <= 0 || cut.height <= 0) return false;
  // The window must be set before the allocation, which takes its size from it. A failure from
  // here on also counts as no region: the depth stays empty and the run continues. The caller
  // keeps out, because pair_mean needs its points again.
  out->m.window = cut;
  if (dm_alloc_data(&out->m)) return false;
  if (mt_extract(map, &out->m)) return false;
  return mt_mean(&out->m, nullptr, mean) == 0;
}

// The mean over the points of two regions together, or the one that exists.
int pair_mean(const SliderWorkMap& a, bool haveA, double meanA, const SliderWorkMap& b, bool haveB, double meanB, double* out) {
  // Pooling the points weights each region by its size, which averaging the two means would not.
  // With 100 points at 2 and 300 points at 6 the answer is 2000 / 400 = 5, not 4.
  if (haveA && haveB) {
    SliderWorkMap both;
    wn_union(&a.m.window, &b.m.window, &both.m.window);
    if (int err = dm_alloc_data(&both.m)) return err;
    // The union can also cover ground between the two regions. Marked as no data, it does not
    // enter the mean.
    mt_fill(&both.m, kNoData);
    if (int err = mt_insert(&a.m, &both.m)) return err;
    if (int err = mt_insert(&b.m, &both.m)) return err;
    return mt_mean(&both.m, nullptr, out);
  }
  // With one region its mean is passed on as it is. With neither, out is not written and keeps the
  // empty value from process().
  if (haveA) *out = meanA;
  if (haveB) *out = meanB;
  return 0;
}

}  // namespace

int PoleTipEtchMatDC::run(rt::Object* parent, const datamat* etch, const windowInfo* area) {
  const windowInfo e = *area;
  if (int err = sizeTo(e.x, e.y, e.width, e.height)) return err;
  if (int err = mt_extract(etch, &map_)) return err;
  const int trimCount = int(trim->number());
  if (trimCount >= 1)
    if (int err = mt_trim_data_mode(&map_, nullptr, trimCount, trimMode->selectionKey() == 1)) return err;
  surfInfo fit{};
  double fitRms = 0;
  // Only the rms of this fit is used. The surface is not removed from map_, so the depths below
  // are read from the heights as the source levelled them.
  if (int err = fi_fit_poly_surf(&map_, &e, 1, &fit, &fitRms)) return err;
  rms = fitRms;
  int32_t lo = 0, hi = 0;
  // Depth is a signed height here, so the deepest point is the minimum: a lowest value of -120
  // counts is stored as -120. If the search fails, the field stays empty.
  if (mt_min_max(&map_, &lo, &hi) == 0) maxEtchDepth = lo;

  const bool allSides = regions->selectionKey() == 0;
  // A source that cannot tell its number of poles is taken to have one. With three poles the
  // regions are laid around the first pole alone, otherwise around all the tip material.
  const int poles = parent->respondsTo(rt::sel<"numberPoles">) ? int(parent->perform(rt::sel<"numberPoles">).integer()) : 1;
  const rt::Sel maskOp = poles == 3 ? rt::Sel(rt::sel<"poleTipMask1">) : rt::Sel(rt::sel<"poleTipMaskAll">);
  const auto* poleMask = static_cast<const mask*>(ask_ptr(parent, maskOp));
  windowInfo p{};
  // Without a marked pole pixel there is no pole window and none of the regions around it.
  const bool havePole = poleMask && poleMask->matrix && mt_find_mask_window(poleMask, nullptr, &p) == 0;

  SliderWorkMap left, right, top, bottom;
  double ml = 0, mr = 0, mtop = 0, mbot = 0;
  // The side depths belong to the "All Sides" choice. With "Top/Bottom", or without a pole, they
  // stay empty.
  if (allSides && havePole) {
    // Left runs from the etch window's edge to the pole, right from the pole to the other edge,
    // both over the full height. With e.x = 100, e.width = 200, p.x = 160 and p.width = 40, left
    // is 60 columns wide from 100 and right is 300 - 200 = 100 columns wide from 200.
    const bool hl = region_mean(&map_, e, e.x, e.y, p.x - e.x, e.height, &left, &ml);
    const bool hr =
        region_mean(&map_, e, p.x + p.width, e.y, e.x + e.width - (p.x + p.width), e.height, &right, &mr);
    if (hl) trimLeft = ml;
    if (hr) trimRight = mr;
    if (int err = pair_mean(left, hl, ml, right, hr, mr, &trimLR)) return err;
  }
  bool ht = false, hb = false;
  if (allSides) {
    if (havePole) {
      windowInfo t{}, b{};
      const windowInfo firstCols{p.x, p.y, 2, p.height};
      const windowInfo lastCols{int16_t(p.x + p.width - 4), p.y, 3, p.height};
      // The mask is searched again within a few columns, and the top region ends at the first
      // marked row found there instead of at the pole window's top. The test comes first because
      // columns reckoned from a narrow pole can fall outside the mask: a pole 2 wide at the mask's
      // left edge would put lastCols 2 columns before it. The region is then left out.
      if (wn_inside(&firstCols, &poleMask->window) && mt_find_mask_window(poleMask, &firstCols, &t) == 0)
        ht = region_mean(&map_, e, p.x, e.y, p.width, t.y - e.y, &top, &mtop);
      if (wn_inside(&lastCols, &poleMask->window) && mt_find_mask_window(poleMask, &lastCols, &b) == 0)
        hb = region_mean(&map_, e, p.x, b.y + b.height, p.width, e.y + e.height - (b.y + b.height), &bottom, &mbot);
    }
  } else {
    // Without regard to the pole, the etch window is cut into two halves of equal height. The
    // division is whole, so 101 rows give two halves of 50.
    ht = region_mean(&map_, e, e.x, e.y, e.width, e.height / 2, &top, &mtop);
    hb = region_mean(&map_, e, e.x, e.y + e.height / 2, e.width, e.height / 2, &bottom, &mbot);
  }
  if (ht) undershootTop = mtop;
  if (hb) undershootBottom = mbot;
  // The arguments are the same flags that decided the two single depths, so the combined value
  // exists exactly when at least one of them does.
  if (int err = pair_mean(top, ht, mtop, bottom, hb, mbot, &undershootTB)) return err;
  return pv_peakval(&map_, &map_.window, &pv_);
}
