// The unit families of the quantities that windows and number items show: for each, the
// application's master unit-system parameter it follows and its unit systems in menu order, each
// with where its default unit comes from (an application operation or a fixed code) and the units
// it offers in menu order. Units managers and unit-aware number items read the same table.
#pragma once
#include <cstdint>
#include <vector>

struct unit_system_row {
  int32_t key;
  const char* defaultOp;  // null: fixedDefault
  int32_t fixedDefault;
  std::vector<int32_t> units;
};
struct unit_family {
  const char* masterOp;  // the application's master unit-system parameter; null: none
  std::vector<unit_system_row> systems;
};

// The family of that short name ("Ln", "Lt", "Ht", "HtRatio", "An", "Sl", "Vo", "Area", "InvArea",
// "InvAng", "Sf", "LtSf", "Freq", "Voltage", "Vel", "Acc", "PwrDens"); a family without systems for
// any other name.
const unit_family* unit_family_named(const char* name);
// The row of a system in the family; null when the family has no such system.
const unit_system_row* unit_system_of(const unit_family& f, int32_t key);
bool unit_system_offers(const unit_system_row& s, int32_t code);
