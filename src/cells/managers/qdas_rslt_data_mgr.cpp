/*
 * Keeps a standard value and a resolution in one internal unit, each with a flag that says whether
 * it counts. Numeric setters end in setValue, which writes number and flag together; the flag
 * setters touch the flag alone, so the number survives being switched off. The text form is read
 * through these same setters and written with an invalid value as none. The converter is called by
 * selector and is not taken over by copying.
 */
#include "cells/managers/qdas_rslt_data_mgr.h"

#include <string>

#include "cells/value_pair_text.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "units/no_value.h"

// The ten codes after "#SS" pair with TS_FIELDS in order, so the reserved fields hold their places
// in the archive even though the methods leave them alone.
TS_CLASS(QDasRsltDataMgr, rt::Object, "#SSi@didididi", rt::Archivable::yes,
         TS_FIELDS(unit_, converter_, standard_, standardValid_, reservedD1_, reservedI1_, resolution_,
                   resolutionValid_, reservedD2_, reservedI2_),
         TS_FACTORY("internalUnits:unitsConverter:", internalUnitsUnitsConverterNew),
         TS_OP("internalUnits:unitsConverter:", internalUnitsUnitsConverter), TS_OP("internalUnits", internalUnits),
         TS_OP("convertFromInternal:toUnits:", convertFromInternalToUnits),
         TS_OP("convertToInternal:fromUnits:", convertToInternalFromUnits), TS_OP("standardValue:", standardValue),
         TS_OP("standardValue:inUnits:", standardValueInUnits), TS_OP("standardValue", standardValue),
         TS_OP("standardValueInUnits:", standardValueInUnits), TS_OP("standardValueValid:", standardValueValid),
         TS_OP("standardValueValid", standardValueValid), TS_OP("resolution:", resolution),
         TS_OP("resolution:inUnits:", resolutionInUnits), TS_OP("resolution", resolution),
         TS_OP("resolutionInUnits:", resolutionInUnits), TS_OP("resolutionValid:", resolutionValid),
         TS_OP("resolutionValid", resolutionValid), TS_OP("copyContentsFrom:", copyContentsFrom),
         TS_OP("revert", revert), TS_OP("valueDescr", valueDescr), TS_OP("valueDescr:", valueDescr));

QDasRsltDataMgr* QDasRsltDataMgr::internalUnitsUnitsConverterNew(const rt::Class* cls, int32_t unit,
                                                                 rt::Object* converter) {
  auto* m = static_cast<QDasRsltDataMgr*>((cls ? cls : staticClass())->create());
  return m->internalUnitsUnitsConverter(unit, converter);
}

// Unit and converter are stored without a check against each other. Any object will do that
// answers "convert:from:to:" with a double.
QDasRsltDataMgr* QDasRsltDataMgr::internalUnitsUnitsConverter(int32_t unit, rt::Object* converter) {
  unit_ = unit;
  converter_ = converter;
  return this;
}

double QDasRsltDataMgr::convertFromInternalToUnits(double v, int32_t unit) {
  // Without a converter the number comes back unchanged, whatever unit was asked for.
  if (!converter_) return v;
  return converter_->perform(rt::sel<"convert:from:to:">, v, unit_, unit).dbl();
}
double QDasRsltDataMgr::convertToInternalFromUnits(double v, int32_t unit) {
  if (!converter_) return v;
  return converter_->perform(rt::sel<"convert:from:to:">, v, unit, unit_).dbl();
}

QDasRsltDataMgr* QDasRsltDataMgr::setValue(QDasRsltDataMgr* m, double* slot, int32_t* flag, double v) {
  // An equal number is skipped only while its flag is set. If 5 is stored but marked invalid,
  // setting 5 again makes it valid and notifies; setting kNoValue clears the flag.
  if (v == *slot && *flag) return m;
  *slot = v;
  *flag = v != kNoValue;
  m->changed();
  return m;
}
QDasRsltDataMgr* QDasRsltDataMgr::standardValue(double v) { return setValue(this, &standard_, &standardValid_, v); }
QDasRsltDataMgr* QDasRsltDataMgr::resolution(double v) { return setValue(this, &resolution_, &resolutionValid_, v); }
QDasRsltDataMgr* QDasRsltDataMgr::standardValueInUnits(double v, int32_t unit) {
  const double x = convertToInternalFromUnits(v, unit);
  // A conversion that yields none leaves the old value and flag in place, so this form cannot
  // clear the value; the plain setter or the flag does that.
  return x == kNoValue ? this : standardValue(x);
}
QDasRsltDataMgr* QDasRsltDataMgr::resolutionInUnits(double v, int32_t unit) {
  const double x = convertToInternalFromUnits(v, unit);
  return x == kNoValue ? this : resolution(x);
}
// Leaves the number as it is, so setting the flag again brings the earlier standard value back
// into use.
QDasRsltDataMgr* QDasRsltDataMgr::standardValueValid(int32_t flag) {
  if (flag != standardValid_) {
    standardValid_ = flag;
    changed();
  }
  return this;
}
QDasRsltDataMgr* QDasRsltDataMgr::resolutionValid(int32_t flag) {
  if (flag != resolutionValid_) {
    resolutionValid_ = flag;
    changed();
  }
  return this;
}

QDasRsltDataMgr* QDasRsltDataMgr::copyContentsFrom(rt::Object* other) {
  if (!other || !other->isKindOf(staticClass())) return this;
  auto* o = static_cast<QDasRsltDataMgr*>(other);
  // The numbers are in the source's unit, so the unit must come with them. The converter remains
  // the receiver's own.
  unit_ = o->unit_;
  standard_ = o->standard_;
  standardValid_ = o->standardValid_;
  resolution_ = o->resolution_;
  resolutionValid_ = o->resolutionValid_;
  changed();
  return this;
}

rt::CharString* QDasRsltDataMgr::valueDescr() {
  // The flag decides, not the number: a value switched off is written as none although it is still
  // stored.
  const std::string s = format_value_pair(standardValid_ ? standard_ : kNoValue,
                                          resolutionValid_ ? resolution_ : kNoValue, unit_);
  return rt::CharString::sprintf("%s", s.c_str());
}

rt::CharString* QDasRsltDataMgr::valueDescr(const char* text) {
  ValuePairText v;
  // Nothing is set until the whole text has been parsed, so a message means both values are as
  // before.
  const std::string message = parse_value_pair(text, true, unit_, converter_, &v);
  if (!message.empty()) return rt::CharString::sprintf("%s", message.c_str());
  // Without a unit anywhere the values are taken as they are.
  const int32_t unit = v.unit ? v.unit : unit_;
  // None in the text clears only the flag and keeps the number. The two values are handled
  // separately, so one text can switch the standard off and set a new resolution.
  if (v.first == kNoValue)
    standardValueValid(0);
  else if (unit == 0)
    standardValue(v.first);
  else
    standardValueInUnits(v.first, unit);
  if (v.second == kNoValue)
    resolutionValid(0);
  else if (unit == 0)
    resolution(v.second);
  else
    resolutionInUnits(v.second, unit);
  return nullptr;
}

rt::Object* QDasRsltDataMgr::fileOutFor(rt::AsciiFiler* filer) { return rt::file_out_without(this, &converter_, filer); }

void QDasRsltDataMgr::disownLinks() {
  rt::Object::disownLinks();
  if (converter_) converter_->notOwner();
}
