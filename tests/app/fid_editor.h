// A mask editor's fiducial side for the application tests (registered with the load tests).
#pragma once
#include <cstdint>
#include <vector>

#include "core/record_alloc.h"
#include "core/records.h"
#include "runtime/object.h"

// A mask editor's fiducial side: groups of camera-pixel points, y growing upwards.
class FidEditor : public rt::Object {
  TS_OBJECT(FidEditor)
 public:
  int32_t getNumFiducialGroups() { return int32_t(groups.size()); }
  void* getFiducialCoordsForGroup(int32_t g) {
    if (g < 0 || size_t(g) >= groups.size() || groups[size_t(g)].empty()) return nullptr;
    auto* list = new flt_pnt2_ary{};
    list->count = int32_t(groups[size_t(g)].size());
    if (dm_alloc_flt_pnt2_ary(list) != 0) return nullptr;
    for (size_t i = 0; i < groups[size_t(g)].size(); ++i) list->items[i] = groups[size_t(g)][i];
    return list;
  }
  void* getPrimaryFiducialCoords() { return getFiducialCoordsForGroup(0); }
  FidEditor* beginSetFiducialCoordsForGroup() {
    ++begins;
    return this;
  }
  FidEditor* setFiducialCoordsForGroup(int32_t g, void* p) {
    auto* list = static_cast<flt_pnt2_ary*>(p);
    if (size_t(g) >= groups.size()) groups.resize(size_t(g) + 1);
    groups[size_t(g)].assign(list->items, list->items + list->count);
    return this;
  }
  FidEditor* endSetFiducialCoordsForGroup() {
    ++ends;
    return this;
  }
  std::vector<std::vector<flt_pnt2>> groups;
  int begins = 0, ends = 0;
};
