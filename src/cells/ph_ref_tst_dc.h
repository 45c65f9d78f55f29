// The test/reference map above the test-area maps (cells/test_map_cell.h). Until segmentation
// exists it treats the whole connected map as area 1 and leaves areas 2 to 5 empty; it answers its
// areas' operations (T1_ to T5_) and the whole map's (TR_) to the cells below it.
#pragma once
#include <cstdint>

#include "cells/phase_map_cell.h"

class PhRefTstDC : public PhMatDC {
  TS_OBJECT(PhRefTstDC)
 public:
  PhRefTstDC() = default;
  explicit PhRefTstDC(rt::ArchiveInit a) : PhMatDC(a) {}
  PhRefTstDC(const PhRefTstDC&) = default;
  static constexpr int32_t kAreas = 5;
  static PhRefTstDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                           rt::Object* linear, rt::Object* height);

  // Area n (1..5): its map, whether it is valid, its window, whether segmentation made it, and
  // (areas 2 to 5) its extent. Area 1 is the source's whole map.
  datamat* areaMap(int32_t n);
  int32_t areaValid(int32_t n);
  windowInfo* areaWindow(int32_t n);
  int32_t areaSegmented(int32_t) const { return 0; }
  uint32_t areaExtent(int32_t n);
  // The whole map and its peak/valley cell.
  void* wholeMap() { return datamatPtr(); }
  DataCell* wholePeakvalDC() { return peakvalDC(); }
  // The by-name forms of one area (T1_datamatPtr ...).
  template <int N>
  void* mapOf() { return areaMap(N); }
  template <int N>
  int32_t validOf() { return areaValid(N); }
  template <int N>
  void* windowOf() { return areaWindow(N); }
  template <int N>
  int32_t segmentedOf() { return areaSegmented(N); }
  template <int N>
  uint32_t extentOf() { return areaExtent(N); }

 private:
  datamat empty_[kAreas - 1]{};
};
