// The unit table as class operations of Units: names and abbreviations of unit codes, the lookups
// by text, the standard (export and memory) unit of a code, and the number-item configuration and
// units-manager classes that go with a converter's class.
#pragma once
#include <cstdint>

#include "runtime/object.h"

// One entry of a unit list of a number item: a unit code and its label (at most 59 characters).
struct unit_list_entry {
  int32_t code;
  char label[60];
};

class Units : public rt::Object {
  TS_OBJECT(Units)
 public:
  // "abbrevSTR:": the abbreviation (the alternative one while special characters are on and the row
  // has one); "" for code 0 or a code not in the table.
  static const char* abbrevSTR(int32_t code);
  // "nameSTR:": the full name; "" for an unknown code.
  static const char* nameSTR(int32_t code);
  // "lookupUnitAbbrev:", "lookupUnitName:": the first row in table order whose abbreviation
  // (or alternative abbreviation) or name equals the text, case-blind with blanks ignored; -1 when
  // none.
  static int32_t lookupUnitAbbrev(const char* text);
  static int32_t lookupUnitName(const char* text);
  // "standardUnits:": the unit in which values of a unit are exported and kept in the memory.
  static int32_t standardUnits(int32_t code);
  // "maxLenAbbrev": the longest abbreviation or alternative abbreviation.
  static int32_t maxLenAbbrev();
  // "setupUnitsInfo::": writes " name (abbrev)" into each entry's label, padded with blanks to the
  // longest label of the call.
  static void setupUnitsInfo(void* entries, int32_t count);
  // "numVwCfgClass:": the number-item configuration class for a converter (nil: NumVwCfg; none for
  // the lateral spatial-frequency and power-density converters). A converter of any other class is
  // a fatal programming error.
  static const rt::Class* numVwCfgClass(rt::Object* converter);
  // Whether the converter class of that name has a row of its own (a file may name any class).
  static bool knowsConverterClass(const char* name);
  // "unitsMgrClass:": the units-manager class for a converter; nil for nil. Fatal for a class
  // without one.
  static const rt::Class* unitsMgrClass(rt::Object* converter);
  // "specialChars:", "specialChars": the process-wide special-characters setting (off at start).
  static void specialChars(int32_t on);
  static int32_t specialChars();
};
