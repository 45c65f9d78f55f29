// Units of measure: the unit table's abbreviations and the base unit converter, which converts
// between no units (answers HUGE_VAL). Only the few units the map exports name are known yet.
#pragma once
#include <cstdint>

#include "model/runtime/object.h"

class Units : public rt::Object {
  TS_OBJECT(Units)
 public:
  // Class "abbrevSTR:": the abbreviation of a unit code, "" for a code not in the table.
  static const char* abbrevSTR(int32_t code);
};

class UnitConverter : public rt::Object {
  TS_OBJECT(UnitConverter)
 public:
  // "convert:from:to:": the value in the other unit, or HUGE_VAL when this converter cannot.
  virtual double convertFromTo(double value, int32_t from, int32_t to);
};
