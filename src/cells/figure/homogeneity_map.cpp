/*
 * Copies the homogeneity map of the application, applies the default mask, and turns the copy into
 * numbers, fitted surfaces and child cells for results and plots. Each run of the map cell starts
 * not valid, reads the source through its selectors, and sets itself valid only after the last
 * fit, so an early return leaves nothing presented as a result. The child cells fetch their values
 * by operation name from the cell that holds them. The profile cell adds its own results and plot
 * and leaves the profile work to its base class, after turning away the definitions it cannot
 * handle.
 */
#include "cells/figure/homogeneity_map.h"

#include <cmath>

#include "analysis/surf_info_helpers.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "cells/cell_makers.h"
#include "cells/profiles/profile_result_cells.h"
#include "cells/profiles/slice_plot_cells.h"
#include "cells/figure/figure_sources.h"
#include "core/fit/surface_fit.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/matrix_copy.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"
#include "model/startup/error_text.h"
#include "plot_cells/plot_data_cells.h"
#include "results/figure/figure_results.h"
#include "results/numeric/map_results.h"
#include "results/numeric/result_groups.h"
#include "runtime/class_def.h"


// The names given here are what the child cells perform, so "phomPV" and "phomRMS" must match the
// selectors in createResults. Only the two ratios and the radius are listed as fields; process
// rebuilds the window and the surface records.
TS_CLASS(PHomMatDC, MatDC, TS_DATASET_DESC "@ddd", rt::Archivable::yes, TS_FIELDS(phomPV_, phomRMS_, radius_),
         TS_FACTORY("masterModel:", make), TS_OP("createResults", createResults), TS_OP("createPlots", createPlots),
         TS_OP("phomPV", phomPV), TS_OP("phomRMS", phomRMS), TS_OP("sphSurfInfoPtr", sphSurfInfoPtr),
         TS_OP("cylSurfInfoPtr", cylSurfInfoPtr), TS_OP("allSurfInfoPtr", allSurfInfoPtr),
         TS_OP("windowInfoPtr", dataWindowPtr), TS_OP("radius", radius), TS_OP("worldCoordExtent", worldCoordExtent));

TS_CLASS(PHomSlcDC, SlcDC, TS_DATASET_DESC "@dd*cddii@@", rt::Archivable::yes,
         TS_FIELDS(heightConverter_, lateralConverter_), TS_FACTORY("masterModel:", make),
         TS_OP("createResults", createResults), TS_OP("createPlots", createPlots));

// A subclass may be passed as cls; the kind is checked before the cast because the base maker
// returns a plain MatDC pointer. The dependency added at the end is what brings mask changes to
// updateBecause, and terminate takes it away again.
PHomMatDC* PHomMatDC::make(const rt::Class* cls, rt::Object* model) {
  MatDC* m = MatDC::masterModelNew(cls ? cls : staticClass(), model);
  if (!m || !m->isKindOf(staticClass())) return nullptr;
  auto* c = static_cast<PHomMatDC*>(m);
  c->labelSTR("Phase Map")->identSTR("D_MAT");
  c->createResults();
  c->createPlots();
  if (model) model->addDependent(c);
  return c;
}

PHomMatDC* PHomMatDC::createResults() {
  rt::Object* model = masterModel();
  rt::Object* height = model_converter(model, rt::sel<"heightUnitsConverter">);
  rt::Object* lateral = model_converter(model, rt::sel<"lateralUnitsConverter">);
  rt::Object* angle = model_converter(model, rt::sel<"angleUnitsConverter">);
  if (PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
          PvDC::staticClass(), model, figure::kPixels, lateral, kUnitQuors, height)) {
    // This cell reads its peak/valley from the map cell, which also keeps hold of it through
    // peakvalDC.
    pv->dataSource(this);
    peakvalDC(pv);
    addChild(pv);
  }
  // The two ratios have no unit, so these cells get no converter, unlike the height and angle
  // results around them.
  for (auto [label, ident, op] : {std::tuple{"Homogeneity", "D_PHOM", rt::Sel(rt::sel<"phomPV">)},
                                  std::tuple{"Homogeneity RMS", "D_PHOM_RMS", rt::Sel(rt::sel<"phomRMS">)}}) {
    NumDC* n = NumDC::masterModelNew(NumDC::staticClass(), model);
    if (!n) continue;
    n->labelSTR(label)->identSTR(ident)->menuKey(3);
    // The operations return the address of a double, and the data type has to say so.
    n->dataType('d');
    n->dataSource(this);
    n->dataSelector(op);
    addChild(n);
  }
  for (const rt::Class* k : {PwrDC::staticClass(), PwrxDC::staticClass(), PwryDC::staticClass(), AstMagDC::staticClass()})
    if (NumDC* n = NumDC::masterModelInternalUnitsUnitsConverter(k, model, kUnitQuors, height)) addChild(n);
  if (NumDC* n = NumDC::masterModelInternalUnitsUnitsConverter(AstAngDC::staticClass(), model, figure::kRadians, angle))
    addChild(n);
  return this;
}

PHomMatDC* PHomMatDC::createPlots() {
  rt::Object* model = masterModel();
  rt::Object* height = model_converter(model, rt::sel<"heightUnitsConverter">);
  rt::Object* lateral = model_converter(model, rt::sel<"lateralUnitsConverter">);
  for (const rt::Class* k : {FcPlotDC::staticClass(), ObPlotDC::staticClass()}) {
    // The plot class is only known at run time here, so the maker is called by its selector and
    // the answer is checked to be a DataCell before it is added.
    rt::Object* p = k->perform(rt::sel<"masterModel:xyUnits:xyUnitsConverter:zUnits:zUnitsConverter:">, model,
                               int32_t{figure::kPixels}, lateral, int32_t{kUnitQuors}, height)
                        .obj();
    if (!p || !p->isKindOf(DataCell::staticClass())) continue;
    if (p->isKindOf(FcPlotDC::staticClass())) static_cast<FcPlotDC*>(p)->sliceAbility(0x3E);
    addChild(static_cast<DataCell*>(p));
  }
  return this;
}

DataCell* PHomMatDC::fail(int err) {
  report_library_error(masterModel(), err);
  return this;
}

// The order matters: copy, mask, find the window, then measure. All statistics and fits are
// confined to the window of the masked copy, and the source's own map is not masked.
DataCell* PHomMatDC::process() {
  setDataValid(0);
  phomPV_ = phomRMS_ = kNoValue;
  rt::Object* source = dataSource();
  if (!source) return this;
  // Lets the source bring its data up to date before its validity is asked.
  if (dataRequestSelector() && source->respondsTo(dataRequestSelector())) source->perform(dataRequestSelector());
  if (!figure::answers_valid(source, dataValidSelector())) return this;
  sph_ = surfInfo{};
  cyl_ = surfInfo{};
  all_ = allSurfInfo{};
  // The low 16 bits of the extent less one, used for the y flips below: 480 there gives 479.
  const int flip = int(worldCoordExtent() & 0xFFFF) - 1;
  const auto* from = figure::record<const datamat>(source, dataSelector());
  if (!from) return this;
  datamat* m = ownMap();
  if (int err = dm_resize_data(m, &from->window, 1)) return fail(err);
  if (int err = mt_copy(from, m)) return fail(err);
  rt::Object* model = masterModel();
  rt::Object* editor = model && model->respondsTo(rt::sel<"maskEditor">) ? model->perform(rt::sel<"maskEditor">).obj()
                                                                        : nullptr;
  // Without a mask editor or a default mask the whole map is used.
  if (const auto* mk = figure::record<const mask>(editor, rt::sel<"defaultMask">))
    if (int err = mt_apply_mask(mk, m, 1)) return fail(err);
  // Has to follow the mask, which can take away points at the edge and so change the window.
  if (int err = mt_find_data_window(m, nullptr, &window_)) return fail(err);
  if (int err = pv_peakval(m, &window_, peakvalInfoPtr())) return fail(err);
  if (figure::number(source, rt::sel<"phomValid">, 0) == 1) {
    double rms = 0;
    if (int err = mt_rms(m, &window_, &rms)) return fail(err);
    // The thickness is brought from metres into the height unit of the map, so that the divisions
    // below give pure ratios. A peak/valley of 50 nm over a part of 10 mm gives 0.000005.
    const double t = convert_units(model_converter(model, rt::sel<"heightUnitsConverter">),
                                   figure::number(model, rt::sel<"partThickness">, 0), kUnitMeters, kUnitQuors);
    // A part of no thickness has no homogeneity (rather than an infinite one).
    if (t != 0 && !is_no_value(t) && std::isfinite(t)) {
      phomPV_ = peakvalInfoPtr()->pv / t;
      phomRMS_ = rms / t;
    }
  }
  int32_t r2 = 0;
  if (int err = mt_max_valid_radius2(m, &window_, &r2)) return fail(err);
  // The search gives the squared radius as an integer: 10000 becomes a radius of 100.
  radius_ = std::sqrt(double(r2));
  if (int err = fi_fit_all_surfs(m, &window_, &all_)) return fail(err);
  // The split must come before the flips: the sphere and cylinder taken from an already flipped
  // record would be flipped a second time below.
  all_surf_info_split(&all_, nullptr, nullptr, &sph_, &cyl_);
  all_surf_info_flip_y(&all_, flip);
  surf_info_flip_y(&sph_, flip);
  surf_info_flip_y(&cyl_, flip);
  setDataValid(1);
  setDataStale(0);
  return this;
}

// A new mask changes every number here although the source map is the same, so the cell is marked
// stale.
void PHomMatDC::updateBecause(rt::Object* sender, rt::Sel aspect) {
  MatDC::updateBecause(sender, aspect);
  if (sender && sender == masterModel() && aspect == rt::sel<"maskEditor">) dataStale(1);
}

void PHomMatDC::terminate() {
  if (rt::Object* model = masterModel()) model->removeDependent(this);
  MatDC::terminate();
}

const rt::Class* PHomMatDC::configClass() { return rt::class_named("DataVwCfg"); }

// Takes the camera extent of the application and does not ask the data source.
uint32_t PHomMatDC::worldCoordExtent() { return camera_extent(masterModel()); }

// ---- profiles

PHomSlcDC* PHomSlcDC::make(const rt::Class* cls, rt::Object* model) {
  SlcDC* base = SlcDC::masterModelNew(cls ? cls : staticClass(), model);
  if (!base || !base->isKindOf(staticClass())) return nullptr;
  auto* c = static_cast<PHomSlcDC*>(base);
  c->labelSTR("Phase Profile")->identSTR("D_PH_SLC");
  // Both converters must be stored before the results and plots are made, since those two methods
  // read the fields.
  c->heightConverter_ = model_converter(model, rt::sel<"heightUnitsConverter">);
  c->lateralConverter_ = model_converter(model, rt::sel<"lateralUnitsConverter">);
  c->createResults();
  c->createPlots();
  return c;
}

PHomSlcDC* PHomSlcDC::createResults() {
  rt::Object* model = masterModel();
  if (PvDC* pv = PvDC::masterModelLateralUnitsLateralUnitsConverterHeightUnitsHeightUnitsConverter(
          Pv1DC::staticClass(), model, figure::kPixels, lateralConverter_, kUnitQuors, heightConverter_))
    addChild(pv);
  addChild(new_result(Rms1DC::staticClass(), model, kUnitQuors, heightConverter_));
  addChild(Np1DC::masterModelNew(nullptr, model));
  // Length, radius and size are lateral measures, held in pixels and shown through the lateral
  // converter; the heights above use the height converter.
  addChild(new_profile_array_result(model, "Length/Circum", "D_LEN", rt::sel<"lengthArray">, figure::kPixels,
                                    lateralConverter_));
  addChild(new_profile_array_result(model, "Radius", "D_RADIUS", rt::sel<"radiusArray">, figure::kPixels,
                                    lateralConverter_));
  addChild(new_profile_array_result(model, "Size", "D_Size", rt::sel<"sizeArray">, figure::kPixels, lateralConverter_));
  return this;
}

PHomSlcDC* PHomSlcDC::createPlots() {
  if (auto* p = ProfilePlotDC::made(SlcPlotDC::staticClass(), masterModel(), figure::kPixels, lateralConverter_,
                                    kUnitQuors, heightConverter_)) {
    p->canLevel(1);
    addChild(p);
  }
  return this;
}

DataCell* PHomSlcDC::process() {
  setDataValid(0);
  // Each definition is one profile here: polylines and the averaged radius have none.
  constexpr int32_t kAvgRadCtr = 6;
  // Only the first definition is looked at: if it is itself a list, the whole set is taken as
  // polylines. An empty or absent set goes on to the base class.
  rt::OrdCltn* defs = sliceDefs();
  if (sliceMode() == kAvgRadCtr || (defs && defs->size() > 0 && defs->at(0)->isKindOf(rt::OrdCltn::staticClass())))
    return this;
  return SlcDC::process();
}

// The abort flag is set even when there is no application to show the message, and the profile
// index plays no part.
bool PHomSlcDC::goOnWithoutProfile(int32_t) {
  if (rt::Object* model = masterModel()) model->perform(rt::sel<"errorNum:">, errorNumToMessage(ERR_NO_MEM));
  userAbortFlag = 1;
  return false;
}

const rt::Class* PHomSlcDC::configClass() { return rt::class_named("DataVwCfg"); }
