/*
 * Keeps the ids, region map, region list and selection of a segmented map in step, and owns the
 * memory of all four. Sizing comes first: dataWindowMaxUniqRegionIDs allocates the records and
 * empties them through reset. The selection is an unordered set in a fixed array, and its queries
 * and changes go through slotOf, with kFree as the mark of an empty slot. Before sizing the array
 * has no slots, so selecting a region answers an error.
 */
#include "cells/maps/region_map_info.h"

#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_fill.h"
#include "core/record_alloc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"

TS_CLASS(RegionMapInfo, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("reset", reset),
         TS_OP("resetRegionList", resetRegionList), TS_OP("resetSelectedRegions", resetSelectedRegions),
         TS_OP("selectedRegionCount", selectedRegionCount), TS_OP("selectAllRegions", selectAllRegions),
         TS_OP("setSelectedRegion:", setSelectedRegion), TS_OP("toggleSelectedRegion:", toggleSelectedRegion),
         TS_OP("isSelectedRegion:", isSelectedRegion));

RegionMapInfo::RegionMapInfo() {
  // The records are set to their empty state first, since the resizing, copying and freeing
  // methods work on them as they stand.
  dm_init_data(&mat_);
  dm_init_short(&map_);
  dm_init_short_ary(&selected_);
}

int32_t RegionMapInfo::dataWindowMaxUniqRegionIDs(const windowInfo* w, int32_t n) {
  if (int err = dm_resize_data(&mat_, w, 0)) return err;
  if (int err = dm_resize_short(&map_, w, 0)) return err;
  if (int err = dm_resize_short_ary(&selected_, n, 0)) return err;
  // The count must be set before reset, which empties just the slots that the count covers.
  selected_.count = n;
  reset();
  return 0;
}

RegionMapInfo* RegionMapInfo::reset() {
  // A matrix without storage is skipped, so reset also works before any sizing.
  if (mat_.matrix) mt_fill(&mat_, kNoData);
  if (map_.matrix) mt_fill_short(&map_, kFree);
  resetRegionList();
  return resetSelectedRegions();
}

RegionMapInfo* RegionMapInfo::resetRegionList() {
  if (list_.items) dm_free(list_.items);
  // Clearing pointer and count together lets the next call find nothing to free.
  list_ = regionList{};
  return this;
}

RegionMapInfo* RegionMapInfo::resetSelectedRegions() {
  for (int32_t i = 0; i < selected_.count; ++i) selected_.items[i] = kFree;
  return this;
}

int RegionMapInfo::slotOf(int32_t id) const {
  // Slots hold 16 bits, so the id is narrowed in the same way before comparing. Asking for kFree
  // finds the first empty slot, which is how freeSlot works.
  const auto key = static_cast<int16_t>(id);
  for (int32_t i = 0; i < selected_.count; ++i)
    if (selected_.items[i] == key) return i;
  return -1;
}
int RegionMapInfo::freeSlot() const { return slotOf(kFree); }

int32_t RegionMapInfo::selectedRegionCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < selected_.count; ++i) n += selected_.items[i] != kFree;
  return n;
}

int32_t RegionMapInfo::isSelectedRegion(int32_t id) const { return slotOf(id) >= 0; }

int32_t RegionMapInfo::setSelectedRegion(int32_t id) {
  // A region already selected is a success without a second slot; this keeps the ids unique.
  if (slotOf(id) >= 0) return 0;
  const int slot = freeSlot();
  if (slot < 0) return ERR_TOO_MANY_REGIONS;
  selected_.items[slot] = static_cast<int16_t>(id);
  return 0;
}

int32_t RegionMapInfo::toggleSelectedRegion(int32_t id) {
  const int slot = slotOf(id);
  if (slot >= 0) {
    // The slot is emptied in place and the others do not move up. Readers must go through all
    // slots and skip kFree, not stop at the first gap.
    selected_.items[slot] = kFree;
    return 0;
  }
  return setSelectedRegion(id);
}

int32_t RegionMapInfo::selectAllRegions() {
  resetSelectedRegions();
  for (int32_t i = 0; i < list_.count; ++i)
    if (int32_t err = setSelectedRegion(list_.items[i].region)) return err;
  return 0;
}

regionInfo* RegionMapInfo::regionInfoPtr(int32_t id) {
  for (int32_t i = 0; i < list_.count; ++i)
    if (list_.items[i].region == id) return &list_.items[i];
  return nullptr;
}

// Each step runs only if the ones before it succeeded. After a failure the half-filled copy is
// freed together with the records it already owns.
rt::Object* RegionMapInfo::copy() {
  auto* c = rt::make<RegionMapInfo>();
  bool ok = true;
  if (mat_.matrix) ok = dm_clone(&mat_, &c->mat_) == 0;
  if (ok && map_.matrix) ok = dm_clone_short(&map_, &c->map_) == 0;
  if (ok && list_.count > 0 && list_.items) {
    const size_t bytes = sizeof(regionInfo) * static_cast<size_t>(list_.count);
    c->list_.items = static_cast<regionInfo*>(dm_alloc(bytes));
    ok = c->list_.items != nullptr;
    if (ok) {
      std::memcpy(c->list_.items, list_.items, bytes);
      // The count is set once the items are there, so a failed allocation leaves an empty list
      // behind.
      c->list_.count = list_.count;
    }
  }
  if (ok && selected_.count > 0) {
    // The copy gets the same number of slots, empty ones included, so it can take as many
    // selections as the original.
    ok = dm_resize_short_ary(&c->selected_, selected_.count, 0) == 0;
    if (ok) {
      c->selected_.count = selected_.count;
      std::memcpy(c->selected_.items, selected_.items, sizeof(int16_t) * static_cast<size_t>(selected_.count));
    }
  }
  if (!ok) {
    c->free();
    return nullptr;
  }
  return c;
}

void RegionMapInfo::terminate() {
  dm_free_data(&mat_);
  dm_free_short(&map_);
  resetRegionList();
  dm_free_short_ary(&selected_);
  rt::Object::terminate();
}
