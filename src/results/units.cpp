/*
 * Answers unit abbreviations from a short table searched front to back, and provides the base
 * converter, whose single operation ignores its arguments.
 */
#include "results/units.h"

#include <cmath>

#include "model/runtime/class_def.h"

TS_CLASS(Units, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_FACTORY("abbrevSTR:", abbrevSTR));
TS_CLASS(UnitConverter, rt::Object, "#SS", rt::Archivable::yes, TS_FIELDS(),
         TS_OP("convert:from:to:", convertFromTo));

namespace {
struct Unit {
  int32_t code;
  const char* name;
  const char* abbrev;
};
constexpr Unit kUnits[] = {
    {19, "Millimeters", "mm"},
    {101, "Pixels", "pix"},
    {102, "Quors", "quors"},
};
}  // namespace

const char* Units::abbrevSTR(int32_t code) {
  for (const Unit& u : kUnits)
    if (u.code == code) return u.abbrev;
  return "";
}

// HUGE_VAL is a marker and not a converted value, so callers must test for it before using the
// result.
double UnitConverter::convertFromTo(double, int32_t, int32_t) { return HUGE_VAL; }
