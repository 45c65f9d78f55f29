/*
 * Computes flatness figures for a surface map in one cell and for slider rails in another. The
 * first runs a minimum zone search over the whole map and keeps the zone and its plane; the second
 * compares fitted rail planes with the slider's plane at the rail corners. In both, make builds
 * child cells that read the group's own fields through pointers or an operation, and process fills
 * those fields. process drops the valid flag first and sets it again only after the results are
 * stored.
 */
#include "cells/figure/flatness_results.h"

#include <algorithm>

#include "analysis/surf_info_helpers.h"
#include "analysis/wavelength_tuning/min_zone_flatness.h"
#include "cells/cell_makers.h"
#include "cells/figure/figure_sources.h"
#include "core/fit/surface_fit.h"
#include "core/window.h"
#include "results/figure/figure_results.h"
#include "runtime/class_def.h"


// plane_ is not among the listed fields, so it has to come from a run of process.
TS_CLASS(IsoFlatness2DC, MnuDC, TS_DATACELL_DESC "i@*d", rt::Archivable::yes,
         TS_FIELDS(heightUnits_, heightConverter_, extentSel_, flatness_),
         ::rt::class_op<"masterModel:lateralUnits:lateralUnitsConverter:heightUnits:heightUnitsConverter:",
                        &IsoFlatness2DC::make>(),
         TS_OP("planeSurfInfoPtr", planeSurfInfoPtr), TS_OP("worldCoordExtentSelector:", worldCoordExtentSelector),
         TS_OP("worldCoordExtent", worldCoordExtent));
TS_CLASS(MHFlatnessDC, MnuDC, TS_DATACELL_DESC "iddd", rt::Archivable::yes,
         TS_FIELDS(useCenterRail_, high_, low_, flatness_),
         ::rt::class_op<"masterModel:heightUnits:heightUnitsConverter:useCenterRail:", &MHFlatnessDC::make>());

namespace {

// The world y extent less one, by which fit records turn to world orientation.
int world_flip(uint32_t extent) { return int(extent & 0xFFFF) - 1; }

}  // namespace

// ---- minimum zone and its tilt

IsoFlatness2DC* IsoFlatness2DC::make(const rt::Class* cls, rt::Object* model, int32_t lateralUnits,
                                     rt::Object* lateral, int32_t heightUnits, rt::Object* height) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : staticClass(), model);
  // The class is checked before the cast, since the factory is only known to return some DataCell.
  if (!d || !d->isKindOf(staticClass())) return nullptr;
  auto* g = static_cast<IsoFlatness2DC*>(d);
  g->labelSTR("ISO Flatness and Tilt")->identSTR("D_ISO_FLATNESS_AND_TILT")->menuKey(3);
  g->dataSelector(rt::sel<"datamatPtr">);
  g->heightUnits_ = heightUnits;
  g->heightConverter_ = height;
  if (NumDC* n = g->addResult(NumDC::staticClass(), "ISO Flatness", "D_ISO_FLATNESS", heightUnits, height)) {
    n->dataType('d');
    n->dataPtr(&g->flatness_);
  }
  if (TiltDC* t = TiltDC::masterModelLateralHeight(nullptr, model, lateralUnits, lateral, heightUnits, height)) {
    t->dataSelector(rt::sel<"planeSurfInfoPtr">);
    t->tiltXNumDC()->labelSTR("Tilt X (ISO Flatness)");
    t->tiltYNumDC()->labelSTR("Tilt Y (ISO Flatness)");
    t->tiltMagNumDC()->labelSTR("TltMag (ISO Flatness)");
    t->tiltAngNumDC()->labelSTR("TltAng (ISO Flatness)");
    g->addChild(t);
  }
  return g;
}

IsoFlatness2DC* IsoFlatness2DC::worldCoordExtentSelector(rt::Sel s) {
  extentSel_ = s;
  return this;
}

// Asks the data source when a selector is set and the source answers it; otherwise the camera's
// extent is used.
uint32_t IsoFlatness2DC::worldCoordExtent() {
  rt::Object* source = dataSource();
  if (extentSel_ && source && source->respondsTo(extentSel_))
    return static_cast<uint32_t>(source->perform(extentSel_).integer());
  return camera_extent(masterModel());
}

DataCell* IsoFlatness2DC::process() {
  setDataValid(0);
  // Bound again on every run, so the result points at this object's field even when the cell did
  // not come from make.
  if (NumDC* n = result(0)) n->dataPtr(&flatness_);
  childrenSetDataStaleAll(1);
  // Old numbers are cleared before the first early return, so a run that stops leaves no value and
  // an empty plane.
  flatness_ = kNoValue;
  plane_ = surfInfo{};
  if (!sourceReady()) return this;
  const auto* m = figure::record<const datamat>(dataSource(), dataSelector());
  const double res = model_lateral_res(masterModel());
  if (!m || res == 0) return this;
  // Only the low 16 bits of the extent count: 0x028001E0 holds 0x01E0, which is 480, and gives a
  // flip of 479.
  const int flip = world_flip(worldCoordExtent());
  // The length of one height unit, in metres like the pixel.
  const double unit = convert_units(heightConverter_, 1.0, heightUnits_, kUnitMeters);
  double zone = kNoValue;
  if (int err = iso_flatness_min_zone(m, nullptr, nullptr, nullptr, &zone, &plane_, 0, res, unit)) {
    // The search's failure is the application's to show; the measurement goes on.
    if (rt::Object* model = masterModel()) model->perform(rt::sel<"tberrNum:">, err);
    // The search writes straight into plane_, so a failure may leave part of a plane there. The
    // zone went to a local, and flatness_ still holds no value.
    plane_ = surfInfo{};
    return this;
  }
  flatness_ = zone;
  // The plane is turned only after the search, which works in the map's own rows.
  surf_info_flip_y(&plane_, flip);
  setDataValid(1);
  setDataStale(0);
  return this;
}

// ---- slider rails

MHFlatnessDC* MHFlatnessDC::make(const rt::Class* cls, rt::Object* model, int32_t heightUnits, rt::Object* height,
                                 int32_t useCenterRail) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : staticClass(), model);
  if (!d || !d->isKindOf(staticClass())) return nullptr;
  auto* g = static_cast<MHFlatnessDC*>(d);
  g->useCenterRail_ = useCenterRail;
  g->menuKey(3);
  const bool centre = useCenterRail != 0;
  g->labelSTR(centre ? "Flatness" : "Flatness 2")->identSTR(centre ? "D_FLATNESS" : "D_FLATNESS_2");
  const char* labels[2][3] = {{"HighPt 2", "LowPt 2", "Flatness 2"}, {"HighPt", "LowPt", "Flatness"}};
  const char* idents[3] = {"D_HIGH_PT", "D_LOW_PT", "D_FLATNESS"};
  // The order high, low, flatness is the one bind relies on. The flag picks the label row: 0 takes
  // the names ending in 2, anything else the plain ones.
  for (int i = 0; i < 3; ++i)
    if (NumDC* n = g->addResult(NumDC::staticClass(), labels[centre][i], idents[i], heightUnits, height))
      n->dataType('d');
  g->bind();
  return g;
}

// Ties result i to field i, so the array must keep the order in which make added the results.
// process calls it too, for cells that make did not build.
void MHFlatnessDC::bind() {
  double* fields[3] = {&high_, &low_, &flatness_};
  for (int i = 0; i < 3; ++i)
    if (NumDC* n = result(i)) n->dataPtr(fields[i]);
}

// Takes the height of each rail plane above the slider plane at the rail window's four corners and
// keeps the extremes. Early returns leave the three fields as they were, with the valid flag at 0.
DataCell* MHFlatnessDC::process() {
  setDataValid(0);
  bind();
  childrenSetDataStaleAll(1);
  if (!sourceReady()) return this;
  rt::Object* parent = dataSource();
  const int flip = world_flip(static_cast<uint32_t>(figure::number(parent, rt::sel<"worldCoordExtent">, 0)));
  // A rail: its window and its plane in world orientation.
  struct Rail {
    rt::Sel window, plane;
  };
  Rail rails[3] = {{rt::sel<"L_windowInfoPtr">, rt::sel<"L_plnSurfInfoPtr">},
                   {rt::sel<"R_windowInfoPtr">, rt::sel<"R_plnSurfInfoPtr">},
                   {rt::sel<"C_windowInfoPtr">, rt::sel<"C_plnSurfInfoPtr">}};
  const auto* sliderPlane = figure::record<const surfInfo>(parent, rt::sel<"plnSurfInfoPtr">);
  if (!sliderPlane) return this;
  // A copy is turned, because the record belongs to the parent and must keep its own orientation.
  surfInfo slider = *sliderPlane;
  surf_info_flip_y(&slider, flip);
  // The centre rail only where the group uses it and the parent has one; a parent that says it
  // has one but offers no window or plane is taken as having none.
  const bool centre = useCenterRail_ && figure::number(parent, rt::sel<"C_dataValid">, 0) == 1;
  const int count = centre ? 3 : 2;
  // Both extremes start at 0, so the slider plane itself counts: corners between 2 and 5 give high
  // 5, low 0 and flatness 5, while corners from -3 to 5 give 8.
  double high = 0, low = 0;
  for (int r = 0; r < count; ++r) {
    const auto* w = figure::record<const windowInfo>(parent, rails[r].window);
    const auto* p = figure::record<const surfInfo>(parent, rails[r].plane);
    if (!w || !p) {
      // Index 2 is the centre rail, which can be dropped while the side rails still count. Without
      // either side rail there is no result.
      if (r == 2) break;
      return this;
    }
    surfInfo rail = *p;
    surf_info_flip_y(&rail, flip);
    int16_t corners[8];
    wn_corners(w, corners);
    // The difference of two planes is linear, so over a rectangular window its extremes lie at the
    // corners and no inner point needs checking.
    for (int k = 0; k < 4; ++k) {
      int32_t h = 0, base = 0;
      int err = mt_fit_value_at(&rail, corners[2 * k], corners[2 * k + 1], &h);
      if (!err) err = mt_fit_value_at(&slider, corners[2 * k], corners[2 * k + 1], &base);
      if (err) {
        report_library_error(masterModel(), err);
        return this;
      }
      // Widened before subtracting, since 2000000000 less -2000000000 does not fit in 32 bits.
      const double d = double(h) - base;
      high = std::max(high, d);
      low = std::min(low, d);
    }
  }
  // Stored only after every rail has been evaluated, so an error midway cannot mix new and old
  // values.
  high_ = high;
  low_ = low;
  flatness_ = high - low;
  setDataValid(1);
  setDataStale(0);
  return this;
}
