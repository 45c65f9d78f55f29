#pragma once
// A plot cell's source for the plot view tests: the curves its data operation answers, always valid.
#include <cstdint>
#include "plot_cells/plot_data_cells.h"
#include "runtime/object.h"

class CurveSource : public rt::Object {
  TS_OBJECT(CurveSource)
 public:
  bool sharable() const override { return true; }
  void requestData() {}
  int32_t dataValid() const { return 1; }
  void* curves() { return &curves_; }
  CurveCltn curves_;
};
