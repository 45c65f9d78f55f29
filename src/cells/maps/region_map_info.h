// The regions of a segmented map with the user's selection: a matrix of region ids over the data
// window (no region: the no-data value), a 16-bit region map (no region: 0x8000), the list of
// region records and a fixed number of selection slots (a free slot holds 0x8000). An id stands
// in at most one slot.
#pragma once
#include <cstdint>

#include "core/phase_connect/region_list.h"
#include "core/records.h"
#include "runtime/object.h"

class RegionMapInfo : public rt::Object {
  TS_OBJECT(RegionMapInfo)
 public:
  RegionMapInfo();
  RegionMapInfo(const RegionMapInfo&) = delete;

  static constexpr int16_t kFree = -32768;

  // Sizes both matrices to the window and the selection to n slots, then reset; 0 or the first
  // resize's error.
  int32_t dataWindowMaxUniqRegionIDs(const windowInfo* w, int32_t n);
  RegionMapInfo* reset();
  RegionMapInfo* resetRegionList();
  RegionMapInfo* resetSelectedRegions();
  int32_t selectedRegionCount() const;
  // Both answer ERR_TOO_MANY_REGIONS, and change nothing, when the id needs a slot and none is free.
  int32_t selectAllRegions();
  int32_t setSelectedRegion(int32_t id);
  int32_t toggleSelectedRegion(int32_t id);
  int32_t isSelectedRegion(int32_t id) const;
  regionInfo* regionInfoPtr(int32_t id);
  datamat* regionMatPtr() { return &mat_; }
  shortmat* regionMapPtr() { return &map_; }
  regionList* regionListPtr() { return &list_; }
  short_ary* selectedRegionsPtr() { return &selected_; }
  // A copy with its own records; nil when one cannot be made.
  rt::Object* copy() override;
  void terminate() override;

 private:
  int slotOf(int32_t id) const;
  int freeSlot() const;
  datamat mat_{};
  shortmat map_{};
  regionList list_{};
  short_ary selected_{};
};
