// The test/reference map and the test-area maps below it. Until segmentation exists the
// test/reference map treats the whole connected map as area 1 and leaves areas 2 to 5 empty; it
// answers its areas' operations (T1_ to T5_) and the whole map's (TR_) to the cells below it. A
// test-area map is a phase map cell that fetches its area through the operations given at
// creation.
#pragma once
#include <cstdint>

#include "cells/ph_mat_dc.h"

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

class PhTstDC : public PhMatDC {
  TS_OBJECT(PhTstDC)
 public:
  PhTstDC() = default;
  explicit PhTstDC(rt::ArchiveInit a) : PhMatDC(a) {}
  PhTstDC(const PhTstDC&) = default;
  static PhTstDC* masterModelConverters(const rt::Class* cls, rt::Object* model, rt::Object* lateral,
                                        rt::Object* height);
  PhTstDC* windowInfoSelector(rt::Sel s);
  PhTstDC* segmentingDoneSelector(rt::Sel s);
  PhTstDC* worldCoordExtentSelector(rt::Sel s);
  rt::Sel windowInfoSelector() const { return windowSel_; }
  rt::Sel segmentingDoneSelector() const { return segmentedSel_; }
  rt::Sel worldCoordExtentSelector() const { return extentSel_; }

 private:
  rt::Sel windowSel_;
  rt::Sel segmentedSel_;
  rt::Sel extentSel_;
};

// The film maps: the thickness and the secondary surface.
class PhTstFThDC : public PhTstDC {
  TS_OBJECT(PhTstFThDC)
 public:
  PhTstFThDC() = default;
  explicit PhTstFThDC(rt::ArchiveInit a) : PhTstDC(a) {}
  PhTstFThDC(const PhTstFThDC&) = default;
};

class PhTstFBtDC : public PhTstDC {
  TS_OBJECT(PhTstFBtDC)
 public:
  PhTstFBtDC() = default;
  explicit PhTstFBtDC(rt::ArchiveInit a) : PhTstDC(a) {}
  PhTstFBtDC(const PhTstFBtDC&) = default;
};
