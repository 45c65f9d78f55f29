// The limits of one numeric result: high and low limit, nominal value with high and low allowance
// (the low allowance an offset at or below 0), each with a valid flag, in the result's internal
// units, and the kind of each limit (1 specification limit, 2 natural boundary). Shared, with
// dependents: it tells them "changed" when a limit or flag changes, "free" when it goes.
#pragma once
#include <cstdint>

#include "runtime/char_string.h"
#include "runtime/object.h"
#include "results/numeric/result_stats.h"
#include "units/no_value.h"

class LimitsMgr : public rt::Object {
  TS_OBJECT(LimitsMgr)
 public:
  bool sharable() const override { return true; }

  // Values in internal units; no value when unset.
  double hiLimit() const { return hiLimitValid_ ? hiLimit_ : kUnset; }
  double loLimit() const { return loLimitValid_ ? loLimit_ : kUnset; }
  double nominalValue() const { return nominalValid_ ? nominal_ : kUnset; }
  double hiAllowance() const { return hiAllowanceValid_ ? hiAllowance_ : kUnset; }
  double loAllowance() const { return loAllowanceValid_ ? loAllowance_ : kUnset; }
  int32_t hiLimitValid() const { return hiLimitValid_; }
  int32_t loLimitValid() const { return loLimitValid_; }
  int32_t nominalValueValid() const { return nominalValid_; }
  int32_t hiAllowanceValid() const { return hiAllowanceValid_; }
  int32_t loAllowanceValid() const { return loAllowanceValid_; }
  // Setting a value marks it valid; no value clears it. "changed" only when something changed.
  LimitsMgr* hiLimit(double v) { return set(hiLimit_, hiLimitValid_, v); }
  LimitsMgr* loLimit(double v) { return set(loLimit_, loLimitValid_, v); }
  LimitsMgr* nominalValue(double v) { return set(nominal_, nominalValid_, v); }
  LimitsMgr* hiAllowance(double v) { return set(hiAllowance_, hiAllowanceValid_, v); }
  LimitsMgr* loAllowance(double v) { return set(loAllowance_, loAllowanceValid_, v); }
  LimitsMgr* hiLimitValid(int32_t on) { return setFlag(hiLimitValid_, on); }
  LimitsMgr* loLimitValid(int32_t on) { return setFlag(loLimitValid_, on); }
  LimitsMgr* nominalValueValid(int32_t on) { return setFlag(nominalValid_, on); }
  LimitsMgr* hiAllowanceValid(int32_t on) { return setFlag(hiAllowanceValid_, on); }
  LimitsMgr* loAllowanceValid(int32_t on) { return setFlag(loAllowanceValid_, on); }
  int32_t hiLimitType() const { return hiType_; }
  int32_t loLimitType() const { return loType_; }
  LimitsMgr* hiLimitType(int32_t t);
  LimitsMgr* loLimitType(int32_t t);

  // The unit and converter of the result, for the operations in other units.
  LimitsMgr* internalUnitsUnitsConverter(int32_t units, rt::Object* converter);
  LimitsMgr* hiLimitInUnits(double v, int32_t units);
  LimitsMgr* loLimitInUnits(double v, int32_t units);
  LimitsMgr* nominalValueInUnits(double v, int32_t units);
  LimitsMgr* hiAllowanceInUnits(double v, int32_t units);
  LimitsMgr* loAllowanceInUnits(double v, int32_t units);
  double hiLimitInUnits(int32_t units);
  double loLimitInUnits(int32_t units);
  double nominalValueInUnits(int32_t units);
  double hiAllowanceInUnits(int32_t units);
  double loAllowanceInUnits(int32_t units);

  limits_values values() const;
  // The effective limits and whether there are any.
  bool effective(double* hi, double* lo) const { return effective_limits(values(), hi, lo); }

  LimitsMgr* copyContentsFrom(LimitsMgr* other);
  // "valueDescr": "hi, lo, nominal, hiAllowance, loAllowance" in internal units, "?" for unset.
  rt::CharString* valueDescr();
  // "valueDescr:": sets all five from such a text, or none of them: answers null, or the message
  // " Invalid limits description. " (a new text the caller frees) and changes nothing.
  rt::CharString* valueDescr(const char* text);

  static constexpr double kUnset = HUGE_VAL;

  // A file keeps the settings: the converter is the result's, part of the application's tree, and
  // is bound again when the file's settings reach the live manager.
  rt::Object* fileOutFor(rt::AsciiFiler* filer) override;

 private:
  LimitsMgr* set(double& slot, int32_t& flag, double v);
  LimitsMgr* setFlag(int32_t& flag, int32_t on);
  double convertTo(double v, int32_t units);
  double convertFrom(double v, int32_t units);
  double allowanceInUnits(double allowance, int32_t valid, int32_t units);
  double allowanceFromUnits(double allowance, int32_t units);

  double hiLimit_ = 0, loLimit_ = 0, nominal_ = 0, hiAllowance_ = 0, loAllowance_ = 0;
  int32_t hiLimitValid_ = 0, loLimitValid_ = 0, nominalValid_ = 0, hiAllowanceValid_ = 0, loAllowanceValid_ = 0;
  int32_t hiType_ = 1, loType_ = 1;
  int32_t units_ = 0;
  rt::Object* converter_ = nullptr;
};
