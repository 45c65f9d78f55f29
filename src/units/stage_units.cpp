/*
 * Translates between the unit codes of the stage pattern file and their texts by scanning two
 * fixed tables, one for lengths and one for angles. Both directions share one row type and go
 * through templates that take either table at its own size.
 */
#include "units/stage_units.h"

#include <cstring>
#include <strings.h>

namespace {

struct UnitRow {
  int32_t code;
  const char* name;
  const char* abbrev;
};

constexpr UnitRow kLengthUnits[] = {
    {11, "Angstroms", "A"},    {13, "Feet", "ft"},         {12, "Centimeters", "cm"},
    {14, "Inches", "in"},      {15, "Meters", "m"},        {16, "Microinches", "uin"},
    {17, "Micrometers", "um"}, {18, "Microns", "um"},      {19, "Millimeters", "mm"},
    {20, "Mils", "mils"},      {21, "Nanoinches", "nin"},  {22, "Nanometers", "nm"},
};
constexpr UnitRow kAngleUnits[] = {
    {31, "Arcminutes", "min"},  {32, "Arcseconds", "sec"}, {33, "Degrees", "deg"},
    {34, "Microradians", "ur"}, {35, "Milliradians", "mr"}, {36, "Radians", "rad"},
};

template <size_t N>
const char* abbrev_of(const UnitRow (&table)[N], int32_t code) {
  for (const UnitRow& r : table)
    if (r.code == code) return r.abbrev;
  return "unknown";
}

template <size_t N>
int32_t code_of(const UnitRow (&table)[N], const char* text) {
  if (!text) return 0;
  const size_t len = std::strlen(text);
  // Row order decides between several matches: "um" gives 17, not 18, and "mil" gives 19 because
  // Millimeters stands before Mils.
  for (const UnitRow& r : table)
    if (strncasecmp(text, r.name, len) == 0 || strncasecmp(text, r.abbrev, len) == 0) return r.code;
  return 0;
}

}  // namespace

void u_unit_abbrevs(int32_t length_code, int32_t angle_code, char* length, char* angle) {
  // The longest text copied is "unknown", 7 characters and a terminator, which exactly fills an
  // 8-character buffer.
  std::strcpy(length, abbrev_of(kLengthUnits, length_code));
  std::strcpy(angle, abbrev_of(kAngleUnits, angle_code));
}

int32_t u_length_unit_code(const char* text) { return code_of(kLengthUnits, text); }
int32_t u_angle_unit_code(const char* text) { return code_of(kAngleUnits, text); }
