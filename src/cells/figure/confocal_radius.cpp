#include "cells/figure/confocal_radius.h"

#include <cfloat>

#include "analysis/texture/fits/zernike_fit.h"
#include "cells/cell_makers.h"
#include "cells/figure/figure_sources.h"
#include "core/result_records.h"
#include "files/data_file/data_file_header.h"
#include "model/startup/startup_options.h"
#include "runtime/class_def.h"


TS_CLASS(NullErrorGroup, MnuDC, TS_DATACELL_DESC "ii@@", rt::Archivable::yes,
         TS_FIELDS(heightUnits_, linearUnits_, heightConverter_, linearConverter_));
TS_CLASS(ConfocalRadCrvDC, NullErrorGroup, TS_DATACELL_DESC "ii@@dddddddd", rt::Archivable::yes,
         TS_FIELDS(radCrvPwr_, radCrvFoc_, pwrErr_, focErr_, distanceMoved_, zPosition_, pwrErrMult_, focErrMult_),
         ::rt::class_op<"masterModel:heightUnits:heightUnitsConverter:linearUnits:linearUnitsConverter:",
                        &ConfocalRadCrvDC::make>(),
         TS_OP("catseyeDataSource:", catseyeDataSource), TS_OP("catseyeDataSource", catseyeDataSource));
TS_CLASS(CatseyeRadCrvDC, NullErrorGroup, TS_DATACELL_DESC "ii@@ddddd", rt::Archivable::yes,
         TS_FIELDS(pwrErr_, focErr_, zPosition_, pwrErrMult_, focErrMult_),
         ::rt::class_op<"masterModel:heightUnits:heightUnitsConverter:linearUnits:linearUnitsConverter:",
                        &CatseyeRadCrvDC::make>());

namespace {

template <class T>
T* new_group(const rt::Class* cls, rt::Object* model, const char* label, const char* ident) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : T::staticClass(), model);
  if (!d || !d->isKindOf(T::staticClass())) return nullptr;
  d->labelSTR(label)->identSTR(ident)->menuKey(3);
  return static_cast<T*>(d);
}

// The float the application widens into a result.
double widened(float v) { return static_cast<double>(v); }

}  // namespace

// ---- the shared getters

void NullErrorGroup::setUnits(int32_t heightUnits, rt::Object* height, int32_t linearUnits, rt::Object* linear) {
  heightUnits_ = heightUnits;
  heightConverter_ = height;
  linearUnits_ = linearUnits;
  linearConverter_ = linear;
}

NumDC* NullErrorGroup::addValue(const char* label, const char* ident, double* field, bool diagnostic) {
  NumDC* n = addResult(NumDC::staticClass(), label, ident, kUnitMeters, linearConverter_);
  if (!n) return nullptr;
  n->dataType('d')->defaultPrec(3);
  n->dataPtr(field);
  if (diagnostic && !startupSettings.diagnosticsEnabled) n->menuKey(0);
  return n;
}

bool NullErrorGroup::bothMeasured() {
  rt::Object* model = masterModel();
  return figure::number(model, rt::sel<"confocalDataValid">, 0) != 0 &&
         figure::number(model, rt::sel<"catseyeDataValid">, 0) != 0;
}

const void* NullErrorGroup::header(rt::Sel op) { return figure::record<const void>(masterModel(), op); }

int32_t NullErrorGroup::power(rt::Object* map, const MapSelectors& s, float* out) {
  if (!map || !figure::answers_valid(map, s.powerValid)) return -1;
  const auto* fit = figure::record<const surfInfo>(map, s.powerData);
  const double r = figure::number(map, rt::sel<"radius">);
  if (!fit || is_no_value(r)) return -1;
  const float p = static_cast<float>(fit->x2y2_coef * r * r);
  rt::Object* heights = model_converter(masterModel(), rt::sel<"heightUnitsConverter">);
  *out = static_cast<float>(convert_units(heights, p, kUnitQuors, kUnitWaves));
  return 0;
}

int32_t NullErrorGroup::focus(rt::Object* map, const MapSelectors& s, float* out) {
  if (!map) return -1;
  if (s.focusRequest && map->respondsTo(s.focusRequest)) map->perform(s.focusRequest);
  if (!figure::answers_valid(map, s.focusValid)) return -1;
  const auto* seidel = figure::record<const seidelInfo>(map, s.focusData);
  if (!seidel) return -1;
  *out = static_cast<float>(convert_units(heightConverter_, seidel->focusMag, kUnitQuors, kUnitWaves));
  return 0;
}

// ---- confocal

ConfocalRadCrvDC* ConfocalRadCrvDC::make(const rt::Class* cls, rt::Object* model, int32_t heightUnits,
                                         rt::Object* height, int32_t linearUnits, rt::Object* linear) {
  auto* g = new_group<ConfocalRadCrvDC>(cls, model, "Radius of Curvature", "D_RADIUS_CURVATURE");
  if (!g) return nullptr;
  g->setUnits(heightUnits, height, linearUnits, linear);
  g->addValue("Radius of Curvature (Power)", "D_RADIUS_CURVATURE_POWER", &g->radCrvPwr_, false);
  g->addValue("Radius of Curvature (Focus)", "D_RADIUS_CURVATURE_FOCUS", &g->radCrvFoc_, false);
  g->addValue("Power Error", "D_CONFOCAL_POWER_ERR", &g->pwrErr_, false);
  g->addValue("Focus Error", "D_CONFOCAL_FOCUS_ERR", &g->focErr_, false);
  g->addValue("Distance Moved", "D_CONFOCAL_DISTANCE_MOVED", &g->distanceMoved_, false);
  g->addValue("Z-Axis Position", "D_Z_AXIS_POSITION", &g->zPosition_, true);
  g->addValue("Power Error Multiplier", "D_PWR_ERR_MULTIPLIER", &g->pwrErrMult_, true);
  g->addValue("Focus Error Multiplier", "D_FOC_ERR_MULTIPLIER", &g->focErrMult_, true);
  return g;
}

void ConfocalRadCrvDC::bind() {
  double* fields[8] = {&radCrvPwr_, &radCrvFoc_, &pwrErr_, &focErr_, &distanceMoved_, &zPosition_, &pwrErrMult_,
                       &focErrMult_};
  for (int i = 0; i < 8; ++i)
    if (NumDC* n = result(i)) n->dataPtr(fields[i]);
}

ConfocalRadCrvDC* ConfocalRadCrvDC::catseyeDataSource(rt::Object* map) {
  catseye_ = map;
  return this;
}

float ConfocalRadCrvDC::calcDistanceMoved(float confocal, float catseye, int32_t sequence) {
  if (sequence == 0) return confocal - catseye;
  if (sequence == 1) return catseye - confocal;
  return FLT_MAX;
}

float ConfocalRadCrvDC::calcRadCrv(float distance, float confocalNull, float catseyeNull, float factor) {
  return (distance + catseyeNull - confocalNull) * factor;
}

DataCell* ConfocalRadCrvDC::process() {
  setDataValid(0);
  bind();
  childrenSetDataStaleAll(1);
  if (!bothMeasured()) return this;
  const auto* con = static_cast<const dfAttr*>(header(rt::sel<"confocalDfattrPtr">));
  const auto* cat = static_cast<const dfAttr*>(header(rt::sel<"catseyeDfattrPtr">));
  if (!con || !cat) return this;
  zPosition_ = widened(con->z_position);
  pwrErrMult_ = widened(con->rad_crv_value_a);
  focErrMult_ = widened(con->rad_crv_value_b);
  const float distance = calcDistanceMoved(con->z_position, cat->z_position, con->rad_crv_measure_seq);
  if (distance == FLT_MAX) return this;
  distanceMoved_ = widened(distance);
  float P = 0, F = 0, Q = 0, G = 0;
  if (getConfocalPower(&P) || getConfocalFocus(&F) || getCatseyePower(&Q) || getCatseyeFocus(&G)) return this;
  pwrErr_ = P * pwrErrMult_;
  focErr_ = F * focErrMult_;
  const float catPower = Q * cat->rad_crv_value_a, catFocus = G * cat->rad_crv_value_b;
  // The distance of the sequence that starts at the confocal position runs the other way, and so
  // do the positions' null errors with it.
  const float sign = con->rad_crv_measure_seq == 1 ? -1.0f : 1.0f;
  radCrvPwr_ = widened(calcRadCrv(float(distanceMoved_), sign * float(pwrErr_), sign * catPower, con->rad_crv_pwr_cal_factor));
  radCrvFoc_ = widened(calcRadCrv(float(distanceMoved_), sign * float(focErr_), sign * catFocus, con->rad_crv_foc_cal_factor));
  setDataValid(1);
  setDataStale(0);
  return this;
}

// ---- cat's eye

CatseyeRadCrvDC* CatseyeRadCrvDC::make(const rt::Class* cls, rt::Object* model, int32_t heightUnits,
                                       rt::Object* height, int32_t linearUnits, rt::Object* linear) {
  auto* g = new_group<CatseyeRadCrvDC>(cls, model, "Null Error", "D_CATSEYE_NULL_ERROR");
  if (!g) return nullptr;
  g->setUnits(heightUnits, height, linearUnits, linear);
  g->addValue("Power Error", "D_CATSEYE_POWER_ERR", &g->pwrErr_, false);
  g->addValue("Focus Error", "D_CATSEYE_FOCUS_ERR", &g->focErr_, false);
  g->addValue("Z-Axis Position", "D_CATSEYE_Z_AXIS_POSITION", &g->zPosition_, true);
  g->addValue("Power Error Multiplier", "D_CATSEYE_PWR_ERR_MULTIPLIER", &g->pwrErrMult_, true);
  g->addValue("Focus Error Multiplier", "D_CATSEYE_FOC_ERR_MULTIPLIER", &g->focErrMult_, true);
  return g;
}

void CatseyeRadCrvDC::bind() {
  double* fields[5] = {&pwrErr_, &focErr_, &zPosition_, &pwrErrMult_, &focErrMult_};
  for (int i = 0; i < 5; ++i)
    if (NumDC* n = result(i)) n->dataPtr(fields[i]);
}

DataCell* CatseyeRadCrvDC::process() {
  setDataValid(0);
  bind();
  childrenSetDataStaleAll(1);
  // The cat's-eye null errors wait for the confocal data too.
  if (!bothMeasured()) return this;
  const auto* cat = static_cast<const dfAttr*>(header(rt::sel<"catseyeDfattrPtr">));
  if (!cat) return this;
  zPosition_ = widened(cat->z_position);
  pwrErrMult_ = widened(cat->rad_crv_value_a);
  focErrMult_ = widened(cat->rad_crv_value_b);
  float power = 0, focusTerm = 0;
  if (getPower(&power) || getFocus(&focusTerm)) return this;
  pwrErr_ = power * pwrErrMult_;
  focErr_ = focusTerm * focErrMult_;
  setDataValid(1);
  setDataStale(0);
  return this;
}
