/*
 * Converts heights, height ratios, slopes, and disk velocities and accelerations between units,
 * using scales read from other cells. Each factory creates its object through the class it is
 * given, then makes it a dependent of its inputs through watch. A conversion settles equal codes,
 * no-value input and foreign codes, takes a direct path where the two units need no context, and
 * otherwise goes through phase counts, the ratio divisor or a dimensionless rise. The scale is
 * read anew for each conversion that needs it, so a changed cell takes effect at once.
 */
#include "results/unit_converters/height_cvtrs.h"

#include <cmath>
#include <numbers>

#include "runtime/class.h"
#include "runtime/class_def.h"
#include "units/unit_functions.h"

TS_CLASS(HtUnCvtr, UnCvtr, "#SS@@", rt::Archivable::yes, TS_FIELDS(context_, waveOut_),
         TS_FACTORY("phaseContext:wavelengthOutCell:", phaseContextWavelengthOutCell));
TS_CLASS(HtRatioUnCvtr, HtUnCvtr, "#SS@@@", rt::Archivable::yes, TS_FIELDS(divisor_),
         TS_FACTORY("phaseContext:wavelengthOutCell:ratioDivisorCell:", phaseContextWavelengthOutCellRatioDivisorCell));
TS_CLASS(SlUnCvtr, UnCvtr, "#SS@@@@", rt::Archivable::yes, TS_FIELDS(client_, context_, res_, waveOut_),
         TS_FACTORY("client:phaseContext:lateralResCell:wavelengthOutCell:",
                    clientPhaseContextLateralResCellWavelengthOutCell));
TS_CLASS(VelUnCvtr, UnCvtr, "#SS@@", rt::Archivable::yes, TS_FIELDS(context_, disk_),
         TS_FACTORY("phaseContext:diskVelocityCell:", phaseContextDiskVelocityCell));
// Adds no field or factory: the static factory of VelUnCvtr makes these too, since it creates
// through cls and an AccUnCvtr passes its kind check.
TS_CLASS(AccUnCvtr, VelUnCvtr, "#SS@@", rt::Archivable::yes, TS_FIELDS());

namespace {

// A null object, one without the operation, or an answer that is neither a double nor an integer
// gives the caller's fallback.
double real_of(rt::Object* o, rt::Sel op, double otherwise) {
  if (!o || !o->respondsTo(op)) return otherwise;
  rt::Value v = o->perform(op);
  return v.kind() == rt::Value::Kind::Dbl || v.kind() == rt::Value::Kind::Int ? v.dbl() : otherwise;
}

// A length cell in metres: its value in unit 15 when it converts itself, else its number.
double metres_of(rt::Object* cell) {
  if (cell && cell->respondsTo(rt::sel<"numberInUnits:">)) {
    double m = cell->perform(rt::sel<"numberInUnits:">, int32_t{15}).dbl();
    if (!is_no_value(m)) return m;
  }
  return real_of(cell, rt::sel<"number">, kNoValue);
}

// Without a context the defaults come back, and their zero scale makes ok() false. A context
// lacking intfScaleFactor also ends with scale 0, while a missing obliquityFactor counts as 1 and
// leaves the scale as it is.
phase_scale scale_of(rt::Object* context, rt::Object* waveOut) {
  phase_scale s;
  if (!context) return s;
  s.index = static_cast<int32_t>(context->respondsTo(rt::sel<"quorPhaseRes">)
                                     ? context->perform(rt::sel<"quorPhaseRes">).integer()
                                     : -1);
  s.scale = real_of(context, rt::sel<"intfScaleFactor">, 0.0) * real_of(context, rt::sel<"obliquityFactor">, 1.0);
  s.wavelengthIn = real_of(context, rt::sel<"wavelengthIn">, 0.0);
  s.wavelengthOut = metres_of(waveOut);
  return s;
}

// The no-value test is separate because an infinite marker would pass x > 0; a NaN fails the
// comparison by itself.
bool positive(double x) { return !is_no_value(x) && x > 0.0; }

}  // namespace

bool phase_scale::ok() const {
  return counts_per_fringe(index) > 0 && positive(scale) && positive(wavelengthIn) && positive(wavelengthOut);
}

double phase_scale::metresPerCount() const {
  return ok() ? phase_counts_to_height(index, 1.0, scale, wavelengthIn, wavelengthOut, 15) : kNoValue;
}

// ---- heights

HtUnCvtr* HtUnCvtr::phaseContextWavelengthOutCell(const rt::Class* cls, rt::Object* context, rt::Object* waveOut) {
  rt::Object* o = cls ? cls->create() : nullptr;
  // cls may be a subclass, as when the ratio factory calls this one; an object of another kind is
  // freed because the cast below would be invalid.
  if (!o || !o->isKindOf(staticClass())) {
    if (o) o->free();
    return nullptr;
  }
  auto* c = static_cast<HtUnCvtr*>(o);
  c->watch(&c->context_, context);
  c->watch(&c->waveOut_, waveOut);
  return c;
}

bool HtUnCvtr::isValidUnit(int32_t code) const {
  return is_length_unit(code) || code == 23 || code == 102 || code == 103;
}

phase_scale HtUnCvtr::scaleNow() const { return scale_of(context_, waveOut_); }

// The qualified isValidUnit calls keep the override in HtRatioUnCvtr from letting ratio codes
// through to the phase functions. Two lengths convert without the context; a pair with 23, 102 or
// 103 goes into counts and out again. Equal codes return the value before any check, even when the
// code is foreign.
double HtUnCvtr::heightFromTo(double value, int32_t from, int32_t to) const {
  if (from == to) return value;
  if (is_no_value(value) || !HtUnCvtr::isValidUnit(from) || !HtUnCvtr::isValidUnit(to)) return kNoValue;
  if (is_length_unit(from) && is_length_unit(to)) return convert_length_units(value, from, to);
  phase_scale s = scaleNow();
  double counts = height_to_phase_counts(s.index, value, s.scale, s.wavelengthIn, s.wavelengthOut, from);
  return phase_counts_to_height(s.index, counts, s.scale, s.wavelengthIn, s.wavelengthOut, to);
}

double HtUnCvtr::convertFromTo(double value, int32_t from, int32_t to) { return heightFromTo(value, from, to); }

HtRatioUnCvtr* HtRatioUnCvtr::phaseContextWavelengthOutCellRatioDivisorCell(const rt::Class* cls,
                                                                           rt::Object* context, rt::Object* waveOut,
                                                                           rt::Object* divisor) {
  HtUnCvtr* h = phaseContextWavelengthOutCell(cls, context, waveOut);
  // The shared factory also accepts a plain HtUnCvtr, which has no divisor_, so the kind is
  // checked again before the cast.
  if (h && !h->isKindOf(staticClass())) {
    h->free();
    return nullptr;
  }
  auto* c = static_cast<HtRatioUnCvtr*>(h);
  if (c) c->watch(&c->divisor_, divisor);
  return c;
}

bool HtRatioUnCvtr::isValidUnit(int32_t code) const {
  return HtUnCvtr::isValidUnit(code) || (code >= 1001 && code <= 1004);
}

// Ratios and heights meet in metres: a ratio is reduced to its plain form and multiplied by the
// divisor, a height in metres is divided by it. For example, 0.5 um over a 1 mm part is 5e-7 /
// 1e-3 = 5e-4 plain, or 0.05 percent.
double HtRatioUnCvtr::convertFromTo(double value, int32_t from, int32_t to) {
  if (from == to) return value;
  bool ratioFrom = from >= 1001 && from <= 1004, ratioTo = to >= 1001 && to <= 1004;
  if (!ratioFrom && !ratioTo) return heightFromTo(value, from, to);
  if (is_no_value(value) || !isValidUnit(from) || !isValidUnit(to)) return kNoValue;
  if (ratioFrom && ratioTo) return value * unit_factor(to) / unit_factor(from);
  // Read only now, because ratio to ratio and height to height work without it. A zero, negative
  // or unknown divisor gives no value.
  double d = metres_of(divisor_);
  if (!positive(d)) return kNoValue;
  if (ratioFrom) return heightFromTo(value / unit_factor(from) * d, 15, to);
  double m = heightFromTo(value, from, 15);
  return is_no_value(m) ? kNoValue : m / d * unit_factor(to);
}

// ---- slopes

SlUnCvtr* SlUnCvtr::clientPhaseContextLateralResCellWavelengthOutCell(const rt::Class* cls, rt::Object* client,
                                                                      rt::Object* context, rt::Object* res,
                                                                      rt::Object* waveOut) {
  rt::Object* o = cls ? cls->create() : nullptr;
  if (!o || !o->isKindOf(staticClass())) {
    if (o) o->free();
    return nullptr;
  }
  auto* c = static_cast<SlUnCvtr*>(o);
  // Stored without watch and left out of input(), so this slot does not make the converter a
  // dependent of the map cell.
  c->client_ = client;
  c->watch(&c->context_, context);
  c->watch(&c->res_, res);
  c->watch(&c->waveOut_, waveOut);
  return c;
}

bool SlUnCvtr::isValidUnit(int32_t code) const { return (code >= 81 && code <= 86) || (code >= 31 && code <= 36); }

// Rise per run is the common form between slope units. An angle is first brought to radians for
// the tangent: 45 degrees gives a rise of 1, which fromRise turns into 1000 um/mm.
double SlUnCvtr::toRise(double value, int32_t code) const {
  if (code >= 31 && code <= 36) return std::tan(value / unit_factor(code));
  switch (code) {
    case 81:
    case 82:
      return value / 1000.0;
    // Waves become metres through the output wavelength, and 0.01 is the centimetre in metres: 1
    // wave/cm at 633 nm is 6.33e-7 / 0.01 = 6.33e-5.
    case 83: {
      double lout = metres_of(waveOut_);
      return positive(lout) ? value * lout / 0.01 : kNoValue;
    }
    // Dividing by 4 leaves counts per pixel. A value of 8 at 1 nm per count and 10 um per pixel
    // gives 2 * 1e-9 / 1e-5 = 2e-4.
    case 85: {
      double mpc = scale_of(context_, waveOut_).metresPerCount(), res = real_of(res_, rt::sel<"number">, kNoValue);
      return positive(res) && !is_no_value(mpc) ? value / 4.0 * mpc / res : kNoValue;
    }
    default:
      return kNoValue;
  }
}

double SlUnCvtr::fromRise(double rise, int32_t code) const {
  // Must come before atan, which turns even a huge rise into a finite angle.
  if (is_no_value(rise)) return kNoValue;
  if (code >= 31 && code <= 36) return std::atan(rise) * unit_factor(code);
  switch (code) {
    case 81:
    case 82:
      return rise * 1000.0;
    case 83: {
      double lout = metres_of(waveOut_);
      return positive(lout) ? rise * 0.01 / lout : kNoValue;
    }
    case 85: {
      double mpc = scale_of(context_, waveOut_).metresPerCount(), res = real_of(res_, rt::sel<"number">, kNoValue);
      return positive(res) && !is_no_value(mpc) ? rise * 4.0 * res / mpc : kNoValue;
    }
    default:
      return kNoValue;
  }
}

double SlUnCvtr::convertFromTo(double value, int32_t from, int32_t to) {
  if (from == to) return value;
  if (is_no_value(value) || !isValidUnit(from) || !isValidUnit(to)) return kNoValue;
  // Angles stay linear here because the tangent would fold them: 135 degrees has tangent -1 and
  // would come back as -45.
  if (from >= 31 && from <= 36 && to >= 31 && to <= 36) return convert_angle_units(value, from, to);
  return fromRise(toRise(value, from), to);
}

double SlUnCvtr::convFactorFromTo(int32_t from, int32_t to) {
  // A factor taken at 1 would mislead between angles and slopes: 1 degree is about 17.455 um/mm,
  // and 45 times that is 785, not the 1000 that 45 degrees gives.
  bool angleFrom = from >= 31 && from <= 36, angleTo = to >= 31 && to <= 36;
  if (angleFrom != angleTo) return kNoValue;  // through a tangent: not a plain factor
  return convertFromTo(1.0, from, to);
}

// ---- velocities and accelerations

VelUnCvtr* VelUnCvtr::phaseContextDiskVelocityCell(const rt::Class* cls, rt::Object* context, rt::Object* disk) {
  rt::Object* o = cls ? cls->create() : nullptr;
  if (!o || !o->isKindOf(staticClass())) {
    if (o) o->free();
    return nullptr;
  }
  auto* c = static_cast<VelUnCvtr*>(o);
  c->watch(&c->context_, context);
  c->watch(&c->disk_, disk);
  return c;
}

bool VelUnCvtr::isValidUnit(int32_t code) const {
  return code == internalCode() || (code >= firstCode() && code < firstCode() + 12);
}

// This is a quarter of the angular speed 2 pi rpm / 60; at 60 rpm it is pi / 2, about 1.571.
double VelUnCvtr::rateFactor(double rpm) const { return rpm * std::numbers::pi / 120.0; }
double AccUnCvtr::rateFactor(double rpm) const {
  double w = 2.0 * std::numbers::pi * rpm / 60.0;
  return w * w;
}

double VelUnCvtr::convertFromTo(double value, int32_t from, int32_t to) {
  if (from == to) return value;
  if (is_no_value(value) || !isValidUnit(from) || !isValidUnit(to)) return kNoValue;
  // Shifts rate codes onto the length codes 11-22 so the length functions serve both classes. For
  // velocities the offset is 131 - 11 = 120, for accelerations 140, so 139 and 159 both become 19,
  // millimetres.
  const int32_t lengthOffset = firstCode() - 11;
  if (from != internalCode() && to != internalCode())
    return convert_length_units(value, from - lengthOffset, to - lengthOffset);
  const double rpm = real_of(disk_, rt::sel<"number">, kNoValue);
  double rate = is_no_value(rpm) ? 1.0 : rateFactor(rpm);
  // With no output wavelength cell passed, scale_of leaves a no-value in wavelengthOut, which the
  // next line replaces with a plain number.
  phase_scale s = scale_of(context_, nullptr);
  s.wavelengthOut = 1.0;  // not used by lengths
  if (from == internalCode())
    return phase_counts_to_height(s.index, value * rate, s.scale, s.wavelengthIn, s.wavelengthOut, to - lengthOffset);
  double counts = height_to_phase_counts(s.index, value, s.scale, s.wavelengthIn, s.wavelengthOut, from - lengthOffset);
  // At 0 rpm the rate is 0: counts still convert to a velocity or acceleration, but the way back
  // would divide by zero.
  return is_no_value(counts) || rate == 0.0 ? kNoValue : counts / rate;
}
