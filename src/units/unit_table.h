// The unit table: one row per unit code with its name, abbreviation and, for some rows, an
// alternative abbreviation in code page 1252 (micro sign, superscripts) shown while the special
// characters setting is on. Code 0 is "no unit" and has no row.
#pragma once
#include <cstddef>
#include <cstdint>

// The unit codes the program's own code names.
enum : int32_t { kUnitMeters = 15, kUnitWaves = 23, kUnitQuors = 102 };

struct unit_row {
  int32_t code;
  const char* name;
  const char* abbrev;
  const char* altAbbrev;  // null when the row has none
};

// The rows in table order (the order the name and abbreviation lookups search).
const unit_row* unit_table(size_t* count);
// The row of a code, or null.
const unit_row* unit_row_of(int32_t code);
