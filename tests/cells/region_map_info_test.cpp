// Region map information: sizing, the selection slots (ids as 16-bit values, one slot each), a
// full selection that answers an error, lookups and copies.
#include <gtest/gtest.h>

#include <vector>

#include "cells/maps/region_map_info.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "runtime/class.h"

namespace {
// Each test gets its own RegionMapInfo, sized by the constructor and freed by the destructor,
// while the classes are frozen once before the first fixture is built. The tests change the
// selection by setting, toggling, selecting all or resetting, then read it back as a count, per id
// or as the raw slots. Selecting all and looking up a region also depend on the region list, which
// stays empty until a test fills it through list().
struct Regions : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  RegionMapInfo* info = rt::make<RegionMapInfo>();
  Regions() {
    // The window is 5 wide and 4 high, so both matrices hold 20 points and index 19 is the last.
    // The second argument gives the four selection slots.
    windowInfo w{2, 3, 5, 4};
    EXPECT_EQ(info->dataWindowMaxUniqRegionIDs(&w, 4), 0);
  }
  ~Regions() override { info->free(); }
  void list(std::initializer_list<int32_t> ids) {
    // Resetting comes first because the lines below overwrite the items pointer and count without
    // looking at their old values.
    info->resetRegionList();
    regionList* l = info->regionListPtr();
    l->items = static_cast<regionInfo*>(dm_alloc(sizeof(regionInfo) * ids.size()));
    l->count = int32_t(ids.size());
    int i = 0;
    // The point count is ten times the id, so a lookup can be tied to its entry: id 8 must give
    // 80.
    for (int32_t id : ids) l->items[i++] = regionInfo{10 * id, id, 0, 0, 0, 0, 0, 0};
  }
};
}  // namespace

TEST_F(Regions, SizingAndSelectionSlots) {
  EXPECT_EQ(info->selectedRegionCount(), 0);
  EXPECT_EQ(info->isSelectedRegion(0), 0);
  EXPECT_EQ(info->regionMatPtr()->matrix[19], kNoData);
  EXPECT_EQ(info->regionMapPtr()->matrix[0], RegionMapInfo::kFree);
  EXPECT_EQ(info->setSelectedRegion(3), 0);
  EXPECT_EQ(info->setSelectedRegion(5), 0);
  // Region 3 is already selected, so toggling removes it. Setting 5 a second time then succeeds
  // without taking another slot, which leaves a count of 1.
  EXPECT_EQ(info->toggleSelectedRegion(3), 0);
  EXPECT_EQ(info->setSelectedRegion(5), 0);
  EXPECT_EQ(info->selectedRegionCount(), 1);
  EXPECT_EQ(info->isSelectedRegion(5), 1);
  // Ids compare as 16-bit values.
  EXPECT_EQ(info->isSelectedRegion(5 + 65536), 1);
  info->toggleSelectedRegion(7);
  info->toggleSelectedRegion(7);
  EXPECT_EQ(info->selectedRegionCount(), 1);
}

TEST_F(Regions, EveryPointStartsEmptyAndAnIdTakesTheFirstFreeSlot) {
  for (int k = 0; k < 20; ++k) {
    // Literals stand here instead of kNoData and kFree, so a change to either constant's value
    // fails the test.
    EXPECT_EQ(info->regionMatPtr()->matrix[k], 0x7FFFFFF8) << k;
    EXPECT_EQ(info->regionMapPtr()->matrix[k], int16_t(0x8000)) << k;
  }
  auto slots = [&] {
    std::vector<int> v;
    const short_ary* a = info->selectedRegionsPtr();
    for (int32_t i = 0; i < a->count; ++i) v.push_back(a->items[i]);
    return v;
  };
  const int F = -32768;
  EXPECT_EQ(slots(), (std::vector<int>{F, F, F, F}));
  info->setSelectedRegion(3);
  info->setSelectedRegion(5);
  EXPECT_EQ(slots(), (std::vector<int>{3, 5, F, F}));
  // Deselecting leaves a hole: 5 keeps slot 1 and is not moved down.
  info->toggleSelectedRegion(3);
  EXPECT_EQ(slots(), (std::vector<int>{F, 5, F, F}));
  info->toggleSelectedRegion(7);
  info->setSelectedRegion(9);
  // 7 went into slot 0, which 3 had left, and 9 into slot 2, the next free one.
  EXPECT_EQ(slots(), (std::vector<int>{7, 5, 9, F}));
  info->reset();
  EXPECT_EQ(slots(), (std::vector<int>{F, F, F, F}));
  EXPECT_EQ(info->selectedRegionCount(), 0);
}

// With every slot taken a further region is refused, and the selection stays as it was.
TEST_F(Regions, NoFreeSlotIsAnError) {
  for (int32_t id : {1, 2, 3, 4}) ASSERT_EQ(info->setSelectedRegion(id), 0);
  EXPECT_EQ(info->setSelectedRegion(9), ERR_TOO_MANY_REGIONS);
  // Toggling an unselected id is an addition, so it meets the same limit as setting it.
  EXPECT_EQ(info->toggleSelectedRegion(9), ERR_TOO_MANY_REGIONS);
  EXPECT_EQ(info->isSelectedRegion(9), 0);
  list({1, 2, 3, 4, 5});
  EXPECT_EQ(info->selectAllRegions(), ERR_TOO_MANY_REGIONS);
}

TEST_F(Regions, ListLookupAndCopies) {
  // With no list yet, selecting all succeeds and selects nothing.
  EXPECT_EQ(info->selectAllRegions(), 0);
  EXPECT_EQ(info->selectedRegionCount(), 0);
  list({4, 8});
  info->setSelectedRegion(3);  // not in the list: selecting all starts afresh
  EXPECT_EQ(info->selectAllRegions(), 0);
  EXPECT_EQ(info->selectedRegionCount(), 2);
  EXPECT_EQ(info->isSelectedRegion(3), 0);
  ASSERT_NE(info->regionInfoPtr(8), nullptr);
  EXPECT_EQ(info->regionInfoPtr(8)->npoints, 80);
  // An id missing from the list gives null, so callers must check before reading.
  EXPECT_EQ(info->regionInfoPtr(6), nullptr);
  auto* c = static_cast<RegionMapInfo*>(info->copy());
  ASSERT_NE(c, nullptr);
  // The copy owns a separate item array, so it needs its own free() below; the fixture frees only
  // the original.
  EXPECT_NE(c->regionListPtr()->items, info->regionListPtr()->items);
  EXPECT_EQ(c->regionInfoPtr(4)->npoints, 40);
  EXPECT_EQ(c->isSelectedRegion(8), 1);
  EXPECT_EQ(c->regionMatPtr()->window.width, 5);
  c->free();
}
