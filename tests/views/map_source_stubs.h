// A map source with a peak/valley cell whose PV result carries limits, as a map cell offers
// them, for the map plots' tests.
#pragma once
#include "core/records.h"
#include "core/result_records.h"
#include "model/cells/data_cell.h"
#include "results/numeric/num_dc.h"
#include "runtime/class_def.h"

class PvStubDC : public DataCell {
  TS_OBJECT(PvStubDC)
 public:
  NumDC* pv = nullptr;
  NumDC* peak = nullptr;
  NumDC* valley = nullptr;
  NumDC* pvNumDC() const { return pv; }
  NumDC* peakNumDC() const { return peak; }
  NumDC* valleyNumDC() const { return valley; }
};

class MapStubDC : public DataCell {
  TS_OBJECT(MapStubDC)
 public:
  datamat map{};
  peakvalInfo info{};
  PvStubDC* pvCell = nullptr;
  uint32_t frame = 0;  // the camera frame's width (high half) and height; 0: none
  void* datamatRecord() { return &map; }
  uint32_t worldCoordExtent() const { return frame; }
  void* peakvalRecord() { return &info; }
  DataCell* peakvalDC() const { return pvCell; }
  DataCell* process() override {
    setDataValid(1);
    return this;
  }
};

