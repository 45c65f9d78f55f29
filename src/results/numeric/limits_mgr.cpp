/*
 * Holds five limit numbers in one internal unit, each with a flag telling whether it is set, and
 * converts them on the way in and out. Setters that take a unit convert first and then call the
 * plain setter. The allowances are offsets, so they are converted as a difference taken at the
 * nominal value. The text form lists the five numbers in a fixed order and can be read back,
 * replacing all of them or none.
 */
#include "results/numeric/limits_mgr.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/archive/ascii_filer.h"
#include "runtime/class_def.h"
#include "units/unit_functions.h"

TS_CLASS(LimitsMgr, rt::Object, "#SSdddddiiiiiiii@", rt::Archivable::yes,
         TS_FIELDS(hiLimit_, loLimit_, nominal_, hiAllowance_, loAllowance_, hiLimitValid_, loLimitValid_,
                   nominalValid_, hiAllowanceValid_, loAllowanceValid_, hiType_, loType_, units_, converter_),
         TS_OP("hiLimit", hiLimit), TS_OP("loLimit", loLimit), TS_OP("nominalValue", nominalValue),
         TS_OP("hiAllowance", hiAllowance), TS_OP("loAllowance", loAllowance), TS_OP("hiLimitValid", hiLimitValid),
         TS_OP("loLimitValid", loLimitValid), TS_OP("nominalValueValid", nominalValueValid),
         TS_OP("hiAllowanceValid", hiAllowanceValid), TS_OP("loAllowanceValid", loAllowanceValid),
         TS_OP("hiLimit:", hiLimit), TS_OP("loLimit:", loLimit), TS_OP("nominalValue:", nominalValue),
         TS_OP("hiAllowance:", hiAllowance), TS_OP("loAllowance:", loAllowance),
         TS_OP("hiLimitValid:", hiLimitValid), TS_OP("loLimitValid:", loLimitValid),
         TS_OP("nominalValueValid:", nominalValueValid), TS_OP("hiAllowanceValid:", hiAllowanceValid),
         TS_OP("loAllowanceValid:", loAllowanceValid), TS_OP("hiLimitType", hiLimitType),
         TS_OP("loLimitType", loLimitType), TS_OP("hiLimitType:", hiLimitType), TS_OP("loLimitType:", loLimitType),
         TS_OP("hiLimit:inUnits:", hiLimitInUnits), TS_OP("loLimit:inUnits:", loLimitInUnits),
         TS_OP("nominalValue:inUnits:", nominalValueInUnits), TS_OP("hiAllowance:inUnits:", hiAllowanceInUnits),
         TS_OP("loAllowance:inUnits:", loAllowanceInUnits), TS_OP("hiLimitInUnits:", hiLimitInUnits),
         TS_OP("loLimitInUnits:", loLimitInUnits),
         TS_OP("nominalValueInUnits:", nominalValueInUnits), TS_OP("hiAllowanceInUnits:", hiAllowanceInUnits),
         TS_OP("loAllowanceInUnits:", loAllowanceInUnits), TS_OP("copyContentsFrom:", copyContentsFrom),
         TS_OP("valueDescr", valueDescr), TS_OP("valueDescr:", valueDescr));

// A no-value or NaN clears only the flag and leaves the old number in the slot. Setting that
// number again later still announces a change, because the comparison counts only while the flag
// is set.
LimitsMgr* LimitsMgr::set(double& slot, int32_t& flag, double v) {
  if (is_no_value(v) || std::isnan(v)) return setFlag(flag, 0);
  if (flag && slot == v) return this;
  slot = v;
  flag = 1;
  changed();
  return this;
}

LimitsMgr* LimitsMgr::setFlag(int32_t& flag, int32_t on) {
  int32_t f = on ? 1 : 0;
  if (flag == f) return this;
  flag = f;
  changed();
  return this;
}

LimitsMgr* LimitsMgr::hiLimitType(int32_t t) {
  if (t != hiType_) {
    hiType_ = t;
    changed();
  }
  return this;
}
LimitsMgr* LimitsMgr::loLimitType(int32_t t) {
  if (t != loType_) {
    loType_ = t;
    changed();
  }
  return this;
}

rt::Object* LimitsMgr::fileOutFor(rt::AsciiFiler* filer) { return rt::file_out_without(this, &converter_, filer); }

// Only declares which unit the stored numbers are in: it neither rescales them nor calls
// changed().
LimitsMgr* LimitsMgr::internalUnitsUnitsConverter(int32_t units, rt::Object* converter) {
  units_ = units;
  converter_ = converter;
  return this;
}

// The no-value marker must pass through untouched, since scaling it would make it look like a real
// number. Without a converter the value comes back as given.
double LimitsMgr::convertTo(double v, int32_t units) {
  if (is_no_value(v) || units == units_ || !converter_) return v;
  return converter_->perform(rt::sel<"convert:from:to:">, v, units_, units).dbl();
}
double LimitsMgr::convertFrom(double v, int32_t units) {
  if (is_no_value(v) || units == units_ || !converter_) return v;
  return converter_->perform(rt::sel<"convert:from:to:">, v, units, units_).dbl();
}

LimitsMgr* LimitsMgr::hiLimitInUnits(double v, int32_t units) { return hiLimit(convertFrom(v, units)); }
LimitsMgr* LimitsMgr::loLimitInUnits(double v, int32_t units) { return loLimit(convertFrom(v, units)); }
LimitsMgr* LimitsMgr::nominalValueInUnits(double v, int32_t units) { return nominalValue(convertFrom(v, units)); }
LimitsMgr* LimitsMgr::hiAllowanceInUnits(double v, int32_t units) { return hiAllowance(allowanceFromUnits(v, units)); }
LimitsMgr* LimitsMgr::loAllowanceInUnits(double v, int32_t units) { return loAllowance(allowanceFromUnits(v, units)); }
double LimitsMgr::hiLimitInUnits(int32_t units) { return convertTo(hiLimit(), units); }
double LimitsMgr::loLimitInUnits(int32_t units) { return convertTo(loLimit(), units); }
double LimitsMgr::nominalValueInUnits(int32_t units) { return convertTo(nominalValue(), units); }
// Allowances are offsets: converted as a difference from the nominal value.
double LimitsMgr::allowanceInUnits(double allowance, int32_t valid, int32_t units) {
  if (!valid) return kUnset;
  double base = nominalValid_ ? nominal_ : 0.0;
  // With a nominal value of 20, an allowance of 5 and a conversion of 1.8 v + 32 this is 77 - 68 =
  // 9; converting 5 alone would give 41.
  return convertTo(base + allowance, units) - convertTo(base, units);
}
// The inverse: an offset in the unit given, taken from the nominal value there.
double LimitsMgr::allowanceFromUnits(double allowance, int32_t units) {
  if (is_no_value(allowance)) return allowance;
  const double base = nominalValid_ ? nominal_ : 0.0;
  // Back again, 68 + 9 = 77 converts to 25, and 25 - 20 = 5. For a conversion that is not linear
  // the result depends on the nominal value held at the call.
  return convertFrom(convertTo(base, units) + allowance, units) - base;
}
double LimitsMgr::hiAllowanceInUnits(int32_t units) { return allowanceInUnits(hiAllowance_, hiAllowanceValid_, units); }
double LimitsMgr::loAllowanceInUnits(int32_t units) { return allowanceInUnits(loAllowance_, loAllowanceValid_, units); }

// The numbers are copied even where a flag is 0 and may then be left over from earlier, so a
// reader must test the flag first.
limits_values LimitsMgr::values() const {
  return {hiLimit_,          loLimit_,          nominal_,          hiAllowance_,          loAllowance_,
          hiLimitValid_ != 0, loLimitValid_ != 0, nominalValid_ != 0, hiAllowanceValid_ != 0, loAllowanceValid_ != 0};
}

// Takes over the numbers, flags and types but keeps its own unit and converter, and converts
// nothing: both objects must hold the same internal unit. It announces once, even when nothing
// differed.
LimitsMgr* LimitsMgr::copyContentsFrom(LimitsMgr* other) {
  if (!other || other == this) return this;
  hiLimit_ = other->hiLimit_;
  loLimit_ = other->loLimit_;
  nominal_ = other->nominal_;
  hiAllowance_ = other->hiAllowance_;
  loAllowance_ = other->loAllowance_;
  hiLimitValid_ = other->hiLimitValid_;
  loLimitValid_ = other->loLimitValid_;
  nominalValid_ = other->nominalValid_;
  hiAllowanceValid_ = other->hiAllowanceValid_;
  loAllowanceValid_ = other->loAllowanceValid_;
  hiType_ = other->hiType_;
  loType_ = other->loType_;
  changed();
  return this;
}

namespace {
// The shortest text that reads back as the same double: the five limits of a result then fit the
// settings line's 60 characters, where 17 digits each (0.10000000000000001) did not.
void append_number(std::string& s, double v, bool valid) {
  if (!s.empty()) s += ", ";
  if (!valid) {
    s += "?";
    return;
  }
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}
}  // namespace

// An unset number is written as ?, so a high limit of 0.5 and a low limit of -0.5 alone give "0.5,
// -0.5, ?, ?, ?".
rt::CharString* LimitsMgr::valueDescr() {
  std::string s;
  append_number(s, hiLimit_, hiLimitValid_);
  append_number(s, loLimit_, loLimitValid_);
  append_number(s, nominal_, nominalValid_);
  append_number(s, hiAllowance_, hiAllowanceValid_);
  append_number(s, loAllowance_, loAllowanceValid_);
  return rt::make<rt::CharString>(s);
}

// Works in two stages: the fields are parsed into v first, and the members are written only when
// the whole text is good. Returns null on success and a message otherwise.
rt::CharString* LimitsMgr::valueDescr(const char* text) {
  constexpr size_t kMaxText = 512;
  double v[5];
  size_t n = 0;
  bool ok = text && std::strlen(text) <= kMaxText;
  if (ok) {
    std::string t(text);
    size_t start = 0;
    while (ok) {
      size_t comma = t.find(',', start);
      std::string field = t.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      // n < 5 is tested before v[n] is touched, so a sixth field ends the loop as an error instead
      // of writing past the array.
      ok = n < 5 && unit_value_parse(field.c_str(), &v[n]);
      ++n;
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    ok = ok && n == 5 && (is_no_value(v[4]) || v[4] <= 0.0);  // the low allowance lies at or below 0
  }
  if (!ok) return rt::make<rt::CharString>(" Invalid limits description. ");
  double* slots[5] = {&hiLimit_, &loLimit_, &nominal_, &hiAllowance_, &loAllowance_};
  int32_t* flags[5] = {&hiLimitValid_, &loLimitValid_, &nominalValid_, &hiAllowanceValid_, &loAllowanceValid_};
  bool any = false;
  for (int i = 0; i < 5; ++i) {
    int32_t f = is_no_value(v[i]) ? 0 : 1;
    // Judged before the flag and number are overwritten. A field without a value counts as a
    // change only if it clears a flag; the old number stays in the slot.
    if (*flags[i] != f || (f && *slots[i] != v[i])) any = true;
    *flags[i] = f;
    if (f) *slots[i] = v[i];
  }
  if (any) changed();
  return nullptr;
}
