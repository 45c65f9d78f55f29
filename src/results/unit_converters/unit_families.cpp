/*
 * Holds a fixed table of unit families and looks things up in it. A caller goes from a family name
 * to its family, from a system key to one row of that family, and then asks whether the row offers
 * a unit code. The results are pointers into static data or into the family passed in, so callers
 * do not free them.
 */
#include "results/unit_converters/unit_families.h"

#include <cstring>

namespace {

// These lists must stay above kFamilies, which reads them while it is built: objects at namespace
// scope in one source file are initialised in the order of their definitions.
const std::vector<int32_t> kLnEnglish{21, 16, 20, 14, 13}, kLnMetric{11, 22, 17, 19, 12, 15};
const std::vector<int32_t> kSfEnglish{121, 116, 120, 114, 113}, kSfMetric{111, 122, 117, 119, 112, 115};
const std::vector<int32_t> kRadian{34, 35, 36}, kDegree{32, 31, 33};

struct named_family {
  const char* name;
  unit_family family;
};

// A key names the same system in each family, such as 1 for English and 2 for metric. A row has
// either a name and code 0, or no name and a code taken from its own list, as 101 for pixels.
// Velocity codes are length codes plus 120 and acceleration codes plus 140, matching the offsets
// in VelUnCvtr. The internal codes 85, 104 and 105 stand in no row.
const named_family kFamilies[] = {
    {"Ln", {"masterLinearUnitSystemPC",
          {{1, "defaultEnglishLinearUnits", 0, kLnEnglish}, {2, "defaultMetricLinearUnits", 0, kLnMetric}}}},
    {"Lt", {"masterLateralUnitSystemPC",
          {{1, "defaultEnglishLateralUnits", 0, kLnEnglish},
           {2, "defaultMetricLateralUnits", 0, kLnMetric},
           {6, nullptr, 101, {101}}}}},
    {"Ht", {"masterHeightUnitSystemPC",
          {{1, "defaultEnglishHeightUnits", 0, kLnEnglish},
           {2, "defaultMetricHeightUnits", 0, kLnMetric},
           {3, "defaultOpticalHeightUnits", 0, {23, 103, 102}}}}},
    {"HtRatio", {"masterHeightUnitSystemPC",
          {{1, "defaultEnglishHeightUnits", 0, kLnEnglish},
           {2, "defaultMetricHeightUnits", 0, kLnMetric},
           {3, "defaultOpticalHeightUnits", 0, {23, 103, 102}},
           {7, "defaultRatioHeightUnits", 0, {1001, 1002, 1003, 1004}}}}},
    {"An", {"masterAngleUnitSystemPC",
          {{5, "defaultRadianAngleUnits", 0, kRadian}, {4, "defaultDegreeAngleUnits", 0, kDegree}}}},
    {"Sl", {"masterSlopeUnitSystemPC",
          {{5, "defaultRadianSlopeUnits", 0, kRadian},
           {4, "defaultDegreeSlopeUnits", 0, kDegree},
           {1, "defaultEnglishSlopeUnits", 0, {81}},
           {2, "defaultMetricSlopeUnits", 0, {82}},
           {3, "defaultOpticalSlopeUnits", 0, {83, 84}}}}},
    {"Vo", {"masterVolumeUnitSystemPC",
          {{1, "defaultEnglishVolumeUnits", 0, {71, 66, 70, 64, 63}},
           {2, "defaultMetricVolumeUnits", 0, {61, 72, 67, 69, 62, 65}}}}},
    {"Area", {"masterLateralUnitSystemPC",
          {{1, "defaultEnglishAreaUnits", 0, {51, 46, 50, 44, 43}},
           {2, "defaultMetricAreaUnits", 0, {41, 52, 48, 49, 42, 45}},
           {6, nullptr, 107, {107}}}}},
    {"InvArea", {"masterLateralUnitSystemPC",
          {{1, "defaultEnglishInvAreaUnits", 0, {181, 176, 180, 174, 173}},
           {2, "defaultMetricInvAreaUnits", 0, {171, 182, 178, 179, 172, 175}},
           {6, nullptr, 108, {108}}}}},
    {"InvAng", {"masterAngleUnitSystemPC",
          {{5, "defaultRadianInvAngleUnits", 0, {194, 195, 196}},
           {4, "defaultDegreeInvAngleUnits", 0, {192, 191, 193}}}}},
    {"Sf", {"masterLinearUnitSystemPC",
          {{1, "defaultEnglishSpatialFreqUnits", 0, kSfEnglish}, {2, "defaultMetricSpatialFreqUnits", 0, kSfMetric}}}},
    {"LtSf", {"masterLateralUnitSystemPC",
          {{1, "defaultEnglishSpatialFreqUnits", 0, kSfEnglish},
           {2, "defaultMetricSpatialFreqUnits", 0, kSfMetric},
           {6, nullptr, 106, {106}}}}},
    {"Freq", {nullptr, {{8, "defaultFrequencyUnits", 0, {1101, 1102, 1103, 1104, 1105}}}}},
    {"Voltage", {nullptr, {{9, "defaultVoltageUnits", 0, {1201, 1202}}}}},
    {"Vel", {"masterLinearUnitSystemPC",
          {{1, nullptr, 134, {141, 136, 140, 134, 133}}, {2, nullptr, 139, {131, 142, 137, 139, 132, 135}}}}},
    {"Acc", {"masterLinearUnitSystemPC",
          {{1, nullptr, 154, {161, 156, 160, 154, 153}}, {2, nullptr, 159, {151, 162, 157, 159, 152, 155}}}}},
    {"PwrDens", {nullptr, {{2, "defaultMetricPowerDensityUnits", 0, {303}}}}},
};

}  // namespace

// Does not return null: an unknown or null name gives a shared family without systems, so
// unit_system_of can follow without a check. The match is exact and case-sensitive, which keeps
// "Ht" apart from "HtRatio".
const unit_family* unit_family_named(const char* name) {
  static const unit_family none{nullptr, {}};
  for (const named_family& f : kFamilies)
    if (name && std::strcmp(f.name, name) == 0) return &f.family;
  return &none;
}

// Null means the family lacks that system, and callers must test for it before unit_system_offers.
// Key 7, for instance, finds a row in "HtRatio" but none in "Ht".
const unit_system_row* unit_system_of(const unit_family& f, int32_t key) {
  for (const unit_system_row& s : f.systems)
    if (s.key == key) return &s;
  return nullptr;
}

// Looks only at the row's list, so pixel code 101 is offered by row 6 of "Lt" and not by its
// metric row.
bool unit_system_offers(const unit_system_row& s, int32_t code) {
  for (int32_t u : s.units)
    if (u == code) return true;
  return false;
}
