/*
 * Builds two groups of result cells for a radius of curvature measured from two positions,
 * confocal and cat's eye. Each group's make() creates its results from a static table, and each
 * result fetches its number from the group by selector. process() reads positions and factors from
 * the application's header records, gets power and focus from the maps, and writes the fields.
 * Neither group turns valid until both positions have been measured. The confocal group combines
 * the distance with both null errors; the cat's-eye group gives its own alone.
 */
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
// The eight operations ending in Ptr must stay registered under the names used in confocal_rows(),
// because each result asks for its field's address through them.
TS_CLASS(ConfocalRadCrvDC, NullErrorGroup, TS_DATACELL_DESC "ii@@dddddddd", rt::Archivable::yes,
         TS_FIELDS(radCrvPwr_, radCrvFoc_, pwrErr_, focErr_, distanceMoved_, zPosition_, pwrErrMult_, focErrMult_),
         ::rt::class_op<"masterModel:heightUnits:heightUnitsConverter:linearUnits:linearUnitsConverter:",
                        &ConfocalRadCrvDC::make>(),
         TS_OP("catseyeDataSource:", catseyeDataSource), TS_OP("catseyeDataSource", catseyeDataSource),
         TS_OP("radCrvPwrPtr", radCrvPwrPtr), TS_OP("radCrvFocPtr", radCrvFocPtr), TS_OP("pwrErrPtr", pwrErrPtr),
         TS_OP("focErrPtr", focErrPtr), TS_OP("distanceMovedPtr", distanceMovedPtr),
         TS_OP("zPositionPtr", zPositionPtr), TS_OP("pwrErrMultPtr", pwrErrMultPtr),
         TS_OP("focErrMultPtr", focErrMultPtr),
         TS_OP("calcDistanceMoved:catZPos:sequence:", calcDistanceMovedCatZPosSequence),
         TS_OP("calcRadCrv:conNullErr:catNullErr:calFactor:", calcRadCrvConCatCal),
         TS_OP("getConfocalPower:", getConfocalPower), TS_OP("getConfocalFocus:", getConfocalFocus),
         TS_OP("getCatseyePower:", getCatseyePower), TS_OP("getCatseyeFocus:", getCatseyeFocus),
         TS_OP("confocalPowerDataValidSelector", confocalPowerDataValidSelector),
         TS_OP("confocalPowerDataValidSelector:", confocalPowerDataValidSelector),
         TS_OP("confocalPowerDataSelector", confocalPowerDataSelector),
         TS_OP("confocalPowerDataSelector:", confocalPowerDataSelector),
         TS_OP("confocalFocusDataRequestSelector", confocalFocusDataRequestSelector),
         TS_OP("confocalFocusDataRequestSelector:", confocalFocusDataRequestSelector),
         TS_OP("confocalFocusDataValidSelector", confocalFocusDataValidSelector),
         TS_OP("confocalFocusDataValidSelector:", confocalFocusDataValidSelector),
         TS_OP("confocalFocusDataSelector", confocalFocusDataSelector),
         TS_OP("confocalFocusDataSelector:", confocalFocusDataSelector),
         TS_OP("catseyePowerDataValidSelector", catseyePowerDataValidSelector),
         TS_OP("catseyePowerDataValidSelector:", catseyePowerDataValidSelector),
         TS_OP("catseyePowerDataSelector", catseyePowerDataSelector),
         TS_OP("catseyePowerDataSelector:", catseyePowerDataSelector),
         TS_OP("catseyeFocusDataRequestSelector", catseyeFocusDataRequestSelector),
         TS_OP("catseyeFocusDataRequestSelector:", catseyeFocusDataRequestSelector),
         TS_OP("catseyeFocusDataValidSelector", catseyeFocusDataValidSelector),
         TS_OP("catseyeFocusDataValidSelector:", catseyeFocusDataValidSelector),
         TS_OP("catseyeFocusDataSelector", catseyeFocusDataSelector),
         TS_OP("catseyeFocusDataSelector:", catseyeFocusDataSelector));
TS_CLASS(CatseyeRadCrvDC, NullErrorGroup, TS_DATACELL_DESC "ii@@ddddd", rt::Archivable::yes,
         TS_FIELDS(pwrErr_, focErr_, zPosition_, pwrErrMult_, focErrMult_),
         ::rt::class_op<"masterModel:heightUnits:heightUnitsConverter:linearUnits:linearUnitsConverter:",
                        &CatseyeRadCrvDC::make>(),
         TS_OP("pwrErrPtr", pwrErrPtr), TS_OP("focErrPtr", focErrPtr), TS_OP("zPositionPtr", zPositionPtr),
         TS_OP("pwrErrMultPtr", pwrErrMultPtr), TS_OP("focErrMultPtr", focErrMultPtr),
         TS_OP("getPower:", getPower), TS_OP("getFocus:", getFocus),
         TS_OP("powerDataValidSelector", powerDataValidSelector),
         TS_OP("powerDataValidSelector:", powerDataValidSelector), TS_OP("powerDataSelector", powerDataSelector),
         TS_OP("powerDataSelector:", powerDataSelector),
         TS_OP("focusDataRequestSelector", focusDataRequestSelector),
         TS_OP("focusDataRequestSelector:", focusDataRequestSelector),
         TS_OP("focusDataValidSelector", focusDataValidSelector),
         TS_OP("focusDataValidSelector:", focusDataValidSelector), TS_OP("focusDataSelector", focusDataSelector),
         TS_OP("focusDataSelector:", focusDataSelector));

// Describes one result cell of a group. A row with a null label ends a table, and field names the
// group operation that answers the address of the value.
struct NullErrorGroup::ValueRow {
  const char* label;
  const char* ident;
  rt::Sel field;
  bool diagnostic;
};

namespace {

// Common start of both make() functions: creates the cell as T or as the class passed in, and
// answers null if the outcome is not a T, which is what makes the cast valid.
template <class T>
T* confocal_new_group(const rt::Class* cls, rt::Object* model, const char* label, const char* ident) {
  DataCell* d = DataCell::masterModelNew(cls ? cls : T::staticClass(), model);
  if (!d || !d->isKindOf(T::staticClass())) return nullptr;
  d->labelSTR(label)->identSTR(ident)->menuKey(3);
  return static_cast<T*>(d);
}

// The float the application widens into a result.
double widened(float v) { return static_cast<double>(v); }

using ValueRow = NullErrorGroup::ValueRow;

const ValueRow* confocal_rows() {
  // Order matters: nameFields() pairs row i with result i, so a row moved or inserted would give
  // an archived result without a selector another field's value.
  static const ValueRow rows[] = {
      {"Radius of Curvature (Power)", "D_RADIUS_CURVATURE_POWER", rt::sel<"radCrvPwrPtr">, false},
      {"Radius of Curvature (Focus)", "D_RADIUS_CURVATURE_FOCUS", rt::sel<"radCrvFocPtr">, false},
      {"Power Error", "D_CONFOCAL_POWER_ERR", rt::sel<"pwrErrPtr">, false},
      {"Focus Error", "D_CONFOCAL_FOCUS_ERR", rt::sel<"focErrPtr">, false},
      {"Distance Moved", "D_CONFOCAL_DISTANCE_MOVED", rt::sel<"distanceMovedPtr">, false},
      {"Z-Axis Position", "D_Z_AXIS_POSITION", rt::sel<"zPositionPtr">, true},
      {"Power Error Multiplier", "D_PWR_ERR_MULTIPLIER", rt::sel<"pwrErrMultPtr">, true},
      {"Focus Error Multiplier", "D_FOC_ERR_MULTIPLIER", rt::sel<"focErrMultPtr">, true},
      {nullptr, nullptr, rt::Sel(), false}};
  return rows;
}

const ValueRow* catseye_rows() {
  // The order rule of the confocal table holds here too. Selectors are answered by the group that
  // owns the result, so pwrErrPtr means the cat's-eye error here and the confocal error there.
  static const ValueRow rows[] = {
      {"Power Error", "D_CATSEYE_POWER_ERR", rt::sel<"pwrErrPtr">, false},
      {"Focus Error", "D_CATSEYE_FOCUS_ERR", rt::sel<"focErrPtr">, false},
      {"Z-Axis Position", "D_CATSEYE_Z_AXIS_POSITION", rt::sel<"zPositionPtr">, true},
      {"Power Error Multiplier", "D_CATSEYE_PWR_ERR_MULTIPLIER", rt::sel<"pwrErrMultPtr">, true},
      {"Focus Error Multiplier", "D_CATSEYE_FOC_ERR_MULTIPLIER", rt::sel<"focErrMultPtr">, true},
      {nullptr, nullptr, rt::Sel(), false}};
  return rows;
}

}  // namespace

// ---- the shared getters

void NullErrorGroup::setUnits(int32_t heightUnits, rt::Object* height, int32_t linearUnits, rt::Object* linear) {
  // Must be called before addValues(), which hands linearConverter_ to each result it creates.
  heightUnits_ = heightUnits;
  heightConverter_ = height;
  linearUnits_ = linearUnits;
  linearConverter_ = linear;
}

void NullErrorGroup::addValues(const ValueRow* table) {
  for (const ValueRow* r = table; r->label; ++r) {
    NumDC* n = addResult(NumDC::staticClass(), r->label, r->ident, kUnitMeters, linearConverter_);
    if (!n) continue;
    n->dataType('d')->defaultPrec(3);
    // The result asks its group for the field's address each time, so that a group read back
    // from an archive needs no binding.
    n->dataSelector(r->field);
    // The result is still created, so the positions nameFields() counts on do not depend on the
    // diagnostics setting; just its menu key becomes 0.
    if (r->diagnostic && !startupSettings.diagnosticsEnabled) n->menuKey(0);
  }
}

// Binds by position the results that have neither a data pointer nor a selector, and leaves an
// existing binding alone. process() calls it before it looks for new values.
void NullErrorGroup::nameFields(const ValueRow* table) {
  int i = 0;
  for (const ValueRow* r = table; r->label; ++r, ++i)
    if (NumDC* n = result(i); n && !n->dataPtr() && !n->dataSelector()) n->dataSelector(r->field);
}

// With 0 as the fallback, a model that gives no number counts as not measured.
bool NullErrorGroup::bothMeasured() {
  rt::Object* model = masterModel();
  return figure::number(model, rt::sel<"confocalDataValid">, 0) != 0 &&
         figure::number(model, rt::sel<"catseyeDataValid">, 0) != 0;
}

const void* NullErrorGroup::header(rt::Sel op) { return figure::record<const void>(masterModel(), op); }

// Power is the height of the quadratic term at the map's radius, coefficient times radius squared:
// 0.002 at a radius of 50 gives 0.002 * 2500 = 5, which is then converted from quors to waves. out
// must point at a float; it is written on success (0) and left alone on failure (-1).
int32_t NullErrorGroup::power(rt::Object* map, const MapSelectors& s, void* out) {
  if (!map || !out || !figure::answers_valid(map, s.powerValid)) return -1;
  const auto* fit = figure::record<const surfInfo>(map, s.powerData);
  const double r = figure::number(map, rt::sel<"radius">);
  if (!fit || is_no_value(r)) return -1;
  const float p = static_cast<float>(fit->x2y2_coef * r * r);
  // The application's height converter is used here, whereas focus() uses the one stored in the
  // group.
  rt::Object* heights = model_converter(masterModel(), rt::sel<"heightUnitsConverter">);
  *static_cast<float*>(out) = static_cast<float>(convert_units(heights, p, kUnitQuors, kUnitWaves));
  return 0;
}

int32_t NullErrorGroup::focus(rt::Object* map, const MapSelectors& s, void* out) {
  if (!map || !out) return -1;
  // The request goes out before validity is asked, so that a map which computes these terms on
  // demand can have them ready.
  if (s.focusRequest && map->respondsTo(s.focusRequest)) map->perform(s.focusRequest);
  if (!figure::answers_valid(map, s.focusValid)) return -1;
  const auto* seidel = figure::record<const seidelInfo>(map, s.focusData);
  if (!seidel) return -1;
  *static_cast<float*>(out) = static_cast<float>(convert_units(heightConverter_, seidel->focusMag, kUnitQuors, kUnitWaves));
  return 0;
}

// ---- confocal

ConfocalRadCrvDC* ConfocalRadCrvDC::make(const rt::Class* cls, rt::Object* model, int32_t heightUnits,
                                         rt::Object* height, int32_t linearUnits, rt::Object* linear) {
  auto* g = confocal_new_group<ConfocalRadCrvDC>(cls, model, "Radius of Curvature", "D_RADIUS_CURVATURE");
  if (!g) return nullptr;
  g->setUnits(heightUnits, height, linearUnits, linear);
  g->addValues(confocal_rows());
  return g;
}

ConfocalRadCrvDC* ConfocalRadCrvDC::catseyeDataSource(rt::Object* map) {
  catseye_ = map;
  return this;
}

// The sequence code sets the direction. With confocal at 0.5 and cat's eye at 0.25, code 0 gives
// 0.25 and code 1 gives -0.25. Any other code gives FLT_MAX, the mark process() tests for.
float ConfocalRadCrvDC::calcDistanceMoved(float confocal, float catseye, int32_t sequence) {
  if (sequence == 0) return confocal - catseye;
  if (sequence == 1) return catseye - confocal;
  return FLT_MAX;
}

// Each null error corrects its own end of the travel: a distance of 0.25 with a cat's-eye error of
// 0.01 and a confocal error of 0.02 gives 0.24 times the factor.
float ConfocalRadCrvDC::calcRadCrv(float distance, float confocalNull, float catseyeNull, float factor) {
  return (distance + catseyeNull - confocalNull) * factor;
}

DataCell* ConfocalRadCrvDC::process() {
  setDataValid(0);
  nameFields(confocal_rows());
  // Done before the checks, so the children are marked stale even when no new values follow.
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
  // Evaluation stops at the first getter that fails. Position, multipliers and distance are new by
  // then while the errors and radii are old, but the cell stays not valid.
  if (getConfocalPower(&P) || getConfocalFocus(&F) || getCatseyePower(&Q) || getCatseyeFocus(&G)) return this;
  // The getters answer waves, and the header's multipliers scale them to the meters the results
  // are created in. The stored errors carry no sequence sign; that enters in the radius calls
  // alone.
  pwrErr_ = P * pwrErrMult_;
  focErr_ = F * focErrMult_;
  // The cat's-eye errors take the multipliers of their own header, while the sequence and the cal
  // factors come from the confocal one.
  const float catPower = Q * cat->rad_crv_value_a, catFocus = G * cat->rad_crv_value_b;
  // The distance of the sequence that starts at the confocal position runs the other way, and so
  // do the positions' null errors with it.
  const float sign = con->rad_crv_measure_seq == 1 ? -1.0f : 1.0f;
  // With distance -0.25 and the errors 0.01 (cat's eye) and 0.02 (confocal), code 1 gives -0.25 -
  // 0.01 + 0.02 = -0.24, the mirror of code 0's 0.24. Without the sign it would be -0.26, with
  // both corrections applied the wrong way.
  radCrvPwr_ = widened(calcRadCrv(float(distanceMoved_), sign * float(pwrErr_), sign * catPower, con->rad_crv_pwr_cal_factor));
  radCrvFoc_ = widened(calcRadCrv(float(distanceMoved_), sign * float(focErr_), sign * catFocus, con->rad_crv_foc_cal_factor));
  setDataValid(1);
  setDataStale(0);
  return this;
}

// ---- cat's eye

CatseyeRadCrvDC* CatseyeRadCrvDC::make(const rt::Class* cls, rt::Object* model, int32_t heightUnits,
                                       rt::Object* height, int32_t linearUnits, rt::Object* linear) {
  auto* g = confocal_new_group<CatseyeRadCrvDC>(cls, model, "Null Error", "D_CATSEYE_NULL_ERROR");
  if (!g) return nullptr;
  g->setUnits(heightUnits, height, linearUnits, linear);
  g->addValues(catseye_rows());
  return g;
}

DataCell* CatseyeRadCrvDC::process() {
  setDataValid(0);
  nameFields(catseye_rows());
  childrenSetDataStaleAll(1);
  // The cat's-eye null errors wait for the confocal data too.
  if (!bothMeasured()) return this;
  const auto* cat = static_cast<const dfAttr*>(header(rt::sel<"catseyeDfattrPtr">));
  if (!cat) return this;
  zPosition_ = widened(cat->z_position);
  pwrErrMult_ = widened(cat->rad_crv_value_a);
  focErrMult_ = widened(cat->rad_crv_value_b);
  float power = 0, focusTerm = 0;
  // When a getter fails, the position and multipliers are already new but the two errors keep
  // their old values, and the cell stays not valid.
  if (getPower(&power) || getFocus(&focusTerm)) return this;
  pwrErr_ = power * pwrErrMult_;
  focErr_ = focusTerm * focErrMult_;
  setDataValid(1);
  setDataStale(0);
  return this;
}
