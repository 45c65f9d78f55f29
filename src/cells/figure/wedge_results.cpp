/*
 * Derives the wedge of a window and the angle error of a prism from the plane fitted to a measured
 * wavefront. Both set the plane's slopes against the pixel size from pixel_in_wavefront_counts and
 * then divide by a factor that depends on the part. The wedge group writes to members its result
 * cells point at, and once valid it enters itself in the application's marker list.
 * markersToVideoMonitor later draws the stored direction, and terminate takes the group off that
 * list again.
 */
#include "cells/figure/wedge_results.h"

#include <algorithm>
#include <cmath>

#include "cells/cell_makers.h"
#include "cells/figure/figure_sources.h"
#include "core/fit/surface_fit.h"
#include "core/sys_info.h"
#include "instrument/overlay_gc.h"
#include "instrument/video_overlay.h"
#include "results/unit_converters/un_cvtr.h"
#include "units/unit_functions.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"


TS_CLASS(WedgeDC, MnuDC, TS_DATACELL_DESC "i@@ddddd*", rt::Archivable::yes,
         TS_FIELDS(heightUnits_, heightConverter_, angleConverter_, wedgeX_, wedgeY_, wedgeMag_, wedgeAng_,
                   beamDeviation_, windowSel_),
         TS_FACTORY("masterModel:heightUnits:heightUnitsConverter:", make),
         TS_OP("windowInfoSelector:", windowInfoSelector), TS_OP("markersToVideoMonitor", markersToVideoMonitor),
         TS_OP("wedgeMagNumDC", wedgeMagNumDC), TS_OP("wedgeAngNumDC", wedgeAngNumDC),
         TS_OP("wedgeXNumDC", wedgeXNumDC), TS_OP("wedgeYNumDC", wedgeYNumDC),
         TS_OP("beamDeviationDC", beamDeviationDC));
TS_CLASS(PrismAngErrDC, NumDC, TS_NUMDC_DESC "@", rt::Archivable::yes, TS_FIELDS(heightConverter_),
         ::rt::class_op<"masterModel:internalUnits:unitsConverter:heightUnitsConverter:", &PrismAngErrDC::make>());

double figure::pixel_in_wavefront_counts(rt::Object* model) {
  const double r = model_lateral_res(model);
  // This zero is the callers' sign that no slope can be turned into an angle; it is answered
  // before the phase resolution and wavelength are read.
  if (r == 0) return 0;
  const auto res = static_cast<int32_t>(number(model, rt::sel<"quorPhaseRes">, 0));
  const double lambda = number(model, rt::sel<"wavelengthIn">, 0);
  return height_to_phase_counts(res, r, 1.0, lambda, lambda, kUnitMeters);
}

// ---- the wedge

WedgeDC* WedgeDC::make(const rt::Class* cls, rt::Object* model, int32_t heightUnits, rt::Object* heightConverter) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : staticClass(), model);
  if (!d || !d->isKindOf(staticClass())) return nullptr;
  auto* g = static_cast<WedgeDC*>(d);
  g->labelSTR("Wedge")->identSTR("D_WEDGE")->menuKey(3);
  g->dataSelector(rt::sel<"plnSurfInfoPtr">);
  g->heightUnits_ = heightUnits;
  g->heightConverter_ = heightConverter;
  g->angleConverter_ = rt::make<AnUnCvtr>();
  static constexpr struct {
    const char* label;
    const char* ident;
    int32_t precision;
  } kResults[] = {{"Wedge Mag", "D_WEDGE_MAG", 11},
                  {"Wedge Ang", "D_WEDGE_ANG", 4},
                  {"Wedge X", "D_WEDGE_X", 11},
                  {"Wedge Y", "D_WEDGE_Y", 11},
                  {"Beam Deviation", "D_BEAM_DEVIATION", 11}};
  // The results get their indexes from this loop, so the table, bindResults and the accessors must
  // keep the same order.
  for (const auto& r : kResults)
    if (NumDC* n = g->addResult(NumDC::staticClass(), r.label, r.ident, figure::kRadians, g->angleConverter_))
      n->dataType('d')->internalPrec(r.precision);
  g->bindResults();
  return g;
}

void WedgeDC::bindResults() {
  // The order is that of the result table, magnitude and direction first, and not that of the
  // member declarations.
  double* fields[5] = {&wedgeMag_, &wedgeAng_, &wedgeX_, &wedgeY_, &beamDeviation_};
  for (int i = 0; i < 5; ++i)
    if (NumDC* n = result(i)) n->dataPtr(fields[i]);
}

// The operation is asked of the data source when the arrow is drawn, not here. Returning the group
// lets a creator chain the call.
WedgeDC* WedgeDC::windowInfoSelector(rt::Sel s) {
  windowSel_ = s;
  return this;
}

DataCell* WedgeDC::process() {
  setDataValid(0);
  bindResults();
  childrenSetDataStaleAll(1);
  // The success path sets the deviation only where the set-up has one, so without this reset a
  // value from an earlier pass would remain.
  beamDeviation_ = kNoValue;
  if (!sourceReady()) return this;
  rt::Object* model = masterModel();
  const double n = figure::number(model, rt::sel<"refractiveIndex">, 0);
  const bool deviation = figure::number(model, rt::sel<"beamDeviationValid">, 0) != 0;
  const double s = figure::pixel_in_wavefront_counts(model);
  // The index test is written as a negation so that a NaN index is refused along with one below 1.
  if (s == 0 || !(n >= 1)) return this;
  const auto* plane = figure::record<const surfInfo>(dataSource(), dataSelector());
  if (!plane) return this;
  tiltInfo t{};
  fi_tilt_angles(plane, s, &t);
  // With n = 1.5 the divisor is 2 * 0.5 = 1, so a tilt of 10 microradians is a wedge of 10. At n =
  // 1 the formula would give zero, and the fixed 2 avoids that division.
  const double f = n > 1 ? 2 * (n - 1) : 2;
  wedgeX_ = t.x_tilt / f;
  wedgeY_ = t.y_tilt / f;
  wedgeMag_ = t.tilt_mag / f;
  // Both axes are divided by the same positive number, which leaves the direction unchanged.
  wedgeAng_ = t.tilt_ang;
  // This uses the wedge magnitude, already divided by f, so it must come after it. For n = 1.5 and
  // a wedge of 10 microradians the deviation is 5, half the measured tilt.
  if (deviation) beamDeviation_ = (n - 1) * wedgeMag_;
  setDataValid(1);
  setDataStale(0);
  // The application draws the markers of the cells in its list: the group belongs there once,
  // however often it becomes valid.
  if (auto* markers = model && model->respondsTo(rt::sel<"videoMonitorMarkers">)
                          ? static_cast<rt::OrdCltn*>(model->perform(rt::sel<"videoMonitorMarkers">).obj())
                          : nullptr)
    if (!markers->contains(this)) markers->add(this);
  return this;
}

void WedgeDC::arrow(const windowInfo& w, double angle, flt_pnt2* from, flt_pnt2* to) {
  // A window at x 100, y 50, 200 wide and 100 high has its centre at (199, 99) and a half length
  // of 100. Angle 0 then runs from (99, 99) to (299, 99). The larger side sets the length in every
  // direction, so a steep arrow can reach past the shorter side.
  const int cx = w.x + w.width / 2 - 1, cy = w.y + w.height / 2 - 1;
  const int half = std::max<int>(w.width, w.height) / 2;
  // The offsets are cut to whole pixels before use, so both ends lie equally far from the centre.
  // dy is added at the tail and subtracted at the head because rows grow downward.
  const int dx = static_cast<int>(std::cos(angle) * half), dy = static_cast<int>(std::sin(angle) * half);
  *from = {float(cx - dx), float(cy + dy)};
  *to = {float(cx + dx), float(cy - dy)};
}

WedgeDC* WedgeDC::markersToVideoMonitor() {
  rt::Object* model = masterModel();
  // An invalid group draws nothing, since wedgeAng_ may then be left from an earlier pass.
  if (!dataValid() || figure::number(model, rt::sel<"videoMonitorContext">, 0) == 0) return this;
  rt::Object* hw = model->respondsTo(rt::sel<"instrHardwareIfAny">)
                       ? model->perform(rt::sel<"instrHardwareIfAny">).obj()
                       : nullptr;
  const rt::Class* interf = rt::class_named("InterfHw");
  // The hardware must be of the interferometer class before its system record is asked for; other
  // hardware ends the call quietly.
  if (!hw || !interf || !hw->isKindOf(interf)) return this;
  auto* si = figure::record<sysInfo>(hw, rt::sel<"sysInfoPtr">);
  const auto* w = figure::record<const windowInfo>(dataSource(), windowSel_);
  // The input device must be open before its live size is read, and without a window there is
  // nothing to place the arrow across.
  if (!si || si->openInputDevice == 0 || !w) return this;
  int16_t size[2] = {0, 0};
  pl_get_live_size(si, size);
  const liveDisplay camera{size[0], size[1], 1};
  // The context takes the camera's live size as its extent. It belongs to this call, so a return
  // added after this point has to free it first.
  overlayGc* gc = em_new_gc(EM_TRANSFORM_NONE, &camera);
  if (!gc) return this;
  flt_pnt2 from{}, to{};
  arrow(*w, wedgeAng_, &from, &to);
  (void)em_arrow(gc, from, to, 255);
  em_free_gc(gc);
  return this;
}

// The marker list is reached through the model, so the group leaves it before the base class is
// terminated.
void WedgeDC::terminate() {
  // The application must not draw a group that is gone.
  rt::Object* model = masterModel();
  if (auto* markers = model && model->respondsTo(rt::sel<"videoMonitorMarkers">)
                          ? static_cast<rt::OrdCltn*>(model->perform(rt::sel<"videoMonitorMarkers">).obj())
                          : nullptr)
    markers->remove(this);
  // The results hold the converter: they go first.
  freeChildren();
  if (angleConverter_) angleConverter_->free();
  angleConverter_ = nullptr;
  MnuDC::terminate();
}

// ---- the prism's angle error

PrismAngErrDC* PrismAngErrDC::make(const rt::Class* cls, rt::Object* model, int32_t units, rt::Object* converter,
                                   rt::Object* heightConverter) {
  // Unlike the wedge results, which are fixed to radians, this cell takes its unit and converter
  // from the caller.
  NumDC* n = NumDC::masterModelInternalUnitsUnitsConverter(cls ? cls : staticClass(), model, units, converter);
  if (!n || !n->isKindOf(staticClass())) return nullptr;
  auto* c = static_cast<PrismAngErrDC*>(n);
  c->labelSTR("Angle Err")->identSTR("D_ANG_ERR")->menuKey(3);
  c->dataSelector(rt::sel<"plnSurfInfoPtr">);
  c->heightConverter_ = heightConverter;
  return c;
}

int32_t PrismAngErrDC::calc() {
  storeValue(kNoValue);
  rt::Object* model = masterModel();
  const double s = figure::pixel_in_wavefront_counts(model);
  const double factor = figure::number(model, rt::sel<"angleErrorFactor">, 0);
  // A factor of zero would be a division by zero, and the no-value marker would pass as an
  // ordinary number, so both end with no value shown.
  if (s == 0 || factor == 0 || is_no_value(factor)) return 0;
  const auto* plane = figure::record<const surfInfo>(dataSource(), dataSelector());
  if (!plane) return 0;
  // Only the x slope counts. With a slope of 0.5 counts a pixel and a pixel of 1000 counts the
  // tilt is about 0.0005 radians, and a factor of 2 makes the error 0.00025.
  storeValue(std::atan2(plane->x_coef, s) / factor);
  return 0;
}
