// A data source for map cells: it answers the request, valid, map and mask operations from what
// the test gives it, and counts the requests.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "runtime/object.h"

class StubSource : public rt::Object {
  TS_OBJECT(StubSource)
 public:
  bool sharable() const override { return true; }
  void requestData() { ++requests_; }
  int32_t dataValid() const { return valid_; }
  void* datamatPtr() { return map_; }
  void* maskPtr() { return mask_; }
  // A cross-section area curve and a counted array of peakvalInfo records, as map and trace
  // cells answer them.
  void requestCsaX() { ++requests_; }
  int32_t csaXValid() const { return valid_; }
  void* csaXVector() { return curve_; }
  // A collection of curves and an averaged-spectrum record, as plot sources answer them.
  void* curveCltn() { return curve_; }
  void* avgXPsdInfo() { return curve_; }
  void* peakvalCltn() { return records_; }
  void* traceInfoPeakvalCltn() { return records_; }
  void* curve_ = nullptr;
  void* records_ = nullptr;
  datamat* map_ = nullptr;
  mask* mask_ = nullptr;
  int32_t valid_ = 1;
  int32_t requests_ = 0;
};

// An application as the managers see it: its pixel size in metres.
class StubModel : public rt::Object {
  TS_OBJECT(StubModel)
 public:
  bool sharable() const override { return true; }
  double lateralRes() const { return lateralRes_; }
  double lateralRes_ = 0;
};

// A height converter of 1 nm per phase count (102) into metres (15).
class StubHeightConverter : public rt::Object {
  TS_OBJECT(StubHeightConverter)
 public:
  bool sharable() const override { return true; }
  double convertFromTo(double v, int32_t from, int32_t to) const {
    if (from == 102 && to == 15) return v * 1e-9;
    if (from == 15 && to == 102) return v / 1e-9;
    return v;
  }
};
