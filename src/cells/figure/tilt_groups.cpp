/*
 * Turns plane fits into tilt angles and shows them through number cells. The two groups create
 * their results in a fixed order and point each one at a double member, so process has only to
 * fill the members and mark the children stale. The third class is a single number cell whose calc
 * stores its own value. Where a fit is evaluated here, its slopes are set against the pixel size
 * from pixel_in_counts, and a 0 from there means that no angle can be given.
 */
#include "cells/figure/tilt_groups.h"

#include <cmath>
#include <numbers>

#include "cells/cell_makers.h"
#include "cells/figure/figure_sources.h"
#include "core/fit/surface_fit.h"
#include "results/unit_converters/un_cvtr.h"
#include "runtime/class_def.h"


TS_CLASS(Tilt2DC, MnuDC, TS_DATACELL_DESC "i@@ddddd", rt::Archivable::yes,
         TS_FIELDS(heightUnits_, heightConverter_, angleConverter_, tiltX_, tiltY_, tiltMag_, tiltAng_, tiltZMag_),
         TS_FACTORY("masterModel:heightUnits:heightUnitsConverter:", make), TS_OP("tiltXNumDC", tiltXNumDC),
         TS_OP("tiltYNumDC", tiltYNumDC), TS_OP("tiltMagNumDC", tiltMagNumDC), TS_OP("tiltAngNumDC", tiltAngNumDC),
         TS_OP("tiltZMagNumDC", tiltZMagNumDC));
TS_CLASS(TltDC, MnuDC, TS_DATACELL_DESC, rt::Archivable::yes, TS_FIELDS(),
         TS_FACTORY("masterModel:angleUnitsConverter:", make), TS_OP("tiltXNumDC", tiltXNumDC),
         TS_OP("tiltYNumDC", tiltYNumDC), TS_OP("tiltMagNumDC", tiltMagNumDC), TS_OP("tiltAngNumDC", tiltAngNumDC));
TS_CLASS(TltAngDC, NumDC, TS_NUMDC_DESC "i@", rt::Archivable::yes, TS_FIELDS(heightUnits_, heightConverter_),
         ::rt::class_op<"masterModel:heightUnits:heightUnitsConverter:angleUnitsConverter:", &TltAngDC::make>());

namespace {

// The four angles every tilt group shows, in the order of a tiltInfo record.
constexpr struct {
  // The position of a row becomes the index of its result cell, so bindResults and the numbered
  // accessors depend on this order.
  const char* label;
  const char* ident;
} kTiltResults[] = {{"Tilt X", "D_TILT_X"}, {"Tilt Y", "D_TILT_Y"}, {"TltMag", "D_TILT_MAG"}, {"TltAng", "D_TILT_ANG"}};

template <class T>
T* new_group(const rt::Class* cls, rt::Object* model) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : T::staticClass(), model);
  // The caller may pass its own class, so the object is checked before the cast; a class outside
  // T's family gives null.
  if (!d || !d->isKindOf(T::staticClass())) return nullptr;
  d->labelSTR("Tilt")->identSTR("D_TILT")->menuKey(3);
  return static_cast<T*>(d);
}

}  // namespace

double figure::pixel_in_counts(rt::Object* model, rt::Object* heightConverter) {
  const double r = model_lateral_res(model);
  // Zero is answered before the converter is used, so callers can test the result for a missing
  // calibration.
  if (r == 0) return 0;
  return convert_units(heightConverter, r, kUnitMeters, kUnitQuors);
}

// ---- the tilt of test area 1

Tilt2DC* Tilt2DC::make(const rt::Class* cls, rt::Object* model, int32_t heightUnits, rt::Object* heightConverter) {
  auto* g = new_group<Tilt2DC>(cls, model);
  if (!g) return nullptr;
  g->heightUnits_ = heightUnits;
  g->heightConverter_ = heightConverter;
  g->angleConverter_ = rt::make<AnUnCvtr>();
  // The row is taken by reference because its address is compared with that of the last row: the
  // direction gets precision 4, the three tilts get 11. All four cells share the converter made
  // above.
  for (const auto& r : kTiltResults)
    if (NumDC* n = g->addResult(NumDC::staticClass(), r.label, r.ident, figure::kRadians, g->angleConverter_))
      n->dataType('d')->internalPrec(&r == &kTiltResults[3] ? 4 : 11);
  // This must be the fifth result added, since bindResults and tiltZMagNumDC look for it at index
  // 4.
  if (NumDC* n = g->addResult(NumDC::staticClass(), "TltZMag", "D_TILT_ZMAG", heightUnits, heightConverter)) {
    n->dataType('d');
    // A height across the data: no user scale or offset applies.
    n->mappingMgr(nullptr);
  }
  g->bindResults();
  return g;
}

// The cells hold addresses inside this object. An object built by its archive constructor has not
// been through make, so process binds again before it uses the cells.
void Tilt2DC::bindResults() {
  double* fields[4] = {&tiltX_, &tiltY_, &tiltMag_, &tiltAng_};
  for (int i = 0; i < 4; ++i)
    if (NumDC* n = result(i)) n->dataPtr(fields[i]);
  if (NumDC* n = result(4)) n->dataPtr(&tiltZMag_);
}

// The children are marked stale before the first exit, so they are refreshed even when this pass
// ends without a valid tilt.
DataCell* Tilt2DC::process() {
  setDataValid(0);
  bindResults();
  childrenSetDataStaleAll(1);
  if (model_lateral_res(masterModel()) == 0 || !sourceReady()) return this;
  rt::Object* source = dataSource();
  const auto* plane = figure::record<const surfInfo>(source, rt::sel<"T1_plnSurfInfoPtr">);
  const auto* map = figure::record<const datamat>(source, rt::sel<"T1_datamatPtr">);
  // Only the plane is required. A missing map costs the group nothing but "TltZMag".
  if (!plane) return this;
  // The slopes are phase counts a pixel whatever unit "TltZMag" shows.
  const double s = figure::pixel_in_counts(masterModel(), heightConverter_);
  tiltInfo t{};
  fi_tilt_angles(plane, s, &t);
  tiltX_ = t.x_tilt, tiltY_ = t.y_tilt, tiltMag_ = t.tilt_mag, tiltAng_ = t.tilt_ang;
  double z = 0;
  // The rise needs the tilt record filled just above, so this call has to follow fi_tilt_angles. A
  // nonzero return gives no value here while the four angles remain valid.
  tiltZMag_ = map && fi_tilt_z_mag(map, &t, s, &z) == 0 ? z : kNoValue;
  setDataValid(1);
  setDataStale(0);
  return this;
}

void Tilt2DC::terminate() {
  // The results hold the converter: they go first.
  freeChildren();
  // Clearing the pointer after the free keeps a repeated call from freeing the converter twice.
  if (angleConverter_) angleConverter_->free();
  angleConverter_ = nullptr;
  MnuDC::terminate();
}

// ---- a tilt record of another cell

TltDC* TltDC::make(const rt::Class* cls, rt::Object* model, rt::Object* angleConverter) {
  auto* g = new_group<TltDC>(cls, model);
  if (!g) return nullptr;
  for (const auto& r : kTiltResults)
    if (NumDC* n = g->addResult(NumDC::staticClass(), r.label, r.ident, figure::kRadians, angleConverter))
      n->dataType('d')->internalPrec(8);
  g->bindResults();
  return g;
}

// The cells point into tilt_, so process can overwrite the whole record in place and the addresses
// stay good.
void TltDC::bindResults() {
  double* fields[4] = {&tilt_.x_tilt, &tilt_.y_tilt, &tilt_.tilt_mag, &tilt_.tilt_ang};
  for (int i = 0; i < 4; ++i)
    if (NumDC* n = result(i)) n->dataPtr(fields[i]);
}

DataCell* TltDC::process() {
  setDataValid(0);
  bindResults();
  childrenSetDataStaleAll(1);
  if (!sourceReady()) return this;
  const auto* t = figure::record<const tiltInfo>(dataSource(), dataSelector());
  if (!t) return this;
  // The record is copied, so the shown angles do not depend on how long the source keeps its own.
  tilt_ = *t;
  setDataValid(1);
  setDataStale(0);
  return this;
}

// ---- the folded direction

TltAngDC* TltAngDC::make(const rt::Class* cls, rt::Object* model, int32_t heightUnits, rt::Object* heightConverter,
                         rt::Object* angleConverter) {
  NumDC* n = NumDC::masterModelInternalUnitsUnitsConverter(cls ? cls : staticClass(), model, figure::kRadians,
                                                           angleConverter);
  if (!n || !n->isKindOf(staticClass())) return nullptr;
  auto* c = static_cast<TltAngDC*>(n);
  c->labelSTR("Tilt Angle")->identSTR("D_TLT_ANG")->menuKey(3);
  c->internalPrec(8);
  c->dataSelector(rt::sel<"plnSurfInfoPtr">);
  c->heightUnits_ = heightUnits;
  c->heightConverter_ = heightConverter;
  return c;
}

// The slope's direction and its opposite lie on one line, so half a turn may be added or taken
// away. An angle of 3pi/4 becomes -pi/4, and -2.0 becomes about 1.14. At most one half turn is
// applied, which is enough for inputs within +-3pi/2.
double TltAngDC::folded(double d) {
  constexpr double kHalfPi = std::numbers::pi / 2;
  if (d > kHalfPi) return d - std::numbers::pi;
  if (d < -kHalfPi) return d + std::numbers::pi;
  return d;
}

// No value is stored first, so a missing calibration or plane shows as no value instead of the
// previous angle. The return is 0 in those cases too.
int32_t TltAngDC::calc() {
  storeValue(kNoValue);
  const double s = figure::pixel_in_counts(masterModel(), heightConverter_);
  if (s == 0) return 0;
  const auto* plane = figure::record<const surfInfo>(dataSource(), dataSelector());
  if (!plane) return 0;
  tiltInfo t{};
  // The direction is the return value of the fit call; the record it also fills is not used
  // further.
  storeValue(folded(fi_tilt_angles(plane, s, &t)));
  return 0;
}
