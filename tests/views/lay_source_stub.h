// A texture-direction source as the spectrum map offers it to the angle plot: six directions, the
// lay curves (entry 1 the amplitude over the directions) and the threshold.
#pragma once
#include <cstdint>
#include <vector>

#include "model/cells/data_cell.h"
#include "plot_cells/plot_data_cells.h"
#include "runtime/class_def.h"

class LaySourceStub : public DataCell {
  TS_OBJECT(LaySourceStub)
 public:
  double angles[6] = {};
  CurveCltn curves;
  double threshold = 0.5;
  void* anglesToPlot(void* count) {
    *static_cast<int32_t*>(count) = 6;
    return angles;
  }
  void* lay() { return &curves; }
  double ampThreshold() const { return threshold; }
  // The amplitude curve: point p at direction p (p - 180 beyond 90).
  void amplitudes(const std::vector<float>& amp);
  DataCell* process() override {
    setDataValid(1);
    return this;
  }
  void terminate() override;
};
