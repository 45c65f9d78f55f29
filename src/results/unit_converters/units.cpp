/*
 * Answers questions about unit codes from the shared unit table, and about converters from
 * kClasses, which ties a converter's class name to the names of its configuration and manager
 * classes. The text lookups reduce both sides to one key before they compare. A process-wide flag,
 * g_special, decides which abbreviation abbrevSTR hands out and so also what setupUnitsInfo
 * writes, while the lookups and maxLenAbbrev take both forms into account whatever it says.
 */
#include "results/unit_converters/units.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/error_hook.h"
#include "units/unit_table.h"

TS_CLASS(Units, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_FACTORY("abbrevSTR:", abbrevSTR),
         TS_FACTORY("nameSTR:", nameSTR), TS_FACTORY("lookupUnitAbbrev:", lookupUnitAbbrev),
         TS_FACTORY("lookupUnitName:", lookupUnitName), TS_FACTORY("standardUnits:", standardUnits),
         TS_FACTORY("maxLenAbbrev", maxLenAbbrev), TS_FACTORY("setupUnitsInfo::", setupUnitsInfo),
         TS_FACTORY("numVwCfgClass:", numVwCfgClass), TS_FACTORY("unitsMgrClass:", unitsMgrClass),
         TS_FACTORY("specialChars:", specialChars), TS_FACTORY("specialChars", specialChars));

namespace {

bool g_special = false;

// The comparison key of a name or abbreviation: no blanks, lower case.
std::string key_of(const char* text) {
  std::string k;
  // A null text gives an empty key, and "1 / PIX" gives "1/pix". The cast to unsigned char is
  // needed because tolower is undefined for negative values, which plain char can hold.
  for (const char* p = text ? text : ""; *p; ++p)
    if (*p != ' ' && *p != '\t') k += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return k;
}

struct ClassPair {
  const char* converter;
  const char* config;   // null: the converter has no number-item configuration
  const char* manager;
};
constexpr ClassPair kClasses[] = {
    {"AccUnCvtr", "AccNumVwCfg", "AccUnitsMgr"},
    {"AnUnCvtr", "AnNumVwCfg", "AnUnitsMgr"},
    {"AreaUnCvtr", "AreaNumVwCfg", "AreaUnitsMgr"},
    {"FreqUnCvtr", "FreqNumVwCfg", "FreqUnitsMgr"},
    {"HtRatioUnCvtr", "HtRatioNumVwCfg", "HtRatioUnitsMgr"},
    {"HtUnCvtr", "HtNumVwCfg", "HtUnitsMgr"},
    {"InvAngUnCvtr", "InvAngNumVwCfg", "InvAngUnitsMgr"},
    {"InvAreaUnCvtr", "InvAreaNumVwCfg", "InvAreaUnitsMgr"},
    {"LnUnCvtr", "LnNumVwCfg", "LnUnitsMgr"},
    {"LtUnCvtr", "LtNumVwCfg", "LtUnitsMgr"},
    {"SfUnCvtr", "SfNumVwCfg", "SfUnitsMgr"},
    {"SlUnCvtr", "SlNumVwCfg", "SlUnitsMgr"},
    {"VelUnCvtr", "VelNumVwCfg", "VelUnitsMgr"},
    {"VoltageUnCvtr", "VoltageNumVwCfg", "VoltageUnitsMgr"},
    {"VoUnCvtr", "VoNumVwCfg", "VoUnitsMgr"},
    {"LtSfUnCvtr", nullptr, "LtSfUnitsMgr"},
    {"PwrDensUnCvtr", nullptr, "PwrDensUnitsMgr"},
};

// The row of a converter's own class (an exact class match: a subclass may need its own items).
const ClassPair* pair_of(rt::Object* converter) {
  const char* name = converter->name();
  for (const ClassPair& p : kClasses)
    if (std::strcmp(p.converter, name) == 0) return &p;
  // Callers still test for null, for the case that report returns.
  rt::report(converter, "cvtrClass = %s", name);
  return nullptr;
}

}  // namespace

const char* Units::abbrevSTR(int32_t code) {
  const unit_row* r = unit_row_of(code);
  if (!r) return "";
  return g_special && r->altAbbrev ? r->altAbbrev : r->abbrev;
}

const char* Units::nameSTR(int32_t code) {
  const unit_row* r = unit_row_of(code);
  return r ? r->name : "";
}

int32_t Units::lookupUnitAbbrev(const char* text) {
  std::string k = key_of(text);
  size_t n = 0;
  const unit_row* rows = unit_table(&n);
  for (size_t i = 0; i < n; ++i)
    if (key_of(rows[i].abbrev) == k || (rows[i].altAbbrev && key_of(rows[i].altAbbrev) == k)) return rows[i].code;
  return -1;
}

int32_t Units::lookupUnitName(const char* text) {
  std::string k = key_of(text);
  size_t n = 0;
  const unit_row* rows = unit_table(&n);
  for (size_t i = 0; i < n; ++i)
    if (key_of(rows[i].name) == k) return rows[i].code;
  return -1;
}

int32_t Units::standardUnits(int32_t code) {
  struct Std {
    int32_t from, to;
  };
  // One step is enough, since no target is itself a source: 101 gives 17, and 17 gives 17 again. A
  // code without a row is its own standard unit.
  static constexpr Std kStd[] = {{23, 17},   {101, 17}, {102, 17}, {85, 82},  {104, 135},
                                 {105, 155}, {106, 115}, {107, 45}, {108, 175}};
  for (const Std& s : kStd)
    if (s.from == code) return s.to;
  return code;
}

int32_t Units::maxLenAbbrev() {
  size_t n = 0, longest = 0;
  const unit_row* rows = unit_table(&n);
  for (size_t i = 0; i < n; ++i) {
    longest = std::max(longest, std::strlen(rows[i].abbrev));
    // Both forms count whatever the flag says, so a width taken from this still fits after the
    // setting is switched. The length is in bytes.
    if (rows[i].altAbbrev) longest = std::max(longest, std::strlen(rows[i].altAbbrev));
  }
  return static_cast<int32_t>(longest);
}

void Units::setupUnitsInfo(void* entries, int32_t count) {
  auto* e = static_cast<unit_list_entry*>(entries);
  if (!e || count <= 0) return;
  constexpr size_t kMax = sizeof(e->label) - 1;
  size_t longest = 0;
  // Two passes are needed because the common width is known only when the last label is written.
  // snprintf cuts a label at 59 characters, so longest cannot exceed kMax.
  for (int32_t i = 0; i < count; ++i) {
    std::snprintf(e[i].label, sizeof(e[i].label), " %s (%s)", nameSTR(e[i].code), abbrevSTR(e[i].code));
    longest = std::max(longest, std::strlen(e[i].label));
  }
  for (int32_t i = 0; i < count; ++i) {
    size_t len = std::strlen(e[i].label);
    // With labels of 13 and 17 characters, the shorter gets blanks at positions 13 to 16. That
    // overwrites the terminator snprintf wrote, so a new one is set at position 17.
    std::memset(e[i].label + len, ' ', std::min(longest, kMax) - len);
    e[i].label[std::min(longest, kMax)] = '\0';
  }
}

const rt::Class* Units::numVwCfgClass(rt::Object* converter) {
  if (!converter) return rt::class_named("NumVwCfg");
  const ClassPair* p = pair_of(converter);
  // A row without a configuration answers null quietly; only a converter without a row is
  // reported.
  return p && p->config ? rt::class_named(p->config) : nullptr;
}

// Makes the same exact comparison as pair_of but reports nothing, so a name can be tested before
// its converter reaches numVwCfgClass or unitsMgrClass. A null name is compared as "" and matches
// no row.
bool Units::knowsConverterClass(const char* name) {
  for (const ClassPair& p : kClasses)
    if (std::strcmp(p.converter, name ? name : "") == 0) return true;
  return false;
}

const rt::Class* Units::unitsMgrClass(rt::Object* converter) {
  if (!converter) return nullptr;
  const ClassPair* p = pair_of(converter);
  return p ? rt::class_named(p->manager) : nullptr;
}

void Units::specialChars(int32_t on) { g_special = on != 0; }
int32_t Units::specialChars() { return g_special ? 1 : 0; }
